// Redraws that ask the display list's spatial index what is in sight, and pans that shift
// the last picture: the pixels they make against drawing everything the long way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "OdGsQtDevice.h"
#include "OdGsQtPainter.h"
#include "OffscreenGuiApp.h"

namespace {

// A list of many small entities in no spatial order: lines, polylines, arcs, text, points,
// groups of several primitives (some crossing chunk edges), a ray, far-out crumbs that
// make chunks smaller than a pixel, wide lineweights. Clustered: runs of a few hundred
// entities lie close together, so that whole chunks are out of sight or smaller than a
// pixel between chunks in sight.
OdGiDisplayListPtr scatteredList(unsigned seed, int count, bool clustered = false) {
  auto dl = std::make_shared<OdGiDisplayList>();
  std::mt19937 rnd(seed);
  auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rnd); };
  static OdGiBoxFontResolver fonts;
  const std::uint16_t font = dl->addFont(fonts.resolve(OdGiFontSpec()));
  dl->layerKeys = {1, 2};
  double cx = 0, cy = 0;
  for (int i = 0; i < count; ++i) {
    if (clustered && i % 300 == 0) cx = uni(0, 1000), cy = uni(0, 600);
    const double x = clustered ? cx + uni(0, 1.5) : uni(0, 1000), y = clustered ? cy + uni(0, 1) : uni(0, 600);
    const double s = clustered ? uni(0.05, 0.5) : uni(0.5, 12);
    dl->traits.color = OdGiColor::aci(1 + int(rnd() % 7));
    dl->traits.lineweight = rnd() % 50 == 0 ? 100 : 0;
    dl->traits.layer = std::uint16_t(rnd() % 2);
    const std::size_t first = dl->prims.size();
    const int kind = int(rnd() % 7);
    const int parts = kind == 6 ? 1 + int(rnd() % 90) : 1;  // large groups cross chunk edges
    for (int k = 0; k < parts; ++k) {
      const double ox = x + k * 0.7, oy = y + (k % 5) * 0.4;
      switch (kind) {
        case 0:
        case 6: {
          OdGePoint3d p[2] = {{ox, oy, 0}, {ox + s, oy + s * 0.4, 0}};
          dl->addPolyline(p, 2, false);
          break;
        }
        case 1: {
          OdGePoint3d p[4] = {{ox, oy, 0}, {ox + s, oy, 0}, {ox + s, oy + s, 0}, {ox, oy + s * 0.5, 0}};
          dl->addPolyline(p, 4, rnd() % 2);
          break;
        }
        case 2:
          dl->addArc({ox, oy, 0}, {s, 0, 0}, {0, s, 0}, uni(0, 3), uni(3.2, 6.2));
          break;
        case 3: {
          OdGiTextRun t;
          t.origin = {ox, oy, 0};
          t.xAxis = {s * 0.3, 0, 0};
          t.yAxis = {0, s * 0.3, 0};
          t.font = font;
          t.chars = U"AB12";
          t.width = 3.2f;
          dl->addText(t);
          break;
        }
        case 4:
          dl->addPoint({ox, oy, 0});
          break;
        default: {
          // Crumbs far out: whole chunks of them make one dot.
          OdGePoint3d p[2] = {{-5000 + i * 1e-4, -5000, 0}, {-5000 + i * 1e-4, -5000 + 1e-4, 0}};
          dl->addPolyline(p, 2, false);
          break;
        }
      }
    }
    if (kind == 3 || parts > 1) dl->addGroup(first, dl->prims.size());
  }
  dl->traits.color = OdGiColor::aci(3);
  dl->addEndless({500, 300, 0}, {1, 0.3, 0}, true);
  dl->finish();
  return dl;
}

struct Picture {
  OdSmartPtr<OdGsQtDevice> dev{new OdGsQtDevice(true)};
  OdGsViewPtr view;
  Picture(const OdGiDisplayListPtr& dl, bool smooth, int w = 640, int h = 400) {
    ensureOffscreenGuiApp();
    dev->propertyDictionary()->storeAt(OdString("Antialiasing"), OdRxObjectPtr(new OdRxVariantValue(smooth)));
    dev->resizeOutput(OdGsDCRect(0, w, h, 0));
    dev->changePalette(paletteForBackground(0), 256);
    view = dev->createView();
    dev->addView(view);
    view->addUnderlay(dl);
    view->changeLineweightScale(0.05);
  }
  void look(double cx, double cy, double width) {
    view->placeCamera({cx, cy, 10}, {cx, cy, 0}, {0, 1, 0}, width, width * 0.625);
  }
  QImage draw(bool index) {
    dev->setSpatialIndex(index);
    dev->redrawViews();
    return dev->image().copy();
  }
};

TEST(GsSpatialIndex, RedrawsDrawWhatTestingEverythingDraws) {
  for (unsigned seed : {1u, 2u, 3u}) {
    OdGiDisplayListPtr dl = scatteredList(seed, 30000, seed == 3);
    // Made up front: bands are cut by the work the index finds in sight, the same for both.
    dl->prepareIndex();
    ASSERT_FALSE(dl->index.empty());
    for (bool smooth : {false, true}) {
      Picture pic(dl, smooth, seed == 1 ? 640 : 1024, seed == 1 ? 400 : 700);
      struct Look {
        double cx, cy, width;
      };
      // At extents, zoomed in by steps, at the edges, far off the drawing.
      const Look looks[] = {{500, 300, 1100}, {250, 150, 300}, {700, 420, 60}, {3, 3, 20},
                            {999, 599, 5},    {500, 300, 2},   {-5000, -5000, 3}, {2000, 2000, 50},
                            {500, 300, 20000}};
      std::size_t dotted = 0;
      for (const Look& l : looks) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " smooth " << smooth << " at " << l.cx << ", "
                                        << l.cy << " width " << l.width);
        pic.look(l.cx, l.cy, l.width);
        const QImage all = pic.draw(false);
        const QImage indexed = pic.draw(true);
        dotted += pic.dev->lastStats().chunksDotted;
        EXPECT_TRUE(all == indexed);
      }
      // The clustered list has whole chunks under a pixel among those in sight.
      if (seed == 3) EXPECT_GT(dotted, 0u);
    }
  }
}

// The walk finds the group of a unit far ahead by a guess and strides: the group found is
// the one a step-by-step search finds, for lists of groups close together, far apart, of
// uneven sizes, with primitives outside groups at the start, between and at the end.
TEST(GsSpatialIndex, GroupsFoundAheadAreThoseFoundStepByStep) {
  std::mt19937 rnd(11);
  struct Layout {
    int groups, maxSize, maxGap, head, tail;
  };
  const Layout layouts[] = {{0, 1, 1, 5, 5},     {1, 3, 0, 0, 0},      {40, 5, 0, 0, 0},  {3000, 5, 0, 0, 0},
                            {3000, 90, 3, 7, 40}, {2000, 2, 200, 0, 500}, {500, 1, 5000, 100, 0}};
  for (const Layout& l : layouts) {
    std::vector<OdGiPrimGroup> groups;
    std::size_t at = std::size_t(l.head);
    for (int k = 0; k < l.groups; ++k) {
      OdGiPrimGroup g;
      g.first = std::uint32_t(at);
      g.last = std::uint32_t(at + 1 + rnd() % std::uint32_t(l.maxSize));
      at = g.last + (l.maxGap ? rnd() % std::uint32_t(l.maxGap + 1) : 0);
      groups.push_back(g);
    }
    const std::size_t n = at + std::size_t(l.tail);
    auto stepByStep = [&](std::size_t g, std::size_t i) {
      while (g < groups.size() && groups[g].last <= i) ++g;
      return g;
    };
    // Walks with strides of every length, as a walk through units in sight makes them.
    for (std::size_t stride : {1u, 3u, 17u, 64u, 1000u, 40000u}) {
      std::size_t g = 0;
      for (std::size_t i = 0; i < n + 2; i += stride) {
        const std::size_t want = stepByStep(g, i);
        const std::size_t got = groupAfter(groups, n, g, i);
        ASSERT_EQ(got, want) << l.groups << " groups, stride " << stride << ", from " << g << " to " << i;
        g = got;
      }
    }
  }
}

// Long lists have their extents made in parts on several threads: chunks, group boxes
// (groups crossing from part to part) and the extents by layer are those of the primitives.
TEST(GsSpatialIndex, ExtentsOfLongListsAreThoseOfTheirPrimitives) {
  OdGiDisplayListPtr dl = scatteredList(6, 90000);
  ASSERT_GT(dl->prims.size(), 400000u);  // made in parts
  const float inf = std::numeric_limits<float>::infinity();
  for (std::size_t c = 0; c < dl->chunkExtents.size(); ++c) {
    OdGeExtents3d e;
    for (std::size_t i = c * OdGiDisplayList::kChunk; i < std::min(dl->prims.size(), (c + 1) * OdGiDisplayList::kChunk); ++i)
      e.addExt(dl->primExtents(dl->prims[i]));
    ASSERT_TRUE(e.minPoint() == dl->chunkExtents[c].minPoint() && e.maxPoint() == dl->chunkExtents[c].maxPoint()) << c;
  }
  for (const OdGiPrimGroup& g : dl->groups) {
    OdGeExtents3d e;
    for (std::size_t i = g.first; i < g.last; ++i) e.addExt(dl->primExtents(dl->prims[i]));
    const float want[6] = {std::nextafter(float(e.minPoint().x), -inf), std::nextafter(float(e.minPoint().y), -inf),
                           std::nextafter(float(e.minPoint().z), -inf), std::nextafter(float(e.maxPoint().x), inf),
                           std::nextafter(float(e.maxPoint().y), inf),  std::nextafter(float(e.maxPoint().z), inf)};
    ASSERT_TRUE(std::equal(want, want + 6, g.box)) << g.first;
  }
  // Layer 1 hidden: what the primitives on layer 0 reach (the ray does not count).
  OdGeExtents3d all, layer0;
  for (const OdGiPrim& p : dl->prims) {
    if (p.flags & kPrimNoExtents) continue;
    all.addExt(dl->primExtents(p));
    if (p.layer == 0) layer0.addExt(dl->primExtents(p));
  }
  EXPECT_TRUE(all.minPoint() == dl->extents().minPoint() && all.maxPoint() == dl->extents().maxPoint());
  const OdGeExtents3d shown = dl->extents({0, 1}, {0, 0});
  EXPECT_TRUE(layer0.minPoint() == shown.minPoint() && layer0.maxPoint() == shown.maxPoint());
}

// An arc's box worked out on its own: its ends and each axis's extremes inside the sweep,
// the whole ellipse's box for a closed one.
OdGeExtents3d arcBox(const double* d) {
  const OdGePoint3d c(d[0], d[1], d[2]);
  const OdGeVector3d a(d[3], d[4], d[5]), b(d[6], d[7], d[8]);
  const double t0 = d[9], t1 = d[10];
  OdGeExtents3d e;
  if (!(t1 - t0 < Od2PI - 1e-12)) {
    const OdGeVector3d half(std::hypot(a.x, b.x), std::hypot(a.y, b.y), std::hypot(a.z, b.z));
    e.addPoint(c - half);
    e.addPoint(c + half);
    return e;
  }
  auto at = [&](double t) { return c + a * std::cos(t) + b * std::sin(t); };
  e.addPoint(at(t0));
  e.addPoint(at(t1));
  const double ak[3] = {a.x, a.y, a.z}, bk[3] = {b.x, b.y, b.z};
  for (int k = 0; k < 3; ++k) {
    if (ak[k] == 0 && bk[k] == 0) continue;
    double t = std::atan2(bk[k], ak[k]);
    for (int h = 0; h < 2; ++h, t += OdPI) {
      const double u = t0 + std::fmod(std::fmod(t - t0, Od2PI) + Od2PI, Od2PI);
      if (u <= t1) e.addPoint(at(u));
    }
  }
  return e;
}

// Arcs of a few shapes (axes and sweep) over and over at other centres, as the copies of a
// placed block are, among many shapes met once: every chunk's extents are those of its
// arcs each bounded on its own, bit for bit.
TEST(GsSpatialIndex, ArcsOfSharedShapesAreBoundedEachOnItsOwn) {
  std::mt19937 rnd(11);
  auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rnd); };
  struct Shape {
    OdGeVector3d a, b;
    double t0, t1;
  };
  std::vector<Shape> shapes;
  for (int k = 0; k < 300; ++k) {
    const double r = uni(0.01, 50), turn = uni(0, 6.3), tilt = k % 4 == 0 ? uni(-1, 1) : 0;
    const OdGeVector3d a(r * std::cos(turn), r * std::sin(turn), r * tilt);
    const OdGeVector3d b(-r * std::sin(turn) * 0.6, r * std::cos(turn) * 0.6, k % 5 == 0 ? r * 0.2 : 0);
    const double t0 = uni(-7, 7);
    shapes.push_back({a, b, t0, k % 6 == 0 ? t0 + Od2PI : t0 + uni(0.01, 6.2)});
  }
  OdGiDisplayList dl;
  for (int i = 0; i < 30000; ++i) {
    const Shape& s = shapes[i % 4 ? rnd() % 3 : rnd() % shapes.size()];
    dl.addArc({uni(-1e4, 1e4), uni(-1e4, 1e4), i % 7 ? 0 : uni(-5, 5)}, s.a, s.b, s.t0, s.t1);
  }
  dl.finish();
  ASSERT_EQ(dl.prims.size(), 30000u);
  for (std::size_t c = 0; c < dl.chunkExtents.size(); ++c) {
    OdGeExtents3d e;
    for (std::size_t i = c * OdGiDisplayList::kChunk; i < std::min(dl.prims.size(), (c + 1) * OdGiDisplayList::kChunk); ++i)
      e.addExt(arcBox(&dl.doubles[dl.prims[i].aux]));
    ASSERT_TRUE(e.minPoint() == dl.chunkExtents[c].minPoint() && e.maxPoint() == dl.chunkExtents[c].maxPoint()) << c;
  }
}

TEST(GsSpatialIndex, UnitsAreFoundFromEveryChunk) {
  OdGiDisplayListPtr dl = scatteredList(3, 20000);
  EXPECT_TRUE(dl->index.empty());  // made when first needed
  dl->prepareIndex();
  const OdGiSpatialIndex& ix = dl->index;
  std::size_t units = ix.unitStarts().size() + ix.always().size();
  // Every group is a unit, and every primitive outside groups.
  std::size_t grouped = 0;
  for (const OdGiPrimGroup& g : dl->groups) grouped += g.last - g.first;
  EXPECT_EQ(units, dl->groups.size() + dl->prims.size() - grouped);
  // The ray is drawn whatever the view.
  EXPECT_EQ(ix.always().size(), 1u);
  // The first unit from each chunk starts in it or after it, and none starts between.
  std::vector<std::uint32_t> starts(ix.unitStarts());
  starts.insert(starts.end(), ix.always().begin(), ix.always().end());
  std::sort(starts.begin(), starts.end());
  for (std::size_t c = 0; c * OdGiDisplayList::kChunk < dl->prims.size(); ++c) {
    auto it = std::lower_bound(starts.begin(), starts.end(), std::uint32_t(c * OdGiDisplayList::kChunk));
    EXPECT_EQ(ix.firstUnitFromChunk(c), it == starts.end() ? dl->prims.size() : *it) << c;
  }
  // The root holds every primitive of the bounded units.
  EXPECT_EQ(ix.root()->prims + 1, dl->prims.size());
}

TEST(GsSpatialIndex, SmallListsHaveNone) {
  OdGiDisplayListPtr dl = scatteredList(4, 200);
  dl->prepareIndex();
  EXPECT_TRUE(dl->index.empty());
  Picture pic(dl, false);
  pic.look(500, 300, 1100);
  const QImage all = pic.draw(false);
  EXPECT_TRUE(all == pic.draw(true));
}

// Pans by whole pixels while panning: the picture is the last one shifted with the strips
// drawn anew, as a whole redraw draws it; once the pan ends, the whole picture again.
TEST(GsPanShift, ShiftedPictureMatchesAWholeRedraw) {
  OdGiDisplayListPtr dl = scatteredList(5, 30000);
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "smooth" : "sharp");
    Picture pic(dl, smooth, 800, 500);
    pic.look(400, 250, 200);
    pic.dev->setPanning(true);
    pic.dev->redrawViews();
    EXPECT_FALSE(pic.dev->lastStats().shifted);
    const int steps[][2] = {{40, 25}, {-13, 0}, {0, -31}, {-70, 44}, {799, 0}, {5, 3}};
    for (auto& st : steps) {
      SCOPED_TRACE(testing::Message() << st[0] << ", " << st[1]);
      const double px = pic.view->queryPixelSize();
      pic.view->moveCamera({-st[0] * px, st[1] * px, 0});
      pic.dev->redrawViews();
      const bool far = std::abs(st[0]) >= 800;
      EXPECT_EQ(pic.dev->lastStats().shifted, !far);
      if (!far) {
        const std::size_t strip = std::size_t(std::abs(st[0])) * 500 + std::size_t(std::abs(st[1])) * 800 -
                                  std::size_t(std::abs(st[0] * st[1]));
        EXPECT_EQ(pic.dev->lastStats().stripPixels, strip);
      }
      const QImage shifted = pic.dev->image().copy();
      // The same camera drawn whole by a device that does not pan.
      Picture whole(dl, smooth, 800, 500);
      whole.view->placeCamera(pic.view->queryPosition(), pic.view->queryTarget(), pic.view->queryUpVector(),
                              pic.view->queryFieldWidth(), pic.view->queryFieldHeight());
      const QImage ref = whole.draw(true);
      std::size_t differ = 0;
      for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x) differ += ref.pixel(x, y) != shifted.pixel(x, y);
      // Rounding may move a pixel here and there; nothing more.
      EXPECT_LT(differ, std::size_t(ref.width() * ref.height() / 1000)) << differ;
    }
    // Anything but a move draws the whole picture.
    pic.view->zoomByFactor(1.1);
    pic.dev->redrawViews();
    EXPECT_FALSE(pic.dev->lastStats().shifted);
    pic.dev->changeBackgroundColor(ODRGB(255, 255, 255));
    pic.view->moveCamera({pic.view->queryPixelSize() * 3, 0, 0});
    pic.dev->redrawViews();
    EXPECT_FALSE(pic.dev->lastStats().shifted);
    // The pan over, the next redraw is whole.
    pic.view->moveCamera({pic.view->queryPixelSize() * 3, 0, 0});
    pic.dev->redrawViews();
    EXPECT_TRUE(pic.dev->lastStats().shifted);
    pic.dev->setPanning(false);
    pic.dev->redrawViews();
    EXPECT_FALSE(pic.dev->lastStats().shifted);
  }
}

}  // namespace
