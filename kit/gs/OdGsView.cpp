/*
 * Keeps a view's camera, field and viewport and derives its matrices from them. The setters reject
 * or repair non-finite or degenerate input, then invalidate the device. The matrix queries
 * recompute from the stored state on each call, and eyeAxes gives the eye frame that the viewing,
 * eye-to-world and navigation code share.
 */
#include "OdGsView.h"

#include <cmath>

#include "OdAbstractViewPE.h"
#include "OdGsDevice.h"

namespace {
bool finite(const OdGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool finite(const OdGeVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Fields stay within a range where the matrices remain invertible.
double clampField(double f, double fallback) {
  // Non-finite, zero or negative fields keep the fallback, which is the current field; others are
  // held between 1e-12 and 1e100, so 1e200 becomes 1e100.
  if (!std::isfinite(f) || f <= 0) return fallback;
  return std::clamp(f, 1e-12, 1e100);
}
}  // namespace

void OdGsView::placeCamera(const OdGePoint3d& position, const OdGePoint3d& target, const OdGeVector3d& up,
                           double fieldWidth, double fieldHeight, Projection projection) {
  // A non-finite target keeps the old one, and the position is measured from whichever target
  // results.
  if (finite(target)) m_target = target;
  OdGeVector3d dir = finite(position) ? position - m_target : OdGeVector3d(0, 0, 1);
  // A position equal to the target falls back to the old camera direction, and if that too is
  // zero, to +z.
  if (dir.isZeroLength(1e-300)) dir = m_position - m_target;
  if (dir.isZeroLength(1e-300)) dir = OdGeVector3d(0, 0, 1);
  m_position = m_target + dir;
  OdGeVector3d z = dir.normal();
  OdGeVector3d u = finite(up) ? up : OdGeVector3d(0, 1, 0);
  // Removes the part of up along the view direction; an up parallel to it (up (0,0,1) with
  // direction +z) leaves nothing, and a perpendicular of z is taken instead.
  u = u - z * u.dotProduct(z);
  if (u.isZeroLength(1e-12)) u = z.perpVector();
  m_up = u.normal();
  m_fieldWidth = clampField(fieldWidth, m_fieldWidth);
  m_fieldHeight = clampField(fieldHeight, m_fieldHeight);
  m_perspective = projection == kPerspective;
  invalidate();
}

void OdGsView::changeLensLength(double mm) {
  if (std::isfinite(mm) && mm > 0) m_lensLength = mm;
  invalidate();
}

void OdGsView::eyeAxes(OdGeVector3d& x, OdGeVector3d& y, OdGeVector3d& z) const {
  z = (m_position - m_target).normal();
  // x is up cross z; a zero result still falls back to a perpendicular of z.
  x = m_up.crossProduct(z);
  if (x.isZeroLength(1e-12)) x = z.perpVector();
  x.normalize();
  y = z.crossProduct(x).normal();
}

double OdGsView::focalLength() const { return (m_position - m_target).length(); }

void OdGsView::zoomByFactor(double factor) {
  if (!std::isfinite(factor) || factor <= 0) return;
  // Dividing by the factor: factor 2 on a 10-unit field gives 5; a result outside the range is
  // clamped, not rejected.
  m_fieldWidth = clampField(m_fieldWidth / factor, m_fieldWidth);
  m_fieldHeight = clampField(m_fieldHeight / factor, m_fieldHeight);
  invalidate();
}

void OdGsView::moveCamera(const OdGeVector3d& v) {
  if (!finite(v)) return;
  OdGeVector3d x, y, z;
  eyeAxes(x, y, z);
  // Eye coordinates to world: v (1,0,0) moves camera and target together along the eye x axis, so
  // the view direction is unchanged.
  OdGeVector3d w = x * v.x + y * v.y + z * v.z;
  if (!finite(m_target + w)) return;
  m_position += w;
  m_target += w;
  invalidate();
}

void OdGsView::orbitCamera(double xAngle, double yAngle) {
  if (!std::isfinite(xAngle) || !std::isfinite(yAngle)) return;
  OdGeVector3d x, y, z;
  eyeAxes(x, y, z);
  if (xAngle != 0) {
    OdGeMatrix3d r = OdGeMatrix3d::rotation(xAngle, x, m_target);
    m_position = r * m_position;
    m_up = (r * m_up).normal();
    // The second turn uses the axes after the first, recomputed from the rotated position and up.
    eyeAxes(x, y, z);
  }
  if (yAngle != 0) {
    OdGeMatrix3d r = OdGeMatrix3d::rotation(yAngle, y, m_target);
    m_position = r * m_position;
    m_up = (r * m_up).normal();
  }
  invalidate();
}

void OdGsView::zoomToBox(const OdGePoint3d& mn, const OdGePoint3d& mx) {
  if (!finite(mn) || !finite(mx) || mx.x < mn.x || mx.y < mn.y) return;
  OdGeVector3d x, y, z;
  eyeAxes(x, y, z);
  // The box centre in eye x and y becomes the new target; box (2,4)-(6,8) moves it by 4 along x
  // and 6 along y.
  OdGeVector3d shift = x * ((mn.x + mx.x) / 2) + y * ((mn.y + mx.y) / 2);
  m_target += shift;
  m_position += shift;
  double w = mx.x - mn.x, h = mx.y - mn.y;
  // Sizes below 1e-12 of the largest coordinate (at least 1) count as zero: a point box gets a 1
  // by 1 field, a flat box that tiny size across.
  double scale = std::max({std::fabs(mn.x), std::fabs(mn.y), std::fabs(mx.x), std::fabs(mx.y), 1.0});
  double tiny = scale * 1e-12;
  if (w <= tiny && h <= tiny) {
    w = h = 1.0;
  } else {
    if (w <= tiny) w = tiny;
    if (h <= tiny) h = tiny;
  }
  m_fieldWidth = clampField(w, m_fieldWidth);
  m_fieldHeight = clampField(h, m_fieldHeight);
  invalidate();
}

void OdGsView::changeViewport(const OdGePoint2d& ll, const OdGePoint2d& ur) {
  if (!std::isfinite(ll.x) || !std::isfinite(ll.y) || !std::isfinite(ur.x) || !std::isfinite(ur.y)) return;
  m_vpLL = ll;
  m_vpUR = ur;
  invalidate();
}

void OdGsView::queryViewportPixels(double& left, double& top, double& right, double& bottom) const {
  OdGsDCRect r = m_device ? m_device->queryOutputRect() : OdGsDCRect();
  double L = r.m_min.x, R = r.m_max.x, B = r.m_min.y, T = r.m_max.y;
  // Normalised corners map onto the output rectangle; output 0..800 wide with viewport x 0.5..1
  // gives 400..800. The min and max below order the results whichever way y runs.
  double x0 = L + m_vpLL.x * (R - L), x1 = L + m_vpUR.x * (R - L);
  double y0 = B + m_vpLL.y * (T - B), y1 = B + m_vpUR.y * (T - B);
  left = std::min(x0, x1);
  right = std::max(x0, x1);
  top = std::min(y0, y1);
  bottom = std::max(y0, y1);
}

void OdGsView::queryEffectiveField(double& w, double& h) const {
  double l, t, r, b;
  queryViewportPixels(l, t, r, b);
  double W = r - l, H = b - t;
  w = m_fieldWidth;
  h = m_fieldHeight;
  // An empty view rectangle leaves the stored field as it is.
  if (W <= 0 || H <= 0) return;
  double aspect = W / H;
  // Widens whichever side falls short of the pixel aspect: a 10 by 10 field in an 800 by 400 view
  // has ratio 1 below aspect 2, so w becomes 20.
  if (w / h > aspect)
    h = w / aspect;
  else
    w = h * aspect;
}

OdGeMatrix3d OdGsView::queryViewingMatrix() const {
  OdGeVector3d x, y, z;
  eyeAxes(x, y, z);
  OdGeMatrix3d m;
  const OdGeVector3d ax[3] = {x, y, z};
  for (int r = 0; r < 3; ++r) {
    m.entry[r][0] = ax[r].x;
    m.entry[r][1] = ax[r].y;
    m.entry[r][2] = ax[r].z;
    // Rows are the eye axes, and each translation subtracts the target's component on that axis,
    // so the target maps to the eye origin.
    m.entry[r][3] = -ax[r].dotProduct(m_target.asVector());
  }
  return m;
}

OdGeMatrix3d OdGsView::queryEyeToWorldMatrix() const {
  OdGeVector3d x, y, z;
  eyeAxes(x, y, z);
  OdGeMatrix3d m;
  const OdGeVector3d ax[3] = {x, y, z};
  for (int c = 0; c < 3; ++c) {
    m.entry[0][c] = ax[c].x;
    m.entry[1][c] = ax[c].y;
    m.entry[2][c] = ax[c].z;
  }
  // Columns are the eye axes and the translation puts the eye origin at the target, inverting the
  // viewing matrix for orthonormal axes.
  m.entry[0][3] = m_target.x;
  m.entry[1][3] = m_target.y;
  m.entry[2][3] = m_target.z;
  return m;
}

OdGeMatrix3d OdGsView::queryProjectionMatrix() const {
  double w, h;
  queryEffectiveField(w, h);
  OdGeMatrix3d s;
  // Maps the effective field onto -1..1 in x and y; z is left unscaled.
  s.entry[0][0] = 2.0 / w;
  s.entry[1][1] = 2.0 / h;
  if (!m_perspective) return s;
  OdGeMatrix3d p;
  double d = focalLength();
  // Perspective makes the homogeneous w equal 1 - z/d, with d the camera distance; a zero distance
  // leaves plain parallel scaling.
  if (d > 0) p.entry[3][2] = -1.0 / d;
  return s * p;
}

OdGeMatrix3d OdGsView::queryScreenMatrix() const {
  OdGsDCRect r = m_device ? m_device->queryOutputRect() : OdGsDCRect();
  double L = r.m_min.x, R = r.m_max.x, B = r.m_min.y, T = r.m_max.y;
  // A zero-size output rectangle or viewport is given a nonzero size, so the matrix stays
  // invertible for pixelToWorld.
  if (R == L) R = L + 1;
  if (T == B) T = B - 1;
  double du = m_vpUR.x - m_vpLL.x, dv = m_vpUR.y - m_vpLL.y;
  if (du == 0) du = 1e-9;
  if (dv == 0) dv = 1e-9;
  OdGeMatrix3d m;
  // NDC -1..1 maps onto the viewport's span of the rectangle; L 0, R 800 and viewport x 0..1 give
  // scale 400 and offset 400.
  m.entry[0][0] = (R - L) * du / 2;
  m.entry[0][3] = L + (R - L) * (m_vpLL.x + du / 2);
  m.entry[1][1] = (T - B) * dv / 2;
  m.entry[1][3] = B + (T - B) * (m_vpLL.y + dv / 2);
  return m;
}

OdGeMatrix3d OdGsView::queryWorldToDeviceMatrix() const {
  return queryScreenMatrix() * queryProjectionMatrix() * queryViewingMatrix();
}

OdGePoint3d OdGsView::pixelToWorld(double x, double y) const {
  OdGeMatrix3d inv = (queryScreenMatrix() * queryProjectionMatrix()).inverse();
  OdGePoint3d eye = inv * OdGePoint3d(x, y, 0);
  // Dropping the pixel's z puts the point on the target plane, eye z 0, before it goes to world.
  eye.z = 0;
  return queryEyeToWorldMatrix() * eye;
}

double OdGsView::queryPixelSize() const {
  double l, t, r, b, w, h;
  queryViewportPixels(l, t, r, b);
  queryEffectiveField(w, h);
  // Effective field width over the view's pixel width; with no pixel width, the field width
  // itself.
  return r > l ? w / (r - l) : w;
}

void OdGsView::invalidate() {
  if (m_device) m_device->invalidate();
}

OdGsView::~OdGsView() { OdDbAbstractViewportData::unregisterView(this); }
