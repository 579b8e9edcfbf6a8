#pragma once
// The child frame of drawing, raster image and Photoshop documents.
#include "ZkChildFrame.h"

class CChildFrame : public ZkChildFrame {
  Q_OBJECT
 public:
  explicit CChildFrame(QWidget* parent = nullptr);
};
