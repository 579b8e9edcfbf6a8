/*
 * Computes where a view draws its picture. Fit and ActualSize set a placement from scratch. Zoom
 * steps go through Grow or Shrink, which check the limits and then call Resize; Resize keeps the
 * drawn centre fixed by moving the offsets by half the size change. Pan moves only the offsets.
 * Two flags record whether any fit has run and whether the first fit is still untouched, which
 * RefitFirst relies on; zooming and panning clear the second flag.
 */
#include "ImagePlacement.h"

#include <algorithm>
#include <cmath>

namespace {

// Offsets stay well inside int, whatever the input.
constexpr std::int64_t kOffsetLimit = std::int64_t(1) << 30;
int clampOffset(std::int64_t v) { return int(std::clamp(v, -kOffsetLimit, kOffsetLimit)); }

// Truncation toward zero, as the placement rules divide.
int half(int v) { return v / 2; }

}  // namespace

void CImagePlacement::Fit(int pw, int ph, int cw, int ch) {
  // Only the first Fit call leaves the first-fit flag set; a later Fit, such as the fit command,
  // is not refitted on resize.
  m_bFirstFit = !m_bFitted;
  m_bFitted = true;
  if (pw <= 0 || ph <= 0 || cw <= 0 || ch <= 0) {
    m_nDrawWidth = m_nDrawHeight = 0;
    // An empty picture or client area puts the offsets at the client centre, with a negative
    // client side counting as 0.
    m_nOffsetX = std::max(cw, 0) / 2;
    m_nOffsetY = std::max(ch, 0) / 2;
    return;
  }
  // For example, a 2000 x 1000 picture in an 800 x 600 client gives scales 0.4 and 0.6; 0.4 wins,
  // so it is drawn at 800 x 400 with offsets 0 and 100.
  const double scale = std::min(double(cw) / pw, double(ch) / ph);
  m_nDrawWidth = std::max(1, int(pw * scale));
  m_nDrawHeight = std::max(1, int(ph * scale));
  m_nOffsetX = half(cw - m_nDrawWidth);
  m_nOffsetY = half(ch - m_nDrawHeight);
}

void CImagePlacement::RefitFirst(int pw, int ph, int cw, int ch) {
  if (!IsFirstFit()) return;
  Fit(pw, ph, cw, ch);
  // Fit would clear the flag because the placement is already fitted, so it is set back and later
  // resizes keep refitting.
  m_bFirstFit = true;
}

void CImagePlacement::ActualSize(int pw, int ph, int cw, int ch) {
  m_bFitted = true;
  m_bFirstFit = false;
  m_nDrawWidth = std::max(pw, 0);
  m_nDrawHeight = std::max(ph, 0);
  m_nOffsetX = m_nDrawWidth < cw ? half(cw - m_nDrawWidth) : 0;
  m_nOffsetY = m_nDrawHeight < ch ? half(ch - m_nDrawHeight) : 0;
}

void CImagePlacement::Resize(int nw, int nh) {
  m_bFirstFit = false;
  // Growing from 100 to 112 pixels wide moves the left edge 6 pixels left, keeping the centre. The
  // sum is taken in 64 bits and clamped, so extreme offsets cannot overflow int.
  m_nOffsetX = clampOffset(std::int64_t(m_nOffsetX) - half(nw - m_nDrawWidth));
  m_nOffsetY = clampOffset(std::int64_t(m_nOffsetY) - half(nh - m_nDrawHeight));
  m_nDrawWidth = nw;
  m_nDrawHeight = nh;
}

bool CImagePlacement::Grow(double fw, double fh, int pw, int ph) {
  if (m_nDrawWidth <= 0 || m_nDrawHeight <= 0) return false;
  // For example, a 100-pixel side gives 6400, which is under 32768, so its limit is 32768; a
  // 1000-pixel side gets 64000.
  const std::int64_t limitW = std::min<std::int64_t>(kMaxDrawnSide, std::max<std::int64_t>(std::int64_t(pw) * kMaxZoomFactor, kMinMaxSide));
  const std::int64_t limitH = std::min<std::int64_t>(kMaxDrawnSide, std::max<std::int64_t>(std::int64_t(ph) * kMaxZoomFactor, kMinMaxSide));
  if (fw > double(limitW) || fh > double(limitH)) return false;
  int nw = int(fw), nh = int(fh);
  // Truncation keeps a tiny picture at its size: grow by at least a pixel.
  if (nw <= m_nDrawWidth) nw = m_nDrawWidth + 1;
  if (nh <= m_nDrawHeight) nh = m_nDrawHeight + 1;
  Resize(nw, nh);
  return true;
}

bool CImagePlacement::Shrink(double fw, double fh) {
  if (m_nDrawWidth <= 0 || m_nDrawHeight <= 0) return false;
  const int nw = std::max(1, int(fw)), nh = std::max(1, int(fh));
  // Checked after truncation: a 4 x 3 drawing would shrink to 3 x 2, so the step is refused and
  // the size stays unchanged.
  if (std::max(nw, nh) < kMinDrawnSide) return false;
  Resize(nw, nh);
  return true;
}

// The command divides by 0.9 and the wheel multiplies by 1 / 0.9: the same factor, up to rounding.
bool CImagePlacement::ZoomIn(int pw, int ph) { return Grow(m_nDrawWidth / kZoomStep, m_nDrawHeight / kZoomStep, pw, ph); }

bool CImagePlacement::ZoomOut() { return Shrink(m_nDrawWidth * kZoomStep, m_nDrawHeight * kZoomStep); }

bool CImagePlacement::WheelZoom(int delta, int pw, int ph) {
  if (delta > 0) {
    const double factor = 1.0 / kZoomStep;
    return Grow(m_nDrawWidth * factor, m_nDrawHeight * factor, pw, ph);
  }
  // A delta of 0 counts as zoom out.
  return Shrink(m_nDrawWidth * kZoomStep, m_nDrawHeight * kZoomStep);
}

void CImagePlacement::Pan(int dx, int dy) {
  m_bFirstFit = false;
  m_nOffsetX = clampOffset(std::int64_t(m_nOffsetX) + dx);
  m_nOffsetY = clampOffset(std::int64_t(m_nOffsetY) + dy);
}
