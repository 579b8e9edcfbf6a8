// The hidden-line picture of curved surfaces: a cylinder (a circle with thickness) seen from
// its side shows its outline, the two lines where its side turns away from the eye, and no
// line across its side where the side does not turn.
#include <gtest/gtest.h>

#include "Drawing.h"
#include "OdGsDxDevice.h"
#include "OdGsOffscreenRenderer.h"

using namespace kitrender_test;

TEST(CurvedOutline, ACylinderSeenFromItsSideShowsItsOutlineInHiddenLineMode) {
  app();
  odrxInitStaticModuleMap({{OdString("WinGDI.gs"), odgsWinGdiModuleEntry}, {OdString("WinDirectX.gs"), odgsWinDirectXModuleEntry}});
  Drawing d;
  auto c = OdDbCircle::createObject();
  c->changeCenter({0, 0, 0});
  c->changeRadius(10);
  c->changeThickness(30);
  c->changeColor(OdCmColor::fromIndex(5));
  d.add(c);
  OdGsOffscreenRenderer r;
  OdGsOffscreenOptions o;
  o.width = o.height = 400;
  o.background = 0xFFFFFF;
  o.device = u"WinDirectX.gs";
  o.camera = true;
  o.target = {0, 0, 15};
  o.up = {0, 0, 1};
  o.fieldWidth = o.fieldHeight = 40;  // 10 pixels a unit
  struct Case {
    const char* what;
    OdGeVector3d direction;  // toward the camera
  };
  const Case cases[] = {{"from the front", {0, -1, 0}}, {"from the front, a little above", {0, -1, 0.2}},
                        {"from the right", {1, 0, 0}}, {"from a corner", {1, -1, 0.1}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    o.direction = k.direction;
    for (int mode : {2, 5}) {  // hidden lines; shaded with its wireframe
      SCOPED_TRACE(mode);
      o.renderMode = mode;
      const QImage img = r.render(d.db.get(), o);
      ASSERT_FALSE(img.isNull());
      // Rows of the side between the end circles (z 4 to 26, whatever the tilt): the line's
      // blue a pixel or two from x = +-10 units on every one; nothing in the middle of the
      // side in hidden-line mode.
      auto blue = [&](int x, int y) {
        for (int dx = -2; dx <= 2; ++dx)
          if ((img.pixel(x + dx, y) & 0xFFFFFF) == 0x0000FFu) return true;
        return false;
      };
      int left = 0, right = 0, middle = 0, rows = 0;
      for (int y = 200 - 110; y <= 200 + 110; ++y, ++rows) {
        left += blue(200 - 100, y);
        right += blue(200 + 100, y);
        middle += (img.pixel(200, y) & 0xFFFFFF) != 0xFFFFFFu;
      }
      EXPECT_EQ(left, rows);
      EXPECT_EQ(right, rows);
      if (mode == 2) EXPECT_EQ(middle, 0);
    }
  }
}

// Lines in the hidden-line picture miss no pixel along their length, whole-pixel ends included.
TEST(CurvedOutline, HiddenLineModeLinesAreUnbroken) {
  app();
  odrxInitStaticModuleMap({{OdString("WinGDI.gs"), odgsWinGdiModuleEntry}, {OdString("WinDirectX.gs"), odgsWinDirectXModuleEntry}});
  Drawing d;
  d.line({0, 0, 0}, {0, 0, 30}, 5);
  d.line({-15, 0, 7.3}, {15, 0, 22.9}, 5);
  OdGsOffscreenRenderer r;
  OdGsOffscreenOptions o;
  o.width = o.height = 400;
  o.background = 0xFFFFFF;
  o.device = u"WinDirectX.gs";
  o.renderMode = 2;
  o.camera = true;
  o.target = {0, 0, 15};
  o.direction = {0, -1, 0};
  o.up = {0, 0, 1};
  o.fieldWidth = o.fieldHeight = 40;  // 10 pixels a unit: the upright line from row 50 to row 350
  const QImage img = r.render(d.db.get(), o);
  ASSERT_FALSE(img.isNull());
  int gaps = 0;
  for (int y = 52; y <= 348; ++y) {
    bool lit = false;
    for (int x = 198; x <= 202; ++x) lit = lit || (img.pixel(x, y) & 0xFFFFFF) == 0x0000FFu;
    gaps += !lit;
  }
  EXPECT_EQ(gaps, 0);
  // The slanted one: some blue in every column it crosses.
  int columnGaps = 0;
  for (int x = 52; x <= 348; ++x) {
    if (x >= 196 && x <= 204) continue;
    bool lit = false;
    for (int y = 0; y < 400; ++y) lit = lit || (img.pixel(x, y) & 0xFFFFFF) == 0x0000FFu;
    columnGaps += !lit;
  }
  EXPECT_EQ(columnGaps, 0);
}
