// Bands and the direct path print the same page: every layout of the sample drawings, its
// lineweights printed, comes out of the bitmap bands with the ink of the 2D device's lines
// drawn straight onto the page, in the same places and as wide, and neither inks the page
// outside its printable area.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "print_tools.h"

namespace fs = std::filesystem;
using namespace printcheck;

namespace {

constexpr int kDpi = 150;  // lineweights of a few tenths of a millimetre are pixels wide

class PrintBands : public ::testing::TestWithParam<std::string> {};

TEST_P(PrintBands, BandsPutTheInkOfTheDirectPath) {
  const fs::path file = fs::path(ZARVIK_FIXTURES_DIR) / GetParam();
  if (!fs::exists(file)) GTEST_SKIP() << "fixture missing: " << file;
  if (!havePdftoppm()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::vector<std::string> layouts = layoutsOf(file.string());
  ASSERT_FALSE(layouts.empty());
  for (const std::string& layout : layouts) {
    SCOPED_TRACE(layout);
    PageInfo bi, di;
    std::string error;
    const QImage bands = printPage(file.string(), layout, true, " --lineweights", dir.path(), kDpi, bi, error);
    ASSERT_FALSE(bands.isNull()) << error;
    const QImage direct = printPage(file.string(), layout, false, " --lineweights", dir.path(), kDpi, di, error);
    ASSERT_FALSE(direct.isNull()) << error;
    ASSERT_EQ(bands.size(), direct.size());
    // Neither path puts ink outside the page's clip (the printable area), a pixel's rounding
    // of its edge aside: the views' own clips lie within it.
    const QRect page = QRect(QPoint(int(bi.clipLeft), int(bi.clipTop)), QPoint(int(bi.clipRight) - 1, int(bi.clipBottom) - 1))
                           .translated(bi.pageX, bi.pageY);
    const QRect edge = page.adjusted(-1, -1, 1, 1);
    for (const QImage* img : {&bands, &direct}) {
      int outside = 0;
      for (int y = 0; y < img->height(); ++y)
        for (int x = 0; x < img->width(); ++x) outside += !edge.contains(x, y) && isInk(img->pixel(x, y));
      EXPECT_EQ(outside, 0) << (img == &bands ? "bands" : "direct");
    }
    // Within the page's clip, where both are to draw.
    const QRect clip = page.adjusted(1, 1, -1, -1);
    const QImage bc = bands.copy(clip).convertToFormat(QImage::Format_RGB32);
    const QImage dc = direct.copy(clip).convertToFormat(QImage::Format_RGB32);
    const int b = inkCount(bc), d = inkCount(dc);
    const double bCovered = inkCovered(bc, dc, 2), dCovered = inkCovered(dc, bc, 2);
    std::printf("%s %s: ink bands %d px, direct %d px; covered %.3f, %.3f\n", GetParam().c_str(), layout.c_str(), b, d,
                bCovered, dCovered);
    // Lines are rasterised differently (the bitmap's whole pixels, the PDF's antialiased
    // edges: up to about half as much ink again either way on thin lines and small text) but
    // come out as wide: the ink within twice each other's. A page of a few thin lines is
    // compared by where its ink falls alone.
    if (b + d > 2000) {
      EXPECT_LT(b, d * 2);
      EXPECT_LT(d, b * 2);
    }
    EXPECT_GT(bCovered, 0.97);
    EXPECT_GT(dCovered, 0.97);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PrintBands, ::testing::ValuesIn(sampleDrawings()), fixtureTestName);

}  // namespace
