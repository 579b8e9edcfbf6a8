/*
 * Runs Save As for image documents. It builds the platform save dialog from the fixed format table
 * and maps the chosen filter back to a MIME type. It writes a picture through the codec layer and
 * turns any failure into one reason from the string table. WriteImageOrReport adds the message box
 * on top of WriteImage.
 */
#include "ImageSaveAs.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include "ImageCodecs.h"
#include "ResStrings.h"
#include "ZkApplication.h"
#include "ZkFileDialog.h"
#include "ZkFrameWnd.h"
#include "ZkMessageBox.h"

namespace imagesave {

namespace {

constexpr Format kFormats[kFormatCount] = {
    {"BMP format (*.bmp)", "image/bmp", ".bmp"},
    {"JPEG file format (*.jpg)", "image/jpeg", ".jpg"},
    {"GIF file format (*.gif)", "image/gif", ".gif"},
    {"PNG file format (*.png)", "image/png", ".png"},
    {"TIFF file format (*.tif)", "image/tiff", ".tif"},
};

}  // namespace

const Format& FormatAt(int filterIndex) {
  // An index out of range is clamped; for example, 0 gives BMP and 9 gives TIFF.
  return kFormats[std::clamp(filterIndex, 1, kFormatCount) - 1];
}

QString ProposedName(const QString& path) {
  // This is where the file name starts within the path, so a '.' in a folder name is never cut.
  const qsizetype start = path.size() - ZkFileNamePart(path).size();
  // The first '.' of the name, not a hidden file's leading one.
  const qsizetype dot = path.indexOf(u'.', start + 1);
  return dot < 0 ? path : path.left(dot);
}

bool PromptSaveImageAs(unsigned titleId, QString& name, QString& mimeType) {
  ZkSaveDialogCall call;
  call.title = LoadResString(titleId);
  call.proposedPath = ProposedName(name);
  for (const Format& f : kFormats) {
    call.filters << QString::fromLatin1(f.filter);
    // Suffixes are given without their dot.
    call.filterSuffixes << QString::fromLatin1(f.extension + 1);
  }
  // The dialog opens on the first format, BMP; its zero-based choice is read back from
  // call.filterIndex, hence the + 1 below.
  call.filterIndex = 0;
  ZkApplication* app = ZkGetApp();
  const std::optional<QString> chosen = ZkGetSaveFileName(app ? app->GetMainWnd() : nullptr, call);
  if (!chosen) return false;
  name = *chosen;
  mimeType = QString::fromLatin1(FormatAt(call.filterIndex + 1).mimeType);
  return true;
}

bool WriteImage(const QImage& picture, const QString& mimeType, const QString& path, QString* reason) {
  auto fail = [&](const QString& text) {
    if (reason) *reason = text;
    return false;
  };
  // Checks run in order: an unknown MIME type, then an empty picture, then encoding, all before
  // any file is touched.
  if (imaging::findEncoder(mimeType) < 0) return fail(LoadResString(41604));
  if (picture.isNull()) return fail(LoadResString(41605));
  QByteArray data;
  QString detail;
  if (!imaging::encode(picture, mimeType, data, &detail)) return fail(LoadResString(41609).arg(detail));
  if (imaging::writeFileAtomically(path, data, &detail)) return true;
  // Tell the common causes by what the folder is like now.
  const QFileInfo folder(QFileInfo(path).absolutePath());
  if (!folder.exists() || !folder.isDir()) return fail(LoadResString(41606));
  if (!folder.isWritable()) return fail(LoadResString(41607));
  const QStorageInfo storage(folder.absoluteFilePath());
  // Free space is compared with the encoded size; a volume that is not valid skips this test.
  if (storage.isValid() && storage.bytesAvailable() < data.size()) return fail(LoadResString(41608));
  return fail(LoadResString(41609).arg(detail));
}

bool WriteImageOrReport(const QImage& picture, const QString& mimeType, const QString& path) {
  QString reason;
  if (WriteImage(picture, mimeType, path, &reason)) return true;
  ZkMessageBox(LoadResString(41603).arg(QDir::toNativeSeparators(path), reason), MB_OK | MB_ICONERROR, 41603);
  return false;
}

}  // namespace imagesave
