/*
 * Implements the 4x4 matrix, extents, bound block and plane operations. Matrices act on column
 * vectors, so in a product A * B the transform B is applied first. The translation sits in the
 * last column. Point transforms divide by the fourth row's result, while vector transforms use
 * only the upper 3x3. rotation and mirroring build a transform about the origin and wrap it in
 * translations to act about a given point; planeToWorld takes its x axis from odArbitraryXAxis.
 */
#include "OdGe.h"

#include "OdError.h"

const OdGeVector3d OdGeVector3d::kXAxis{1, 0, 0};
const OdGeVector3d OdGeVector3d::kYAxis{0, 1, 0};
const OdGeVector3d OdGeVector3d::kZAxis{0, 0, 1};
const OdGeVector3d OdGeVector3d::kIdentity{1, 1, 1};
const OdGePoint3d OdGePoint3d::kOrigin{0, 0, 0};
const OdGeMatrix3d OdGeMatrix3d::kIdentity{};

OdGeMatrix3d& OdGeMatrix3d::setToIdentity() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) entry[r][c] = r == c ? 1.0 : 0.0;
  return *this;
}

bool OdGeMatrix3d::isIdentity(double tol) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(entry[r][c] - (r == c ? 1.0 : 0.0)) > tol) return false;
  return true;
}

OdGeMatrix3d OdGeMatrix3d::operator*(const OdGeMatrix3d& m) const {
  OdGeMatrix3d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += entry[i][k] * m.entry[k][j];
      r.entry[i][j] = s;
    }
  return r;
}

OdGeMatrix3d OdGeMatrix3d::transpose() const {
  OdGeMatrix3d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.entry[i][j] = entry[j][i];
  return r;
}

double OdGeMatrix3d::det() const {
  // Laplace expansion over 2x2 minors.
  const auto& m = entry;
  // Each s, built from rows 0 and 1, is multiplied by the c built from the complementary columns
  // of rows 2 and 3. For the identity only s0 and c5 are 1, so the result is 1.
  double s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
  double s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
  double s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
  double s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
  double s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
  double s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
  double c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
  double c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
  double c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
  double c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
  double c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
  double c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
  return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

// A non-finite determinant, from overflowing or NaN entries, also counts as singular.
bool OdGeMatrix3d::isSingular(double tol) const { return std::fabs(det()) <= tol || !std::isfinite(det()); }

OdGeMatrix3d OdGeMatrix3d::inverse() const {
  // Gauss-Jordan with partial pivoting.
  double a[4][8];
  // Row-reduces the augmented matrix [M | I]; when the left half has become I, the right half
  // holds the inverse.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = entry[i][j];
      a[i][j + 4] = i == j ? 1.0 : 0.0;
    }
  for (int col = 0; col < 4; ++col) {
    int piv = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[piv][col])) piv = r;
    // A pivot that is effectively zero or not finite means no inverse exists, and the caller gets
    // eInvalidInput instead of infinities.
    if (std::fabs(a[piv][col]) < 1e-300 || !std::isfinite(a[piv][col]))
      throw OdError(eInvalidInput, "singular matrix");
    if (piv != col)
      for (int j = 0; j < 8; ++j) std::swap(a[piv][j], a[col][j]);
    double d = a[col][col];
    for (int j = 0; j < 8; ++j) a[col][j] /= d;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      double f = a[r][col];
      if (f == 0) continue;
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[col][j];
    }
  }
  OdGeMatrix3d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.entry[i][j] = a[i][j + 4];
  return r;
}

double OdGeMatrix3d::scale() const {
  // This is the length of the image of the x axis. Vector transforms ignore translation, so
  // scaling(2, c) gives 2 for any c, while a non-uniform scale reports only its x factor.
  return transform(OdGeVector3d::kXAxis).length();
}

OdGePoint3d OdGeMatrix3d::transform(const OdGePoint3d& p) const {
  double x = entry[0][0] * p.x + entry[0][1] * p.y + entry[0][2] * p.z + entry[0][3];
  double y = entry[1][0] * p.x + entry[1][1] * p.y + entry[1][2] * p.z + entry[1][3];
  double z = entry[2][0] * p.x + entry[2][1] * p.y + entry[2][2] * p.z + entry[2][3];
  double w = entry[3][0] * p.x + entry[3][1] * p.y + entry[3][2] * p.z + entry[3][3];
  // A w of 0 leaves the point undivided rather than producing infinities, and a w of 1 skips the
  // division.
  if (w != 1.0 && w != 0.0) return {x / w, y / w, z / w};
  return {x, y, z};
}

OdGeVector3d OdGeMatrix3d::transform(const OdGeVector3d& v) const {
  return {entry[0][0] * v.x + entry[0][1] * v.y + entry[0][2] * v.z,
          entry[1][0] * v.x + entry[1][1] * v.y + entry[1][2] * v.z,
          entry[2][0] * v.x + entry[2][1] * v.y + entry[2][2] * v.z};
}

OdGeMatrix3d OdGeMatrix3d::translation(const OdGeVector3d& v) {
  OdGeMatrix3d m;
  m.entry[0][3] = v.x;
  m.entry[1][3] = v.y;
  m.entry[2][3] = v.z;
  return m;
}

OdGeMatrix3d OdGeMatrix3d::scaling(double s, const OdGePoint3d& c) { return scaling(OdGeVector3d(s, s, s), c); }

OdGeMatrix3d OdGeMatrix3d::scaling(const OdGeVector3d& s, const OdGePoint3d& c) {
  OdGeMatrix3d m;
  m.entry[0][0] = s.x;
  m.entry[1][1] = s.y;
  m.entry[2][2] = s.z;
  // The translation keeps c fixed: with s.x = 2 and c.x = 1, x maps to 2x - 1, so 1 maps to 1.
  m.entry[0][3] = c.x - s.x * c.x;
  m.entry[1][3] = c.y - s.y * c.y;
  m.entry[2][3] = c.z - s.z * c.z;
  return m;
}

OdGeMatrix3d OdGeMatrix3d::rotation(double angle, const OdGeVector3d& axisIn, const OdGePoint3d& c) {
  OdGeVector3d a = axisIn.normal();
  // A zero-length axis falls back to the z axis.
  if (a.isZeroLength()) a = OdGeVector3d::kZAxis;
  double cs = std::cos(angle), sn = std::sin(angle), t = 1 - cs;
  OdGeMatrix3d r;
  // Right-handed rotation about the unit axis a: for a = z this gives cos, -sin in the first row
  // and sin, cos in the second.
  r.entry[0][0] = t * a.x * a.x + cs;
  r.entry[0][1] = t * a.x * a.y - sn * a.z;
  r.entry[0][2] = t * a.x * a.z + sn * a.y;
  r.entry[1][0] = t * a.x * a.y + sn * a.z;
  r.entry[1][1] = t * a.y * a.y + cs;
  r.entry[1][2] = t * a.y * a.z - sn * a.x;
  r.entry[2][0] = t * a.x * a.z - sn * a.y;
  r.entry[2][1] = t * a.y * a.z + sn * a.x;
  r.entry[2][2] = t * a.z * a.z + cs;
  // Moves c to the origin, rotates, then moves back, so c is the fixed point.
  return translation(c.asVector()) * r * translation(-c.asVector());
}

OdGeMatrix3d OdGeMatrix3d::mirroring(const OdGePoint3d& p, const OdGeVector3d& nIn) {
  OdGeVector3d n = nIn.normal();
  OdGeMatrix3d r;
  double nn[3] = {n.x, n.y, n.z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.entry[i][j] = (i == j ? 1.0 : 0.0) - 2 * nn[i] * nn[j];
  return translation(p.asVector()) * r * translation(-p.asVector());
}

OdGeMatrix3d& OdGeMatrix3d::setCoordSystem(const OdGePoint3d& o, const OdGeVector3d& x, const OdGeVector3d& y,
                                           const OdGeVector3d& z) {
  setToIdentity();
  const OdGeVector3d* axes[3] = {&x, &y, &z};
  // The axes become the first three columns and the origin the last one, so the matrix maps local
  // coordinates into the frame; the axes are used as given, without normalizing.
  for (int c = 0; c < 3; ++c) {
    entry[0][c] = axes[c]->x;
    entry[1][c] = axes[c]->y;
    entry[2][c] = axes[c]->z;
  }
  entry[0][3] = o.x;
  entry[1][3] = o.y;
  entry[2][3] = o.z;
  return *this;
}

OdGeVector3d odArbitraryXAxis(const OdGeVector3d& nIn) {
  OdGeVector3d n = nIn.normal();
  if (n.isZeroLength()) n = OdGeVector3d::kZAxis;
  constexpr double k = 1.0 / 64.0;
  // When n lies near the z axis (both |x| and |y| below 1/64), the cross product is taken with the
  // y axis, otherwise with the z axis, so it never nears zero. For n = (0, 0, 1) this gives (1, 0,
  // 0); for n = (1, 0, 0) it gives (0, 1, 0).
  OdGeVector3d ax = (std::fabs(n.x) < k && std::fabs(n.y) < k) ? OdGeVector3d::kYAxis.crossProduct(n)
                                                                : OdGeVector3d::kZAxis.crossProduct(n);
  return ax.normal();
}

OdGeMatrix3d OdGeMatrix3d::planeToWorld(const OdGeVector3d& nIn) {
  OdGeVector3d n = nIn.normal();
  if (n.isZeroLength()) n = OdGeVector3d::kZAxis;
  OdGeVector3d ax = odArbitraryXAxis(n);
  // ay = n × ax completes a right-handed frame, so the matrix maps plane coordinates to world
  // coordinates with n as z.
  OdGeVector3d ay = n.crossProduct(ax).normal();
  OdGeMatrix3d m;
  return m.setCoordSystem(OdGePoint3d::kOrigin, ax, ay, n);
}

bool OdGeExtents3d::contains(const OdGePoint3d& p, double tol) const {
  return p.x >= m_min.x - tol && p.x <= m_max.x + tol && p.y >= m_min.y - tol && p.y <= m_max.y + tol &&
         p.z >= m_min.z - tol && p.z <= m_max.z + tol;
}

OdGeExtents3d OdGeExtents3d::transformed(const OdGeMatrix3d& m) const {
  OdGeExtents3d r;
  // Invalid extents give back r as constructed, with no points added.
  if (!isValidExtents()) return r;
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i choose min or max on x, y and z, so all eight corners are visited, and
    // the box around their images contains the transformed box.
    OdGePoint3d c((i & 1) ? m_max.x : m_min.x, (i & 2) ? m_max.y : m_min.y, (i & 4) ? m_max.z : m_min.z);
    r.addPoint(m.transform(c));
  }
  return r;
}

void OdGeExtents3d::expandBy(const OdGeVector3d& v) {
  // The extents are left alone when invalid, so an empty box does not gain a size.
  if (!isValidExtents()) return;
  m_min -= v;
  m_max += v;
}

void OdGeBoundBlock3d::set(const OdGePoint3d& mn, const OdGePoint3d& mx) {
  m_isBox = true;
  // The corners are sorted so that the base is the minimum and each direction is a non-negative
  // length along its own axis.
  m_base = {std::min(mn.x, mx.x), std::min(mn.y, mx.y), std::min(mn.z, mx.z)};
  m_dir[0] = {std::fabs(mx.x - mn.x), 0, 0};
  m_dir[1] = {0, std::fabs(mx.y - mn.y), 0};
  m_dir[2] = {0, 0, std::fabs(mx.z - mn.z)};
}

void OdGeBoundBlock3d::getMinMaxPoints(OdGePoint3d& mn, OdGePoint3d& mx) const {
  OdGeExtents3d e;
  for (int i = 0; i < 8; ++i) {
    OdGePoint3d c = m_base;
    if (i & 1) c += m_dir[0];
    if (i & 2) c += m_dir[1];
    if (i & 4) c += m_dir[2];
    e.addPoint(c);
  }
  mn = e.minPoint();
  mx = e.maxPoint();
}

OdGePoint3d OdGeBoundBlock3d::center() const { return m_base + (m_dir[0] + m_dir[1] + m_dir[2]) * 0.5; }

OdGeBoundBlock3d& OdGeBoundBlock3d::transformBy(const OdGeMatrix3d& m) {
  // The base moves as a point and the directions move as vectors, so translation shifts only the
  // base. The result may be a skewed block, hence m_isBox becomes false.
  m_base = m.transform(m_base);
  for (auto& d : m_dir) d = m.transform(d);
  m_isBox = false;
  return *this;
}

bool OdGeBoundBlock3d::contains(const OdGePoint3d& p) const {
  OdGePoint3d a, b;
  getMinMaxPoints(a, b);
  // Tests the axis-aligned box around the eight corners with a 1e-10 tolerance, so for a rotated
  // block any point inside that enclosing box passes.
  return OdGeExtents3d(a, b).contains(p, 1e-10);
}

bool OdGePlane::intersectWith(const OdGePoint3d& p, const OdGeVector3d& dir, OdGePoint3d& out) const {
  double d = dir.dotProduct(m_normal);
  // Directions within 1e-14 of parallel to the plane give false and leave out untouched.
  if (std::fabs(d) < 1e-14) return false;
  // Solves (p + t dir - origin) · n = 0 for t. For the plane z = 0 with p = (0, 0, 2) and dir =
  // (0, 0, -1): d = -1, t = 2, and out = (0, 0, 0).
  double t = (m_origin - p).dotProduct(m_normal) / d;
  out = p + dir * t;
  return true;
}
