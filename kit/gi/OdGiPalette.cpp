/*
 * Builds the two 256-entry ACI palettes once, from fixed entries 1..9, greys 250..255 and an HSV
 * walk for 10..249. Serves palette lookups and decides whether a background is dark or light.
 */
#include "OdGiPalette.h"

#include <array>
#include <cmath>

namespace {

// Entries 10..249 step through 24 hues of 15 degrees; inside a group of ten the
// even entries are fully saturated and the odd ones half saturated, at five
// brightness levels. 250..255 are greys.
std::uint32_t computeAci(int i) {
  auto rgb = [](unsigned r, unsigned g, unsigned b) { return (r << 16) | (g << 8) | b; };
  switch (i) {
    case 1: return rgb(255, 0, 0);
    case 2: return rgb(255, 255, 0);
    case 3: return rgb(0, 255, 0);
    case 4: return rgb(0, 255, 255);
    case 5: return rgb(0, 0, 255);
    case 6: return rgb(255, 0, 255);
    case 7: return rgb(255, 255, 255);
    case 8: return rgb(128, 128, 128);
    case 9: return rgb(192, 192, 192);
    default: break;
  }
  if (i >= 250 && i <= 255) {
    static const unsigned greys[6] = {51, 91, 132, 173, 214, 255};
    unsigned g = greys[i - 250];
    return rgb(g, g, g);
  }
  if (i < 10 || i > 249) return rgb(255, 255, 255);
  static const double levels[5] = {255, 204, 153, 127, 76};
  // For i = 21: group 1 and k 1 give v 255 and s 0.5, with h 0.25 in sector 0 and f 0.25. Then p
  // is 127.5 and t is 159.375, so the result is (255, 159, 127) after truncation.
  int group = (i - 10) / 10, k = (i - 10) % 10;
  double v = levels[k / 2];
  double s = (k % 2) ? 0.5 : 1.0;
  double h = group * 15.0 / 60.0;  // sextant position
  int sector = static_cast<int>(std::floor(h)) % 6;
  double f = h - std::floor(h);
  double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r = 0, g = 0, b = 0;
  switch (sector) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
  }
  return rgb(unsigned(r), unsigned(g), unsigned(b));
}

struct Palettes {
  std::array<ODCOLORREF, 256> dark{}, light{};
  Palettes() {
    for (int i = 0; i < 256; ++i) {
      // Entry 0 is the background entry, so it is overwritten below: black in the dark palette,
      // white in the light one.
      std::uint32_t c = i == 0 ? 0 : computeAci(i);
      // computeAci returns 0xRRGGBB, which is unpacked here and repacked in COLORREF order with
      // red in the low byte.
      dark[i] = ODRGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
      light[i] = dark[i];
    }
    dark[0] = ODRGB(0, 0, 0);
    light[0] = ODRGB(255, 255, 255);
    // Apart from entry 0, only entry 7 differs, so white lines turn black on a light background.
    light[7] = ODRGB(0, 0, 0);
  }
};
const Palettes& palettes() {
  // A function-local static, built once on first use and thread-safe since C++11.
  static const Palettes p;
  return p;
}

}  // namespace

const ODCOLORREF* odcmAcadDarkPalette() { return palettes().dark.data(); }
const ODCOLORREF* odcmAcadLightPalette() { return palettes().light.data(); }

bool odcmIsLightBackground(ODCOLORREF bg) {
  // For example 0x000080 (red 0x80) counts as light, while 0x7F7F7F counts as dark.
  return ODGETRED(bg) >= 0x80 || ODGETGREEN(bg) >= 0x80 || ODGETBLUE(bg) >= 0x80;
}

const ODCOLORREF* paletteForBackground(ODCOLORREF bg) {
  return odcmIsLightBackground(bg) ? odcmAcadLightPalette() : odcmAcadDarkPalette();
}

std::uint32_t odgiAciToRgb(int aci) {
  // Reads the dark palette, so 7 gives white; 0 and out-of-range values also give white.
  if (aci < 1 || aci > 255) return 0xFFFFFF;
  ODCOLORREF c = odcmAcadDarkPalette()[aci];
  return (ODGETRED(c) << 16) | (ODGETGREEN(c) << 8) | ODGETBLUE(c);
}
