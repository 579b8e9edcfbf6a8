// print_bench [FILE] [--dpi N]: prints model space of the drawing (by default the largest
// sample drawing) scaled to fit an A1 sheet, landscape, at 600 dpi, through the bitmap bands
// and through the 2D device onto the PDF painter; reports time and the peak memory beyond the
// loaded drawing, then runs kitrender on the same pixels (one picture of the whole sheet).
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "DwgPrinter.h"
#include "ExHostAppServices.h"
#include "OdDbLayout.h"
#include "OdDwgReader.h"
#include "OdGsQtDevice.h"
#include "OdPsPlotStyleServicesImpl.h"
#include "PrintBandPlan.h"

namespace {
// Reads /proc/self/status word by word until it finds the key, for example "VmRSS:", and returns
// the number after it, in kB. Each non-matching line is skipped up to its end. Returns -1 when the
// key is absent.
long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string k;
  long v = 0;
  while (in >> k) {
    if (k == key) {
      in >> v;
      return v;
    }
    in.ignore(1 << 12, '\n');
  }
  return -1;
}
// The peak resident size starts again from what is resident now.
void resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Reference counting is made a no-op for this object, which lives on main's stack.
struct Context : OdGiContextForDbDatabase {
  void addRef() override {}
  void release() override {}
  // The plot style type is derived from the attached database and from whether plot geometry is
  // being generated.
  int plotStyleType() const override { return odPlotStyleTypeFor(queryDatabase(), isPlotGeneration()); }
};
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::string file = std::string(ZARVIK_FIXTURES_DIR_BENCH) + "/drawings/dwg/acadsharp_sample_AC1014.dwg";
  int dpi = 600;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Any argument other than --dpi is taken as the drawing, and the last one given wins.
    if (a == "--dpi" && i + 1 < argc) dpi = std::atoi(argv[++i]);
    else file = a;
  }
  // A missing drawing counts as skipped and ends with status 0, not as a failure.
  if (!QFileInfo::exists(QString::fromStdString(file))) {
    std::printf("print_bench: %s is not there; skipped\n", file.c_str());
    return 0;
  }
  odrxInitStaticModuleMap({{OdString("WinGDI.gs"), odgsWinGdiModuleEntry},
                           {OdString("PlotStyleServices"), odPsPlotStyleServicesEntry}});
  odDwgRegisterReader();
  ExHostAppServices host;
  host.addRef();
  QElapsedTimer t;
  t.start();
  // Only the read is timed here. Changing the layout below is not timed.
  OdDbDatabasePtr db = host.readDrawingFile(OdString(file));
  const qint64 readMs = t.elapsed();
  db->switchCurrentLayout(OdString("Model"));
  {
    // The braces end the smart pointers, so the layout opened for write is let go before it is
    // opened again for each print pass.
    auto btr = OdSmartPtr<OdDbBlockTableRecord>::cast(db->queryActiveSpaceBlockId().openObjectOrThrow());
    auto l = OdSmartPtr<OdDbLayout>::cast(btr->queryLayoutId().openObjectOrThrow(OdDb::kForWrite));
    l->changePaperSize(OdGePoint2d(841, 594));  // A1, landscape
    l->changeRotation(0);
    l->changeLeftMargin(0), l->changeRightMargin(0), l->changeTopMargin(0), l->changeBottomMargin(0);
    // Plot the extents, scaled to fit and centred on a sheet with no margins.
    l->changePlotType(OdDbPlotSettings::kExtents);
    l->changeUseStandardScale(true);
    l->changeStandardScaleType(OdDbPlotSettings::kScaleToFit);
    l->changeCentered(true);
  }
  std::printf("drawing %s: read in %lld ms, %ld MB resident\n", QFileInfo(QString::fromStdString(file)).fileName().toUtf8().constData(),
              (long long)readMs, statusKb("VmRSS:") / 1024);
  QTemporaryDir dir;
  Context ctx;
  ctx.attachDatabase(db.get());
  PrintPagePlan plan;
  // The bitmap band pass runs first, then the direct pass, each into its own PDF in the temporary
  // folder.
  for (bool bands : {true, false}) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(dpi);
    printer.setOutputFileName(dir.filePath(bands ? "bands.pdf" : "direct.pdf"));
    {
      auto btr = OdSmartPtr<OdDbBlockTableRecord>::cast(db->queryActiveSpaceBlockId().openObjectOrThrow());
      CDwgPrinter::ApplyLayoutPaper(*OdSmartPtr<OdDbLayout>::cast(btr->queryLayoutId().openObjectOrThrow()), printer);
    }
    CDwgPrinter p(&ctx);
    p.SetViaBitmap(bands);
    // Resident size is taken before printing, and the peak is reset, so that peak minus before is
    // what this pass alone added.
    const long before = statusKb("VmRSS:");
    resetPeak();
    t.restart();
    QPainter painter(&printer);
    CDwgPrinter::Result r = p.PrintPage(printer, painter, false);
    painter.end();
    p.EndPrinting();
    const qint64 ms = t.elapsed();
    // The peak is read after EndPrinting, so memory held until the printer finishes is counted.
    const long peak = statusKb("VmHWM:");
    if (r != CDwgPrinter::Result::kPrinted) {
      std::printf("print_bench: the page did not print (%d)\n", int(r));
      return 1;
    }
    // After both passes, plan holds the direct pass's plan, and the kitrender run below uses its
    // size and camera.
    plan = p.LastPlan();
    // Absolute values, because the output edges may come in either order.
    const long w = std::labs(plan.outRight - plan.outLeft), h = std::labs(plan.outBottom - plan.outTop);
    std::printf("%-6s %ld x %ld px at %d dpi%s: %lld ms, peak %ld MB beyond the drawing, PDF %lld MB\n",
                bands ? "bands" : "direct", w, h, dpi,
                bands ? (" in " + std::to_string(planPrintBands(plan.band).bands.size()) + " bands").c_str() : "",
                (long long)ms, (peak - before) / 1024, (long long)(QFileInfo(printer.outputFileName()).size() >> 20));
  }
  // The peer: kitrender draws the same camera into one picture of the same pixels.
  const long w = std::labs(plan.outRight - plan.outLeft), h = std::labs(plan.outBottom - plan.outTop);
  const PrintCamera& c = plan.camera;
  // kitrender is given the view direction from the target towards the camera position.
  const OdGeVector3d d = c.position - c.target;
  char camera[512];
  // %.17g prints each double with enough digits to read back the same value.
  std::snprintf(camera, sizeof camera, "%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g", c.target.x,
                c.target.y, c.target.z, d.x, d.y, d.z, c.up.x, c.up.y, c.up.z, c.width, c.height);
  // kitrender is looked for relative to the folder of this program.
  const std::string kitrender = QCoreApplication::applicationDirPath().toStdString() + "/../tools/kitrender";
  // /usr/bin/time reports wall seconds (%e) and peak resident kB (%M), and 2>&1 brings its report
  // onto standard output.
  const std::string cmd = "/usr/bin/time -f 'kitrender: %e s wall, peak %M KB resident' " + kitrender + " '" + file +
                          "' -o " + dir.filePath("render.png").toStdString() + " --layout Model --background 0xFFFFFF --size " +
                          std::to_string(w) + "x" + std::to_string(h) + " --camera " + camera + " --time 2>&1";
  // Flushed so that this program's buffered lines appear before the child's output.
  std::fflush(stdout);
  return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
