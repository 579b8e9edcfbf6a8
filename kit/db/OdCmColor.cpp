#include "OdCmColor.h"

#include <array>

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
  for (int i = 10; i < 250; ++i) {
    double hue = (i / 10 - 1) * 15.0;
    int d = i % 10;
    double v = levels[d / 2];
    double c[3];
    double h = hue / 60.0;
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
  static const std::array<std::uint32_t, 256> palette = buildPalette();
  if (aci < 0 || aci > 255) return palette[7];
  return palette[aci];
}

int odcmNearestAci(std::uint32_t rgb) {
  int best = 7;
  long bestDist = -1;
  for (int i = 1; i < 256; ++i) {
    const std::uint32_t p = odcmAciToRgb(i);
    long d = 0;
    for (int shift : {16, 8, 0}) {
      const long c = static_cast<long>((rgb >> shift) & 0xFF) - static_cast<long>((p >> shift) & 0xFF);
      d += c * c;
    }
    if (bestDist < 0 || d < bestDist) bestDist = d, best = i;
  }
  return best;
}

OdCmColor OdCmColor::fromIndex(int aci) {
  OdCmColor c;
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
    case OdCmEntityColor::kByColor: return m_index > 0 && m_index < 256 ? m_index : 7;
  }
  return 7;
}

std::uint8_t OdCmColor::queryRed() const {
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
      if (!queryBookName().isEmpty()) return queryBookName() + OdString(u"$") + queryColorName();
      return OdString::format("%u,%u,%u", queryRed(), queryGreen(), queryBlue());
    default: break;
  }
  static const char* names[8] = {"", "red", "yellow", "green", "cyan", "blue", "magenta", "white"};
  int i = queryColorIndex();
  if (i >= 1 && i <= 7) return OdString(names[i]);
  return OdString::format("%d", i);
}

const OdString& OdCmColor::emptyName() {
  static const OdString empty;
  return empty;
}
