#pragma once
// What a hatch is made of: its boundary loops and their edges (in the hatch's OCS plane),
// and the lines of its pattern.
#include <vector>

#include "OdDbObjectId.h"
#include "OdGe.h"

struct OdDbHatchEdge {
  enum Type { kLine = 1, kCircArc = 2, kEllArc = 3, kSpline = 4 };
  int type = kLine;
  OdGePoint2d start, end;             // line
  OdGePoint2d center;                 // arcs
  double radius = 0;                  // circular arc
  OdGeVector2d majorAxis;             // elliptic arc: end of the major axis relative to the centre
  double minorRatio = 1;
  double startAngle = 0, endAngle = 0;  // radians
  bool counterClockwise = true;
  // Spline.
  int degree = 3;
  bool rational = false, periodic = false;
  std::vector<double> knots;
  std::vector<OdGePoint2d> controlPoints;
  std::vector<double> weights;
  std::vector<OdGePoint2d> fitPoints;
  OdGeVector2d startTangent, endTangent;
};

struct OdDbHatchLoop {
  // DXF 92: 1 external, 2 polyline, 4 derived, 8 textbox, 16 outermost, 32 not closed, 64 self-intersecting...
  int type = 0;
  bool isPolyline() const { return (type & 2) != 0; }
  // Polyline loops (the flag beside the type: no padding).
  bool closed = true;
  std::vector<OdGePoint2d> vertices;
  std::vector<double> bulges;  // empty when none
  // Edge loops.
  std::vector<OdDbHatchEdge> edges;
  std::vector<OdDbObjectId> sourceIds;  // DXF 330 boundary objects
};

struct OdDbHatchPatternLine {
  double angle = 0;
  OdGePoint2d basePoint;
  OdGeVector2d offset;
  std::vector<double> dashes;
  bool operator==(const OdDbHatchPatternLine&) const = default;
};

namespace OdDbHatchEnum {
enum HatchStyle { kNormal = 0, kOuter = 1, kIgnore = 2 };
enum HatchPatternType { kUserDefined = 0, kPreDefined = 1, kCustomDefined = 2 };
}  // namespace OdDbHatchEnum
