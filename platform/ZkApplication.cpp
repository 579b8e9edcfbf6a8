/*
 * Application base that owns the document templates, the settings profile, the recent-file list
 * and the printer, and registers itself as the global instance ZkGetApp returns. Run drives the
 * life cycle: InitInstance, the Qt event loop, then ExitInstance. ExitInstance closes documents
 * before the main window and the templates, and it may end the process directly. Opening by path
 * goes through OpenDocumentFile, which picks a template by extension and reuses an already open
 * document. Settings and recent files go through the profile that SetRegistryKey loads.
 */
#include "ZkApplication.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

#include "ResStrings.h"
#include "ZkBusy.h"
#include "ZkCommandLineInfo.h"
#include "ZkDocTemplate.h"
#include "ZkDocument.h"
#include "ZkEndProcess.h"
#include "ZkFileName.h"
#include "ZkFirstPaint.h"
#include "ZkFrameWnd.h"
#include "ZkPrintSetupDlg.h"

namespace {
ZkApplication* g_app = nullptr;
}

ZkApplication* ZkGetApp() { return g_app; }

ZkApplication::ZkApplication(const QString& appName) : m_pszAppName(appName) {
  // The latest constructed application replaces any earlier one as the global; the destructor
  // clears it only if it still points here.
  g_app = this;
  // Gives File > New a default route through the command map, so ProcessShellCommand can send the
  // command and a mapped handler can take it.
  MapCommand(57600, [this] { OnFileNew(); });
}

QPrinter* ZkApplication::GetPrinter() {
  // The printer's own resolution: pages are drawn in its pixels.
  if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return m_printer.get();
}

void ZkApplication::OnFilePrintSetup() {
  ZkPrintSetupDlg dlg(GetPrinter(), QPrinterInfo::availablePrinterNames(), m_pMainWnd.data());
  dlg.exec();
}

ZkApplication::~ZkApplication() {
  // Templates are owned raw pointers; when ExitInstance has already deleted and cleared them, this
  // loop does nothing.
  for (ZkDocTemplate* t : m_templates) delete t;
  m_templates.clear();
  if (g_app == this) g_app = nullptr;
  // A quit asked for by this application's main window belongs to its run only.
  ZkResetQuitRequest();
}

ZkFrameWnd* ZkApplication::GetMainWnd() const { return m_pMainWnd.data(); }
void ZkApplication::SetMainWnd(ZkFrameWnd* wnd) { m_pMainWnd = wnd; }

void ZkApplication::HoldUntilPainted(QWidget* window) {
  // Only the first window passed is held; null and later calls keep the existing tracker.
  if (window && !m_firstPaint) m_firstPaint = new ZkFirstPaint(window);
}

bool ZkApplication::DeferUntilPainted(QObject* context, std::function<void()> fn) {
  // Once the first paint is done, or when nothing was held, the caller must run fn itself.
  if (!m_firstPaint || !m_firstPaint->Pending()) return false;
  m_firstPaint->Defer(context, std::move(fn));
  return true;
}

bool ZkApplication::InitInstance() {
  // Falls back to the process arguments only when SetCommandLine gave none and a Qt application
  // exists.
  if (m_args.isEmpty() && QCoreApplication::instance()) m_args = ZkProgramArguments();
  if (m_pszAppName.isEmpty()) m_pszAppName = LoadResString(57344);
  return true;
}

int ZkApplication::ExitInstance() {
  // Documents go before the main window and before whatever the caller shuts down next
  // (the kit): their deferred deletion is carried out here, not after the loop has gone.
  // What the windows remember as they close goes to the profile in one write.
  ZkProfileStore::Batch batch(m_profile);
  CloseAllDocuments(true);
  if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // When the process ends here, nothing below runs: the main window, the templates and the printer
  // are left to the process exit.
  m_bEndingProcess = m_bEndProcessAtExit && !ZkOwnsClipboard();
  // The main window holds nothing that outlives the process; its windows go with the
  // connection to the display.
  if (m_bEndingProcess) return m_nExitCode;
  // A window already gone leaves the QPointer null, and delete then does nothing; deferred
  // deletions posted by its destruction are flushed before the templates go.
  delete m_pMainWnd.data();
  if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (ZkDocTemplate* t : m_templates) delete t;
  m_templates.clear();
  m_printer.reset();
  return m_nExitCode;
}

int ZkApplication::Run() {
  if (InitInstance()) {
    if (ZkQuitRequested()) {
      // Quit was asked for during start-up: the loop still runs what start-up left pending,
      // then ends (the earlier request may have been consumed by a pump before the loop ran).
      const int code = ZkQuitExitCode();
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    }
    m_nExitCode = QApplication::exec();
  }
  // ExitInstance runs even when InitInstance failed, so shut-down happens once on every path.
  const int code = ExitInstance();
  if (m_bEndingProcess) ZkEndProcess(code);
  return code;
}

ZkDocument* ZkApplication::OpenDocumentFile(const QString& path) {
  if (m_templates.empty()) return nullptr;
  ZkDocTemplate* chosen = m_templates.front();
  // For "a.DWG" the suffix is ".DWG", which matches a filter extension ".dwg;.dxf" because case is
  // ignored; a file without a suffix gives "." and stays with the first template.
  const QString suffix = QLatin1Char('.') + QFileInfo(path).suffix();
  for (ZkDocTemplate* t : m_templates) {
    const QString ext = t->GetDocString(ZkDocTemplate::filterExt);
    if (!ext.isEmpty() && ext.split(u';').contains(suffix, Qt::CaseInsensitive)) { chosen = t; break; }
  }
  // An open document with the same canonical path is returned instead of opening a second copy.
  if (ZkDocument* open = FindOpenDocument(path)) return open;
  return chosen->OpenDocumentFile(path);
}

void ZkApplication::ParseCommandLine(ZkCommandLineInfo& info) const {
  for (qsizetype i = 1; i < m_args.size(); ++i) {
    const QString& p = m_args[i];
    // Only "-" marks a switch: "/" begins a path here.
    const bool flag = p.size() > 1 && p.startsWith(u'-');
    // The last argument gets true as its third parameter; "-" alone has size 1 and passes as a
    // plain parameter.
    info.ParseParam(flag ? p.mid(1) : p, flag, i + 1 == m_args.size());
  }
}

bool ZkApplication::ProcessShellCommand(ZkCommandLineInfo& info) {
  bool ok = true;
  switch (info.m_nShellCommand) {
    case ZkCommandLineInfo::FileNew:
      // The command is sent first so a handler in the command map wins, and OnFileNew runs
      // directly only when nothing handled it; success means a main window now exists.
      if (!OnCmdMsg(57600)) OnFileNew();
      if (!m_pMainWnd) ok = false;
      break;
    case ZkCommandLineInfo::FileOpen:
    case ZkCommandLineInfo::FilePrint:
    case ZkCommandLineInfo::FilePrintTo:
      for (const QString& f : info.m_fileNames)
        if (!OpenDocumentFile(f)) ok = false;
      break;
    default:
      break;
  }
  return ok;
}

void ZkApplication::OnFileNew() {
  // With no template or several, nothing happens; the empty path asks for an untitled document.
  if (m_templates.size() == 1) m_templates.front()->OpenDocumentFile(QString());
}

void ZkApplication::SetRegistryKey(const QString& company) {
  m_pszRegistryKey = company;
  // The application name must be known before the profile path is built from it.
  if (m_pszAppName.isEmpty()) m_pszAppName = LoadResString(57344);
  m_profile.Load(ZkProfileStore::DefaultPath(company, m_pszAppName));
}

int ZkApplication::GetProfileInt(const QString& section, const QString& entry, int defaultValue) const {
  return m_profile.GetInt(section, entry, defaultValue);
}
QString ZkApplication::GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) const {
  return m_profile.GetString(section, entry, defaultValue);
}
bool ZkApplication::WriteProfileInt(const QString& section, const QString& entry, int value) {
  return m_profile.WriteInt(section, entry, value);
}
bool ZkApplication::WriteProfileString(const QString& section, const QString& entry, const QString& value) {
  return m_profile.WriteString(section, entry, value);
}

void ZkApplication::LoadStdProfileSettings(int maxMRU) {
  m_nMaxMRU = maxMRU;
  m_nNumPreviewPages = GetProfileInt(QStringLiteral("Settings"), QStringLiteral("PreviewPages"), 0);
  if (m_nNumPreviewPages < 0 || m_nNumPreviewPages > 2) m_nNumPreviewPages = 0;
  m_recentFiles.clear();
  for (int i = 1; i <= maxMRU; ++i) {
    const QString f = GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File%1").arg(i));
    // Empty slots are skipped, so an empty File1 and a File2 of "x" load as a one-entry list.
    if (!f.isEmpty()) m_recentFiles << f;
  }
}

void ZkApplication::AddToRecentFileList(const QString& path) {
  if (m_nMaxMRU <= 0 || path.isEmpty()) return;
  const QString full = QFileInfo(path).absoluteFilePath();
  m_recentFiles.removeAll(full);
  // With a maximum of 4 and [a,b,c,d], adding c gives [c,a,b,d], and adding e gives [e,a,b,c]
  // after trimming; making the path absolute first turns one file given two ways into one entry.
  m_recentFiles.prepend(full);
  while (m_recentFiles.size() > m_nMaxMRU) m_recentFiles.removeLast();
  SaveRecentFileList();
}

void ZkApplication::RemoveFromRecentFileList(const QString& path) {
  // Both the absolute form and the path as given are removed; the list is written only if either
  // removal found something.
  if (m_recentFiles.removeAll(QFileInfo(path).absoluteFilePath()) + m_recentFiles.removeAll(path) > 0) SaveRecentFileList();
}

void ZkApplication::SaveRecentFileList() {
  for (int i = 1; i <= m_nMaxMRU; ++i) {
    const QString name = QStringLiteral("File%1").arg(i);
    if (i <= m_recentFiles.size()) m_profile.WriteString(QStringLiteral("Recent File List"), name, m_recentFiles[i - 1]);
    else m_profile.RemoveValue(QStringLiteral("Recent File List"), name);
  }
}

void ZkApplication::AddDocTemplate(ZkDocTemplate* tpl) {
  if (tpl) m_templates.push_back(tpl);
}

bool ZkApplication::CloseAllDocuments(bool endSession) {
  bool all = true;
  // The call comes before && so every template is asked to close, even after one has refused.
  for (ZkDocTemplate* t : m_templates) all = t->CloseAllDocuments(endSession) && all;
  return all;
}

bool ZkApplication::SaveAllModified() {
  for (ZkDocTemplate* t : m_templates)
    if (!t->SaveAllModified()) return false;
  return true;
}

ZkDocument* ZkApplication::FindOpenDocument(const QString& path) const {
  const QString want = ZkCanonicalPath(path);
  for (ZkDocTemplate* t : m_templates)
    for (ZkDocument* d : t->GetDocuments())
      if (!d->GetPathName().isEmpty() && ZkCanonicalPath(d->GetPathName()) == want) return d;
  return nullptr;
}

void ZkApplication::SetInterfaceFonts(const QFont& regular, const QFont& bold) {
  m_fontRegular = regular;
  m_fontBold = bold;
}

QString ZkCanonicalPath(const QString& path) {
  if (path.isEmpty()) return path;
  QFileInfo fi(path);
  const QString canonical = fi.canonicalFilePath();
  // canonicalFilePath is empty for a file that does not exist, so the cleaned absolute path is
  // used instead.
  return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

QString ZkFilterToQt(const QString& filter, bool anyCase) {
  const QStringList parts = filter.split(u'|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // An empty name ends the list, which is how a trailing "||" stops parsing; a lone name with no
    // pattern part after it is ignored.
    if (parts[i].isEmpty()) break;
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    if (anyCase)
      for (QString& p : patterns) {
        QString q;
        for (QChar c : p) {
          const QChar lo = c.toLower(), up = c.toUpper();
          // Characters without two cases, such as '*', '.' or digits, pass unchanged, so "*.dwg"
          // becomes "*.[dD][wW][gG]".
          q += lo != up ? u'[' + QString(lo) + up + u']' : QString(c);
        }
        p = q;
      }
    // "Drawings|*.dwg;*.dxf||" gives "Drawings (*.dwg *.dxf)"; several filters are joined with
    // ";;".
    out << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return out.join(QStringLiteral(";;"));
}
