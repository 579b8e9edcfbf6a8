#pragma once
// The 256-colour palettes of the kit (ACI) as COLORREF values (0x00BBGGRR).
#include <cstdint>

using ODCOLORREF = std::uint32_t;

inline constexpr ODCOLORREF ODRGB(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
inline constexpr unsigned ODGETRED(ODCOLORREF c) { return c & 0xFF; }
inline constexpr unsigned ODGETGREEN(ODCOLORREF c) { return (c >> 8) & 0xFF; }
inline constexpr unsigned ODGETBLUE(ODCOLORREF c) { return (c >> 16) & 0xFF; }

// Palette for a dark background: entry 7 is white.
const ODCOLORREF* odcmAcadDarkPalette();
// Palette for a light background: entry 7 is black.
const ODCOLORREF* odcmAcadLightPalette();
// Light when any of red, green or blue is 0x80 or more.
bool odcmIsLightBackground(ODCOLORREF background);
const ODCOLORREF* paletteForBackground(ODCOLORREF background);
// 0x00RRGGBB of an ACI entry on a dark background (1..255; anything else gives white).
std::uint32_t odgiAciToRgb(int aci);
