// Files that other programs write with values and references a reader must get past: DXF
// drawings made with ezdxf (tests/kit_render/fixtures/make_fixtures.py) and a DWG sample.
// Each opens, says what it left out, and draws what it should.
#include <gtest/gtest.h>

#include <filesystem>

#include "Drawing.h"
#include "ExHostAppServices.h"

using namespace kitrender_test;
namespace fs = std::filesystem;

namespace {

fs::path fixture(const char* name) { return fs::path(ZARVIK_SOURCE_DIR) / "tests/kit_render/fixtures" / name; }

// Pixels of one palette colour (ACI) on a black background.
int pixelsOf(const Drawing& d, int aci) {
  const ODCOLORREF c = paletteForBackground(0)[aci];
  const QRgb want = qRgb(ODGETRED(c), ODGETGREEN(c), ODGETBLUE(c)) & 0xFFFFFF;
  const QImage& img = d.dev->image();
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == want) ++n;
  return n;
}

}  // namespace

TEST(AwkwardDxf, OpensSaysWhatItLeftOutAndDraws) {
  struct Case {
    const char* file;
    int valuesLeftOut, referencesLeftOut;
    bool savedView;               // drawn as the drawing's saved view says, not zoomed to its extents
    std::vector<int> shown;       // colours that must show
    std::vector<int> notShown;    // colours that must not
  };
  const Case cases[] = {
      // *Active: target (6, 4.5, -6.89), centre relative to it; the line at the origin lies outside.
      {"saved_view_target_z.dxf", 0, 0, true, {1, 3}, {2}},
      // Out of range in $EXTMIN and a line's end, "nan" as a circle's radius, "-inf" as a text's angle.
      {"bad_values.dxf", 4, 0, false, {1, 2, 3}, {}},
      // Block A inserts itself and B, B inserts A: the two references that close a loop go.
      {"self_referencing_block.dxf", 0, 2, false, {1, 2, 3}, {}},
  };
  ExHostAppServices host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    OdDbDatabasePtr db;
    ASSERT_NO_THROW(db = host.readDrawingFile(OdString(fixture(c.file).string())));
    const OdDbReadReport& rep = db->queryReadReport();
    EXPECT_EQ(rep.valuesRepaired, c.valuesLeftOut);
    EXPECT_EQ(rep.referencesSkipped, c.referencesLeftOut);
    EXPECT_EQ(rep.incomplete(), c.valuesLeftOut + c.referencesLeftOut > 0);
    Drawing d;
    d.db = db;
    d.render(800, 500, 0, !c.savedView);
    for (int aci : c.shown) EXPECT_GT(pixelsOf(d, aci), 20) << "colour " << aci;
    for (int aci : c.notShown) EXPECT_EQ(pixelsOf(d, aci), 0) << "colour " << aci;
    OdGeExtents3d e = d.helper->worldExtents();
    EXPECT_TRUE(e.isValidExtents());
    EXPECT_LT(e.maxPoint().x - e.minPoint().x, 1e7);
  }
}

// A writer that stores a plot style handle its flags call by layer: the one block reference
// of model space still names its block, which draws, here and in the layout's viewport.
TEST(AwkwardDwg, ReferenceAfterASurplusHandleKeepsItsBlock) {
  const fs::path file = fs::path(ZARVIK_FIXTURES_DIR) / "drawings/dwg/colorspace_block_2018.dwg";
  if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
  ExHostAppServices host;
  OdDbDatabasePtr db = host.readDrawingFile(OdString(file.string()));
  auto ms = db->queryModelSpaceId().openAs<OdDbBlockTableRecord>(OdDb::kForRead);
  ASSERT_EQ(ms->queryEntityIds().size(), 1u);
  auto ref = OdSmartPtr<OdDbBlockReference>::cast(ms->queryEntityIds()[0].openObject());
  auto block = OdSmartPtr<OdDbBlockTableRecord>::tryCast(ref->queryBlockTableRecord().openObject());
  ASSERT_TRUE(block);
  EXPECT_EQ(block->queryName().toUtf8(), "ad88550c-27d1-4447-9dc0-13d2c9bc9270");
  EXPECT_GT(block->queryEntityIds().size(), 1000u);
  // The viewports of the layout keep their visual style where it belongs.
  auto ps = db->queryPaperSpaceId().openAs<OdDbBlockTableRecord>(OdDb::kForRead);
  for (const OdDbObjectId& id : ps->queryEntityIds())
    if (auto vp = OdSmartPtr<OdDbViewport>::tryCast(id.openObject())) {
      EXPECT_EQ(vp->queryVisualStyleId().getHandle(), OdDbHandle(0x42A));
      EXPECT_TRUE(vp->queryShadePlotId().isNull());
    }
  db->switchCurrentLayout(OdString("Model"));
  Drawing d;
  d.db = db;
  d.render(800, 500);
  OdGeExtents3d e = d.helper->worldExtents();
  ASSERT_TRUE(e.isValidExtents());
  EXPECT_LT(e.maxPoint().x - e.minPoint().x, 1e3);
  EXPECT_GT(d.countNot(0), 2000);
}
