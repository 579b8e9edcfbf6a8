// Writes the largest sample drawings and a generated drawing of many entities as DWG of
// each version, several times, and reports the speed (MB of DWG output per second) and
// the peak heap a write needs beyond the database, as a multiple of the database's heap.
// The output goes to a stream that keeps nothing, as a file does: what is counted is the
// writer's own memory, not a copy of the file the benchmark would hold.
//   bench_dwg_save [--runs N] [--entities N] [--dir FOLDER]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "OdDbEntity.h"
#include "OdDbSymbolTable.h"
#include "OdDwgReader.h"
#include "OdDwgWriter.h"

#include "../common/HeapCounter.h"

namespace {

// Counts what is written and keeps none of it.
class DiscardStream : public OdStreamBuf {
 public:
  std::uint64_t length() override { return m_size; }
  std::uint64_t tell() override { return m_pos; }
  std::uint64_t seek(std::int64_t offset, OdDb::FilerSeekType whence) override {
    std::int64_t base = whence == OdDb::kSeekFromStart ? 0 : whence == OdDb::kSeekFromCurrent ? std::int64_t(m_pos) : std::int64_t(m_size);
    std::int64_t to = base + offset;
    if (to < 0 || std::uint64_t(to) > m_size) throw OdError(eInvalidIndex);
    return m_pos = std::uint64_t(to);
  }
  void getBytes(void*, std::uint64_t) override { throw OdError(eEndOfFile); }
  void putBytes(const void*, std::uint64_t n) override {
    m_pos += n;
    m_size = std::max(m_size, m_pos);
  }

 private:
  std::uint64_t m_size = 0, m_pos = 0;
};

struct Drawing {
  std::string name;
  OdDbDatabasePtr db;
  std::size_t heap = 0;  // what the database takes
};

// A drawing of n lines, circles and texts in model space.
OdDbDatabasePtr generated(int n) {
  OdDbDatabasePtr db = OdDbDatabase::create(true);
  auto ms = db->queryModelSpaceId().openObject(OdDb::kForWrite);
  auto* btr = static_cast<OdDbBlockTableRecord*>(ms.get());
  for (int i = 0; i < n; ++i) {
    double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
    switch (i % 3) {
      case 0: {
        auto l = OdDbLine::createObject();
        l->changeStartPoint(OdGePoint3d(x, y, 0));
        l->changeEndPoint(OdGePoint3d(x + 7, y + 3, 0));
        btr->appendOdDbEntity(l);
        break;
      }
      case 1: {
        auto c = OdDbCircle::createObject();
        c->changeCenter(OdGePoint3d(x, y, 0));
        c->changeRadius(2.5 + (i % 7));
        btr->appendOdDbEntity(c);
        break;
      }
      default: {
        auto t = OdDbText::createObject();
        t->changePosition(OdGePoint3d(x, y, 0));
        t->changeHeight(2.5);
        t->changeTextString(OdString::format("T%d", i));
        btr->appendOdDbEntity(t);
        break;
      }
    }
  }
  return db;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3, entities = 500000;
  std::string dir = std::string(ZARVIK_FIXTURES_DIR) + "/drawings/dwg";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--entities") && i + 1 < argc) entities = std::max(0, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
    else {
      std::printf("usage: bench_dwg_save [--runs N] [--entities N] [--dir FOLDER]\n");
      return 2;
    }
  }
  std::vector<Drawing> drawings;
  // The largest samples (those of at least 400 KB).
  if (std::filesystem::is_directory(dir))
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
      if (!e.is_regular_file() || e.path().extension() != ".dwg" || e.file_size() < 400000) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
      std::size_t before = g_inUse.load();
      Drawing d{e.path().filename().string(), nullptr, 0};
      try {
        d.db = odDwgReadDatabase(bytes.data(), bytes.size());
      } catch (const OdError&) {
        continue;
      }
      d.heap = g_inUse.load() - before;
      drawings.push_back(std::move(d));
    }
  std::sort(drawings.begin(), drawings.end(), [](const Drawing& a, const Drawing& b) { return a.name < b.name; });
  if (entities > 0) {
    std::size_t before = g_inUse.load();
    Drawing d{"generated " + std::to_string(entities) + " entities", generated(entities), 0};
    d.heap = g_inUse.load() - before;
    drawings.push_back(std::move(d));
  }
  const struct {
    const char* name;
    OdDb::DwgVersion v;
  } versions[] = {{"2010", OdDb::vAC1024}, {"2007", OdDb::vAC1021}, {"2004", OdDb::vAC1018}, {"2000", OdDb::vAC1015},
                  {"R14", OdDb::vAC1014}};
  std::printf("%-36s %-5s %10s %10s %12s\n", "drawing", "ver", "out KB", "MB/s", "peak/db heap");
  double worstRatio = 0, totalBytes = 0, totalSeconds = 0;
  for (const Drawing& d : drawings) {
    for (const auto& ver : versions) {
      double best = 1e30;
      std::size_t size = 0, peak = 0;
      bool ok = true;
      for (int r = 0; r < runs && ok; ++r) {
        OdSmartPtr<DiscardStream> out(new DiscardStream);
        std::size_t base = g_inUse.load();
        g_peak.store(base);
        auto t0 = std::chrono::steady_clock::now();
        try {
          odDwgWriteDatabase(*d.db, *out, ver.v, OdDwgWriteOptions());
        } catch (const OdError&) {
          ok = false;  // a version without a writer yet
          break;
        }
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, s);
        size = out->length();
        peak = std::max(peak, g_peak.load() - base);
      }
      if (!ok) {
        std::printf("%-36s %-5s %10s\n", d.name.c_str(), ver.name, "not written");
        continue;
      }
      double ratio = d.heap ? double(peak) / double(d.heap) : 0;
      worstRatio = std::max(worstRatio, ratio);
      totalBytes += double(size);
      totalSeconds += best;
      std::printf("%-36s %-5s %10.0f %10.1f %12.2f\n", d.name.c_str(), ver.name, size / 1024.0, size / 1e6 / best, ratio);
    }
  }
  std::printf("\n%zu drawings: %.1f MB/s of output over all (best of %d runs each); peak write heap at most %.2f x the database's\n",
              drawings.size(), totalBytes / 1e6 / std::max(totalSeconds, 1e-9), runs, worstRatio);
  return 0;
}
