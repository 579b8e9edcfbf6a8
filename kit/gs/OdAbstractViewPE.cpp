/*
 * Reads the camera of a view, or of a database view object, into one parameter set; turns it into
 * eye and world matrices; measures and fits a view's extents; and writes a view's camera into a
 * viewport entity or viewport record. Database objects have no matrices of their own, so their
 * parameters are placed on a temporary view and that view's matrices are used. A process-wide
 * registry maps each viewport object to the views registered for it. A database object's extents
 * come from the latest of those views, so a view must be registered before its viewport can be
 * measured.
 */
#include "OdAbstractViewPE.h"

#include <cmath>
#include <algorithm>
#include <map>
#include <vector>

#include "LayerVisibility.h"
#include "OdGsDevice.h"
#include "OdGsLayoutHelper.h"

namespace {

// Views of each viewport object, latest last: a print device's views stand in front of the
// screen's while they live, and the screen's come back when they go.
std::map<OdDbStub*, std::vector<OdGsView*>>& registry() {
  // Created on first use and shared by every caller. Entries hold raw view pointers and are
  // removed only by unregisterView.
  static std::map<OdDbStub*, std::vector<OdGsView*>> r;
  return r;
}

// A zero direction becomes +Z so a normal exists. The untwisted up vector is the direction crossed
// with its arbitrary X axis, then turned by minus the twist about the direction. A non-finite
// twist is stored as given but does not rotate the up vector.
OdAbstractViewParams fromRecord(const OdGePoint3d& target, const OdGeVector3d& dir, const OdGePoint2d& centre,
                                double height, double width, double twist, bool persp, double lens) {
  OdAbstractViewParams p;
  p.target = target;
  p.direction = dir.isZeroLength(1e-12) ? OdGeVector3d(0, 0, 1) : dir;
  OdGeVector3d n = p.direction.normal();
  p.upVector = n.crossProduct(odArbitraryXAxis(n)).normal();
  if (twist != 0 && std::isfinite(twist)) p.upVector = OdGeMatrix3d::rotation(-twist, n) * p.upVector;
  p.centre = centre;
  p.fieldHeight = height;
  p.fieldWidth = width;
  p.twist = twist;
  p.perspective = persp;
  p.lensLength = lens;
  return p;
}

// A temporary view placed as a record says, for its matrices.
OdGsView viewOf(const OdAbstractViewParams& p) {
  OdGsView v;
  odgsSetViewFromData(v, p.target, p.direction, p.centre, p.fieldHeight, p.fieldWidth, p.twist, p.perspective,
                      p.lensLength);
  return v;
}

}  // namespace

// Picks a branch by dynamic type, tested in this order. A view reports its camera directly and
// leaves centre and twist at their defaults, while each record goes through fromRecord. A null or
// other object raises OdError_NotThatKindOfClass.
OdAbstractViewParams OdAbstractViewPE::readViewParameters(const OdRxObject* obj) {
  if (const auto* v = dynamic_cast<const OdGsView*>(obj)) {
    OdAbstractViewParams p;
    p.target = v->queryTarget();
    p.direction = v->queryPosition() - v->queryTarget();
    p.upVector = v->queryUpVector();
    p.fieldWidth = v->queryFieldWidth();
    p.fieldHeight = v->queryFieldHeight();
    p.perspective = v->testPerspective();
    p.lensLength = v->queryLensLength();
    return p;
  }
  if (const auto* vp = dynamic_cast<const OdDbViewport*>(obj)) {
    double h = vp->queryViewHeight();
    // Field width follows the viewport's paper shape: view height 10 in a 200 by 100 viewport
    // gives width 20. A viewport whose paper height is zero or negative gets a square field.
    double w = vp->queryHeight() > 0 ? h * vp->queryWidth() / vp->queryHeight() : h;
    return fromRecord(vp->queryViewTarget(), vp->queryViewDirection(), vp->queryViewCenter(), h, w,
                      vp->queryTwistAngle(), vp->testPerspective(), vp->queryLensLength());
  }
  if (const auto* r = dynamic_cast<const OdDbViewportTableRecord*>(obj)) {
    double h = r->queryHeight();
    // Width is height times aspect ratio: height 8 and aspect 1.5 give 12.
    return fromRecord(r->queryTarget(), r->queryViewDirection(), r->queryCenterPoint(), h, h * r->queryAspectRatio(),
                      r->queryViewTwist(), r->testPerspective(), r->queryLensLength());
  }
  if (const auto* r = dynamic_cast<const OdDbAbstractViewTableRecord*>(obj)) {
    return fromRecord(r->queryTarget(), r->queryViewDirection(), r->queryCenterPoint(), r->queryHeight(),
                      r->queryWidth(), r->queryViewTwist(), r->testPerspective(), r->queryLensLength());
  }
  throw OdError_NotThatKindOfClass(obj ? obj->isA() : "null", "OdAbstractViewPE");
}

// A view answers from its own matrices. Anything else is read and placed on a temporary view, so
// unsupported objects raise as readViewParameters does.
OdGeMatrix3d OdAbstractViewPE::queryEyeToWorldMatrix(const OdRxObject* obj) {
  if (const auto* v = dynamic_cast<const OdGsView*>(obj)) return v->queryEyeToWorldMatrix();
  return viewOf(readViewParameters(obj)).queryEyeToWorldMatrix();
}

// Same dispatch as queryEyeToWorldMatrix, using the viewing matrix.
OdGeMatrix3d OdAbstractViewPE::queryWorldToEyeMatrix(const OdRxObject* obj) {
  if (const auto* v = dynamic_cast<const OdGsView*>(obj)) return v->queryViewingMatrix();
  return viewOf(readViewParameters(obj)).queryViewingMatrix();
}

// A database object is measured through the view registered for its id. The visible world extents
// of every root and the extents of every underlay are merged, then transformed by the viewing
// matrix. With no view, nothing to measure, or a box that turns invalid in eye coordinates, it
// returns false and leaves eyeBox untouched.
bool OdAbstractViewPE::computeViewExtents(const OdRxObject* obj, OdGeBoundBlock3d& eyeBox) {
  const OdGsView* v = dynamic_cast<const OdGsView*>(obj);
  if (!v) {
    if (const auto* dbo = dynamic_cast<const OdDbObject*>(obj)) v = OdDbAbstractViewportData::queryGsView(dbo->queryObjectId()).get();
  }
  if (!v) return false;
  OdGeExtents3d world;
  for (auto& r : v->roots())
    if (r.model) world.addExt(odGsVisibleExtents(*r.model->displayList(r.key), r.model, *v));
  for (auto& u : v->underlays())
    if (u) world.addExt(u->extents());
  if (!world.isValidExtents()) return false;
  OdGeExtents3d eye = world.transformed(v->queryViewingMatrix());
  if (!eye.isValidExtents()) return false;
  eyeBox.set(eye.minPoint(), eye.maxPoint());
  return true;
}

// Only a view can be zoomed. Other objects, and a view with no measurable extents when no box is
// given, return false.
bool OdAbstractViewPE::zoomToExtents(OdRxObject* obj, const OdGeBoundBlock3d* eyeBox) {
  OdGsView* v = dynamic_cast<OdGsView*>(obj);
  if (!v) return false;
  OdGeBoundBlock3d box;
  if (eyeBox)
    box = *eyeBox;
  else if (!computeViewExtents(v, box))
    return false;
  OdGePoint3d mn = box.minPoint(), mx = box.maxPoint();
  // A small margin keeps lines on the edges inside the last pixel row and column.
  OdGeVector3d m = (mx - mn) * 0.01;
  // The box grows by 1% of its size on each side: 0 to 100 in x becomes -1 to 101.
  v->zoomToBox(mn - m, mx + m);
  return true;
}

// The source must be a view. Twist is the angle of the view's up vector in the frame of the
// direction's arbitrary X axis and its perpendicular, which undoes fromRecord's rotation. The
// centre resets to the origin and the height is the view's effective field height.
void OdAbstractViewPE::copyViewParameters(OdRxObject* dest, const OdRxObject* src) {
  const auto* v = dynamic_cast<const OdGsView*>(src);
  if (!v) throw OdError_NotThatKindOfClass(src ? src->isA() : "null", "OdGsView");
  OdGeVector3d dir = v->queryPosition() - v->queryTarget();
  OdGeVector3d n = dir.normal();
  // The record's frame: target at the view's target projected so that the centre is in display coordinates.
  OdGeVector3d x = odArbitraryXAxis(n), y = n.crossProduct(x).normal();
  double twist = -std::atan2(v->queryUpVector().dotProduct(-x), v->queryUpVector().dotProduct(y));
  double fw, fh;
  v->queryEffectiveField(fw, fh);
  if (auto* vp = dynamic_cast<OdDbViewport*>(dest)) {
    vp->changeViewTarget(v->queryTarget());
    vp->changeViewDirection(dir);
    vp->changeViewCenter(OdGePoint2d(0, 0));
    vp->changeViewHeight(fh);
    vp->changeTwistAngle(twist);
    vp->changeLensLength(v->queryLensLength());
    return;
  }
  if (auto* r = dynamic_cast<OdDbViewportTableRecord*>(dest)) {
    r->changeTarget(v->queryTarget());
    r->changeViewDirection(dir);
    r->changeCenterPoint(OdGePoint2d(0, 0));
    r->changeHeight(fh);
    r->changeWidth(fw);
    // A zero field height would divide by zero, so aspect falls back to 1.
    r->changeAspectRatio(fh > 0 ? fw / fh : 1);
    r->changeViewTwist(twist);
    r->changeLensLength(v->queryLensLength());
    // Bit 1 of the view mode carries perspective; the other bits are kept.
    r->changeViewMode(v->testPerspective() ? (r->queryViewMode() | 1) : (r->queryViewMode() & ~1));
    return;
  }
  // Any other destination, including null, raises.
  throw OdError_NotThatKindOfClass(dest ? dest->isA() : "null", "OdDbViewport");
}

OdGsViewPtr OdDbAbstractViewportData::queryGsView(const OdDbObjectId& viewportId) {
  auto it = registry().find(viewportId.stub());
  // The most recently registered view, or null when the id has none.
  return it == registry().end() || it->second.empty() ? OdGsViewPtr() : OdGsViewPtr(it->second.back());
}

// Objects of other types get the world UCS: origin at zero, axes X and Y.
void OdDbAbstractViewportData::queryUcs(const OdDbObject* vp, OdGePoint3d& origin, OdGeVector3d& x, OdGeVector3d& y) {
  origin = OdGePoint3d();
  x = OdGeVector3d(1, 0, 0);
  y = OdGeVector3d(0, 1, 0);
  if (const auto* v = dynamic_cast<const OdDbViewport*>(vp)) {
    origin = v->queryUcsOrigin();
    x = v->queryUcsXAxis();
    y = v->queryUcsYAxis();
  } else if (const auto* r = dynamic_cast<const OdDbAbstractViewTableRecord*>(vp)) {
    origin = r->queryUcs().origin;
    x = r->queryUcs().xAxis;
    y = r->queryUcs().yAxis;
  }
}

// Removing the view first keeps one entry per view and moves a re-registered view to the end,
// making it current for queryGsView.
void OdDbAbstractViewportData::registerView(const OdDbObjectId& id, OdGsView* view) {
  auto& views = registry()[id.stub()];
  views.erase(std::remove(views.begin(), views.end(), view), views.end());
  views.push_back(view);
}

// Removes the view from every viewport's list and drops lists left empty, so whichever view was
// registered before it becomes current again.
void OdDbAbstractViewportData::unregisterView(OdGsView* view) {
  for (auto it = registry().begin(); it != registry().end();) {
    auto& views = it->second;
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
    it = views.empty() ? registry().erase(it) : std::next(it);
  }
}
