// kitsave IN OUT --version 2010|2007|2004|2000|R14: reads a drawing (DWG or DXF) and
// writes it as DWG of that version. Exit 0 on success; otherwise one line on standard
// error and a non-zero exit. What the version could not hold is listed on standard output.
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "ExHostAppServices.h"
#include "OdDwgWriter.h"
#include "OdGiProxyRecorder.h"
#include "OdGsQtFonts.h"
#ifdef ZARVIK_HAVE_SHX
#include "OdShxFontServices.h"
#endif

namespace {
bool versionCode(const std::string& s, OdDb::DwgVersion& v) {
  if (s == "2010") v = OdDb::vAC1024;
  else if (s == "2007") v = OdDb::vAC1021;
  else if (s == "2004") v = OdDb::vAC1018;
  else if (s == "2000") v = OdDb::vAC1015;
  else if (s == "R14" || s == "r14" || s == "14") v = OdDb::vAC1014;
  else return false;
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  // Text of entities drawn into proxy graphics is laid out with the fonts the viewer uses.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  const char* in = nullptr;
  const char* out = nullptr;
  const char* version = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0 && i + 1 < argc) version = argv[++i];
    else if (!in) in = argv[i];
    else if (!out) out = argv[i];
    else in = nullptr, i = argc;
  }
  OdDb::DwgVersion v = OdDb::kDHL_Unknown;
  if (!in || !out || !version || !versionCode(version, v)) {
    std::fprintf(stderr, "usage: kitsave IN OUT --version 2010|2007|2004|2000|R14\n");
    return 2;
  }
  try {
    ExHostAppServices host;
    host.addRef();  // lives on the stack
    OdDbDatabasePtr db = host.readDrawingFile(OdString::fromUtf8(in));
    OdDwgWriteReport report;
    OdDwgWriteOptions options;
#ifdef ZARVIK_HAVE_SHX
    // Shape fonts from the drawing's own folder.
    std::string path(in), dir = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    static OdShxFontServices fonts(OdShxFontServices::folderSearch({OdString::fromUtf8(dir)}));
    odSetFontServices(&fonts);
#endif
    // Entities the version cannot hold are drawn into proxy graphics.
    options.proxyGraphics = [&db](const OdDbEntity& e) {
      return odgiRecordProxyGraphics(db.get(), e, &odgsDefaultFontResolver());
    };
    odWriteFileAtomically(OdString::fromUtf8(out),
                          [&](OdStreamBuf& s) { odDwgWriteDatabase(*db, s, v, options, &report); });
    for (const auto& [name, count] : report.leftOut) std::printf("left out: %s %d\n", name.c_str(), count);
    for (const auto& [name, count] : report.writtenAsProxy) std::printf("written as proxy: %s %d\n", name.c_str(), count);
    for (const auto& [name, count] : report.writtenEmpty) std::printf("written without its shape: %s %d\n", name.c_str(), count);
    if (report.tablesAsBlockReferences)
      std::printf("tables written as block references: %d\n", report.tablesAsBlockReferences);
    return 0;
  } catch (const OdError& e) {
    std::fprintf(stderr, "kitsave: %s: %s\n", out, e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kitsave: %s: %s\n", out, e.what());
  }
  return 1;
}
