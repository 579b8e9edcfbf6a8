// Regenerations that would not end: blocks inserting the next one twice, level after
// level, stop at the bound and say so; a regeneration asked to stop stops. Regenerations
// that write into the room of the list they replace make what a fresh one makes.
#include <gtest/gtest.h>

#include <string>

#include "Drawing.h"
#include "OdGiVectorizer.h"
#include "SameLists.h"

namespace {

using namespace kitrender_test;

// Blocks LEVEL0..LEVEL<depth-1>, each a line and two references to the next; one reference
// to LEVEL0 in model space.
void fanOut(Drawing& d, int depth) {
  std::vector<OdDbObjectId> ids;
  for (int k = 0; k < depth; ++k) {
    auto blk = OdDbBlockTableRecord::createObject();
    blk->changeName(OdString("LEVEL" + std::to_string(k)));
    ids.push_back(open<OdDbBlockTable>(d.db->queryBlockTableId())->add(blk));
  }
  for (int k = 0; k < depth; ++k) {
    d.line({0, 0, 0}, {1, 1, 0}, 1 + k % 7, ids[std::size_t(k)]);
    if (k + 1 == depth) continue;
    for (int j = 0; j < 2; ++j) {
      auto r = OdDbBlockReference::createObject();
      r->changeBlockTableRecord(ids[std::size_t(k) + 1]);
      r->changePosition({j * 0.5, 0.1 * k, 0});
      d.add(r, ids[std::size_t(k)]);
    }
  }
  auto r = OdDbBlockReference::createObject();
  r->changeBlockTableRecord(ids[0]);
  d.add(r);
}

TEST(Regeneration, FanOutStopsAtTheBoundAndShowsWhatItDrew) {
  Drawing d;
  fanOut(d, 40);
  d.render(400, 300);
  OdGsModelPtr model = d.helper->queryGsModel();
  EXPECT_EQ(model->takeStop(), OdGiDisplayList::Stop::kBound);
  EXPECT_EQ(model->takeStop(), OdGiDisplayList::Stop::kNone);  // said once
  OdGiDisplayListPtr dl = model->displayList(odgiKeyOf(d.db->queryModelSpaceId()));
  EXPECT_LE(dl->prims.size(), OdGiVectorizeOptions().maxEntityDraws);
  EXPECT_GT(dl->prims.size(), 1000u);
  EXPECT_GT(d.countNot(0), 100);
}

TEST(Regeneration, BoundCountsEveryDrawOfAnEntity) {
  struct Case {
    int depth;
    std::size_t bound;
    OdGiDisplayList::Stop want;
  };
  // Depth 10 draws 2^10 - 1 lines through 2^10 - 2 references: 2046 entity draws.
  const Case cases[] = {{10, 2046, OdGiDisplayList::Stop::kNone},
                        {10, 2045, OdGiDisplayList::Stop::kBound},
                        {10, 100, OdGiDisplayList::Stop::kBound}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound);
    Drawing d;
    fanOut(d, c.depth);
    OdGiVectorizeOptions opt;
    opt.maxEntityDraws = c.bound;
    OdGiVectorizer v(d.db.get(), nullptr, opt);
    OdGiDisplayListPtr dl = v.vectorizeBlock(d.db->queryModelSpaceId());
    EXPECT_EQ(dl->stopped, c.want);
    if (c.want == OdGiDisplayList::Stop::kNone) EXPECT_EQ(dl->prims.size(), 1023u);
    else EXPECT_LT(dl->prims.size(), c.bound);
  }
}

// A context that asks the regeneration to stop as soon as it is asked.
struct StoppingContext : OdGiContextForDbDatabase {
  mutable int asked = 0;
  bool regenAbort() const override { return ++asked > 0; }
};

TEST(Regeneration, ContextAskingToStopCancelsIt) {
  Drawing d;
  fanOut(d, 40);
  StoppingContext ctx;
  ctx.addRef();
  ctx.attachDatabase(d.db.get());
  OdSmartPtr<OdGsQtDevice> dev(new OdGsQtDevice(true));
  OdGsLayoutHelperPtr helper = OdGsLayoutHelper::createForActiveLayout(dev, &ctx);
  helper->resizeOutput(OdGsDCRect(0, 200, 100, 0));
  helper->redrawViews();
  EXPECT_EQ(ctx.asked, 1);
  EXPECT_EQ(helper->queryGsModel()->takeStop(), OdGiDisplayList::Stop::kCancelled);
  OdGiDisplayListPtr dl = helper->queryGsModel()->displayList(odgiKeyOf(d.db->queryModelSpaceId()));
  // Asked after the first 4096 entities.
  EXPECT_LE(dl->prims.size(), 4096u);
  EXPECT_GT(dl->prims.size(), 1000u);
}

TEST(Regeneration, OrdinaryDrawingIsComplete) {
  Drawing d;
  for (int i = 0; i < 100; ++i) d.line({0, double(i), 0}, {10, double(i), 0});
  d.render(100, 100);
  EXPECT_EQ(d.helper->queryGsModel()->takeStop(), OdGiDisplayList::Stop::kNone);
}

// n of each thing lists hold many of, from x on: lines, circles, arcs, text, polylines with
// a bulge, and references to a block of a few of them.
void busyDrawing(Drawing& d, int n, double x) {
  auto blk = OdDbBlockTableRecord::createObject();
  blk->changeName(OdString("PART"));
  const OdDbObjectId part = open<OdDbBlockTable>(d.db->queryBlockTableId())->add(blk);
  d.line({0, 0, 0}, {1, 0.5, 0}, 256, part);
  auto ring = OdDbCircle::createObject();
  ring->changeRadius(0.3);
  d.add(ring, part);
  for (int i = 0; i < n; ++i) {
    const double at = x + i * 3.0;
    d.line({at, 0, 0}, {at + 2, 1, 0}, 1 + i % 7);
    auto c = OdDbCircle::createObject();
    c->changeCenter({at, 4, 0});
    c->changeRadius(0.5 + i % 3);
    d.add(c);
    auto a = OdDbArc::createObject();
    a->changeCenter({at, 8, 0});
    a->changeRadius(1);
    a->changeStartAngle(0.1 * (i % 5));
    a->changeEndAngle(2.5);
    d.add(a);
    auto t = OdDbText::createObject();
    t->changePosition({at, 12, 0});
    t->changeHeight(0.8);
    t->changeTextString(OdString("T" + std::to_string(i) + (i % 4 ? "" : " a longer label")));
    d.add(t);
    auto p = OdDbPolyline::createObject();
    p->changeVertices({{{at, 16}}, {{at + 2, 16}, 0, 0, 0.4}, {{at + 2, 18}}});
    d.add(p);
    auto r = OdDbBlockReference::createObject();
    r->changeBlockTableRecord(part);
    r->changePosition({at, 20, 0});
    r->changeRotation(0.3 * (i % 3));
    d.add(r);
  }
}

// A regeneration writes into the arrays of the list it replaces: what it makes is what a
// fresh vectorizer makes, whatever the dropped list held and however much room is made.
TEST(Regeneration, ListsMadeInTheRoomOfDroppedOnesAreFresh) {
  Drawing big, small;
  busyDrawing(big, 300, 0);
  busyDrawing(small, 40, 5);
  const OdDbObjectId space = small.db->queryModelSpaceId();
  OdGiDisplayListPtr fresh = OdGiVectorizer(small.db.get(), nullptr).vectorizeBlock(space);
  const OdGiListSizes sizes = fresh->sizes();
  struct Case {
    const char* what;
    bool reuse;
    OdGiListSizes room;
  };
  const Case cases[] = {
      {"a larger list's room", true, {}},
      {"a larger list's room and too little", true, {1, 1, 1, 1, 1, 1}},
      {"room as last time", false, sizes},
      {"room for ten times as much", false,
       {sizes.prims * 10, sizes.points * 10, sizes.doubles * 10, sizes.ints * 10, sizes.texts * 10, sizes.groups * 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OdGiVectorizeOptions opt;
    if (c.reuse) {
      opt.reuse = OdGiVectorizer(big.db.get(), nullptr).vectorizeBlock(big.db->queryModelSpaceId());
      ASSERT_GT(opt.reuse->prims.size(), 2 * sizes.prims);
    }
    opt.room = c.room;
    OdGiDisplayListPtr made = OdGiVectorizer(small.db.get(), nullptr, opt).vectorizeBlock(space);
    expectSameLists(*fresh, *made);
  }
  // Through the graphics cache (with the device's fonts), regenerated again and again.
  small.render(300, 200);
  OdGsModelPtr model = small.helper->queryGsModel();
  OdGiDisplayListPtr withFonts = OdGiVectorizer(small.db.get(), small.dev->defaultFontResolver()).vectorizeBlock(space);
  for (int k = 0; k < 3; ++k) {
    model->invalidate();
    expectSameLists(*withFonts, *model->displayList(odgiKeyOf(space)));
  }
}

// A list that is still held somewhere when the cache drops it stays as it was: the next
// regeneration makes its own.
TEST(Regeneration, ListStillHeldIsLeftAsItWas) {
  Drawing d;
  busyDrawing(d, 50, 0);
  d.render(300, 200);
  OdGsModelPtr model = d.helper->queryGsModel();
  const std::uint64_t key = odgiKeyOf(d.db->queryModelSpaceId());
  OdGiDisplayListPtr held = model->displayList(key);
  const std::vector<OdGiPrim> prims = held->prims;
  const std::vector<OdGePoint3d> points = held->points;
  model->invalidate();
  d.line({-5, -5, 0}, {-4, -4, 0});
  OdGiDisplayListPtr next = model->displayList(key);
  EXPECT_NE(next.get(), held.get());
  EXPECT_EQ(next->prims.size(), prims.size() + 1);
  ASSERT_EQ(held->prims.size(), prims.size());
  EXPECT_TRUE(std::equal(prims.begin(), prims.end(), held->prims.begin(), [](const OdGiPrim& a, const OdGiPrim& b) {
    return a.kind == b.kind && a.pts == b.pts && a.npts == b.npts && a.aux == b.aux && a.color == b.color;
  }));
  EXPECT_TRUE(points == held->points);
}

}  // namespace
