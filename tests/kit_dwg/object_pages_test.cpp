// The object section read a page at a time gives every object, and notes every damage,
// as the section unpacked whole does; a 2007 file's preview kept packed gives the same
// picture when it is first asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "DwgFile.h"
#include "DwgPreview.h"
#include "OdDwgReader.h"
#include "fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// What asking for one object gave: its bytes and CRC verdict, or the failure.
struct Outcome {
  bool failed = false;
  Bytes data;
  std::uint64_t handleStreamBits = 0;
  bool crcOk = false;
  bool operator==(const Outcome&) const = default;
};

Outcome ask(zdwg::DwgFile& f, std::uint64_t offset) {
  Outcome o;
  try {
    zdwg::DwgObjectSpan s = f.objectAt(offset);
    o.data.assign(s.data, s.data + s.size);
    o.handleStreamBits = s.handleStreamBits;
    o.crcOk = s.crcOk;
  } catch (const OdError&) {
    o.failed = true;
  }
  return o;
}

// Everything a read of the objects gives and notes, the objects asked for in the map's
// order or backwards.
struct Read {
  bool opened = false;
  std::vector<zdwg::DwgObjectLoc> map;
  std::vector<Outcome> objects;
  int pagesDamaged = 0, rsUncorrected = 0;
  std::vector<std::string> warnings;
};

Read readObjects(const Bytes& bytes, bool pageByPage, bool backwards) {
  Read r;
  zdwg::DwgFile f;
  if (pageByPage) f.streamObjects();
  try {
    f.open(bytes.data(), bytes.size());
  } catch (const OdError&) {
    return r;
  }
  r.opened = true;
  for (const auto& loc : f.objectMap()) r.map.push_back(loc);
  std::vector<std::size_t> order(r.map.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = backwards ? order.size() - 1 - i : i;
  r.objects.resize(r.map.size());
  for (std::size_t i : order) r.objects[i] = ask(f, r.map[i].offset);
  f.releaseObjectData();
  r.pagesDamaged = f.pagesDamaged();
  r.rsUncorrected = f.rsUncorrected();
  r.warnings = f.warnings();
  std::sort(r.warnings.begin(), r.warnings.end());
  return r;
}

std::vector<zdwg::DwgFile::PageLoc> objectPages(const Bytes& bytes) {
  zdwg::DwgFile f;
  f.open(bytes.data(), bytes.size());
  return f.sectionPages("AcDb:AcDbObjects");
}

bool paged(const Bytes& bytes) { return std::string(bytes.begin(), bytes.begin() + 6) >= "AC1018"; }

}  // namespace

TEST(DwgObjectPages, GiveTheObjectsAndNotesOfTheWholeSectionCleanOrDamaged) {
  DWG_FIXTURES_OR_SKIP(files);
  using Spoil = std::function<void(Bytes&, const std::vector<zdwg::DwgFile::PageLoc>&)>;
  struct Damage {
    const char* name;
    Spoil spoil;
  };
  const Damage damages[] = {
      {"none", [](Bytes&, const auto&) {}},
      {"a byte of a middle page", [](Bytes& b, const auto& p) { b[p[p.size() / 2].address + p[p.size() / 2].size / 2] ^= 0x5A; }},
      {"a run of a middle page", [](Bytes& b, const auto& p) {
         const auto& m = p[p.size() / 2];
         std::memset(b.data() + m.address + m.size / 3, 0xEE, static_cast<std::size_t>(m.size / 3));
       }},
      {"the first page zeroed", [](Bytes& b, const auto& p) { std::memset(b.data() + p[0].address, 0, static_cast<std::size_t>(p[0].size)); }},
      {"the last page cut short", [](Bytes& b, const auto& p) { std::memset(b.data() + p.back().address + 32, 0, static_cast<std::size_t>(p.back().size - 32)); }},
  };
  int compared = 0;
  for (const auto& path : files) {
    const Bytes clean = dwgtest::readFile(path);
    if (!paged(clean)) continue;
    const auto pages = objectPages(clean);
    if (pages.empty()) continue;
    for (const Damage& d : damages) {
      SCOPED_TRACE(dwgtest::rel(path) + ": " + d.name);
      Bytes bytes = clean;
      d.spoil(bytes, pages);
      const Read whole = readObjects(bytes, false, false);
      for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "backwards" : "in map order");
        const Read byPage = readObjects(bytes, true, backwards);
        ASSERT_EQ(byPage.opened, whole.opened);
        ASSERT_EQ(byPage.map.size(), whole.map.size());
        for (std::size_t i = 0; i < whole.map.size(); ++i) {
          ASSERT_EQ(byPage.map[i].offset, whole.map[i].offset);
          ASSERT_TRUE(byPage.objects[i] == whole.objects[i]) << "object " << i << " at " << whole.map[i].offset;
        }
        EXPECT_EQ(byPage.pagesDamaged, whole.pagesDamaged);
        EXPECT_EQ(byPage.rsUncorrected, whole.rsUncorrected);
        EXPECT_EQ(byPage.warnings, whole.warnings);
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 50);
}

TEST(DwgPackedPreview, TheDatabaseUnpacksThePictureFromItsOwnCopyWhenAskedAndKeepsDamageToItself) {
  DWG_FIXTURES_OR_SKIP(files);
  int withPicture = 0;
  for (const auto& path : files) {
    Bytes bytes = dwgtest::readFile(path);
    if (std::string(bytes.begin(), bytes.begin() + 6) != "AC1021") continue;
    SCOPED_TRACE(dwgtest::rel(path));
    OdThumbnailImage img;
    {
      zdwg::DwgFile f;
      f.open(bytes.data(), bytes.size());
      zdwg::parsePreviewSection(f.previewData().data(), f.previewData().size(), f.previewBase(), img);
    }
    const Bytes picture = !img.bmp.empty() ? img.bmp : !img.png.empty() ? img.png : img.wmf;
    withPicture += !picture.empty();
    OdDwgReadReport cleanReport;
    OdDbDatabasePtr db = odDwgReadDatabase(bytes.data(), bytes.size(), nullptr, &cleanReport);
    // The file's bytes are gone before the picture is first asked for.
    std::fill(bytes.begin(), bytes.end(), std::uint8_t(0xCD));
    Bytes().swap(bytes);
    EXPECT_TRUE(db->queryThumbnail() == picture);
    EXPECT_TRUE(db->queryThumbnail() == picture);  // unpacked once, kept

    // Preview pages spoilt beyond what their parity mends: the drawing reads as before,
    // the picture comes out empty or as it was, and asking for it raises nothing.
    Bytes spoilt = dwgtest::readFile(path);
    zdwg::DwgFile f;
    f.open(spoilt.data(), spoilt.size());
    for (const auto& p : f.sectionPages("AcDb:Preview")) std::memset(spoilt.data() + p.address, 0x3C, static_cast<std::size_t>(p.size));
    OdDwgReadReport rep;
    OdDbDatabasePtr hurt = odDwgReadDatabase(spoilt.data(), spoilt.size(), nullptr, &rep);
    EXPECT_EQ(rep.objectsRead, cleanReport.objectsRead);
    EXPECT_EQ(rep.pagesSkipped, cleanReport.pagesSkipped);
    std::vector<std::uint8_t> got;
    EXPECT_NO_THROW(got = hurt->queryThumbnail());
    EXPECT_TRUE(got.empty() || got == picture);
  }
  EXPECT_GT(withPicture, 3);
}
