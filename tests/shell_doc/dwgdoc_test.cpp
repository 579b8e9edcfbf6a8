// The drawing document: opening, the version line, font substitution, page setup's transaction.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include "DwgDoc.h"
#include "ExHostAppServices.h"
#include "OdDbPlotSettingsValidatorImpl.h"
#include "PageSetupDlg.h"
#include "QtTestEnv.h"
#include "ZkMessageBox.h"

namespace {

// Fixture drawings sit under the build-defined ZARVIK_FIXTURES_DIR; the tests that need them skip,
// rather than fail, when a file is absent.
const std::filesystem::path kDxfDir = std::filesystem::path(ZARVIK_FIXTURES_DIR) / "drawings" / "dxf";

// Writes the bytes unchanged, in binary mode so no newlines are translated, and returns the full
// path; the stream is a temporary, so the file is closed before the path is returned.
QString writeFile(const QTemporaryDir& dir, const char* name, const std::string& bytes) {
  QString path = dir.filePath(QString::fromUtf8(name));
  std::ofstream(path.toStdString(), std::ios::binary) << bytes;
  return path;
}

// Builds DXF text from group-code and value pairs, two lines each: {{0, "EOF"}} gives "0\nEOF\n".
std::string pairs(std::initializer_list<std::pair<int, const char*>> list) {
  std::string s;
  for (const auto& [code, value] : list) s += std::to_string(code) + "\n" + value + "\n";
  return s;
}

// VersionText maps a file version number to the line shown on opening; 24 and 25 both give the
// 2004 line, and 35 gives an empty string.
TEST(DwgDoc, VersionLineFollowsTheReleaseTable) {
  const std::pair<int, const char*> rows[] = {
      {21, "当前打开的图纸是<AutoCAD R14>版本文件"},  {22, "当前打开的图纸是<AutoCAD R15>版本文件"},
      {23, "当前打开的图纸是<AutoCAD 2000>版本文件"}, {24, "当前打开的图纸是<AutoCAD 2004>版本文件"},
      {25, "当前打开的图纸是<AutoCAD 2004>版本文件"}, {27, "当前打开的图纸是<AutoCAD 2007>版本文件"},
      {29, "当前打开的图纸是<AutoCAD 2010>版本文件"}, {19, "当前打开的图纸是<AutoCAD R13>版本文件"},
      {16, "当前打开的图纸是<AutoCAD R12>版本文件"},
      {31, "当前打开的图纸是<AutoCAD 2013>版本文件"}, {33, "当前打开的图纸是<AutoCAD 2018>版本文件"}, {35, ""}};
  for (const auto& [version, text] : rows) EXPECT_EQ(CDwgDoc::VersionText(version), QString::fromUtf8(text)) << version;
}

// The sample opens with file version 23 and no message box, while each damaged input fails to open
// and shows message 397.
TEST(DwgDoc, OpensDxfAndRefusesDamagedFiles) {
  std::filesystem::path sample = kDxfDir / "sample_2000.dxf";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no fixtures at " << kDxfDir;
  ZkMessageBoxRecorder boxes;
  auto* doc = new CDwgDoc;
  EXPECT_TRUE(doc->OnOpenDocument(QString::fromStdString(sample.string())));
  ASSERT_TRUE(doc->m_pDatabase);
  EXPECT_EQ(doc->m_pDatabase->queryOriginalFileVersion(), 23);
  EXPECT_TRUE(boxes.Ids().empty());

  QTemporaryDir dir;
  // The header is built with an explicit length of 9 because it holds NUL bytes, where a C-string
  // constructor would stop.
  const std::string damaged[] = {"0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n", std::string("AC1015\0\0\x01", 9),
                                 "just text"};
  for (const std::string& bytes : damaged) {
    auto* bad = new CDwgDoc;
    EXPECT_FALSE(bad->OnOpenDocument(writeFile(dir, "bad.dwg", bytes)));
    delete bad;
  }
  // Three inputs give three boxes with the same id, so each failure shows exactly one.
  EXPECT_EQ(boxes.Ids(), (std::vector<unsigned>{397, 397, 397}));
  delete doc;
}

TEST(DwgDoc, MissingFontsAreReplacedButSavesKeepTheAuthorsNames) {
  QTemporaryDir dir;
  // "Both" names a font and a big font, "NoBig" a font only, and the unnamed style has flags 1;
  // the check below shows it keeps its file name as a shape file.
  std::string dxf = pairs({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "STYLE"},
                           {0, "STYLE"}, {2, "Both"}, {70, "0"}, {3, "nofont_zk1.shx"}, {4, "nobig_zk1.shx"},
                           {0, "STYLE"}, {2, "NoBig"}, {70, "0"}, {3, "nofont_zk2.shx"}, {4, ""},
                           {0, "STYLE"}, {2, ""}, {70, "1"}, {3, "noshapes_zk3.shx"}, {4, ""},
                           {0, "ENDTAB"}, {0, "ENDSEC"}, {0, "EOF"}});
  auto* doc = new CDwgDoc;
  ASSERT_TRUE(doc->OnOpenDocument(writeFile(dir, "fonts.dxf", dxf)));
  auto styles = doc->m_pDatabase->queryTextStyleTableId().openAs<OdDbTextStyleTable>();
  auto style = [&](const OdString& name) { return styles->queryRecordId(name).openAs<OdDbTextStyleTableRecord>(); };
  // The missing font becomes txt.shx and the missing big font hztxt.shx, while an empty big-font
  // name stays empty.
  EXPECT_EQ(style(u"Both")->queryFontFileName(), OdString(u"txt.shx"));
  EXPECT_EQ(style(u"Both")->queryBigFontFileName(), OdString(u"hztxt.shx"));
  EXPECT_EQ(style(u"NoBig")->queryFontFileName(), OdString(u"txt.shx"));
  EXPECT_EQ(style(u"NoBig")->queryBigFontFileName(), OdString());
  EXPECT_EQ(style(u"")->queryFontFileName(), OdString(u"noshapes_zk3.shx"));  // a shape file keeps its name

  // What a writer sees is what the author wrote; afterwards the replacements are back.
  static std::vector<OdString> written;
  // Cleared because a static keeps its value between runs of the test in one process.
  written.clear();
  odDbSetDwgWriter([](OdDbDatabase& db, OdStreamBuf&, int, int, bool, int) {
    auto t = db.queryTextStyleTableId().openAs<OdDbTextStyleTable>();
    auto s = t->queryRecordId(u"Both").openAs<OdDbTextStyleTableRecord>();
    written = {s->queryFontFileName(), s->queryBigFontFileName()};
  });
  auto out = OdMemoryStream::createNew();
  doc->m_pDatabase->writeToStream(out.get(), OdDb::kDwg, OdDb::vAC1015);
  // Reset right after the write so later writes are not captured.
  odDbSetDwgWriter(nullptr);
  // During the write the author's names are in place; afterwards the replacement txt.shx is back.
  EXPECT_EQ(written, (std::vector<OdString>{u"nofont_zk1.shx", u"nobig_zk1.shx"}));
  EXPECT_EQ(style(u"Both")->queryFontFileName(), OdString(u"txt.shx"));
  delete doc;
}

// OnFilePageSetup runs the dialog through the s_runPageSetup hook, and a paper change survives
// only when the hook returns IDOK; cancel, an OdError and another exception all undo it.
TEST(DwgDoc, PageSetupKeepsChangesOnlyOnOk) {
  auto* doc = new CDwgDoc;
  ASSERT_TRUE(doc->OnNewDocument());
  auto db = doc->m_pDatabase;
  auto layoutId = db->queryCurrentLayoutId();
  auto paperName = [&] { return layoutId.openAs<OdDbLayout>()->queryPaperSizeName(); };
  struct Case {
    const char* what;
    std::function<int(CDwgDoc&, OdDbLayout&)> dialog;
    bool kept;
  };
  // The same document serves every case, so each undone case leaves the paper as it was, and ok
  // comes last.
  const Case cases[] = {
      {"cancel", [](CDwgDoc&, OdDbLayout& l) { l.changePaperSizeName(u"ISO_A3"); return IDCANCEL; }, false},
      {"kit error", [](CDwgDoc&, OdDbLayout& l) -> int { l.changePaperSizeName(u"ISO_A3"); throw OdError(eInvalidInput); }, false},
      {"other exception", [](CDwgDoc&, OdDbLayout& l) -> int { l.changePaperSizeName(u"ISO_A3"); throw std::runtime_error("x"); }, false},
      {"ok", [](CDwgDoc&, OdDbLayout& l) { l.changePaperSizeName(u"ISO_A3"); return IDOK; }, true},
  };
  for (const Case& c : cases) {
    CDwgDoc::s_runPageSetup = c.dialog;
    // Only std::runtime_error is caught here, so the OdError case must not leave OnFilePageSetup,
    // while the other exception may pass through after its change is undone.
    try {
      doc->OnFilePageSetup();
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(paperName() == OdString(u"ISO_A3"), c.kept) << c.what;
    // No open transaction on any path, the throwing ones included, shows the command always ends
    // the one it began.
    EXPECT_EQ(db->numActiveTransactions(), 0) << c.what;
  }
  // The hook is static, so resetting it keeps it from reaching later tests.
  CDwgDoc::s_runPageSetup = nullptr;
  delete doc;
}

// The real dialog on a real drawing whose layout names a plotter that is not installed:
// opening it replaces the plotter, a device chosen changes the paper; Cancel gives every
// setting back through the document's transaction, OK keeps them.
TEST(DwgDoc, PageSetupDialogCancelRestoresTheLayout) {
  const auto file = kDxfDir / "custom_objects_2013.dxf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixture missing: " << file;
  // One fake printer offering only A4 at 210 by 297 mm, installed through the plot settings
  // validator so the dialog lists it.
  auto printers = std::make_shared<FakePrinterCatalogue>();
  PrinterMedia a4;
  a4.canonicalName = u"A4";
  a4.displayName = u"A4";
  a4.widthMm = 210;
  a4.heightMm = 297;
  printers->addPrinter({u"Office Laser", {a4}, 0});
  odDbSetPlotSettingsValidator(OdDbPlotSettingsValidatorPtr(new OdDbPlotSettingsValidatorImpl(printers)));

  auto* doc = new CDwgDoc;
  ZkMessageBoxRecorder rec;
  ASSERT_TRUE(doc->OnOpenDocument(QString::fromStdString(file.string())));
  auto db = doc->m_pDatabase;
  // The layout of the active space is reached through its block table record.
  auto layoutId = OdSmartPtr<OdDbBlockTableRecord>::cast(db->queryActiveSpaceBlockId().openObjectOrThrow(OdDb::kForRead))
                      ->queryLayoutId();
  // Gathers device, paper name and size, style sheet, units, custom scale and flags into one
  // tuple, so a whole layout is compared in one expectation.
  auto snapshot = [&] {
    auto l = layoutId.openAs<OdDbLayout>();
    double w, h, n, d;
    l->queryPaperSize(w, h);
    l->queryCustomScale(n, d);
    return std::make_tuple(l->queryDeviceName().toUtf8(), l->queryPaperSizeName().toUtf8(), w, h,
                           l->queryStyleSheetName().toUtf8(), l->queryPaperUnits(), n, d, l->queryPlotSettingsFlags());
  };
  const auto before = snapshot();
  // The fixture's layout names "DWG To PDF.pc3", which the fake catalogue lacks.
  ASSERT_EQ(std::get<0>(before), "DWG To PDF.pc3");
  // Cancel runs first, so the OK run starts from the untouched layout.
  for (int answer : {IDCANCEL, IDOK}) {
    std::string deviceSeen;
    // Builds the real dialog on the layout, reads the device after OnInitDialog, picks "Office
    // Laser" in combo box "1143" and calls the change handler as a user's choice would.
    CDwgDoc::s_runPageSetup = [&](CDwgDoc&, OdDbLayout& layout) {
      CPageSetupDlg dlg(&layout, nullptr);
      EXPECT_TRUE(dlg.OnInitDialog());
      deviceSeen = layout.queryDeviceName().toUtf8();  // the fallback for what is not installed
      auto* devices = dlg.findChild<QComboBox*>("1143");
      devices->setCurrentIndex(devices->findText("Office Laser"));
      dlg.OnSelchangeDevice();
      return answer;
    };
    doc->OnFilePageSetup();
    EXPECT_EQ(db->numActiveTransactions(), 0);
    if (answer == IDCANCEL) {
      // On Cancel the dialog had replaced the device with "None", yet every setting comes back
      // equal to the snapshot.
      EXPECT_EQ(deviceSeen, "None") << std::get<0>(before);
      EXPECT_EQ(snapshot(), before);
    } else {
      // On OK the layout keeps the chosen printer and its only paper, A4, 210 wide.
      EXPECT_EQ(std::get<0>(snapshot()), "Office Laser");
      EXPECT_EQ(std::get<1>(snapshot()), "A4");
      EXPECT_EQ(std::get<2>(snapshot()), 210);
    }
  }
  // The command's own dialog, run modally: it comes up filled and Cancel closes it.
  CDwgDoc::s_runPageSetup = nullptr;
  const auto kept = snapshot();
  int devicesShown = -1;
  // A zero-delay timer fires once the modal dialog's own loop runs, so the callback finds the
  // visible dialog among the top-level widgets, picks "None" and rejects it.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<CPageSetupDlg*>(w); dlg && dlg->isVisible()) {
        devicesShown = dlg->findChild<QComboBox*>("1143")->count();
        dlg->findChild<QComboBox*>("1143")->setCurrentIndex(0);  // "None"
        dlg->OnSelchangeDevice();
        dlg->reject();
      }
  });
  doc->OnFilePageSetup();
  // Two entries: "None" and the one fake printer.
  EXPECT_EQ(devicesShown, 2);  // "None" and the fake printer
  EXPECT_EQ(snapshot(), kept);
  // Reset so later tests don't see the fake printer.
  odDbSetPlotSettingsValidator(nullptr);
  delete doc;
}

}  // namespace
