#pragma once
// Operations shared by views and the database's view objects (viewport entities,
// viewport records and named views): reading their camera, their matrices,
// extents and fitting, and copying a view into a record.
#include "OdDbDatabase.h"
#include "OdGsView.h"

struct OdAbstractViewParams {
  OdGePoint3d target;
  OdGeVector3d direction{0, 0, 1};  // from the target toward the camera
  OdGeVector3d upVector{0, 1, 0};
  OdGePoint2d centre;               // display coordinates (records)
  double fieldWidth = 1, fieldHeight = 1;
  double twist = 0, lensLength = 50;
  bool perspective = false;
};

class OdAbstractViewPE {
 public:
  // Accepts an OdGsView, an OdDbViewport, an OdDbAbstractViewTableRecord; raises
  // OdError_NotThatKindOfClass for anything else.
  static OdAbstractViewParams readViewParameters(const OdRxObject* obj);
  static OdGeMatrix3d queryEyeToWorldMatrix(const OdRxObject* obj);
  static OdGeMatrix3d queryWorldToEyeMatrix(const OdRxObject* obj);
  // Extents of what a view shows, as a box in its eye coordinates; false when it shows nothing.
  static bool computeViewExtents(const OdRxObject* obj, OdGeBoundBlock3d& eyeBox);
  // Fits a view to a box in eye coordinates, or to its own extents when none is given.
  static bool zoomToExtents(OdRxObject* obj, const OdGeBoundBlock3d* eyeBox = nullptr);
  // The record (viewport entity or viewport record, open for write) takes the view's camera.
  static void copyViewParameters(OdRxObject* dest, const OdRxObject* src);
};

// The view that shows a viewport object (registered by layout helpers), and the UCS of a viewport.
class OdDbAbstractViewportData {
 public:
  static OdGsViewPtr queryGsView(const OdDbObjectId& viewportId);
  static void queryUcs(const OdDbObject* viewport, OdGePoint3d& origin, OdGeVector3d& xAxis, OdGeVector3d& yAxis);
  static void registerView(const OdDbObjectId& viewportId, OdGsView* view);
  static void unregisterView(OdGsView* view);
};
