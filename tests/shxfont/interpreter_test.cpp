// The shape byte code: every command with the primitives it must produce.
#include <cmath>

#include "ShxTestUtil.h"

using namespace shxtest;

namespace {

struct ShapeRun {
  int result = 0;
  OdGePoint2d end;
  OdShxGlyph glyph;
  double scaleX = 1, scaleY = 1;
  OdShxBox extents;
  bool geometryDrawn = false;
};

ShapeRun runShape(OdShxFont& font, std::uint16_t code, unsigned flags = 0, bool measure = false) {
  ShapeRun r;
  OdShxShapeInterpreter ctx;
  ctx.data = &font.data();
  ctx.kind = font.getFlags();
  ctx.style.flags = flags;
  ctx.measureOnly = measure;
  ctx.glyph = &r.glyph;
  ctx.hasGlyph = true;
  r.result = ctx.drawShape(font, code, r.end, false);
  r.scaleX = ctx.scaleX;
  r.scaleY = ctx.scaleY;
  r.extents = ctx.extents;
  r.geometryDrawn = ctx.geometryDrawn;
  return r;
}

ShapeRun runCode(const Bytes& code, unsigned flags = 0, bool measure = false) {
  OdShxFontPtr font = load(normalFont({info(10, 2), {65, "A", code}}));
  return runShape(*font, 65, flags, measure);
}

std::vector<std::vector<OdGePoint2d>> polylinesOf(const OdShxGlyph& g) {
  std::vector<std::vector<OdGePoint2d>> out;
  std::size_t at = 0;
  for (int n : g.counts) {
    std::vector<OdGePoint2d> pl;
    for (int i = 0; i < n; ++i) pl.push_back(g.points[at + static_cast<std::size_t>(i)].convert2d());
    at += static_cast<std::size_t>(n);
    out.push_back(pl);
  }
  return out;
}

using Poly = std::vector<OdGePoint2d>;

struct LineCase {
  const char* what;
  Bytes code;
  std::vector<Poly> polylines;
  OdGePoint2d end;
};

}  // namespace

TEST(ShxInterpreter, StrokeCommandsGiveTheirPolylines) {
  const LineCase cases[] = {
      {"vector byte 0x10", {0x10}, {{{0, 0}, {1, 0}}}, {1, 0}},
      {"two vector bytes stay two polylines", {0x10, 0x10}, {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}}, {2, 0}},
      {"pen up records nothing", {2, 0x20}, {}, {2, 0}},
      {"pen down again", {2, 0x10, 1, 0x10}, {{{1, 0}, {2, 0}}}, {2, 0}},
      {"code 8 displacement", {8, 3, 0xFC}, {{{0, 0}, {3, -4}}}, {3, -4}},
      {"code 8 (0,0) is a zero-length stroke", {8, 0, 0}, {{{0, 0}, {0, 0}}}, {0, 0}},
      {"code 9 is one polyline", {9, 1, 1, 1, 0xFF, 0, 0}, {{{0, 0}, {1, 1}, {2, 0}}}, {2, 0}},
      {"code 3 halves the scale", {3, 2, 0x40}, {{{0, 0}, {2, 0}}}, {2, 0}},
      {"code 3 with divisor 0 is ignored", {3, 0, 0x10}, {{{0, 0}, {1, 0}}}, {1, 0}},
      {"code 4 multiplies", {4, 3, 0x10}, {{{0, 0}, {3, 0}}}, {3, 0}},
      {"code 6 on an empty stack does nothing", {6}, {}, {0, 0}},
      {"codes 5 and 6 save and restore", {5, 0x10, 6, 0x14}, {{{0, 0}, {1, 0}}, {{0, 0}, {0, 1}}}, {0, 1}},
      {"code 12 with bulge 0 is straight", {12, 2, 0, 0}, {{{0, 0}, {2, 0}}}, {2, 0}},
      {"code 12 (0,0) eats its bulge byte", {12, 0, 0, 0x10, 0x10}, {{{0, 0}, {1, 0}}}, {1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShapeRun r = runCode(c.code);
    EXPECT_EQ(r.result, 0);
    auto got = polylinesOf(r.glyph);
    ASSERT_EQ(got.size(), c.polylines.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].size(), c.polylines[i].size());
      for (std::size_t k = 0; k < got[i].size(); ++k) EXPECT_TRUE(near(got[i][k], c.polylines[i][k]));
    }
    EXPECT_TRUE(near(r.end, c.end));
    EXPECT_TRUE(r.glyph.arcs.empty());
  }
}

TEST(ShxInterpreter, VectorDirections) {
  const double dirs[16][2] = {{1, 0},   {1, 0.5},   {1, 1},   {0.5, 1},   {0, 1},  {-0.5, 1}, {-1, 1}, {-1, 0.5},
                              {-1, 0},  {-1, -0.5}, {-1, -1}, {-0.5, -1}, {0, -1}, {0.5, -1}, {1, -1}, {1, -0.5}};
  for (int d = 0; d < 16; ++d) {
    SCOPED_TRACE(d);
    ShapeRun r = runCode({static_cast<std::uint8_t>(0x20 | d)});
    EXPECT_TRUE(near(r.end, {2 * dirs[d][0], 2 * dirs[d][1]}));
  }
}

TEST(ShxInterpreter, ScaleIsHandedBack) {
  ShapeRun r = runCode({3, 2, 0x40});
  EXPECT_DOUBLE_EQ(r.scaleX, 0.5);
  EXPECT_DOUBLE_EQ(r.scaleY, 0.5);
}

TEST(ShxInterpreter, MeasureOnlyCountsPenUpMoves) {
  ShapeRun plain = runCode({2, 0x20});
  EXPECT_FALSE(plain.geometryDrawn);
  EXPECT_GT(plain.extents.min.x, plain.extents.max.x);  // nothing counted
  ShapeRun measured = runCode({2, 0x20}, 0, true);
  EXPECT_TRUE(near(measured.extents.min, {0, 0}));
  EXPECT_TRUE(near(measured.extents.max, {2, 0}));
}

TEST(ShxInterpreter, OctantArcs) {
  // Half circle: centre (-5, 0), from angle 0 to pi.
  ShapeRun half = runCode({10, 5, 0x04});
  ASSERT_EQ(half.glyph.arcs.size(), 1u);
  EXPECT_TRUE(near(half.glyph.arcs[0].start, {0, 0}));
  EXPECT_TRUE(near(half.glyph.arcs[0].middle, {-5, 5}));
  EXPECT_TRUE(near(half.glyph.arcs[0].end, {-10, 0}));
  EXPECT_TRUE(near(half.end, {-10, 0}));
  EXPECT_TRUE(near(half.extents.min, {-10, 0}, 1e-9));
  EXPECT_NEAR(half.extents.max.y, 5, 1e-9);

  // Octant byte 0x00: a full circle, the pen stays.
  ShapeRun full = runCode({10, 5, 0x00});
  ASSERT_EQ(full.glyph.circles.size(), 1u);
  EXPECT_TRUE(near(full.glyph.circles[0].centre, {-5, 0}));
  EXPECT_DOUBLE_EQ(full.glyph.circles[0].radius, 5);
  EXPECT_TRUE(near(full.end, {0, 0}));

  // Clockwise quarter from octant 2 (top) to octant 0: centre (0, -5).
  ShapeRun cw = runCode({10, 5, 0xA2});
  ASSERT_EQ(cw.glyph.arcs.size(), 1u);
  EXPECT_TRUE(near(cw.end, {5, -5}));
  EXPECT_TRUE(near(cw.glyph.arcs[0].start, {5, -5}));  // arcs are stored counter-clockwise
  EXPECT_TRUE(near(cw.glyph.arcs[0].end, {0, 0}));
}

TEST(ShxInterpreter, FractionalArcDrawsOneOctantFewer) {
  // Start octant 0, count 2, end offset 128: one octant, then half of the next.
  ShapeRun r = runCode({11, 0, 128, 0, 5, 0x02});
  ASSERT_EQ(r.glyph.arcs.size(), 1u);
  double b = 1.5 * OdPI / 4;
  OdGePoint2d expectEnd(-5 + 5 * std::cos(b), 5 * std::sin(b));
  EXPECT_TRUE(near(r.glyph.arcs[0].end, expectEnd));
  EXPECT_TRUE(near(r.end, expectEnd));
  // Start offset 64 moves the start a quarter octant on.
  ShapeRun s = runCode({11, 64, 0, 0, 5, 0x01});
  double a = 0.25 * OdPI / 4;
  EXPECT_TRUE(near(s.glyph.arcs[0].start, {5 * std::cos(a) - 5 * std::cos(a), 0}));
  EXPECT_TRUE(near(s.end, {-5 * std::cos(a) + 5 * std::cos(1.0 * OdPI / 4), -5 * std::sin(a) + 5 * std::sin(OdPI / 4)}));
}

TEST(ShxInterpreter, BulgeArcs) {
  ShapeRun below = runCode({12, 2, 0, 127});
  ASSERT_EQ(below.glyph.arcs.size(), 1u);
  EXPECT_TRUE(near(below.glyph.arcs[0].start, {0, 0}));
  EXPECT_TRUE(near(below.glyph.arcs[0].middle, {1, -1}, 1e-6));
  EXPECT_TRUE(near(below.glyph.arcs[0].end, {2, 0}));
  EXPECT_TRUE(near(below.end, {2, 0}));

  ShapeRun above = runCode({12, 2, 0, 0x81});  // bulge -127
  ASSERT_EQ(above.glyph.arcs.size(), 1u);
  EXPECT_TRUE(near(above.glyph.arcs[0].middle, {1, 1}, 1e-6));

  // A vertical chord and a shallow bulge: the apex lies h = L*b/254 off the chord.
  ShapeRun vert = runCode({12, 0, 10, 127});
  ASSERT_EQ(vert.glyph.arcs.size(), 1u);
  EXPECT_TRUE(near(vert.glyph.arcs[0].middle, {5, 5}, 1e-6));

  // Code 13: triples until (0, 0), which has no bulge byte.
  ShapeRun list = runCode({13, 2, 0, 127, 2, 0, 0, 0, 0, 0x10});
  ASSERT_EQ(list.glyph.arcs.size(), 1u);
  auto pl = polylinesOf(list.glyph);
  ASSERT_EQ(pl.size(), 2u);
  EXPECT_TRUE(near(pl[0][0], {2, 0}));
  EXPECT_TRUE(near(pl[0][1], {4, 0}));
  EXPECT_TRUE(near(pl[1][1], {5, 0}));
}

TEST(ShxInterpreter, VerticalOnlyPrefix) {
  // Horizontal text skips exactly the displacement's three bytes.
  ShapeRun h = runCode({14, 8, 5, 5, 0x10});
  auto hp = polylinesOf(h.glyph);
  ASSERT_EQ(hp.size(), 1u);
  EXPECT_TRUE(near(hp[0][0], {0, 0}));
  EXPECT_TRUE(near(h.end, {1, 0}));
  // Vertical text runs it.
  ShapeRun v = runCode({14, 8, 5, 5, 0x10}, OdFontTextStyle::kVertical);
  EXPECT_TRUE(near(v.end, {6, 5}));

  // Inside a subshape of a normal font it is skipped even in vertical text.
  OdShxFontPtr font = load(normalFont({info(10, 2), {65, "", {7, 66}}, {66, "", {14, 8, 5, 5, 0x10}}}));
  ShapeRun sub = runShape(*font, 65, OdFontTextStyle::kVertical);
  EXPECT_TRUE(near(sub.end, {1, 0}));
}

TEST(ShxInterpreter, SkipAfterCode14ConsumesEachCommandsOperands) {
  struct Case {
    const char* what;
    Bytes code;
  };
  const Case normalCases[] = {
      {"3", {14, 3, 2}},        {"4", {14, 4, 2}},          {"7", {14, 7, 66}},
      {"8", {14, 8, 1, 1}},     {"9", {14, 9, 1, 1, 2, 2, 0, 0}},
      {"10", {14, 10, 1, 2}},   {"11", {14, 11, 1, 2, 3, 4, 5}},
      {"12", {14, 12, 1, 2, 3}}, {"13", {14, 13, 1, 1, 1, 2, 2, 2, 0, 0}},
      {"14 14", {14, 14, 8, 1, 1}}, {"vector", {14, 0x20}}, {"pen", {14, 2}},
  };
  for (const auto& c : normalCases) {
    SCOPED_TRACE(c.what);
    Bytes code = c.code;
    code.push_back(0x10);
    ShapeRun r = runCode(code);
    EXPECT_EQ(r.result, 0);
    auto pl = polylinesOf(r.glyph);
    ASSERT_EQ(pl.size(), 1u);
    EXPECT_TRUE(near(pl[0][0], {0, 0}));
    EXPECT_TRUE(near(pl[0][1], {1, 0}));
  }
  // Subshape operands differ by kind: two bytes in Unicode fonts, 1 or 7 in big fonts.
  OdShxFontPtr uni = load(unicodeFont({info(10, 2), {65, "", {14, 7, 0, 66, 0x10}}}));
  EXPECT_TRUE(near(runShape(*uni, 65).end, {1, 0}));
  BigFontSpec spec;
  spec.defs = {{0x8140, "", {14, 7, 0, 0x81, 0x41, 0, 0, 8, 8, 0x10}}, {0x8141, "", {14, 7, 66, 0x10}}};
  OdShxFontPtr big = load(bigFont(spec));
  EXPECT_TRUE(near(runShape(*big, 0x8140).end, {1, 0}));
  EXPECT_TRUE(near(runShape(*big, 0x8141).end, {1, 0}));
}

TEST(ShxInterpreter, Subshapes) {
  OdShxFontPtr font = load(normalFont({info(10, 2),
                                       {65, "", {0x10, 7, 66, 0x10}},
                                       {66, "", {2, 0x14, 1}},
                                       {67, "", {0x10, 7, 99, 0x10}},
                                       {68, "", {7, 68}}}));
  // The subshape shares the pen position; the pen is down again at its start.
  ShapeRun r = runShape(*font, 65);
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(near(r.end, {2, 1}));
  EXPECT_EQ(polylinesOf(r.glyph).size(), 2u);

  // A missing subshape stops the calling shape with 26; what was drawn stays.
  ShapeRun missing = runShape(*font, 67);
  EXPECT_EQ(missing.result, 26);
  EXPECT_EQ(polylinesOf(missing.glyph).size(), 1u);
  EXPECT_TRUE(near(missing.end, {1, 0}));

  // A shape that calls itself ends at the depth limit instead of exhausting the stack.
  EXPECT_EQ(runShape(*font, 68).result, 26);
  EXPECT_EQ(runShape(*font, 1234).result, 26);

  // Unicode fonts name subshapes with two bytes, high byte first.
  OdShxFontPtr uni = load(unicodeFont({info(10, 2), {65, "", {7, 0x12, 0x34}}, {0x1234, "", {0x30}}}));
  EXPECT_TRUE(near(runShape(*uni, 65).end, {3, 0}));
}

TEST(ShxInterpreter, BigFontExtendedSubshape) {
  BigFontSpec spec;
  spec.info[0] = 8;
  spec.defs = {{0x8140, "", {7, 0, 0x12, 0x34, 2, 3, 8, 8, 0x10}}, {0x1234, "", {0x10}},
               {0x8141, "", {7, 0, 0x12, 0x34, 0, 0, 16, 4, 3, 2, 0x10}}};
  OdShxFontPtr big = load(bigFont(spec));
  ShapeRun r = runShape(*big, 0x8140);
  EXPECT_EQ(r.result, 0);
  auto pl = polylinesOf(r.glyph);
  ASSERT_EQ(pl.size(), 2u);
  EXPECT_TRUE(near(pl[0][0], {2, 3}));  // shifted, at scale (1, 1)
  EXPECT_TRUE(near(pl[0][1], {3, 3}));
  EXPECT_TRUE(near(pl[1][0], {0, 0}));  // the pen came back
  EXPECT_TRUE(near(pl[1][1], {1, 0}));

  // Width and height replace the scale for the subshape only.
  ShapeRun s = runShape(*big, 0x8141);
  pl = polylinesOf(s.glyph);
  ASSERT_EQ(pl.size(), 2u);
  EXPECT_TRUE(near(pl[0][1], {2, 0}));
  EXPECT_DOUBLE_EQ(s.scaleX, 0.5);  // the shape's own code 3, 2 after the call
}

TEST(ShxInterpreter, BigFontMissingSubshapeComesFromCompanion) {
  BigFontSpec spec;
  spec.info[0] = 8;
  spec.defs = {{0x8140, "", {7, 66}}};
  OdShxFontPtr big = load(bigFont(spec));
  // Without a companion the subshape is missing.
  EXPECT_EQ(runShape(*big, 0x8140).result, 26);

  OdShxFontPtr normal = load(normalFont({info(16, 4), {66, "", {8, 0, 20, 0x20}}}));
  big->setCompanion(OdFontPtr(normal.get()));
  ShapeRun r = runShape(*big, 0x8140);
  EXPECT_EQ(r.result, 0);
  auto pl = polylinesOf(r.glyph);
  ASSERT_EQ(pl.size(), 2u);  // at half scale: above 8 over the companion's 16
  EXPECT_TRUE(near(pl[0][1], {0, 10}));
  EXPECT_TRUE(near(pl[1][1], {1, 10}));
  EXPECT_TRUE(near(r.end, {1, 10}));
  // Companion strokes widen the glyph's box like the font's own.
  EXPECT_TRUE(r.geometryDrawn);
  EXPECT_TRUE(near(r.extents.max, {1, 10}));

  // A big font that is its own companion ends at the depth limit.
  BigFontSpec loop;
  loop.defs = {{0x8140, "", {7, 66}}};
  OdShxFontPtr self = load(bigFont(loop));
  self->setCompanion(OdFontPtr(self.get()));
  EXPECT_EQ(runShape(*self, 0x8140).result, 26);
  self->setCompanion(nullptr);  // break the reference cycle
}

TEST(ShxInterpreter, RunsPastTheDataRaise) {
  struct Case {
    const char* what;
    Bytes file;
  };
  // A definition without its terminating 0, and operands cut short at the end of the file.
  Bytes noEnd = normalFont({info(10, 2), {65, "", {0x10}}});
  noEnd.pop_back();
  Bytes cut = normalFont({info(10, 2), {65, "", {0x10}}});
  cut.back() = 8;  // code 8 where the end should be
  for (const auto& c : {Case{"no end", noEnd}, Case{"cut operands", cut}}) {
    SCOPED_TRACE(c.what);
    OdShxFontPtr f = load(c.file);
    EXPECT_THROW(runShape(*f, 65), OdError_InvalidIndex);
  }
}

TEST(ShxInterpreter, ExponentialSubshapeCallsAreCut) {
  // Each shape calls the next one 100 times: 100^5 runs unless the work is bounded.
  std::vector<Def> defs = {info(10, 2)};
  for (int level = 0; level < 5; ++level) {
    Bytes code;
    for (int i = 0; i < 100; ++i) code.insert(code.end(), {7, static_cast<std::uint8_t>(66 + level)});
    defs.push_back({static_cast<std::uint16_t>(65 + level), "", code});
  }
  defs.push_back({70, "", {0x10}});
  OdShxFontPtr f = load(normalFont(defs));
  EXPECT_THROW(runShape(*f, 65), OdError);
}
