#pragma once
// The folder tree of the local-resources pane: the file system's folders from its root,
// folders only, children read when a node opens. Each change of its selection tells the
// pane once, after the selection has moved.
#include <QTreeView>

class QFileSystemModel;

class CFloderTree : public QTreeView {
  Q_OBJECT
 public:
  explicit CFloderTree(QWidget* parent = nullptr);
  // Selects the folder with that path, opening its parents; false when there is no such folder.
  bool SelectPath(const QString& path);
  // The path of the selected folder; empty without a selection.
  QString GetSelectedPath() const;
  QFileSystemModel* FileModel() const { return m_model; }

 signals:
  // WM_FOLDERTREE_SELCHANGED to the parent pane.
  void folderSelected();

 private:
  QFileSystemModel* m_model;
};
