#pragma once
// The bulletin bar: a caption bar in message-bar style with nothing of its own.
#include "CaptionBar.h"

class CAdvBar : public zw::CaptionBar {
  Q_OBJECT
 public:
  explicit CAdvBar(QWidget* parent = nullptr, int id = 0) : zw::CaptionBar(parent, id) {}
};
