#pragma once
// The page setup's scale, units, orientation and offset rules: what each group of the
// dialog shows for a layout's plot settings and what a change writes back. No Qt: the
// dialog copies these states into its controls.
#include <array>

#include "OdDbLayout.h"
#include "OdString.h"

class OdDbPlotSettingsValidator;

// One row of the standard scale list: its name and the ratio paper units : drawing units.
// A row's standard scale kind is its index; row 0 is the custom entry.
struct StandardScaleRow {
  const char16_t* name;
  double paperUnits;
  double drawingUnits;
};
inline constexpr int kStandardScaleCount = 33;
extern const std::array<StandardScaleRow, kStandardScaleCount> kStandardScales;

// Paper unit labels by units code (0 inches, 1 mm, 2 pixels): singular and plural.
struct PaperUnitLabel {
  const char16_t* singular;
  const char16_t* plural;
};
extern const std::array<PaperUnitLabel, 3> kPaperUnitLabels;

inline constexpr double kMmPerInch = 25.4;
inline constexpr double kInchPerMm = 0.03937007874015748;

// Entry texts of the paper units list.
inline constexpr const char16_t* kUnitsInches = u"inches";
inline constexpr const char16_t* kUnitsMm = u"mm";
inline constexpr const char16_t* kUnitsPixels = u"pixels";
// Units code of a units list entry: "mm" 1, "inches" 0, anything else 2.
int PaperUnitsOfText(const OdString& text);

// Orientation: index 0 "纵向" (portrait), 1 "横向" (landscape), on a paper of the size given.
int OrientationIndexOf(int rotation, double paperWidth, double paperHeight);
bool UpsideDownOf(int rotation);
int RotationFor(int orientationIndex, bool upsideDown, double paperWidth, double paperHeight);

// The plot scale group as it shows a layout.
struct ScaleGroupState {
  int scaleEntry = 0;  // entry of the standard scale list to select (0 = custom)
  bool fit = false;
  bool scaleLineweights = false;
  bool clearCentered = false;  // plot area "layout": the centred box is shown cleared
  bool scaleLineweightsEnabled = false;
  bool fitEnabled = true;
  bool centeredEnabled = true;
  bool scaleEditsEnabled = true;  // the list and both edits
  double numerator = 1.0;
  double denominator = 1.0;
  OdString unitLabel;  // "unit" or "units"
};
ScaleGroupState ScaleGroupOf(const OdDbPlotSettings& ps);

// The paper units list: its entries in order, whether it is enabled, the entry selected.
struct UnitsListState {
  std::vector<OdString> entries;
  bool enabled = true;
  int selected = 0;
};
UnitsListState UnitsListOf(const OdDbPlotSettings& ps);

// The plot offset group with the read-only origin, margin and paper name fields.
struct OffsetGroupState {
  bool centered = false;
  bool offsetsEnabled = true;
  double x = 0.0, y = 0.0;  // in paper units, as shown
  double originX = 0.0, originY = 0.0;
  double marginLeft = 0.0, marginRight = 0.0, marginTop = 0.0, marginBottom = 0.0;
  OdString canonicalPaperName;
  OdString xLabel, yLabel;
};
OffsetGroupState OffsetGroupOf(const OdDbPlotSettings& ps);
// The plot origin (millimetres, as the layout holds it) for offsets typed in the fields.
void PlotOriginForOffsets(const OdDbPlotSettings& ps, double xField, double yField, double& originX, double& originY);

// Rescales the layout's scale and paper image origin after its paper units changed from
// oldUnits to newUnits (only between inches and millimetres). Answers the first refusal
// of the validator, eOk otherwise.
OdResult ConvertForUnitChange(OdDbPlotSettingsValidator& validator, OdDbPlotSettings& ps, int newUnits, int oldUnits);

// The ratio paper units per drawing unit of a standard scale kind; 0 for kind 0 (scaled
// to fit, whose ratio depends on the sheet) and for kinds outside the table.
double StandardScaleValueOf(int kind);
