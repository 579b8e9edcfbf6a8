#pragma once
// The child frame of drawing, raster image and Photoshop documents.
#include "ZkChildFrame.h"

class CChildFrame : public ZkChildFrame {
  Q_OBJECT
 public:
  explicit CChildFrame(QWidget* parent = nullptr);
  // Print preview shows in place of the view; its command carries a check mark meanwhile.
  void SetPrintPreview(bool on) { m_bPrintPreview = on; }

 private:
  bool m_bPrintPreview = false;
};
