// Blocks drawn once and placed by each reference: the display list is the one drawing
// every reference entity by entity makes, field by field, whatever the references do
// (by-block traits, layers, attributes, nesting, arrays, mirrors, odd scales, bounds).
#include <gtest/gtest.h>

#include <cstring>

#include "Drawing.h"
#include "FixtureDrawings.h"
#include "SameLists.h"
#include "OdGiVectorizer.h"

namespace {

using namespace kitrender_test;

// The block drawn entity by entity for every reference, and shared; how many references
// placed a shared drawing.
std::size_t compareSharing(OdDbDatabase* db, const OdDbObjectId& block, OdGiVectorizeOptions opt = {}) {
  opt.shareBlocks = false;
  OdGiVectorizer one(db, nullptr, opt);
  OdGiDisplayListPtr each = one.vectorizeBlock(block);
  opt.shareBlocks = true;
  OdGiVectorizer two(db, nullptr, opt);
  OdGiDisplayListPtr shared = two.vectorizeBlock(block);
  expectSameLists(*each, *shared);
  return two.placedReferences();
}

OdDbObjectId addBlock(Drawing& d, const char* name) {
  auto blk = OdDbBlockTableRecord::createObject();
  blk->changeName(OdString(name));
  return open<OdDbBlockTable>(d.db->queryBlockTableId())->add(blk);
}

OdSmartPtr<OdDbBlockReference> reference(const OdDbObjectId& block, OdGePoint3d at) {
  auto r = OdDbBlockReference::createObject();
  r->changeBlockTableRecord(block);
  r->changePosition(at);
  return r;
}

// A block of every kind of thing whose traits come from the reference, with a nested block
// (once placed, once as an array) that has some of its own.
struct PartDrawing : Drawing {
  OdDbObjectId part, bolt, dashed, layerA, layerB;
  PartDrawing() {
    auto lt = OdDbLinetypeTableRecord::createObject();
    lt->changeName(OdString("DASHED"));
    std::vector<OdDbLinetypeDash> dashes(2);
    dashes[0].length = 0.5;
    dashes[1].length = -0.25;
    lt->changeDashes(dashes);
    lt->changePatternLength(0.75);
    dashed = open<OdDbLinetypeTable>(db->queryLinetypeTableId())->add(lt);
    layerA = layer("A", false);
    layerB = layer("B", false);
    open<OdDbLayerTableRecord>(layerB)->changeColor(OdCmColor::fromIndex(3));

    bolt = addBlock(*this, "BOLT");
    auto c = OdDbCircle::createObject();
    c->changeCenter({0.5, 0.5, 0});
    c->changeRadius(0.4);
    c->changeLinetypeId(dashed);  // its dashes follow the scale of every level above
    add(c, bolt);
    auto bl = OdDbLine::createObject();
    bl->changeEndPoint({1, 0.2, 0});
    bl->changeColor(OdCmColor::byBlock());
    add(bl, bolt);

    part = addBlock(*this, "PART");
    auto l = OdDbLine::createObject();
    l->changeStartPoint({0, 0, 0});
    l->changeEndPoint({4, 1, 0});
    l->changeColor(OdCmColor::byBlock());
    l->changeLineWeight(OdDb::kLnWtByBlock);
    add(l, part);
    auto a = OdDbArc::createObject();
    a->changeCenter({2, 2, 0});
    a->changeRadius(1.5);
    a->changeStartAngle(0.3);
    a->changeEndAngle(2.8);
    a->changeLinetypeId(db->queryLinetypeByBlockId());
    add(a, part);
    auto onZero = OdDbCircle::createObject();  // layer 0: takes the reference's layer
    onZero->changeCenter({3, 3, 0});
    onZero->changeRadius(0.7);
    add(onZero, part);
    auto t = OdDbText::createObject();
    t->changePosition({0.2, 3.5, 0});
    t->changeHeight(0.3);
    t->changeTextString(OdString(u"PART 零件"));
    t->changeColor(OdCmColor::byBlock());
    add(t, part);
    auto m = OdDbMText::createObject();
    m->changeLocation({0.2, 5, 0});
    m->changeTextHeight(0.25);
    m->changeContents(OdString(u"{\\C1;two} lines\\Pof text"));
    add(m, part);
    auto h = OdDbHatch::createObject();
    h->changeGradient(true);
    h->changeSolidFill(true);
    h->changeGradientAngle(0.4);
    h->changeGradientColors({OdCmColor::fromRgb(0, 0, 255), OdCmColor::fromRgb(255, 0, 0)});
    OdDbHatchLoop loop;
    loop.type = 2 | 1;
    loop.vertices = {{5, 0}, {6, 0}, {6, 1}, {5, 1}};
    h->changeLoops({loop});
    add(h, part);
    auto solid = OdDbHatch::createObject();
    solid->changeSolidFill(true);
    solid->changeColor(OdCmColor::byBlock());
    OdDbHatchLoop outer, inner;
    outer.type = inner.type = 2 | 1;
    outer.vertices = {{7, 0}, {9, 0}, {9, 2}, {7, 2}};
    inner.vertices = {{7.5, 0.5}, {8.5, 0.5}, {8.5, 1.5}, {7.5, 1.5}};
    solid->changeLoops({outer, inner});
    add(solid, part);
    auto def = OdDbAttributeDefinition::createObject();
    def->changeTag(OdString("C"));
    def->changeTextString(OdString("CONST"));
    def->changeAttributeFlags(2);  // constant
    def->changePosition({0, -1, 0});
    def->changeHeight(0.2);
    add(def, part);
    auto nested = reference(bolt, {6, 3, 0});
    nested->changeRotation(0.5);
    nested->changeColor(OdCmColor::byBlock());
    add(nested, part);
    auto array = OdDbMInsertBlock::createObject();
    array->changeBlockTableRecord(bolt);
    array->changePosition({0, 6, 0});
    array->changeColumns(3);
    array->changeRows(2);
    array->changeColumnSpacing(1.2);
    array->changeRowSpacing(1.5);
    array->changeScaleFactors({0.5, 0.8, 1});
    add(array, part);
  }
  // A reference to PART with its attribute.
  void attributed(OdSmartPtr<OdDbBlockReference> r, const char* value) {
    auto at = OdDbAttribute::createObject();
    at->changeTag(OdString("TAG"));
    at->changeTextString(OdString(value));
    at->changePosition(r->queryPosition() + OdGeVector3d(0, -2, 0));
    at->changeHeight(0.4);
    r->changeAttributeIds({db->addOdDbObject(at)});
    add(r);
  }
};

TEST(BlockSharing, ReferencesOfEveryKindMakeTheListDrawnEntityByEntity) {
  PartDrawing d;
  struct Ref {
    int color;  // 0: by block
    int lineweight;
    bool onB, dashedLinetype;
    OdGeVector3d scale;
    double rotation;
    OdGeVector3d normal;
  };
  const OdGeVector3d up(0, 0, 1);
  const Ref refs[] = {
      {1, 25, false, false, {1, 1, 1}, 0, up},
      {2, 50, false, false, {1, 1, 1}, 0, up},
      {1, 25, true, true, {1, 1, 1}, 0, up},
      {256, OdDb::kLnWtByLayer, true, false, {1, 1, 1}, 0, up},
      {1, 25, false, false, {2, 2, 2}, 0, up},           // larger: dashes scale
      {1, 25, false, false, {2, 0.5, 1}, 0, up},         // not uniform
      {1, 25, false, false, {-1, 1, 1}, 0, up},          // mirrored
      {1, 25, false, false, {1, 1, 1}, 0.7, up},         // turned
      {4, 25, false, true, {1.5, -1.5, 1}, 2.1, {0.2, 0.1, 1}},  // all of it, in a tilted plane
  };
  int k = 0;
  for (const Ref& r : refs) {
    // Each kind of reference three times: drawn, made shared, placed.
    for (int copy = 0; copy < 3; ++copy, ++k) {
      auto ref = reference(d.part, {double(k % 6) * 15, double(k / 6) * 15, 0});
      ref->changeColor(r.color == 256 ? OdCmColor() : OdCmColor::fromIndex(r.color));
      ref->changeLineWeight(r.lineweight);
      if (r.onB) ref->changeLayerId(d.layerB);
      if (r.dashedLinetype) ref->changeLinetypeId(d.dashed);
      ref->changeScaleFactors(r.scale);
      ref->changeRotation(r.rotation);
      ref->changeNormal(r.normal);
      if (copy == 1) d.attributed(ref, "ATTR");
      else d.add(ref);
    }
  }
  auto array = OdDbMInsertBlock::createObject();
  array->changeBlockTableRecord(d.part);
  array->changePosition({0, -40, 0});
  array->changeColumns(4);
  array->changeRows(3);
  array->changeColumnSpacing(12);
  array->changeRowSpacing(12);
  array->changeRotation(0.2);
  array->changeColor(OdCmColor::fromIndex(6));
  d.add(array);
  const std::size_t placed = compareSharing(d.db.get(), d.db->queryModelSpaceId());
  // Most references placed a shared drawing: the second of each kind made it, the third placed it.
  EXPECT_GE(placed, 2u * std::size(refs) + 10u);
}

TEST(BlockSharing, BlocksThatCannotBeSharedAreDrawnEntityByEntity) {
  Drawing d;
  // Thickness, endless lines, a block that references itself; and nesting past the depth
  // bound, which is shared, among them.
  OdDbObjectId thick = addBlock(d, "THICK");
  auto c = OdDbCircle::createObject();
  c->changeRadius(1);
  c->changeThickness(2);
  d.add(c, thick);
  OdDbObjectId endless = addBlock(d, "ENDLESS");
  auto ray = OdDbRay::createObject();
  ray->changeBasePoint({0, 0, 0});
  ray->changeUnitDir({1, 1, 0});
  d.add(ray, endless);
  OdDbObjectId self = addBlock(d, "SELF");
  d.line({0, 0, 0}, {1, 0, 0}, 2, self);
  d.add(reference(self, {0, 1, 0}), self);
  std::vector<OdDbObjectId> chain;
  for (int k = 0; k < 30; ++k) chain.push_back(addBlock(d, ("DEEP" + std::to_string(k)).c_str()));
  for (int k = 0; k < 30; ++k) {
    d.line({0, 0, 0}, {1, double(k), 0}, 1 + k % 7, chain[std::size_t(k)]);
    if (k + 1 < 30) d.add(reference(chain[std::size_t(k) + 1], {0.1, 0, 0}), chain[std::size_t(k)]);
  }
  for (int k = 0; k < 4; ++k)
    for (const OdDbObjectId& b : {thick, endless, self, chain[0]}) d.add(reference(b, {double(k) * 5, 0, 0}));
  compareSharing(d.db.get(), d.db->queryModelSpaceId());
}

// Blocks inserting the next one twice, deeper than the depth bound: what lies past the bound
// is left out alike at every reference, so the blocks are shared all the same.
TEST(BlockSharing, NestingPastTheDepthBoundIsShared) {
  Drawing d;
  std::vector<OdDbObjectId> ids;
  for (int k = 0; k < 12; ++k) ids.push_back(addBlock(d, ("LEVEL" + std::to_string(k)).c_str()));
  for (int k = 0; k < 12; ++k) {
    d.line({0, 0, 0}, {1, 1, 0}, 1 + k % 7, ids[std::size_t(k)]);
    if (k + 1 < 12)
      for (int j = 0; j < 2; ++j) d.add(reference(ids[std::size_t(k) + 1], {j * 0.5, 0.1 * k, 0}), ids[std::size_t(k)]);
  }
  for (int j = 0; j < 2; ++j) d.add(reference(ids[0], {j * 3.0, 0, 0}));
  for (int depth : {3, 6, 9}) {
    for (std::size_t bound : {std::size_t(2'000'000), std::size_t(300)}) {
      SCOPED_TRACE(depth);
      SCOPED_TRACE(bound);
      OdGiVectorizeOptions opt;
      opt.maxBlockDepth = depth;
      opt.maxEntityDraws = bound;
      EXPECT_GT(compareSharing(d.db.get(), d.db->queryModelSpaceId(), opt), 0u);
    }
  }
}

// Blocks inserting the next one twice: the regeneration's bound stops both ways at the same
// entity, wherever the bound falls (inside a shared block's drawing too).
TEST(BlockSharing, BoundStopsAtTheSameEntity) {
  Drawing d;
  std::vector<OdDbObjectId> ids;
  for (int k = 0; k < 12; ++k) ids.push_back(addBlock(d, ("LEVEL" + std::to_string(k)).c_str()));
  for (int k = 0; k < 12; ++k) {
    d.line({0, 0, 0}, {1, 1, 0}, 1 + k % 7, ids[std::size_t(k)]);
    if (k + 1 == 12) continue;
    for (int j = 0; j < 2; ++j) d.add(reference(ids[std::size_t(k) + 1], {j * 0.5, 0.1 * k, 0}), ids[std::size_t(k)]);
  }
  for (int j = 0; j < 3; ++j) d.add(reference(ids[0], {j * 3.0, 0, 0}));
  for (std::size_t bound : {std::size_t(20000), std::size_t(3 * 8190), std::size_t(3 * 8190 - 1), std::size_t(12000),
                            std::size_t(8191), std::size_t(100)}) {
    SCOPED_TRACE(bound);
    OdGiVectorizeOptions opt;
    opt.maxEntityDraws = bound;
    compareSharing(d.db.get(), d.db->queryModelSpaceId(), opt);
  }
}

TEST(BlockSharing, FixtureDrawingsMakeTheSameLists) {
  int compared = 0;
  const bool any = forEachFixtureSpace([&](const OdDbDatabasePtr& db, const OdDbObjectId& id) {
    compareSharing(db.get(), id);
    ++compared;
  });
  if (!any) GTEST_SKIP() << "no fixtures at " << ZARVIK_FIXTURES_DIR;
  if (!compared) GTEST_SKIP() << "no fixture drawn";
  std::printf("  %d spaces compared\n", compared);
}

}  // namespace
