#pragma once
// Plot-style tables as the kit sees them: the value record of one style, the
// abstract style, table and module interfaces (implemented outside the kit, reached
// through the module "PlotStyleServices"), and how a drawing context applies a
// table to what it draws.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "OdModules.h"
#include "OdRxObject.h"
#include "OdStreamBuf.h"
#include "OdString.h"

// A colour word: colour method in the high byte, RGB in the low 24 bits
// (red bits 16-23, green 8-15, blue 0-7).
struct OdCmPackedColor {
  enum Method : std::uint8_t { kByLayer = 192, kByBlock = 193, kByColor = 194, kByACI = 195 };

  std::uint32_t word = (std::uint32_t(kByColor) << 24) | 0xFFFFFFu;

  static OdCmPackedColor byColor(std::uint32_t rgb) {
    OdCmPackedColor c;
    c.word = (std::uint32_t(kByColor) << 24) | (rgb & 0xFFFFFFu);
    return c;
  }
  std::uint8_t method() const { return std::uint8_t(word >> 24); }
  std::uint32_t rgb() const { return word & 0xFFFFFFu; }
  std::uint8_t red() const { return std::uint8_t(word >> 16); }
  std::uint8_t green() const { return std::uint8_t(word >> 8); }
  std::uint8_t blue() const { return std::uint8_t(word); }
  friend bool operator==(const OdCmPackedColor&, const OdCmPackedColor&) = default;
};

namespace OdPs {
// Bits of the colour policy.
enum ColorPolicy : std::uint16_t { kDithering = 1, kGrayscale = 2, kOwnColor = 4 };
// The values that stand for "use the object's own".
constexpr std::int16_t kObjectLinetype = 31;
constexpr std::int16_t kFillStyleFirst = 64;
constexpr std::int16_t kObjectFillStyle = 73;
constexpr std::int16_t kObjectEndStyle = 4;
constexpr std::int16_t kObjectJoinStyle = 5;
}  // namespace OdPs

// The value record of one plot style, copied in and out whole.
struct OdPsPlotStyleValues {
  OdCmPackedColor m_color;                       // by colour, white
  std::uint16_t m_colorPolicy = 0;               // OdPs::ColorPolicy bits
  bool m_bAdaptiveLinetype = false;
  std::int16_t m_nScreening = 100;               // 0..100
  std::int16_t m_nPhysicalPenNumber = -1;
  std::int16_t m_nVirtualPenNumber = -1;
  std::int16_t m_nLinetype = OdPs::kObjectLinetype;
  std::int16_t m_nFillStyle = OdPs::kObjectFillStyle;
  std::int16_t m_nEndStyle = OdPs::kObjectEndStyle;
  std::int16_t m_nJoinStyle = OdPs::kObjectJoinStyle;
  double m_dLinePatternSize = 0.0;
  // 0: the object's own lineweight; k >= 1: the table's lineweight k - 1.
  double m_dLineweight = -1.0;

  friend bool operator==(const OdPsPlotStyleValues&, const OdPsPlotStyleValues&) = default;
};

class OdPsPlotStyle : public OdRxObject {
 public:
  virtual OdString getName() const = 0;
  virtual OdString getDescription() const = 0;
  virtual void getValues(OdPsPlotStyleValues& values) const = 0;
  virtual OdString getLocalizedName() const = 0;
  virtual void setValues(const OdPsPlotStyleValues& values) = 0;
  virtual void setDescription(const OdString& text) = 0;
  virtual void setName(const OdString& text) = 0;
  virtual void setLocalizedName(const OdString& text) = 0;
};
using OdPsPlotStylePtr = OdSmartPtr<OdPsPlotStyle>;
using OdPsPlotStyleArray = std::vector<OdPsPlotStylePtr>;
// Styles by name, case ignored.
using OdPsPlotStyleMap = std::map<OdString, OdPsPlotStylePtr, OdStringLessNoCase>;

class OdPsPlotStyleTable;
using OdPsPlotStyleTablePtr = OdSmartPtr<OdPsPlotStyleTable>;

class OdPsPlotStyleTable : public OdRxObject {
 public:
  // A new table sharing this one's styles (its own list of inserted styles starts empty).
  virtual OdPsPlotStyleTablePtr clone() const = 0;
  // Raises OdError_NotThatKindOfClass unless source is a plot-style table.
  virtual void copyFrom(const OdRxObject* source) = 0;

  virtual bool isApplyFactor() const = 0;
  virtual OdString getDescription() const = 0;
  virtual double getScaleFactor() const = 0;
  virtual bool isCustomLineweightDisplayUnits() const = 0;
  // Millimetres; raises OdError_InvalidIndex at or past lineweightCount().
  virtual double getLineweightAt(unsigned index) const = 0;
  // Raises OdError_InvalidIndex at or past plotStyleCount().
  virtual OdPsPlotStylePtr plotStyleByIndex(unsigned index) const = 0;
  virtual OdPsPlotStylePtr findPlotStyleByName(const OdString& name) const = 0;
  virtual unsigned plotStyleCount() const = 0;
  virtual unsigned lineweightCount() const = 0;
  virtual bool isAciTableAvailable() const = 0;
  virtual OdPsPlotStylePtr createNamedPlotStyle(const OdString& name) = 0;
  // Returns the style that preceded the removed one in index order.
  virtual OdPsPlotStylePtr removePlotStyle(OdPsPlotStyle* style) = 0;
  virtual void setDescription(const OdString& text) = 0;
  virtual void setScaleFactor(double factor) = 0;
  virtual void setApplyFactor(bool on) = 0;
  virtual void setCustomLineweightDisplayUnits(bool inches) = 0;
  virtual void setLineweightAt(double valueMm, unsigned index) = 0;
  virtual void setLineweights(const std::vector<double>& valuesMm) = 0;
  virtual void setAciTableAvailable(bool on) = 0;
  virtual void setPlotStyleList(const OdPsPlotStyleArray& styles) = 0;
  virtual void setNameMap(const OdPsPlotStyleMap& map) = 0;
  virtual void insertPlotStyle(OdPsPlotStyle* style) = 0;
  virtual void orderByAciNames(const std::vector<OdString>& names) = 0;
  virtual OdPsPlotStyleMap getNameMap() const = 0;
  virtual OdPsPlotStyleArray getPlotStyleList() const = 0;
};

// The module "PlotStyleServices": makes tables and reads and writes table files.
class OdPsPlotStyleServices : public OdRxModule {
 public:
  using OdRxModule::OdRxModule;
  virtual OdPsPlotStyleTablePtr createEmptyTable() = 0;
  // A table read from a plot-style file, or null when the stream holds none.
  virtual OdPsPlotStyleTablePtr readPlotStyleFile(OdStreamBuf* stream) = 0;
  // Writes to an empty stream opened for writing (through odWriteFileAtomically for files).
  virtual void writePlotStyleFile(OdStreamBuf* stream, const OdPsPlotStyleTable* table) = 0;
};
using OdPsPlotStyleServicesPtr = OdSmartPtr<OdPsPlotStyleServices>;

// ---------------------------------------------------------------------------
// Applying a table while drawing.

// The values of style number n (1-based: for a colour-dependent table the ACI
// colour) with the lineweight reference resolved: a lineweight in millimetres,
// or a negative number for the object's own. No table, or a number outside it,
// gives the default values; a reference past the table's lineweights gives the
// object's own rather than an error in the middle of drawing.
inline OdPsPlotStyleValues odPsResolvePlotStyle(const OdPsPlotStyleTable* table, int n) {
  OdPsPlotStyleValues v;
  if (table && n >= 1 && unsigned(n) <= table->plotStyleCount()) {
    OdPsPlotStylePtr style = table->plotStyleByIndex(unsigned(n - 1));
    if (style) style->getValues(v);
  }
  double k = std::isfinite(v.m_dLineweight) ? std::trunc(v.m_dLineweight) : -1.0;
  if (k <= 0.0)
    v.m_dLineweight = k - 1.0;
  else if (table && k <= double(table->lineweightCount()))
    v.m_dLineweight = table->getLineweightAt(unsigned(k) - 1);
  else
    v.m_dLineweight = -1.0;
  return v;
}

// What an entity is drawn with once a plot style has been applied. The style
// indices are -1 where the object's own setting stays.
struct OdPsAppliedTraits {
  std::uint32_t rgb = 0;          // 0xRRGGBB
  double lineweightMm = -1.0;     // negative: the object's own (as passed in)
  int linetype = -1;              // 0..30: a plot linetype (kLinetypeNames)
  double linePatternSize = 0.0;
  bool adaptiveLinetype = false;
  int fillStyle = -1;             // 0..8: kFillStyleNames index
  int endStyle = -1;              // 0..3: butt, square, round, diamond
  int joinStyle = -1;             // 0..3: miter, bevel, round, diamond
  bool dither = false;
};

// Applies resolved style values (odPsResolvePlotStyle) to an entity's colour and lineweight.
inline OdPsAppliedTraits odPsApplyPlotStyle(const OdPsPlotStyleValues& style, std::uint32_t entityRgb,
                                            double entityLineweightMm) {
  OdPsAppliedTraits t;
  std::uint32_t rgb = (style.m_colorPolicy & OdPs::kOwnColor) ? style.m_color.rgb() : (entityRgb & 0xFFFFFFu);
  int r = int(rgb >> 16) & 0xFF, g = int(rgb >> 8) & 0xFF, b = int(rgb) & 0xFF;
  if (style.m_colorPolicy & OdPs::kGrayscale) {
    int y = int(std::lround(0.299 * r + 0.587 * g + 0.114 * b));
    r = g = b = std::clamp(y, 0, 255);
  }
  // Screening fades toward white (paper): 100 keeps the colour, 0 is white.
  int screen = std::clamp<int>(style.m_nScreening, 0, 100);
  auto fade = [screen](int c) { return 255 - int(std::lround((255 - c) * screen / 100.0)); };
  r = fade(r), g = fade(g), b = fade(b);
  t.rgb = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
  t.dither = (style.m_colorPolicy & OdPs::kDithering) != 0;

  t.lineweightMm = (std::isfinite(style.m_dLineweight) && style.m_dLineweight >= 0.0) ? style.m_dLineweight
                                                                                       : entityLineweightMm;
  if (style.m_nLinetype >= 0 && style.m_nLinetype < OdPs::kObjectLinetype) {
    t.linetype = style.m_nLinetype;
    t.linePatternSize = style.m_dLinePatternSize;
    t.adaptiveLinetype = style.m_bAdaptiveLinetype;
  }
  if (style.m_nFillStyle >= OdPs::kFillStyleFirst && style.m_nFillStyle < OdPs::kObjectFillStyle)
    t.fillStyle = style.m_nFillStyle - OdPs::kFillStyleFirst;
  if (style.m_nEndStyle >= 0 && style.m_nEndStyle < OdPs::kObjectEndStyle) t.endStyle = style.m_nEndStyle;
  if (style.m_nJoinStyle >= 0 && style.m_nJoinStyle <= 3) t.joinStyle = style.m_nJoinStyle;
  return t;
}
