// kitrender FILE -o OUT.png [--size WxH] [--layout NAME] [--background 0xRRGGBB]
//           [--device NAME] [--mode N] [--fonts DIR]... [--smooth] [--time]
//           [--camera TX,TY,TZ,DX,DY,DZ,UX,UY,UZ,WIDTH,HEIGHT | --extents]
// Without a camera the picture shows the view the drawing opens with; --extents zooms to
// what it holds. Font folders are searched with their sub-folders.
#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ExHostAppServices.h"
#ifdef ZARVIK_HAVE_DWG
#include "OdDwgReader.h"
#endif
#include "OdGsDxDevice.h"
#include "OdGsOffscreenRenderer.h"
#include "OdGsQtDevice.h"
#include "OdGsQtFonts.h"
#include "OdModules.h"
#include "OdStreamBuf.h"
#ifdef ZARVIK_HAVE_SHX
#include "OdShxFontServices.h"
#endif

namespace {
// Prints the synopsis and returns 2, the exit code kept for argument errors.
int usage() {
  std::fprintf(stderr,
               "usage: kitrender FILE -o OUT.png [--size WxH] [--layout NAME] [--background 0xRRGGBB]\n"
               "                 [--device NAME] [--mode N] [--fonts DIR]... [--smooth] [--time]\n"
               "                 [--camera TX,TY,TZ,DX,DY,DZ,UX,UY,UZ,WIDTH,HEIGHT | --extents]\n");
  return 2;
}

// A whole argument as a number in [lo, hi]; false for anything else ("zz", "3x", "").
bool parseNumber(const std::string& s, int base, long lo, long hi, long& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  v = std::strtol(s.c_str(), &end, base);
  // strtol skips leading whitespace, so " 12" would parse without the final check. errno catches
  // overflow, and the end check rejects trailing text. With base 16, "FF0000" and "0xFF0000" both
  // give 0xFF0000.
  return errno == 0 && end && *end == '\0' && v >= lo && v <= hi && !std::isspace(static_cast<unsigned char>(s[0]));
}
}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform is used unless the caller has already chosen one, so rendering needs no
  // display.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  std::string in, out;
  OdGsOffscreenOptions o;
  std::vector<OdString> fontDirs;
  bool timing = false;
  bool extents = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the following argument, or an empty string when there is none, which then fails that
    // option's own check.
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "-o") out = next();
    else if (a == "--size") {
      std::string s = next();
      // "800x600" sets both sides; "800" converts only one value and is rejected, as is any side
      // below 1 or above 20000.
      if (std::sscanf(s.c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0 ||
          o.width > 20000 || o.height > 20000)
        return usage();
    } else if (a == "--layout") o.layout = OdString(next());
    else if (a == "--background") {
      long v;
      // Background must be a hex colour from 0 to 0xFFFFFF.
      if (!parseNumber(next(), 16, 0, 0xFFFFFF, v)) return usage();
      o.background = static_cast<decltype(o.background)>(v);
    }
    else if (a == "--device") o.device = OdString(next());
    else if (a == "--mode") {
      long v;
      // Accepts 0 to 6 only.
      if (!parseNumber(next(), 10, 0, 6, v)) return usage();  // the view's render modes
      o.renderMode = static_cast<int>(v);
    }
    else if (a == "--fonts") {
      const std::string dir = next();
      fontDirs.push_back(OdString(dir));
      std::error_code ec;
      // Every sub-folder is added after the folder itself, in iteration order; the error_code form
      // stops the walk at the first error instead of throwing, and keeps the folders found so far.
      for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) fontDirs.push_back(OdString(it->path().string()));
    }
    else if (a == "--extents") extents = true;
    else if (a == "--time") timing = true;
    else if (a == "--smooth") o.smooth = true;
    else if (a == "--camera") {
      // Target, direction toward the camera, up vector and field, as kitprint --info gives them.
      double v[11];
      char tail = 0;
      std::string s = next();
      // Exactly eleven numbers with nothing after them; the %c conversion makes any trailing text
      // count 12.
      if (std::sscanf(s.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf%c", &v[0], &v[1], &v[2], &v[3], &v[4],
                      &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &tail) != 11)
        return usage();
      // sscanf accepts "nan" and "inf", so non-finite values are rejected here.
      for (double d : v)
        if (!std::isfinite(d)) return usage();
      // The field width and height must both be positive.
      if (!(v[9] > 0) || !(v[10] > 0)) return usage();
      o.camera = true;
      o.target = OdGePoint3d(v[0], v[1], v[2]);
      o.direction = OdGeVector3d(v[3], v[4], v[5]);
      o.up = OdGeVector3d(v[6], v[7], v[8]);
      o.fieldWidth = v[9];
      o.fieldHeight = v[10];
    }
    else if (!a.empty() && a[0] != '-' && in.empty()) in = a;
    else return usage();
  }
  // --extents and --camera cannot be given together.
  if (in.empty() || out.empty() || (extents && o.camera)) return usage();
  // The opening view is asked for exactly when --extents was not given.
  o.openingView = !extents;
  try {
    // Module names are bound statically to the device entry points the renderer may pick by
    // --device.
    odrxInitStaticModuleMap({{OdString("WinGDI.gs"), odgsWinGdiModuleEntry}, {OdString("WinDirectX.gs"), odgsWinDirectXModuleEntry}});
#ifdef ZARVIK_HAVE_DWG
    odDwgRegisterReader();
#endif
    ExHostAppServices host;
    host.addRef();
    // readMs covers reading only; restart resets the timer, so renderMs covers font setup and
    // rendering.
    QElapsedTimer t;
    t.start();
    OdDbDatabasePtr db = host.readDrawingFile(OdString(in));
    qint64 readMs = t.restart();
#ifdef ZARVIK_HAVE_SHX
    // Shape fonts: the folders given, then the drawing's own folder.
    std::string dir = in.substr(0, in.find_last_of('/') == std::string::npos ? 0 : in.find_last_of('/'));
    if (!dir.empty()) fontDirs.push_back(OdString(dir));
    static OdShxFontServices fonts(OdShxFontServices::folderSearch(fontDirs));
    odSetFontServices(&fonts);
#endif
    OdGsOffscreenRenderer r;
    QImage img = r.render(db.get(), o);
    qint64 renderMs = t.elapsed();
    // The PNG is encoded into memory first, so a failed encode throws before the output file is
    // written.
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    if (!img.save(&buf, "PNG")) throw OdError(eFileWriteError, out);
    odWriteFileAtomically(OdString(out), [&](OdStreamBuf& s) { s.putBytes(png.constData(), std::uint64_t(png.size())); });
    // --time also prints the world extents and the memory used by the graphics model.
    if (timing) {
      std::printf("read %lld ms, render %lld ms\n", (long long)readMs, (long long)renderMs);
      OdGeExtents3d e = r.helper()->worldExtents();
      std::printf("extents %g,%g - %g,%g; cache %zu bytes\n", e.minPoint().x, e.minPoint().y, e.maxPoint().x,
                  e.maxPoint().y, r.helper()->queryGsModel()->memoryUsage());
    }
  } catch (const OdError& e) {
    std::fprintf(stderr, "kitrender: %s: %s\n", in.c_str(), e.what());
    return 1;
  }
  return 0;
}
