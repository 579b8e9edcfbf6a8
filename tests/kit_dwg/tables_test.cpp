// Table entities (ACAD_TABLE): their cells read from DWG and DXF.
#include <gtest/gtest.h>

#include <filesystem>

#include "DxfReader.h"
#include "OdDbEntity.h"
#include "OdDwgReader.h"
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

OdDbDatabasePtr readAny(const std::filesystem::path& p) {
  auto data = dwgtest::readFile(p);
  if (p.extension() == ".dxf") return odDxfReadDatabase(data.data(), data.size());
  return odDwgReadDatabase(data.data(), data.size());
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
