/*
 * Value types for 2D and 3D points and vectors, a 4x4 transform, axis-aligned and oriented boxes,
 * planes and lines, all in doubles. Subtracting two points gives a vector and adding a vector to a
 * point gives a point, so the two kinds stay distinct types. A matrix applies to either kind
 * through transform, and the free operator* overloads pick the right one from the argument type.
 * Extents grow one point or one other box at a time and start empty. Plane and line normalise
 * their direction when built, so their projection formulas can assume unit length.
 */
#pragma once
// Geometry: points, vectors, 4x4 transforms, extents, planes and lines.
#include <algorithm>
#include <cmath>
#include <limits>

constexpr double OdPI = 3.14159265358979323846;
constexpr double Od2PI = 2.0 * OdPI;
constexpr double OdPI2 = OdPI / 2.0;

// Default tolerances; they match the 1e-10 that the isEqualTo and isParallelTo overloads take as
// their default argument.
struct OdGeTol {
  double equalPoint = 1e-10;
  double equalVector = 1e-10;
};
// Being an inline variable, it is one object shared by every translation unit that includes this
// header.
inline const OdGeTol OdGeContext_gTol{};

struct OdGeVector2d {
  double x = 0, y = 0;
  constexpr OdGeVector2d() = default;
  constexpr OdGeVector2d(double x_, double y_) : x(x_), y(y_) {}
  double length() const { return std::hypot(x, y); }
  // atan2 gives a value in (-pi, pi], and adding 2pi moves negative results into [0, 2pi); for
  // example (0, -1) gives -pi/2, which becomes 3pi/2.
  double angle() const { double a = std::atan2(y, x); return a < 0 ? a + Od2PI : a; }
  // A zero vector comes back unchanged as zero rather than as NaN from dividing by zero.
  OdGeVector2d normal() const { double l = length(); return l > 0 ? OdGeVector2d(x / l, y / l) : *this; }
  // Rotates a quarter turn counterclockwise: (1, 0) becomes (0, 1).
  OdGeVector2d perpVector() const { return {-y, x}; }
  double dotProduct(const OdGeVector2d& v) const { return x * v.x + y * v.y; }
  // The z component of the 3D cross product; it is positive when v lies counterclockwise of this
  // vector, so (1,0) x (0,1) = 1.
  double crossProduct(const OdGeVector2d& v) const { return x * v.y - y * v.x; }
  OdGeVector2d operator+(const OdGeVector2d& v) const { return {x + v.x, y + v.y}; }
  OdGeVector2d operator-(const OdGeVector2d& v) const { return {x - v.x, y - v.y}; }
  OdGeVector2d operator*(double s) const { return {x * s, y * s}; }
  OdGeVector2d operator-() const { return {-x, -y}; }
  bool operator==(const OdGeVector2d&) const = default;
};

struct OdGePoint2d {
  double x = 0, y = 0;
  constexpr OdGePoint2d() = default;
  constexpr OdGePoint2d(double x_, double y_) : x(x_), y(y_) {}
  OdGePoint2d operator+(const OdGeVector2d& v) const { return {x + v.x, y + v.y}; }
  OdGePoint2d operator-(const OdGeVector2d& v) const { return {x - v.x, y - v.y}; }
  OdGeVector2d operator-(const OdGePoint2d& p) const { return {x - p.x, y - p.y}; }
  double distanceTo(const OdGePoint2d& p) const { return std::hypot(x - p.x, y - p.y); }
  // The tolerance bounds the Euclidean distance, not each coordinate separately.
  bool isEqualTo(const OdGePoint2d& p, double tol = 1e-10) const { return distanceTo(p) <= tol; }
  // The defaulted == compares coordinates exactly; use isEqualTo when rounding matters.
  bool operator==(const OdGePoint2d&) const = default;
};

struct OdGeVector3d {
  double x = 0, y = 0, z = 0;
  constexpr OdGeVector3d() = default;
  constexpr OdGeVector3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  static const OdGeVector3d kXAxis, kYAxis, kZAxis, kIdentity;

  double length() const { return std::sqrt(x * x + y * y + z * z); }
  double lengthSqrd() const { return x * x + y * y + z * z; }
  bool isZeroLength(double tol = 1e-10) const { return length() <= tol; }
  OdGeVector3d normal() const { double l = length(); return l > 0 ? OdGeVector3d(x / l, y / l, z / l) : *this; }
  OdGeVector3d& normalize() { *this = normal(); return *this; }
  double dotProduct(const OdGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
  OdGeVector3d crossProduct(const OdGeVector3d& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
  }
  // Any vector perpendicular to this one.
  OdGeVector3d perpVector() const {
    // For a unit vector at least one component is below 0.6, because three components of 0.6 or
    // more would give a squared length of at least 1.08. The axis chosen is therefore well away
    // from parallel and the cross product is not tiny.
    OdGeVector3d a = std::fabs(x) < 0.6 ? kXAxis : (std::fabs(y) < 0.6 ? kYAxis : kZAxis);
    return crossProduct(a).normal();
  }
  bool isParallelTo(const OdGeVector3d& v, double tol = 1e-10) const {
    // Since |a x b| = |a||b|sin(angle), scaling tol by the product of the lengths makes it act on
    // the sine for long vectors; the floor of 1 keeps it absolute for short ones. A zero vector
    // has zero cross product and so counts as parallel to any vector.
    return crossProduct(v).length() <= tol * std::max(1.0, length() * v.length());
  }
  // Compares the tips of the two vectors: the tolerance applies to the length of their difference.
  bool isEqualTo(const OdGeVector3d& v, double tol = 1e-10) const { return (*this - v).length() <= tol; }
  OdGeVector3d operator+(const OdGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  OdGeVector3d operator-(const OdGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  OdGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
  OdGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
  OdGeVector3d operator-() const { return {-x, -y, -z}; }
  OdGeVector3d& operator+=(const OdGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
  OdGeVector3d& operator-=(const OdGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  OdGeVector3d& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
  bool operator==(const OdGeVector3d&) const = default;
};
// Lets a scalar stand on the left, as in 2.0 * v.
inline OdGeVector3d operator*(double s, const OdGeVector3d& v) { return v * s; }

struct OdGePoint3d {
  double x = 0, y = 0, z = 0;
  constexpr OdGePoint3d() = default;
  constexpr OdGePoint3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  static const OdGePoint3d kOrigin;

  OdGePoint3d operator+(const OdGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  OdGePoint3d operator-(const OdGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  OdGeVector3d operator-(const OdGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
  OdGePoint3d& operator+=(const OdGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
  OdGePoint3d& operator-=(const OdGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  OdGeVector3d asVector() const { return {x, y, z}; }
  OdGePoint2d convert2d() const { return {x, y}; }
  double distanceTo(const OdGePoint3d& p) const { return (*this - p).length(); }
  bool isEqualTo(const OdGePoint3d& p, double tol = 1e-10) const { return distanceTo(p) <= tol; }
  // Used by OdGeExtents3d::addPoint to skip NaN and infinite points.
  bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
  bool operator==(const OdGePoint3d&) const = default;
};

// A 4x4 transform acting on column vectors: p' = M * p.
class OdGeMatrix3d {
 public:
  // Indexed [row][column]. With column vectors the translation sits in column 3, which is where
  // translation() reads it.
  double entry[4][4];

  // A default matrix is the identity, not all zeros.
  OdGeMatrix3d() { setToIdentity(); }
  static const OdGeMatrix3d kIdentity;

  OdGeMatrix3d& setToIdentity();
  bool isIdentity(double tol = 1e-12) const;
  double operator()(int r, int c) const { return entry[r][c]; }
  double& operator()(int r, int c) { return entry[r][c]; }

  OdGeMatrix3d operator*(const OdGeMatrix3d& m) const;
  // Post-multiplies, so this = this * m; when the result is applied to a point, m acts first and
  // the old matrix second.
  OdGeMatrix3d& operator*=(const OdGeMatrix3d& m) { return *this = *this * m; }

  // Inverse of a general 4x4 matrix; a singular matrix raises OdError(eInvalidInput).
  OdGeMatrix3d inverse() const;
  bool isSingular(double tol = 1e-14) const;
  OdGeMatrix3d transpose() const;
  double det() const;
  // Uniform scale taken from the length of the transformed x axis.
  double scale() const;

  OdGePoint3d transform(const OdGePoint3d& p) const;   // with perspective division
  OdGeVector3d transform(const OdGeVector3d& v) const; // direction: no translation
  // Reads the offset from an existing matrix. The static translation(v) overload of the same name
  // builds a new matrix.
  OdGeVector3d translation() const { return {entry[0][3], entry[1][3], entry[2][3]}; }

  static OdGeMatrix3d translation(const OdGeVector3d& v);
  static OdGeMatrix3d scaling(double s, const OdGePoint3d& center = OdGePoint3d::kOrigin);
  static OdGeMatrix3d scaling(const OdGeVector3d& s, const OdGePoint3d& center = OdGePoint3d::kOrigin);
  static OdGeMatrix3d rotation(double angle, const OdGeVector3d& axis,
                               const OdGePoint3d& center = OdGePoint3d::kOrigin);
  static OdGeMatrix3d mirroring(const OdGePoint3d& planePoint, const OdGeVector3d& planeNormal);
  // Object coordinate system of an extrusion direction (the arbitrary axis algorithm).
  static OdGeMatrix3d planeToWorld(const OdGeVector3d& normal);
  // Uses the transpose as the inverse, which is exact only when planeToWorld gives an orthonormal
  // rotation with no translation.
  static OdGeMatrix3d worldToPlane(const OdGeVector3d& normal) { return planeToWorld(normal).transpose(); }
  OdGeMatrix3d& setCoordSystem(const OdGePoint3d& origin, const OdGeVector3d& x, const OdGeVector3d& y,
                               const OdGeVector3d& z);
};

// Points go through the point overload of transform and vectors through the vector one, so a
// translation moves points but leaves vectors alone.
inline OdGePoint3d operator*(const OdGeMatrix3d& m, const OdGePoint3d& p) { return m.transform(p); }
inline OdGeVector3d operator*(const OdGeMatrix3d& m, const OdGeVector3d& v) { return m.transform(v); }

// The x axis of the object coordinate system for an extrusion direction.
OdGeVector3d odArbitraryXAxis(const OdGeVector3d& normal);

// Axis-aligned extents; an empty box has min above max.
class OdGeExtents3d {
 public:
  OdGeExtents3d() { reset(); }
  OdGeExtents3d(const OdGePoint3d& mn, const OdGePoint3d& mx) : m_min(mn), m_max(mx) {}
  void reset() {
    // With min at +inf and max at -inf, the first point added sets both bounds through std::min
    // and std::max, and isValidExtents stays false until then.
    constexpr double inf = std::numeric_limits<double>::infinity();
    m_min = {inf, inf, inf};
    m_max = {-inf, -inf, -inf};
  }
  // A single point gives min equal to max, which still counts as valid.
  bool isValidExtents() const { return m_min.x <= m_max.x && m_min.y <= m_max.y && m_min.z <= m_max.z; }
  const OdGePoint3d& minPoint() const { return m_min; }
  const OdGePoint3d& maxPoint() const { return m_max; }
  void set(const OdGePoint3d& mn, const OdGePoint3d& mx) { m_min = mn; m_max = mx; }
  // Inline: display lists add millions of points.
  OdGeExtents3d& addPoint(const OdGePoint3d& p) {
    // Non-finite points are ignored, so one bad coordinate cannot make the box infinite or NaN.
    if (!p.isFinite()) return *this;
    m_min.x = std::min(m_min.x, p.x);
    m_min.y = std::min(m_min.y, p.y);
    m_min.z = std::min(m_min.z, p.z);
    m_max.x = std::max(m_max.x, p.x);
    m_max.y = std::max(m_max.y, p.y);
    m_max.z = std::max(m_max.z, p.z);
    return *this;
  }
  // An empty box is ignored; otherwise its two corners bound it. Adding (0,0,0)-(1,1,1) to
  // (2,2,2)-(3,3,3) gives (0,0,0)-(3,3,3).
  OdGeExtents3d& addExt(const OdGeExtents3d& e) {
    if (e.isValidExtents()) {
      addPoint(e.m_min);
      addPoint(e.m_max);
    }
    return *this;
  }
  bool contains(const OdGePoint3d& p, double tol = 0) const;
  // On an empty box the infinities give inf + (-inf), so every coordinate of the centre is NaN.
  OdGePoint3d center() const { return m_min + (m_max - m_min) * 0.5; }
  // Extents of the eight corners after a transform.
  OdGeExtents3d transformed(const OdGeMatrix3d& m) const;
  // The result is again axis-aligned, so rotating by 45 degrees and then back by -45 degrees
  // leaves a box larger than the one you started with.
  void transformBy(const OdGeMatrix3d& m) { *this = transformed(m); }
  void expandBy(const OdGeVector3d& v);

 private:
  OdGePoint3d m_min, m_max;
};

// The kit's bounding block: a box, optionally not axis-aligned.
class OdGeBoundBlock3d {
 public:
  OdGeBoundBlock3d() = default;
  OdGeBoundBlock3d(const OdGePoint3d& mn, const OdGePoint3d& mx) { set(mn, mx); }
  void set(const OdGePoint3d& mn, const OdGePoint3d& mx);
  void getMinMaxPoints(OdGePoint3d& mn, OdGePoint3d& mx) const;
  // Each call computes both corners and discards one; call getMinMaxPoints directly when both are
  // needed.
  OdGePoint3d minPoint() const { OdGePoint3d a, b; getMinMaxPoints(a, b); return a; }
  OdGePoint3d maxPoint() const { OdGePoint3d a, b; getMinMaxPoints(a, b); return b; }
  OdGePoint3d center() const;
  OdGeBoundBlock3d& transformBy(const OdGeMatrix3d& m);
  bool contains(const OdGePoint3d& p) const;

 private:
  OdGePoint3d m_base;
  OdGeVector3d m_dir[3];
  bool m_isBox = true;  // axis aligned: m_base is min, m_dir are the spans along x, y, z
};

class OdGePlane {
 public:
  OdGePlane() : m_origin(), m_normal(0, 0, 1) {}
  // The normal is normalised once here; a zero normal stays zero, and signedDistanceTo then
  // returns 0 for every point.
  OdGePlane(const OdGePoint3d& origin, const OdGeVector3d& normal) : m_origin(origin), m_normal(normal.normal()) {}
  const OdGeVector3d& normal() const { return m_normal; }
  // The distance is positive on the side the normal points to. For origin (0,0,0) and normal
  // (0,0,2), stored as (0,0,1), the point (1,2,5) gives 5.
  double signedDistanceTo(const OdGePoint3d& p) const { return (p - m_origin).dotProduct(m_normal); }
  // Moves p back along the unit normal by its signed distance, so (1,2,5) in the plane above
  // becomes (1,2,0).
  OdGePoint3d closestPointTo(const OdGePoint3d& p) const { return p - m_normal * signedDistanceTo(p); }
  // Intersection with the line through p along dir; false when parallel.
  bool intersectWith(const OdGePoint3d& p, const OdGeVector3d& dir, OdGePoint3d& out) const;

 private:
  OdGePoint3d m_origin;
  OdGeVector3d m_normal;
};

class OdGeLine3d {
 public:
  OdGeLine3d() = default;
  OdGeLine3d(const OdGePoint3d& p, const OdGeVector3d& dir) : m_point(p), m_dir(dir.normal()) {}
  const OdGeVector3d& direction() const { return m_dir; }
  // Projects p onto the line as point + dir * t, with t = (p - point) . dir. For the x axis
  // through the origin, (3,4,0) gives (3,0,0), and distanceTo then returns 4.
  OdGePoint3d closestPointTo(const OdGePoint3d& p) const { return m_point + m_dir * (p - m_point).dotProduct(m_dir); }
  double distanceTo(const OdGePoint3d& p) const { return p.distanceTo(closestPointTo(p)); }

 private:
  OdGePoint3d m_point;
  // A default-built line runs along the x axis rather than having a zero direction.
  OdGeVector3d m_dir{1, 0, 0};
};
