/*
 * Holds the tables and plain functions behind the page setup dialog's scale, units, orientation
 * and offset groups. The *Of functions read an OdDbPlotSettings and fill a state struct for the
 * dialog to copy. PlotOriginForOffsets and ConvertForUnitChange go the other way and turn edited
 * values into what the layout stores. Offsets are stored in millimetres and shown in paper units,
 * with x and y swapped when the sheet is turned a quarter or three quarters.
 */
#include "PageSetupRules.h"

#include <cmath>

#include "OdDbPlotSettingsValidator.h"

// The index is the standard scale kind, and the two numbers are paper units and drawing units;
// kind 6 is 1 : 96, so StandardScaleValueOf(6) gives 1/96.
const std::array<StandardScaleRow, kStandardScaleCount> kStandardScales = {{
    {u"自定义", 1, 1},       {u"1/128\" = 1'", 1, 1536}, {u"1/64\" = 1'", 1, 768}, {u"1/32\" = 1'", 1, 384},
    {u"1/16\" = 1'", 1, 192}, {u"3/32\" = 1'", 1, 128},   {u"1/8\" = 1'", 1, 96},   {u"3/16\" = 1'", 1, 64},
    {u"1/4\" = 1'", 1, 48},   {u"3/8\" = 1'", 1, 32},     {u"1/2\" = 1'", 1, 24},   {u"3/4\" = 1'", 1, 16},
    {u"1\" = 1'", 1, 12},     {u"3\" = 1'", 1, 4},        {u"6\" = 1'", 1, 2},      {u"1' = 1'", 1, 1},
    {u"1:1", 1, 1},           {u"1:2", 1, 2},             {u"1:4", 1, 4},           {u"1:8", 1, 8},
    {u"1:10", 1, 10},         {u"1:16", 1, 16},           {u"1:20", 1, 20},         {u"1:30", 1, 30},
    {u"1:40", 1, 40},         {u"1:50", 1, 50},           {u"1:100", 1, 100},       {u"2:1", 2, 1},
    {u"4:1", 4, 1},           {u"8:1", 8, 1},             {u"10:1", 10, 1},         {u"100:1", 100, 1},
    {u"1000:1", 1000, 1},
}};

// Indexed by units code; labelOf takes the singular form when the shown value's magnitude is at
// most 1.
const std::array<PaperUnitLabel, 3> kPaperUnitLabels = {{
    {u"inch", u"inches"},
    {u"mm", u"mm"},
    {u"pixel", u"pixels"},
}};

// Only exact matches count; any other text, including an empty one, gives pixels.
int PaperUnitsOfText(const OdString& text) {
  if (text == OdString(kUnitsMm)) return OdDbPlotSettings::kMillimeters;
  if (text == OdString(kUnitsInches)) return OdDbPlotSettings::kInches;
  return OdDbPlotSettings::kPixels;
}

// Bit 0 of rotation is a quarter turn. On tall paper, rotation 0 is portrait (0); on wide or
// square paper it is the other way round, so width 297, height 210 and rotation 0 give 1.
int OrientationIndexOf(int rotation, double paperWidth, double paperHeight) {
  return paperHeight > paperWidth ? (rotation & 1) : 1 - (rotation & 1);
}

// Bit 1 marks a half turn, so rotations 2 and 3 are upside down.
bool UpsideDownOf(int rotation) { return (rotation & 2) != 0; }

// Inverse of the two functions above: orientation 1, upside down, on tall paper gives 1 + 2 = 3.
int RotationFor(int orientationIndex, bool upsideDown, double paperWidth, double paperHeight) {
  const int quarter = paperHeight > paperWidth ? orientationIndex : 1 - orientationIndex;
  return quarter + (upsideDown ? 2 : 0);
}

// Kind 0 and kinds outside the table answer 0; kind 17 (1:2) gives 1 / 2 = 0.5.
double StandardScaleValueOf(int kind) {
  if (kind < 1 || kind >= kStandardScaleCount) return 0.0;
  return kStandardScales[std::size_t(kind)].paperUnits / kStandardScales[std::size_t(kind)].drawingUnits;
}

// The list selects only kinds 1 to 32. Fit is shown only for a standard scale of kind 0 when the
// plot area is not the layout. The ratio comes from the table whenever the standard flag is set
// and fit is not shown, and from the custom scale otherwise.
ScaleGroupState ScaleGroupOf(const OdDbPlotSettings& ps) {
  ScaleGroupState s;
  const int kind = ps.queryStandardScaleType();
  const bool standard = ps.testUseStandardScale();
  const bool layoutArea = ps.queryPlotType() == OdDbPlotSettings::kLayout;
  s.scaleEntry = standard && kind >= 1 && kind < kStandardScaleCount ? kind : 0;
  s.fit = standard && !layoutArea && kind == 0;
  s.scaleLineweights = ps.testScaleLineweights();
  s.clearCentered = layoutArea;
  s.scaleLineweightsEnabled = !ps.testModelType();
  s.fitEnabled = !layoutArea;
  s.centeredEnabled = !layoutArea;
  s.scaleEditsEnabled = !s.fit;
  if (standard && !s.fit && kind >= 0 && kind < kStandardScaleCount) {
    s.numerator = kStandardScales[std::size_t(kind)].paperUnits;
    s.denominator = kStandardScales[std::size_t(kind)].drawingUnits;
  } else {
    ps.queryCustomScale(s.numerator, s.denominator);
  }
  // Singular when the denominator's magnitude is at most 1: 1:1 shows "unit", 1:96 shows "units".
  s.unitLabel = std::fabs(s.denominator) <= 1.0 ? u"unit" : u"units";
  return s;
}

// Pixels give one disabled entry. Otherwise the list is inches then mm, and mm selects entry 1
// while any other code selects 0.
UnitsListState UnitsListOf(const OdDbPlotSettings& ps) {
  UnitsListState u;
  const int units = ps.queryPaperUnits();
  if (units == OdDbPlotSettings::kPixels) {
    u.entries = {kUnitsPixels};
    u.enabled = false;
    u.selected = 0;
  } else {
    u.entries = {kUnitsInches, kUnitsMm};
    u.selected = units == OdDbPlotSettings::kMillimeters ? 1 : 0;
  }
  return u;
}

namespace {
// Rotations 1 and 3 are the quarter turns that swap the sheet's axes.
bool sideways(int rotation) { return rotation == 1 || rotation == 3; }

OdString labelOf(int units, double shown) {
  // An unknown units code falls back to the mm labels.
  const PaperUnitLabel& l = kPaperUnitLabels[units >= 0 && units < 3 ? std::size_t(units) : 1];
  return std::fabs(shown) <= 1.0 ? l.singular : l.plural;
}
}  // namespace

OffsetGroupState OffsetGroupOf(const OdDbPlotSettings& ps) {
  OffsetGroupState o;
  o.centered = ps.testCentered();
  o.offsetsEnabled = !o.centered;
  double ox = 0.0, oy = 0.0;
  ps.queryPlotOrigin(ox, oy);
  const int rotation = ps.queryRotation();
  o.x = sideways(rotation) ? oy : ox;
  o.y = sideways(rotation) ? ox : oy;
  const int units = ps.queryPaperUnits();
  if (units == OdDbPlotSettings::kInches) {
    o.x /= kMmPerInch;
    o.y /= kMmPerInch;
  }
  const OdGePoint2d image = ps.queryPaperImageOrigin();
  o.originX = image.x;
  o.originY = image.y;
  o.marginLeft = ps.queryLeftMargin();
  o.marginRight = ps.queryRightMargin();
  o.marginTop = ps.queryTopMargin();
  o.marginBottom = ps.queryBottomMargin();
  o.canonicalPaperName = ps.queryPaperSizeName();
  o.xLabel = labelOf(units, o.x);
  o.yLabel = labelOf(units, o.y);
  return o;
}

// Inverse of OffsetGroupOf: for inches the fields are multiplied by 25.4, then unswapped, so
// fields (2, 1) at rotation 1 give origin (25.4, 50.8).
void PlotOriginForOffsets(const OdDbPlotSettings& ps, double xField, double yField, double& originX, double& originY) {
  if (ps.queryPaperUnits() == OdDbPlotSettings::kInches) {
    xField *= kMmPerInch;
    yField *= kMmPerInch;
  }
  const bool swap = sideways(ps.queryRotation());
  originX = swap ? yField : xField;
  originY = swap ? xField : yField;
}

// c is the factor from old to new units; any pair other than inches and millimetres returns eOk
// and changes nothing.
OdResult ConvertForUnitChange(OdDbPlotSettingsValidator& validator, OdDbPlotSettings& ps, int newUnits, int oldUnits) {
  double c = 0.0;
  if (newUnits == OdDbPlotSettings::kMillimeters && oldUnits == OdDbPlotSettings::kInches) c = kMmPerInch;
  else if (newUnits == OdDbPlotSettings::kInches && oldUnits == OdDbPlotSettings::kMillimeters) c = kInchPerMm;
  else return eOk;
  // The image origin is divided as the dialog always did; the kit keeps it in millimetres
  // and printing reads it as stored, so the direction only matters for a non-zero origin.
  const OdGePoint2d image = ps.queryPaperImageOrigin();
  ps.changePaperImageOrigin(OdGePoint2d(image.x / c, image.y / c));
  if (ps.testUseStandardScale()) {
    // Scaled to fit has no ratio of its own, whatever value the file stored.
    const double v = ps.queryStandardScaleType() == OdDbPlotSettings::kScaleToFit ? 0.0 : ps.queryStandardScaleValue();
    // A standard scale of value v becomes the custom ratio v : 1/c. A value of 0 (fit) changes
    // only the image origin.
    if (v != 0.0) return validator.applyCustomScale(&ps, v, 1.0 / c);
    return eOk;
  }
  double n = 1.0, d = 1.0;
  ps.queryCustomScale(n, d);
  // A custom scale keeps its numerator, and its denominator is divided by c.
  return validator.applyCustomScale(&ps, n, d / c);
}
