// Damaged copies of the sample drawings: what is recovered and what the read report says.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "DwgFile.h"
#include "OdDwgReader.h"
#include "fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Entities the drawing shows: those listed by any block, model and paper space included.
int countEntities(OdDbDatabase& db) {
  int n = 0;
  auto table = OdSmartPtr<OdDbSymbolTable>::cast(db.queryBlockTableId().openObject());
  for (const auto& bid : table->queryRecordIds()) {
    auto block = OdSmartPtr<OdDbBlockTableRecord>::tryCast(bid.openObject());
    if (!block) continue;
    for (const auto& eid : block->queryEntityIds())
      if (eid.openObject()) ++n;
  }
  return n;
}

// Where the parts of a file are: the header variables, the object map and the object data,
// as file ranges.
struct Layout {
  std::vector<zdwg::DwgFile::PageLoc> header, map, objects;
  std::vector<zdwg::DwgFile::PageLoc> pageMap, sectionMap;  // R2004 family but R2007
};

Layout layoutOf(const Bytes& bytes) {
  zdwg::DwgFile f;
  f.open(bytes.data(), bytes.size());
  Layout l;
  if (f.version() <= zdwg::DwgVer::R2000) {
    l.header = f.sectionPages("header");
    l.map = f.sectionPages("map");
    // The objects lie between the classes and the map.
    auto classes = f.sectionPages("classes");
    std::uint64_t begin = classes.at(0).address + classes.at(0).size;
    l.objects.push_back({begin, l.map.at(0).address - begin});
  } else {
    l.header = f.sectionPages("AcDb:Header");
    l.map = f.sectionPages("AcDb:Handles");
    l.objects = f.sectionPages("AcDb:AcDbObjects");
    l.pageMap = f.sectionPages("page map");
    l.sectionMap = f.sectionPages("section map");
  }
  return l;
}

void zero(Bytes& b, std::uint64_t at, std::uint64_t n) {
  for (std::uint64_t i = at; i < at + n && i < b.size(); ++i) b[i] = 0;
}

// The middle one of a list of pages (a section before R2004 is one "page").
const zdwg::DwgFile::PageLoc& middle(const std::vector<zdwg::DwgFile::PageLoc>& v) { return v.at(v.size() / 2); }

// R2004+ pages open with a 32-byte header; their compressed data follows it.
constexpr std::uint64_t kPageHeader = 32;

// Which files a damage applies to.
enum Applies { kAll, kLocators /* R13-R15 */, kSystemPages /* R2004 family but R2007 */ };

struct Damage {
  const char* name;
  bool confined;  // to one page, to the object map or to the maps: at least 90% of the entities come back
  std::function<void(Bytes&, const Layout&, bool paged)> spoil;
  Applies applies = kAll;
};

// The section locators of R13-R15 files: their count, then 9 bytes each.
constexpr std::size_t kLocatorsAt = 0x15;
std::size_t locatorBytes(const Bytes& b) { return 4 + std::size_t(b[kLocatorsAt]) * 9; }

const Damage kDamages[] = {
    {"bit flip in the object map", true,
     [](Bytes& b, const Layout& l, bool paged) {
       const auto& m = l.map.at(0);
       b[m.address + (paged ? kPageHeader + 40 : m.size / 3)] ^= 0x08;
     }},
    {"object map zeroed", true,
     [](Bytes& b, const Layout& l, bool paged) {
       // Before R2004 the map sits at the end of the file: 64 KB from its start reach the end.
       for (const auto& m : l.map) zero(b, m.address, paged ? m.size : 0x10000);
     }},
    {"bit flip in the object data", true,
     [](Bytes& b, const Layout& l, bool paged) {
       const auto& o = middle(l.objects);
       b[o.address + (paged ? kPageHeader + 200 : o.size / 2)] ^= 0x10;
     }},
    {"bad byte in one compressed page", true,
     [](Bytes& b, const Layout& l, bool paged) {
       const auto& o = middle(l.objects);
       b[o.address + (paged ? kPageHeader + o.size / 3 : o.size / 3)] ^= 0x5A;
     }},
    {"header variables damaged", true,
     [](Bytes& b, const Layout& l, bool paged) {
       const auto& h = l.header.at(0);
       for (int i = 0; i < 8; ++i) b[h.address + (paged ? kPageHeader + 8 : h.size / 2) + i] ^= 0xA5;
     }},
    {"64 KB of object data zeroed", false,
     [](Bytes& b, const Layout& l, bool paged) {
       // From the start of the middle page, or across the middle of the objects before R2004.
       const auto& o = middle(l.objects);
       zero(b, paged ? o.address : o.address + o.size / 2 - 0x8000, 0x10000);
     }},
    {"section locators zeroed", true,
     [](Bytes& b, const Layout&, bool) { zero(b, kLocatorsAt, locatorBytes(b)); }, kLocators},
    {"section locators point astray", true,
     [](Bytes& b, const Layout&, bool) {
       // The header and classes a little off their sentinels, the map outside the file.
       for (int rec = 0; rec < 3; ++rec) b[kLocatorsAt + 4 + rec * 9 + 1 + (rec == 2 ? 3 : 0)] ^= rec == 2 ? 0x40 : 0x20;
     },
     kLocators},
    {"page map page unreadable", true,
     [](Bytes& b, const Layout& l, bool) { for (const auto& p : l.pageMap) zero(b, p.address, p.size); }, kSystemPages},
    {"section map page unreadable", true,
     [](Bytes& b, const Layout& l, bool) { for (const auto& p : l.sectionMap) zero(b, p.address, p.size); },
     kSystemPages},
};

const char* const kFiles[] = {
    "example_r14.dwg",  "acadsharp_sample_AC1014.dwg", "example_2000.dwg",           "acadsharp_sample_AC1015.dwg",
    "example_2004.dwg", "acadsharp_sample_AC1018.dwg", "example_2007.dwg",           "acadsharp_sample_AC1024.dwg",
    "example_2013.dwg", "example_2018.dwg",
};

}  // namespace

TEST(DwgRecovery, DamagedCopiesOpenWithWhatCanBeRecoveredAndSaySo) {
  if (!std::filesystem::is_directory(dwgtest::dwgDir())) GTEST_SKIP() << "no DWG fixtures at " << dwgtest::dwgDir();
  std::printf("%-30s %-34s %9s %7s %7s %5s %5s %5s %8s\n", "file", "damage", "entities", "share", "dropped", "crc",
              "pages", "found", "sections");
  for (const char* file : kFiles) {
    auto path = dwgtest::dwgDir() / file;
    if (!std::filesystem::exists(path)) continue;
    const Bytes clean = dwgtest::readFile(path);
    const int total = countEntities(*odDwgReadDatabase(clean.data(), clean.size()));
    const Layout layout = layoutOf(clean);
    const std::string signature(clean.begin(), clean.begin() + 6);
    const bool paged = signature >= "AC1018", parity = signature == "AC1021";
    for (const Damage& d : kDamages) {
      if ((d.applies == kLocators && paged) || (d.applies == kSystemPages && (!paged || parity))) continue;
      SCOPED_TRACE(std::string(file) + ": " + d.name);
      Bytes bytes = clean;
      d.spoil(bytes, layout, paged);
      OdDwgReadReport rep;
      OdDbDatabasePtr db;
      ASSERT_NO_THROW(db = odDwgReadDatabase(bytes.data(), bytes.size(), nullptr, &rep));
      const int got = countEntities(*db);
      const double share = total ? double(got) / total : 1.0;
      std::printf("%-30s %-34s %4d/%-4d %6.1f%% %7d %5d %5d %5d %8d\n", file, d.name, got, total, share * 100,
                  rep.objectsDropped, rep.crcWarnings, rep.pagesSkipped, rep.objectsRecovered, rep.sectionsRebuilt);
      if (d.applies != kAll) EXPECT_GT(rep.sectionsRebuilt, 0);
      // The user is told (R2007 pages may be repaired by their parity: then nothing is lost),
      // and the database keeps the same report for the program.
      if (!rep.incomplete()) EXPECT_EQ(got, total);
      if (!parity) EXPECT_TRUE(rep.incomplete());
      EXPECT_EQ(db->queryReadReport().objectsDropped, rep.objectsDropped);
      EXPECT_EQ(db->queryReadReport().pagesSkipped, rep.pagesSkipped);
      if (d.confined) EXPECT_GE(share, 0.9);
      EXPECT_LE(got, total);
    }
  }
}

TEST(DwgRecovery, EntitiesOfALostModelSpaceRecordStayInTheModelLayout) {
  // Files before R2004 store objects as they are, so one record can be spoilt alone.
  for (const char* file : {"example_r14.dwg", "example_2000.dwg", "acadsharp_sample_AC1015.dwg"}) {
    SCOPED_TRACE(file);
    auto path = dwgtest::dwgDir() / file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixture " << path;
    Bytes bytes = dwgtest::readFile(path);
    auto clean = odDwgReadDatabase(bytes.data(), bytes.size());
    const OdDbHandle ms = clean->queryModelSpaceId().queryHandle();
    const auto entities = [](OdDbDatabase& db) {
      return OdSmartPtr<OdDbBlockTableRecord>::cast(db.queryModelSpaceId().openObject())->queryEntityIds().size();
    };
    const std::size_t count = entities(*clean);
    ASSERT_GT(count, 10u);
    zdwg::DwgFile f;
    f.open(bytes.data(), bytes.size());
    std::uint64_t at = 0;
    for (const auto& o : f.objectMap())
      if (o.handle == ms.value()) at = o.offset;
    ASSERT_NE(at, 0u);
    bytes[at + 3] ^= 0xFF;  // its type and handle
    bytes[at + 4] ^= 0xFF;
    OdDwgReadReport rep;
    auto db = odDwgReadDatabase(bytes.data(), bytes.size(), nullptr, &rep);
    EXPECT_EQ(rep.objectsDropped, 1);
    // A record under the same handle lists the entities, and the model layout names it.
    EXPECT_EQ(db->queryModelSpaceId().queryHandle(), ms);
    EXPECT_EQ(entities(*db), count);
    bool named = false;
    for (const auto& lid : db->queryLayoutIds())
      if (OdSmartPtr<OdDbLayout>::cast(lid.openObject())->queryBlockTableRecordId() == db->queryModelSpaceId()) named = true;
    EXPECT_TRUE(named);
  }
}

TEST(DwgRecovery, FilesThatAreNotDrawingsAreStillRefused) {
  const Bytes cases[] = {
      Bytes(0x400, 0),  // no signature
      [] {              // a signature and nothing behind it
        Bytes b(0x400, 0);
        std::memcpy(b.data(), "AC1015", 6);
        return b;
      }(),
      [] {
        Bytes b(0x2000, 0x5A);
        std::memcpy(b.data(), "AC1018", 6);
        return b;
      }(),
  };
  for (const Bytes& b : cases) EXPECT_THROW(odDwgReadDatabase(b.data(), b.size()), OdError);
}
