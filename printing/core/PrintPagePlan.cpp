/*
 * Turns printer metrics, margins, plot settings and a view into the geometry of one printed page.
 * printPaperRequest, printLineweightScale and printRotation take plain inputs. printableArea gives
 * millimetre bounds and pixel margins, and printPageRect turns them into the page rectangle A.
 * planPrintPage takes the rotation, the area and the page rectangle, finds the plot area with
 * printPlotArea, places it with printPlaceArea, and derives the camera, the plot rectangle, the
 * clip and the device output. In planPrintPage, a conversion that truncated refuses ends the page
 * with kNothingToPlot.
 */
#include "PrintPagePlan.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Pixel values far beyond any page are refused rather than converted (undefined for long).
constexpr double kMaxPixels = 1e9;

// NaN, infinity and magnitudes past kMaxPixels are refused before the cast, so the conversion to
// long is never out of range; on refusal, out keeps its old value.
bool truncated(double v, long& out) {
  if (!std::isfinite(v) || std::fabs(v) > kMaxPixels) return false;
  out = static_cast<long>(v);  // toward zero
  return true;
}

bool positive(double v) { return std::isfinite(v) && v > 0; }
}  // namespace

PrintPaperRequest printPaperRequest(double paperWidth, double paperHeight, int rotation) {
  PrintPaperRequest r;
  r.width = paperWidth;
  r.height = paperHeight;
  // Rotations 1 and 3 are quarter turns: A4 (210, 297) with rotation 1 becomes 297 x 210,
  // landscape, lengthTenths 2970 and widthTenths 2100.
  if (rotation == 1 || rotation == 3) std::swap(r.width, r.height);
  r.landscape = r.height < r.width;
  double longer = std::max(r.width, r.height), shorter = std::min(r.width, r.height);
  if (!truncated(longer * 10, r.lengthTenths)) r.lengthTenths = 0;
  if (!truncated(shorter * 10, r.widthTenths)) r.widthTenths = 0;
  return r;
}

// Pixels per millimetre of the finer axis, times 0.01: at 600 dpi, 600 / 25.4 = 23.6 px/mm, which
// gives 0.236 px per hundredth of a millimetre.
double printLineweightScale(const PrinterMetrics& m) { return std::max(m.DX, m.DY) / 25.4 * 0.01; }

PrintRotation printRotation(bool preview, int rotation, bool printerTurns270, const PrintMargins& m, double ox,
                            double oy) {
  PrintRotation out;
  const double L = m.L, R = m.R, T = m.T, B = m.B;
  out.margins = m;
  out.ox = ox;
  out.oy = oy;
  int r = rotation & 3;
  if (preview) {
    switch (r) {
      case 1: out.margins = {T, B, R, L}; out.ox = oy; out.oy = ox; break;
      case 2: out.margins = {R, L, B, T}; break;
      case 3: out.margins = {B, T, L, R}; out.ox = oy; out.oy = ox; break;
      default: break;
    }
    return out;  // every flag clear: a preview is never flipped
  }
  // When the printer turns landscape pages the other way, turns 1 and 3 are exchanged before the
  // flag is stored, so the margins and origin below are those of the exchanged turn.
  if (printerTurns270 && (r == 1 || r == 3)) r = 4 - r;
  out.flag = r;
  switch (r) {
    // Margins are listed L, R, T, B: for turn 1 the new left margin is the old bottom and the new
    // top is the old left; the origin axes are swapped and negated.
    case 1: out.margins = {B, T, L, R}; out.ox = -oy; out.oy = -ox; break;
    case 2: out.margins = {R, L, T, B}; out.ox = -ox; out.oy = -oy; break;
    case 3: out.margins = {B, T, R, L}; out.ox = oy; out.oy = ox; break;
    default: break;
  }
  out.flipped = r == 1 || r == 2;
  return out;
}

PrintableArea printableArea(const PrinterMetrics& pm, const PrintMargins& m) {
  PrintableArea a;
  const double kx = pm.kx(), ky = pm.ky();
  // The left and top edges take the larger of the margin and the printer's unprintable offset in
  // millimetres, and x0 and y0 are measured from the printable corner: at 600 dpi (kx 23.62), OX =
  // 100 px (4.23 mm) and L = 10 give x0 = 5.77 mm.
  const double Lq = std::max(m.L, pm.OX / kx), Tq = std::max(m.T, pm.OY / ky);
  a.x0 = Lq - pm.OX / kx;
  a.x1 = pm.PW / kx - pm.OX / kx - m.R;
  a.y0 = Tq - pm.OY / ky;
  a.y1 = pm.PH / ky - pm.OY / ky - m.B;
  a.Lp = Lq * kx;
  a.Rp = m.R * kx;
  a.Tp = Tq * ky;
  a.Bp = m.B * ky;
  return a;
}

PrintPageRect printPageRect(const PrinterMetrics& pm, const PrintableArea& pa, const std::optional<PrintRect>& clipBox) {
  PrintPageRect r;
  auto t = [](double v) {
    long out = 0;
    truncated(v, out);
    return out;
  };
  if (!clipBox) {
    r.A = {t(pa.Lp - pm.OX), t(pa.Tp - pm.OY), t(pm.PW - pm.OX - pa.Rp), t(pm.PH - pm.OY - pa.Bp)};
    return r;
  }
  const PrintRect& b = *clipBox;
  // With a clip box, sx and sy scale printer pixels to the box's pixels (box size over printable
  // size), and a printable size of zero keeps the scale at 1; A is then built from the box's left
  // and bottom edges.
  r.sy = pm.VR ? double(b.bottom - b.top) / pm.VR : 1;
  r.sx = pm.HR ? double(b.right - b.left) / pm.HR : 1;
  r.A.left = t(b.left + (pa.Lp - pm.OX) * r.sx);
  r.A.bottom = t(b.bottom - (pa.Bp - pm.BU()) * r.sy);
  r.A.top = t(r.A.bottom - (pm.PH - pa.Tp - pa.Bp) * r.sy);
  r.A.right = t(r.A.left + (pm.PW - pa.Lp - pa.Rp) * r.sx);
  return r;
}

bool printPlotArea(const PrintPlotSettings& ps, const PrintViewSource& src, const PrintableArea& pa, double ox,
                   double oy, OdGePoint3d& C, double& W, double& H) {
  auto fromExtents = [&]() {
    if (!src.extentsValid) {
      C = src.P0;
      W = src.fieldWidth;
      H = src.fieldHeight;
      return;
    }
    // The centre is taken in the world, while the size comes from the world box taken back to eye
    // coordinates, so width and height follow the view's own axes.
    OdGeBoundBlock3d world = src.eyeExtents;
    world.transformBy(src.eyeToWorld);
    C = world.center();
    OdGeBoundBlock3d back = world;
    back.transformBy(src.worldToEye);
    OdGePoint3d mn, mx;
    back.getMinMaxPoints(mn, mx);
    W = mx.x - mn.x;
    H = mx.y - mn.y;
  };
  const bool planView = src.direction.normal().isEqualTo(OdGeVector3d(0, 0, 1), 1e-10);
  auto fromCorners = [&](const OdGePoint2d& a, const OdGePoint2d& b) {
    // Window corners are eye coordinates: their middle goes to the world and is moved by the
    // offset between target and P0. W and H come out negative for corners given in reverse and are
    // made positive below.
    C = src.eyeToWorld.transform(OdGePoint3d((a.x + b.x) / 2, (a.y + b.y) / 2, 0)) - (src.target - src.P0);
    W = b.x - a.x;
    H = b.y - a.y;
  };
  switch (ps.plotType) {
    case 0:
    case 3:
      C = src.centre;
      W = src.fieldWidth;
      H = src.fieldHeight;
      break;
    case 1:
      fromExtents();
      break;
    case 2:
      // The limits are world coordinates; a plot window is measured in the view's own frame.
      if (planView) {
        C = OdGePoint3d((ps.limitsMin.x + ps.limitsMax.x) / 2, (ps.limitsMin.y + ps.limitsMax.y) / 2, 0);
        W = ps.limitsMax.x - ps.limitsMin.x;
        H = ps.limitsMax.y - ps.limitsMin.y;
      } else {
        fromExtents();
      }
      break;
    case 4:
      if (planView) fromCorners(ps.windowMin, ps.windowMax);
      else fromExtents();
      break;
    case 5: {
      // A layout plot spans the printable area at the given scale, its centre moved by the image
      // origin and the plot origin: a 200 x 280 mm area at scale 1 with no origins gives W 200, H
      // 280 and centre (100, 140, 0).
      if (!positive(ps.scale)) return false;
      W = (pa.x1 - pa.x0) / ps.scale;
      H = (pa.y1 - pa.y0) / ps.scale;
      C = OdGePoint3d(W / 2 - ps.ix - ox / ps.scale, H / 2 - ps.iy - oy / ps.scale, 0);
      if (ps.paperUnits == 0) {
        C = OdGePoint3d(C.x / 25.4, C.y / 25.4, C.z / 25.4);
        W /= 25.4;
        H /= 25.4;
      }
      break;
    }
    default:
      return false;
  }
  // Except for a named view, C is moved along the direction onto the plane through P0: with D =
  // (0, 0, 1), C = (5, 5, 3) and P0 at z 0, C becomes (5, 5, 0).
  if (ps.plotType != 3) {
    OdGeVector3d d = src.direction.normal();
    if (!d.isZeroLength()) C -= d * (C - src.P0).dotProduct(d);
  }
  // The area spans the page both ways (a window picked upside down is still an area).
  W = std::fabs(W);
  H = std::fabs(H);
  return C.isFinite() && positive(W) && positive(H);
}

void printPlaceArea(bool fit, bool centred, bool flipped, double Wm, double Hm, double& s, double& ox, double& oy,
                    double& x0, double& x1, double& y0, double& y1) {
  // Fit takes the smaller ratio: a 200 x 280 mm area and a 400 x 300 mm plot give s = min(0.5,
  // 0.93) = 0.5.
  if (fit) s = std::min((x1 - x0) / Wm, (y1 - y0) / Hm);
  if (centred) {
    // Centring splits the room left over: here ox = 0 and oy = (280 - 150) / 2 = 65; a flipped
    // page negates both.
    ox = ((x1 - x0) - s * Wm) / 2;
    oy = ((y1 - y0) - s * Hm) / 2;
    if (flipped) {
      ox = -ox;
      oy = -oy;
    }
  }
  // The used area keeps its x0/y1 corner, or its x1/y0 corner when flipped, and shrinks to s times
  // the plot size.
  if (!flipped) {
    x1 = x0 + s * Wm;
    y0 = y1 - s * Hm;
  } else {
    x0 = x1 - s * Wm;
    y1 = y0 + s * Hm;
  }
}

PrintPlanError planPrintPage(const PrinterMetrics& pm, const PrintRotation& rotation, const PrintableArea& pa,
                             const PrintPageRect& page, const PrintPlotSettings& ps, const PrintViewSource& src,
                             PrintPagePlan& out) {
  out = PrintPagePlan();
  const double kx = pm.kx(), ky = pm.ky();
  if (!positive(kx) || !positive(ky) || !(pa.x1 > pa.x0) || !(pa.y1 > pa.y0)) return PrintPlanError::kNothingToPlot;
  bool fit = ps.fit, centred = ps.centred;
  double s = ps.scale, ox = rotation.ox, oy = rotation.oy;
  OdGePoint3d C;
  double W = 0, H = 0;
  if (!printPlotArea(ps, src, pa, ox, oy, C, W, H)) return PrintPlanError::kNothingToPlot;
  if (ps.plotType == 5) {
    // The layout is the sheet itself: its own scale and origin, never fitted or centred.
    fit = centred = false;
    ox = oy = 0;
  }
  out.camera.target = C;
  out.camera.position = C + src.direction;
  out.camera.up = src.up;
  out.camera.width = W;
  out.camera.height = H;
  out.camera.perspective = src.perspective;

  const double unit = ps.paperUnits == 0 ? 25.4 : 1.0;
  const double Wm = W * unit, Hm = H * unit;
  double x0 = pa.x0, x1 = pa.x1, y0 = pa.y0, y1 = pa.y1;
  // Without fit, the stored scale must already be usable. Fit replaces it, and the check after
  // placement catches a ratio that came out zero or not finite.
  if (!fit && !positive(s)) return PrintPlanError::kNothingToPlot;
  printPlaceArea(fit, centred, rotation.flipped, Wm, Hm, s, ox, oy, x0, x1, y0, y1);
  if (!positive(s) || !std::isfinite(ox) || !std::isfinite(oy)) return PrintPlanError::kNothingToPlot;
  out.s = s;
  out.ox = ox;
  out.oy = oy;
  out.x0 = x0;
  out.x1 = x1;
  out.y0 = y0;
  out.y1 = y1;

  out.A = page.A;
  PrintRect P = page.A;
  // A layout keeps P equal to A. Other kinds size P to the used area in output pixels (millimetres
  // x kx x page scale) and grow it from the left/bottom corner, or the right/top corner when
  // flipped. P is then shifted by the offsets, with oy negated because top lies above bottom in
  // pixel rows.
  if (ps.plotType != 5) {
    long dw = 0, dh = 0, dx = 0, dy = 0;
    if (!truncated((x1 - x0) * kx * page.sx, dw) || !truncated((y1 - y0) * ky * page.sy, dh) ||
        !truncated(ox * kx * page.sx, dx) || !truncated(-oy * ky * page.sy, dy))
      return PrintPlanError::kNothingToPlot;
    if (!rotation.flipped) {
      P.right = P.left + dw;
      P.top = P.bottom - dh;
    } else {
      P.left = P.right - dw;
      P.bottom = P.top + dh;
    }
    P.left += dx;
    P.right += dx;
    P.top += dy;
    P.bottom += dy;
  }
  out.P = P;
  // The clip is the overlap of A and P after their corners are put in order; when they do not
  // overlap, the clip collapses to zero width or height at the near edge.
  auto norm = [](PrintRect r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
  };
  PrintRect a = norm(page.A), p = norm(P);
  out.clip = {std::max(a.left, p.left), std::max(a.top, p.top), std::min(a.right, p.right), std::min(a.bottom, p.bottom)};
  if (out.clip.right < out.clip.left) out.clip.right = out.clip.left;
  if (out.clip.bottom < out.clip.top) out.clip.bottom = out.clip.top;

  long X0 = 0, X1 = 0, Ya = 0, Yb = 0;
  // Output corners are the used area moved by the offsets, in printer pixels: 200 mm at 23.62
  // px/mm spans 4724 pixels.
  if (!truncated((x0 + ox) * kx, X0) || !truncated((x1 + ox) * kx, X1) || !truncated((y0 - oy) * ky, Ya) ||
      !truncated((y1 - oy) * ky, Yb))
    return PrintPlanError::kNothingToPlot;
  if (X0 == X1 || Ya == Yb) return PrintPlanError::kNothingToPlot;
  if (!rotation.flipped) {
    out.outLeft = X0, out.outRight = X1, out.outBottom = Yb, out.outTop = Ya;
    out.band = {X0, Ya, X1, Yb};
  } else {
    // Corners exchanged: the picture turns by half a turn.
    out.outLeft = X1, out.outRight = X0, out.outBottom = Ya, out.outTop = Yb;
    out.band = {X1, Yb, X0, Ya};
  }
  return PrintPlanError::kNone;
}
