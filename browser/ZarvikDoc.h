#pragma once
// The folder list's document: holds nothing, reads and writes nothing, and its one frame
// can not be closed by the user (closing the application still closes it).
#include "ZkDocument.h"

class CZarvikDoc : public ZkDocument {
  Q_OBJECT
 public:
  CZarvikDoc();
  bool OnNewDocument() override;
  bool CanCloseFrame(ZkChildFrame* frame) override { return false; }
};
