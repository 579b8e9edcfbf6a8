// The placement arithmetic of the image views, as tables of cases.
#include <gtest/gtest.h>

#include "ImagePlacement.h"

namespace {

// A placement reduced to its offsets and drawn size, so each case's expected result fits in one
// brace list {x, y, w, h}.
struct Placed {
  int x, y, w, h;
};
// Snapshot of the four fields, used to check that a later RefitFirst leaves a placement exactly as
// it was.
Placed of(const CImagePlacement& p) { return {p.m_nOffsetX, p.m_nOffsetY, p.m_nDrawWidth, p.m_nDrawHeight}; }
// Field-by-field comparison, so a failure shows which of the four values differs.
void expectPlaced(const CImagePlacement& p, Placed want) {
  EXPECT_EQ(p.m_nOffsetX, want.x);
  EXPECT_EQ(p.m_nOffsetY, want.y);
  EXPECT_EQ(p.m_nDrawWidth, want.w);
  EXPECT_EQ(p.m_nDrawHeight, want.h);
}

// The picture is scaled to fill the client on its limiting side and centred on the other. For
// example, 200x100 in 600x600 scales by 3 to 600x300, with (600 - 300) / 2 = 150 above it. With
// 300x200 in 601x401, the height becomes 400 and the margins of 0.5 truncate to 0. A 1000x1 strip
// still keeps one row, at (600 - 1) / 2 = 299. A picture of size 0 sits at the client's centre.
TEST(ImagePlacement, FitEnlargesSmallReducesLargeAndCentres) {
  struct Case {
    const char* name;
    int pw, ph, cw, ch;
    Placed want;
  };
  const Case cases[] = {
      {"wide, enlarged", 200, 100, 600, 600, {0, 150, 600, 300}},
      {"tall, enlarged", 100, 400, 600, 600, {225, 0, 150, 600}},
      {"tiny", 1, 1, 640, 480, {80, 0, 480, 480}},
      {"huge, reduced", 10000, 10000, 1920, 1080, {420, 0, 1080, 1080}},
      {"odd margins truncate", 300, 200, 601, 401, {0, 0, 601, 400}},
      {"thin strip keeps a pixel", 1000, 1, 600, 600, {0, 299, 600, 1}},
      {"size 0 stays 0", 0, 0, 600, 400, {300, 200, 0, 0}},
      {"no client area", 200, 100, 0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImagePlacement p;
    // A new placement reports not fitted until Fit has run.
    EXPECT_FALSE(p.IsFitted());
    p.Fit(c.pw, c.ph, c.cw, c.ch);
    EXPECT_TRUE(p.IsFitted());
    expectPlaced(p, c.want);
  }
}

// Zooming in turns 600x300 into 666x333. The offsets move by about half the growth, so the
// picture's centre stays at the client's centre.
TEST(ImagePlacement, ZoomStepsAboutTheCentre) {
  CImagePlacement p;
  p.Fit(200, 100, 600, 600);
  ASSERT_TRUE(p.ZoomIn(200, 100));
  expectPlaced(p, {-33, 134, 666, 333});
  ASSERT_TRUE(p.ZoomOut());
  // 666 * 0.9 = 599.4, 333 * 0.9 = 299.7; offsets grow by half of what was lost
  expectPlaced(p, {0, 151, 599, 299});
  // the wheel multiplies by 1/0.9 and 0.9
  ASSERT_TRUE(p.WheelZoom(120, 200, 100));
  // 599 / 0.9 = 665.6 and 299 / 0.9 = 332.2 truncate to 665x332. Zooming back out gives 598x298,
  // so with truncation a wheel step up and down ends one pixel below where it began.
  expectPlaced(p, {-33, 135, 665, 332});
  ASSERT_TRUE(p.WheelZoom(-120, 200, 100));
  expectPlaced(p, {0, 152, 598, 298});
}

// ActualSize draws the picture at its own size. It centres only an axis where the picture is
// smaller than the client, such as (600 - 200) / 2 = 200 and (600 - 100) / 2 = 250, and uses 0 on
// any axis where the picture is larger. Fit runs first, so the results show that ActualSize
// replaces fitted values.
TEST(ImagePlacement, ActualSizeCentresOnlyWhereSmaller) {
  struct Case {
    const char* name;
    int pw, ph, cw, ch;
    Placed want;
  };
  const Case cases[] = {
      {"smaller both ways", 200, 100, 600, 600, {200, 250, 200, 100}},
      {"wider than the client", 3000, 100, 600, 600, {0, 250, 3000, 100}},
      {"larger both ways", 3000, 2000, 600, 600, {0, 0, 3000, 2000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImagePlacement p;
    p.Fit(c.pw, c.ph, c.cw, c.ch);
    p.ActualSize(c.pw, c.ph, c.cw, c.ch);
    expectPlaced(p, c.want);
  }
}

// Pan adds to both offsets and leaves the size alone: 0 + 50 and 150 - 20 = 130. The pans of two
// billion check that the sums keep their sign rather than wrapping around.
TEST(ImagePlacement, PanMovesBothOffsets) {
  CImagePlacement p;
  p.Fit(200, 100, 600, 600);
  p.Pan(50, -20);
  expectPlaced(p, {50, 130, 600, 300});
  p.Pan(-2000000000, 2000000000);  // stays inside int
  EXPECT_LT(p.m_nOffsetX, 0);
  EXPECT_GT(p.m_nOffsetY, 0);
  p.Pan(-2000000000, 2000000000);
  EXPECT_LT(p.m_nOffsetX, 0);
  EXPECT_GT(p.m_nOffsetY, 0);
}

// 400 zoom-ins must reach a refusal. The width is capped at the smaller of kMaxDrawnSide and the
// larger of 64 times the picture width and kMinMaxSide. 800 zoom-outs must also be refused at some
// point, with the longer side held at or above kMinDrawnSide and the shorter side kept at least 1.
TEST(ImagePlacement, ZoomIsBoundedBothWays) {
  struct Case {
    const char* name;
    int pw, ph, cw, ch;
  };
  const Case cases[] = {{"photo", 4000, 3000, 1920, 1080}, {"icon", 16, 16, 800, 600}, {"strip", 5000, 2, 800, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImagePlacement p;
    p.Fit(c.pw, c.ph, c.cw, c.ch);
    int refused = 0;
    for (int i = 0; i < 400; ++i) refused += p.ZoomIn(c.pw, c.ph) ? 0 : 1;
    EXPECT_GT(refused, 0);
    const long long limitW = std::max<long long>(64LL * c.pw, CImagePlacement::kMinMaxSide);
    EXPECT_LE(p.m_nDrawWidth, std::min<long long>(limitW, CImagePlacement::kMaxDrawnSide));
    EXPECT_GT(p.m_nDrawWidth, 0);
    EXPECT_GT(p.m_nDrawHeight, 0);
    refused = 0;
    for (int i = 0; i < 800; ++i) refused += p.ZoomOut() ? 0 : 1;
    EXPECT_GT(refused, 0);
    EXPECT_GE(std::max(p.m_nDrawWidth, p.m_nDrawHeight), CImagePlacement::kMinDrawnSide);
    EXPECT_GE(std::min(p.m_nDrawWidth, p.m_nDrawHeight), 1);
    // and back up from the smallest size: every step grows
    const int before = p.m_nDrawWidth;
    // At the smallest size one step must still grow the width, even though scaling a small side
    // and truncating could leave it unchanged.
    ASSERT_TRUE(p.ZoomIn(c.pw, c.ph));
    EXPECT_GT(p.m_nDrawWidth, before);
  }
  // A picture of size 0 never zooms.
  CImagePlacement zero;
  // A picture of size 0 refuses to zoom either way, and its drawn width stays 0.
  zero.Fit(0, 0, 600, 400);
  EXPECT_FALSE(zero.ZoomIn(0, 0));
  EXPECT_FALSE(zero.ZoomOut());
  EXPECT_EQ(zero.m_nDrawWidth, 0);
}

}  // namespace

namespace {

// While the first Fit is the only change, RefitFirst refits to the new client size. For example,
// 800x800 scales 200x100 by 4 to 800x400 with y = (800 - 400) / 2 = 200. After any zoom, pan,
// further Fit or ActualSize, RefitFirst leaves the placement alone.
TEST(ImagePlacement, OnlyTheFirstFitFollowsTheViewsSize) {
  CImagePlacement p;
  p.Fit(200, 100, 400, 400);
  p.RefitFirst(200, 100, 600, 600);
  expectPlaced(p, {0, 150, 600, 300});
  p.RefitFirst(200, 100, 800, 800);
  expectPlaced(p, {0, 200, 800, 400});
  // after a zoom, a pan or an explicit fit the placement stays
  struct Case {
    const char* name;
    // A plain function pointer, which each capture-free lambda below converts to.
    void (*change)(CImagePlacement&);
  };
  const Case cases[] = {
      {"zoom", [](CImagePlacement& q) { q.ZoomIn(200, 100); }},
      {"pan", [](CImagePlacement& q) { q.Pan(1, 1); }},
      {"fit command", [](CImagePlacement& q) { q.Fit(200, 100, 500, 500); }},
      {"actual size", [](CImagePlacement& q) { q.ActualSize(200, 100, 500, 500); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImagePlacement q;
    q.Fit(200, 100, 400, 400);
    c.change(q);
    // The snapshot is taken after the change, so the comparison covers only RefitFirst.
    const Placed before = of(q);
    q.RefitFirst(200, 100, 900, 900);
    expectPlaced(q, before);
  }
}

}  // namespace
