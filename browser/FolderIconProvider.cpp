/*
 * Answers the folder tree's icon and type questions from a source provider, caching the answer per
 * folder kind and per icon type under one mutex so several threads share it. Entries that are not
 * folders get empty answers.
 */
#include "FolderIconProvider.h"

#include <QFileInfo>
#include <QMutexLocker>

CFolderIconProvider::CFolderIconProvider(std::unique_ptr<QAbstractFileIconProvider> source)
    : m_source(source ? std::move(source) : std::make_unique<QAbstractFileIconProvider>()) {}

CFolderIconProvider::~CFolderIconProvider() = default;

CFolderIconProvider::Kind CFolderIconProvider::KindOf(const QFileInfo& info) const {
  // The root is tested first, so a root that is a link counts as root.
  const int kind = info.isRoot() ? 0 : info.isSymLink() ? 1 : 2;
  // Held while the first folder of a kind is asked about: a second thread waits for it.
  QMutexLocker lock(&m_mutex);
  auto it = m_kinds.find(kind);
  // The source is asked while the lock is held, so two threads never ask about the same kind at
  // once.
  if (it == m_kinds.end()) it = m_kinds.insert(kind, Kind{m_source->icon(info), m_source->type(info)});
  return *it;
}

QIcon CFolderIconProvider::icon(IconType type) const {
  QMutexLocker lock(&m_mutex);
  auto it = m_types.find(int(type));
  if (it == m_types.end()) it = m_types.insert(int(type), m_source->icon(type));
  return *it;
}

QIcon CFolderIconProvider::icon(const QFileInfo& info) const { return info.isDir() ? KindOf(info).icon : QIcon(); }

QString CFolderIconProvider::type(const QFileInfo& info) const { return info.isDir() ? KindOf(info).type : QString(); }

CFolderIconProvider* CFolderIconProvider::Shared() {
  static CFolderIconProvider provider;
  return &provider;
}
