// kitprint FILE -o OUT.pdf [--layout NAME] [--bands|--direct] [--dpi N] [--extents]
//          [--area display|extents|limits|window|layout] [--window X0,Y0,X1,Y1] [--scale NUM:DEN] [--rotation N]
//          [--style-sheet NAME] [--lineweights] [--search DIR]... [--fonts DIR]... [--info]
// Prints one layout through the program's print path to a PDF printer.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DwgPrinter.h"
#include "ExHostAppServices.h"
#ifdef ZARVIK_HAVE_DWG
#include "OdDwgReader.h"
#endif
#include "OdDbLayout.h"
#include "OdGsQtDevice.h"
#include "OdModules.h"
#include "OdPsPlotStyleServicesImpl.h"
#include "PlotStyleSetup.h"
#ifdef ZARVIK_HAVE_SHX
#include "OdShxFontServices.h"
#endif

namespace {
// Prints the synopsis and returns 2, so each argument error can end main with "return usage();"
// and stay apart from the 1 returned when reading or printing fails.
int usage() {
  std::fprintf(stderr,
               "usage: kitprint FILE -o OUT.pdf [--layout NAME] [--bands|--direct] [--dpi N] [--extents]\n"
               "                [--area display|extents|limits|window|layout] [--window X0,Y0,X1,Y1] [--scale NUM:DEN]\n"
               "                [--rotation N] [--style-sheet NAME] [--lineweights] [--search DIR]... [--fonts DIR]...\n"
               "                [--info]\n");
  return 2;
}

// Support files (plot-style tables) by name in the folders given, after the name itself.
class KitPrintHost : public ExHostAppServices {
 public:
  // Folders from --search, tried in the order they were given.
  std::vector<QString> dirs;
  // The base lookup goes first. Only when it finds nothing is the name cut down to its last
  // component, with backslashes turned into slashes first, so "C:\styles\mono.ctb" becomes
  // "mono.ctb". That name is then looked for as a plain file in each folder in turn; the first hit
  // wins, and an empty string means not found.
  OdString findFile(const OdString& name, OdDbDatabase* db, OdDb::FindFileHint hint) override {
    OdString found = ExHostAppServices::findFile(name, db, hint);
    if (!found.isEmpty()) return found;
    const QString base = QFileInfo(QString::fromStdU16String(std::u16string(name.c_str())).replace(u'\\', u'/')).fileName();
    for (const QString& d : dirs) {
      QFileInfo f(QDir(d), base);
      if (f.isFile()) return OdString(f.absoluteFilePath().toStdU16String().c_str());
    }
    return {};
  }
};

// The print path's drawing context: plot styles as the layout asks while plotting.
class KitPrintContext : public OdGiContextForDbDatabase {
 public:
  // Reference counting is turned off because the context lives on main's stack and must not be
  // deleted through a release.
  void addRef() override {}
  void release() override {}
  int plotStyleType() const override { return odPlotStyleTypeFor(queryDatabase(), isPlotGeneration()); }
};

// Accepts only a whole decimal number from 25 to 2400: "300" gives 300, while "", "300dpi", "10"
// or an overflowing value return false and leave dpi unchanged.
bool parseDpi(const std::string& s, int& dpi) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || errno || !end || *end || v < 25 || v > 2400) return false;
  dpi = int(v);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  // Errors are one line of our own: Qt's notes about the session stay out of it.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
    // Only critical and fatal messages are printed; every other Qt message is dropped.
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "kitprint: %s\n", msg.toUtf8().constData());
  });
  // The offscreen platform is used unless the caller has already chosen one, so the tool runs
  // without a display.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  std::string in, out, layoutName, styleSheet;
  std::vector<OdString> fontDirs;
  KitPrintHost host;
  host.addRef();
  // -1 for rotation and area means the layout's own setting is kept; bands defaults to on, so
  // printing goes via a bitmap unless --direct is given.
  bool bands = true, extents = false, info = false, lineweights = false;
  int rotation = -1;
  int area = -1;
  std::string window, scale;
  int dpi = 300;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the following argument, or an empty string when there is none; a missing value then
    // fails that option's own check, so a trailing "-o" leaves out empty and usage prints at the
    // check after the loop.
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "-o") out = next();
    else if (a == "--layout") layoutName = next();
    else if (a == "--bands") bands = true;
    else if (a == "--direct") bands = false;
    else if (a == "--dpi") {
      if (!parseDpi(next(), dpi)) return usage();
    } else if (a == "--extents") extents = true;
    else if (a == "--area") {
      // The plot area kinds in the layout's numbering.
      static const char* const kAreas[] = {"display", "extents", "limits", "view", "window", "layout"};
      const std::string v = next();
      for (int k = 0; k < 6; ++k)
        if (k != 3 && v == kAreas[k]) area = k;
      if (area < 0) return usage();
    }
    else if (a == "--style-sheet") styleSheet = next();
    else if (a == "--search") host.dirs.push_back(QString::fromLocal8Bit(next().c_str()));
    else if (a == "--fonts") fontDirs.push_back(OdString(next()));
    else if (a == "--info") info = true;
    else if (a == "--lineweights") lineweights = true;
    else if (a == "--window") window = next();
    else if (a == "--scale") scale = next();
    else if (a == "--rotation") {
      std::string v = next();
      // Rotation must be a single digit from 0 to 3.
      if (v.size() != 1 || v[0] < '0' || v[0] > '3') return usage();
      rotation = v[0] - '0';
    }
    else if (!a.empty() && a[0] != '-' && in.empty()) in = a;
    else return usage();
  }
  if (in.empty() || out.empty()) return usage();
  try {
    // Module names are bound statically to their entry points, so the kit finds the graphics
    // device and the plot style services under those names.
    odrxInitStaticModuleMap({{OdString("WinGDI.gs"), odgsWinGdiModuleEntry},
                             {OdString("PlotStyleServices"), odPsPlotStyleServicesEntry}});
#ifdef ZARVIK_HAVE_DWG
    odDwgRegisterReader();
#endif
    // The host is installed before the drawing is read, so file lookups go through findFile and
    // its --search folders.
    odSetHostAppServices(&host);
    OdDbDatabasePtr db = host.readDrawingFile(OdString(in));
#ifdef ZARVIK_HAVE_SHX
    // The drawing's folder is everything before the last '/', so "a/b/plan.dwg" gives "a/b"; a
    // bare file name gives an empty string and adds nothing. It is searched after the --fonts
    // folders.
    const std::string dir = in.substr(0, in.find_last_of('/') == std::string::npos ? 0 : in.find_last_of('/'));
    if (!dir.empty()) fontDirs.push_back(OdString(dir));
    // Static, so the font services last until the program ends; as a function-local static it is
    // built only once.
    static OdShxFontServices fonts(OdShxFontServices::folderSearch(fontDirs));
    odSetFontServices(&fonts);
#endif
    // The layout is switched first, so the active space block opened below belongs to the chosen
    // layout.
    if (!layoutName.empty()) db->switchCurrentLayout(OdString(layoutName));
    // The layout is opened for write only when some option changes it; otherwise it prints with
    // the plot settings stored in the drawing.
    if (extents || area >= 0 || !styleSheet.empty() || rotation >= 0 || !window.empty() || !scale.empty() || lineweights) {
      auto btr = OdSmartPtr<OdDbBlockTableRecord>::cast(db->queryActiveSpaceBlockId().openObjectOrThrow());
      auto layout = OdSmartPtr<OdDbLayout>::cast(btr->queryLayoutId().openObjectOrThrow(OdDb::kForWrite));
      if (extents) {
        // The drawing's extents scaled to fit the paper, in the middle of it.
        layout->changePlotType(OdDbPlotSettings::kExtents);
        layout->changeUseStandardScale(true);
        layout->changeStandardScaleType(OdDbPlotSettings::kScaleToFit);
        layout->changeCentered(true);
      }
      // The changes apply in sequence, so --window, coming after --extents and --area, sets the
      // plot type last, and --scale, coming later still, turns the standard scale off and
      // overrides scale-to-fit.
      if (area >= 0) {
        // That area of the drawing; any but the sheet itself scaled to fit and centred.
        layout->changePlotType(area);
        if (area != OdDbPlotSettings::kLayout) {
          layout->changeUseStandardScale(true);
          layout->changeStandardScaleType(OdDbPlotSettings::kScaleToFit);
          layout->changeCentered(true);
        }
      }
      if (rotation >= 0) layout->changeRotation(rotation);
      if (lineweights) layout->changePrintLineweights(true);  // "打印对象线宽"
      if (!window.empty()) {
        // A window of the drawing (two corners), fitted and centred unless a scale is given.
        double v[4];
        // The extra %c catches trailing text: "0,0,10,5" gives 4 conversions, while "0,0,10,5x"
        // gives 5 and is rejected, as is anything with fewer than four numbers.
        char tail = 0;
        if (std::sscanf(window.c_str(), "%lf,%lf,%lf,%lf%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4) return usage();
        layout->changePlotType(OdDbPlotSettings::kWindow);
        layout->changePlotWindowMin(OdGePoint2d(v[0], v[1]));
        layout->changePlotWindowMax(OdGePoint2d(v[2], v[3]));
        layout->changeUseStandardScale(true);
        layout->changeStandardScaleType(OdDbPlotSettings::kScaleToFit);
        layout->changeCentered(true);
      }
      if (!scale.empty()) {
        // A custom scale: paper units per drawing units.
        double num = 0, den = 0;
        char tail = 0;
        // "1:100" gives a numerator of 1 and a denominator of 100; trailing text makes the count 3
        // and is rejected.
        if (std::sscanf(scale.c_str(), "%lf:%lf%c", &num, &den, &tail) != 2) return usage();
        layout->changeUseStandardScale(false);
        layout->changeCustomPrintScaleNumerator(num);
        layout->changeCustomPrintScaleDenominator(den);
      }
      if (!styleSheet.empty()) {
        layout->changeStyleSheetName(OdString(styleSheet));
        // Naming a style sheet also turns on plotting with plot styles.
        layout->changePlotPlotStyles(true);
      }
    }
    KitPrintContext ctx;
    ctx.attachDatabase(db.get());
    CDwgPrinter printer(&ctx);
    printer.SetViaBitmap(bands);

    // PDF output at the chosen dpi; with setFullPage(false), painting is relative to the page
    // rectangle, not to the whole paper.
    QPrinter qp(QPrinter::HighResolution);
    qp.setOutputFormat(QPrinter::PdfFormat);
    qp.setResolution(dpi);
    qp.setFullPage(false);
    qp.setOutputFileName(QString::fromLocal8Bit(out.c_str()));
    {
      // The layout is opened again for read after the changes above, and its paper settings are
      // applied to the printer before painting begins.
      auto btr = OdSmartPtr<OdDbBlockTableRecord>::cast(db->queryActiveSpaceBlockId().openObjectOrThrow());
      auto layout = OdSmartPtr<OdDbLayout>::cast(btr->queryLayoutId().openObjectOrThrow());
      CDwgPrinter::ApplyLayoutPaper(*layout, qp);
    }
    QPainter painter;
    // begin fails when the PDF cannot be opened for writing, and this is reported as a file write
    // error.
    if (!painter.begin(&qp)) throw OdError(eFileWriteError, out);
    QString message;
    CDwgPrinter::Result r = printer.PrintPage(qp, painter, false, &message);
    // Printing is ended whatever the result, before the result is checked.
    printer.EndPrinting();
    // Any result other than kPrinted ends the painter and deletes the partial PDF, so no output
    // file is left; the kit's last error, if there is one, is added in parentheses.
    if (r != CDwgPrinter::Result::kPrinted) {
      painter.end();
      QFile::remove(QString::fromLocal8Bit(out.c_str()));
      if (!printer.LastKitError().isEmpty()) message += QLatin1String(" (") + printer.LastKitError() + QLatin1Char(')');
      std::fprintf(stderr, "kitprint: %s: %s\n", in.c_str(), message.toUtf8().constData());
      return 1;
    }
    painter.end();
    // --info prints the layout's plot settings and the plan the print used. The camera line gives
    // the target, the target-to-camera direction, the up vector and the field width and height at
    // full precision, which is the form kitrender --camera reads.
    if (info) {
      auto btr = OdSmartPtr<OdDbBlockTableRecord>::cast(db->queryActiveSpaceBlockId().openObjectOrThrow());
      auto l = OdSmartPtr<OdDbLayout>::cast(btr->queryLayoutId().openObjectOrThrow());
      std::printf("settings device \"%s\" paper %g %g rotation %d type %d units %d standard %d kind %d scale %g\n",
                  QString::fromStdU16String(std::u16string(l->queryDeviceName().c_str())).toUtf8().constData(),
                  l->queryPaperSize().x, l->queryPaperSize().y, l->queryRotation(), l->queryPlotType(),
                  l->queryPaperUnits(), l->testUseStandardScale() ? 1 : 0, l->queryStandardScaleType(),
                  printer.LastPlan().s);
      const PrintPagePlan& p = printer.LastPlan();
      const QRect paper = qp.paperRect(QPrinter::DevicePixel).toRect(), page = qp.pageRect(QPrinter::DevicePixel).toRect();
      std::printf("paper %d %d page %d %d\n", paper.width(), paper.height(), page.left(), page.top());
      std::printf("output %ld %ld %ld %ld\n", p.outLeft, p.outTop, p.outRight, p.outBottom);
      std::printf("clip %ld %ld %ld %ld\n", p.clip.left, p.clip.top, p.clip.right, p.clip.bottom);
      const PrintCamera& c = p.camera;
      // Direction from the target toward the camera position.
      OdGeVector3d d = c.position - c.target;
      std::printf("camera %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", c.target.x, c.target.y,
                  c.target.z, d.x, d.y, d.z, c.up.x, c.up.y, c.up.z, c.width, c.height);
    }
  } catch (const OdError& e) {
    std::fprintf(stderr, "kitprint: %s: %s\n", in.c_str(), e.what());
    return 1;
  }
  return 0;
}
