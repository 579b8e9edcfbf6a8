#include "ZkFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

#include "ResStrings.h"
#include "ZkMessageBox.h"

namespace {

ZkSaveDialogHook& hook() {
  static ZkSaveDialogHook h;
  return h;
}

// Where the name part of a path starts.
qsizetype nameStart(const QString& path) {
  return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
}

// The index of the extension's dot in the name part, or -1.
qsizetype extensionDot(const QString& path) {
  const qsizetype start = nameStart(path);
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  return dot > start ? dot : -1;
}

// The file list in the interface's language: the file system model writes dates in the
// system locale, which under a C or English locale means English month names, and names a
// folder's type "Folder", which Qt's Chinese texts leave untranslated.
class FileListInInterfaceLanguage : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role == Qt::DisplayRole && files) {
      if (index.column() == kDateColumn) {
        const QDateTime when = files->lastModified(mapToSource(index));
        if (when.isValid()) return QLocale().toString(when, QLocale::ShortFormat);
      } else if (index.column() == kTypeColumn && files->isDir(mapToSource(index))) {
        return QStringLiteral("文件夹");
      }
    }
    return QIdentityProxyModel::data(index, role);
  }

 private:
  static constexpr int kTypeColumn = 2;
  static constexpr int kDateColumn = 3;
};

}  // namespace

void ZkPrepareFileDialog(QFileDialog& dlg) {
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setProxyModel(new FileListInInterfaceLanguage(&dlg));
  dlg.resize(dlg.sizeHint().expandedTo(QSize(760, 440)));
  // The list's size, type and date columns show whole; the name takes the rest.
  if (auto* list = dlg.findChild<QTreeView*>()) {
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < header->count(); ++c) header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  }
}

ZkSaveDialogHook ZkSetSaveDialogHook(ZkSaveDialogHook h) {
  std::swap(hook(), h);
  return h;
}

QString ZkFileNamePart(const QString& path) { return path.mid(nameStart(path)); }

QString ZkWithDefaultSuffix(const QString& path, const QString& suffix) {
  if (suffix.isEmpty() || extensionDot(path) >= 0 || ZkFileNamePart(path).isEmpty()) return path;
  return path + QLatin1Char('.') + suffix;
}

QString ZkWithoutExtension(const QString& path) {
  const qsizetype dot = extensionDot(path);
  return dot >= 0 ? path.left(dot) : path;
}

std::optional<QString> ZkGetSaveFileName(QWidget* parent, ZkSaveDialogCall& call) {
  if (hook()) {
    std::optional<QString> typed = hook()(call);
    if (!typed || typed->isEmpty()) return std::nullopt;
    if (!call.filterSuffixes.isEmpty()) call.defaultSuffix = call.filterSuffixes.value(call.filterIndex);
    QString path = ZkWithDefaultSuffix(*typed, call.defaultSuffix);
    if (QFileInfo::exists(path) &&
        ZkMessageBox(LoadResString(41901).arg(QFileInfo(path).fileName()), MB_YESNO | MB_ICONWARNING, 41901) != IDYES)
      return std::nullopt;
    return path;
  }
  QFileDialog dlg(parent, call.title);
  ZkPrepareFileDialog(dlg);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  // Qt adds the default suffix before it asks about an existing file.
  dlg.setDefaultSuffix(call.defaultSuffix);
  dlg.setNameFilters(call.filters);
  if (call.filterIndex >= 0 && call.filterIndex < call.filters.size()) dlg.selectNameFilter(call.filters[call.filterIndex]);
  if (!call.filterSuffixes.isEmpty()) {
    dlg.setDefaultSuffix(call.filterSuffixes.value(call.filterIndex));
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&](const QString& filter) {
      dlg.setDefaultSuffix(call.filterSuffixes.value(int(call.filters.indexOf(filter))));
    });
  }
  const QFileInfo proposed(call.proposedPath);
  if (!call.proposedPath.isEmpty()) {
    dlg.setDirectory(proposed.absolutePath());
    dlg.selectFile(proposed.fileName());
  }
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
  call.filterIndex = int(call.filters.indexOf(dlg.selectedNameFilter()));
  if (!call.filterSuffixes.isEmpty()) call.defaultSuffix = call.filterSuffixes.value(call.filterIndex);
  return ZkWithDefaultSuffix(dlg.selectedFiles().front(), call.defaultSuffix);
}
