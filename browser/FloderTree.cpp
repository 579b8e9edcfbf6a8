#include "FloderTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMenu>
#include <QUrl>

#include "ClipboardFiles.h"
#include "FolderIconProvider.h"
#include "ZkFileName.h"
#include "ResStrings.h"
#include "ShellFileOperation.h"
#include "ZkMessageBox.h"

CFloderTree::CFloderTree(QWidget* parent) : QTreeView(parent), m_model(new QFileSystemModel(this)) {
  setObjectName(QStringLiteral("folderTree"));
  m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  m_model->setReadOnly(true);
  m_model->setIconProvider(CFolderIconProvider::Shared());
  // Once the run is over the tree needs no news of the file system: its watches go while
  // the process still runs, which costs far less than leaving them to its end.
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, m_model,
            [model = m_model] { model->setOption(QFileSystemModel::DontWatchForChanges, true); });
  m_model->setRootPath(QDir::rootPath());
  setModel(m_model);
  for (int c = 1; c < m_model->columnCount(); ++c) hideColumn(c);
  header()->hide();
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // folders are read in the background: keep the selection in sight as they come in
  connect(m_model, &QFileSystemModel::directoryLoaded, this, [this] {
    if (currentIndex().isValid()) scrollTo(currentIndex());
  });
  // one notification per change of the selection, after it moved (a right click selects too)
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& now) {
    if (now.isValid()) emit folderSelected();
  });
}

bool CFloderTree::SelectPath(const QString& path) {
  const QFileInfo fi(path);
  if (path.isEmpty() || !fi.isDir()) return false;
  const QModelIndex i = m_model->index(QDir::cleanPath(fi.absoluteFilePath()));
  if (!i.isValid()) return false;
  for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) expand(p);
  setCurrentIndex(i);
  scrollTo(i);
  return true;
}

QString CFloderTree::GetSelectedPath() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? m_model->filePath(i) : QString();
}

void CFloderTree::contextMenuEvent(QContextMenuEvent* e) {
  const QModelIndex at = indexAt(e->pos());
  if (!at.isValid()) return;
  // The folder clicked becomes the selection first: the folder list shows it.
  setCurrentIndex(at);
  const QString folder = m_model->filePath(at);
  QMenu menu(this);
  QAction* open = menu.addAction(LoadResString(42220));
  menu.addSeparator();
  QAction* cut = menu.addAction(LoadResString(42221));
  QAction* copy = menu.addAction(LoadResString(42222));
  QAction* paste = menu.addAction(LoadResString(42223));
  paste->setEnabled(!ReadClipboardFiles().paths.isEmpty());
  menu.addSeparator();
  QAction* del = menu.addAction(LoadResString(42224));
  // A folder at the top of the file system is not moved or deleted from here.
  const bool top = QDir(folder).isRoot();
  cut->setEnabled(!top);
  del->setEnabled(!top);
  QAction* chosen = menu.exec(e->globalPos());
  if (chosen == open) QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  else if (chosen == cut) SetClipboardFiles(false, {folder});
  else if (chosen == copy) SetClipboardFiles(true, {folder});
  else if (chosen == paste) PasteInto(folder);
  else if (chosen == del) DeleteFolder(folder);
}

void CFloderTree::PasteInto(const QString& folder) {
  const ClipboardFileList list = ReadClipboardFiles();
  CShellFileOperation op;
  op.SetUpPaste(this, (list.dropEffect & kDropEffectMove) != 0);
  QStringList skipped;
  for (const QString& p : list.paths) {
    if (ZkIsFile(p)) op.AddSourceFile(p);
    else skipped << QDir::toNativeSeparators(p);
  }
  // Files only: a folder, or a file gone since it was cut or copied, is named to the user.
  if (!skipped.isEmpty()) ZkMessageBox(LoadResString(42225).arg(skipped.join(QLatin1Char('\n'))), MB_OK | MB_ICONWARNING, 42225);
  if (op.m_lstSource.isEmpty()) return;
  op.AddDestFile(folder);
  op.Execute();
  emit shellCommandDone(kPasted);
}

void CFloderTree::DeleteFolder(const QString& folder) {
  CShellFileOperation op;
  op.m_pOwner = this;
  op.m_function = CShellFileOperation::Delete;
  op.m_flags = CShellFileOperation::AllowUndo | CShellFileOperation::NoConfirmMkdir;
  op.m_bReady = true;
  op.m_confirmDelete = [](const QStringList& files) {
    return ZkMessageBox(LoadResString(42226).arg(QDir::toNativeSeparators(files.value(0))), MB_YESNO | MB_ICONQUESTION, 42226) == IDYES;
  };
  op.AddSourceFile(folder);
  op.AddDestFile(QFileInfo(folder).absolutePath());
  op.Execute();
  emit shellCommandDone(kDeleted);
}
