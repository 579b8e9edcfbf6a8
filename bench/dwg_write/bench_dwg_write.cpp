// Times the container writers: MB of output per second, best of several runs.
//  - the largest DWG samples, their sections written back in their own version;
//  - a generated drawing of 500,000 entity-like objects, in each version written.
// The reader's speed on the copy is shown beside it as the peer figure.
//   bench_dwg_write [--runs N] [--objects N] [--dir FOLDER]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "DwgRepack.h"

using namespace zdwg;

namespace {

// Seconds elapsed since a, on the steady clock.
double seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// Objects shaped like entities: a common head repeated with small changes, then
// coordinates; what compression meets in real object data.
DwgContainerInput generated(DwgVer v, std::size_t count) {
  DwgContainerInput in;
  in.version = v;
  // The maintenance version is set only for R2010; other versions get 0.
  in.maintVersion = v == DwgVer::R2010 ? 6 : 0;
  // A header of 900 filler bytes, the same for every version.
  in.header.assign(900, 0x41);
  // The classes data is sized by version: nine values from R2007 on, five zeros for R2004, and
  // none for older versions.
  if (v >= DwgVer::R2007)
    in.classes = {68, 0, 0, 0, 0, 0, 0, 0, 0};
  else if (v >= DwgVer::R2004)
    in.classes.assign(5, 0);
  in.secondHeaderHandles.assign(14, 1);
  // The first entry is one past the last object handle, since handles run from 0x100 to 0x100 +
  // count - 1.
  in.secondHeaderHandles[0] = count + 0x100;
  // Fixed seed, so each version gets the same objects.
  std::mt19937 rng(1);
  in.objects.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    DwgObjectBits& o = in.objects[i];
    o.handle = 0x100 + i;
    // Each object is 40 to 79 bytes long.
    std::size_t n = 40 + rng() % 40;
    o.data.resize(n);
    static const std::uint8_t head[] = {0x4C, 0x12, 0x00, 0x00, 0x40, 0x69, 0x02, 0x40, 0x30, 0x21, 0x55, 0x20};
    std::memcpy(o.data.data(), head, sizeof head);
    // Byte 3 takes the low byte of the index, so the heads differ slightly from object to object.
    o.data[3] = static_cast<std::uint8_t>(i);
    // After the head, positions with k % 8 below 5 are random and the rest are zero: with k = 12
    // to 16 the pattern is random, zero, zero, zero, random.
    for (std::size_t k = sizeof head; k < n; ++k) o.data[k] = static_cast<std::uint8_t>(k % 8 < 5 ? rng() : 0);
    // Handle-stream bits are set only for R2010 and later.
    if (v >= DwgVer::R2010) o.handleStreamBits = 24;
  }
  return in;
}

struct Timing {
  double mbps = 0;
  std::size_t bytes = 0;
};

// Best time of runs writes; the byte count is from the last write, which is the same for every run
// of the same input.
Timing timeWrite(const DwgContainerInput& in, int runs) {
  Timing t;
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> out = writeDwgContainer(in);
    best = std::min(best, seconds(t0));
    t.bytes = out.size();
  }
  // MB per second of output at the best time.
  t.mbps = t.bytes / 1e6 / best;
  return t;
}

// Reports how fast the file is parsed as a container, in MB per second, best of runs; building the
// DwgFile is inside the timed part.
double timeOpen(const std::vector<std::uint8_t>& file, int runs) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    DwgFile f;
    f.open(file.data(), file.size());
    best = std::min(best, seconds(t0));
  }
  return file.size() / 1e6 / best;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::size_t objects = 500000;
  std::string dir = std::string(ZARVIK_FIXTURES_DIR) + "/drawings/dwg";
  for (int i = 1; i < argc; ++i) {
    // At least one run.
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--objects") && i + 1 < argc) objects = std::strtoul(argv[++i], nullptr, 10);
    else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
    else {
      std::printf("usage: bench_dwg_write [--runs N] [--objects N] [--dir FOLDER]\n");
      return 2;
    }
  }
  std::printf("%-34s %8s %10s %10s %16s\n", "drawing", "version", "out KB", "write MB/s", "container read MB/s");
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(dir))
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".dwg" && e.file_size() > 300000) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  if (files.empty()) std::printf("(no large samples under %s)\n", dir.c_str());
  for (const auto& path : files) {
    std::ifstream is(path, std::ios::binary);
    std::vector<std::uint8_t> src((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
    try {
      DwgFile f;
      f.open(src.data(), src.size());
      // The parsed sections are taken back as writer input, which keeps the file's own version.
      DwgContainerInput in = dwgRepackInput(f);
      Timing t = timeWrite(in, runs);
      // The read speed is measured on a fresh write of the same input, so it shows how fast the
      // writer's output reads back.
      std::printf("%-34s %8s %10.0f %10.1f %16.1f\n", path.filename().string().c_str(), dwgSignature(in.version),
                  t.bytes / 1024.0, t.mbps, timeOpen(writeDwgContainer(in), runs));
    } catch (const OdError& e) {
      std::printf("%s: %s\n", path.filename().string().c_str(), e.what());
    }
  }
  for (DwgVer v : {DwgVer::R14, DwgVer::R2000, DwgVer::R2004, DwgVer::R2007, DwgVer::R2010}) {
    DwgContainerInput in = generated(v, objects);
    // Generated inputs get half the runs, at least one, and a single read-back.
    Timing t = timeWrite(in, std::max(1, runs / 2));
    std::printf("%-34s %8s %10.0f %10.1f %16.1f\n", (std::to_string(objects) + " generated objects").c_str(),
                dwgSignature(v), t.bytes / 1024.0, t.mbps, timeOpen(writeDwgContainer(in), 1));
  }
  return 0;
}
