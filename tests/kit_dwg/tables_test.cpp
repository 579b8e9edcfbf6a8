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

// Whether a cell's background is overridden to none.
bool fillNone(const OdDbTableCell& c) { return (c.overrideFlags & OdDbTableCell::kBackgroundNone) && c.backgroundNone; }

// The cell overrides with their values: a table content (2010 on) keeps each of them. The
// "fill none" flag is compared by what it says (a content reader sets it, cleared, beside a
// colour, as real files of the older layout do).
void expectSameOverrides(const OdDbTableCell& x, const OdDbTableCell& y, int overrides) {
  using C = OdDbTableCell;
  EXPECT_EQ(x.overrideFlags & overrides & ~C::kBackgroundNone, y.overrideFlags & overrides & ~C::kBackgroundNone);
  EXPECT_EQ(fillNone(x), fillNone(y));
  const int both = x.overrideFlags & y.overrideFlags & overrides;
  // Values of overrides the other side lacks are not compared (the flags were).
  auto value = [&](int bit, auto a, auto b) {
    if (both & bit) EXPECT_EQ(a, b) << "override 0x" << std::hex << bit;
  };
  if (both & C::kTextHeight) {
    EXPECT_NEAR(x.textHeight, y.textHeight, 1e-9);
  }
  value(C::kAlignment, x.alignment, y.alignment);
  value(C::kBackgroundColor, x.backgroundColor.queryColorIndex(), y.backgroundColor.queryColorIndex());
  value(C::kBackgroundColor, x.backgroundColor.queryTrueColorValue(), y.backgroundColor.queryTrueColorValue());
  value(C::kContentColor, x.contentColor.queryColorIndex(), y.contentColor.queryColorIndex());
  for (int e = 0; e < 4; ++e) {
    value(C::kEdgeColors << e, x.edges[e].color.queryColorIndex(), y.edges[e].color.queryColorIndex());
    value(C::kEdgeLineweights << e, x.edges[e].lineweight, y.edges[e].lineweight);
    value(C::kEdgeVisibility << e, x.edges[e].visibility, y.edges[e].visibility);
  }
}

// The table's overrides a table content keeps: the margins and the text height of each
// kind of row.
void expectSameTableOverrides(const OdDbTable& a, const OdDbTable& b) {
  const OdDbTableOverrides &x = a.queryOverrides(), &y = b.queryOverrides();
  constexpr int kKept = 0x8 | 0x10 | 0x700000;
  EXPECT_EQ(x.flags & kKept, y.flags & kKept);
  const int both = x.flags & y.flags;
  EXPECT_NEAR(both & 0x8 ? x.horizontalMargin : 0, both & 0x8 ? y.horizontalMargin : 0, 1e-9);
  EXPECT_NEAR(both & 0x10 ? x.verticalMargin : 0, both & 0x10 ? y.verticalMargin : 0, 1e-9);
  for (int r = 0; r < 3; ++r) {
    const bool kept = both & (0x100000 << r);
    EXPECT_NEAR(kept ? x.rowHeight[r] : 0, kept ? y.rowHeight[r] : 0, 1e-9) << "row kind " << r;
  }
}

// What a reader of the copy must find again: the grid and each cell's essentials, with
// their overrides (the flag kValueFormat carries no data and DXF files leave it out).
// contentLayout: one side was stored as a table content.
void expectSameCells(const OdDbTable& a, const OdDbTable& b, bool contentLayout, bool fromDxf = false) {
  EXPECT_EQ(a.queryNumRows(), b.queryNumRows());
  EXPECT_EQ(a.queryNumColumns(), b.queryNumColumns());
  EXPECT_EQ(a.queryRowHeights(), b.queryRowHeights());
  EXPECT_EQ(a.queryColumnWidths(), b.queryColumnWidths());
  if (contentLayout) expectSameTableOverrides(a, b);
  const int overrides = fromDxf ? ~OdDbTableCell::kValueFormat : ~0;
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
    expectSameOverrides(x, y, overrides);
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
      expectSameCells(*ta[i].table, *tb[i].table, a->queryOriginalFileVersion() >= OdDb::vAC1024, true);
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

// The same drawing saved as 2004 and as 2010 by the author's program: the table content of
// the 2010 file keeps every cell override and the table's margins and text heights where
// the 2004 file's entity keeps them (so that is where a 2010 copy puts them).
TEST(DwgTables, A2010FileKeepsTheOverridesOfIts2004Twin) {
  auto p2004 = dwgtest::dwgDir() / "acadsharp_sample_AC1018.dwg", p2010 = dwgtest::dwgDir() / "acadsharp_sample_AC1024.dwg";
  if (!std::filesystem::exists(p2004) || !std::filesystem::exists(p2010)) GTEST_SKIP() << "no sample saved as 2004 and 2010";
  OdDbDatabasePtr a = readAny(p2004), b = readAny(p2010);
  auto ta = tablesOf(*a), tb = tablesOf(*b);
  ASSERT_EQ(ta.size(), 2u);
  ASSERT_EQ(tb.size(), 2u);
  int overridden = 0;
  for (std::size_t i = 0; i < ta.size(); ++i) {
    SCOPED_TRACE("table " + std::to_string(i));
    const auto &x = *ta[i].table, &y = *tb[i].table;
    ASSERT_TRUE(y.testCellsKnown());
    expectSameTableOverrides(x, y);
    ASSERT_EQ(x.queryCells().size(), y.queryCells().size());
    for (std::size_t c = 0; c < x.queryCells().size(); ++c) {
      SCOPED_TRACE("cell " + std::to_string(c));
      expectSameOverrides(x.queryCells()[c], y.queryCells()[c], ~0);
      overridden += x.queryCells()[c].overrideFlags != 0;
    }
  }
  // Both tables hold overrides of every kind: text, alignment, background, edges, the
  // value's format; the first one margins and text heights.
  EXPECT_EQ(ta[0].table->queryOverrides().flags, 0x700018);
  EXPECT_GE(overridden, 30);
}

// A table given each override a cell or the table may hold, saved as 2010: the copy's
// table content holds every one, with its value.
TEST(DwgTables, EveryOverrideSurvivesA2010Copy) {
  auto path = dwgtest::dwgDir() / "example_2007.dwg";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no example_2007.dwg";
  using C = OdDbTableCell;
  struct Case {
    const char* what;
    int flags;
    void (*set)(C&);
  };
  const Case cases[] = {
      {"alignment", C::kAlignment, [](C& c) { c.alignment = 9; }},
      {"fill none", C::kBackgroundNone, [](C& c) { c.backgroundNone = true; }},
      {"fill colour", C::kBackgroundNone | C::kBackgroundColor, [](C& c) { c.backgroundColor = OdCmColor::fromIndex(165); }},
      {"fill true colour", C::kBackgroundColor, [](C& c) { c.backgroundColor = OdCmColor::fromRgb(10, 200, 30); }},
      {"content colour", C::kContentColor, [](C& c) { c.contentColor = OdCmColor::fromIndex(3); }},
      {"text height", C::kTextHeight, [](C& c) { c.textHeight = 2.5; }},
      {"value format", C::kValueFormat, [](C&) {}},
      {"top edge", C::kEdgeColors | C::kEdgeLineweights | C::kEdgeVisibility,
       [](C& c) { c.edges[0] = {OdCmColor::fromIndex(63), 40, 0}; }},
      {"right edge colour", C::kEdgeColors << 1, [](C& c) { c.edges[1].color = OdCmColor::fromIndex(1); }},
      {"bottom edge hidden", C::kEdgeVisibility << 2, [](C& c) { c.edges[2].visibility = 1; }},
      {"left edge weight", C::kEdgeLineweights << 3, [](C& c) { c.edges[3].lineweight = 211; }},
      {"all", 0x7FFEF, [](C& c) {
         c.alignment = 5, c.backgroundColor = OdCmColor::fromIndex(2), c.contentColor = OdCmColor::fromIndex(4), c.textHeight = 7;
         for (auto& e : c.edges) e = {OdCmColor::fromIndex(5), 30, 0};
       }},
  };
  OdDbDatabasePtr src = readAny(path);
  auto tables = tablesOf(*src);
  ASSERT_EQ(tables.size(), 1u);
  auto table = src->getOdDbObjectId(tables[0].handle).openAs<OdDbTable>(OdDb::kForWrite);
  ASSERT_TRUE(table);
  OdDbTable& t = *table;
  std::vector<C> cells = t.queryCells();
  ASSERT_GE(cells.size(), std::size(cases) * 2);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    C& c = cells[i * 2 + 1];  // the text cells keep the flags they have
    c.hasOverrides = true;
    c.overrideFlags |= cases[i].flags;
    cases[i].set(c);
  }
  OdDbTableOverrides o;
  o.flags = 0x8 | 0x10 | 0x700000;
  o.horizontalMargin = 0.75, o.verticalMargin = 1.25, o.rowHeight = {6.0, 4.5, 3.0};
  t.changeOverrides(o);
  // A cell without a text height of its own has its row's: the title, the header, then
  // data rows. The copy gives it the row's, as the author's program does.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::size_t row = i / static_cast<std::size_t>(t.queryNumColumns());
    const double height = o.rowHeight[std::min<std::size_t>(row, 2)];
    if (!(cells[i].overrideFlags & C::kTextHeight)) {
      cells[i].overrideFlags |= C::kTextHeight, cells[i].hasOverrides = true, cells[i].textHeight = height;
    }
  }
  t.changeCells(cells);
  ASSERT_TRUE(zdwg::dwgWritesTableCells(t, zdwg::DwgVer::R2010));
  OdDwgWriteReport rep;
  auto bytes = save(*src, OdDb::vAC1024, rep);
  OdDbDatabasePtr copy = odDwgReadDatabase(bytes.data(), bytes.size());
  auto back = OdSmartPtr<OdDbTable>::tryCast(copy->getOdDbObjectId(tables[0].handle).openObject());
  ASSERT_TRUE(back);
  expectSameTableOverrides(t, *back);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(i % 2 && i / 2 < std::size(cases) ? cases[i / 2].what : "a cell as read");
    expectSameOverrides(cells[i], back->queryCells()[i], ~0);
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
        if (!(v >= OdDb::vAC1024 || src->queryOriginalFileVersion() >= OdDb::vAC1024))
          EXPECT_EQ(t.table->queryOverrides(), back->queryOverrides());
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
