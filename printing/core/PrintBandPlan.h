#pragma once
// Cutting a page's output rectangle into bands of 1000 x 1000 printer pixels, each
// rendered with 8 pixels more on every side that has a neighbour, so that lines
// crossing a seam are drawn whole, and copied to its place without that margin.
#include <vector>

#include "PrintPagePlan.h"

struct PrintBand {
  long x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // capture corners in the device's output pixels
  long placeX = 0, placeY = 0;          // where the band's 1000 x 1000 block goes on the page
};

struct PrintBandPlan {
  static constexpr int kBand = 1000;
  static constexpr int kOverlap = 8;

  PrintRect placement;                  // the rectangle with its corners in order
  long xStart = 0, xEnd = 0, xStep = kBand;
  long yStart = 0, yEnd = 0, yStep = kBand;
  int nX = 0, nY = 0;
  int ovX = 0, ovY = 0;                 // signed as the steps
  int bitmapWidth = kBand;              // kBand + 2 |ovX|
  // Scan lines of a capture (bottom line 0) that hold the band's own rows.
  int firstLine() const { return ovY < 0 ? -ovY : ovY; }
  // Columns of the bitmap that hold the band's own pixels start here.
  int firstColumn() const { return ovX < 0 ? -ovX : ovX; }
  std::vector<PrintBand> bands;         // x bands outer, y bands inner
};

// r: left, top, right, bottom in printer pixels, possibly reversed (a flipped page).
// An empty rectangle, or one beyond 1,000,000 pixels a side, gives no bands.
PrintBandPlan planPrintBands(const PrintRect& r);
