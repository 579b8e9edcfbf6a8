// Generates a DXF drawing of at least 50 MB (as a CAD program writes one: tables,
// a block, and model space full of lines, arcs, circles, polylines, texts and
// inserts), reads it with the kit and reports the speed and the peak memory;
// then times python3-ezdxf's readfile on the same file for comparison.
//   bench_dxf_read [--mb N] [--runs N] [--no-ezdxf] [--keep FILE]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchDxfWriter.h"
#include "DxfReader.h"

namespace {

// Writes text DXF in order: header, a layer table and a block-record table, three block
// definitions, then entities until the file reaches targetBytes, so it ends up to one entity plus
// the closing pairs past the target.
void generate(const char* path, long targetBytes) {
  std::FILE* f = std::fopen(path, "wb");
  // Without the file the benchmark can't go on, so the whole program exits.
  if (!f) { std::perror(path); std::exit(1); }
  BenchDxfWriter w(f);
  // Handles are handed out from 0x100 upward; the two tables take the fixed handles 2 and 1 and
  // the block records 0x1F, 0x1B and 0x50, so the two ranges never meet.
  unsigned long h = 0x100;
  w.pair(0, "SECTION"); w.pair(2, "HEADER");
  w.pair(9, "$ACADVER"); w.pair(1, "AC1015");
  w.pair(9, "$DWGCODEPAGE"); w.pair(3, "ANSI_1252");
  w.pair(9, "$HANDSEED"); w.pair(5, "FFFFFFF");
  w.pair(0, "ENDSEC");
  w.pair(0, "SECTION"); w.pair(2, "TABLES");
  w.pair(0, "TABLE"); w.pair(2, "LAYER"); w.handle(5, 2); w.pair(100, "AcDbSymbolTable"); w.integer(70, 10);
  // Ten layers: "0" and LAYER_1 to LAYER_9, with colors 1 to 10.
  for (int i = 0; i < 10; ++i) {
    w.pair(0, "LAYER"); w.handle(5, h++); w.handle(330, 2); w.pair(100, "AcDbSymbolTableRecord");
    w.pair(100, "AcDbLayerTableRecord"); w.pair(2, i == 0 ? std::string("0") : "LAYER_" + std::to_string(i));
    w.integer(70, 0); w.integer(62, i + 1); w.pair(6, "Continuous");
  }
  w.pair(0, "ENDTAB");
  w.pair(0, "TABLE"); w.pair(2, "BLOCK_RECORD"); w.handle(5, 1); w.pair(100, "AcDbSymbolTable"); w.integer(70, 2);
  const char* blocks[] = {"*Model_Space", "*Paper_Space", "DOOR"};
  // 0x1F, the model-space record, is the owner (330) of every entity written below.
  unsigned long btr[3] = {0x1F, 0x1B, 0x50};
  for (int i = 0; i < 3; ++i) {
    w.pair(0, "BLOCK_RECORD"); w.handle(5, btr[i]); w.handle(330, 1); w.pair(100, "AcDbSymbolTableRecord");
    w.pair(100, "AcDbBlockTableRecord"); w.pair(2, blocks[i]);
  }
  w.pair(0, "ENDTAB");
  w.pair(0, "ENDSEC");
  w.pair(0, "SECTION"); w.pair(2, "BLOCKS");
  // A BLOCK/ENDBLK pair for each record; only DOOR, the last, gets a line, which the inserts draw.
  for (int i = 0; i < 3; ++i) {
    w.pair(0, "BLOCK"); w.handle(5, h++); w.handle(330, btr[i]); w.pair(100, "AcDbEntity"); w.pair(8, "0");
    w.pair(100, "AcDbBlockBegin"); w.pair(2, blocks[i]); w.integer(70, 0); w.num(10, 0); w.num(20, 0); w.num(30, 0);
    w.pair(3, blocks[i]); w.pair(1, "");
    if (i == 2) {
      w.pair(0, "LINE"); w.handle(5, h++); w.handle(330, btr[i]); w.pair(100, "AcDbEntity"); w.pair(8, "0");
      w.pair(100, "AcDbLine"); w.num(10, 0); w.num(20, 0); w.num(30, 0); w.num(11, 1); w.num(21, 2); w.num(31, 0);
    }
    w.pair(0, "ENDBLK"); w.handle(5, h++); w.handle(330, btr[i]); w.pair(100, "AcDbEntity"); w.pair(8, "0");
    w.pair(100, "AcDbBlockEnd");
  }
  w.pair(0, "ENDSEC");
  w.pair(0, "SECTION"); w.pair(2, "ENTITIES");
  long n = 0;
  // The size is checked once per entity, after the buffer is flushed enough to count, through
  // ftell.
  while (w.size() < targetBytes) {
    // Entities lie on a grid 1000 wide: n = 1005 sits at column 5 of row 1.
    double x = (n % 1000) * 10.123456789, y = (n / 1000) * 7.987654321;
    // Layers LAYER_1 to LAYER_9 in turn; layer 0 holds no model-space entity.
    std::string layer = "LAYER_" + std::to_string(1 + n % 9);
    auto head = [&](const char* type, const char* sub) {
      w.pair(0, type); w.handle(5, h++); w.handle(330, 0x1F); w.pair(100, "AcDbEntity"); w.pair(8, layer);
      w.pair(100, sub);
    };
    // Of every eight entities, three are lines and one each is a circle, arc, polyline, text and
    // insert.
    switch (n % 8) {
      case 0: case 1: case 2:
        head("LINE", "AcDbLine");
        w.num(10, x); w.num(20, y); w.num(30, 0); w.num(11, x + 5.5); w.num(21, y + 3.25); w.num(31, 0);
        break;
      case 3:
        head("CIRCLE", "AcDbCircle");
        w.num(10, x); w.num(20, y); w.num(30, 0); w.num(40, 2.75);
        break;
      case 4:
        head("ARC", "AcDbCircle");
        w.num(10, x); w.num(20, y); w.num(30, 0); w.num(40, 3.5);
        w.pair(100, "AcDbArc"); w.num(50, 15.5); w.num(51, 200.25);
        break;
      case 5:
        head("LWPOLYLINE", "AcDbPolyline");
        // Five vertices; flag 70 = 1 marks the polyline closed.
        w.integer(90, 5); w.integer(70, 1); w.num(43, 0);
        for (int k = 0; k < 5; ++k) { w.num(10, x + k * 1.5); w.num(20, y + (k % 2) * 2.25); }
        break;
      case 6:
        head("TEXT", "AcDbText");
        w.num(10, x); w.num(20, y); w.num(30, 0); w.num(40, 2.5); w.pair(1, "Room " + std::to_string(n));
        w.pair(100, "AcDbText");
        break;
      default:
        head("INSERT", "AcDbBlockReference");
        // Inserts DOOR scaled by 1.5 in x and y and turned 90 degrees.
        w.pair(2, "DOOR"); w.num(10, x); w.num(20, y); w.num(30, 0); w.num(41, 1.5); w.num(42, 1.5); w.num(50, 90);
        break;
    }
    ++n;
  }
  w.pair(0, "ENDSEC");
  w.pair(0, "EOF");
  std::fclose(f);
}

double seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// CPU time of this process: on a busy machine it shows what the reading itself costs.
double cpuSeconds() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  // User plus system time, with seconds and microseconds summed apart.
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  long mb = 60;
  int runs = 5;
  bool ezdxf = true;
  std::string path = "/tmp/zarvik_bench_dxf_read.dxf";
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--mb") && i + 1 < argc) mb = std::atol(argv[++i]);
    else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--no-ezdxf")) ezdxf = false;
    else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc) path = argv[++i], keep = true;
    else { std::fprintf(stderr, "usage: bench_dxf_read [--mb N] [--runs N] [--no-ezdxf] [--keep FILE]\n"); return 2; }
  }
  // Targets below 50 MB are raised to 50.
  if (mb < 50) mb = 50;
  // With the default 60 this is 62914560 bytes.
  generate(path.c_str(), mb * 1024 * 1024);
  // The size in MB is taken from the written file, which runs a little past the target.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  double fileMb = std::ftell(f) / (1024.0 * 1024.0);
  std::fclose(f);
  std::printf("file: %s, %.1f MB\n", path.c_str(), fileMb);

  double best = 1e9, bestCpu = 1e9;
  std::size_t objects = 0;
  for (int r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    double c0 = cpuSeconds();
    // Each run's database is freed at the end of its pass, before the next read.
    OdDbDatabasePtr db = odDxfReadFile(OdString::fromUtf8(path));
    double s = seconds(t0), c = cpuSeconds() - c0;
    objects = db->numObjects();
    best = std::min(best, s);
    bestCpu = std::min(bestCpu, c);
    std::printf("run %d: %.3f s wall (%.0f MB/s), %.3f s CPU (%.0f MB/s)\n", r + 1, s, fileMb / s, c, fileMb / c);
  }
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  // On Linux ru_maxrss is in kB, so this is MB; it is the peak of the whole process, generation
  // included.
  double peakMb = ru.ru_maxrss / 1024.0;
  std::printf("kit: best %.3f s wall = %.0f MB/s (best CPU %.3f s = %.0f MB/s), %zu objects; peak RSS %.1f MB = %.2f x the file\n",
              best, fileMb / best, bestCpu, fileMb / bestCpu, objects, peakMb, peakMb / fileMb);
  if (ezdxf) {
    // The file path is put inside single quotes in the Python code.
    std::string cmd = "/usr/bin/python3 -c \"import ezdxf; ezdxf.readfile('" + path + "')\"";
    auto t0 = std::chrono::steady_clock::now();
    // The time includes starting Python and importing ezdxf, not only the read.
    int rc = std::system(cmd.c_str());
    double s = seconds(t0);
    // The last figure is ezdxf's time over the kit's best wall time.
    if (rc == 0) std::printf("python3-ezdxf readfile: %.1f s (%.1f MB/s), %.0f times the kit's time\n", s, fileMb / s, s / best);
    else std::printf("python3-ezdxf readfile failed (exit %d)\n", rc);
  }
  // The generated file is deleted unless --keep named a path for it.
  if (!keep) std::remove(path.c_str());
  return 0;
}
