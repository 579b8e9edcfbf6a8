#include "OdGiAcisSurface.h"

#include <algorithm>
#include <cmath>

#include "OdGiAcisModel.h"

namespace odgi_acis {

namespace {

bool allFinite(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
}

// An orthonormal frame from a normal and a direction in the plane (any, when that is
// missing or along the normal).
bool frame(Surface& s, const OdGeVector3d& n, const OdGeVector3d& xdir) {
  if (n.isZeroLength(1e-300)) return false;
  s.z = n.normal();
  OdGeVector3d x = xdir - s.z * xdir.dotProduct(s.z);
  s.x = x.length() > 1e-9 * std::max(1.0, xdir.length()) ? x.normal() : odArbitraryXAxis(s.z);
  s.y = s.z.crossProduct(s.x);
  return true;
}

}  // namespace

OdGePoint2d Surface::uv(const OdGePoint3d& p) const {
  OdGeVector3d d = p - c;
  double px = d.dotProduct(x), py = d.dotProduct(y), pz = d.dotProduct(z);
  switch (kind) {
    case kPlane:
      return {px, py};
    case kCone:
      return {std::atan2(py / ratio, px), pz};
    case kSphere:
      return {std::atan2(py, px), std::atan2(pz, std::hypot(px, py))};
    case kTorus:
      return {std::atan2(py, px), std::atan2(pz, std::hypot(px, py) - radius)};
  }
  return {};
}

OdGePoint3d Surface::at(double u, double v) const {
  const double cu = std::cos(u), su = std::sin(u);
  switch (kind) {
    case kPlane:
      return c + x * u + y * v;
    case kCone: {
      const double k = k0 + kv * v;
      return c + z * v + (x * (cu * radius) + y * (su * radius * ratio)) * k;
    }
    case kSphere:
      return c + (x * cu + y * su) * (radius * std::cos(v)) + z * (radius * std::sin(v));
    case kTorus:
      return c + (x * cu + y * su) * (radius + minor * std::cos(v)) + z * (minor * std::sin(v));
  }
  return c;
}

double Surface::coneScale(const OdGePoint3d& p) const {
  OdGeVector3d d = p - c;
  return std::hypot(d.dotProduct(x), d.dotProduct(y) / ratio) / radius;
}

std::optional<Surface> readSurface(const OdGiAcisRecord& r) {
  std::vector<double> v = Model::trailingNumbers(r);
  if (!allFinite(v)) return std::nullopt;
  Surface s;
  if (r.type == "plane-surface" && v.size() >= 6) {
    // The root point, the normal and the direction of u.
    s.kind = Surface::kPlane;
    s.c = OdGePoint3d(v[0], v[1], v[2]);
    OdGeVector3d udir = v.size() >= 9 ? OdGeVector3d(v[6], v[7], v[8]) : OdGeVector3d();
    if (!frame(s, OdGeVector3d(v[3], v[4], v[5]), udir)) return std::nullopt;
    return s;
  }
  if (r.type == "cone-surface" && v.size() >= 12) {
    // The base ellipse (centre, axis, major axis, ratio), then the sine and cosine of the
    // half angle; a negative cosine turns the surface's normal towards the axis.
    s.kind = Surface::kCone;
    s.c = OdGePoint3d(v[0], v[1], v[2]);
    OdGeVector3d major(v[6], v[7], v[8]);
    s.radius = major.length();
    s.ratio = std::fabs(v[9]);
    const double sine = v[10], cosine = v[11];
    if (!(s.radius > 1e-300) || !(s.ratio > 1e-9) || s.ratio > 1e9 || !frame(s, OdGeVector3d(v[3], v[4], v[5]), major))
      return std::nullopt;
    if (std::fabs(cosine) < 1e-12) return std::nullopt;  // a plane
    s.kv = sine / cosine / s.radius;
    s.outward = cosine > 0;
    return s;
  }
  if (r.type == "sphere-surface" && v.size() >= 4) {
    // The centre and the radius (negative: the normal points inwards), then the
    // directions of the parameters' origin and of the pole.
    s.kind = Surface::kSphere;
    s.c = OdGePoint3d(v[0], v[1], v[2]);
    s.radius = std::fabs(v[3]);
    s.outward = v[3] > 0;
    OdGeVector3d origin = v.size() >= 10 ? OdGeVector3d(v[4], v[5], v[6]) : OdGeVector3d(1, 0, 0);
    OdGeVector3d pole = v.size() >= 10 ? OdGeVector3d(v[7], v[8], v[9]) : OdGeVector3d(0, 0, 1);
    if (!(s.radius > 1e-300) || !frame(s, pole, origin)) return std::nullopt;
    return s;
  }
  if (r.type == "torus-surface" && v.size() >= 8) {
    // The centre, the axis, the major and minor radii (a negative minor radius turns the
    // normal inwards), then the direction of the parameters' origin.
    s.kind = Surface::kTorus;
    s.c = OdGePoint3d(v[0], v[1], v[2]);
    s.radius = v[6];
    s.minor = std::fabs(v[7]);
    s.outward = v[7] > 0;
    OdGeVector3d origin = v.size() >= 11 ? OdGeVector3d(v[8], v[9], v[10]) : OdGeVector3d();
    if (!(s.minor > 1e-300) || !frame(s, OdGeVector3d(v[3], v[4], v[5]), origin)) return std::nullopt;
    return s;
  }
  return std::nullopt;
}

std::optional<Surface> planeThrough(const std::vector<std::vector<OdGePoint3d>>& loops) {
  OdGeVector3d n(0, 0, 0);
  OdGeExtents3d box;
  for (const auto& loop : loops)
    for (std::size_t i = 0; i < loop.size(); ++i) {  // Newell's normal of all loops
      const OdGePoint3d& a = loop[i];
      const OdGePoint3d& b = loop[(i + 1) % loop.size()];
      n.x += (a.y - b.y) * (a.z + b.z);
      n.y += (a.z - b.z) * (a.x + b.x);
      n.z += (a.x - b.x) * (a.y + b.y);
      box.addPoint(a);
    }
  if (!box.isValidExtents() || loops.empty() || loops[0].empty()) return std::nullopt;
  const double size = box.minPoint().distanceTo(box.maxPoint());
  Surface s;
  s.c = loops[0][0];
  if (!(size > 0) || !std::isfinite(size) || !frame(s, n, OdGeVector3d())) return std::nullopt;
  for (const auto& loop : loops)
    for (const OdGePoint3d& p : loop)
      if (std::fabs((p - s.c).dotProduct(s.z)) > size * 1e-6) return std::nullopt;
  return s;
}

}  // namespace odgi_acis
