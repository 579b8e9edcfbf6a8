/*
 * Shows the folder tree inside a one-pixel layout margin, where paintEvent draws a frame line. A
 * selection in the tree is passed to the browser host. After a delete or paste, the affected node
 * is collapsed and expanded again so its children are reread.
 */
#include "LocalResView.h"

#include <QDir>
#include <QFileSystemModel>
#include <QPainter>
#include <QVBoxLayout>

#include "BrowserHost.h"

CLocalResView::CLocalResView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("localResources"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  m_wndFolderTree = new CFloderTree(this);
  m_wndFolderTree->setFrameShape(QFrame::NoFrame);
  layout->addWidget(m_wndFolderTree);
  connect(m_wndFolderTree, &CFloderTree::folderSelected, this, &CLocalResView::OnFolderSelected);
  connect(m_wndFolderTree, &CFloderTree::shellCommandDone, this, &CLocalResView::OnAfterShellCommand);
  // the home folder is the first place a user looks
  m_wndFolderTree->expand(m_wndFolderTree->FileModel()->index(QDir::homePath()).parent());
}

void CLocalResView::OnFolderSelected() {
  if (CBrowserHost* host = BrowserHost()) host->AfterShellCommand();
}

void CLocalResView::OnAfterShellCommand(int command) {
  CFloderTree* tree = m_wndFolderTree;
  const QModelIndex selected = tree->currentIndex();
  if (!selected.isValid()) return;
  // For a delete, the current node's parent is reread, unless the node is at the top and has no
  // parent; for a paste, the current node itself is reread.
  QModelIndex node = command == CFloderTree::kDeleted && selected.parent().isValid() ? selected.parent() : selected;
  if (command != CFloderTree::kDeleted && command != CFloderTree::kPasted) return;
  // Collapsed and opened again: its children are read anew.
  tree->collapse(node);
  tree->expand(node);
}

void CLocalResView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::Mid));
  // A one-pixel pen covers one pixel past the rect's right and bottom, so moving only the top-left
  // out puts the frame just outside the tree.
  const QRect r = m_wndFolderTree->geometry().adjusted(-1, -1, 0, 0);
  p.drawRect(r);
}
