// Databases built through the kit's API, drawn through the layout helpers and the
// QPainter device exactly as the viewer draws them.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cmath>

#include "DeviceSnapshot.h"
#include "OdAbstractViewPE.h"
#include "OdGiText.h"
#include "OdGiVectorizer.h"
#include <fstream>
#include <set>
#include "OdGsLayoutHelper.h"
#include "OdGsQtDevice.h"
#include "Drawing.h"

namespace {

using namespace kitrender_test;

TEST(KitRender, LineLandsOnExpectedPixelsAfterZoomExtents) {
  Drawing d;
  d.line({0, 0, 0}, {100, 50, 0}, 3);
  d.render(204, 102);
  // Extents 100 x 50 with a 1 % margin on each side fill 204 x 102 pixels: 2 pixels a unit.
  auto px = [](double x, double y) { return QPoint(int(std::floor((x + 1) * 2)), int(std::floor(102 - (y + 0.5) * 2))); };
  for (double t : {0.05, 0.25, 0.5, 0.75, 0.95}) {
    QPoint p = px(100 * t, 50 * t);
    EXPECT_TRUE(litNear(d, p.x(), p.y())) << t;
    EXPECT_FALSE(litNear(d, p.x(), p.y() - 12)) << t;  // well above the line
  }
  // The pixel is ORed with the pixels just above and below it, so the line may land one row off.
  // Equality with 0x00FF00 also requires that none of the three pixels carries any other colour
  // bits.
  EXPECT_EQ(d.at(px(50, 25).x(), px(50, 25).y()) | d.at(px(50, 25).x(), px(50, 25).y() + 1) |
                d.at(px(50, 25).x(), px(50, 25).y() - 1),
            0x00FF00u);
}

TEST(KitRender, BlockReferenceRotatedNinetyDegrees) {
  Drawing d;
  auto blk = OdDbBlockTableRecord::createObject();
  blk->changeName(OdString("ARM"));
  OdDbObjectId blkId = open<OdDbBlockTable>(d.db->queryBlockTableId())->add(blk);
  d.line({0, 0, 0}, {10, 0, 0}, 2, blkId);
  auto ref = OdDbBlockReference::createObject();
  ref->changeBlockTableRecord(blkId);
  ref->changePosition({50, 50, 0});
  ref->changeRotation(OdPI2);
  d.add(ref);
  // Two very short lines at (0, 0) and (100, 100) fix the extents at 100 x 100, so the
  // 2-pixels-a-unit mapping in px holds for this drawing.
  d.line({0, 0, 0}, {0.001, 0, 0});
  d.line({100, 100, 0}, {100.001, 100, 0});
  d.render(204, 204);
  // One pixel is a little under half a unit; the arm points up from (50, 50).
  auto px = [](double x, double y) { return QPoint(int((x + 1) * 2.0), int(204 - (y + 1) * 2.0)); };
  // Worked example: up = px(50, 56) = (102, 90) and right = px(56, 50) = (114, 102). Rotating by
  // OdPI2 turns the block's 10-unit +x arm to +y, so only the first point lies on it.
  QPoint up = px(50, 56), right = px(56, 50);
  EXPECT_TRUE(litNear(d, up.x(), up.y()));
  EXPECT_FALSE(litNear(d, right.x(), right.y()));
  // After the rotation the arm is vertical, so the pixel is ORed with its horizontal neighbours.
  // Colour 2 is expected to give pure 0xFFFF00.
  EXPECT_EQ(d.at(up.x(), up.y()) | d.at(up.x() - 1, up.y()) | d.at(up.x() + 1, up.y()), 0xFFFF00u);
}

TEST(KitRender, AciOneIsRedOnBothPalettesAndSevenFollowsTheBackground) {
  for (ODCOLORREF bg : {ODRGB(0, 0, 0), ODRGB(255, 255, 255)}) {
    Drawing d;
    d.line({0, 0, 0}, {100, 0, 0}, 1);
    d.line({0, 10, 0}, {100, 10, 0}, 7);
    d.render(100, 50, bg);
    QRgb back = bg ? 0xFFFFFFu : 0u;
    int red = 0, seven = 0;
    // Colour 7 is expected to contrast with the background: white on black, black on white.
    QRgb want7 = bg ? 0u : 0xFFFFFFu;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 100; ++x) {
        if (d.at(x, y) == 0xFF0000u) ++red;
        if (d.at(x, y) == want7) ++seven;
      }
    // Each line must light more than 80 pixels of the 100 in its row, so most of its length must
    // be drawn.
    EXPECT_GT(red, 80) << bg;
    EXPECT_GT(seven, 80) << bg;
    EXPECT_EQ(d.at(50, 40), back);
  }
}

TEST(KitRender, OffLayerDrawsNothingUntilSwitchedOn) {
  Drawing d;
  d.line({0, 0, 0}, {100, 100, 0}, 256);  // fixes the extents
  // The test relies on the second argument leaving the layer off at first, because
  // changeOff(false) below is what switches it on.
  OdDbObjectId hidden = d.layer("HIDDEN", true);
  auto l = OdDbLine::createObject();
  l->changeStartPoint({0, 100, 0});
  l->changeEndPoint({100, 0, 0});
  l->changeLayerId(hidden);
  l->changeColor(OdCmColor::fromIndex(1));
  d.add(l);
  d.render(100, 100);
  // With y flipped on screen, the hidden diagonal from (0, 100) to (100, 0) runs through pixels
  // (10, 10) and (90, 90).
  EXPECT_EQ(d.at(90, 90) | d.at(10, 10), 0u);  // the visible diagonal runs the other way
  int red = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) red += d.at(x, y) == 0xFF0000u;
  EXPECT_EQ(red, 0);
  // Switching the layer on shows it at the next paint; frozen hides it again.
  open<OdDbLayerTableRecord>(hidden)->changeOff(false);
  // The cache is invalidated before the redraw, so the layer change is picked up by the next
  // paint.
  d.helper->invalidateAll();
  d.helper->redrawViews();
  red = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) red += d.at(x, y) == 0xFF0000u;
  EXPECT_GT(red, 50);
  open<OdDbLayerTableRecord>(hidden)->changeFrozen(true);
  d.helper->redrawViews();
  // A limit of 150 lit pixels leaves room for the roughly 100-pixel visible diagonal, but not for
  // both diagonals.
  EXPECT_EQ(d.countNot(0) < 150, true);
}

TEST(KitRender, PaperViewportClipsModelSpace) {
  Drawing d;
  d.line({-1000, 50, 0}, {1000, 50, 0}, 1);
  // With tileMode false, the active layout is paper space, so the viewports below decide what
  // shows.
  d.db->editHeaderVars().tileMode = false;
  OdDbObjectId paper = d.db->queryPaperSpaceId();
  auto overall = OdDbViewport::createObject();
  overall->changeNumber(1);
  overall->changeCenterPoint({100, 100, 0});
  overall->changeWidth(200);
  overall->changeHeight(200);
  overall->changeViewCenter({100, 100});
  overall->changeViewHeight(200);
  d.add(overall, paper);
  auto vp = OdDbViewport::createObject();
  vp->changeNumber(2);
  vp->changeCenterPoint({100, 100, 0});
  vp->changeWidth(40);
  vp->changeHeight(20);
  // The view target (0, 50) with a view height of 20 centres the red line at y = 50 in the small
  // viewport, which is 40 wide and 20 high.
  vp->changeViewTarget({0, 50, 0});
  vp->changeViewHeight(20);
  d.add(vp, paper);
  d.render(200, 200, ODRGB(255, 255, 255), false);
  // Paper units are pixels here: the viewport spans x 80..120, y 90..110 (screen rows 90..110).
  int inside = 0, outside = 0;
  // Three rows around 100 are scanned. The inside band 82..117 stays two pixels clear of the edges
  // at 80 and 120, and the outside test skips 78..122 so that edge pixels count neither way.
  for (int x = 0; x < 200; ++x) {
    bool red = d.at(x, 100) == 0xFF0000u || d.at(x, 99) == 0xFF0000u || d.at(x, 101) == 0xFF0000u;
    if (x >= 82 && x <= 117) inside += red;
    if (x < 78 || x > 122) outside += red;
  }
  EXPECT_GT(inside, 30);
  EXPECT_EQ(outside, 0);
  // There is one view for each of the two viewports, and the model viewport's view is the second
  // one.
  ASSERT_EQ(d.helper->countViews(), 2);
  EXPECT_EQ(d.helper->queryGsView(vp->queryObjectId()), d.helper->viewAtIndex(1));
}

TEST(KitRender, DashedLinetypeLeavesGaps) {
  Drawing d;
  auto lt = OdDbLinetypeTableRecord::createObject();
  lt->changeName(OdString("DASHED"));
  std::vector<OdDbLinetypeDash> dashes(2);
  dashes[0].length = 10;
  dashes[1].length = -5;
  lt->changeDashes(dashes);
  lt->changePatternLength(15);
  OdDbObjectId ltId = open<OdDbLinetypeTable>(d.db->queryLinetypeTableId())->add(lt);
  auto l = OdDbLine::createObject();
  l->changeStartPoint({0, 0, 0});
  l->changeEndPoint({200, 0, 0});
  l->changeLinetypeId(ltId);
  d.add(l);
  d.line({0, 50, 0}, {200, 50, 0});  // a continuous one for comparison
  // The extents are 200 x 50 with a 1 % margin, giving 202 x 52 pixels, which is one pixel a unit.
  d.render(202, 52);
  int dashRow = -1, solidRow = -1;
  // A row with more than 195 lit pixels is taken as the solid line. A row with more than 100 lit
  // pixels is taken as the dashed one, which at 10 on and 5 off lights about two thirds of 200.
  for (int y = 0; y < 52; ++y) {
    int n = 0;
    for (int x = 0; x < 202; ++x) n += d.at(x, y) != 0;
    if (n > 195) solidRow = y;
    else if (n > 100) dashRow = y;
  }
  ASSERT_GE(solidRow, 0);
  ASSERT_GE(dashRow, 0);
  int gaps = 0;
  // This counts lit-to-dark transitions. Over x 5..195, about 190 units with a 15-unit pattern,
  // roughly 12 gaps fit, and at least 10 are required.
  for (int x = 5; x < 195; ++x) gaps += d.at(x, dashRow) == 0 && d.at(x - 1, dashRow) != 0;
  EXPECT_GE(gaps, 10);
}

TEST(KitRender, LinetypeWithTextDrawsItsText) {
  auto draw = [](bool withText) {
    Drawing d;
    auto lt = OdDbLinetypeTableRecord::createObject();
    lt->changeName(OdString("GAS"));
    std::vector<OdDbLinetypeDash> dashes(2);
    dashes[0].length = 20;
    dashes[1].length = -12;
    if (withText) {
      dashes[1].complexType = 2;
      dashes[1].text = OdString("GAS");
      dashes[1].scale = 6;
      dashes[1].offset = {1, -3};
      dashes[1].styleId = d.db->queryCurrentTextStyleId();
    }
    lt->changeDashes(dashes);
    OdDbObjectId ltId = open<OdDbLinetypeTable>(d.db->queryLinetypeTableId())->add(lt);
    auto l = OdDbLine::createObject();
    l->changeStartPoint({0, 50, 0});
    l->changeEndPoint({200, 50, 0});
    l->changeLinetypeId(ltId);
    d.add(l);
    // The almost vertical line sets the y extents to 0..100, so rendering at 204 x 102 gives two
    // pixels a unit.
    d.line({0, 0, 0}, {0.01, 100, 0});  // extents 200 x 100
    d.render(204, 102);
    // The first band covers rows 40..48 (102 - 50 - 12, height 9) above the line. The second
    // covers rows 55..62 (102 - 50 + 3, height 8) below it. The line's own rows fall in neither,
    // so plain dashes score zero.
    return d.countNot(0, QRect(5, 102 - 50 - 12, 190, 9)) + d.countNot(0, QRect(5, 102 - 50 + 3, 190, 8));
  };
  EXPECT_EQ(draw(false), 0);   // nothing off the line itself
  EXPECT_GT(draw(true), 40);   // the letters reach above and below it
}

TEST(KitRender, TextHatchAndAttributesShow) {
  Drawing d;
  auto t = OdDbText::createObject();
  t->changePosition({10, 10, 0});
  t->changeHeight(10);
  t->changeTextString(OdString(u"ABC 中文"));
  t->changeColor(OdCmColor::fromIndex(2));
  d.add(t);
  auto m = OdDbMText::createObject();
  m->changeLocation({10, 80, 0});
  m->changeTextHeight(5);
  // In this MText, \C1; sets colour 1 for the braced group, \P breaks the paragraph and \S1/2;
  // stacks a fraction.
  m->changeContents(OdString(u"{\\C1;red} line\\Pnext \\S1/2;"));
  d.add(m);
  auto h = OdDbHatch::createObject();
  h->changeSolidFill(true);
  h->changeColor(OdCmColor::fromIndex(5));
  OdDbHatchLoop loop;
  loop.type = 2 | 1;
  loop.vertices = {{100, 0}, {150, 0}, {150, 50}, {100, 50}};
  h->changeLoops({loop});
  d.add(h);
  d.render(200, 120);
  QRect textBox(10, 120 - 10 - 20, 60, 20);
  int yellow = 0, blue = 0, red = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) {
      yellow += d.at(x, y) == 0xFFFF00u;
      blue += d.at(x, y) == 0x0000FFu;
      red += d.at(x, y) == 0xFF0000u;
    }
  EXPECT_GT(yellow, 40);
  // The 50 x 50 hatch square must show more than 1600 blue pixels, which only a filled interior
  // gives.
  EXPECT_GT(blue, 40 * 40);  // the solid hatch is filled
  EXPECT_GT(red, 5);         // inline colour of the multiline text
}

TEST(KitRender, GradientHatchBlendsItsTwoColours) {
  Drawing d;
  auto h = OdDbHatch::createObject();
  h->changeGradient(true);
  h->changeSolidFill(true);
  h->changeGradientColors({OdCmColor::fromRgb(0, 0, 255), OdCmColor::fromRgb(255, 0, 0)});
  OdDbHatchLoop loop;
  loop.type = 2 | 1;
  loop.vertices = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
  h->changeLoops({loop});
  d.add(h);
  d.render(100, 50);
  // Samples are taken near the left edge, near the right edge and at the centre of row 25. The
  // first gradient colour is expected on the left, the second on the right, and a mix in the
  // middle.
  QRgb left = d.at(3, 25), right = d.at(96, 25), mid = d.at(50, 25);
  EXPECT_GT(qBlue(left), 200);
  EXPECT_LT(qRed(left), 40);
  EXPECT_GT(qRed(right), 200);
  EXPECT_LT(qBlue(right), 40);
  EXPECT_GT(qRed(mid), 80);
  EXPECT_GT(qBlue(mid), 80);
}

TEST(KitRender, MultilineTextMaskCoversWhatLiesBehind) {
  Drawing d;
  d.line({0, 5, 0}, {100, 5, 0}, 1);  // runs through the text
  auto m = OdDbMText::createObject();
  m->changeLocation({10, 10, 0});
  m->changeTextHeight(8);
  m->changeContents(OdString("MASK"));
  // Background flag 1 together with fill colour 3 is expected to paint green behind the text, as
  // the green count below checks.
  m->changeBackgroundFlags(1);
  m->changeBackgroundFillColor(OdCmColor::fromIndex(3));
  d.add(m);
  // The almost vertical line sets the y extents to 0..20.
  d.line({0, 0, 0}, {0.01, 20, 0});
  d.render(200, 40);
  int green = 0, red = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) {
      green += d.at(x, y) == 0x00FF00u;
      red += d.at(x, y) == 0xFF0000u;
    }
  EXPECT_GT(green, 200);
  EXPECT_GT(red, 5);        // the line shows outside the mask
  // Uncovered, the red line would light about 195 pixels across; the mask must hide at least 40 of
  // them.
  EXPECT_LT(red, 195 - 40); // and is hidden behind it
}

TEST(KitRender, SnapshotBandsMatchTheWholePicture) {
  Drawing d;
  for (int i = 0; i < 20; ++i) d.line({double(i * 5), 0, 0}, {100, double(i * 3), 0}, 1 + i % 6);
  d.render(300, 200);
  // A copy of the full picture is kept as the reference that each band pixel is compared with.
  QImage whole = d.dev->image().copy();
  // Judging by resizeOutput elsewhere in this file, the rectangle is given as left, right, bottom,
  // top, which here is the whole 300 x 200 output.
  DeviceSnapshot snap(d.helper, OdGsDCRect(0, 300, 200, 0));
  // Corners given in reverse order, as bands running right to left come.
  OdGiRasterImagePtr band = snap.captureRasterImage(OdGsDCRect(OdGsDCPoint{210, 150}, OdGsDCPoint{90, 40}));
  ASSERT_TRUE(band);
  ASSERT_EQ(band->pixelWidth(), 120);
  ASSERT_EQ(band->pixelHeight(), 110);
  std::vector<std::uint8_t> bits(std::size_t(band->scanLineSize()) * 110);
  band->copyScanLines(bits.data(), 0, 110);
  int diff = 0;
  for (int y = 0; y < 110; ++y)
    for (int x = 0; x < 120; ++x) {
      // Scan lines run bottom-up and each pixel takes three bytes. The comparison expects blue,
      // then green, then red.
      const std::uint8_t* p = bits.data() + std::size_t(109 - y) * band->scanLineSize() + 3 * x;  // bottom-up
      QRgb want = whole.pixel(90 + x, 40 + y);
      diff += p[0] != qBlue(want) || p[1] != qGreen(want) || p[2] != qRed(want);
    }
  EXPECT_EQ(diff, 0);
  // A rectangle of zero size yields no image.
  EXPECT_FALSE(snap.captureRasterImage(OdGsDCRect(5, 5, 5, 5)));
}

// Bad input is skipped or clamped, quickly and without a crash.
TEST(KitRender, DegenerateGeometryIsSkippedOrClamped) {
  Drawing d;
  d.line({0, 0, 0}, {100, 100, 0});
  auto c = OdDbCircle::createObject();
  // Each of the entities that follow is degenerate in its own way: zero radius, a NaN coordinate,
  // or coordinates near the double range.
  c->changeRadius(0);
  d.add(c);
  auto nanLine = OdDbLine::createObject();
  nanLine->changeStartPoint({std::nan(""), 0, 0});
  d.add(nanLine);
  auto huge = OdDbLine::createObject();
  huge->changeStartPoint({-1e300, 0, 0});
  huge->changeEndPoint({1e300, 1, 0});
  d.add(huge);
  // A block that contains a reference to itself.
  auto blk = OdDbBlockTableRecord::createObject();
  blk->changeName(OdString("SELF"));
  OdDbObjectId blkId = open<OdDbBlockTable>(d.db->queryBlockTableId())->add(blk);
  d.line({0, 0, 0}, {1, 1, 0}, 1, blkId);
  auto self = OdDbBlockReference::createObject();
  self->changeBlockTableRecord(blkId);
  // The reference is added inside the block it refers to, so expanding it would recurse without
  // end.
  d.add(self, blkId);
  auto ref = OdDbBlockReference::createObject();
  ref->changeBlockTableRecord(blkId);
  d.add(ref);
  // An array of 10^10 cells.
  auto mi = OdDbMInsertBlock::createObject();
  mi->changeBlockTableRecord(blkId);
  // 100000 rows by 100000 columns makes 10^10 cells, 1e-3 apart.
  mi->changeRows(100000);
  mi->changeColumns(100000);
  mi->changeRowSpacing(1e-3);
  mi->changeColumnSpacing(1e-3);
  d.add(mi);
  // A hatch asking for about 10^9 pattern lines.
  auto h = OdDbHatch::createObject();
  OdDbHatchLoop loop;
  loop.type = 2;
  loop.vertices = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
  h->changeLoops({loop});
  OdDbHatchPatternLine pl;
  // A spacing of 1e-6 over a 1000-unit square asks for about 10^9 pattern lines.
  pl.offset = {0, 1e-6};
  h->changePatternLines({pl});
  d.add(h);
  // Splines with bad knots, weights and degree.
  for (int k = 0; k < 3; ++k) {
    auto s = OdDbSpline::createObject();
    // With k = 0 the knots decrease (1 then 0.5). With k = 1 the weights include a negative value
    // and a NaN. With k = 2 the degree is 1000 for four control points.
    s->changeDegree(k == 2 ? 1000 : 3);
    s->changeControlPoints({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
    s->changeKnots(k == 0 ? std::vector<double>{0, 0, 1, 0.5, 1, 1, 1, 1} : std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1});
    if (k == 1) {
      s->changeSplineFlags(4);
      s->changeWeights({1, -1, std::nan(""), 1});
    }
    d.add(s);
  }
  auto t = OdDbText::createObject();
  // A text height of 1e300 must not overflow the layout.
  t->changeHeight(1e300);
  t->changeTextString(OdString("x"));
  d.add(t);
  EXPECT_NO_THROW(d.render(300, 300));
  // More than 100 lit pixels shows that the valid diagonal still draws next to the bad entities.
  EXPECT_GT(d.countNot(0), 100);
  OdGeExtents3d e = d.helper->worldExtents();
  EXPECT_TRUE(e.isValidExtents());
}

TEST(KitRender, MoveAndZoomRepaintFromTheCache) {
  Drawing d;
  for (int i = 0; i < 100; ++i) d.line({double(i), 0, 0}, {double(i), 10, 0});
  d.render(200, 100);
  OdGsModelPtr model = d.helper->queryGsModel();
  // The model's generation count is recorded so that repaints can be told apart from
  // regenerations.
  std::size_t gens = model->generations();
  OdGsViewPtr v = d.helper->viewAtIndex(0);
  v->zoomByFactor(2);
  v->moveCamera({3, 0, 0});
  d.helper->redrawViews();
  // Zooming and moving the camera repaint from the cache, so the count stays the same.
  EXPECT_EQ(model->generations(), gens);
  d.helper->invalidateAll();
  d.helper->redrawViews();
  // After invalidateAll, exactly one regeneration happens.
  EXPECT_EQ(model->generations(), gens + 1);
  // Zoom extents through the view extension fits the drawn extents.
  OdGeBoundBlock3d box;
  ASSERT_TRUE(OdAbstractViewPE::computeViewExtents(v.get(), box));
  // The vertical lines run at x = 0..99, so the view extents are 99 wide.
  EXPECT_NEAR(box.maxPoint().x - box.minPoint().x, 99, 1e-9);
}

}  // namespace

namespace {

TEST(KitText, SpecialCodesOfSingleLineText) {
  struct Case {
    const char16_t* in;
    std::u32string out;
  } cases[] = {
      {u"%%c20", U"\u00D820"},      {u"90%%d", U"90\u00B0"},   {u"%%p0.5", U"\u00B10.5"},
      {u"%%1292.0", U"\u00D82.0"},  {u"90%%127", U"90\u00B0"}, {u"100%%%", U"100%"},
      {u"%%uA%%u", U"\x01" U"A\x01"}, {u"%%065", U"A"},         {u"50%", U"50%"},
  };
  // A numeric code takes exactly three digits, so %%1292.0 reads 129 and then "2.0". A lone % or
  // %%% leaves a single percent sign.
  for (const Case& c : cases) EXPECT_EQ(odgiDecodeTextCodes(c.in), c.out) << OdString(c.in).toUtf8();
}

TEST(KitText, MultilineTextBreaksWrapsAndFormats) {
  OdGiBoxFontResolver fonts;  // every character advances 0.8 of the height
  OdGiMTextParams p;
  p.height = 1;
  p.contents = u"one\\Ptwo {\\H2x;big} \\C1;red";
  OdGiMTextLayout lay = odgiLayoutMText(p, fonts);
  ASSERT_GE(lay.runs.size(), 4u);
  EXPECT_EQ(lay.runs[0].chars, U"one");
  // Later lines have smaller y, so a new line sits lower.
  EXPECT_LT(lay.runs[1].y, lay.runs[0].y);  // \P starts a lower line
  bool sawBig = false, sawRed = false;
  for (auto& r : lay.runs) {
    sawBig = sawBig || (r.chars == U"big" && r.height == 2);
    sawRed = sawRed || (r.chars == U"red" && r.color && *r.color == OdGiColor::aci(1));
  }
  EXPECT_TRUE(sawBig);
  EXPECT_TRUE(sawRed);
  // Wrapping at the reference width: "aaaa bbbb cccc" at width 5 gives three lines.
  p.contents = u"aaaa bbbb cccc";
  p.width = 5;
  // Worked example: each word is 4 x 0.8 = 3.2 wide, and two words with a space need 7.2, which is
  // more than 5. So each word takes its own line, and runs that are only a space are ignored when
  // counting.
  lay = odgiLayoutMText(p, fonts);
  std::set<double> ys;
  for (auto& r : lay.runs)
    if (r.chars != U" ") ys.insert(r.y);
  EXPECT_EQ(ys.size(), 3u);
  // Middle-centre attachment centres the block on the insertion point.
  p.width = 0;
  p.contents = u"abcd";
  p.attachment = 5;
  lay = odgiLayoutMText(p, fonts);
  // Worked example: "abcd" is 3.2 wide, so centring puts its start at -1.6. Height 1 puts the
  // baseline at -0.5.
  EXPECT_NEAR(lay.runs[0].x, -1.6, 1e-6);
  EXPECT_NEAR(lay.runs[0].y, -0.5, 1e-6);
  // Stacked fractions draw a bar.
  p.contents = u"\\S1/2;";
  lay = odgiLayoutMText(p, fonts);
  EXPECT_EQ(lay.lines.size(), 1u);
  EXPECT_EQ(lay.runs.size(), 2u);
}

}  // namespace

#ifdef ZARVIK_HAVE_PLOTSTYLES
#include "OdPsPlotStyleServicesImpl.h"
#include "OdStreamBuf.h"

namespace {

// A context that shows plot styles, as the view does when the layout asks for them.
struct StyledContext : OdGiContextForDbDatabase {
  int type = 1;
  // The reported plot style type is whatever the type field holds, 1 unless changed.
  int plotStyleType() const override { return type; }
};

TEST(KitRender, ColourDependentPlotStyleRecolours) {
  std::string ctb = std::string(ZARVIK_FIXTURES_DIR) + "/plotstyles/neiljackson_test_fodder_setaside_acad_factoryOriginal.ctb";
  // The test is skipped rather than failed when the plot style file is absent.
  if (!std::ifstream(ctb)) GTEST_SKIP() << "fixture missing: " << ctb;
  // The plot style services module has to be registered before a table can be loaded from the
  // stream.
  odrxInitStaticModuleMap({{OdString("PlotStyleServices"), odPsPlotStyleServicesEntry},
                           {OdString("WinGDI.gs"), odgsWinGdiModuleEntry}});
  StyledContext ctx;
  ctx.addRef();
  auto in = OdFileStream::open(OdString(ctb));
  ctx.loadPlotStyleTableFromStream(in.get());
  ASSERT_TRUE(ctx.plotStyleTable());
  // Style 1 (objects in red) plots green.
  OdPsPlotStylePtr st = ctx.plotStyleTable()->plotStyleByIndex(0);
  OdPsPlotStyleValues v;
  st->getValues(v);
  // The style is given its own colour, green, and the policy is changed to use it.
  v.m_color = OdCmPackedColor::byColor(0x00FF00);
  v.m_colorPolicy |= OdPs::kOwnColor;
  st->setValues(v);
  Drawing d;
  d.line({0, 0, 0}, {100, 0, 0}, 1);
  d.line({0, 10, 0}, {100, 10, 0}, 3);
  ctx.attachDatabase(d.db.get());
  // The device and layout helper are rebuilt on the styled context, so the redraw goes through its
  // plot style table.
  d.dev = OdSmartPtr<OdGsQtDevice>(new OdGsQtDevice(true));
  d.helper = OdGsLayoutHelper::createForActiveLayout(d.dev, &ctx);
  // The output is 100 x 50 pixels, so each line lights about 100 pixels.
  d.helper->resizeOutput(OdGsDCRect(0, 100, 50, 0));
  d.helper->zoomExtents();
  d.helper->redrawViews();
  int red = 0, green = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) {
      red += d.at(x, y) == 0xFF0000u;
      green += d.at(x, y) == 0x00FF00u;
    }
  EXPECT_EQ(red, 0);
  // More than 150 green pixels needs both lines, the red one and the green one, to come out green.
  EXPECT_GT(green, 150);  // both lines green now
}

}  // namespace
#endif
