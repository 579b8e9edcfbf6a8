#pragma once
// The folder tree's icons and type names: those of Qt's file icon provider (the one a file
// system model uses by default), asked once per kind of folder (the top of the file system,
// a link to a folder, any other folder) and once per icon type, and shared from then on.
// Without it every entry the model reads costs a MIME lookup and an icon theme search on
// the window's thread, and every folder shown a theme search of its own. Entries that are
// no folders are never shown by the tree: they get no icon and no type name, and cost
// nothing. Safe to use from the model's reading thread.
#include <QAbstractFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QMutex>
#include <memory>

class CFolderIconProvider : public QAbstractFileIconProvider {
 public:
  // source answers the questions (by default Qt's own provider); kept by this object.
  explicit CFolderIconProvider(std::unique_ptr<QAbstractFileIconProvider> source = nullptr);
  ~CFolderIconProvider() override;

  QIcon icon(IconType type) const override;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;

  // The one provider the folder trees share; it lives as long as the process.
  static CFolderIconProvider* Shared();

 private:
  struct Kind {
    QIcon icon;
    QString type;
  };
  Kind KindOf(const QFileInfo& info) const;

  std::unique_ptr<QAbstractFileIconProvider> m_source;
  mutable QMutex m_mutex;
  mutable QHash<int, Kind> m_kinds;
  mutable QHash<int, QIcon> m_types;
};
