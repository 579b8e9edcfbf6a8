#pragma once
// The folder tree of the local-resources pane: the file system's folders from its root,
// folders only, children read when a node opens. Each change of its selection tells the
// pane once, after the selection has moved. A right click selects the folder under the
// mouse and opens its menu: open, cut, copy, paste and delete. It watches the folders it has
// read until the application is about to quit.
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
  // A command of the folder menu was carried out (kDeleted, kPasted), after it ran.
  void shellCommandDone(int command);

 public:
  enum ShellCommand { kDeleted = 18, kPasted = 27 };
  // The folder menu's work, as its items do it.
  void PasteInto(const QString& folder);
  void DeleteFolder(const QString& folder);

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  QFileSystemModel* m_model;
};
