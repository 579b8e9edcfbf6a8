// View math: camera moves, round trips between world and pixels, fitting boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "OdGsQtDevice.h"

namespace {

// A 640 by 480 device with one view aimed at (10,20,0) from 100 units along dir, with a field of
// 50 by 30.
struct Fixture {
  OdSmartPtr<OdGsQtDevice> dev{new OdGsQtDevice(true)};
  OdGsViewPtr view;
  explicit Fixture(bool perspective = false, OdGeVector3d dir = {0, 0, 1}) {
    dev->resizeOutput(OdGsDCRect(0, 640, 480, 0));
    view = dev->createView();
    dev->addView(view);
    OdGePoint3d target(10, 20, 0);
    // The up vector must not be parallel to the view direction, so a view along Z uses Y and every
    // other direction uses Z.
    OdGeVector3d up = dir.isParallelTo(OdGeVector3d::kZAxis) ? OdGeVector3d::kYAxis : OdGeVector3d::kZAxis;
    view->placeCamera(target + dir * 100, target, up, 50, 30,
                      perspective ? OdGsView::kPerspective : OdGsView::kParallel);
  }
  // The pixel move the viewer makes: the pixel vector taken back to eye coordinates.
  void dollyByPixels(double dx, double dy) {
    OdGeMatrix3d inv = (view->queryScreenMatrix() * view->queryProjectionMatrix()).inverse();
    // Negated because moving the camera one way shifts drawn points the other way; with the sign
    // flipped, a world point moves by exactly (dx, dy) pixels.
    view->moveCamera(inv * OdGeVector3d(-dx, -dy, 0));
  }
};

// Covers parallel views along Z, along an oblique direction and along -Y, with small and large
// pixel moves.
TEST(GsViewMath, MoveCameraByPixelsMovesPointsByThosePixels) {
  struct Case {
    bool perspective;
    OdGeVector3d dir;
    double dx, dy;
  } cases[] = {
      {false, {0, 0, 1}, 17, -5},
      {false, {0, 0, 1}, -300, 211},
      {false, {1, -1, 1}, 3, 4},
      {false, {0, -1, 0}, 40, 0},
  };
  for (const Case& c : cases) {
    Fixture f(c.perspective, c.dir.normal());
    OdGePoint3d world(12, 19, 0);
    OdGePoint3d before = f.view->worldToPixel(world);
    f.dollyByPixels(c.dx, c.dy);
    OdGePoint3d after = f.view->worldToPixel(world);
    EXPECT_NEAR(after.x - before.x, c.dx, 1e-9) << c.dx << "," << c.dy;
    EXPECT_NEAR(after.y - before.y, c.dy, 1e-9) << c.dx << "," << c.dy;
  }
}

// Both projections are checked after a zoom and a move. The tolerance scales with the coordinate:
// 1e-7 up to magnitude 1, so 1e-4 at x = 1e3.
TEST(GsViewMath, WorldPixelWorldRoundTrips) {
  for (bool persp : {false, true}) {
    Fixture f(persp);
    f.view->zoomByFactor(1.7);
    f.view->moveCamera({3, -2, 0});
    for (OdGePoint3d p : {OdGePoint3d(10, 20, 0), OdGePoint3d(-5, 3, 0), OdGePoint3d(1e3, -2e3, 0)}) {
      OdGePoint3d px = f.view->worldToPixel(p);
      OdGePoint3d back = f.view->pixelToWorld(px.x, px.y);
      EXPECT_NEAR(back.x, p.x, 1e-7 * std::max(1.0, std::fabs(p.x))) << persp;
      EXPECT_NEAR(back.y, p.y, 1e-7 * std::max(1.0, std::fabs(p.y))) << persp;
    }
  }
  // The target of a parallel view is the centre pixel; y grows downward on screen.
  Fixture f;
  OdGePoint3d c = f.view->worldToPixel({10, 20, 0});
  EXPECT_NEAR(c.x, 320, 1e-9);
  EXPECT_NEAR(c.y, 240, 1e-9);
  // One world unit up in y gives a smaller pixel y.
  EXPECT_LT(f.view->worldToPixel({10, 21, 0}).y, c.y);
}

TEST(GsViewMath, ZoomToBoxFitsAndZoomKeepsCentre) {
  Fixture f;
  // A wide box and a tall box: each must touch two opposite edges and stay inside.
  for (auto [mn, mx] : {std::pair{OdGePoint3d(-100, 5, 0), OdGePoint3d(300, 25, 0)},
                        std::pair{OdGePoint3d(0, -1000, 0), OdGePoint3d(1, 1000, 0)}}) {
    // zoomToBox takes eye coordinates, so the world box is transformed by the viewing matrix
    // first.
    OdGeMatrix3d w2e = f.view->queryViewingMatrix();
    OdGeExtents3d eye = OdGeExtents3d(mn, mx).transformed(w2e);
    f.view->zoomToBox(eye.minPoint(), eye.maxPoint());
    OdGePoint3d a = f.view->worldToPixel(mn), b = f.view->worldToPixel(mx);
    double l = std::min(a.x, b.x), r = std::max(a.x, b.x), t = std::min(a.y, b.y), btm = std::max(a.y, b.y);
    EXPECT_GE(l, -1e-6);
    EXPECT_LE(r, 640 + 1e-6);
    EXPECT_GE(t, -1e-6);
    EXPECT_LE(btm, 480 + 1e-6);
    // The wide box (400 by 20) is wider in ratio than 640 by 480, so it should touch left and
    // right. The tall box (1 by 2000) should touch top and bottom.
    bool fitsWidth = std::fabs(l) < 1e-6 && std::fabs(r - 640) < 1e-6;
    bool fitsHeight = std::fabs(t) < 1e-6 && std::fabs(btm - 480) < 1e-6;
    EXPECT_TRUE(fitsWidth || fitsHeight);
  }
  // Taken after the last fit: a zoom by 2 must halve the pixel size and keep this world point on
  // the centre pixel.
  OdGePoint3d centre = f.view->pixelToWorld(320, 240);
  double before = f.view->queryPixelSize();
  f.view->zoomByFactor(2.0);
  EXPECT_NEAR(f.view->queryPixelSize(), before / 2, 1e-12 * before);
  OdGePoint3d c2 = f.view->worldToPixel(centre);
  EXPECT_NEAR(c2.x, 320, 1e-6);
  EXPECT_NEAR(c2.y, 240, 1e-6);
}

TEST(GsViewMath, OrbitKeepsTargetAndDistance) {
  Fixture f;
  OdGePoint3d target = f.view->queryTarget();
  double dist = f.view->queryPosition().distanceTo(target);
  f.view->orbitCamera(0.3, -0.7);
  EXPECT_TRUE(f.view->queryTarget().isEqualTo(target, 1e-9));
  EXPECT_NEAR(f.view->queryPosition().distanceTo(target), dist, 1e-9);
  // Up must stay perpendicular to the view direction after the orbit.
  EXPECT_NEAR(f.view->queryUpVector().dotProduct(f.view->queryViewDirection().normal()), 0, 1e-9);
  OdGePoint3d c = f.view->worldToPixel(target);
  EXPECT_NEAR(c.x, 320, 1e-9);
  EXPECT_NEAR(c.y, 240, 1e-9);
}

// Zoom factors of zero and NaN, an infinite move, a camera sitting on its target with a zero up
// vector and non-positive field, and an empty box must still leave a finite world-to-device matrix
// whose inversion does not throw.
TEST(GsViewMath, DegenerateInputLeavesAUsableView) {
  Fixture f;
  f.view->zoomByFactor(0);
  f.view->zoomByFactor(std::nan(""));
  f.view->moveCamera({INFINITY, 0, 0});
  f.view->placeCamera({1, 1, 1}, {1, 1, 1}, {0, 0, 0}, -5, 0);
  f.view->zoomToBox({0, 0, 0}, {0, 0, 0});
  OdGeMatrix3d m = f.view->queryWorldToDeviceMatrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(m(r, c)));
  EXPECT_NO_THROW(m.inverse());
}

}  // namespace
