#pragma once
// The surfaces of ACIS faces as maps from parameters (u, v) to points and back: planes,
// cones (cylinders among them), spheres and tori. u runs around the axis of the curved
// ones; v along the cone's axis, or from pole to pole, or around the torus's tube.
#include <optional>
#include <vector>

#include "OdGe.h"
#include "OdGiAcis.h"

namespace odgi_acis {

struct Surface {
  enum Kind { kPlane, kCone, kSphere, kTorus };
  Kind kind = kPlane;
  OdGePoint3d c;
  OdGeVector3d x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};  // orthonormal; z the normal or the axis
  double radius = 1;  // cone: the base's major radius; sphere; torus: the major radius
  double minor = 0;   // torus: the tube's radius
  double ratio = 1;   // cone: minor over major of the base
  double k0 = 1, kv = 0;  // cone: the base's scale at height v is k0 + kv v
  bool outward = true;    // the surface's own normal agrees with du x dv

  bool periodicU() const { return kind != kPlane; }
  bool periodicV() const { return kind == kTorus; }
  bool curved() const { return kind != kPlane; }
  bool angularV() const { return kind == kSphere || kind == kTorus; }
  OdGePoint2d uv(const OdGePoint3d& p) const;
  OdGePoint3d at(double u, double v) const;
  // Cones: the base's scale at a point (for fitting k0 and kv to the face's edges).
  double coneScale(const OdGePoint3d& p) const;
};

// The surface of a face record, or none for a kind not filled or one that does not read.
std::optional<Surface> readSurface(const OdGiAcisRecord& r);
// A plane through loops of points that lie in one, for surfaces of other kinds.
std::optional<Surface> planeThrough(const std::vector<std::vector<OdGePoint3d>>& loops);

}  // namespace odgi_acis
