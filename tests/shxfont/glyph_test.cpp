// The glyph cache, the carried scale, underline and overline, and the font queries.
#include "ShxTestUtil.h"

using namespace shxtest;

namespace {

OdFontTextStyle styleOf(unsigned flags, double widthFactor = 1.0) {
  OdFontTextStyle st;
  st.flags = flags;
  st.widthFactor = widthFactor;
  return st;
}

OdShxFontPtr testFont() {
  return load(normalFont({info(10, 2, 2),
                          {65, "A", {0x80, 8, 0, 5}},                 // advance (8, 5): a stroke and a move
                          {66, "B", {0x10, 3, 2}},                    // leaves scale 0.5
                          {67, "C", {0x10, 14, 8, 0, 0xF6}},          // vertical: then 10 down
                          {68, "", {2, 0x80}},                        // blank, advance 8
                          {69, "", {0x10, 7, 99}},                    // missing subshape
                          {'?', "q", {0x40}}}));
}

}  // namespace

TEST(ShxGlyphs, CodeZeroResetsTheCarriedScale) {
  OdShxFontPtr f = testFont();
  OdGePoint2d adv(5, 5);
  RecordingSink sink;
  EXPECT_EQ(f->drawCharacter('B', adv, &sink, OdFontTextStyle()), 0);
  EXPECT_DOUBLE_EQ(f->carriedScaleX(), 0.5);
  sink.clear();
  EXPECT_EQ(f->drawCharacter(0, adv, &sink, OdFontTextStyle()), 29);
  EXPECT_TRUE(near(adv, {0, 0}));
  EXPECT_TRUE(sink.polylines.empty());
  EXPECT_DOUBLE_EQ(f->carriedScaleX(), 1.0);
  EXPECT_DOUBLE_EQ(f->carriedScaleY(), 1.0);
}

TEST(ShxGlyphs, MissingCodesDrawTheQuestionMark) {
  OdShxFontPtr f = testFont();
  OdGePoint2d adv;
  RecordingSink sink;
  EXPECT_EQ(f->drawCharacter('Z', adv, &sink, OdFontTextStyle()), 0);
  EXPECT_TRUE(near(adv, {4, 0}));
  ASSERT_EQ(sink.polylines.size(), 1u);

  OdShxFontPtr noQuestion = load(normalFont({info(10, 2), {66, "", {0x10}}}));
  sink.clear();
  adv = OdGePoint2d(3, 3);
  OdGePoint3d under[2] = {{7, 7, 7}, {7, 7, 7}};
  EXPECT_EQ(noQuestion->drawCharacter('A', adv, &sink, OdFontTextStyle()), 29);
  EXPECT_TRUE(near(adv, {0, 0}));
  EXPECT_TRUE(sink.polylines.empty());
  noQuestion->getCharacterBox('A', adv, nullptr, under, styleOf(OdFontTextStyle::kUnderline));
  EXPECT_TRUE(near(adv, {0, 0}));
  EXPECT_TRUE(near(under[0], {7, 7, 7}));
}

TEST(ShxGlyphs, UnderlineAndOverlineExample) {
  // above 10, advance (8, 0), width factor 2.
  OdShxFontPtr f = load(normalFont({info(10, 2), {65, "", {0x80}}}));
  RecordingSink sink;
  OdGePoint2d adv;
  EXPECT_EQ(f->drawCharacter(65, adv, &sink, styleOf(OdFontTextStyle::kUnderline | OdFontTextStyle::kOverline, 2)), 0);
  EXPECT_TRUE(near(adv, {16, 0}));
  ASSERT_EQ(sink.polylines.size(), 3u);
  EXPECT_TRUE(near(sink.polylines[1][0], {-1.5, -2, 0}));
  EXPECT_TRUE(near(sink.polylines[1][1], {6.5, -2, 0}));
  EXPECT_TRUE(near(sink.polylines[2][0], {-1.5, 12, 0}));
  EXPECT_TRUE(near(sink.polylines[2][1], {6.5, 12, 0}));

  // The character box hands out the same segments; a null output is left alone.
  OdGePoint3d over[2], under[2];
  f->getCharacterBox(65, adv, over, under, styleOf(OdFontTextStyle::kUnderline | OdFontTextStyle::kOverline, 2));
  EXPECT_TRUE(near(adv, {16, 0}));
  EXPECT_TRUE(near(under[0], {-1.5, -2, 0}));
  EXPECT_TRUE(near(over[1], {6.5, 12, 0}));
  f->getCharacterBox(65, adv, nullptr, nullptr, styleOf(OdFontTextStyle::kUnderline));
  EXPECT_TRUE(near(adv, {8, 0}));

  // In a drawing context the same segments come straight, whatever the glyph's box.
  Context ctx;
  ctx.kind = 7;
  f->drawCharacterInContext(65, adv, &ctx, styleOf(OdFontTextStyle::kUnderline | OdFontTextStyle::kMeasureOnly));
  ASSERT_FALSE(ctx.sink.polylines.empty());
  auto& u = ctx.sink.polylines.back();
  EXPECT_DOUBLE_EQ(u[0].y, -2);
  EXPECT_DOUBLE_EQ(u[1].y, -2);
}

TEST(ShxGlyphs, CarriedScaleUsesTheScaledRecord) {
  OdShxFontPtr f = testFont();
  OdGePoint2d adv;
  f->drawCharacter('B', adv, nullptr, OdFontTextStyle());
  const auto& entryB = f->shapes().at('B');
  EXPECT_FALSE((*entryB.glyphs)[0].valid);  // it changed the scale: never reused
  // The next character starts at 0.5, in record 4, and is built again every time.
  int runs = f->runCount();
  RecordingSink sink;
  f->drawCharacter('A', adv, &sink, OdFontTextStyle());
  EXPECT_TRUE(near(adv, {4, 2.5}));
  EXPECT_TRUE(near(sink.polylines[0][1], {4, 0, 0}));
  const auto& entryA = f->shapes().at('A');
  EXPECT_FALSE((*entryA.glyphs)[4].valid);
  EXPECT_FALSE((*entryA.glyphs)[0].valid);
  EXPECT_EQ(f->runCount(), runs + 1);
  // 'A' keeps the scale it started with; code 0 brings back 1.
  EXPECT_DOUBLE_EQ(f->carriedScaleX(), 0.5);
  f->drawCharacter(0, adv, nullptr, OdFontTextStyle());
  f->drawCharacter('A', adv, nullptr, OdFontTextStyle());
  EXPECT_TRUE(near(adv, {8, 5}));
  EXPECT_TRUE((*entryA.glyphs)[0].valid);
}

TEST(ShxGlyphs, RecordReuse) {
  OdShxFontPtr f = testFont();
  OdGePoint2d adv;
  RecordingSink sink;
  // Unit scale, same orientation and mode: the byte code runs once.
  f->drawCharacter('A', adv, &sink, OdFontTextStyle());
  f->drawCharacter('A', adv, &sink, OdFontTextStyle());
  EXPECT_EQ(f->runCount(), 1);
  EXPECT_EQ(sink.polylines.size(), 4u);  // but it is drawn twice
  // Measure only through the sink operation: every time.
  f->drawCharacter('A', adv, nullptr, styleOf(OdFontTextStyle::kMeasureOnly));
  f->drawCharacter('A', adv, nullptr, styleOf(OdFontTextStyle::kMeasureOnly));
  EXPECT_EQ(f->runCount(), 3);
  // Measure only in an extents context: reused.
  Context ctx;
  ctx.kind = 7;
  f->drawCharacterInContext('A', adv, &ctx, styleOf(OdFontTextStyle::kMeasureOnly));
  f->drawCharacterInContext('A', adv, &ctx, styleOf(OdFontTextStyle::kMeasureOnly));
  EXPECT_EQ(f->runCount(), 3);
  // Any other context kind does not reuse measure-only records.
  ctx.kind = 0;
  f->drawCharacterInContext('A', adv, &ctx, styleOf(OdFontTextStyle::kMeasureOnly));
  EXPECT_EQ(f->runCount(), 4);
  // Vertical text has records of its own, and runs what follows code 14.
  f->drawCharacter('C', adv, nullptr, OdFontTextStyle());
  EXPECT_TRUE(near(adv, {1, 0}));
  f->drawCharacter('C', adv, nullptr, styleOf(OdFontTextStyle::kVertical));
  EXPECT_TRUE(near(adv, {1, -10}));
  const auto& entryC = f->shapes().at('C');
  EXPECT_TRUE((*entryC.glyphs)[0].valid);
  EXPECT_TRUE((*entryC.glyphs)[2].valid);
  EXPECT_FALSE((*entryC.glyphs)[1].valid);
  f->drawCharacter('C', adv, nullptr, styleOf(OdFontTextStyle::kVertical | OdFontTextStyle::kMeasureOnly));
  EXPECT_TRUE((*entryC.glyphs)[3].valid);
}

TEST(ShxGlyphs, FailedRunIsDrawnButNotKept) {
  OdShxFontPtr f = testFont();
  OdGePoint2d adv(9, 9);
  RecordingSink sink;
  EXPECT_EQ(f->drawCharacter(69, adv, &sink, OdFontTextStyle()), 0);
  EXPECT_EQ(sink.polylines.size(), 1u);
  EXPECT_TRUE(near(adv, {0, 0}));  // a record never built keeps a zero advance
  EXPECT_FALSE((*f->shapes().at(69).glyphs)[0].valid);
  f->drawCharacter(69, adv, &sink, OdFontTextStyle());
  EXPECT_EQ(f->runCount(), 2);
  EXPECT_EQ(sink.polylines.size(), 2u);  // emptied before the second run
}

TEST(ShxGlyphs, OutputOrderAndContextDiagonal) {
  OdShxFontPtr f = load(normalFont({info(10, 2), {65, "", {10, 2, 0x00, 12, 2, 0, 127, 0x10}}, {32, "", {2, 0x60}}}));
  RecordingSink sink;
  OdGePoint2d adv;
  f->drawCharacter(65, adv, &sink, OdFontTextStyle());
  EXPECT_EQ(sink.order, (std::vector<std::string>{"p", "a", "c"}));

  // A measure-only blank in an extents context shows its box as a diagonal.
  Context ctx;
  ctx.kind = 7;
  f->drawCharacterInContext(32, adv, &ctx, styleOf(OdFontTextStyle::kMeasureOnly));
  ASSERT_EQ(ctx.sink.polylines.size(), 1u);
  EXPECT_TRUE(near(ctx.sink.polylines[0][0], {0, 0, 0}));
  EXPECT_TRUE(near(ctx.sink.polylines[0][1], {6, 0, 0}));
  // Not in other contexts, and not for a drawn blank (its box is empty).
  Context other;
  f->drawCharacterInContext(32, adv, &other, styleOf(OdFontTextStyle::kMeasureOnly));
  EXPECT_TRUE(other.sink.polylines.empty());
  Context drawn;
  drawn.kind = 7;
  f->drawCharacterInContext(32, adv, &drawn, OdFontTextStyle());
  EXPECT_TRUE(drawn.sink.polylines.empty());
}

TEST(ShxGlyphs, Queries) {
  OdShxFontPtr f = load(normalFont({info(10, 2), {65, "Alpha", {0x10}}, {66, "", {0x10}}, {67, "", {0x10}}}));
  std::vector<std::uint16_t> numbers = {9, 9, 9, 9, 9};
  EXPECT_EQ(f->getShapeNumbers(numbers), 4);
  EXPECT_EQ(numbers, (std::vector<std::uint16_t>{0, 65, 66, 67}));
  EXPECT_EQ(f->shapeNumberByName(OdString("Alpha")), 65);
  EXPECT_EQ(f->shapeNumberByName(OdString("alpha")), 0);
  EXPECT_EQ(f->shapeNumberByName(OdString("")), 66);
  EXPECT_EQ(f->shapeName(65), OdString("Alpha"));
  EXPECT_EQ(f->shapeName(1000), OdString());
  EXPECT_TRUE(f->hasShape(0));
  EXPECT_FALSE(f->hasShape(68));
  EXPECT_TRUE(f->isShapeFont());
  EXPECT_DOUBLE_EQ(f->underlinePosition(10), -2);
  EXPECT_DOUBLE_EQ(f->overlinePosition(10), 12);
  EXPECT_EQ(f->supportsVertical(), 0);
  EXPECT_EQ(f->getGlyphOutline(65, nullptr, nullptr, nullptr), -1);
}
