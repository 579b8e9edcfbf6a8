// A print preview replays the page it was given smaller than the printer's pixels: what
// the page shows must shrink with it, the width of wide strokes included.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QTemporaryDir>
#include <filesystem>

#include "DwgPrinter.h"
#include "ExHostAppServices.h"
#include "OdDbLayout.h"
#include "OdDwgReader.h"
#include "OffscreenGuiApp.h"
#include "OdGsLayoutHelper.h"
#include "OdGsQtDevice.h"
#include "OdShxFontServices.h"
#include "PrinterCatalogue.h"
#include "print_tools.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = ZARVIK_FIXTURES_DIR;

struct Context : OdGiContextForDbDatabase {
  void addRef() override {}
  void release() override {}
};

// The page as the preview has it: drawn at dpi into a picture, shown at `shown` of its size.
QImage previewPage(CDwgPrinter& p, QPrinter& printer, int dpi, double shown) {
  printer.setResolution(dpi);
  if (p.PreparePrinter(printer) != CDwgPrinter::Result::kPrinted) return {};
  QPicture picture;
  QPainter painter(&picture);
  const CDwgPrinter::Result r = p.PrintPage(printer, painter, true);
  painter.end();
  p.EndPrinting();
  if (r != CDwgPrinter::Result::kPrinted) return {};
  const QRect page = printer.pageLayout().fullRectPixels(dpi);
  QImage img((QSizeF(page.size()) * shown).toSize(), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter show(&img);
  show.setRenderHint(QPainter::Antialiasing);
  show.scale(shown, shown);
  picture.play(&show);
  return img;
}

}  // namespace

// Shape-font text stroked 2.11 mm wide: a 600 dpi page shown at a tenth carries about the
// ink of the same page drawn at 60 dpi, not strokes as wide in the preview's pixels as in
// the printer's.
TEST(PrintPreview, WideTextShrinksWithThePage) {
  ensureOffscreenGuiApp();
  const fs::path file = kFixtures / "drawings/dwg/acadsharp_sample_AC1018.dwg";
  const fs::path fonts = kFixtures / "shx/unifont";
  if (!fs::exists(file) || !fs::exists(fonts)) GTEST_SKIP() << "fixture missing: " << file << " or " << fonts;
  odrxInitStaticModuleMap({{OdString("WinGDI.gs"), odgsWinGdiModuleEntry}});
  odDwgRegisterReader();
  static OdShxFontServices shx(OdShxFontServices::folderSearch({OdString(fonts.string())}));
  odSetFontServices(&shx);
  auto catalogue = std::make_shared<FakePrinterCatalogue>();
  catalogue->addPrinter({OdString("PDF writer"), {}, 0, true});
  auto previous = SetPrinterCatalogue(catalogue);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());

  ExHostAppServices host;
  host.addRef();
  OdDbDatabasePtr db = host.readDrawingFile(OdString(file.string()));
  // A model space of nothing but a line of text in the shape font.
  auto ms = db->queryModelSpaceId().openAs<OdDbBlockTableRecord>(OdDb::kForWrite);
  for (const OdDbObjectId& id : ms->queryEntityIds()) id.openObject(OdDb::kForWrite)->erase();
  auto style = OdDbTextStyleTableRecord::createObject();
  style->changeName(OdString("stroked"));
  style->changeFontFileName(OdString("txt.shx"));
  OdDbObjectId styleId = db->queryTextStyleTableId().openAs<OdDbTextStyleTable>(OdDb::kForWrite)->add(style);
  auto text = OdDbText::createObject();
  text->changeTextString(OdString("ZARVIK 1234567890"));
  text->changeHeight(10);
  text->changeTextStyleId(styleId);
  text->changeLineWeight(211);
  text->changeColor(OdCmColor::fromIndex(4));
  ms->appendOdDbEntity(text);
  ms.release();
  db->switchCurrentLayout(OdString("Model"));
  {
    auto btr = db->queryActiveSpaceBlockId().openAs<OdDbBlockTableRecord>(OdDb::kForRead);
    auto l = btr->queryLayoutId().openAs<OdDbLayout>(OdDb::kForWrite);
    l->changeDeviceName(OdString("PDF writer"));
    l->changePaperSize(OdGePoint2d(297, 210));
    l->changeRotation(0);
    l->changePlotType(OdDbPlotSettings::kExtents);
    l->changeUseStandardScale(true);
    l->changeStandardScaleType(0);  // fitted
    l->changePrintLineweights(true);
  }
  Context ctx;
  ctx.attachDatabase(db.get());
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("page.pdf"));
  CDwgPrinter p(&ctx);
  p.SetViaBitmap(false);
  const QImage preview = previewPage(p, printer, 600, 0.1);
  const QImage direct = previewPage(p, printer, 60, 1.0);
  ASSERT_FALSE(preview.isNull());
  ASSERT_FALSE(direct.isNull());
  const int shown = printcheck::inkCount(preview), drawn = printcheck::inkCount(direct);
  std::printf("  ink: 600 dpi page shown at a tenth %d px, drawn at 60 dpi %d px\n", shown, drawn);
  ASSERT_GT(drawn, 200);
  EXPECT_LT(shown, drawn * 3 / 2);
  EXPECT_GT(shown, drawn * 2 / 3);
  SetPrinterCatalogue(previous);
}

// The page a layout is printed and previewed on lies as the sheet its tab shows: landscape
// where the sheet is wider than tall, on every sheet of the sample drawings.
TEST(PrintPreview, ThePageLiesAsTheSheetShows) {
  ensureOffscreenGuiApp();
  odrxInitStaticModuleMap({{OdString("WinGDI.gs"), odgsWinGdiModuleEntry}});
  odDwgRegisterReader();
  ExHostAppServices host;
  host.addRef();
  int sheets = 0;
  for (const std::string& name : printcheck::sampleDrawings()) {
    const fs::path file = kFixtures / name;
    if (!fs::exists(file)) GTEST_SKIP() << "fixture missing: " << file;
    OdDbDatabasePtr db = host.readDrawingFile(OdString(file.string()));
    Context ctx;
    ctx.attachDatabase(db.get());
    for (const std::string& layout : printcheck::layoutsOf(file.string())) {
      if (layout == "Model") continue;
      SCOPED_TRACE(name + " " + layout);
      db->switchCurrentLayout(OdString(layout));
      auto btr = db->queryActiveSpaceBlockId().openAs<OdDbBlockTableRecord>(OdDb::kForRead);
      auto l = btr->queryLayoutId().openAs<OdDbLayout>(OdDb::kForRead);
      OdGePoint2d mn, mx;
      if (!odgsSheetOfLayout(*l, mn, mx)) continue;  // no paper of its own
      auto catalogue = std::make_shared<FakePrinterCatalogue>();
      catalogue->addPrinter({l->queryDeviceName(), {}, 0, true});
      auto previous = SetPrinterCatalogue(catalogue);
      QPrinter printer(QPrinter::HighResolution);
      CDwgPrinter p(&ctx);
      const CDwgPrinter::Result r = p.PreparePrinter(printer);
      SetPrinterCatalogue(previous);
      if (l->queryDeviceName().isEmpty() || l->queryDeviceName() == OdString("None")) continue;
      ASSERT_EQ(r, CDwgPrinter::Result::kPrinted);
      const bool wide = mx.x - mn.x > mx.y - mn.y;
      const QSizeF page = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
      EXPECT_EQ(printer.pageLayout().orientation() == QPageLayout::Landscape, wide);
      EXPECT_EQ(page.width() > page.height(), wide) << page.width() << " x " << page.height();
      ++sheets;
    }
  }
  std::printf("  %d sheets\n", sheets);
}
