/*
 * Opens, reports and saves raster image documents for the framework without holding any pixels.
 * Opening only checks that the file can be read, and a failure goes to the command history and a
 * message box. Save As asks for a name and format through the save dialog, keeps the chosen MIME
 * type on the document, then has the first view write the copy. Both save paths return false, so
 * the document's path and title stay as they were.
 */
#include "ImageDoc.h"

#include <QApplication>
#include <QDir>

#include "ImageSaveAs.h"
#include "ImageViewBase.h"
#include "ResStrings.h"
#include "StatusFunctions.h"
#include "ZkApplication.h"
#include "ZkFileName.h"
#include "ZkFrameWnd.h"
#include "ZkMessageBox.h"

CImageDoc::CImageDoc() {
  MapCommand(57603, [] {});  // Save: a viewer never writes over its image
  MapCommand(57604, [this] { DoSave(QString(), true); });
}

bool CImageDoc::OnOpenDocument(const QString& path) {
  // Earlier state and the modification mark are cleared before the readability check, so a failed
  // open leaves an empty, unmodified document.
  DeleteContents();
  SetModifiedFlag(false);
  // The framework's open: the file must open for reading; the view reads the picture later.
  const QString reason = ZkReadFailure(path);
  if (reason.isEmpty()) return true;
  const QString text = LoadResString(41601).arg(QDir::toNativeSeparators(path), reason);
  WriteCommandHistory(text);
  ZkMessageBox(text, MB_OK | MB_ICONERROR, 41601);
  return false;
}

bool CImageDoc::OnSaveDocument(const QString& path) {
  if (auto* view = dynamic_cast<CImageViewBase*>(GetFirstView())) view->SaveImageAs(m_strMimeType, path);
  ShowStatusText(QString());
  UpdateAllViews(nullptr);
  return false;
}

bool CImageDoc::CanCloseFrame(ZkChildFrame*) {
  ZkApplication* app = ZkGetApp();
  ZkFrameWnd* main = app ? app->GetMainWnd() : nullptr;
  // With no application or no main frame, closing is allowed.
  return !main || !main->IsFullScreen();
}

bool CImageDoc::PromptSaveImageAs(unsigned titleId, CImageDoc* doc, QString& name) {
  QString mime;
  if (!imagesave::PromptSaveImageAs(titleId, name, mime)) return false;
  if (doc) doc->m_strMimeType = mime;
  return true;
}

bool CImageDoc::DoSave(const QString& path, bool) {
  QString name = path.isEmpty() ? GetPathName() : path;
  // A cancelled dialog stops here, with nothing written.
  if (!PromptSaveImageAs(61441, this, name)) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The wait cursor brackets the write; OnSaveDocument's result is not used, since it is always
  // false.
  OnSaveDocument(name);
  QApplication::restoreOverrideCursor();
  return false;
}
