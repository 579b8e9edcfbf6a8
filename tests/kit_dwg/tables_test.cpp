// Table entities (ACAD_TABLE): their cells read from DWG (the entity up to 2007, the
// table content from 2010 on) and DXF, and written with them in every version.
#include <gtest/gtest.h>

#include <filesystem>

#include "DwgObjectWriter.h"
#include "DxfReader.h"
#include "OdDbEntity.h"
#include "OdDwgReader.h"
#include "OdDwgWriter.h"
#include "OdStreamBuf.h"
#include "fixtures.h"

namespace {

struct TableOf {
  std::uint64_t handle;
  OdSmartPtr<OdDbTable> table;
};

std::vector<TableOf> tablesOf(OdDbDatabase& db) {
  std::vector<TableOf> out;
  for (const auto& id : db.queryAllObjectIds())
    if (auto t = OdSmartPtr<OdDbTable>::tryCast(id.openObject())) out.push_back({id.queryHandle().value(), t});
  return out;
}

// The overrides a table content (2010 on) keeps of those the older layout holds.
constexpr int kContentOverrides = OdDbTableCell::kAlignment | OdDbTableCell::kBackgroundColor |
                                  OdDbTableCell::kContentColor | OdDbTableCell::kTextStyle | OdDbTableCell::kTextHeight;

// What a reader of the copy must find again: the grid and each cell's essentials, with
// the overrides both layouts hold (the flag 0x40000 carries no data and DXF files leave
// it out). contentLayout: one side was stored as a table content.
void expectSameCells(const OdDbTable& a, const OdDbTable& b, bool contentLayout) {
  EXPECT_EQ(a.queryNumRows(), b.queryNumRows());
  EXPECT_EQ(a.queryNumColumns(), b.queryNumColumns());
  EXPECT_EQ(a.queryRowHeights(), b.queryRowHeights());
  EXPECT_EQ(a.queryColumnWidths(), b.queryColumnWidths());
  const int overrides = contentLayout ? kContentOverrides : ~0x40000;
  ASSERT_EQ(a.queryCells().size(), b.queryCells().size());
  for (std::size_t i = 0; i < a.queryCells().size(); ++i) {
    const OdDbTableCell &x = a.queryCells()[i], &y = b.queryCells()[i];
    SCOPED_TRACE("cell " + std::to_string(i));
    EXPECT_EQ(x.type, y.type);
    EXPECT_EQ(x.text, y.text);
    EXPECT_EQ(x.merged, y.merged);
    EXPECT_EQ(x.mergedWidth, y.mergedWidth);
    EXPECT_EQ(x.mergedHeight, y.mergedHeight);
    EXPECT_EQ(x.rotation, y.rotation);
    if (!contentLayout) EXPECT_EQ(x.autoFit, y.autoFit);
    EXPECT_EQ(x.overrideFlags & overrides, y.overrideFlags & overrides);
    if (x.overrideFlags & y.overrideFlags & OdDbTableCell::kTextHeight) EXPECT_NEAR(x.textHeight, y.textHeight, 1e-9);
    if (x.overrideFlags & y.overrideFlags & OdDbTableCell::kAlignment) EXPECT_EQ(x.alignment, y.alignment);
  }
}

// The block reference the picture is drawn from.
void expectSameReference(const OdDbBlockReference& a, const OdDbBlockReference& b) {
  EXPECT_TRUE(a.queryPosition().isEqualTo(b.queryPosition()));
  EXPECT_TRUE(a.queryScaleFactors().isEqualTo(b.queryScaleFactors()));
  EXPECT_EQ(a.queryRotation(), b.queryRotation());
  EXPECT_TRUE(a.queryNormal().isEqualTo(b.queryNormal()));
  EXPECT_EQ(a.queryBlockTableRecord().queryHandle(), b.queryBlockTableRecord().queryHandle());
}

std::vector<std::uint8_t> save(OdDbDatabase& db, OdDb::DwgVersion v, OdDwgWriteReport& rep) {
  auto out = OdMemoryStream::createNew();
  odDwgWriteDatabase(db, *out, v, OdDwgWriteOptions(), &rep);
  return out->buffer();
}

OdDbDatabasePtr readAny(const std::filesystem::path& p) {
  auto data = dwgtest::readFile(p);
  if (p.extension() == ".dxf") return odDxfReadDatabase(data.data(), data.size());
  return odDwgReadDatabase(data.data(), data.size());
}

zdwg::DwgVer verOf(OdDb::DwgVersion v) {
  switch (v) {
    case OdDb::vAC1014: return zdwg::DwgVer::R14;
    case OdDb::vAC1015: return zdwg::DwgVer::R2000;
    case OdDb::vAC1018: return zdwg::DwgVer::R2004;
    case OdDb::vAC1021: return zdwg::DwgVer::R2007;
    default: return zdwg::DwgVer::R2010;
  }
}

}  // namespace

// The cells read from a DWG file are those its DXF twin holds (DXF files keep the older
// layout's form in every version).
TEST(DwgTables, CellsReadFromDwgAreThoseOfTheDxfTwin) {
  int compared = 0;
  for (const char* name : {"example_2004", "example_2007", "example_2013"}) {
    auto dwg = dwgtest::dwgDir() / (std::string(name) + ".dwg");
    auto dxf = dwgtest::dwgDir().parent_path() / "dxf" / (std::string(name) + ".dxf");
    if (!std::filesystem::exists(dwg) || !std::filesystem::exists(dxf)) continue;
    SCOPED_TRACE(name);
    OdDbDatabasePtr a = readAny(dwg), b = readAny(dxf);
    auto ta = tablesOf(*a), tb = tablesOf(*b);
    ASSERT_EQ(ta.size(), tb.size());
    for (std::size_t i = 0; i < ta.size(); ++i) {
      ASSERT_TRUE(ta[i].table->testCellsKnown());
      ASSERT_TRUE(tb[i].table->testCellsKnown());
      expectSameCells(*ta[i].table, *tb[i].table, a->queryOriginalFileVersion() >= OdDb::vAC1024);
      EXPECT_EQ(ta[i].table->queryCells().front().text, OdString(u"test"));
      ++compared;
    }
  }
  if (!compared) GTEST_SKIP() << "no DWG fixtures with DXF twins holding tables";
}

// One drawing saved in four versions: the table content of the 2010 file holds the cells
// the older files hold in the entity.
TEST(DwgTables, EveryVersionOfADrawingHoldsTheSameCells) {
  std::vector<OdDbDatabasePtr> dbs;
  for (const char* v : {"AC1014", "AC1015", "AC1018", "AC1024"}) {
    auto p = dwgtest::dwgDir() / ("acadsharp_sample_" + std::string(v) + ".dwg");
    if (std::filesystem::exists(p)) dbs.push_back(readAny(p));
  }
  if (dbs.size() < 2) GTEST_SKIP() << "no sample saved in several versions";
  auto first = tablesOf(*dbs.front());
  ASSERT_EQ(first.size(), 2u);
  for (std::size_t k = 1; k < dbs.size(); ++k) {
    SCOPED_TRACE(dbs[k]->queryOriginalFileSignature());
    auto other = tablesOf(*dbs[k]);
    ASSERT_EQ(other.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
      ASSERT_TRUE(other[i].table->testCellsKnown());
      // The 2000 and 2004 files were saved with other text heights than the R14 one.
      const bool content = dbs[k]->queryOriginalFileVersion() >= OdDb::vAC1024;
      auto a = first[i].table, b = other[i].table;
      EXPECT_EQ(a->queryNumRows(), b->queryNumRows());
      EXPECT_EQ(a->queryColumnWidths(), b->queryColumnWidths());
      for (std::size_t c = 0; c < a->queryCells().size() && c < b->queryCells().size(); ++c) {
        EXPECT_EQ(a->queryCells()[c].text, b->queryCells()[c].text) << "cell " << c << (content ? " (table content)" : "");
        EXPECT_EQ(a->queryCells()[c].mergedWidth, b->queryCells()[c].mergedWidth);
        EXPECT_EQ(a->queryCells()[c].contentId.isNull(), b->queryCells()[c].contentId.isNull());
      }
    }
  }
}

// Every table of every fixture (DWG and DXF) in every written version: copies keep the
// cells a table was read with; a table whose cells were not read (or whose stored form is
// not known) holds the block reference and is counted. Either way the reference that
// draws the table is the source's.
TEST(DwgTables, CopiesKeepTheCellsInEveryVersion) {
  std::vector<std::filesystem::path> sources = dwgtest::allDwg();
  const auto dxfDir = dwgtest::dwgDir().parent_path() / "dxf";
  for (const char* n : {"example_2004.dxf", "example_2007.dxf", "example_2013.dxf", "acadsharp_sample_AC1015_ascii.dxf"})
    if (std::filesystem::exists(dxfDir / n)) sources.push_back(dxfDir / n);
  int withCells = 0, asReferences = 0;
  for (const auto& path : sources) {
    OdDbDatabasePtr src;
    try {
      src = readAny(path);
    } catch (const OdError&) {
      continue;
    }
    auto before = tablesOf(*src);
    if (before.empty()) continue;
    for (OdDb::DwgVersion v : {OdDb::vAC1014, OdDb::vAC1015, OdDb::vAC1018, OdDb::vAC1021, OdDb::vAC1024}) {
      SCOPED_TRACE(path.filename().string() + " as " + odDwgSignatureWritten(v));
      const bool sameVersion = odDwgSignatureWritten(v) == src->queryOriginalFileSignature();
      OdDwgWriteReport rep;
      auto bytes = save(*src, v, rep);
      OdDbDatabasePtr copy = odDwgReadDatabase(bytes.data(), bytes.size());
      int expectedReferences = 0;
      for (const auto& t : before) {
        auto obj = copy->getOdDbObjectId(t.handle).openObject();
        auto* ref = dynamic_cast<OdDbBlockReference*>(obj.get());
        ASSERT_NE(ref, nullptr);
        expectSameReference(*t.table, *ref);
        const bool cells = zdwg::dwgWritesTableCells(*t.table, verOf(v));
        if (sameVersion && !t.table->queryRawData().empty()) continue;  // written back as read
        if (!cells) {
          ++expectedReferences;
          EXPECT_EQ(dynamic_cast<OdDbTable*>(ref), nullptr);
          continue;
        }
        auto* back = dynamic_cast<OdDbTable*>(ref);
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(back->testCellsKnown());
        expectSameCells(*t.table, *back, v >= OdDb::vAC1024 || src->queryOriginalFileVersion() >= OdDb::vAC1024);
        ++withCells;
      }
      EXPECT_EQ(rep.tablesAsBlockReferences, expectedReferences);
      asReferences += expectedReferences;
    }
  }
  if (!withCells && !asReferences) GTEST_SKIP() << "no fixtures with tables";
  // Tables of DWG files of six versions and of DXF files, in five versions each.
  EXPECT_GE(withCells, 60);
  EXPECT_EQ(asReferences, 0);
}
