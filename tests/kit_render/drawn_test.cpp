// What real drawings need to come out whole and at the right size: extents of what is
// drawn, endless lines, multileader frames, meshes, the paper sheet, smooth lines on
// screen and culling of whole entities.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Drawing.h"
#include "OdAbstractViewPE.h"
#include "OdGiVectorizer.h"

namespace {

using namespace kitrender_test;

OdGeExtents3d extentsOf(const OdDbEntity& e) {
  OdGiDisplayList dl;
  OdGiVectorizer v(nullptr, nullptr);
  v.vectorizeEntity(&e, dl);
  dl.finish();
  return dl.extents();
}

void expectBox(const OdGeExtents3d& e, double x0, double y0, double x1, double y1) {
  ASSERT_TRUE(e.isValidExtents());
  EXPECT_NEAR(e.minPoint().x, x0, 1e-9);
  EXPECT_NEAR(e.minPoint().y, y0, 1e-9);
  EXPECT_NEAR(e.maxPoint().x, x1, 1e-9);
  EXPECT_NEAR(e.maxPoint().y, y1, 1e-9);
}

TEST(KitExtents, ArcsCountByTheirSweep) {
  struct Case {
    double start, end;  // degrees
    double x0, y0, x1, y1;
  };
  const double c10 = 10 * std::cos(10 * OdPI / 180), s10 = 10 * std::sin(10 * OdPI / 180);
  const Case cases[] = {
      {0, 90, 0, 0, 10, 10},           // a quarter: not the whole circle's box
      {350, 10, c10, -s10, 10, s10},   // through angle 0: its rightmost point counts
      {45, 135, -10 * std::sqrt(0.5), 10 * std::sqrt(0.5), 10 * std::sqrt(0.5), 10},
      {0, 360, -10, -10, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    auto a = OdDbArc::createObject();
    a->changeRadius(10);
    a->changeStartAngle(c.start * OdPI / 180);
    a->changeEndAngle(c.end * OdPI / 180);
    expectBox(extentsOf(*a), c.x0, c.y0, c.x1, c.y1);
  }
  // An elliptic arc of a quarter turn, turned by 90 degrees.
  auto el = OdDbEllipse::createObject();
  el->changeMajorAxis({0, 10, 0});
  el->changeRadiusRatio(0.5);
  el->changeStartParam(0);
  el->changeEndParam(OdPI2);
  expectBox(extentsOf(*el), -5, 0, 0, 10);
}

// Arcs and circles keep their centre as the files store it, in the entity's own
// coordinate system: mirrored geometry (extrusion 0,0,-1) has its x turned, a tilted
// extrusion takes the centre into its plane.
TEST(KitExtents, ArcsAndCirclesAreDrawnAboutTheirCentreInTheirOwnPlane) {
  auto circle = OdDbCircle::createObject();
  circle->changeCenter({10, 5, 2});
  circle->changeRadius(1);
  circle->changeNormal({0, 0, -1});
  expectBox(extentsOf(*circle), -11, 4, -9, 6);
  EXPECT_NEAR(extentsOf(*circle).minPoint().z, -2, 1e-9);
  auto arc = OdDbArc::createObject();
  arc->changeCenter({10, 5, 2});
  arc->changeRadius(1);
  arc->changeStartAngle(0);
  arc->changeEndAngle(OdPI2);
  arc->changeNormal({0, 0, -1});
  // A quarter from the OCS x axis (world -x) to its y axis (world +y).
  expectBox(extentsOf(*arc), -11, 5, -10, 6);
  const OdGeVector3d tilted(0.3, -0.4, std::sqrt(0.75));
  circle->changeNormal(tilted);
  const OdGePoint3d centre = OdGeMatrix3d::planeToWorld(tilted) * OdGePoint3d(10, 5, 2);
  const OdGeExtents3d e = extentsOf(*circle);
  EXPECT_NEAR((e.minPoint().x + e.maxPoint().x) / 2, centre.x, 1e-6);
  EXPECT_NEAR((e.minPoint().y + e.maxPoint().y) / 2, centre.y, 1e-6);
  EXPECT_NEAR((e.minPoint().z + e.maxPoint().z) / 2, centre.z, 1e-6);
}

TEST(KitExtents, HiddenLayersAndInvisibleEntitiesDoNotCount) {
  Drawing d;
  d.line({0, 0, 0}, {10, 10, 0});
  OdDbObjectId off = d.layer("OFF", true);
  OdDbObjectId frozen = d.layer("FROZEN", false);
  open<OdDbLayerTableRecord>(frozen)->changeFrozen(true);
  for (auto [layer, x] : {std::pair{off, 1000.0}, std::pair{frozen, -1000.0}}) {
    auto l = OdDbLine::createObject();
    l->changeStartPoint({x, x, 0});
    l->changeEndPoint({x + 1, x, 0});
    l->changeLayerId(layer);
    d.add(l);
  }
  auto hidden = OdDbCircle::createObject();
  hidden->changeCenter({0, 500, 0});
  hidden->changeRadius(1);
  hidden->changeVisibility(OdDb::kInvisible);
  d.add(hidden);
  // A block reference on the frozen layer hides all it draws, whatever the layers inside.
  auto blk = OdDbBlockTableRecord::createObject();
  blk->changeName(OdString("FAR"));
  OdDbObjectId blkId = open<OdDbBlockTable>(d.db->queryBlockTableId())->add(blk);
  d.line({0, 0, 0}, {1, 1, 0}, 1, blkId);
  auto ref = OdDbBlockReference::createObject();
  ref->changeBlockTableRecord(blkId);
  ref->changePosition({0, -800, 0});
  ref->changeLayerId(frozen);
  d.add(ref);

  d.render(200, 200);
  expectBox(d.helper->worldExtents(), 0, 0, 10, 10);
  // The view is fitted to them: the line spans the picture.
  EXPECT_TRUE(litNear(d, 100, 100));
  EXPECT_TRUE(litNear(d, 3, 196));
  // Switched on, the layer counts again.
  open<OdDbLayerTableRecord>(off)->changeOff(false);
  expectBox(d.helper->worldExtents(), 0, 0, 1001, 1000);
}

TEST(KitRender, EndlessLinesReachTheEdgesAtAnyZoom) {
  Drawing d;
  d.line({-5, -5, 0}, {5, 5, 0});
  auto xl = OdDbXline::createObject();
  xl->changeBasePoint({0, 0, 0});
  xl->changeUnitDir({1, 0, 0});
  d.add(xl);
  auto ray = OdDbRay::createObject();
  ray->changeBasePoint({0, 0, 0});
  ray->changeUnitDir({0, 1, 0});
  ray->changeColor(OdCmColor::fromIndex(1));
  d.add(ray);
  d.render(201, 201);
  EXPECT_EQ(d.helper->worldExtents().maxPoint().x, 5);  // endless lines do not count
  OdGsViewPtr v = d.helper->viewAtIndex(0);
  for (double zoom : {1.0, 1e-5, 1e-14, 1e6}) {  // the view 10^-5 to 10^15 units wide
    SCOPED_TRACE(zoom);
    d.helper->zoomExtents();
    v->zoomByFactor(zoom);
    d.helper->redrawViews();
    OdGePoint3d o = v->worldToPixel(OdGePoint3d(0, 0, 0));
    int row = int(o.y), col = int(o.x);
    EXPECT_TRUE(litNear(d, 1, row));
    EXPECT_TRUE(litNear(d, 199, row));
    EXPECT_TRUE(litNear(d, col, 1, 0) && d.at(col, 1) == 0xFF0000u);
    EXPECT_FALSE(litNear(d, col, 195) && d.at(col, 195) == 0xFF0000u);  // a ray goes one way only
  }
}

TEST(KitRender, MultileaderFrameSurroundsItsText) {
  auto drawn = [](bool frame) {
    Drawing d;
    auto ml = OdDbMLeader::createObject();
    ml->changeContentType(2);
    ml->changeTextContents(OdString("MULTILEADER"));
    ml->changeTextHeight(2.5);
    ml->changeTextLocation({50, 20, 0});
    ml->changeTextAttachment(OdDb::kTopCenter);
    ml->changeLandingGap(1);
    ml->changeEnableFrameText(frame);
    OdDbMLeaderRoot root;
    root.connectionPoint = {30, 18, 0};
    root.direction = {1, 0, 0};
    OdDbMLeaderLine line;
    line.vertices = {{0, 0, 0}};
    root.lines.push_back(line);
    ml->changeLeaders({root});
    d.add(ml);
    d.render(400, 200);
    return d.dev->image().copy();
  };
  QImage plain = drawn(false), framed = drawn(true);
  // The framed picture has a top edge above the text (top-centre attachment at y = 20,
  // one landing gap above it) which the plain one lacks, across the middle of the text.
  int above = 0;
  for (int y = 0; y < framed.height(); ++y)
    for (int x = 0; x < framed.width(); ++x)
      if ((framed.pixel(x, y) & 0xFFFFFF) != 0 && (plain.pixel(x, y) & 0xFFFFFF) == 0) ++above;
  EXPECT_GT(above, 100);
}

TEST(KitRender, MeshDrawsItsControlMeshOnce) {
  Drawing d;
  auto mesh = OdDbSubDMesh::createObject();
  mesh->changeVertices({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {20, 0, 0}, {20, 10, 0}});
  // Two quads sharing an edge, a face naming a vertex that is not there (skipped), and a
  // count past the list's end (ends the list).
  mesh->changeFaceList({4, 0, 1, 2, 3, 4, 1, 4, 5, 2, 3, 0, 1, 99, 7, 0, 1});
  d.add(mesh);
  OdGiDisplayList dl;
  OdGiVectorizer v(d.db.get(), nullptr);
  v.vectorizeEntity(mesh.get(), dl);
  std::size_t lines = 0;
  for (const auto& p : dl.prims) lines += p.kind == OdGiPrimKind::kPolyline;
  EXPECT_EQ(lines, 7u);  // 4 + 4 edges, the shared one once, and the good edge of the broken face
  EXPECT_EQ(dl.faces.size(), 2u);
  d.render(300, 160);
  OdGsViewPtr view = d.helper->viewAtIndex(0);
  for (OdGePoint3d p : {OdGePoint3d(10, 5, 0), OdGePoint3d(5, 10, 0), OdGePoint3d(15, 0, 0), OdGePoint3d(20, 5, 0)}) {
    OdGePoint3d q = view->worldToPixel(p);
    EXPECT_TRUE(litNear(d, int(q.x), int(q.y))) << p.x << " " << p.y;
  }
  OdGePoint3d inside = view->worldToPixel(OdGePoint3d(5, 5, 0));
  EXPECT_FALSE(litNear(d, int(inside.x), int(inside.y)));
}

TEST(KitLayout, SheetFollowsMarginsPlotOriginAndCentring) {
  struct Case {
    const char* what;
    int rotation;
    double ox, oy;
    bool centred;
    double x0, y0;  // sheet corner in paper units (millimetres)
  };
  const Case cases[] = {
      {"margins only", 0, 0, 0, false, -10, -20},
      {"plot origin moves paper space on the sheet", 0, 15, 5, false, -25, -25},
      // Printable area 277 x 170 with its middle at (148.5, 105) of the sheet; the limits'
      // middle (50, 40) goes there.
      {"centred", 0, 99, 99, true, -98.5, -65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto layout = OdDbLayout::createObject();
    layout->changePaperSize({297, 210});
    layout->changePaperUnits(1);
    layout->changeRotation(c.rotation);
    layout->changeLeftMargin(10);
    layout->changeRightMargin(10);
    layout->changeBottomMargin(20);
    layout->changeTopMargin(20);
    layout->changePlotOrigin({c.ox, c.oy});
    layout->changeCentered(c.centred);
    layout->changePlotType(OdDbPlotSettings::kLayout);
    layout->changeLimitsMin({0, 0});
    layout->changeLimitsMax({100, 80});
    OdGePoint2d a, b;
    ASSERT_TRUE(odgsSheetOfLayout(*layout, a, b));
    EXPECT_NEAR(a.x, c.x0, 1e-9);
    EXPECT_NEAR(a.y, c.y0, 1e-9);
    EXPECT_NEAR(b.x - a.x, 297, 1e-9);
    EXPECT_NEAR(b.y - a.y, 210, 1e-9);
  }
}

TEST(KitRender, ScreenDeviceDrawsSmoothLinesTheBitmapDeviceSharpOnes) {
  auto shades = [](bool screen) {
    Drawing d;
    d.screen = screen;
    d.line({0, 0, 0}, {100, 37, 0}, 7);
    d.render(204, 80);
    std::set<QRgb> grey;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 204; ++x) grey.insert(d.at(x, y));
    return grey.size();
  };
  EXPECT_EQ(shades(false), 2u);  // background and white
  EXPECT_GT(shades(true), 10u);  // coverage in between along the slope
}

TEST(KitRender, BlockReferencesOutOfSightAreCulledWholeAndTheRestDrawsAlike) {
  Drawing d;
  auto blk = OdDbBlockTableRecord::createObject();
  blk->changeName(OdString("DESK"));
  OdDbObjectId blkId = open<OdDbBlockTable>(d.db->queryBlockTableId())->add(blk);
  d.line({-1, -1, 0}, {1, 1, 0}, 2, blkId);
  d.line({-1, 1, 0}, {1, -1, 0}, 3, blkId);
  auto c = OdDbCircle::createObject();
  c->changeRadius(0.8);
  d.add(c, blkId);
  // Scattered: no run of primitives is near in the drawing, as in real files.
  std::uint32_t r = 7;
  for (int i = 0; i < 400; ++i) {
    r = r * 1664525u + 1013904223u;
    auto ref = OdDbBlockReference::createObject();
    ref->changeBlockTableRecord(blkId);
    ref->changePosition({double(r % 97) * 3, double((r >> 8) % 89) * 3, 0});
    d.add(ref);
  }
  d.render(400, 400);
  OdGsViewPtr v = d.helper->viewAtIndex(0);
  v->zoomByFactor(8);
  d.helper->redrawViews();
  EXPECT_GT(d.dev->lastStats().groupsCulled, 300u);
  QImage culled = d.dev->image().copy();
  // Without the groups every primitive is tested on its own: the same picture.
  auto dl = d.helper->queryGsModel()->displayList(odgiKeyOf(d.db->queryModelSpaceId()));
  ASSERT_FALSE(dl->groups.empty());
  dl->groups.clear();
  d.helper->redrawViews();
  EXPECT_EQ(d.dev->lastStats().groupsCulled, 0u);
  EXPECT_TRUE(culled == d.dev->image());
}

TEST(KitRender, ModelSpaceOfOneBlockReferenceDrawsWhole) {
  // The whole drawing inside one block of a thousand entities, referenced once; some
  // programs store a depth scale of 0 for such flat drawings.
  for (double depth : {1.0, 0.0}) {
    SCOPED_TRACE(depth);
    Drawing d;
    auto blk = OdDbBlockTableRecord::createObject();
    blk->changeName(OdString("PLAN"));
    blk->changeOrigin({100, 100, 0});
    OdDbObjectId blkId = open<OdDbBlockTable>(d.db->queryBlockTableId())->add(blk);
    for (int i = 0; i < 1000; ++i) d.line({100.0 + i % 40, 100.0 + i / 40 * 2, 0}, {100.5 + i % 40, 100.0 + i / 40 * 2, 0}, 4, blkId);
    auto ref = OdDbBlockReference::createObject();
    ref->changeBlockTableRecord(blkId);
    ref->changePosition({0, 0, 0});
    ref->changeScaleFactors({2, 2, depth});
    d.add(ref);
    d.render(200, 200);
    expectBox(d.helper->worldExtents(), 0, 0, 79, 96);
    EXPECT_GT(d.countNot(0), 1500);
  }
}

}  // namespace
