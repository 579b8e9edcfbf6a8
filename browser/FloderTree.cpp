#include "FloderTree.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>

CFloderTree::CFloderTree(QWidget* parent) : QTreeView(parent), m_model(new QFileSystemModel(this)) {
  setObjectName(QStringLiteral("folderTree"));
  m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  m_model->setReadOnly(true);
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
