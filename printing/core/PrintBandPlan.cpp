/*
 * Cuts a rectangle of printer pixels into a grid of kBand-pixel bands, walking from its first
 * corner the way each side runs, and gives each band its capture corners, widened by the overlap,
 * and the page spot its block is copied to.
 */
#include "PrintBandPlan.h"

#include <algorithm>
#include <cstdlib>

PrintBandPlan planPrintBands(const PrintRect& r) {
  PrintBandPlan p;
  p.placement = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
  const long w = r.right - r.left;
  const long h = r.top - r.bottom;  // negative for a rectangle given top before bottom
  constexpr long kMaxSide = 1000000;
  if (w == 0 || h == 0 || std::labs(w) > kMaxSide || std::labs(h) > kMaxSide) return p;
  const long B = PrintBandPlan::kBand;
  if (w >= 0) p.xStart = 0, p.xEnd = w, p.xStep = B;
  else p.xStart = -w, p.xEnd = 0, p.xStep = -B;
  if (h < 0) p.yStart = -h, p.yEnd = 0, p.yStep = -B;
  else p.yStart = 0, p.yEnd = h, p.yStep = B;
  // For {0, 0, 2500, 1200}: w = 2500 and h = -1200, so y runs from 1200 down in steps of 1000; nX
  // = 3 and nY = 2 after rounding up, so the last bands reach past the rectangle.
  p.nX = int((std::labs(w) + B - 1) / B);
  p.nY = int((std::labs(h) + B - 1) / B);
  p.ovX = p.nX > 1 ? (p.xStep > 0 ? PrintBandPlan::kOverlap : -PrintBandPlan::kOverlap) : 0;
  p.ovY = p.nY > 1 ? (p.yStep > 0 ? PrintBandPlan::kOverlap : -PrintBandPlan::kOverlap) : 0;
  p.bitmapWidth = B + 2 * std::abs(p.ovX);
  p.bands.reserve(std::size_t(p.nX) * std::size_t(p.nY));
  for (int i = 0; i < p.nX; ++i) {
    for (int j = 0; j < p.nY; ++j) {
      const long xs = p.xStart + i * p.xStep, xe = xs + p.xStep;
      const long ys = p.yStart + j * p.yStep, ye = ys + p.yStep;
      PrintBand b;
      b.x1 = xs - p.ovX;
      b.y1 = ys - p.ovY;
      b.x2 = xe + p.ovX;
      b.y2 = ye + p.ovY;
      b.placeX = p.placement.left + std::min(xs, xe);
      b.placeY = p.placement.top + std::min(ys, ye);
      p.bands.push_back(b);
    }
  }
  return p;
}
