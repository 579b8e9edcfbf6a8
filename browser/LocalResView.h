#pragma once
// The local-resources pane: the folder tree in a one-pixel frame. A new selection in the
// tree goes on to the main frame, which has the folder list show it.
#include <QWidget>

#include "FloderTree.h"

class CLocalResView : public QWidget {
  Q_OBJECT
 public:
  explicit CLocalResView(QWidget* parent = nullptr);
  // The tree's notification: pass it on to the main window.
  void OnFolderSelected();
  // After a command of the tree's folder menu: the node it changed is read again (the
  // parent of a deleted folder, the folder pasted into).
  void OnAfterShellCommand(int command);

  CFloderTree* m_wndFolderTree = nullptr;

 protected:
  void paintEvent(QPaintEvent* e) override;
};
