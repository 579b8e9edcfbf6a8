#pragma once
// STAND-INS: minimal documents and views for the folder list (and a drawing stand-in for
// tests), kept until the real folder-list classes take their place. Each opens a readable
// file and shows its name; none reads the file's content.
#include "ChildFrame.h"
#include "ZkDocument.h"
#include "ZkView.h"

// Stand-in for the folder-list document: untitled, titled with string 307.
class CStandInBrowseDoc : public ZkDocument {
  Q_OBJECT
 public:
  bool OnNewDocument() override;
};

// Stand-in for the folder-list frame.
class CStandInBrowseFrame : public ZkChildFrame {
  Q_OBJECT
 public:
  bool IsFolderListFrame() const override { return true; }
};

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
