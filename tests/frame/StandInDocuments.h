#pragma once
// A minimal file document and view for tests that need a document window without reading a
// drawing. It opens a readable file and shows its name; it reads nothing.
#include "ChildFrame.h"
#include "ZkDocument.h"
#include "ZkView.h"

// Stand-in file document.
class CStandInFileDoc : public ZkDocument {
  Q_OBJECT
 public:
  // The file must be a readable regular file.
  bool OnOpenDocument(const QString& path) override;
  // Not while the main frame is in full screen.
  bool CanCloseFrame(ZkChildFrame* frame) override;
};
class CStandInDwgDoc : public CStandInFileDoc {
  Q_OBJECT
};

// Stand-in view: paints the document's title; a file's view refreshes the frame's list of
// document windows as the real views do when they are set up.
class CStandInView : public ZkView {
  Q_OBJECT
 public:
  void OnInitialUpdate() override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  // Characters typed in a document view go to the command line.
  void keyPressEvent(QKeyEvent* e) override;
};
