/*
 * Checks the 3D geometry types: matrices that compose, invert and mirror, the matrices built from
 * an extrusion normal, and extents and bound blocks that grow, skip non-finite points and move
 * under a transform.
 */
#include <gtest/gtest.h>

#include "OdError.h"
#include "OdGe.h"

// Compares the coordinates one at a time, so a failure names the axis that is off.
static void expectNear(const OdGePoint3d& a, const OdGePoint3d& b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(OdGeMatrix3d, TransformsComposeAndInvert) {
  // A quarter turn about Z through (1,1,0): (2,1,0) lies one unit along +x from the centre, so it
  // lands one unit along +y, at (1,2,0).
  OdGeMatrix3d rot = OdGeMatrix3d::rotation(OdPI2, OdGeVector3d::kZAxis, OdGePoint3d(1, 1, 0));
  expectNear(rot * OdGePoint3d(2, 1, 0), OdGePoint3d(1, 2, 0));
  OdGeMatrix3d m = OdGeMatrix3d::translation({5, -3, 2}) * rot * OdGeMatrix3d::scaling(2.5);
  OdGePoint3d p(0.3, -7, 11);
  expectNear(m.inverse() * (m * p), p);
  EXPECT_TRUE((m * m.inverse()).isIdentity(1e-9));
  // scale() still reports the uniform factor 2.5 after a rotation and a translation are composed
  // with it.
  EXPECT_NEAR(m.scale(), 2.5, 1e-12);
  OdGeMatrix3d mir = OdGeMatrix3d::mirroring(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis);
  expectNear(mir * OdGePoint3d(3, 4, 5), OdGePoint3d(-3, 4, 5));
  EXPECT_LT(mir.det(), 0);
  // A zero scaling has no inverse, so inverse() throws instead of returning a matrix.
  EXPECT_THROW(OdGeMatrix3d::scaling(0.0).inverse(), OdError);
}

TEST(OdGeMatrix3d, ArbitraryAxisOfExtrusion) {
  // The standard cases: +Z is the identity, -Z mirrors x.
  EXPECT_TRUE(OdGeMatrix3d::planeToWorld(OdGeVector3d::kZAxis).isIdentity());
  // With -Z as the normal, points come out with x and z negated and y unchanged.
  OdGeMatrix3d neg = OdGeMatrix3d::planeToWorld(-OdGeVector3d::kZAxis);
  expectNear(neg * OdGePoint3d(1, 2, 3), OdGePoint3d(-1, 2, -3));
  OdGeVector3d n = OdGeVector3d(1, 1, 1).normal();
  OdGeMatrix3d w = OdGeMatrix3d::planeToWorld(n);
  expectNear(OdGeMatrix3d::worldToPlane(n) * (w * OdGePoint3d(4, 5, 6)), OdGePoint3d(4, 5, 6));
}

TEST(OdGeExtents3d, GrowsIgnoresNonFiniteAndTransforms) {
  OdGeExtents3d e;
  EXPECT_FALSE(e.isValidExtents());
  // The NaN point is dropped, so only the two finite points span the box.
  e.addPoint({1, 2, 0}).addPoint({-1, 5, 0}).addPoint({NAN, 0, 0});
  EXPECT_TRUE(e.isValidExtents());
  expectNear(e.minPoint(), {-1, 2, 0});
  expectNear(e.maxPoint(), {1, 5, 0});
  // A half turn about Z maps the corners (-1,2) and (1,5) to (1,-2) and (-1,-5), so the new
  // minimum is (-1,-5,0).
  OdGeExtents3d t = e.transformed(OdGeMatrix3d::rotation(OdPI, OdGeVector3d::kZAxis));
  expectNear(t.minPoint(), {-1, -5, 0});
  OdGeBoundBlock3d bb(OdGePoint3d(0, 0, 0), OdGePoint3d(2, 2, 2));
  bb.transformBy(OdGeMatrix3d::translation({1, 0, 0}));
  expectNear(bb.minPoint(), {1, 0, 0});
  EXPECT_TRUE(bb.contains({2, 1, 1}));
}
