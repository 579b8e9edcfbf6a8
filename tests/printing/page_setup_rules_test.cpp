// The page setup's scale, units, orientation and offset rules, as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "OdDbPlotSettingsValidatorImpl.h"
#include "PageSetupRules.h"

namespace {

// Builds a fresh plot settings object with the given paper size and units, millimetres by default,
// so each case starts from a known sheet.
OdDbPlotSettingsPtr sheet(double w, double h, int units = OdDbPlotSettings::kMillimeters) {
  OdDbPlotSettingsPtr ps = OdDbPlotSettings::createObject();
  ps->changePaperSize(OdGePoint2d(w, h));
  ps->changePaperUnits(units);
  return ps;
}

// What a field shows and reads back: 15 significant digits.
double shown(double v) {
  // Returns the number as a field would show it, rounded to 15 significant digits. For example,
  // 20/25.4 = 0.7874015748031496… comes back as 0.78740157480315.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return std::strtod(buf, nullptr);
}

// The scale list has 33 entries in order: entry 0 is custom, then the imperial ratios, then the
// metric ones. The value of an entry is paper/drawing units, so kind 1 is 1/(128*12) = 1/1536.
TEST(PageSetupRules, StandardScaleTableHasTheListTextsAndRatios) {
  const char* names[] = {"自定义", "1/128\" = 1'", "1/64\" = 1'", "1/32\" = 1'", "1/16\" = 1'", "3/32\" = 1'",
                         "1/8\" = 1'", "3/16\" = 1'", "1/4\" = 1'", "3/8\" = 1'", "1/2\" = 1'", "3/4\" = 1'",
                         "1\" = 1'", "3\" = 1'", "6\" = 1'", "1' = 1'", "1:1", "1:2", "1:4", "1:8", "1:10",
                         "1:16", "1:20", "1:30", "1:40", "1:50", "1:100", "2:1", "4:1", "8:1", "10:1", "100:1",
                         "1000:1"};
  // Checking the count first means the loop below covers every table entry and none beyond it.
  ASSERT_EQ(std::size(names), kStandardScales.size());
  for (std::size_t i = 0; i < kStandardScales.size(); ++i)
    EXPECT_EQ(OdString(kStandardScales[i].name), OdString(names[i])) << i;
  struct {
    int kind;
    double paper, drawing, value;
  } rows[] = {{1, 1, 1536, 1.0 / 1536}, {12, 1, 12, 1.0 / 12}, {15, 1, 1, 1}, {17, 1, 2, 0.5},
              {26, 1, 100, 0.01},       {27, 2, 1, 2},         {32, 1000, 1, 1000}};
  for (const auto& r : rows) {
    EXPECT_EQ(kStandardScales[std::size_t(r.kind)].paperUnits, r.paper) << r.kind;
    EXPECT_EQ(kStandardScales[std::size_t(r.kind)].drawingUnits, r.drawing) << r.kind;
    EXPECT_DOUBLE_EQ(StandardScaleValueOf(r.kind), r.value) << r.kind;
  }
  // Kind 0 and any kind outside 0..32 give 0 rather than a ratio.
  EXPECT_EQ(StandardScaleValueOf(0), 0.0);  // scaled to fit has no ratio of its own
  EXPECT_EQ(StandardScaleValueOf(33), 0.0);
  EXPECT_EQ(StandardScaleValueOf(-1), 0.0);
  // The two conversion constants must be exact reciprocals, so converting back and forth loses
  // nothing.
  EXPECT_DOUBLE_EQ(kMmPerInch * kInchPerMm, 1.0);
}

// Unit indices are 0 inches, 1 millimetres, 2 pixels. PaperUnitsOfText matches only the exact list
// texts; anything else, including "Inches", falls through to 2.
TEST(PageSetupRules, UnitLabelsAndUnitEntries) {
  EXPECT_EQ(OdString(kPaperUnitLabels[0].singular), OdString(u"inch"));
  EXPECT_EQ(OdString(kPaperUnitLabels[0].plural), OdString(u"inches"));
  EXPECT_EQ(OdString(kPaperUnitLabels[1].singular), OdString(u"mm"));
  EXPECT_EQ(OdString(kPaperUnitLabels[2].plural), OdString(u"pixels"));
  EXPECT_EQ(PaperUnitsOfText(u"mm"), 1);
  EXPECT_EQ(PaperUnitsOfText(u"inches"), 0);
  EXPECT_EQ(PaperUnitsOfText(u"pixels"), 2);
  EXPECT_EQ(PaperUnitsOfText(u"Inches"), 2);  // the list's own texts only

  struct {
    int units;
    std::vector<OdString> entries;
    bool enabled;
    int selected;
  } cases[] = {{0, {u"inches", u"mm"}, true, 0}, {1, {u"inches", u"mm"}, true, 1}, {2, {u"pixels"}, false, 0}};
  for (const auto& c : cases) {
    const UnitsListState u = UnitsListOf(*sheet(210, 297, c.units));
    EXPECT_EQ(u.entries, c.entries) << c.units;
    EXPECT_EQ(u.enabled, c.enabled) << c.units;
    EXPECT_EQ(u.selected, c.selected) << c.units;
  }
}

// Rotations 0 and 2 keep the sheet's own shape and 1 and 3 turn it. 2 and 3 are also upside down.
// A tall sheet at rotation 0 gives index 0 and a wide or square one index 1. RotationFor must
// invert the pair back to the rotation.
TEST(PageSetupRules, OrientationFollowsTheSheetShape) {
  struct {
    double w, h;
    int rotation;
    int index;  // 0 纵向, 1 横向
    bool upsideDown;
  } cases[] = {
      {210, 297, 0, 0, false}, {210, 297, 1, 1, false}, {210, 297, 2, 0, true}, {210, 297, 3, 1, true},
      {297, 210, 0, 1, false}, {297, 210, 1, 0, false}, {297, 210, 3, 0, true},
      {500, 500, 0, 1, false},  // a square sheet counts as wide
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OrientationIndexOf(c.rotation, c.w, c.h), c.index) << c.w << "x" << c.h << " r" << c.rotation;
    EXPECT_EQ(UpsideDownOf(c.rotation), c.upsideDown) << c.rotation;
    EXPECT_EQ(RotationFor(c.index, c.upsideDown, c.w, c.h), c.rotation) << c.w << "x" << c.h << " r" << c.rotation;
  }
}

TEST(PageSetupRules, ScaleGroupShowsTheLayoutsScale) {
  struct Case {
    const char* what;
    bool standard;
    int kind;
    double num, den;  // custom scale
    int plotType;
    bool model;
    ScaleGroupState want;
  };
  // Builds an expected state; fit and centred enablement are always expected to be equal.
  auto state = [](int entry, bool fit, bool clearCentered, bool lwEnabled, bool fitEnabled, bool editsEnabled,
                  double n, double d, const char16_t* label) {
    ScaleGroupState s;
    s.scaleEntry = entry;
    s.fit = fit;
    s.clearCentered = clearCentered;
    s.scaleLineweightsEnabled = lwEnabled;
    s.fitEnabled = s.centeredEnabled = fitEnabled;
    s.scaleEditsEnabled = editsEnabled;
    s.numerator = n;
    s.denominator = d;
    s.unitLabel = label;
    return s;
  };
  // With the standard scale on, the numbers come from the table (kind 17 shows 1:2 although 3:7 is
  // stored). A kind outside the table falls back to entry 0 and the custom numbers. In the fit
  // cases, plot type 1 sets fit and keeps 3:7, while plot type 5 clears centring, disables fit and
  // shows 1:1.
  const Case cases[] = {
      {"standard 1:2", true, 17, 3, 7, 1, false, state(17, false, false, true, true, true, 1, 2, u"units")},
      {"custom 1:1", false, 17, 1, 1, 1, false, state(0, false, false, true, true, true, 1, 1, u"unit")},
      {"custom 2:0.5", false, 0, 2, 0.5, 4, false, state(0, false, false, true, true, true, 2, 0.5, u"unit")},
      {"fit, extents", true, 0, 3, 7, 1, false, state(0, true, false, true, true, false, 3, 7, u"units")},
      {"fit, layout area", true, 0, 3, 7, 5, false, state(0, false, true, true, false, true, 1, 1, u"unit")},
      {"model layout", true, 26, 1, 1, 0, true, state(26, false, false, false, true, true, 1, 100, u"units")},
      {"kind out of the table", true, 40, 5, 9, 0, false, state(0, false, false, true, true, true, 5, 9, u"units")},
  };
  for (const Case& c : cases) {
    OdDbPlotSettingsPtr ps = sheet(210, 297);
    ps->changeUseStandardScale(c.standard);
    ps->changeStandardScaleType(c.kind);
    ps->changeCustomPrintScaleNumerator(c.num);
    ps->changeCustomPrintScaleDenominator(c.den);
    ps->changePlotType(c.plotType);
    ps->changeModelType(c.model);
    // Line-weight scaling is switched on in every case, so every result must report it on, even
    // where the control is disabled.
    ps->changeScaleLineweights(true);
    const ScaleGroupState s = ScaleGroupOf(*ps);
    EXPECT_EQ(s.scaleEntry, c.want.scaleEntry) << c.what;
    EXPECT_EQ(s.fit, c.want.fit) << c.what;
    EXPECT_TRUE(s.scaleLineweights) << c.what;
    EXPECT_EQ(s.clearCentered, c.want.clearCentered) << c.what;
    EXPECT_EQ(s.scaleLineweightsEnabled, c.want.scaleLineweightsEnabled) << c.what;
    EXPECT_EQ(s.fitEnabled, c.want.fitEnabled) << c.what;
    EXPECT_EQ(s.centeredEnabled, c.want.centeredEnabled) << c.what;
    EXPECT_EQ(s.scaleEditsEnabled, c.want.scaleEditsEnabled) << c.what;
    EXPECT_EQ(s.numerator, c.want.numerator) << c.what;
    EXPECT_EQ(s.denominator, c.want.denominator) << c.what;
    EXPECT_EQ(s.unitLabel, c.want.unitLabel) << c.what;
  }
}

// The stored origin is in millimetres; OffsetGroupOf converts it to the paper units and swaps X
// and Y at rotations 1 and 3. For example, in inches at rotation 1, (10, 20) shows X = 20/25.4 and
// Y = 10/25.4. Inch and pixel labels are singular for values up to 1 and plural above.
TEST(PageSetupRules, OffsetsInPaperUnitsAndSwappedWhenSideways) {
  struct {
    int units, rotation;
    double ox, oy;
    double x, y;
    const char16_t *xLabel, *yLabel;
  } cases[] = {
      {0, 1, 10, 20, 20 / 25.4, 10 / 25.4, u"inch", u"inch"},
      {0, 3, 10, 20, 20 / 25.4, 10 / 25.4, u"inch", u"inch"},
      {0, 0, 25.4, 38.1, 1, 1.5, u"inch", u"inches"},
      {0, 2, 25.4, 38.1, 1, 1.5, u"inch", u"inches"},
      {1, 0, 1, 1.5, 1, 1.5, u"mm", u"mm"},
      {2, 0, 0.5, 3, 0.5, 3, u"pixel", u"pixels"},
  };
  for (const auto& c : cases) {
    OdDbPlotSettingsPtr ps = sheet(210, 297, c.units);
    ps->changeRotation(c.rotation);
    ps->changePlotOrigin(OdGePoint2d(c.ox, c.oy));
    const OffsetGroupState o = OffsetGroupOf(*ps);
    EXPECT_DOUBLE_EQ(o.x, c.x) << c.units << " r" << c.rotation;
    EXPECT_DOUBLE_EQ(o.y, c.y) << c.units << " r" << c.rotation;
    EXPECT_EQ(o.xLabel, OdString(c.xLabel)) << c.units << " r" << c.rotation;
    EXPECT_EQ(o.yLabel, OdString(c.yLabel)) << c.units << " r" << c.rotation;
    // What the fields show, typed back unchanged, gives the origin again.
    double bx = 0, by = 0;
    // Feeding the displayed, 15-digit-rounded values back through PlotOriginForOffsets must
    // recover the stored origin within 1e-12.
    PlotOriginForOffsets(*ps, shown(o.x), shown(o.y), bx, by);
    EXPECT_NEAR(bx, c.ox, 1e-12) << c.units << " r" << c.rotation;
    EXPECT_NEAR(by, c.oy, 1e-12) << c.units << " r" << c.rotation;
  }
  // Rotation 1, inches, origin (10, 20): typing X = 1 writes (10, 25.4), the 10 exact to
  // the digits shown.
  OdDbPlotSettingsPtr ps = sheet(210, 297, 0);
  ps->changeRotation(1);
  ps->changePlotOrigin(OdGePoint2d(10, 20));
  const OffsetGroupState o = OffsetGroupOf(*ps);
  double x = 0, y = 0;
  // At rotation 1 the X field maps to the origin's Y: 1 inch becomes 25.4 mm. The untouched Y
  // field, read back from its 15-digit text, still gives exactly 10.
  PlotOriginForOffsets(*ps, 1.0, shown(o.y), x, y);
  EXPECT_DOUBLE_EQ(x, 10.0);
  EXPECT_DOUBLE_EQ(y, 25.4);
}

TEST(PageSetupRules, OffsetGroupReadOnlyFields) {
  OdDbPlotSettingsPtr ps = sheet(210, 297);
  // A centred plot disables the offset fields. The paper image origin, the margins and the
  // canonical paper name are passed through unchanged.
  ps->changeCentered(true);
  ps->changePaperImageOrigin(OdGePoint2d(3, 4));
  ps->changeLeftMargin(1);
  ps->changeRightMargin(2);
  ps->changeTopMargin(3);
  ps->changeBottomMargin(4);
  ps->changePaperSizeName(u"ISO_A4_(210.00_x_297.00_MM)");
  const OffsetGroupState o = OffsetGroupOf(*ps);
  EXPECT_TRUE(o.centered);
  EXPECT_FALSE(o.offsetsEnabled);
  EXPECT_EQ(o.originX, 3);
  EXPECT_EQ(o.originY, 4);
  EXPECT_EQ(o.marginLeft, 1);
  EXPECT_EQ(o.marginRight, 2);
  EXPECT_EQ(o.marginTop, 3);
  EXPECT_EQ(o.marginBottom, 4);
  EXPECT_EQ(o.canonicalPaperName, OdString(u"ISO_A4_(210.00_x_297.00_MM)"));
}

TEST(PageSetupRules, UnitChangeKeepsThePhysicalScale) {
  // The validator is given its own fake catalogue, so the conversion does not depend on the
  // printers installed on the machine.
  OdDbPlotSettingsValidatorImpl validator(std::make_shared<FakePrinterCatalogue>());
  struct Case {
    const char* what;
    int from, to;
    bool standard;
    int kind;
    double num, den;
    bool useStandardAfter;
    double numAfter, denAfter;
    double imageAfter;  // of an image origin (25.4, 25.4)
  };
  // Moving a standard 1:2 from inches to millimetres turns it into a custom scale, 0.5 : 1/25.4.
  // Custom denominators are divided by 25.4 going to millimetres and multiplied going to inches.
  // The image origin is divided or multiplied the same way. Fit scales, and any move to or from
  // pixels, are left as they were.
  const Case cases[] = {
      {"standard 1:2, in to mm", 0, 1, true, 17, 9, 9, false, 0.5, 1 / 25.4, 1.0},
      {"custom, mm to in", 1, 0, false, 17, 3, 7, false, 3, 7 / 0.03937007874015748, 25.4 * 25.4},
      {"custom, in to mm", 0, 1, false, 0, 1, 2, false, 1, 2 / 25.4, 1.0},
      {"fit, in to mm", 0, 1, true, 0, 3, 7, true, 3, 7, 1.0},
      {"in to pixels", 0, 2, false, 0, 3, 7, false, 3, 7, 25.4},
      {"mm to pixels", 1, 2, true, 17, 3, 7, true, 3, 7, 25.4},
      {"pixels to mm", 2, 1, true, 17, 3, 7, true, 3, 7, 25.4},
  };
  for (const Case& c : cases) {
    // The sheet is created already in the target units, and ConvertForUnitChange takes the new
    // units before the old.
    OdDbPlotSettingsPtr ps = sheet(210, 297, c.to);
    validator.applyStandardScaleType(ps.get(), c.kind);
    ps->changeStandardScaleValue(c.kind == 0 ? 1.0 : StandardScaleValueOf(c.kind));  // files store 1 for fit
    ps->changeUseStandardScale(c.standard);
    ps->changeCustomPrintScaleNumerator(c.num);
    ps->changeCustomPrintScaleDenominator(c.den);
    ps->changePaperImageOrigin(OdGePoint2d(25.4, 25.4));
    EXPECT_EQ(ConvertForUnitChange(validator, *ps, c.to, c.from), eOk) << c.what;
    EXPECT_EQ(ps->testUseStandardScale(), c.useStandardAfter) << c.what;
    double n = 0, d = 0;
    ps->queryCustomScale(n, d);
    EXPECT_DOUBLE_EQ(n, c.numAfter) << c.what;
    // Relative tolerances, because the expected denominators range from about 0.04 to about 178.
    EXPECT_NEAR(d, c.denAfter, 1e-9 * c.denAfter) << c.what;
    EXPECT_NEAR(ps->queryPaperImageOrigin().x, c.imageAfter, 1e-9 * c.imageAfter) << c.what;
  }
}

}  // namespace
