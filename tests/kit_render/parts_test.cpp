// Blocks drawn in parts on several threads: the joined list is the one a single thread
// makes, field by field (layers, linetypes and fonts numbered in the same order, face
// groups, block groups, bounds and all), on drawings that spread everything over the
// parts, on the fixtures, and where something keeps the drawing on one thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Drawing.h"
#include "FixtureDrawings.h"
#include "SameLists.h"
#include "OdGiVectorizer.h"

namespace {

using namespace kitrender_test;

// The block drawn on one thread and in parts on `threads`; both resolve fonts through the
// same resolver, so the fonts themselves must match too. Returns the list in parts and
// how many threads drew it.
OdGiDisplayListPtr compareParts(OdDbDatabase* db, const OdDbObjectId& block, OdGiVectorizeOptions opt = {},
                                int threads = 4, std::size_t* used = nullptr) {
  OdGiBoxFontResolver fonts;
  opt.threadsFrom = 2;
  opt.threads = 1;
  OdGiDisplayListPtr one = OdGiVectorizer(db, &fonts, opt).vectorizeBlock(block);
  opt.threads = threads;
  OdGiVectorizer v(db, &fonts, opt);
  OdGiDisplayListPtr parts = v.vectorizeBlock(block);
  if (used) *used = v.threadsUsed();
  expectSameLists(*one, *parts);
  EXPECT_TRUE(one->fonts == parts->fonts);
  for (std::size_t i = 0; i < std::min(one->linetypes.size(), parts->linetypes.size()); ++i)
    EXPECT_TRUE(one->linetypes[i].elements == parts->linetypes[i].elements) << "linetype " << i;
  // Extents by layer: with the second layer hidden.
  const std::vector<std::uint8_t> hide{0, 1};
  const OdGeExtents3d a = one->extents(hide, {}), b = parts->extents(hide, {});
  EXPECT_TRUE(a.minPoint() == b.minPoint() && a.maxPoint() == b.maxPoint());
  return parts;
}

OdDbObjectId addBlock(Drawing& d, const char* name) {
  auto blk = OdDbBlockTableRecord::createObject();
  blk->changeName(OdString(name));
  return open<OdDbBlockTable>(d.db->queryBlockTableId())->add(blk);
}

// Entities of most kinds on layers, linetypes (one with text, so with a font of its own) and
// blocks that each part meets for the first time at a different place, some extruded (faces,
// numbered groups), references with attributes, nested and arrayed, rotated and mirrored.
struct SpreadDrawing : Drawing {
  std::vector<OdDbObjectId> layers, linetypes;
  OdDbObjectId mark, frame;

  SpreadDrawing(int count) {
    for (int k = 0; k < 6; ++k) layers.push_back(layer(("L" + std::to_string(k)).c_str(), false));
    for (int k = 0; k < 3; ++k) {
      auto lt = OdDbLinetypeTableRecord::createObject();
      lt->changeName(OdString("DASH" + std::to_string(k)));
      std::vector<OdDbLinetypeDash> dashes(2);
      dashes[0].length = 0.5 + k;
      dashes[1].length = -0.25;
      if (k == 2) {
        dashes[1].complexType = 2;  // text in the gap
        dashes[1].text = OdString("GAS");
        dashes[1].scale = 0.2;
      }
      lt->changeDashes(dashes);
      lt->changePatternLength(0.75 + k);
      linetypes.push_back(open<OdDbLinetypeTable>(db->queryLinetypeTableId())->add(lt));
    }
    mark = addBlock(*this, "MARK");
    auto c = OdDbCircle::createObject();
    c->changeRadius(0.5);
    c->changeThickness(0.3);  // faces, a shading group of their own
    add(c, mark);
    auto l = OdDbLine::createObject();
    l->changeEndPoint({1, 1, 0});
    l->changeColor(OdCmColor::byBlock());
    l->changeLinetypeId(db->queryLinetypeByBlockId());
    add(l, mark);
    frame = addBlock(*this, "FRAME");
    auto t = OdDbText::createObject();
    t->changeTextString(OdString("F"));
    t->changeHeight(0.4);
    add(t, frame);
    auto inner = OdDbBlockReference::createObject();
    inner->changeBlockTableRecord(mark);
    inner->changePosition({2, 0, 0});
    inner->changeRotation(0.3);
    add(inner, frame);

    std::uint32_t rnd = 7;
    auto next = [&]() { return (rnd = rnd * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < count; ++i) {
      const double x = (i % 40) * 5.0, y = (i / 40) * 5.0;
      OdSmartPtr<OdDbEntity> e;
      switch (next() % 9) {
        case 0: {
          auto ln = OdDbLine::createObject();
          ln->changeStartPoint({x, y, 0});
          ln->changeEndPoint({x + 3, y + 1, 0});
          e = ln;
          break;
        }
        case 1: {
          auto a = OdDbArc::createObject();
          a->changeCenter({x, y, 0});
          a->changeRadius(1 + (i % 3));
          a->changeStartAngle(0.2);
          a->changeEndAngle(2.9);
          if (i % 4 == 0) a->changeThickness(1);
          e = a;
          break;
        }
        case 2: {
          auto p = OdDbPolyline::createObject();
          p->changeVertices({{{x, y}}, {{x + 2, y}, 0, 0, 0.5}, {{x + 2, y + 2}}});
          e = p;
          break;
        }
        case 3: {
          auto tx = OdDbText::createObject();
          tx->changePosition({x, y, 0});
          tx->changeHeight(0.5);
          tx->changeTextString(OdString("T" + std::to_string(i)));
          e = tx;
          break;
        }
        case 4: {
          auto m = OdDbMText::createObject();
          m->changeLocation({x, y, 0});
          m->changeTextHeight(0.3);
          m->changeContents(OdString(u"{\\C3;two}\\Plines"));
          e = m;
          break;
        }
        case 5:
        case 6: {
          auto r = OdDbBlockReference::createObject();
          r->changeBlockTableRecord(i % 2 ? mark : frame);
          r->changePosition({x, y, 0});
          r->changeRotation(0.1 * (i % 5));
          r->changeScaleFactors({i % 3 ? 1.0 : -1.0, 1, 1});
          if (i % 7 == 0) {
            auto at = OdDbAttribute::createObject();
            at->changeTag(OdString("N"));
            at->changeTextString(OdString(std::to_string(i)));
            at->changePosition({x, y - 1, 0});
            at->changeHeight(0.3);
            r->changeAttributeIds({db->addOdDbObject(at)});
          }
          e = r;
          break;
        }
        case 7: {
          auto el = OdDbEllipse::createObject();
          el->changeCenter({x, y, 0});
          el->changeMajorAxis({2, 0.5, 0});
          el->changeRadiusRatio(0.4);
          e = el;
          break;
        }
        default: {
          auto pt = OdDbPoint::createObject();
          pt->changePosition({x, y, 0});
          e = pt;
          break;
        }
      }
      // Layers and linetypes first met late in the drawing, so in parts after the first.
      e->changeLayerId(layers[std::min<std::size_t>(next() % 6, std::size_t(i * 6 / count))]);
      if (next() % 3 == 0) e->changeLinetypeId(linetypes[next() % 3]);
      e->changeColor(OdCmColor::fromIndex(1 + int(next() % 200)));
      add(e);
    }
  }
};

TEST(DrawnInParts, ListsOfManyKindsAreTheOneThreadList) {
  SpreadDrawing d(3000);
  for (int threads : {2, 3, 4, 7}) {
    SCOPED_TRACE(threads);
    std::size_t used = 0;
    OdGiDisplayListPtr l = compareParts(d.db.get(), d.db->queryModelSpaceId(), {}, threads, &used);
    EXPECT_EQ(used, std::size_t(threads));
    EXPECT_GE(l->layerKeys.size(), 7u);  // layer 0 and the six at least
    EXPECT_FALSE(l->faces.empty());
    EXPECT_GT(l->linetypes.size(), 3u);
  }
  // Blocks drawn entity by entity for every reference as well.
  OdGiVectorizeOptions each;
  each.shareBlocks = false;
  compareParts(d.db.get(), d.db->queryModelSpaceId(), each);
}

TEST(DrawnInParts, BoundsStopWhereOneThreadStops) {
  SpreadDrawing d(2000);
  struct Bound {
    std::size_t draws, prims;
  };
  // Met in the first part, in a later one, or only by the parts together.
  for (const Bound b : {Bound{100, 40'000'000}, Bound{1500, 40'000'000}, Bound{2'000'000, 900}, Bound{2'000'000, 3000}}) {
    OdGiVectorizeOptions opt;
    opt.maxEntityDraws = b.draws;
    opt.maxPrimitives = b.prims;
    OdGiDisplayListPtr l = compareParts(d.db.get(), d.db->queryModelSpaceId(), opt);
    EXPECT_EQ(l->stopped, OdGiDisplayList::Stop::kBound) << b.draws << " " << b.prims;
  }
}

TEST(DrawnInParts, EntitiesThatKeepToOneThreadStillMakeTheSameList) {
  SpreadDrawing d(400);
  // A hatch inside a block that only the last references reach, and one in model space.
  auto h = OdDbHatch::createObject();
  h->changeSolidFill(true);
  OdDbHatchLoop loop;
  loop.type = 2 | 1;
  loop.vertices = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  h->changeLoops({loop});
  d.add(h, d.frame);
  std::size_t used = 0;
  compareParts(d.db.get(), d.db->queryModelSpaceId(), {}, 4, &used);
  EXPECT_EQ(used, 1u);
  auto h2 = OdDbHatch::createObject();
  h2->changeSolidFill(true);
  h2->changeLoops({loop});
  d.add(h2);
  compareParts(d.db.get(), d.db->queryModelSpaceId(), {}, 4, &used);
  EXPECT_EQ(used, 1u);
}

// References to one block of lines, circles, arcs and text, as the regeneration bench draws.
void benchBlocks(Drawing& d, int references) {
  OdDbObjectId part = addBlock(d, "PART");
  for (int k = 0; k < 100; ++k) {
    const double x = (k % 10) * 0.1, y = (k / 10) * 0.1;
    if (k % 4 == 0) d.line({x, y, 0}, {x + 0.08, y + 0.05, 0}, 256, part);
    if (k % 4 == 1) {
      auto c = OdDbCircle::createObject();
      c->changeCenter({x + 0.04, y + 0.04, 0});
      c->changeRadius(0.03);
      d.add(c, part);
    }
    if (k % 4 == 2) {
      auto a = OdDbArc::createObject();
      a->changeCenter({x + 0.04, y + 0.04, 0});
      a->changeRadius(0.035);
      a->changeStartAngle(0.2);
      a->changeEndAngle(2.5);
      d.add(a, part);
    }
    if (k % 4 == 3) {
      auto t = OdDbText::createObject();
      t->changePosition({x, y, 0});
      t->changeHeight(0.02);
      t->changeTextString(OdString("P" + std::to_string(k)));
      d.add(t, part);
    }
  }
  for (int i = 0; i < references; ++i) {
    auto r = OdDbBlockReference::createObject();
    r->changeBlockTableRecord(part);
    r->changePosition({(i % 100) * 1.5, (i / 100) * 1.5, 0});
    r->changeColor(OdCmColor::fromIndex(1 + i % 7));
    d.add(r);
  }
}

TEST(DrawnInParts, BenchDrawingsAreTheOneThreadList) {
  Drawing d;
  benchBlocks(d, 5000);
  OdGiVectorizeOptions opt;
  std::size_t used = 0;
  compareParts(d.db.get(), d.db->queryModelSpaceId(), opt, 4, &used);
  EXPECT_EQ(used, 4u);
  // At the default size from which parts are made, and in the room of the list before, too.
  OdGiBoxFontResolver fonts;
  opt.threads = 1;
  OdGiDisplayListPtr one = OdGiVectorizer(d.db.get(), &fonts, opt).vectorizeBlock(d.db->queryModelSpaceId());
  opt.threads = 3;
  opt.room = one->sizes();
  OdGiDisplayListPtr old = OdGiVectorizer(d.db.get(), &fonts, opt).vectorizeBlock(d.db->queryModelSpaceId());
  expectSameLists(*one, *old);
  opt.reuse = old;
  OdGiVectorizer v(d.db.get(), &fonts, opt);
  OdGiDisplayListPtr parts = v.vectorizeBlock(d.db->queryModelSpaceId());
  EXPECT_EQ(v.threadsUsed(), 3u);
  expectSameLists(*one, *parts);
}

TEST(DrawnInParts, FixturesAreTheOneThreadList) {
  int compared = 0;
  const bool any = forEachFixtureSpace([&](const OdDbDatabasePtr& db, const OdDbObjectId& id) {
    std::size_t used = 0;
    compareParts(db.get(), id, {}, 4, &used);
    compared += used > 1;
  });
  if (!any) GTEST_SKIP() << "no fixtures at " << ZARVIK_FIXTURES_DIR;
  if (!compared) GTEST_SKIP() << "no fixture drawn in parts";
  std::printf("  %d spaces drawn in parts\n", compared);
}

// A finished list's extents (by chunk, by group, by layer, and in all) against those of its
// primitives taken one by one, on lists long enough to be finished in parts.
void expectExtentsOfPrimitives(const OdGiDisplayList& l) {
  auto same = [](const OdGeExtents3d& a, const OdGeExtents3d& b) {
    return std::memcmp(&a.minPoint(), &b.minPoint(), sizeof(OdGePoint3d)) == 0 &&
           std::memcmp(&a.maxPoint(), &b.maxPoint(), sizeof(OdGePoint3d)) == 0;
  };
  OdGeExtents3d all, shown;
  const std::vector<std::uint8_t> hide{0, 1};  // the second layer hidden
  for (std::size_t c = 0; c < l.chunkExtents.size(); ++c) {
    OdGeExtents3d chunk;
    for (std::size_t i = c * OdGiDisplayList::kChunk; i < std::min(l.prims.size(), (c + 1) * OdGiDisplayList::kChunk); ++i) {
      const OdGeExtents3d pe = l.primExtents(l.prims[i]);
      chunk.addExt(pe);
      if (l.prims[i].flags & kPrimNoExtents) continue;
      all.addExt(pe);
      if (l.prims[i].layer != 1) shown.addExt(pe);
    }
    ASSERT_TRUE(same(chunk, l.chunkExtents[c])) << "chunk " << c;
  }
  EXPECT_TRUE(same(all, l.extents()));
  EXPECT_TRUE(same(shown, l.extents(hide, {})));
  for (const OdGiPrimGroup& g : l.groups) {
    OdGeExtents3d e;
    for (std::uint32_t i = g.first; i < g.last; ++i) e.addExt(l.primExtents(l.prims[i]));
    if (!e.isValidExtents()) continue;
    const double lo[3] = {e.minPoint().x, e.minPoint().y, e.minPoint().z}, hi[3] = {e.maxPoint().x, e.maxPoint().y, e.maxPoint().z};
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(g.box[k], std::nextafter(float(lo[k]), -INFINITY)) << "group at " << g.first;
      ASSERT_EQ(g.box[k + 3], std::nextafter(float(hi[k]), INFINITY)) << "group at " << g.first;
    }
  }
}

TEST(DrawnInParts, ExtentsAreThoseOfThePrimitivesOneByOne) {
  Drawing blocks;
  benchBlocks(blocks, 3000);
  SpreadDrawing spread(3000);
  for (Drawing* d : {&blocks, static_cast<Drawing*>(&spread)}) {
    OdGiDisplayListPtr l = OdGiVectorizer(d->db.get(), nullptr).vectorizeBlock(d->db->queryModelSpaceId());
    expectExtentsOfPrimitives(*l);
  }
  EXPECT_GT(OdGiVectorizer(blocks.db.get(), nullptr).vectorizeBlock(blocks.db->queryModelSpaceId())->prims.size(), 200'000u);
}

}  // namespace
