#pragma once
// Entity and layer colours: by layer, by block, an index of the 256-colour
// palette (ACI), or a true colour with an optional colour-book name.
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "OdString.h"

namespace OdCmEntityColor {
enum ColorMethod : std::uint8_t { kByLayer = 0xC0, kByBlock = 0xC1, kByColor = 0xC2, kByACI = 0xC3, kForeground = 0xC5, kNone = 0xC8 };
}

class OdCmColor {
 public:
  OdCmColor() = default;
  OdCmColor(const OdCmColor& o) : m_method(o.m_method), m_index(o.m_index), m_rgb(o.m_rgb), m_names(o.m_names) {
    if (m_names) m_names->refs.fetch_add(1, std::memory_order_relaxed);
  }
  OdCmColor(OdCmColor&& o) noexcept : m_method(o.m_method), m_index(o.m_index), m_rgb(o.m_rgb), m_names(o.m_names) {
    o.m_names = nullptr;
  }
  OdCmColor& operator=(const OdCmColor& o) {
    OdCmColor copy(o);
    swap(copy);
    return *this;
  }
  OdCmColor& operator=(OdCmColor&& o) noexcept {
    OdCmColor taken(std::move(o));
    swap(taken);
    return *this;
  }
  ~OdCmColor() { dropNames(); }
  static OdCmColor byLayer() { OdCmColor c; c.m_method = OdCmEntityColor::kByLayer; return c; }
  static OdCmColor byBlock() { OdCmColor c; c.m_method = OdCmEntityColor::kByBlock; return c; }
  // ACI 1..255; 0 stands for by block and 256 for by layer, as DXF writes them.
  static OdCmColor fromIndex(int aci);
  static OdCmColor fromRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b);
  // DXF group 420: 0x00RRGGBB.
  static OdCmColor fromTrueColorValue(std::uint32_t rgb) { return fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
  // A colour as its method and value in one number (multileader and style groups 91..94):
  // 0xC0 by layer, 0xC1 by block, 0xC2RRGGBB true colour, 0xC3 index in the low byte.
  static OdCmColor fromRawValue(std::uint32_t v) {
    switch (v >> 24) {
      case 0xC0: return fromIndex(256);
      case 0xC2: return fromTrueColorValue(v & 0xFFFFFF);
      case 0xC3: return fromIndex(static_cast<int>(v & 0xFF));
      default: return fromIndex(0);
    }
  }

  OdCmEntityColor::ColorMethod queryColorMethod() const { return m_method; }
  bool isByLayer() const { return m_method == OdCmEntityColor::kByLayer; }
  bool isByBlock() const { return m_method == OdCmEntityColor::kByBlock; }
  bool isByACI() const { return m_method == OdCmEntityColor::kByACI; }
  bool isByColor() const { return m_method == OdCmEntityColor::kByColor; }
  bool isNone() const { return m_method == OdCmEntityColor::kNone; }
  // ACI of the colour: 256 by layer, 0 by block, 1..255 by index; for a true colour the
  // nearest palette entry when one was stored with it, else 7.
  int queryColorIndex() const;
  void changeRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b);
  // Red, green and blue: of the true colour, or of the palette entry for an index.
  std::uint8_t queryRed() const;
  std::uint8_t queryGreen() const;
  std::uint8_t queryBlue() const;
  std::uint32_t queryTrueColorValue() const { return (std::uint32_t(queryRed()) << 16) | (std::uint32_t(queryGreen()) << 8) | queryBlue(); }
  // The index kept beside a true colour (DXF group 62 next to 420); 0 when none.
  void changeNearestIndex(int aci) { m_index = static_cast<std::int16_t>(aci); }
  int queryNearestIndex() const { return m_method == OdCmEntityColor::kByColor && m_index > 0 && m_index < 256 ? m_index : 0; }

  // Colour book and colour name (DXF group 430 "BOOK$NAME").
  const OdString& queryColorName() const { return m_names ? m_names->color : emptyName(); }
  const OdString& queryBookName() const { return m_names ? m_names->book : emptyName(); }
  void changeNames(const OdString& colorName, const OdString& bookName) {
    Names* names = colorName.isEmpty() && bookName.isEmpty() ? nullptr : new Names{{1}, colorName, bookName};
    dropNames();
    m_names = names;
  }

  // "BYLAYER", "BYBLOCK", the English name for 1..7 ("red"...), the index for 8..255,
  // "r,g,b" for a true colour, "BOOK$NAME" with a colour book.
  OdString queryDisplayName() const;

  friend bool operator==(const OdCmColor& a, const OdCmColor& b) {
    return a.m_method == b.m_method && a.m_index == b.m_index && a.m_rgb == b.m_rgb &&
           a.queryColorName() == b.queryColorName() && a.queryBookName() == b.queryBookName();
  }

 private:
  OdCmEntityColor::ColorMethod m_method = OdCmEntityColor::kByLayer;
  std::int16_t m_index = 256;
  std::uint32_t m_rgb = 0;
  // Names are rare: kept out of line, shared by copies and never changed, so that every
  // entity's colour stays small (a pointer of its own, not one with a control block).
  struct Names {
    std::atomic<int> refs;
    OdString color, book;
  };
  Names* m_names = nullptr;
  void dropNames() {
    if (m_names && m_names->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_names;
    m_names = nullptr;
  }
  void swap(OdCmColor& o) noexcept {
    std::swap(m_method, o.m_method);
    std::swap(m_index, o.m_index);
    std::swap(m_rgb, o.m_rgb);
    std::swap(m_names, o.m_names);
  }
  static const OdString& emptyName();
};

// The kit's 256-entry palette for a dark background: 0x00RRGGBB of each ACI.
std::uint32_t odcmAciToRgb(int aci);
// The palette entry that stands for 0x00RRGGBB in files that hold no true colours: the
// entry of exactly that colour, else the nearest by eye (lightness weighs most). Never 7,
// which is drawn black on paper (white is 255); a grey gets a grey.
int odcmNearestAci(std::uint32_t rgb);

namespace OdDb {
// Lineweights in hundredths of a millimetre, with the three special values.
enum LineWeight : int {
  kLnWt000 = 0, kLnWt005 = 5, kLnWt009 = 9, kLnWt013 = 13, kLnWt015 = 15, kLnWt018 = 18, kLnWt020 = 20,
  kLnWt025 = 25, kLnWt030 = 30, kLnWt035 = 35, kLnWt040 = 40, kLnWt050 = 50, kLnWt053 = 53, kLnWt060 = 60,
  kLnWt070 = 70, kLnWt080 = 80, kLnWt090 = 90, kLnWt100 = 100, kLnWt106 = 106, kLnWt120 = 120,
  kLnWt140 = 140, kLnWt158 = 158, kLnWt200 = 200, kLnWt211 = 211,
  kLnWtByLayer = -1, kLnWtByBlock = -2, kLnWtByLwDefault = -3
};
enum PlotStyleNameType { kPlotStyleNameByLayer = 0, kPlotStyleNameByBlock = 1, kPlotStyleNameIsDictDefault = 2, kPlotStyleNameById = 3 };
enum Visibility { kVisible = 0, kInvisible = 1 };
}  // namespace OdDb

// Transparency as DXF group 440 stores it: 0 by layer; 0x01000000 by block; 0x02000000 | alpha.
struct OdCmTransparency {
  std::uint32_t value = 0;
  bool isByLayer() const { return value == 0; }
  bool isByBlock() const { return value == 0x01000000u; }
  std::uint8_t alpha() const { return value & 0xFF; }
  friend bool operator==(const OdCmTransparency&, const OdCmTransparency&) = default;
};
