#pragma once
// Where a printed page puts the layout's plot area: paper orientation, margins and
// origin turned with the plot, the printable area, the page rectangle, the camera of
// each kind of plot area, the scale (fit), centring, offsets and the device output
// rectangle. Plain arithmetic on printer pixels and millimetres: no Qt, no device.
#include <optional>

#include "OdGe.h"

// The paper a printer is asked for: the layout's paper, turned with the plot.
struct PrintPaperRequest {
  double width = 0, height = 0;  // millimetres, after the turn
  bool landscape = false;        // the shorter side runs down the page
  long lengthTenths = 0;         // longer side, tenths of a millimetre (fraction dropped)
  long widthTenths = 0;          // shorter side
};
PrintPaperRequest printPaperRequest(double paperWidth, double paperHeight, int rotation);

// A printer's page in its own pixels: physical size, offset and size of the printable
// area, and dots per inch.
struct PrinterMetrics {
  long PW = 0, PH = 0, OX = 0, OY = 0, HR = 0, VR = 0;
  double DX = 0, DY = 0;
  double kx() const { return DX / 25.4; }
  double ky() const { return DY / 25.4; }
  long BU() const { return PH - VR - OY; }  // unprintable pixels at the bottom
};

// Pixels per hundredth of a millimetre, for lineweights.
double printLineweightScale(const PrinterMetrics& m);

struct PrintMargins {
  double L = 0, R = 0, T = 0, B = 0;
  bool operator==(const PrintMargins&) const = default;
};

// The margins and plot origin as the turned plot sees them. flag is the rotation that
// is set (always 0 in preview); flipped turns the picture by half a turn.
struct PrintRotation {
  int flag = 0;
  bool flipped = false;
  PrintMargins margins;
  double ox = 0, oy = 0;
};
// printerTurns270: the printer turns landscape pages the other way (only when printing).
PrintRotation printRotation(bool preview, int rotation, bool printerTurns270, const PrintMargins& m, double ox,
                            double oy);

// Printable area in millimetres from the printable corner (x0, x1, y0, y1), and the
// margins that bound it in printer pixels.
struct PrintableArea {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  double Lp = 0, Rp = 0, Tp = 0, Bp = 0;
};
PrintableArea printableArea(const PrinterMetrics& pm, const PrintMargins& m);

// A rectangle of output pixels (fractions truncated toward zero where computed).
struct PrintRect {
  long left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const PrintRect&) const = default;
};

// The page rectangle A, and the scale of the output to printer pixels (1 without a clip box).
struct PrintPageRect {
  PrintRect A;
  double sx = 1, sy = 1;
};
// clipBox: the box of the output's clip region when it has one (a preview page drawn smaller).
PrintPageRect printPageRect(const PrinterMetrics& pm, const PrintableArea& pa, const std::optional<PrintRect>& clipBox);

// The view a plot area is taken from, read from a named view, viewport record or viewport.
struct PrintViewSource {
  OdGePoint3d P0;                     // the source's stored reference point
  OdGePoint3d target;                 // T
  OdGePoint3d centre;                 // the middle of what the view shows (its stored centre, in the world)
  OdGeVector3d direction{0, 0, 1};    // D, toward the camera
  OdGeVector3d up{0, 1, 0};           // U
  double fieldWidth = 1, fieldHeight = 1;
  bool perspective = false;
  OdGeMatrix3d eyeToWorld, worldToEye;
  bool extentsValid = false;
  OdGeBoundBlock3d eyeExtents;        // what the source shows, eye coordinates
};

// The plot settings that place the picture on the page.
struct PrintPlotSettings {
  int plotType = 5;       // 0 display, 1 extents, 2 limits, 3 view, 4 window, 5 layout
  int paperUnits = 1;     // 0 inches; anything else millimetres
  bool fit = false;       // standard scale in use with kind 0
  bool centred = false;
  double scale = 1;       // standard scale value, or numerator / denominator
  double ix = 0, iy = 0;  // paper image origin
  OdGePoint2d limitsMin, limitsMax, windowMin, windowMax;
};

// The camera of the print view and the area it covers in drawing units.
struct PrintCamera {
  OdGePoint3d position, target;
  OdGeVector3d up{0, 1, 0};
  double width = 0, height = 0;
  bool perspective = false;
};

// Everything one page needs: camera, scale, offsets, the used area, the plot rectangle P,
// the clip (A and P), the device output (corners as OdGsDCRect keeps them: left, right,
// bottom, top) and the band rectangle (left, top, right, bottom; reversed when flipped).
struct PrintPagePlan {
  PrintCamera camera;
  double s = 1, ox = 0, oy = 0;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  PrintRect A, P, clip;
  long outLeft = 0, outRight = 0, outBottom = 0, outTop = 0;
  PrintRect band;
};

// Why a page cannot be planned.
enum class PrintPlanError { kNone, kNothingToPlot };

// Steps from the plot area to the output rectangles. rotation: from printRotation;
// offsets (ox, oy) are its turned plot origin. Refuses (kNothingToPlot) an area of no
// size, a scale that is zero, negative or not finite, and a page with no printable room.
PrintPlanError planPrintPage(const PrinterMetrics& pm, const PrintRotation& rotation, const PrintableArea& pa,
                             const PrintPageRect& page, const PrintPlotSettings& ps, const PrintViewSource& src,
                             PrintPagePlan& out);

// Step by step, for the table tests and for the plan above.
// The centre and size of the plot area (drawing units), before the camera is placed.
bool printPlotArea(const PrintPlotSettings& ps, const PrintViewSource& src, const PrintableArea& pa, double ox,
                   double oy, OdGePoint3d& C, double& W, double& H);
// Fit, centring and the used area: s, (ox, oy) and the area's x0..y1 in millimetres.
void printPlaceArea(bool fit, bool centred, bool flipped, double Wm, double Hm, double& s, double& ox, double& oy,
                    double& x0, double& x1, double& y0, double& y1);
