/*
 * Checks how a plot-style table becomes drawing traits. odPsResolvePlotStyle picks a style's
 * values by its 1-based number and resolves the style's lineweight reference against the table's
 * lineweights. odPsApplyPlotStyle then merges those values with an object's own RGB colour and
 * lineweight. The Apply fixture adds unnamed styles in call order, so the n-th addStyle call
 * becomes style n.
 */
#include <gtest/gtest.h>

#include "OdPsPlotStyleServicesImpl.h"

namespace {

struct Apply : ::testing::Test {
  OdPsPlotStyleServicesImplPtr services = odrxCreate<OdPsPlotStyleServicesImpl>();
  OdPsPlotStyleTablePtr table = services->createEmptyTable();

  // Appends an unnamed style whose lineweight field holds a reference, and lets edit change any
  // other value before the values are stored. The tests rely on this append order for style
  // numbers.
  void addStyle(double lineweightRef, std::function<void(OdPsPlotStyleValues&)> edit = {}) {
    auto s = table->createNamedPlotStyle(OdString());
    OdPsPlotStyleValues v;
    v.m_dLineweight = lineweightRef;
    if (edit) edit(v);
    s->setValues(v);
  }
};

TEST_F(Apply, LineweightReferences) {
  table->setLineweights({0.1, 0.2, 0.3, 0.4});
  // Six styles, numbered 1 to 6 in this order: a reference in range, zero, the default -1, one
  // past the four lineweights, the last lineweight, and a fraction.
  for (double ref : {3.0, 0.0, -1.0, 5.0, 4.0, 2.9}) addStyle(ref);
  struct Case {
    int n;
    double mm;
  } cases[] = {
      {1, 0.3},   // reference 3: the table's lineweight 2
      {2, -1.0},  // 0: the object's own
      {3, -2.0},  // the default -1 is neither
      {4, -1.0},  // past the table: the object's own, not an error
      {5, 0.4},
      {6, 0.2},   // the whole part counts
      {0, -2.0},  // no such style: defaults
      {7, -2.0},
  };
  // A reference r from 1 to 4 picks lineweight r-1. Reference 3.0 gives entry 2, which is 0.3, and
  // 2.9 is cut to 2, giving 0.2. A result of -1.0 keeps the object's own lineweight, and -2.0 is
  // what an unmatched style number returns.
  for (const auto& c : cases) EXPECT_EQ(odPsResolvePlotStyle(table.get(), c.n).m_dLineweight, c.mm) << c.n;
  // With no table, the result is the default values with lineweight -2.0, the same as a style
  // number that matches nothing.
  EXPECT_EQ(odPsResolvePlotStyle(nullptr, 1), [] {
    OdPsPlotStyleValues v;
    v.m_dLineweight = -2.0;
    return v;
  }());
}

TEST_F(Apply, ColourDependentTableIsIndexedByAci) {
  for (int i = 0; i < 3; ++i)
    addStyle(0, [i](auto& v) { v.m_nScreening = std::int16_t(10 * (i + 1)); });
  // Numbers count from 1, so 1 and 3 reach the first and third styles. 256 lies past the three
  // styles and yields the default screening of 100.
  EXPECT_EQ(odPsResolvePlotStyle(table.get(), 1).m_nScreening, 10);
  EXPECT_EQ(odPsResolvePlotStyle(table.get(), 3).m_nScreening, 30);
  EXPECT_EQ(odPsResolvePlotStyle(table.get(), 256).m_nScreening, 100);
}

TEST(ApplyTraits, ColourAndStyles) {
  auto style = [](std::function<void(OdPsPlotStyleValues&)> edit) {
    OdPsPlotStyleValues v;
    v.m_dLineweight = -1.0;  // resolved: the object's own
    edit(v);
    return v;
  };
  // Its channels are 0x33, 0x66 and 0x99. Screening 50 moves each channel halfway toward 255,
  // giving 0x99, 0xB2 (178.5 cut down) and 0xCC, as the screen 50 case expects.
  const std::uint32_t entity = 0x336699;
  struct Case {
    const char* what;
    OdPsPlotStyleValues v;
    std::uint32_t rgb;
  } cases[] = {
      {"object colour", style([](auto&) {}), entity},
      {"own colour", style([](auto& v) { v.m_color = OdCmPackedColor::byColor(0xFF0000); v.m_colorPolicy = 4; }),
       0xFF0000},
      {"colour without the policy bit", style([](auto& v) { v.m_color = OdCmPackedColor::byColor(0xFF0000); }),
       entity},
      {"greyscale", style([](auto& v) { v.m_colorPolicy = 2; }), 0x5D5D5D},
      {"screen 0", style([](auto& v) { v.m_nScreening = 0; }), 0xFFFFFF},
      {"screen 50", style([](auto& v) { v.m_nScreening = 50; }), 0x99B2CC},
      {"screen out of range", style([](auto& v) { v.m_nScreening = 300; }), entity},
      {"own colour, grey, screened",
       style([](auto& v) { v.m_color = OdCmPackedColor::byColor(0x0000FF); v.m_colorPolicy = 6; v.m_nScreening = 0; }),
       0xFFFFFF},
  };
  // The style colour is used only when colour policy bit 4 is set, and policy 2 turns the result
  // grey. Screening 0 gives white, while 300 is out of range and leaves the entity colour. The
  // last case shows that screening is applied after the style colour and grey.
  for (const auto& c : cases) EXPECT_EQ(odPsApplyPlotStyle(c.v, entity, 0.25).rgb, c.rgb) << c.what;

  // A style left at its defaults passes the object's lineweight 0.25 straight through. A value of
  // -1 in the linetype, fill, end and join fields means the object keeps its own.
  auto t = odPsApplyPlotStyle(style([](auto&) {}), entity, 0.25);
  EXPECT_EQ(t.lineweightMm, 0.25);
  EXPECT_EQ(t.linetype, -1);
  EXPECT_EQ(t.fillStyle, -1);
  EXPECT_EQ(t.endStyle, -1);
  EXPECT_EQ(t.joinStyle, -1);

  t = odPsApplyPlotStyle(style([](auto& v) {
                           v.m_dLineweight = 0.7;
                           v.m_nLinetype = 3;
                           v.m_dLinePatternSize = 0.5;
                           v.m_bAdaptiveLinetype = true;
                           v.m_nFillStyle = 66;
                           v.m_nEndStyle = 2;
                           v.m_nJoinStyle = 0;
                           v.m_colorPolicy = 1;
                         }),
                         entity, 0.25);
  EXPECT_EQ(t.lineweightMm, 0.7);
  EXPECT_EQ(t.linetype, 3);
  EXPECT_EQ(t.linePatternSize, 0.5);
  EXPECT_TRUE(t.adaptiveLinetype);
  // Fill style 66 comes back as 2, an offset of 64. End and join styles pass as given, and colour
  // policy 1 turns dithering on.
  EXPECT_EQ(t.fillStyle, 2);
  EXPECT_EQ(t.endStyle, 2);
  EXPECT_EQ(t.joinStyle, 0);
  EXPECT_TRUE(t.dither);

  // Values outside the named ranges leave the object's own.
  t = odPsApplyPlotStyle(style([](auto& v) {
                           v.m_nLinetype = 40;
                           v.m_nFillStyle = 10;
                           v.m_nEndStyle = -3;
                           v.m_nJoinStyle = 4;
                         }),
                         entity, 0.25);
  EXPECT_EQ(t.linetype, -1);
  EXPECT_EQ(t.fillStyle, -1);
  EXPECT_EQ(t.endStyle, -1);
  EXPECT_EQ(t.joinStyle, -1);
}

}  // namespace
