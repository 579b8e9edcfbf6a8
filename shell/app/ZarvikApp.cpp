#include "ZarvikApp.h"
#include "ImageCodecs.h"
#include "OdShxFontServices.h"
#include "TypedCommands.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "AboutDlg.h"
#include "ChildFrame.h"
#include "FullCommandLineInfo.h"
#include "HostServices.h"
#include "OdDbDatabase.h"
#include "OdDbEntity.h"
#include "OdGiProxyRecorder.h"
#include "OdGsQtFonts.h"
#include "PlotStyleFolders.h"
#include "MainFrame.h"
#include "ProfileValues.h"
#include "ResStrings.h"
#include "ZkFileDialog.h"
#include "ZkFileName.h"
#include "DwgDoc.h"
#include "DwgPreviewRenderer.h"
#include "DwgViewer.h"
#include "ImageDoc.h"
#include "ImagePSDDoc.h"
#include "ImagePSDViewer.h"
#include "ImageViewer.h"
#include "ZarvikDoc.h"
#include "ZarvikFrame.h"
#include "ZarvikView.h"
#include "DeferredPrinterCatalogue.h"
#include "StaticModules.h"
#include "StatusFunctions.h"
#include "ZkBusy.h"
#include "ZkChildFrame.h"
#include "ZkDocTemplate.h"
#include "ZkDocument.h"
#include "ZkFrameWnd.h"
#include "ZkView.h"
#include "ZkMessageBox.h"
#include "ZkSingleInstance.h"
#include "ZkString.h"

CZarvikApp* ZarvikApp() { return dynamic_cast<CZarvikApp*>(ZkGetApp()); }

CZarvikApp::CZarvikApp() {
  MapCommand(57664, [this] { OnAppAbout(); });
  MapCommand(57601, [this] { OnFileOpen(); });
  MapCommand(57606, [this] { OnFilePrintSetup(); });
  SetBrowserHost(this);
}

CZarvikApp::~CZarvikApp() {
  if (BrowserHost() == this) SetBrowserHost(nullptr);
  if (odHostAppServices() == this) odSetHostAppServices(nullptr);
  if (m_pFontServices && odFontServices() == m_pFontServices.get()) odSetFontServices(nullptr);
  m_pFontServices.reset();
}

bool CZarvikApp::InitInstance() {
  m_nExitCode = 1;  // a start-up that ends early reports failure, except the hand-over below
  // 1. The framework's own initialisation (Qt sets up its controls itself).
  ZkApplication::InitInstance();
  CFullCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  QStringList files;
  for (const QString& f : cmdInfo.m_fileNames) files << QFileInfo(f).absoluteFilePath();

  // 2. Single instance: a running instance takes our paths and comes forward.
  m_pInstance = new ZkSingleInstance(m_hooks.instanceName);
  if (m_pInstance->HandOver(files)) {
    m_nExitCode = 0;
    return false;
  }
  m_pInstance->Listen();  // without the socket we still run, only without the hand-over
  QObject::connect(m_pInstance, &ZkSingleInstance::pathsReceived, m_pInstance,
                   [this](const QStringList& paths) { OnInstancePaths(paths); });

  // 3. The updater companion must sit beside the program.
  const OdString programFolder = m_hooks.programFolder.isEmpty() ? GetProgramFolder() : m_hooks.programFolder;
  if (!QFileInfo(toQString(JoinPath(programFolder, u"Trellup"))).isFile()) {
    ZkMessageBoxId(383);
    return false;
  }

  // 4. OLE's counterpart.
  if (m_hooks.initOle && !m_hooks.initOle()) {
    ZkMessageBoxId(100);
    return false;
  }

  // The image layer stands where the system's image codecs would: its limits now, the check
  // of its decoders and encoders once the window is painted (below).
  imaging::setLimits();

  // 5. Profile and recent-file list.
  SetRegistryKey(QStringLiteral("Quorlan"));
  LoadStdProfileSettings(6);

  // 6. Interface fonts.
  QFont regular(QStringLiteral("Arial"));
  regular.setPixelSize(14);
  regular.setWeight(QFont::Weight(100));
  QFont bold = regular;
  bold.setWeight(QFont::Weight(700));
  SetInterfaceFonts(regular, bold);

  // 7. Settings.
  LoadSettings();

  // 8. Folders the font search needs.
  g_strAcadInstallFolder = GetAcadInstallFolder();
  g_strProgramFontsFolder = JoinPath(programFolder, u"Fonts/");

  // 9. Statically linked kit modules.
  odrxInitStaticModuleMap(ZarvikStaticModules());

  // 10. The kit, with this object as its system services.
  try {
    if (m_hooks.initKit) m_hooks.initKit(this);
    else odInitializeKit(this);
    odSetHostAppServices(this);
    // Text in drawings finds its shape fonts through this object's support-file search.
    m_pFontServices = std::make_unique<OdShxFontServices>(
        [this](const OdString& name, int kind) { return FindSupportFile(name, nullptr, kind); });
    odSetFontServices(m_pFontServices.get());
  } catch (...) {
    ZkMessageBoxId(361);
    return false;
  }

  // 11. The plot-settings validator stays loaded; it sees the print system's printers, read
  // when printing first asks for them.
  SetPrinterCatalogue(std::make_shared<CDeferredPrinterCatalogue>());
  odrxDynamicLinker().loadModuleByName(u"PlotSettingsValidator.drx", true);

  // 12. The typed-command table.
  InitCommandTable();
  // 13. Context-menu, keyboard, tooltip and shell managers: Qt provides these itself.

  // 14. Document templates.
  if (!RegisterTemplates()) return false;

  // 15. Main frame.
  auto* frame = new CMainFrame;
  if (!frame->LoadFrame(128)) {
    delete frame;
    return false;
  }
  SetMainWnd(frame);
  // What the first picture does not need waits until the window is painted.
  if (m_hooks.showMainWindow) HoldUntilPainted(frame);

  // 16. Shell registration: the installed freedesktop entry and MIME types stand in for it.

  // 17. Command line.
  if (!RunCommandLine(cmdInfo)) return false;

  // 18. Show the main window.
  if (m_hooks.showMainWindow) {
    frame->show();
    frame->update();
  }

  // 19. The plot-style folder for the kit.
  SetPlotStylePathEnv();

  // A missing codec only loses that format, so start-up goes on.
  const auto checkCodecs = [] {
    const QStringList missing = imaging::missingCodecs();
    if (!missing.isEmpty()) qWarning("image codecs missing: %s", qPrintable(missing.join(", ")));
  };
  if (!DeferUntilPainted(m_pInstance, checkCodecs)) checkCodecs();

  m_bStartupComplete = true;
  m_nExitCode = 0;
  if (!m_pendingPaths.isEmpty() || m_bPendingForward)
    QTimer::singleShot(0, m_pInstance, [this] {
      const QStringList paths = m_pendingPaths;
      m_pendingPaths.clear();
      m_bPendingForward = false;
      OnInstancePaths(paths);
    });
  return true;
}

int CZarvikApp::ExitInstance() {
  const int rc = ZkApplication::ExitInstance();
  if (!g_strProgramFontsFolder.isEmpty()) {
    odUninitializeKit();
    g_strProgramFontsFolder.clear();
  }
  if (odHostAppServices() == this) odSetHostAppServices(nullptr);
  if (m_pFontServices && odFontServices() == m_pFontServices.get()) odSetFontServices(nullptr);
  m_pFontServices.reset();
  delete m_pInstance;
  m_pInstance = nullptr;
  m_pDwgTemplate = m_pImageTemplate = m_pPsdTemplate = m_pBrowseTemplate = nullptr;
  return rc;
}

void CZarvikApp::LoadSettings() {
  const ZkProfileStore& p = Profile();
  m_nThumbnailType = ZkProfileValues::ReadThumbnailType(p);
  m_nToolMode = ZkProfileValues::ReadApplicationToolMode(p);
  m_crModelBackground = ZkProfileValues::ReadModelBackground(p);
  m_crPaperBackground = ZkProfileValues::ReadPaperBackground(p);
  m_crThumbnailBackground = ZkProfileValues::ReadThumbnailBackground(p);
  m_strDisplayDevice = toOdString(ZkProfileValues::ReadDisplayDevice(p));
}

bool CZarvikApp::RegisterTemplates() {
  // Order matters: folder list, drawing, raster image, Photoshop image.
  m_pBrowseTemplate = new ZkDocTemplate(
      130, [] { return new CZarvikDoc; }, [] { return new CZarvikFrame; }, [] { return new CZarvikView; });
  AddDocTemplate(m_pBrowseTemplate);
  m_pDwgTemplate = new ZkDocTemplate(
      130, [] { return new CDwgDoc; }, [] { return new CChildFrame; }, [] { return new CDwgViewer; });
  AddDocTemplate(m_pDwgTemplate);
  m_pImageTemplate = new ZkDocTemplate(
      130, [] { return new CImageDoc; }, [] { return new CChildFrame; }, [] { return new CImageViewer; });
  AddDocTemplate(m_pImageTemplate);
  m_pPsdTemplate = new ZkDocTemplate(
      130, [] { return new CImagePSDDoc; }, [] { return new CChildFrame; }, [] { return new CImagePSDViewer; });
  AddDocTemplate(m_pPsdTemplate);
  return true;
}

bool CZarvikApp::RunCommandLine(CFullCommandLineInfo& cmdInfo) {
  if (!cmdInfo.m_fileNames.isEmpty() && cmdInfo.m_nShellCommand != ZkCommandLineInfo::FileDDE) {
    // A first start opens the files it is given; one that cannot be opened does not stop the others.
    for (const QString& f : cmdInfo.m_fileNames) OpenDocumentFile(QFileInfo(f).absoluteFilePath());
  } else {
    ProcessShellCommand(cmdInfo);  // with no file: New, which opens the folder list
  }
  // The value of "-s" has no use here and is ignored.
  if (cmdInfo.m_bExit) ZkPostQuitMessage(0);
  return true;
}

ZkDocument* CZarvikApp::OpenDocumentFile(const QString& path) {
  if (path.isEmpty()) return nullptr;
  return OpenDocumentByExtension(path);
}

ZkDocument* CZarvikApp::OpenDocumentByExtension(const QString& path) {
  WriteCommandHistory(FormatResString(350, path));
  const qsizetype dot = path.lastIndexOf(u'.');
  const QString ext = (dot < 0 ? path : path.mid(dot)).toLower();
  if (LoadResString(347).contains(ext)) return OpenWithTemplate(m_pDwgTemplate, path);
  if (LoadResString(348).contains(ext)) return OpenWithTemplate(m_pImageTemplate, path);
  if (ext == QLatin1String(".psd")) return OpenWithTemplate(m_pPsdTemplate, path);
  return nullptr;
}

ZkDocument* CZarvikApp::OpenWithTemplate(ZkDocTemplate* tpl, const QString& path) {
  if (tpl && ActivateOpenDocument(tpl, path)) return nullptr;
  // A file that is gone (named on the command line, or left in the recent list) says so
  // and leaves the list, rather than opening nothing without a word.
  if (!ZkIsFile(path)) {
    RemoveFromRecentFileList(path);
    const QString text = LoadResString(42100).arg(QDir::toNativeSeparators(path));
    WriteCommandHistory(text);
    ZkMessageBox(text, MB_OK | MB_ICONWARNING, 42100);
    return nullptr;
  }
  // One that is there but can not be read says which file and why.
  if (const QString why = ZkReadFailure(path); !why.isEmpty()) {
    const QString text = LoadResString(41601).arg(QDir::toNativeSeparators(path), why);
    WriteCommandHistory(text);
    ZkMessageBox(text, MB_OK | MB_ICONERROR, 41601);
    return nullptr;
  }
  if (!tpl) return nullptr;
  // Opening can dispatch user input (status texts pump); the same file asked for again
  // meanwhile is not opened a second time.
  const QString key = ZkCanonicalPath(path);
  if (m_opening.contains(key)) return nullptr;
  m_opening << key;
  ZkDocument* doc = tpl->OpenDocumentFile(path, true);
  m_opening.removeOne(key);
  return doc;
}

bool CZarvikApp::ActivateOpenDocument(ZkDocTemplate* tpl, const QString& path) {
  // Canonical paths compared exactly: on this system "X.dwg" and "x.dwg" are two files.
  const QString want = ZkCanonicalPath(path);
  for (ZkDocument* doc : tpl->GetDocuments()) {
    if (doc->GetPathName().isEmpty() || ZkCanonicalPath(doc->GetPathName()) != want) continue;
    ZkView* view = doc->GetFirstView();
    ZkChildFrame* frame = view ? view->GetParentFrame() : nullptr;
    if (!frame) continue;
    frame->ActivateFrame();
    return true;
  }
  return false;
}

void CZarvikApp::OnFileNew() {
  if (m_bBrowseViewCreated) return;
  WriteCommandHistory(LoadResString(351));
  m_bBrowseViewCreated = true;
  if (m_pBrowseTemplate) m_pBrowseTemplate->OpenDocumentFile(QString(), true);
  if (auto* frame = qobject_cast<CMainFrame*>(GetMainWnd())) frame->ShowLocalResources();
}

void CZarvikApp::ActivateCategory(int index) {
  if (auto* frame = qobject_cast<CMainFrame*>(GetMainWnd())) frame->ActivateCategory(index);
}

void CZarvikApp::AfterShellCommand() {
  if (auto* frame = qobject_cast<CMainFrame*>(GetMainWnd())) frame->OnAfterShellCommand();
}

QString CZarvikApp::ProgramFolder() const {
  return toQString(m_hooks.programFolder.isEmpty() ? GetProgramFolder() : m_hooks.programFolder);
}

void CZarvikApp::OnFileOpen() {
  QFileDialog dlg(GetMainWnd(), LoadResString(349));
  ZkPrepareFileDialog(dlg);
  dlg.setFileMode(QFileDialog::ExistingFile);
  // The group names alone are shown, the patterns match either case.
  dlg.setOption(QFileDialog::HideNameFilterDetails);
  dlg.setNameFilters(ZkFilterToQt(LoadResString(321), true).split(QStringLiteral(";;")));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  OpenDocumentByExtension(dlg.selectedFiles().front());
}

void CZarvikApp::OnAppAbout() {
  CAboutDlg dlg(GetMainWnd());
  dlg.exec();
}

void CZarvikApp::OnInstancePaths(const QStringList& paths) {
  if (!m_bStartupComplete) {
    m_pendingPaths << paths;
    m_bPendingForward = true;
    return;
  }
  for (const QString& p : paths) OpenDocumentFile(p);
  if (ZkFrameWnd* w = GetMainWnd()) w->BringToFront();
}

void CZarvikApp::BeginProgress(const OdString&) {
  m_nProgressCount = 0;
  m_nProgressPercent = -1;
  if (ZkFrameWnd* w = GetMainWnd()) w->ShowProgress(true);
}

void CZarvikApp::SetProgressLimit(int limit) { m_nProgressLimit = limit <= 0 ? 1 : limit; }

void CZarvikApp::StepProgress() {
  const int p = int(double(m_nProgressCount) / double(m_nProgressLimit) * 100.0);
  if (m_nProgressCount < INT32_MAX) ++m_nProgressCount;
  if (p == m_nProgressPercent) return;
  m_nProgressPercent = p;
  const int shown = p > 100 ? p - 100 : p;
  if (ZkFrameWnd* w = GetMainWnd()) {
    w->SetStatusText(FormatResString(353, shown));
    w->SetProgressPos(shown);
  }
}

void CZarvikApp::EndProgress() {
  m_nProgressCount = m_nProgressLimit;
  StepProgress();
}

OdString CZarvikApp::FindSupportFile(const OdString& fileName, OdDbDatabase* pDb, int hint) {
  OdString found = findFileInSearchPath(fileName, pDb, OdDb::FindFileHint(hint));
  if (!found.isEmpty()) return found;

  const OdString ext = fileName.right(4).upper();
  if (ext == u".PC3") return FindPlotterFile(u"PrinterConfigDir", fileName);
  if (ext == u".STB" || ext == u".CTB") {
    found = FindPlotterFile(u"PrinterStyleSheetDir", fileName);
    // Then the plot-style folders of this machine: the user's, or the program's own.
    for (const OdString& folder : odPlotStyleSearchFolders())
      if (found.isEmpty()) found = FindReadableFile(JoinPath(folder, fileName));
    // A table that came with the drawing lies beside it.
    if (found.isEmpty() && pDb && !pDb->queryFilename().isEmpty()) {
      const OdString file = pDb->queryFilename();
      const std::size_t cut = file.reverseFind(u'/');
      if (cut != OdString::npos) found = FindReadableFile(JoinPath(file.left(cut), fileName));
    }
    return found;
  }
  if (ext == u".PMP") return FindPlotterFile(u"PrinterDescDir", fileName);

  OdString name = fileName;
  OdString searchPath;
  const bool fontLike = hint == 1 || hint == 2 || hint == 3 || hint == 6 || hint == 8;
  if (fontLike) {
    if (ext != u".SHX" && ext != u".PAT" && ext != u".TTF" && ext != u".TTC") name += u".shx";
    searchPath = GetAcadSupportPath();
  } else if (hint == OdDb::kTextureMapFile || hint == OdDb::kUnderlayFile || hint == OdDb::kEmbeddedImageFile) {
    // Texture maps along their own path, images and underlays along the support path: by name.
    name.replace(u'/', u'\\');
    const std::size_t cut = name.reverseFind(u'\\');
    if (cut != OdString::npos) name = name.mid(cut + 1);
    searchPath = hint == OdDb::kTextureMapFile ? GetAcadTextureMapPath() : GetAcadSupportPath();
  } else {
    return OdString();
  }

  // Every ";"-separated element, the last one included; empty elements name no folder.
  std::size_t start = 0;
  while (start <= searchPath.length()) {
    std::size_t end = searchPath.find(u';', start);
    if (end == OdString::npos) end = searchPath.length();
    const OdString folder = searchPath.mid(start, end - start);
    if (!folder.isEmpty()) {
      const OdString hit = FindReadableFile(JoinPath(folder, name));
      if (!hit.isEmpty()) return hit;
    }
    start = end + 1;
  }
  if (!fontLike) return OdString();

  OdString hit = FindReadableFile(g_strProgramFontsFolder + name);
  if (!hit.isEmpty()) return hit;
  const OdString acad = GetAcadInstallFolder();
  if (acad.isEmpty()) return OdString();
  hit = FindReadableFile(JoinPath(acad, u"Fonts/" + name));
  if (!hit.isEmpty()) return hit;
  return FindReadableFile(JoinPath(acad, u"Support/" + name));
}

void CZarvikApp::InitCommandTable() { FillCommandTable(m_mapCommands); }

std::vector<std::uint8_t> CZarvikApp::recordProxyGraphics(OdDbDatabase& db, const OdDbEntity& entity) {
  return odgiRecordProxyGraphics(&db, entity, &odgsDefaultFontResolver());
}

std::vector<std::uint8_t> CZarvikApp::renderPreviewBitmap(OdDbDatabase& db) {
  CDwgPreviewRenderer renderer;
  renderer.m_crModelBackground = m_crModelBackground;
  renderer.m_crPaperBackground = m_crPaperBackground;
  return renderer.Render(db);
}
