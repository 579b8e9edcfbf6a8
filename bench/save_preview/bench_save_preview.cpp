// Times Save As of the largest sample drawings (DWG and DXF) and of a generated drawing, as
// DWG 2010, with the host drawing the preview (as the program saves) and without it (the
// drawing's own preview kept), in the same run, and the preview drawing on its own.
//   bench_save_preview [--runs N] [--entities N] [--dir FOLDER]
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DwgPreviewRenderer.h"
#include "ExHostAppServices.h"
#include "OdDbEntity.h"
#include "OdDwgReader.h"
#include "OdDwgWriter.h"
#include "OdGsQtDevice.h"
#include "OdModules.h"
#include "OdStreamBuf.h"

namespace {

// The program's host as far as saving goes: it draws the preview when asked to.
struct Host : ExHostAppServices {
  bool draw = false;
  // When draw is off, an empty bitmap is returned, which is the "without" case the table compares
  // against.
  std::vector<std::uint8_t> renderPreviewBitmap(OdDbDatabase& db) override {
    return draw ? CDwgPreviewRenderer().Render(db) : std::vector<std::uint8_t>();
  }
};

// n entities on a grid 1000 wide with 10-unit spacing: odd i gives a line, even i a circle with
// radius 2.5 to 8.5. For example, i = 1001 is a line from (10, 10).
OdDbDatabasePtr generated(Host& host, int n) {
  OdDbDatabasePtr db = host.createNewDatabase(true, 0);
  auto ms = db->queryModelSpaceId().openObject(OdDb::kForWrite);
  // Model space is opened as a generic object and cast, so its appendOdDbEntity can be called.
  auto* btr = static_cast<OdDbBlockTableRecord*>(ms.get());
  for (int i = 0; i < n; ++i) {
    const double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
    if (i % 2) {
      auto l = OdDbLine::createObject();
      l->changeStartPoint(OdGePoint3d(x, y, 0));
      l->changeEndPoint(OdGePoint3d(x + 7, y + 3, 0));
      btr->appendOdDbEntity(l);
    } else {
      auto c = OdDbCircle::createObject();
      c->changeCenter(OdGePoint3d(x, y, 0));
      c->changeRadius(2.5 + (i % 7));
      btr->appendOdDbEntity(c);
    }
  }
  return db;
}

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  // A platform already set in the environment is kept, and offscreen is used otherwise.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  int runs = 3, entities = 200000;
  std::string dir = std::string(ZARVIK_FIXTURES_DIR) + "/drawings";
  for (int i = 1; i < argc; ++i) {
    // runs is clamped to at least 1 and entities to at least 0. With --entities 0, no generated
    // drawing is added.
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--entities") && i + 1 < argc) entities = std::max(0, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
    else {
      std::printf("usage: bench_save_preview [--runs N] [--entities N] [--dir FOLDER]\n");
      return 2;
    }
  }
  odrxInitStaticModuleMap({{OdString("WinGDI.gs"), odgsWinGdiModuleEntry}});
  odDwgRegisterReader();
  odDwgRegisterWriter();
  Host host;
  host.addRef();
  std::vector<std::pair<std::string, OdDbDatabasePtr>> drawings;
  // The largest samples (at least 1 MB).
  if (std::filesystem::is_directory(dir))
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
      const std::string ext = e.path().extension().string();
      // Directories, other extensions and files under 1,000,000 bytes are passed over.
      if (!e.is_regular_file() || (ext != ".dwg" && ext != ".dxf") || e.file_size() < 1000000) continue;
      try {
        // Drawings that fail to read with OdError are left out without a message.
        drawings.emplace_back(e.path().filename().string(), host.readDrawingFile(OdString(e.path().string())));
      } catch (const OdError&) {
      }
    }
  // Sorted by file name. The generated drawing is appended afterwards, so it is always the last
  // row.
  std::sort(drawings.begin(), drawings.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (entities > 0) drawings.emplace_back("generated " + std::to_string(entities) + " entities", generated(host, entities));

  std::printf("%-40s %12s %12s %12s %8s\n", "drawing (saved as 2010)", "without ms", "with ms", "preview ms", "added");
  for (const auto& [name, db] : drawings) {
    double best[2] = {1e30, 1e30}, render = 1e30;
    for (int r = 0; r < runs; ++r) {
      // Within each run the save without the preview comes first, then the save with it, so both
      // meet the same conditions.
      for (int draw = 0; draw < 2; ++draw) {
        host.draw = draw != 0;
        // A fresh memory stream for each save, so no disk writing enters the time.
        auto out = OdMemoryStream::createNew();
        const auto t0 = std::chrono::steady_clock::now();
        db->writeToStream(out.get(), OdDb::kDwg, OdDb::vAC1024, true, 16);
        best[draw] = std::min(best[draw], seconds(t0));
      }
      const auto t0 = std::chrono::steady_clock::now();
      // The preview alone, drawn directly from the database without saving.
      CDwgPreviewRenderer().Render(*db);
      render = std::min(render, seconds(t0));
    }
    // "added" is the extra time in percent: 120 ms with against 100 ms without gives 20%.
    std::printf("%-40s %12.1f %12.1f %12.1f %7.0f%%\n", name.c_str(), best[0] * 1e3, best[1] * 1e3, render * 1e3,
                (best[1] / best[0] - 1) * 100);
  }
  std::printf("best of %d runs each\n", runs);
  return 0;
}
