// Regenerations that would not end: blocks inserting the next one twice, level after
// level, stop at the bound and say so; a regeneration asked to stop stops.
#include <gtest/gtest.h>

#include "Drawing.h"
#include "OdGiVectorizer.h"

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

}  // namespace
