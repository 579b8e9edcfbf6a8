// The plot settings validator over a fake printer catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "OdDbDatabase.h"
#include "OdDbPlotSettingsValidatorImpl.h"
#include "PageSetupRules.h"

namespace {

// Derives all four margins from one number so that each stays distinct: the default 5 gives left
// 5, right 6, top 7, bottom 8. The top margin of 7 is checked later. Units default to millimetres
// (1).
PrinterMedia paper(const char* canonical, const char* display, double w, double h, int units = 1,
                   double margin = 5.0) {
  PrinterMedia m;
  m.canonicalName = canonical;
  m.displayName = OdString::fromUtf8(display);
  m.widthMm = w;
  m.heightMm = h;
  m.leftMm = margin;
  m.rightMm = margin + 1;
  m.topMm = margin + 2;
  m.bottomMm = margin + 3;
  m.defaultUnits = units;
  return m;
}

// Each test gets a new catalogue, validator and settings object. The validator shares the
// catalogue pointer, so printers added inside a test are visible to it.
struct Validator : ::testing::Test {
  std::shared_ptr<FakePrinterCatalogue> printers = std::make_shared<FakePrinterCatalogue>();
  OdSmartPtr<OdDbPlotSettingsValidatorImpl> v = new OdDbPlotSettingsValidatorImpl(printers);
  OdDbPlotSettingsPtr ps = OdDbPlotSettings::createObject();

  // Four printers: one with three papers, one with a single zero-margin sheet, one with a pixel
  // paper and one with none. The no-paper case below picks A3, the Office Laser's entry at
  // position 1, which matches the 1 given as its last field.
  void SetUp() override {
    printers->addPrinter({u"Office Laser",
                          {paper("A4", "A4 纸", 210, 297), paper("A3", "A3 纸", 297, 420),
                           paper("Letter", "信纸", 215.9, 279.4, 0)},
                          1});
    printers->addPrinter({u"Plotter", {paper("ISO_A1_(594.00_x_841.00_MM)", "ISO A1", 594, 841, 1, 0)}, 0});
    printers->addPrinter({u"Photo Printer", {paper("px", "像素纸", 100, 150, 2)}, 0});
    printers->addPrinter({u"Empty Printer", {}, 0});
  }
  // The paper list the validator offers for the device currently set on ps.
  std::vector<OdString> papers() {
    std::vector<OdString> out;
    v->listPaperNames(ps.get(), out);
    return out;
  }
};

// "None" always comes first, followed by the printers in the order added, and a printer named
// "none_device" is not added again. refreshLists queries the catalogue exactly once.
TEST_F(Validator, DevicesAreNoneThenThePrinters) {
  printers->addPrinter({u"none_device", {}, 0});  // a print system naming its own "none" is not listed twice
  v->refreshLists(ps.get());
  EXPECT_EQ(printers->refreshCount, 1);
  std::vector<OdString> devices;
  v->listDevices(devices);
  EXPECT_EQ(devices, (std::vector<OdString>{u"None", u"Office Laser", u"Plotter", u"Photo Printer", u"Empty Printer"}));
}

// Display names are looked up by list position or by exact canonical name. Positions outside the
// list, and names differing only in case, give an empty string.
TEST_F(Validator, PapersOfTheLayoutsDeviceWithDisplayNames) {
  ASSERT_EQ(v->applyDeviceAndPaper(ps.get(), u"Office Laser", u"A3"), eOk);
  EXPECT_EQ(papers(), (std::vector<OdString>{u"A4", u"A3", u"Letter"}));
  EXPECT_EQ(v->localPaperNameAt(ps.get(), 2), OdString(u"信纸"));
  EXPECT_EQ(v->localPaperNameOf(ps.get(), u"A4"), OdString(u"A4 纸"));
  EXPECT_TRUE(v->localPaperNameAt(ps.get(), 3).isEmpty());
  EXPECT_TRUE(v->localPaperNameAt(ps.get(), -1).isEmpty());
  EXPECT_TRUE(v->localPaperNameOf(ps.get(), u"a4").isEmpty());  // canonical names compare exactly

  ASSERT_EQ(v->applyDeviceAndPaper(ps.get(), u"Empty Printer", u""), eOk);
  EXPECT_TRUE(papers().empty());
  EXPECT_TRUE(v->localPaperNameAt(ps.get(), 0).isEmpty());

  // The device without a printer offers the standard sheets drawings name, and user media.
  ASSERT_EQ(v->applyDeviceAndPaper(ps.get(), u"None", u""), eOk);
  const std::vector<OdString> none = papers();
  auto has = [&](const char16_t* name) { return std::find(none.begin(), none.end(), OdString(name)) != none.end(); };
  EXPECT_TRUE(has(u"ISO_A4_(210.00_x_297.00_MM)"));
  EXPECT_TRUE(has(u"ISO_A3_(420.00_x_297.00_MM)"));
  EXPECT_TRUE(has(u"ANSI_A_(8.50_x_11.00_Inches)"));
  EXPECT_TRUE(has(u"Letter_(8.50_x_11.00_Inches)"));
  EXPECT_EQ(none.back(), OdString(u"none_user_media"));
  EXPECT_EQ(v->localPaperNameOf(ps.get(), u"ISO_A4_(210.00_x_297.00_MM)"), OdString(u"ISO A4 (210.00 x 297.00 毫米)"));
}

// Every case starts from the same "Old" state. Where the result is eInvalidInput, all five fields
// must stay old. Success copies size, left margin and units from the chosen media. Device names
// match case-sensitively, and "none_device" is stored as "None".
TEST_F(Validator, DeviceAndPaperSetSizeMarginsAndUnits) {
  struct Case {
    const char* what;
    const char16_t *device, *paper;
    OdResult result;
    const char16_t *deviceAfter, *paperAfter;
    double w, h, left;
    int units;
  };
  const Case cases[] = {
      {"paper named", u"Office Laser", u"A3", eOk, u"Office Laser", u"A3", 297, 420, 5, 1},
      {"inch paper brings inches", u"Office Laser", u"Letter", eOk, u"Office Laser", u"Letter", 215.9, 279.4, 5, 0},
      {"no paper: the default", u"Office Laser", u"", eOk, u"Office Laser", u"A3", 297, 420, 5, 1},
      {"pixel paper", u"Photo Printer", u"px", eOk, u"Photo Printer", u"px", 100, 150, 5, 2},
      {"paper of another device", u"Plotter", u"A3", eInvalidInput, u"Old", u"Old paper", 1, 2, 3, 0},
      {"device not installed", u"Gone Plotter.pc3", u"", eInvalidInput, u"Old", u"Old paper", 1, 2, 3, 0},
      {"device names differ in case", u"office laser", u"A4", eInvalidInput, u"Old", u"Old paper", 1, 2, 3, 0},
      {"none_device is None", u"none_device", u"ISO_A1_(594.00_x_841.00_MM)", eOk, u"None",
       u"ISO_A1_(594.00_x_841.00_MM)", 594, 841, 0, 1},
      {"user media keeps the sheet", u"None", u"none_user_media", eOk, u"None", u"none_user_media", 1, 2, 3, 0},
      {"printer without papers", u"Empty Printer", u"", eOk, u"Empty Printer", u"Old paper", 1, 2, 3, 0},
      {"printer without papers, paper named", u"Empty Printer", u"A4", eInvalidInput, u"Old", u"Old paper", 1, 2, 3,
       0},
  };
  for (const Case& c : cases) {
    ps->changeDeviceName(u"Old");
    ps->changePaperSizeName(u"Old paper");
    ps->changePaperSize(OdGePoint2d(1, 2));
    ps->changeLeftMargin(3);
    ps->changePaperUnits(0);
    EXPECT_EQ(v->applyDeviceAndPaper(ps.get(), c.device, c.paper), c.result) << c.what;
    EXPECT_EQ(ps->queryDeviceName(), OdString(c.deviceAfter)) << c.what;
    EXPECT_EQ(ps->queryPaperSizeName(), OdString(c.paperAfter)) << c.what;
    double w = 0, h = 0;
    ps->queryPaperSize(w, h);
    EXPECT_EQ(w, c.w) << c.what;
    EXPECT_EQ(h, c.h) << c.what;
    EXPECT_EQ(ps->queryLeftMargin(), c.left) << c.what;
    EXPECT_EQ(ps->queryPaperUnits(), c.units) << c.what;
  }
  // Applying the pair the layout holds keeps the units the user chose.
  ASSERT_EQ(v->applyDeviceAndPaper(ps.get(), u"Office Laser", u"A4"), eOk);
  ps->changePaperUnits(0);
  ASSERT_EQ(v->applyDeviceAndPaper(ps.get(), u"Office Laser", u"A4"), eOk);
  EXPECT_EQ(ps->queryPaperUnits(), 0);
  // A paper of the same device: size and margins, units left to the page setup's conversion.
  ASSERT_EQ(v->applyPaperName(ps.get(), u"A3"), eOk);
  EXPECT_EQ(ps->queryPaperUnits(), 0);
  EXPECT_EQ(ps->queryTopMargin(), 7);
  EXPECT_EQ(v->applyPaperName(ps.get(), u"px"), eInvalidInput);
  EXPECT_EQ(ps->queryPaperSizeName(), OdString(u"A3"));
}

TEST_F(Validator, UserMediaOfASheetWithoutSizeGetsA4) {
  // A zero-sized sheet given user media falls back to 210 x 297 mm.
  ps->changePaperSize(OdGePoint2d(0, 0));
  ASSERT_EQ(v->applyDeviceAndPaper(ps.get(), u"None", u"none_user_media"), eOk);
  double w = 0, h = 0;
  ps->queryPaperSize(w, h);
  EXPECT_EQ(w, 210);
  EXPECT_EQ(h, 297);
}

TEST_F(Validator, ScalesThatPlotAtNoSizeOrInfiniteSizeAreRefused) {
  ASSERT_EQ(v->applyCustomScale(ps.get(), 3, 7), eOk);
  EXPECT_FALSE(ps->testUseStandardScale());
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  // Zero, negative, infinite and NaN parts are refused. So are ratios whose quotient leaves the
  // double range: 1e-300/1e300 becomes 0 and 1e300/1e-300 becomes infinity.
  const double bad[][2] = {{1, 0}, {0, 1}, {-1, 1}, {1, -2}, {inf, 1}, {1, inf}, {nan, 1}, {1, nan}, {1e-300, 1e300},
                           {1e300, 1e-300}};
  for (const auto& b : bad) {
    ps->changeUseStandardScale(true);
    EXPECT_EQ(v->applyCustomScale(ps.get(), b[0], b[1]), eInvalidInput) << b[0] << ":" << b[1];
    double n = 0, d = 0;
    ps->queryCustomScale(n, d);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(d, 7);
    // A refused scale leaves both the stored custom 3:7 and the standard-scale flag as they were.
    EXPECT_TRUE(ps->testUseStandardScale());
  }
}

TEST_F(Validator, StandardScaleKindSetsItsValue) {
  struct {
    int kind;
    OdResult result;
    double value;
  } cases[] = {{17, eOk, 0.5}, {12, eOk, 1.0 / 12}, {32, eOk, 1000}, {0, eOk, 0}, {33, eInvalidInput, 0}, {-1, eInvalidInput, 0}};
  for (const auto& c : cases) {
    ps->changeUseStandardScale(false);
    EXPECT_EQ(v->applyStandardScaleType(ps.get(), c.kind), c.result) << c.kind;
    if (c.result != eOk) {
      EXPECT_FALSE(ps->testUseStandardScale()) << c.kind;
      continue;
    }
    EXPECT_TRUE(ps->testUseStandardScale()) << c.kind;
    EXPECT_EQ(ps->queryStandardScaleType(), c.kind);
    EXPECT_DOUBLE_EQ(ps->queryStandardScaleValue(), c.value) << c.kind;
  }
  // Back to the custom scale, and to the standard one with its value.
  ASSERT_EQ(v->applyStandardScaleType(ps.get(), 26), eOk);
  ps->changeStandardScaleValue(42);
  ASSERT_EQ(v->applyUseStandardScale(ps.get(), false), eOk);
  EXPECT_FALSE(ps->testUseStandardScale());
  ASSERT_EQ(v->applyUseStandardScale(ps.get(), true), eOk);
  // Switching the standard scale back on recomputes the value from kind 26, 0.01, replacing the
  // stray 42.
  EXPECT_DOUBLE_EQ(ps->queryStandardScaleValue(), 0.01);
}

TEST_F(Validator, AreaOriginRotationAndUnits) {
  ASSERT_EQ(v->applyPlotWindow(ps.get(), 10, 20, -5, 4), eOk);
  double x0, y0, x1, y1;
  ps->queryPlotWindow(x0, y0, x1, y1);
  // Corners given in any order are stored as lower-left then upper-right, so (10,20)-(-5,4)
  // becomes (-5,4,10,20).
  EXPECT_EQ((std::vector<double>{x0, y0, x1, y1}), (std::vector<double>{-5, 4, 10, 20}));
  // A window without area has nothing to plot: refused, the old window stays.
  EXPECT_EQ(v->applyPlotWindow(ps.get(), 1, 1, 1, 5), eInvalidInput);
  EXPECT_EQ(v->applyPlotWindow(ps.get(), 1, 2, 3, 2), eInvalidInput);
  EXPECT_EQ(v->applyPlotWindow(ps.get(), 0, 0, std::nan(""), 2), eInvalidInput);
  ps->queryPlotWindow(x0, y0, x1, y1);
  EXPECT_EQ((std::vector<double>{x0, y0, x1, y1}), (std::vector<double>{-5, 4, 10, 20}));

  // Plot types 0..5 are accepted and 6 is refused, which leaves the last accepted value, 5.
  // Rotations 0..3 and units 0..2 follow the same pattern. The origin must be finite.
  for (int t = 0; t <= 5; ++t) {
    EXPECT_EQ(v->applyPlotType(ps.get(), t), eOk);
    EXPECT_EQ(ps->queryPlotType(), t);
  }
  EXPECT_EQ(v->applyPlotType(ps.get(), 6), eInvalidInput);
  EXPECT_EQ(ps->queryPlotType(), 5);
  for (int r = 0; r <= 3; ++r) EXPECT_EQ(v->applyRotation(ps.get(), r), eOk);
  EXPECT_EQ(v->applyRotation(ps.get(), 4), eInvalidInput);
  EXPECT_EQ(ps->queryRotation(), 3);
  EXPECT_EQ(v->applyPaperUnits(ps.get(), 3), eInvalidInput);
  EXPECT_EQ(v->applyPaperUnits(ps.get(), 0), eOk);
  EXPECT_EQ(v->applyPlotOrigin(ps.get(), 1, 2), eOk);
  EXPECT_EQ(v->applyPlotOrigin(ps.get(), std::numeric_limits<double>::infinity(), 2), eInvalidInput);
  EXPECT_EQ(ps->queryPlotOrigin(), OdGePoint2d(1, 2));
  EXPECT_EQ(v->applyCentered(ps.get(), true), eOk);
  EXPECT_TRUE(ps->testCentered());
  EXPECT_EQ(v->applyPlotViewName(ps.get(), u"Front"), eOk);
  EXPECT_EQ(ps->queryPlotViewName(), OdString(u"Front"));
}

TEST_F(Validator, StyleSheetsOfTheDrawingsKindFromEveryFolder) {
  namespace fs = std::filesystem;
  // The process id in the folder name keeps concurrent test runs from sharing files.
  const fs::path root = fs::temp_directory_path() / ("zk_styles_" + std::to_string(::getpid()));
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  for (const char* f : {"a/monochrome.ctb", "a/Grayscale.CTB", "a/acad.stb", "b/MONOCHROME.ctb", "b/zz.ctb",
                        "b/notes.txt"})
    std::ofstream(root / f) << "x";
  // A directory whose name ends in .ctb must not be listed as a table.
  fs::create_directories(root / "a/folder.ctb");  // a folder is no table
  // Folders come from a callable, so the missing folder in the middle must simply be skipped.
  v->setStyleSheetFolders([&] {
    return std::vector<OdString>{OdString((root / "a").string()), OdString((root / "missing").string()),
                                 OdString((root / "b").string())};
  });

  OdDbDatabasePtr db = OdDbDatabase::create();
  // The layout comes from the database, so refreshLists can read its header variables and file
  // name. The style sheet itself is applied to the separate ps object.
  OdDbPlotSettingsPtr layout = db->queryCurrentLayoutId().openAs<OdDbLayout>();
  v->refreshLists(layout.get());
  std::vector<OdString> sheets;
  v->listStyleSheets(sheets);
  // Only .ctb tables are listed, with a/monochrome.ctb and b/MONOCHROME.ctb counting once.
  // Choosing a table matches case-insensitively and stores the name as typed; a .stb table is
  // refused, and an empty name clears the choice.
  EXPECT_EQ(sheets, (std::vector<OdString>{u"Grayscale.CTB", u"monochrome.ctb", u"zz.ctb"}));
  EXPECT_EQ(v->applyStyleSheet(ps.get(), u"MONOCHROME.CTB"), eOk);
  EXPECT_EQ(v->applyStyleSheet(ps.get(), u"acad.stb"), eInvalidInput);
  EXPECT_EQ(ps->queryStyleSheetName(), OdString(u"MONOCHROME.CTB"));
  EXPECT_EQ(v->applyStyleSheet(ps.get(), u""), eOk);
  EXPECT_TRUE(ps->queryStyleSheetName().isEmpty());

  // With pstylemode false, only .stb tables are listed.
  db->editHeaderVars().pstylemode = false;  // named plot styles: .stb tables
  v->refreshLists(layout.get());
  v->listStyleSheets(sheets);
  EXPECT_EQ(sheets, (std::vector<OdString>{u"acad.stb"}));

  // Tables beside the drawing are listed after those of the folders, once each.
  db->editHeaderVars().pstylemode = true;
  fs::create_directories(root / "job");
  for (const char* f : {"job/site.ctb", "job/zz.ctb"}) std::ofstream(root / f) << "x";
  db->setFilename(OdString((root / "job" / "plan.dwg").string()));
  v->refreshLists(layout.get());
  v->listStyleSheets(sheets);
  // The drawing's own folder adds site.ctb, and its zz.ctb duplicates the one from folder b, so
  // zz.ctb appears only once in the merged list.
  EXPECT_EQ(sheets, (std::vector<OdString>{u"Grayscale.CTB", u"monochrome.ctb", u"site.ctb", u"zz.ctb"}));
  fs::remove_all(root);
}

// Sizes within a few tenths of a millimetre of a standard sheet get its name, keeping the given
// orientation; 211 x 297 is too far off and gets none. Inch sheets are named in inches. Every
// standard sheet has zero margins.
TEST(PrinterCatalogueSlot, StandardSheetsAreNamedAsDrawingsNameThem) {
  struct {
    double w, h;
    const char16_t* name;
  } cases[] = {{210, 297, u"ISO_A4_(210.00_x_297.00_MM)"}, {297, 210, u"ISO_A4_(297.00_x_210.00_MM)"},
               {420.3, 296.8, u"ISO_A3_(420.00_x_297.00_MM)"}, {215.9, 279.4, u"Letter_(8.50_x_11.00_Inches)"},
               {431.8, 279.4, u"ANSI_B_(17.00_x_11.00_Inches)"}, {215.9, 355.6, u"Legal_(8.50_x_14.00_Inches)"},
               {841, 1189, u"ISO_A0_(841.00_x_1189.00_MM)"}, {100, 150, u""}, {211, 297, u""}};
  for (const auto& c : cases) EXPECT_EQ(StandardSheetName(c.w, c.h), OdString(c.name)) << c.w << "x" << c.h;
  for (const PrinterMedia& m : StandardSheets()) EXPECT_EQ(m.leftMm + m.rightMm + m.topMm + m.bottomMm, 0.0);
}

TEST(PrinterCatalogueSlot, TheInstalledCatalogueIsTheOneInUse) {
  auto fake = std::make_shared<FakePrinterCatalogue>();
  fake->addPrinter({u"PDF", {}, 0, true});
  // Installs a process-wide catalogue and returns the previous one, which is put back at the end
  // so later tests see the original.
  auto previous = SetPrinterCatalogue(fake);
  EXPECT_TRUE(PrinterCatalogue().hasPrinter(u"PDF"));
  EXPECT_TRUE(PrinterCatalogue().isPdfPrinter(u"PDF"));
  EXPECT_FALSE(PrinterCatalogue().hasPrinter(u"pdf"));
  // Built without a catalogue, the validator uses whichever one is installed for the process at
  // that moment.
  OdSmartPtr<OdDbPlotSettingsValidatorImpl> v = new OdDbPlotSettingsValidatorImpl;  // follows the process catalogue
  std::vector<OdString> devices;
  v->listDevices(devices);
  EXPECT_EQ(devices, (std::vector<OdString>{u"None", u"PDF"}));
  // With no catalogue installed, PrinterCatalogue() still answers, with an empty list of printers.
  SetPrinterCatalogue(nullptr);
  EXPECT_TRUE(PrinterCatalogue().printerNames().empty());
  SetPrinterCatalogue(previous);
}

}  // namespace
