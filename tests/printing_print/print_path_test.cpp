// The print path on a real drawing: the layout's printer and paper, the refusals with
// their messages, a kit error that ends the job in order, and the plot-style table that
// follows the layout's style sheet.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <filesystem>

#include "DwgPrinter.h"
#include "ExHostAppServices.h"
#include "OdAbstractViewPE.h"
#include "OdDbLayout.h"
#include "OdDwgReader.h"
#include "OdGsQtDevice.h"
#include "OdPsPlotStyleServicesImpl.h"
#include "PrinterCatalogue.h"
#include "ResStrings.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = ZARVIK_FIXTURES_DIR;
const fs::path kDrawing = kFixtures / "drawings/dwg/acadsharp_sample_AC1018.dwg";
const fs::path kPlotStyles = kFixtures / "plotstyles";

// addRef and release do nothing because the fixture holds the context by value, so no reference
// count may free it. plotStyleType asks odPlotStyleTypeFor with the attached database and the
// plot-generation flag, so the table kind follows the drawing's header.
struct Context : OdGiContextForDbDatabase {
  void addRef() override {}
  void release() override {}
  int plotStyleType() const override { return odPlotStyleTypeFor(queryDatabase(), isPlotGeneration()); }
};

// Printers need the application object.
QGuiApplication& app() {
  // argc and argv are static because QGuiApplication needs them valid for its whole life. The
  // platform variable is set before the function-local static is first built, and that build
  // happens only once for the whole test run.
  static int argc = 1;
  static char name[] = "printing_print_tests";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication a(argc, argv);
  return a;
}

class PrintPath : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    // A skip here means the test body never runs.
    if (!fs::exists(kDrawing)) GTEST_SKIP() << "fixture missing: " << kDrawing;
    odrxInitStaticModuleMap({{OdString("WinGDI.gs"), odgsWinGdiModuleEntry},
                             {OdString("PlotStyleServices"), odPsPlotStyleServicesEntry}});
    odDwgRegisterReader();
    host.addRef();
    db = host.readDrawingFile(OdString(kDrawing.string()));
    // Every test edits the layout made current here, reaching it through layout().
    db->switchCurrentLayout(OdString("MyLayout"));
    ctx.attachDatabase(db.get());
    // Only the two names added here are known printers. The first test shows the refusals this
    // list produces.
    catalogue = std::make_shared<FakePrinterCatalogue>();
    catalogue->addPrinter({OdString("Office"), {}, 0, false});
    catalogue->addPrinter({OdString("PDF writer"), {}, 0, true});
    // The replaced catalogue is kept so TearDown can put it back for other tests.
    previous = SetPrinterCatalogue(catalogue);
    ASSERT_TRUE(dir.isValid());
    // Output goes to a PDF in the temporary folder, so no real printer is needed.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("page.pdf"));
    printer.setResolution(72);
  }
  void TearDown() override { SetPrinterCatalogue(previous); }

  // The layout is found through the active space's block record. It opens for write by default so
  // callers can call change* on the result directly.
  OdSmartPtr<OdDbLayout> layout(OdDb::OpenMode mode = OdDb::kForWrite) {
    auto btr = OdSmartPtr<OdDbBlockTableRecord>::cast(db->queryActiveSpaceBlockId().openObjectOrThrow());
    return OdSmartPtr<OdDbLayout>::cast(btr->queryLayoutId().openObjectOrThrow(mode));
  }
  // The painter is ended before the result is returned, so the page is finished when the caller
  // checks the printer's state.
  CDwgPrinter::Result printOnePage(CDwgPrinter& p, QString* message = nullptr) {
    QPainter painter(&printer);
    CDwgPrinter::Result r = p.PrintPage(printer, painter, false, message);
    painter.end();
    return r;
  }

  ExHostAppServices host;
  OdDbDatabasePtr db;
  Context ctx;
  std::shared_ptr<FakePrinterCatalogue> catalogue;
  std::shared_ptr<IPrinterCatalogue> previous;
  QTemporaryDir dir;
  // The comma operator runs app() first, because a QPrinter needs the application object and
  // members are built before SetUp. printer comes after printerPtr in declaration order, so it
  // binds to an object that already exists.
  std::unique_ptr<QPrinter> printerPtr = (app(), std::make_unique<QPrinter>(QPrinter::HighResolution));
  QPrinter& printer = *printerPtr;
};

TEST_F(PrintPath, PreparingFindsThePrinterAndSetsTheLayoutsPaper) {
  struct Case {
    const char* device;
    CDwgPrinter::Result result;
    QString message;
  } cases[] = {
      {"", CDwgPrinter::Result::kNoDevice, QStringLiteral("打印机或者绘图仪尚未设置，请在页面设置中设置打印相关参数！")},
      {"None", CDwgPrinter::Result::kNoDevice, QStringLiteral("打印机或者绘图仪尚未设置，请在页面设置中设置打印相关参数！")},
      {"DWG To PDF.pc3", CDwgPrinter::Result::kUnknownPrinter,
       QStringLiteral("DWG To PDF.pc3: 打印参数不能使用，请在页面设置中设置打印相关参数！")},
      {"office", CDwgPrinter::Result::kUnknownPrinter,  // printer names are exact
       QStringLiteral("office: 打印参数不能使用，请在页面设置中设置打印相关参数！")},
      {"PDF writer", CDwgPrinter::Result::kPrinted, QString()},
  };
  // Each case writes the same layout's device name, and a fresh CDwgPrinter is made each time so
  // nothing carries over between cases. Empty and "None" give kNoDevice. Names not in the
  // catalogue give kUnknownPrinter, and "office" against "Office" shows that the match is exact.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    layout()->changeDeviceName(OdString(c.device));
    CDwgPrinter p(&ctx);
    QString message;
    EXPECT_EQ(p.PreparePrinter(printer, &message), c.result);
    EXPECT_EQ(message, c.message);
  }
  // Paper 297 x 210 turned a quarter: a portrait page of 210 x 297; unturned, landscape.
  for (int rotation : {0, 1}) {
    // This loop relies on "PDF writer" being left as the device by the last case above, which is
    // why PreparePrinter is expected to return kPrinted.
    auto l = layout();
    l->changePaperSize(OdGePoint2d(297, 210));
    l->changeRotation(rotation);
    // The write-opened layout is given up before the printer reads its settings.
    l.release();
    CDwgPrinter p(&ctx);
    ASSERT_EQ(p.PreparePrinter(printer), CDwgPrinter::Result::kPrinted);
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    const QPageLayout pl = printer.pageLayout();
    EXPECT_EQ(pl.orientation(), rotation ? QPageLayout::Portrait : QPageLayout::Landscape);
    const QSizeF mm = pl.pageSize().size(QPageSize::Millimeter);
    // Comparing the smaller and larger sides holds whichever axis order the page size reports;
    // orientation is checked separately above.
    EXPECT_NEAR(std::min(mm.width(), mm.height()), 210, 0.01);
    EXPECT_NEAR(std::max(mm.width(), mm.height()), 297, 0.01);
  }
}

TEST_F(PrintPath, NothingToPlotIsRefusedWithItsMessage) {
  struct Case {
    const char* what;
    void (*edit)(OdDbLayout&);
  } cases[] = {
      {"window of no area",
       [](OdDbLayout& l) {
         l.changePlotType(OdDbPlotSettings::kWindow);
         // Both corners share x = 3, so the window is 6 tall but 0 wide and has no area.
         l.changePlotWindowMin(OdGePoint2d(3, 3));
         l.changePlotWindowMax(OdGePoint2d(3, 9));
       }},
      {"custom scale over 0",
       [](OdDbLayout& l) {
         l.changeUseStandardScale(false);
         l.changeCustomPrintScaleNumerator(1);
         l.changeCustomPrintScaleDenominator(0);
       }},
      {"custom scale 0 over 0",
       [](OdDbLayout& l) {
         l.changeUseStandardScale(false);
         l.changeCustomPrintScaleNumerator(0);
         l.changeCustomPrintScaleDenominator(0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The layout is switched again because the previous case reread the database, and the fresh
    // one needs its current layout set.
    db->switchCurrentLayout(OdString("MyLayout"));
    c.edit(*layout());
    CDwgPrinter p(&ctx);
    QString message;
    EXPECT_EQ(printOnePage(p, &message), CDwgPrinter::Result::kNothingToPlot);
    EXPECT_EQ(message, LoadResString(41850));
    // A refused page must still leave plot generation switched off on the shared context.
    EXPECT_FALSE(ctx.isPlotGeneration());
    // Rereading discards this case's edits. The context is attached again so it does not keep
    // pointing at the old database.
    db = host.readDrawingFile(OdString(kDrawing.string()));  // the next case starts clean
    ctx.attachDatabase(db.get());
  }
}

TEST_F(PrintPath, AKitErrorEndsTheJobInOrder) {
  // A plot view name that names no view: the kit cannot open the source.
  auto l = layout();
  // A kView plot naming a view that does not exist is how this test reaches a kit error.
  l->changePlotType(OdDbPlotSettings::kView);
  l->changePlotViewName(OdString("no such view"));
  l.release();
  CDwgPrinter p(&ctx);
  QString message;
  EXPECT_EQ(printOnePage(p, &message), CDwgPrinter::Result::kKitError);
  EXPECT_EQ(message, LoadResString(41854));
  // The kit's own error text is kept apart from the user message.
  EXPECT_FALSE(p.LastKitError().isEmpty());
  EXPECT_FALSE(ctx.isPlotGeneration());  // switched off again
  EXPECT_EQ(p.PrintDevice(), nullptr);   // the next job starts afresh
  // Mended, the same printer prints.
  layout()->changePlotType(OdDbPlotSettings::kLayout);
  // The same p is reused without EndPrinting, so the error path itself must have left it ready for
  // a new job.
  EXPECT_EQ(printOnePage(p), CDwgPrinter::Result::kPrinted);
}

// The program copies the screen's view into the model's "*Active" record before each page:
// the display area then prints what the screen shows, and a stored plot window, measured
// from the record's target, stays where it was picked however the screen was panned.
TEST_F(PrintPath, TheScreensViewPrintsAsShownAndAWindowStaysPut) {
  const fs::path plan = kFixtures / "drawings/dwg/custom_objects_2013.dwg";  // a stored window; a target off the origin
  if (!fs::exists(plan)) GTEST_SKIP() << "fixture missing: " << plan;
  db = host.readDrawingFile(OdString(plan.string()));
  db->switchCurrentLayout(OdString("Model"));
  ctx.attachDatabase(db.get());
  layout()->changeDeviceName(OdString("PDF writer"));
  // Each call reopens the viewport table, because the hook below rewrites the active record
  // between prints.
  auto active = [&] {
    auto vports = OdSmartPtr<OdDbViewportTable>::cast(db->queryViewportTableId().openObjectOrThrow());
    return vports->queryActiveRecordId();
  };
  // The page must print, and ending the job lets the next call start a new one. LastPlan still
  // gives the camera of the page just printed.
  auto cameraOf = [&](CDwgPrinter& p) {
    EXPECT_EQ(printOnePage(p), CDwgPrinter::Result::kPrinted);
    p.EndPrinting();
    return p.LastPlan().camera;
  };
  // The drawing must already store a window plot, so the window camera comes from its stored
  // window and not from anything set here.
  ASSERT_EQ(layout(OdDb::kForRead)->queryPlotType(), int(OdDbPlotSettings::kWindow));
  CDwgPrinter stored(&ctx);
  const PrintCamera window = cameraOf(stored);
  layout()->changePlotType(OdDbPlotSettings::kDisplay);
  // The same printer, with no before-page hook, prints the record's saved view: the unpanned
  // baseline.
  const PrintCamera display = cameraOf(stored);

  // The screen: the saved view panned by (500, -300).
  OdGsView screen;
  const OdAbstractViewParams v = OdAbstractViewPE::readViewParameters(active().openObjectOrThrow().get());
  odgsSetViewFromData(screen, v.target, v.direction, v.centre, v.fieldHeight, v.fieldWidth, v.twist, v.perspective,
                      v.lensLength);
  // The expectations below read this pan as +500 in x and -300 in y of the printed target.
  screen.moveCamera(OdGeVector3d(500, -300, 0));
  CDwgPrinter program(&ctx);
  // Before each page of program's jobs, the active record is opened for write and overwritten with
  // the screen's view.
  program.SetBeforePage([&] {
    OdDbObjectPtr rec = active().openObject(OdDb::kForWrite);
    CDwgPrinter::CopyViewIntoRecord(rec.get(), screen);
  });
  const PrintCamera shown = cameraOf(program);
  // A pan moves the camera but does not zoom: a display target of (x, y) prints at (x+500, y-300)
  // with the same width and height.
  EXPECT_NEAR(shown.target.x, display.target.x + 500, 1e-6);
  EXPECT_NEAR(shown.target.y, display.target.y - 300, 1e-6);
  EXPECT_NEAR(shown.width, display.width, 1e-6);
  EXPECT_NEAR(shown.height, display.height, 1e-6);
  layout()->changePlotType(OdDbPlotSettings::kWindow);
  const PrintCamera windowAgain = cameraOf(program);
  // Even though the record now holds the panned view, the stored window prints the same camera as
  // in the first job.
  EXPECT_TRUE(windowAgain.target.isEqualTo(window.target, 1e-6));
  EXPECT_NEAR(windowAgain.width, window.width, 1e-6);
  EXPECT_NEAR(windowAgain.height, window.height, 1e-6);

  // A window picked on the panned screen, around a point of the drawing, prints around it.
  const OdGePoint3d picked(12000, 4000, v.target.z);
  // PlotWindowFrame maps a drawing point into the frame a stored window is measured in, for this
  // record and screen. The window set below is 2000 by 1000 around w, so the camera should centre
  // on picked with width 2000.
  const OdGePoint3d w = CDwgPrinter::PlotWindowFrame(active().openObjectOrThrow().get(), screen) * picked;
  auto l = layout();
  l->changePlotWindowMin(OdGePoint2d(w.x - 1000, w.y - 500));
  l->changePlotWindowMax(OdGePoint2d(w.x + 1000, w.y + 500));
  l.release();
  const PrintCamera around = cameraOf(program);
  EXPECT_NEAR(around.target.x, picked.x, 1e-6);
  EXPECT_NEAR(around.target.y, picked.y, 1e-6);
  EXPECT_NEAR(around.width, 2000, 1e-6);
}

TEST_F(PrintPath, ThePlotStyleTableFollowsTheStyleSheetFromJobToJob) {
  const fs::path a = kPlotStyles / "neiljackson_test_fodder_setaside_acad_factoryOriginal.ctb";
  const fs::path b = kPlotStyles / "ezdxf_ctbtest.ctb";
  if (!fs::exists(a) || !fs::exists(b)) GTEST_SKIP() << "plot-style fixtures missing";
  // A true pstylemode selects colour-dependent tables, which the .ctb fixtures are.
  // Context::plotStyleType reads it from the database.
  db->editHeaderVars().pstylemode = true;  // colour-dependent tables
  auto l = layout();
  l->changePlotPlotStyles(true);
  l->changeStyleSheetName(OdString(a.string()));
  l.release();
  CDwgPrinter p(&ctx);
  ASSERT_EQ(printOnePage(p), CDwgPrinter::Result::kPrinted);
  ASSERT_NE(ctx.plotStyleTable(), nullptr);
  auto services = odrxCreate<OdPsPlotStyleServicesImpl>();
  // Tables are told apart by description, so the two files must differ in it, as asserted next.
  auto described = [&](const fs::path& f) {
    auto in = OdFileStream::open(OdString(f.string()));
    return services->readPlotStyleFile(in.get())->getDescription();
  };
  ASSERT_NE(described(a), described(b));
  EXPECT_EQ(ctx.plotStyleTable()->getDescription(), described(a));
  // The job is ended between runs. The next print on the same p must load the table from the new
  // style sheet name, not keep a.
  p.EndPrinting();
  // The user picks another table in page setup: the next job prints with it.
  layout()->changeStyleSheetName(OdString(b.string()));
  ASSERT_EQ(printOnePage(p), CDwgPrinter::Result::kPrinted);
  ASSERT_NE(ctx.plotStyleTable(), nullptr);
  EXPECT_EQ(ctx.plotStyleTable()->getDescription(), described(b));
  p.EndPrinting();
  // Plot styles switched off: no table.
  layout()->changePlotPlotStyles(false);
  ASSERT_EQ(printOnePage(p), CDwgPrinter::Result::kPrinted);
  // With plot styles off, the context holds no table, even though the previous job had one.
  EXPECT_EQ(ctx.plotStyleTable(), nullptr);
}

}  // namespace
