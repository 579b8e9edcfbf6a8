// Save As of a drawing document: a copy of the drawing as DWG of one of five versions.
#include <QApplication>
#include <QDir>
#include <QRegularExpression>

#include "DwgDoc.h"
#include "ExHostAppServices.h"
#include "OdStreamBuf.h"
#include "ResStrings.h"
#include "StatusFunctions.h"
#include "ZkApplication.h"
#include "ZkFileDialog.h"
#include "ZkFrameWnd.h"
#include "ZkMessageBox.h"
#include "ZkString.h"
#include "ZkWriteFailure.h"

namespace {

// The rows of the save dialog and the version each writes.
struct SaveRow {
  const char* filter;
  int version;
};
constexpr SaveRow kRows[] = {{"AutoCAD 2010 file format (*.dwg)", 29},
                             {"AutoCAD 2007-2009 file format (*.dwg)", 27},
                             {"AutoCAD 2004-2006 file format (*.dwg)", 25},
                             {"AutoCAD 2000-2002 file format (*.dwg)", 23},
                             {"AutoCAD R14 file format (*.dwg)", 21}};

// The row shown selected for a drawing read from a file of version v.
int preselectedRow(int v, bool dxf) {
  if (dxf) return 0;
  switch (v) {
    case 29: return 0;
    case 27: return 1;
    case 24:
    case 25: return 2;
    case 23: return 3;
    case 21: return 4;
    default: return 0;
  }
}

// Why a write failed, for the message: the system's cause where there is one.
QString failureReason(const OdError& e) {
  if (QString cause = ZkWriteFailureText(e); !cause.isEmpty()) return cause;
  switch (e.code()) {
    case eCantOpenFile:
    case eFileNotFound:
    case eFileAccessErr: return LoadResString(41502);
    case eFileWriteError: return LoadResString(41503);
    case eNotSupportedDwgVersion:
    case eNotImplemented: return LoadResString(41504);
    default: return LoadResString(41505).arg(toQString(e.descriptionText()));
  }
}

// What the copy lacks or holds otherwise, a line each in the command window.
void reportWrite(const OdDbWriteReport& r) {
  auto lines = [](unsigned id, const std::map<std::string, int>& byClass) {
    for (const auto& [name, count] : byClass) WriteCommandHistory(LoadResString(id).arg(count).arg(QString::fromStdString(name)));
  };
  lines(41506, r.leftOut);
  lines(41507, r.writtenAsProxy);
  if (r.tablesAsBlockReferences) WriteCommandHistory(LoadResString(41508).arg(r.tablesAsBlockReferences));
  lines(41509, r.writtenEmpty);
}

}  // namespace

QStringList CDwgDoc::SaveAsFilters() {
  QStringList filters;
  for (const SaveRow& r : kRows) filters << QString::fromLatin1(r.filter);
  return filters;
}

bool CDwgDoc::PromptSaveAsVersion(unsigned titleId, QString& name) {
  const int v = m_pDatabase ? m_pDatabase->queryOriginalFileVersion() : 0;
  const bool dxf = name.right(3).compare(QStringLiteral("dxf"), Qt::CaseInsensitive) == 0;
  ZkSaveDialogCall call;
  call.title = LoadResString(titleId);
  call.filters = SaveAsFilters();
  call.filterIndex = preselectedRow(v, dxf);
  // The proposed name loses the extension of its file name only; the dialog adds
  // ".dwg" before it asks about replacing a file.
  call.proposedPath = ZkWithoutExtension(name);
  call.defaultSuffix = QStringLiteral("dwg");
  std::optional<QString> chosen = ZkGetSaveFileName(QApplication::activeWindow(), call);
  if (!chosen) return false;
  name = *chosen;
  m_nSaveType = 0;
  m_nSaveVersion = call.filterIndex >= 0 && call.filterIndex < 5 ? kRows[call.filterIndex].version : v;
  return true;
}

bool CDwgDoc::DoSave(const QString& path, bool replace) {
  if (!m_pDatabase) return false;
  m_nSaveVersion = m_pDatabase->queryOriginalFileVersion();
  QString name = path;
  if (name.isEmpty()) {
    name = GetPathName();
    if (name.isEmpty() && replace) {
      name = GetTitle();
      int cut = name.indexOf(QRegularExpression(QStringLiteral("[ #%;/\\\\]")));
      if (cut >= 0) name.truncate(cut);
      name += QStringLiteral(".dwg");
    }
  }
  if (!PromptSaveAsVersion(replace ? 61441 : 61444, name)) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = OnSaveDocument(name);
  QApplication::restoreOverrideCursor();
  // Save As writes a copy: the window goes on showing the file it opened.
  return ok;
}

bool CDwgDoc::OnSaveDocument(const QString& path) {
  bool ok = false;
  try {
    // A temporary file beside the target replaces it only once the whole drawing is
    // written; a symbolic link keeps pointing at the replaced file.
    odWriteFileAtomically(toOdString(path), [this](OdStreamBuf& stream) {
      m_pDatabase->writeToStream(&stream, static_cast<OdDb::SaveType>(m_nSaveType),
                                 static_cast<OdDb::DwgVersion>(m_nSaveVersion), true, 16);
    });
    ok = true;
    reportWrite(m_pDatabase->queryWriteReport());
  } catch (const OdError& e) {
    // The progress bar goes before the message, so that it does not stay behind it.
    if (ZkFrameWnd* w = ZkGetApp() ? ZkGetApp()->GetMainWnd() : nullptr) w->ShowProgress(false);
    ZkMessageBox(LoadResString(41501).arg(QDir::toNativeSeparators(path), failureReason(e)), MB_OK | MB_ICONERROR, 41501);
  }
  ShowStatusText(QString());
  if (ZkFrameWnd* w = ZkGetApp() ? ZkGetApp()->GetMainWnd() : nullptr) w->ShowProgress(false);
  if (s_redrawViews) s_redrawViews(*this);
  return ok;
}
