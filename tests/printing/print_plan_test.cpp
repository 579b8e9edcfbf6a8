// Page geometry of a printed page and its band plan, as tables of cases.
#include <gtest/gtest.h>

#include "PrintBandPlan.h"
#include "PrintPagePlan.h"

namespace {

TEST(PrintPaper, OrientationAndTenthsFollowTheTurnedPaper) {
  struct Case {
    double w, h;
    int rotation;
    bool landscape;
    long length, width;
  } cases[] = {
      {297, 210, 1, false, 2970, 2100},  // turned to 210 x 297
      {210, 297, 0, false, 2970, 2100},
      {210, 297, 1, true, 2970, 2100},   // turned to 297 x 210
      {297, 210, 0, true, 2970, 2100},
      {841.9, 594.05, 2, true, 8419, 5940},  // fractions of a tenth dropped
      {100, 100, 3, false, 1000, 1000},      // square stays portrait
  };
  for (const Case& c : cases) {
    PrintPaperRequest r = printPaperRequest(c.w, c.h, c.rotation);
    EXPECT_EQ(r.landscape, c.landscape) << c.w << "x" << c.h << " r" << c.rotation;
    EXPECT_EQ(r.lengthTenths, c.length) << c.w << "x" << c.h;
    EXPECT_EQ(r.widthTenths, c.width) << c.w << "x" << c.h;
  }
}

TEST(PrintRotation, MarginsAndOriginPermuteForPrintAndPreview) {
  const PrintMargins m{1, 2, 3, 4};  // L R T B
  const double ox = 5, oy = 6;
  struct Case {
    bool preview;
    int r;
    bool turns270;
    PrintMargins m;
    double ox, oy;
    int flag;
    bool flipped;
  } cases[] = {
      {true, 0, false, {1, 2, 3, 4}, 5, 6, 0, false},
      {true, 1, false, {3, 4, 2, 1}, 6, 5, 0, false},
      {true, 2, false, {2, 1, 4, 3}, 5, 6, 0, false},
      {true, 3, false, {4, 3, 1, 2}, 6, 5, 0, false},
      {true, 1, true, {3, 4, 2, 1}, 6, 5, 0, false},  // the printer's turn does not reach a preview
      {false, 0, false, {1, 2, 3, 4}, 5, 6, 0, false},
      {false, 1, false, {4, 3, 1, 2}, -6, -5, 1, true},
      {false, 2, false, {2, 1, 3, 4}, -5, -6, 2, true},
      {false, 3, false, {4, 3, 2, 1}, 6, 5, 3, false},
      {false, 1, true, {4, 3, 2, 1}, 6, 5, 3, false},  // 270: 1 becomes 3
      {false, 3, true, {4, 3, 1, 2}, -6, -5, 1, true},  // and 3 becomes 1
  };
  for (const Case& c : cases) {
    PrintRotation r = printRotation(c.preview, c.r, c.turns270, m, ox, oy);
    SCOPED_TRACE(testing::Message() << (c.preview ? "preview" : "print") << " r" << c.r << (c.turns270 ? " 270" : ""));
    EXPECT_EQ(r.margins, c.m);
    EXPECT_EQ(r.ox, c.ox);
    EXPECT_EQ(r.oy, c.oy);
    EXPECT_EQ(r.flag, c.flag);
    EXPECT_EQ(r.flipped, c.flipped);
  }
}

TEST(PrintLineweight, PixelsPerHundredthOfAMillimetre) {
  PrinterMetrics m;
  m.DX = 600, m.DY = 300;
  EXPECT_DOUBLE_EQ(printLineweightScale(m), 600 / 25.4 * 0.01);
}

// A printer of 10 pixels a millimetre (254 dpi) whose whole page is printable.
PrinterMetrics printer(long wMm, long hMm, long offX = 0, long offY = 0) {
  PrinterMetrics m;
  m.DX = m.DY = 254;
  m.PW = wMm * 10, m.PH = hMm * 10;
  m.OX = offX, m.OY = offY;
  m.HR = m.PW - 2 * offX, m.VR = m.PH - 2 * offY;
  return m;
}

// A plan view of the plane z = 0 centred on (cx, cy).
PrintViewSource planView(double cx = 0, double cy = 0, double fw = 100, double fh = 50) {
  PrintViewSource s;
  s.target = s.centre = OdGePoint3d(cx, cy, 0);
  s.fieldWidth = fw, s.fieldHeight = fh;
  return s;
}

struct Planned {
  PrintPlanError err;
  PrintPagePlan plan;
};
Planned plan(const PrinterMetrics& pm, const PrintMargins& m, const PrintPlotSettings& ps, const PrintViewSource& src,
             int rotation = 0, double ox = 0, double oy = 0, const std::optional<PrintRect>& clip = {}) {
  PrintRotation rot = printRotation(false, rotation, false, m, ox, oy);
  PrintableArea pa = printableArea(pm, rot.margins);
  Planned p;
  p.err = planPrintPage(pm, rot, pa, printPageRect(pm, pa, clip), ps, src, p.plan);
  return p;
}

TEST(PrintPage, PrintableAreaKeepsTheLargerOfMarginAndPrinterOffset) {
  PrinterMetrics pm = printer(210, 297, 50, 40);  // 5 mm and 4 mm unprintable at the corner
  PrintableArea a = printableArea(pm, {3, 7, 10, 2});
  EXPECT_DOUBLE_EQ(a.x0, 0);           // L' = 5: the printer's offset wins
  EXPECT_DOUBLE_EQ(a.y0, 6);           // T' = 10
  EXPECT_DOUBLE_EQ(a.x1, 210 - 5 - 7);
  EXPECT_DOUBLE_EQ(a.y1, 297 - 4 - 2);
  EXPECT_DOUBLE_EQ(a.Lp, 50);
  EXPECT_DOUBLE_EQ(a.Tp, 100);
  PrintPageRect r = printPageRect(pm, a, std::nullopt);
  EXPECT_EQ(r.A, (PrintRect{0, 60, 2100 - 50 - 70, 2970 - 40 - 20}));
  EXPECT_EQ(r.sx, 1);
}

TEST(PrintPage, ClipBoxScalesThePageIntoThePreview) {
  PrinterMetrics pm = printer(200, 300);
  PrintableArea a = printableArea(pm, {10, 10, 10, 10});
  // The preview draws the page at half size, 20 pixels in.
  PrintPageRect r = printPageRect(pm, a, PrintRect{20, 20, 20 + 1000, 20 + 1500});
  EXPECT_DOUBLE_EQ(r.sx, 0.5);
  EXPECT_DOUBLE_EQ(r.sy, 0.5);
  EXPECT_EQ(r.A, (PrintRect{20 + 50, 20 + 1500 - 50 - (3000 - 200) / 2, 20 + 50 + (2000 - 200) / 2, 20 + 1500 - 50}));
}

TEST(PrintPage, FitAndCentreAWindowOnTheSheet) {
  // 190 x 277 printable, an area of 100 x 50 units: s = min(1.9, 5.54), centred oy = (277 - 95) / 2.
  PrintPlotSettings ps;
  ps.plotType = 4;
  ps.fit = ps.centred = true;
  ps.windowMin = {0, 0}, ps.windowMax = {100, 50};
  Planned p = plan(printer(190, 277), {}, ps, planView());
  ASSERT_EQ(p.err, PrintPlanError::kNone);
  EXPECT_DOUBLE_EQ(p.plan.s, 1.9);
  EXPECT_NEAR(p.plan.ox, 0, 1e-9);
  EXPECT_NEAR(p.plan.oy, 91, 1e-9);
  EXPECT_NEAR(p.plan.camera.target.x, 50, 1e-9);
  EXPECT_NEAR(p.plan.camera.target.y, 25, 1e-9);
  EXPECT_DOUBLE_EQ(p.plan.camera.width, 100);
  EXPECT_DOUBLE_EQ(p.plan.camera.height, 50);
  // The picture: full width, 95 mm tall, centred down the page.
  EXPECT_EQ(p.plan.outLeft, 0);
  EXPECT_EQ(p.plan.outRight, 1900);
  EXPECT_EQ(p.plan.outTop, 910);
  EXPECT_EQ(p.plan.outBottom, 1860);
  EXPECT_EQ(p.plan.band, (PrintRect{0, 910, 1900, 1860}));
  EXPECT_EQ(p.plan.clip, (PrintRect{0, 910, 1900, 1860}));
}

TEST(PrintPage, ScaleOriginAndFlippedPlacement) {
  PrintPlotSettings ps;
  ps.plotType = 4;
  ps.scale = 0.5;  // 1 mm per 2 units
  ps.windowMin = {0, 0}, ps.windowMax = {100, 40};
  struct Case {
    int rotation;
    double ox, oy;
    long l, r, b, t;
    PrintRect band;
  } cases[] = {
      // 50 x 20 mm at the bottom-left of a 200 x 300 page, moved by the origin.
      {0, 0, 0, 0, 500, 3000, 2800, {0, 2800, 500, 3000}},
      {0, 10, 5, 100, 600, 2950, 2750, {100, 2750, 600, 2950}},
      // Half a turn: drawn from the top-right, corners exchanged.
      {2, 0, 0, 2000, 1500, 0, 200, {2000, 200, 1500, 0}},
      {2, 10, 5, 1900, 1400, 50, 250, {1900, 250, 1400, 50}},
  };
  for (const Case& c : cases) {
    Planned p = plan(printer(200, 300), {}, ps, planView(), c.rotation, c.ox, c.oy);
    SCOPED_TRACE(testing::Message() << "r" << c.rotation << " origin " << c.ox << "," << c.oy);
    ASSERT_EQ(p.err, PrintPlanError::kNone);
    EXPECT_EQ(p.plan.outLeft, c.l);
    EXPECT_EQ(p.plan.outRight, c.r);
    EXPECT_EQ(p.plan.outBottom, c.b);
    EXPECT_EQ(p.plan.outTop, c.t);
    EXPECT_EQ(p.plan.band, c.band);
  }
}

TEST(PrintPage, LayoutIgnoresFitCentringAndOrigin) {
  PrintPlotSettings ps;
  ps.plotType = 5;
  ps.fit = ps.centred = true;
  ps.scale = 1;
  Planned p = plan(printer(200, 300), {10, 10, 10, 10}, ps, planView(), 0, 7, 3);
  ASSERT_EQ(p.err, PrintPlanError::kNone);
  EXPECT_EQ(p.plan.s, 1);
  EXPECT_EQ(p.plan.ox, 0);
  EXPECT_EQ(p.plan.oy, 0);
  // The sheet's printable area, paper (0, 0) at its corner moved by the origin.
  EXPECT_DOUBLE_EQ(p.plan.camera.width, 180);
  EXPECT_DOUBLE_EQ(p.plan.camera.height, 280);
  EXPECT_DOUBLE_EQ(p.plan.camera.target.x, 90 - 7);
  EXPECT_DOUBLE_EQ(p.plan.camera.target.y, 140 - 3);
  EXPECT_EQ(p.plan.P, p.plan.A);  // the plot rectangle is the page's
  EXPECT_EQ(p.plan.outLeft, 100);
  EXPECT_EQ(p.plan.outRight, 1900);
  // In inches the sheet is measured in inches.
  ps.paperUnits = 0;
  p = plan(printer(200, 300), {10, 10, 10, 10}, ps, planView());
  ASSERT_EQ(p.err, PrintPlanError::kNone);
  EXPECT_DOUBLE_EQ(p.plan.camera.width, 180 / 25.4);
}

TEST(PrintPage, NothingToPlot) {
  struct Case {
    const char* what;
    int plotType;
    bool fit;
    double scale;
    OdGePoint2d wmin, wmax;
    PrintMargins margins;
  } cases[] = {
      {"window of no width", 4, true, 1, {5, 5}, {5, 40}, {}},
      {"window of no height", 4, false, 1, {0, 5}, {40, 5}, {}},
      {"custom scale over 0", 4, false, 1.0 / 0.0, {0, 0}, {10, 10}, {}},
      {"0 / 0", 4, false, 0.0 / 0.0, {0, 0}, {10, 10}, {}},
      {"scale 0", 4, false, 0, {0, 0}, {10, 10}, {}},
      {"negative scale", 4, false, -2, {0, 0}, {10, 10}, {}},
      {"layout at scale 0", 5, false, 0, {0, 0}, {10, 10}, {}},
      {"layout over 0, fit set", 5, true, 1.0 / 0.0, {0, 0}, {10, 10}, {}},
      {"margins wider than the paper", 4, true, 1, {0, 0}, {10, 10}, {150, 100, 0, 0}},
      {"huge window", 4, false, 1, {-1e300, -1e300}, {1e300, 1e300}, {}},
  };
  for (const Case& c : cases) {
    PrintPlotSettings ps;
    ps.plotType = c.plotType;
    ps.fit = c.fit;
    ps.scale = c.scale;
    ps.windowMin = c.wmin, ps.windowMax = c.wmax;
    EXPECT_EQ(plan(printer(200, 300), c.margins, ps, planView()).err, PrintPlanError::kNothingToPlot) << c.what;
  }
  // A display of no size.
  PrintPlotSettings ps;
  ps.plotType = 0;
  ps.fit = true;
  EXPECT_EQ(plan(printer(200, 300), {}, ps, planView(0, 0, 0, 10)).err, PrintPlanError::kNothingToPlot);
}

TEST(PrintPlotArea, EachKindOfArea) {
  PrintViewSource src = planView(10, 20, 80, 60);
  src.centre = OdGePoint3d(12, 24, 0);  // the stored centre lies off the target
  src.P0 = OdGePoint3d(0, 0, 5);
  src.extentsValid = true;
  src.eyeExtents = OdGeBoundBlock3d(OdGePoint3d(-4, -2, 0), OdGePoint3d(6, 8, 1));
  PrintPlotSettings ps;
  ps.limitsMin = {0, 0}, ps.limitsMax = {420, 297};
  ps.windowMin = {10, 10}, ps.windowMax = {30, 20};
  struct Case {
    int type;
    OdGePoint3d C;
    double W, H;
  } cases[] = {
      {0, {12, 24, 5}, 80, 60},     // display: the view's centre, moved onto the plane through P0
      {1, {1, 3, 5}, 10, 10},       // extents
      {2, {210, 148.5, 5}, 420, 297},  // limits: world coordinates
      {3, {12, 24, 0}, 80, 60},     // a named view keeps its centre
      {4, {10, -5, 5}, 20, 10},
  };
  PrintableArea pa;
  for (const Case& c : cases) {
    ps.plotType = c.type;
    OdGePoint3d C;
    double W = 0, H = 0;
    ASSERT_TRUE(printPlotArea(ps, src, pa, 0, 0, C, W, H)) << c.type;
    EXPECT_TRUE(C.isEqualTo(c.C, 1e-9)) << "type " << c.type << ": " << C.x << "," << C.y << "," << C.z;
    EXPECT_DOUBLE_EQ(W, c.W) << c.type;
    EXPECT_DOUBLE_EQ(H, c.H) << c.type;
  }
  // Extents that fail: the area is the view's field, centred on P0.
  src.extentsValid = false;
  ps.plotType = 1;
  OdGePoint3d C;
  double W = 0, H = 0;
  ASSERT_TRUE(printPlotArea(ps, src, pa, 0, 0, C, W, H));
  EXPECT_TRUE(C.isEqualTo(src.P0));
  EXPECT_EQ(W, 80);
  // Limits of a view that is not a plan view take the extents.
  src.direction = OdGeVector3d(1, 1, 1);
  src.extentsValid = true;
  ps.plotType = 2;
  ASSERT_TRUE(printPlotArea(ps, src, pa, 0, 0, C, W, H));
  EXPECT_DOUBLE_EQ(W, 10);
}

TEST(PrintBands, PlanOfBandsOverlapAndPlacement) {
  // 2500 x 1200 in the usual order: 3 x 2 bands from the bottom-left.
  PrintBandPlan p = planPrintBands({0, 0, 2500, 1200});
  EXPECT_EQ(p.nX, 3);
  EXPECT_EQ(p.nY, 2);
  EXPECT_EQ(p.ovX, 8);
  EXPECT_EQ(p.ovY, -8);
  EXPECT_EQ(p.bitmapWidth, 1016);
  EXPECT_EQ(p.firstLine(), 8);
  EXPECT_EQ(p.xStart, 0);
  EXPECT_EQ(p.xEnd, 2500);
  EXPECT_EQ(p.yStart, 1200);
  EXPECT_EQ(p.yEnd, 0);
  ASSERT_EQ(p.bands.size(), 6u);
  const long xs[] = {0, 0, 1000, 1000, 2000, 2000}, ys[] = {200, -800, 200, -800, 200, -800};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(p.bands[k].placeX, xs[k]) << k;
    EXPECT_EQ(p.bands[k].placeY, ys[k]) << k;
  }
  // Each capture is 8 pixels wider on every side.
  EXPECT_EQ(p.bands[0].x1, -8);
  EXPECT_EQ(p.bands[0].x2, 1008);
  EXPECT_EQ(p.bands[0].y1, 1208);
  EXPECT_EQ(p.bands[0].y2, 192);

  // Exactly 1000 x 1000: one band, no overlap.
  p = planPrintBands({40, 60, 1040, 1060});
  EXPECT_EQ(p.nX * p.nY, 1);
  EXPECT_EQ(p.ovX, 0);
  EXPECT_EQ(p.ovY, 0);
  EXPECT_EQ(p.bitmapWidth, 1000);
  ASSERT_EQ(p.bands.size(), 1u);
  EXPECT_EQ(p.bands[0].placeX, 40);
  EXPECT_EQ(p.bands[0].placeY, 60);
  EXPECT_EQ(p.bands[0].x1, 0);
  EXPECT_EQ(p.bands[0].y1, 1000);

  // Flipped (corners exchanged): bands run from the far corner, steps reversed.
  p = planPrintBands({1500, 1200, 0, 0});
  EXPECT_EQ(p.xStep, -1000);
  EXPECT_EQ(p.yStep, 1000);
  EXPECT_EQ(p.ovX, -8);
  EXPECT_EQ(p.ovY, 8);
  EXPECT_EQ(p.placement, (PrintRect{0, 0, 1500, 1200}));
  ASSERT_EQ(p.bands.size(), 4u);
  EXPECT_EQ(p.bands[0].placeX, 500);
  EXPECT_EQ(p.bands[0].placeY, 0);
  EXPECT_EQ(p.bands[3].placeX, -500);
  EXPECT_EQ(p.bands[3].placeY, 1000);

  // One more pixel than a band: overlap only where there is a neighbour.
  p = planPrintBands({0, 0, 1001, 10});
  EXPECT_EQ(p.nX, 2);
  EXPECT_EQ(p.nY, 1);
  EXPECT_EQ(p.ovX, 8);
  EXPECT_EQ(p.ovY, 0);

  EXPECT_TRUE(planPrintBands({5, 5, 5, 100}).bands.empty());
  EXPECT_TRUE(planPrintBands({0, 0, 2000000, 10}).bands.empty());
}

}  // namespace
