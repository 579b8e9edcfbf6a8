// Reads every DWG under the sample folder into a database, several times, and reports
// the speed (MB of DWG input per second) and the peak heap a read needs, as a multiple
// of the file's size; where the DXF of the same drawing sits in the DXF folder beside
// (same name, or NAME_ascii.dxf), the time of its read beside that of the DWG.
//   bench_dwg_read [--runs N] [--dir FOLDER]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "DxfReader.h"
#include "OdDwgReader.h"

#include "../common/HeapCounter.h"

int main(int argc, char** argv) {
  int runs = 5;
  std::string dir = std::string(ZARVIK_FIXTURES_DIR) + "/drawings/dwg";
  for (int i = 1; i < argc; ++i) {
    // At least one run, whatever is given.
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
    else {
      std::printf("usage: bench_dwg_read [--runs N] [--dir FOLDER]\n");
      return 2;
    }
  }
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(dir))
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
      if (e.is_regular_file() && e.path().extension() == ".dwg") files.push_back(e.path());
  // Sorted so the table lists files in a stable order.
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::printf("no DWG files under %s\n", dir.c_str());
    return 1;
  }
  double totalBytes = 0, totalSeconds = 0, worstRatio = 0;
  std::string worstFile;
  int failures = 0;
  std::printf("%-40s %10s %10s %12s %12s\n", "file", "KB", "MB/s", "peak/size", "DXF/DWG time");
  // The DXF folder is a sibling of the DWG folder, named dxf.
  const std::filesystem::path dxfDir = std::filesystem::path(dir).parent_path() / "dxf";
  double dwgTwinSeconds = 0, dxfTwinSeconds = 0, slowestTwin = 0;
  std::string slowestTwinFile;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    // The whole file is read into memory before timing, so disk reads are not in the times.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double best = 1e30;
    std::size_t peak = 0;
    for (int r = 0; r < runs; ++r) {
      // Resets the peak to the heap in use now, so that g_peak - base is the extra heap this read
      // needs, the database included while it is still alive.
      std::size_t base = g_inUse.load();
      g_peak.store(base);
      auto t0 = std::chrono::steady_clock::now();
      try {
        OdDbDatabasePtr db = odDwgReadDatabase(bytes.data(), bytes.size());
        auto t1 = std::chrono::steady_clock::now();
        // Only the fastest run counts, taken before the database is freed.
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
      } catch (const OdError& e) {
        std::printf("%s: %s\n", f.string().c_str(), e.what());
        ++failures;
        // A failing file is reported once and its remaining runs are skipped.
        break;
      }
      // For example, a 500 KB file whose read peaks 2 MB above base gives a ratio of about 4.
      peak = std::max(peak, g_peak.load() - base);
    }
    double ratio = double(peak) / double(bytes.size());
    if (ratio > worstRatio) {
      worstRatio = ratio;
      worstFile = std::filesystem::relative(f, dir).string();
    }
    totalBytes += double(bytes.size());
    totalSeconds += best;
    const std::filesystem::path rel = std::filesystem::relative(f, dir);
    // the DXF twin, read as often
    std::filesystem::path twin = (dxfDir / rel).replace_extension(".dxf");
    // Looks first for dxf/REL.dxf, then for dxf/DIR/NAME_ascii.dxf.
    if (!std::filesystem::exists(twin)) twin = dxfDir / rel.parent_path() / (rel.stem().string() + "_ascii.dxf");
    double dxfBest = 0;
    // Once any DWG has failed, no further DXF twins are timed.
    if (failures == 0 && std::filesystem::exists(twin)) {
      dxfBest = 1e30;
      try {
        for (int r = 0; r < runs; ++r) {
          auto t0 = std::chrono::steady_clock::now();
          OdDbDatabasePtr db = odDxfReadFile(OdString::fromUtf8(twin.string()));
          dxfBest = std::min(dxfBest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
      } catch (const OdError&) {
        // A failed DXF read leaves the twin column blank and keeps the file out of the twin
        // totals.
        dxfBest = 0;
      }
    }
    char twinText[32] = "";
    if (dxfBest > 0) {
      // DXF time over DWG time: 2.00 means the DXF took twice as long.
      std::snprintf(twinText, sizeof twinText, "%.2f", dxfBest / best);
      dwgTwinSeconds += best;
      dxfTwinSeconds += dxfBest;
      // Tracks the largest DWG-to-DXF time ratio, the drawing whose DWG does worst against its
      // DXF.
      if (slowestTwinFile.empty() || best / dxfBest > slowestTwin) slowestTwin = best / dxfBest, slowestTwinFile = rel.string();
    }
    // Size in KB uses 1024, but speed uses 1e6 bytes per MB.
    std::printf("%-40s %10.0f %10.1f %12.2f %12s\n", rel.string().c_str(), bytes.size() / 1024.0, bytes.size() / 1e6 / best,
                ratio, twinText);
  }
  // The overall speed is the total bytes over the sum of each file's best time, not the mean of
  // the per-file speeds.
  std::printf("\n%zu files, %.1f MB: %.1f MB/s (best of %d runs each); peak heap at most %.2f x the file size (%s)\n",
              files.size(), totalBytes / 1e6, totalBytes / 1e6 / totalSeconds, runs, worstRatio, worstFile.c_str());
  if (dwgTwinSeconds > 0)
    std::printf("drawings with a DXF twin: the DXFs take %.2f x the DWGs' time in all; the slowest DWG against its DXF: %.2f x (%s)\n",
                dxfTwinSeconds / dwgTwinSeconds, slowestTwin, slowestTwinFile.c_str());
  // Exit code 1 if any DWG failed to read.
  return failures ? 1 : 0;
}
