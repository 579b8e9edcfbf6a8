// Hatch boundaries as files store them: loops with nothing to fill among good ones, islands
// stored before the outer loop, spline edges with fit points between line edges
// (tests/kit_render/fixtures/hatch_loops.dxf, made with ezdxf; its drawing add-on shows the
// same fills). What is filled is probed in world coordinates.
#include <gtest/gtest.h>

#include <filesystem>

#include "Drawing.h"
#include "ExHostAppServices.h"

using namespace kitrender_test;
namespace fs = std::filesystem;

TEST(HatchLoops, StylesFillTheRightLoopsWhenSomeAreUnusable) {
  const fs::path file = fs::path(ZARVIK_SOURCE_DIR) / "tests/kit_render/fixtures/hatch_loops.dxf";
  ExHostAppServices host;
  Drawing d;
  ASSERT_NO_THROW(d.db = host.readDrawingFile(OdString(file.string())));
  d.render(1600, 260);
  OdGsViewPtr view = d.helper->viewAtIndex(0);  // model space: its one view
  ASSERT_TRUE(view);
  struct Probe {
    double x, y;
    int aci;  // 0: nothing drawn there
    const char* what;
  };
  const Probe probes[] = {
      // Outer style, a one-edge loop before the external square: the ring only.
      {10, 10, 1, "outer: between the square and the first island"},
      {90, 50, 1, "outer: between the square and the first island"},
      {30, 30, 0, "outer: inside the first island"},
      {50, 50, 0, "outer: inside the island's island"},
      // Ignore style, the island stored first: the whole external square.
      {210, 10, 3, "ignore: inside the square"},
      {230, 30, 3, "ignore: inside the island"},
      {250, 50, 3, "ignore: the middle"},
      // Normal style, the same loops as the outer one: odd-even over the three squares.
      {410, 10, 5, "normal: between the square and the first island"},
      {430, 30, 0, "normal: inside the first island"},
      {450, 50, 5, "normal: inside the island's island"},
      // A spline side between line edges: the edges after it still bound the loop.
      {620, 80, 4, "spline side: top left"},
      {680, 20, 4, "spline side: bottom right"},
      {705, 50, 4, "spline side: inside the bulge"},
      {714, 50, 0, "spline side: past the bulge"},
  };
  for (const Probe& p : probes) {
    const OdGePoint3d px = view->worldToPixel(OdGePoint3d(p.x, p.y, 0));
    ASSERT_TRUE(d.dev->image().rect().contains(int(px.x), int(px.y))) << p.what;
    const ODCOLORREF c = paletteForBackground(0)[p.aci];
    const QRgb want = p.aci ? (qRgb(ODGETRED(c), ODGETGREEN(c), ODGETBLUE(c)) & 0xFFFFFF) : 0u;
    EXPECT_EQ(d.at(int(px.x), int(px.y)), want) << p.what << " (" << p.x << ", " << p.y << ")";
  }
}
