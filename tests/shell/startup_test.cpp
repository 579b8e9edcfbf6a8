/*
 * Runs the application's start-up through a fixture and checks both how it fails and what a
 * finished start leaves behind. Hooks on the application replace OLE and kit initialisation, so
 * each failure case can be injected and its order of steps recorded. ZkMessageBoxRecorder captures
 * the ids of shown messages in order. A complete start is checked for kit hosting, print devices,
 * template order, the main frame, the folder list and fonts. Profile settings and a command line
 * with an unknown switch and a missing file are checked on later starts.
 */
#include <QFont>
#include <stdexcept>

#include "AppFixture.h"
#include "MainFrame.h"
#include "OdDbPlotSettingsValidator.h"
#include "PrinterCatalogue.h"
#include "ResStrings.h"
#include "ZkDocTemplate.h"
#include "ZkDocument.h"
#include "ZkMessageBox.h"

namespace {
// One injected failure. companion false deletes Trellup from the program folder, ole is what the
// OLE hook returns, and kit picks how the kit hook behaves. messages lists the expected message
// ids in order, and steps lists the hooks expected to run, in order. For example, with the
// companion missing the steps are empty, so the companion is checked before either hook runs.
struct Failure {
  const char* name;
  bool companion;
  bool ole;
  int kit;  // 0 fine, 1 throws OdError, 2 throws something else
  std::vector<unsigned> messages;
  std::vector<std::string> steps;
};
}  // namespace

using StartUp = AppFixture;

TEST_F(StartUp, InjectedFailuresEndWithTheirMessageInOrder) {
  const Failure cases[] = {
      {"companion missing", false, true, 0, {383}, {}},
      {"OLE counterpart fails", true, false, 0, {100}, {"ole"}},
      {"kit throws OdError", true, true, 1, {361}, {"ole", "kit"}},
      {"kit throws other", true, true, 2, {361}, {"ole", "kit"}},
  };
  for (const Failure& c : cases) {
    // Each case restarts the fixture, so a deleted companion or a half-done start from the
    // previous case does not carry over. The hooks are installed after SetUp because SetUp makes a
    // new app.
    TearDown();
    SetUp();
    if (!c.companion) QFile::remove(programDir + "/Trellup");
    std::vector<std::string> steps;
    app->m_hooks.initOle = [&] { steps.push_back("ole"); return c.ole; };
    // Case 0 runs the real kit initialisation. Cases 1 and 2 throw an OdError and a
    // std::runtime_error, and both are expected to end with the same message, 361, after the same
    // two steps.
    app->m_hooks.initKit = [&](ExSystemServices*) {
      steps.push_back("kit");
      if (c.kit == 0) return odInitializeKit(app.get());
      if (c.kit == 1) throw OdError(eNotInitializedYet);
      throw std::runtime_error("boom");
    };
    ZkMessageBoxRecorder rec;
    EXPECT_FALSE(app->InitInstance()) << c.name;
    EXPECT_EQ(rec.Ids(), c.messages) << c.name;
    EXPECT_EQ(steps, c.steps) << c.name;
    // Whatever failed, start-up leaves no main window, no templates and no initialised kit, and
    // ExitInstance reports a non-zero code.
    EXPECT_FALSE(app->StartupComplete());
    EXPECT_EQ(app->GetMainWnd(), nullptr) << c.name;
    EXPECT_TRUE(app->GetDocTemplates().empty()) << c.name;
    EXPECT_FALSE(odKitInitialized()) << c.name;
    EXPECT_NE(app->ExitInstance(), 0) << c.name;
  }
}

// A start with no failures shows no message box, and it registers the application object itself as
// both the system services and the host services, as the static_cast comparisons check.
TEST_F(StartUp, CompleteStartUpOpensTheFolderListAndHostsTheKit) {
  ZkMessageBoxRecorder rec;
  ASSERT_TRUE(app->InitInstance());
  EXPECT_TRUE(rec.Calls().empty());
  EXPECT_TRUE(app->StartupComplete());
  EXPECT_TRUE(odKitInitialized());
  EXPECT_EQ(odrxSystemServices(), static_cast<ExSystemServices*>(app.get()));
  EXPECT_EQ(odHostAppServices(), static_cast<ExHostAppServices*>(app.get()));
  EXPECT_TRUE(odrxDynamicLinker().isModuleLoaded("PlotSettingsValidator.drx"));
  // The validator the kit hands out sees the print system, whose PDF printer is always there.
  OdDbPlotSettingsValidatorPtr validator = app->getPlotSettingsValidator();
  ASSERT_TRUE(validator);
  std::vector<OdString> devices;
  validator->listDevices(devices);
  // At least two devices are expected: "None" first and the PDF printer, named by resource 41800,
  // last.
  ASSERT_GE(devices.size(), 2u);
  EXPECT_EQ(devices.front(), OdString(u"None"));
  EXPECT_EQ(devices.back(), LoadResOdString(41800));
  EXPECT_TRUE(PrinterCatalogue().isPdfPrinter(devices.back()));
  // Drops the test's reference before ExitInstance, which is later expected to leave
  // getPlotSettingsValidator returning nothing.
  validator.release();
  const auto modules = odrxStaticModuleNames();
  EXPECT_EQ(modules.size(), 6u);
  EXPECT_EQ(std::count(modules.begin(), modules.end(), OdString("WinOpenGL.gs")), 0);
  // The fonts folder is the program folder plus "/Fonts/", trailing slash included.
  EXPECT_EQ(g_strProgramFontsFolder, toOdString(programDir + "/Fonts/"));

  const auto& t = app->GetDocTemplates();
  // Templates are registered in a fixed order: folder list, drawing, raster image, Photoshop.
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0], app->m_pBrowseTemplate);
  EXPECT_EQ(t[1], app->m_pDwgTemplate);
  EXPECT_EQ(t[2], app->m_pImageTemplate);
  EXPECT_EQ(t[3], app->m_pPsdTemplate);

  auto* frame = dynamic_cast<CMainFrame*>(app->GetMainWnd());
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->windowTitle().left(LoadResString(128).size()), LoadResString(128));
  EXPECT_TRUE(frame->acceptDrops());
  // With no file, New opened the folder list once.
  ASSERT_EQ(app->m_pBrowseTemplate->GetDocuments().size(), 1u);
  EXPECT_EQ(app->m_pBrowseTemplate->GetDocuments()[0]->GetTitle(), LoadResString(307));
  EXPECT_TRUE(frame->CommandHistory().contains(LoadResString(351)));
  EXPECT_TRUE(app->m_bBrowseViewCreated);
  EXPECT_TRUE(frame->SendCommand(57600));  // later New does nothing
  EXPECT_EQ(app->m_pBrowseTemplate->GetDocuments().size(), 1u);
  EXPECT_FALSE(ZkQuitRequested());

  EXPECT_EQ(app->RegularFont().family(), "Arial");
  EXPECT_EQ(app->RegularFont().pixelSize(), 14);
  EXPECT_EQ(app->RegularFont().weight(), 100);
  EXPECT_EQ(app->BoldFont().weight(), 700);

  EXPECT_EQ(app->ExitInstance(), 0);
  EXPECT_FALSE(odKitInitialized());
  EXPECT_FALSE(app->getPlotSettingsValidator());
}

// With no profile every setting takes its default. A profile written before a second start then
// overrides some of them.
TEST_F(StartUp, SettingsComeFromTheProfileWithDefaults) {
  ASSERT_TRUE(app->InitInstance());
  EXPECT_EQ(app->m_nThumbnailType, 3);
  EXPECT_EQ(app->m_nToolMode, 1);
  EXPECT_EQ(app->m_strDisplayDevice, OdString("WinGDI.gs"));
  EXPECT_EQ(app->m_crModelBackground, 0u);
  EXPECT_EQ(app->m_crPaperBackground, 0xFFFFFFu);
  EXPECT_EQ(app->m_crThumbnailBackground, 0xFFFFFFu);
  EXPECT_EQ(app->m_nApplicationLook, 215);
  EXPECT_EQ(app->m_strLanguage, "CHS");
  // Settings are read during InitInstance, so the profile has to exist before the restarted app
  // starts.
  TearDown();
  SetUp();
  touchFile(home->filePath("config/Quorlan/Zarvik Plus.ini"),
            "[options]\nApplicationToolMode=abc\nDisplayDevice=WinDirectX.gs\nthumbnailtype=0\nLanguage=EN\n"
            "[format]\nBackground colour=255\n[Workspace]\nApplicationLook=212\n\x01\xff junk\n");
  ASSERT_TRUE(app->InitInstance());
  // "abc" for the tool mode reads as 0. The lower-case section "[options]" and key "thumbnailtype"
  // are still found, and the junk line is skipped.
  EXPECT_EQ(app->m_nToolMode, 0);
  EXPECT_EQ(app->m_strDisplayDevice, OdString("WinDirectX.gs"));
  EXPECT_EQ(app->m_nThumbnailType, 0);
  EXPECT_EQ(app->m_crModelBackground, 255u);
  EXPECT_EQ(app->m_nApplicationLook, 212);
  EXPECT_EQ(app->m_strLanguage, "CHS");  // the stored language is never read back
}

// An unknown switch is ignored and a missing file does not stop start-up. "-exit" still asks to
// quit, with exit code 0.
TEST_F(StartUp, UnknownSwitchesAndMissingFilesGoOn) {
  const QString missing = path("nothere.dwg");
  app->SetCommandLine({"zarvik", "-frobnicate", missing, "-exit"});
  ZkMessageBoxRecorder rec;
  ASSERT_TRUE(app->InitInstance());
  // The missing file is named in a message; start-up goes on.
  EXPECT_EQ(rec.Ids(), std::vector<unsigned>{42100});
  auto* frame = dynamic_cast<CMainFrame*>(app->GetMainWnd());
  ASSERT_TRUE(frame);
  // the command window says which file and why, as the message does
  EXPECT_EQ(frame->CommandHistory(), QStringList({QString::fromUtf8("打开文件<%1>").arg(missing), rec.Calls()[0].text}));
  EXPECT_TRUE(rec.Calls()[0].text.contains(missing));
  EXPECT_TRUE(app->m_pDwgTemplate->GetDocuments().empty());
  EXPECT_TRUE(ZkQuitRequested());
  EXPECT_EQ(ZkQuitExitCode(), 0);
}
