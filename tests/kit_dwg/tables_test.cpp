// Table entities (ACAD_TABLE): their cells read from DWG and DXF, written with the cells
// up to 2007, and as references to their blocks where a version keeps the cells elsewhere.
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

// What a reader of the copy must find again: the grid and each cell's essentials. The
// flag 0x40000 carries no data and DXF files leave it out.
void expectSameCells(const OdDbTable& a, const OdDbTable& b) {
  EXPECT_EQ(a.queryNumRows(), b.queryNumRows());
  EXPECT_EQ(a.queryNumColumns(), b.queryNumColumns());
  EXPECT_EQ(a.queryRowHeights(), b.queryRowHeights());
  EXPECT_EQ(a.queryColumnWidths(), b.queryColumnWidths());
  ASSERT_EQ(a.queryCells().size(), b.queryCells().size());
  for (std::size_t i = 0; i < a.queryCells().size(); ++i) {
    const OdDbTableCell &x = a.queryCells()[i], &y = b.queryCells()[i];
    SCOPED_TRACE("cell " + std::to_string(i));
    EXPECT_EQ(x.type, y.type);
    EXPECT_EQ(x.text, y.text);
    EXPECT_EQ(x.merged, y.merged);
    EXPECT_EQ(x.autoFit, y.autoFit);
    EXPECT_EQ(x.mergedWidth, y.mergedWidth);
    EXPECT_EQ(x.mergedHeight, y.mergedHeight);
    EXPECT_EQ(x.rotation, y.rotation);
    EXPECT_EQ(x.overrideFlags & ~0x40000, y.overrideFlags & ~0x40000);
    EXPECT_NEAR(x.textHeight, y.textHeight, 1e-9);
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

// The cells read from a DWG file are those its DXF twin holds.
TEST(DwgTables, CellsReadFromDwgAreThoseOfTheDxfTwin) {
  int compared = 0;
  for (const char* name : {"example_2004", "example_2007"}) {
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
      expectSameCells(*ta[i].table, *tb[i].table);
      EXPECT_EQ(ta[i].table->queryCells().front().text, OdString(u"test"));
      ++compared;
    }
  }
  if (!compared) GTEST_SKIP() << "no DWG fixtures with DXF twins holding tables";
}

// Every table of every fixture (DWG and DXF) in every written version: copies up to 2007
// keep the cells a table was read with, 2010 copies (and tables whose cells were not
// read) hold the block reference and count it; either way the reference that draws the
// table is the source's.
TEST(DwgTables, CopiesKeepCellsWhereTheVersionHoldsThem) {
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
        expectSameCells(*t.table, *back);
        ++withCells;
      }
      EXPECT_EQ(rep.tablesAsBlockReferences, expectedReferences);
      asReferences += expectedReferences;
      if (v == OdDb::vAC1024 && !sameVersion) EXPECT_EQ(rep.tablesAsBlockReferences, static_cast<int>(before.size()));
    }
  }
  if (!withCells && !asReferences) GTEST_SKIP() << "no fixtures with tables";
  // Tables of DWG files of four versions and of DXF files, in four versions each.
  EXPECT_GE(withCells, 40);
}
