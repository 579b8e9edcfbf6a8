/*
 * Maps between palette indices (ACI) and 0x00RRGGBB values, and implements the out-of-line members
 * of OdCmColor. The 256-entry palette is built once, on the first call to odcmAciToRgb.
 * odcmNearestAci first looks for an exact entry, and otherwise compares colours in CIE L*a*b*,
 * using a Lab table of all entries that is also built once. An OdCmColor holds a method, an index
 * and an rgb value. The red, green and blue queries read m_rgb for a true colour and the palette
 * for every other method, and queryDisplayName builds its text from those queries.
 */
#include "OdCmColor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

std::array<std::uint32_t, 256> buildPalette() {
  std::array<std::uint32_t, 256> p{};
  auto rgb = [](int r, int g, int b) { return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b); };
  p[0] = rgb(0, 0, 0);
  p[1] = rgb(255, 0, 0);
  p[2] = rgb(255, 255, 0);
  p[3] = rgb(0, 255, 0);
  p[4] = rgb(0, 255, 255);
  p[5] = rgb(0, 0, 255);
  p[6] = rgb(255, 0, 255);
  p[7] = rgb(255, 255, 255);
  p[8] = rgb(128, 128, 128);
  p[9] = rgb(192, 192, 192);
  // 10..249: 24 hues in 15 degree steps; within each ten, five brightness levels,
  // each in full colour (even) and half-saturated (odd).
  static const double levels[5] = {1.0, 0.8, 0.6, 0.5, 0.3};
  // Worked examples. Entry 11 has hue 0 and d = 1, so c = {1, 0, 0} is lifted halfway to {1, 0.5,
  // 0.5} at level 1.0, giving (255, 127, 127). Entry 25 has hue 15, so h = 0.25, sector 0 and c =
  // {1, 0.25, 0}. Its d = 5 gives v = 0.6, and the odd lift gives {1, 0.625, 0.5}, which truncates
  // to (153, 95, 76).
  for (int i = 10; i < 250; ++i) {
    // i / 10 - 1 picks the hue, so entries 10..19 get 0 degrees and 240..249 get 345.
    double hue = (i / 10 - 1) * 15.0;
    int d = i % 10;
    double v = levels[d / 2];
    double c[3];
    double h = hue / 60.0;
    // Every hue used is below 360, so h stays below 6. sector is then h's integer part and f its
    // fraction.
    int sector = static_cast<int>(h) % 6;
    double f = h - static_cast<int>(h);
    double up = f, down = 1.0 - f;
    switch (sector) {
      case 0: c[0] = 1; c[1] = up; c[2] = 0; break;
      case 1: c[0] = down; c[1] = 1; c[2] = 0; break;
      case 2: c[0] = 0; c[1] = 1; c[2] = up; break;
      case 3: c[0] = 0; c[1] = down; c[2] = 1; break;
      case 4: c[0] = up; c[1] = 0; c[2] = 1; break;
      default: c[0] = 1; c[1] = 0; c[2] = down; break;
    }
    int out[3];
    for (int k = 0; k < 3; ++k) {
      double ch = (d % 2) ? 1.0 - 0.5 * (1.0 - c[k]) : c[k];
      out[k] = static_cast<int>(ch * v * 255.0);
    }
    p[i] = rgb(out[0], out[1], out[2]);
  }
  static const int grays[6] = {51, 91, 132, 173, 214, 255};
  for (int i = 0; i < 6; ++i) p[250 + i] = rgb(grays[i], grays[i], grays[i]);
  return p;
}

}  // namespace

std::uint32_t odcmAciToRgb(int aci) {
  // The palette is built on the first call only. An index outside 0..255 gets entry 7, so 300 or
  // -1 give the same colour as 7.
  static const std::array<std::uint32_t, 256> palette = buildPalette();
  if (aci < 0 || aci > 255) return palette[7];
  return palette[aci];
}

namespace {

struct Lab {
  double l, a, b;
};

// CIE L*a*b* of an sRGB colour (D65 white).
Lab toLab(std::uint32_t rgb) {
  auto linear = [](std::uint32_t c) {
    const double v = (c & 0xFF) / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const double r = linear(rgb >> 16), g = linear(rgb >> 8), b = linear(rgb);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

bool isGrey(std::uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return std::max({r, g, b}) - std::min({r, g, b}) <= 4;
}

}  // namespace

int odcmNearestAci(std::uint32_t rgb) {
  // The top byte is masked off, so a value that carries a method byte still compares by colour
  // alone.
  rgb &= 0xFFFFFF;
  // An exact match anywhere in 1..255 except 7 returns at once, lowest index first. So 0xFF0000
  // gives 1 rather than the equal entry 10, and 0xFFFFFF gives 255.
  for (int i = 1; i < 256; ++i)
    if (i != 7 && odcmAciToRgb(i) == rgb) return i;
  // The Lab values of all 256 entries are computed once, on the first call that finds no exact
  // match.
  static const std::array<Lab, 256> lab = [] {
    std::array<Lab, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = toLab(odcmAciToRgb(i));
    return t;
  }();
  const Lab want = toLab(rgb);
  const bool grey = isGrey(rgb);
  // A grey input is compared only with grey entries. By isGrey's spread of at most 4, those are 8,
  // 9 and 250..255, since 0 and 7 are skipped. Black therefore gets 250, the darkest of them.
  int best = grey ? 250 : 1;
  double bestDist = -1;
  for (int i = 1; i < 256; ++i) {
    if (i == 7 || (grey && !isGrey(odcmAciToRgb(i)))) continue;
    const Lab& p = lab[static_cast<std::size_t>(i)];
    const double dl = p.l - want.l, da = p.a - want.a, db = p.b - want.b;
    // Lightness counts double. Ties keep the lower index, because only a strictly smaller distance
    // replaces best.
    const double d = 2 * dl * dl + da * da + db * db;
    if (bestDist < 0 || d < bestDist) bestDist = d, best = i;
  }
  return best;
}

OdCmColor OdCmColor::fromIndex(int aci) {
  OdCmColor c;
  // Worked examples: 0, 256 and 257 keep their special methods. -5 becomes index 5. -300 becomes
  // 300 and then 7, and so does 258.
  if (aci == 0) c.m_method = OdCmEntityColor::kByBlock, c.m_index = 0;
  else if (aci == 256) c.m_method = OdCmEntityColor::kByLayer, c.m_index = 256;
  else if (aci == 257) c.m_method = OdCmEntityColor::kNone, c.m_index = 257;
  else {
    if (aci < 0) aci = -aci;
    if (aci > 255) aci = 7;
    c.m_method = OdCmEntityColor::kByACI;
    c.m_index = static_cast<std::int16_t>(aci);
  }
  return c;
}

OdCmColor OdCmColor::fromRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  OdCmColor c;
  c.changeRgb(r, g, b);
  return c;
}

// Resetting m_index drops a nearest index left from an earlier true colour. The colour-book names
// are left unchanged.
void OdCmColor::changeRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  m_method = OdCmEntityColor::kByColor;
  m_rgb = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
  m_index = 0;
}

int OdCmColor::queryColorIndex() const {
  switch (m_method) {
    case OdCmEntityColor::kByLayer: return 256;
    case OdCmEntityColor::kByBlock: return 0;
    case OdCmEntityColor::kByACI: return m_index;
    case OdCmEntityColor::kNone: return 257;
    case OdCmEntityColor::kForeground: return 7;
    // For a true colour this returns the stored nearest index when it lies in 1..255, else 7. Any
    // method not listed also falls through to 7.
    case OdCmEntityColor::kByColor: return m_index > 0 && m_index < 256 ? m_index : 7;
  }
  return 7;
}

std::uint8_t OdCmColor::queryRed() const {
  // The cast keeps the low byte of the shifted value, so shifting by 16 yields red, by 8 green,
  // and by 0 blue.
  return static_cast<std::uint8_t>(((m_method == OdCmEntityColor::kByColor) ? m_rgb : odcmAciToRgb(queryColorIndex())) >> 16);
}
std::uint8_t OdCmColor::queryGreen() const {
  return static_cast<std::uint8_t>(((m_method == OdCmEntityColor::kByColor) ? m_rgb : odcmAciToRgb(queryColorIndex())) >> 8);
}
std::uint8_t OdCmColor::queryBlue() const {
  return static_cast<std::uint8_t>((m_method == OdCmEntityColor::kByColor) ? m_rgb : odcmAciToRgb(queryColorIndex()));
}

OdString OdCmColor::queryDisplayName() const {
  switch (m_method) {
    case OdCmEntityColor::kByLayer: return u"BYLAYER";
    case OdCmEntityColor::kByBlock: return u"BYBLOCK";
    case OdCmEntityColor::kNone: return u"NONE";
    case OdCmEntityColor::kByColor:
      // A book name produces BOOK$NAME even when the colour name is empty. Otherwise the text is
      // the components, e.g. 255,128,0.
      if (!queryBookName().isEmpty()) return queryBookName() + OdString(u"$") + queryColorName();
      return OdString::format("%u,%u,%u", queryRed(), queryGreen(), queryBlue());
    default: break;
  }
  // kByACI and kForeground reach this point. Indices 1..7 get a name, so the foreground method
  // reads white; any other index is written as its number, e.g. 30 gives "30".
  static const char* names[8] = {"", "red", "yellow", "green", "cyan", "blue", "magenta", "white"};
  int i = queryColorIndex();
  if (i >= 1 && i <= 7) return OdString(names[i]);
  return OdString::format("%d", i);
}

const OdString& OdCmColor::emptyName() {
  // The name queries return a reference, so when no names are stored they refer to this one static
  // empty string.
  static const OdString empty;
  return empty;
}
