// Reading time of drawings with very many named things: one dictionary of N entries,
// N layers, N block definitions. Each case is generated as DXF at N and at 2N and read
// with the kit; the ratio of the two times shows whether reading stays linear.
// A second part times the database calls the DWG reader makes for the same counts
// (dictionary entries by setAtId, table records appended and looked up by name).
//   bench_named_tables [--runs N] [--scale F] [--ezdxf] [--keep-dir DIR] [--only dictionary|layers|blocks]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "BenchDxfWriter.h"
#include "DxfReader.h"
#include "OdDbDatabase.h"
#include "OdDbDictionary.h"
#include "OdDbSymbolTable.h"

namespace {

enum class Kind { Dictionary, Layers, Blocks };
// Besides labelling the output, these names are what --only is matched against as a substring, so
// "blocks" selects "blocks defined".
const char* kindName(Kind k) { return k == Kind::Dictionary ? "dictionary entries" : k == Kind::Layers ? "layers" : "blocks defined"; }

// Names as drawings carry them: mixed case, so that lookups fold case.
std::string nameOf(const char* prefix, long i) { return std::string(prefix) + "_Item_" + std::to_string(i); }

// Handles come from one counter h that starts at 0x1000. With three layers, the layers get 0x1000
// to 0x1002, the model and paper space records get 0x1003 and 0x1004, and the BLOCK, LINE and
// ENDBLK objects, the entities and the xrecords continue from 0x1005.
void generate(const std::string& path, Kind kind, long n) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) { std::perror(path.c_str()); std::exit(1); }
  BenchDxfWriter w(f);
  unsigned long h = 0x1000;
  // There is always at least layer "0". In the layers case its n layers include "0", so the named
  // ones run from Layer_Item_1 to Layer_Item_(n-1).
  const long layers = kind == Kind::Layers ? n : 1;
  const long blocks = kind == Kind::Blocks ? n : 0;
  w.pair(0, "SECTION"); w.pair(2, "HEADER");
  w.pair(9, "$ACADVER"); w.pair(1, "AC1015");
  w.pair(9, "$HANDSEED"); w.pair(5, "FFFFFFF");
  w.pair(0, "ENDSEC");
  w.pair(0, "SECTION"); w.pair(2, "TABLES");
  w.pair(0, "TABLE"); w.pair(2, "LAYER"); w.handle(5, 2); w.pair(100, "AcDbSymbolTable"); w.integer(70, layers);
  for (long i = 0; i < layers; ++i) {
    w.pair(0, "LAYER"); w.handle(5, h++); w.handle(330, 2); w.pair(100, "AcDbSymbolTableRecord");
    w.pair(100, "AcDbLayerTableRecord"); w.pair(2, i == 0 ? std::string("0") : nameOf("Layer", i));
    w.integer(70, 0); w.integer(62, 1 + i % 255); w.pair(6, "Continuous");
  }
  w.pair(0, "ENDTAB");
  // The record count adds two for *Model_Space and *Paper_Space, which come first at firstBlock
  // and firstBlock+1.
  w.pair(0, "TABLE"); w.pair(2, "BLOCK_RECORD"); w.handle(5, 1); w.pair(100, "AcDbSymbolTable"); w.integer(70, blocks + 2);
  const unsigned long firstBlock = h;
  for (long i = 0; i < blocks + 2; ++i) {
    std::string name = i == 0 ? "*Model_Space" : i == 1 ? "*Paper_Space" : nameOf("Block", i);
    w.pair(0, "BLOCK_RECORD"); w.handle(5, firstBlock + i); w.handle(330, 1); w.pair(100, "AcDbSymbolTableRecord");
    w.pair(100, "AcDbBlockTableRecord"); w.pair(2, name);
  }
  // Moves the counter past the block record handles, which were handed out as firstBlock+i rather
  // than by h++, so later objects do not reuse them.
  h = firstBlock + blocks + 2;
  w.pair(0, "ENDTAB");
  w.pair(0, "ENDSEC");
  w.pair(0, "SECTION"); w.pair(2, "BLOCKS");
  for (long i = 0; i < blocks + 2; ++i) {
    std::string name = i == 0 ? "*Model_Space" : i == 1 ? "*Paper_Space" : nameOf("Block", i);
    unsigned long btr = firstBlock + i;
    w.pair(0, "BLOCK"); w.handle(5, h++); w.handle(330, btr); w.pair(100, "AcDbEntity"); w.pair(8, "0");
    w.pair(100, "AcDbBlockBegin"); w.pair(2, name); w.integer(70, 0); w.num(10, 0); w.num(20, 0); w.num(30, 0);
    w.pair(3, name); w.pair(1, "");
    // Only the named blocks get a line, with its end y from i % 7 (0 to 6). The two space blocks
    // stay empty.
    if (i >= 2) {
      w.pair(0, "LINE"); w.handle(5, h++); w.handle(330, btr); w.pair(100, "AcDbEntity"); w.pair(8, "0");
      w.pair(100, "AcDbLine"); w.num(10, 0); w.num(20, 0); w.num(30, 0); w.num(11, 1); w.num(21, i % 7); w.num(31, 0);
    }
    w.pair(0, "ENDBLK"); w.handle(5, h++); w.handle(330, btr); w.pair(100, "AcDbEntity"); w.pair(8, "0");
    w.pair(100, "AcDbBlockEnd");
  }
  w.pair(0, "ENDSEC");
  // Entities that name the layers and blocks, so that readers look them up.
  w.pair(0, "SECTION"); w.pair(2, "ENTITIES");
  // The dictionary case has one layer and no blocks, so one LINE on layer "0" is written. The
  // layers case writes one LINE per layer, and the blocks case one INSERT per block.
  for (long i = 0; i < std::max(layers, blocks); ++i) {
    std::string layer = i < layers && i > 0 ? nameOf("LAYER", i) : "0";  // upper case: found by folding
    // INSERT i names block i+2: i = 0 refers to BLOCK_Item_2, the first named record at
    // firstBlock+2. Every named block is thus referred to exactly once, and each INSERT is owned
    // by model space (firstBlock).
    if (i < blocks) {
      w.pair(0, "INSERT"); w.handle(5, h++); w.handle(330, firstBlock); w.pair(100, "AcDbEntity"); w.pair(8, layer);
      w.pair(100, "AcDbBlockReference"); w.pair(2, nameOf("BLOCK", i + 2));
      // Inserts are laid out 300 to a row, 3 units apart: i = 301 lands at x 3, y 3.
      w.num(10, i % 300 * 3.0); w.num(20, i / 300 * 3.0); w.num(30, 0);
    } else {
      w.pair(0, "LINE"); w.handle(5, h++); w.handle(330, firstBlock); w.pair(100, "AcDbEntity"); w.pair(8, layer);
      w.pair(100, "AcDbLine"); w.num(10, i); w.num(20, 0); w.num(30, 0); w.num(11, i); w.num(21, 1); w.num(31, 0);
    }
  }
  w.pair(0, "ENDSEC");
  w.pair(0, "SECTION"); w.pair(2, "OBJECTS");
  // Fixed handles below 0x1000, so they cannot meet any handle taken from h.
  const unsigned long root = 0xC, big = 0xD;
  w.pair(0, "DICTIONARY"); w.handle(5, root); w.handle(330, 0); w.pair(100, "AcDbDictionary"); w.integer(281, 1);
  w.pair(3, "BENCH_ENTRIES"); w.handle(350, big);
  w.pair(0, "DICTIONARY"); w.handle(5, big); w.handle(330, root); w.pair(100, "AcDbDictionary"); w.integer(280, 1);
  w.integer(281, 1);
  const long entries = kind == Kind::Dictionary ? n : 0;
  const unsigned long firstRecord = h;
  // All name and handle pairs are written into the dictionary before any xrecord, so a reader
  // meets each reference before its object. The xrecords take consecutive handles from
  // firstRecord.
  for (long i = 0; i < entries; ++i) { w.pair(3, nameOf("Entry", i)); w.handle(360, firstRecord + i); }
  for (long i = 0; i < entries; ++i) {
    w.pair(0, "XRECORD"); w.handle(5, firstRecord + i); w.handle(330, big); w.pair(100, "AcDbXrecord");
    w.integer(280, 1); w.integer(90, i);
  }
  w.pair(0, "ENDSEC");
  w.pair(0, "EOF");
  std::fclose(f);
}

// Processor time of the whole process, counting all its threads, in seconds.
double cpuNow() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Best of the runs, in CPU seconds of this process: on a busy machine that is what the
// reading itself costs (wall time is printed beside it).
struct Timing {
  // Start far above any real time, so that the first run's figures replace them.
  double cpu = 1e30, wall = 1e30;
};

// The database is closed after the clock stops: closing is not reading.
Timing seconds(const std::function<OdDbDatabasePtr()>& fn, int runs) {
  Timing best;
  for (int r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    double c0 = cpuNow();
    // Whatever fn does is timed, including the count check that the DXF case does after reading.
    OdDbDatabasePtr db = fn();
    best.cpu = std::min(best.cpu, cpuNow() - c0);
    best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    db.release();
  }
  return best;
}

// Returns 0 when the named object dictionary or BENCH_ENTRIES is missing. For tables it counts
// every record, so layer "0" and the two space blocks are included, which is why the caller only
// demands at least the generated count.
std::size_t expected(const OdDbDatabasePtr& db, Kind kind) {
  if (kind == Kind::Dictionary) {
    auto nod = OdDbDictionaryPtr::cast(db->queryNamedObjectsDictionaryId().openObject());
    auto big = nod ? OdDbDictionaryPtr::cast(nod->getAt(u"BENCH_ENTRIES").openObject()) : OdDbDictionaryPtr();
    return big ? big->numEntries() : 0;
  }
  OdDbObjectId t = kind == Kind::Layers ? db->queryLayerTableId() : db->queryBlockTableId();
  auto table = OdDbSymbolTablePtr::cast(t.openObject());
  return table ? table->queryRecordIds().size() : 0;
}

// The calls the DWG reader makes: records appended in file order, then looked up by
// name as entities refer to them; dictionary entries set one by one.
OdDbDatabasePtr databaseCalls(Kind kind, long n) {
  OdDbDatabasePtr db = OdDbDatabase::create();
  if (kind == Kind::Dictionary) {
    auto nod = OdDbDictionaryPtr::cast(db->queryNamedObjectsDictionaryId().openObject(OdDb::kForWrite));
    auto dict = OdDbDictionary::createObject();
    nod->setAt(u"BENCH_ENTRIES", dict);
    for (long i = 0; i < n; ++i) {
      auto x = OdDbXrecord::createObject();
      // The owner is set before the object is added and its id handed to setAtId.
      x->setOwnerId(dict->queryObjectId());
      dict->setAtId(OdString(nameOf("Entry", i)), db->addOdDbObject(x));
    }
    // Every seventh entry is looked up under a name whose prefix differs in case from the stored
    // one. A miss aborts the run rather than printing a time.
    for (long i = 0; i < n; i += 7)
      if (dict->getAt(OdString(nameOf("ENTRY", i))).isNull()) std::abort();
    return db;
  }
  OdDbObjectId tableId = kind == Kind::Layers ? db->queryLayerTableId() : db->queryBlockTableId();
  auto table = OdDbSymbolTablePtr::cast(tableId.openObject(OdDb::kForWrite));
  for (long i = 0; i < n; ++i) {
    OdDbSymbolTableRecordPtr rec;
    if (kind == Kind::Layers) rec = OdDbLayerTableRecord::createObject();
    else rec = OdDbBlockTableRecord::createObject();
    rec->changeName(OdString(nameOf(kind == Kind::Layers ? "Layer" : "Block", i)));
    rec->setOwnerId(tableId);
    table->appendRecordId(db->addOdDbObject(rec));
  }
  // Every record is looked up with the upper-case prefix, as the DWG reader does when entities
  // refer to them. A miss aborts.
  for (long i = 0; i < n; ++i)
    if (table->queryRecordId(OdString(nameOf(kind == Kind::Layers ? "LAYER" : "BLOCK", i))).isNull()) std::abort();
  return db;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  double scale = 1.0;
  bool ezdxf = false;
  std::string dir = "/tmp";
  std::string only;  // dictionary, layers or blocks
  for (int i = 1; i < argc; ++i) {
    // runs is clamped to at least 1. A missing value after a flag falls through to the usage
    // message.
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) scale = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--ezdxf")) ezdxf = true;
    else if (!std::strcmp(argv[i], "--keep-dir") && i + 1 < argc) dir = argv[++i];
    else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
    else {
      std::printf("usage: bench_named_tables [--runs N] [--scale F] [--ezdxf] [--keep-dir DIR] [--only dictionary|layers|blocks]\n");
      return 2;
    }
  }
  struct Case { Kind kind; long n; };
  // Default N per case, multiplied by --scale.
  const Case cases[] = {{Kind::Dictionary, 100000}, {Kind::Layers, 50000}, {Kind::Blocks, 50000}};
  std::printf("CPU seconds, best of %d runs (wall seconds in brackets)\n", runs);
  std::printf("%-20s %8s %18s %18s %8s %10s\n", "DXF read", "N", "time(N)", "time(2N)", "2N/N", "MB(N)");
  // An empty --only runs every case.
  auto skip = [&](const Case& c) { return !only.empty() && std::string(kindName(c.kind)).find(only) == std::string::npos; };
  for (const Case& c : cases) {
    if (skip(c)) continue;
    // N is never below 1: --scale 0.1 gives 10000 dictionary entries and 5000 layers or blocks.
    long n = std::max(1L, static_cast<long>(c.n * scale));
    Timing t[2];
    double mb = 0;
    for (int k = 0; k < 2; ++k) {
      // k = 0 gives N and k = 1 gives 2N.
      long count = n << k;
      // The kind number and the count in the file name keep the files of different cases and sizes
      // apart.
      std::string path = dir + "/zarvik_bench_named_" + std::to_string(static_cast<int>(c.kind)) + "_" + std::to_string(count) + ".dxf";
      generate(path, c.kind, count);
      std::FILE* f = std::fopen(path.c_str(), "rb");
      if (!f) {
        std::perror(path.c_str());
        return 1;
      }
      std::fseek(f, 0, SEEK_END);
      // The size is taken from the N file only, in units of 1e6 bytes.
      if (k == 0) mb = std::ftell(f) / 1e6;
      std::fclose(f);
      t[k] = seconds([&] {
        OdDbDatabasePtr db = odDxfReadFile(OdString::fromUtf8(path));
        std::size_t got = expected(db, c.kind);
        // Fewer objects than were generated ends the whole program, so a short read never yields a
        // time.
        if (got < static_cast<std::size_t>(count)) {
          std::printf("%s: read %zu of %ld %s\n", path.c_str(), got, count, kindName(c.kind));
          std::exit(1);
        }
        return db;
      }, runs);
      // The Python reader is run at N only, once, and timed on the wall clock including
      // interpreter start-up.
      if (ezdxf && k == 0) {
        std::string cmd = "/usr/bin/python3 -c \"import ezdxf; ezdxf.readfile('" + path + "')\"";
        auto t0 = std::chrono::steady_clock::now();
        int rc = std::system(cmd.c_str());
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("  python3-ezdxf readfile, %ld %s: %.2f s%s\n", count, kindName(c.kind), s, rc ? " (failed)" : "");
      }
      std::remove(path.c_str());
    }
    // The last column is the CPU ratio 2N/N: reading that stays linear gives about 2.00.
    std::printf("%-20s %8ld %7.3fs (%7.3fs) %7.3fs (%7.3fs) %7.2fx %10.1f\n", kindName(c.kind), n, t[0].cpu, t[0].wall,
                t[1].cpu, t[1].wall, t[1].cpu / t[0].cpu, mb);
  }
  std::printf("\n%-20s %8s %18s %18s %8s\n", "database calls", "N", "time(N)", "time(2N)", "2N/N");
  for (const Case& c : cases) {
    if (skip(c)) continue;
    long n = std::max(1L, static_cast<long>(c.n * scale));
    // No files are involved here: each timing builds a fresh database in memory.
    Timing t0 = seconds([&] { return databaseCalls(c.kind, n); }, runs);
    Timing t1 = seconds([&] { return databaseCalls(c.kind, 2 * n); }, runs);
    std::printf("%-20s %8ld %7.3fs (%7.3fs) %7.3fs (%7.3fs) %7.2fx\n", kindName(c.kind), n, t0.cpu, t0.wall, t1.cpu, t1.wall,
                t1.cpu / t0.cpu);
  }
  return 0;
}
