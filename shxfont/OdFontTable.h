#pragma once
// The kit's three built-in shape fonts, used when a drawing's font file is not found.
#include <array>
#include <cstdint>
#include <vector>

#include "OdShxFont.h"

class OdFontTable {
 public:
  // The bytes of a built-in image (1: text font, 2: text font with the degree, plus-minus
  // and diameter signs at 126, 96, 110, 3: a blank space) and its loading parameters.
  struct Image {
    std::vector<std::uint8_t> bytes;
    int count = 0;
    std::uint32_t dataBytes = 0;
    double above = 0, below = 0;
    std::uint8_t modes = 0;
    unsigned kind = 0;
  };
  static const Image& image(int which);

  OdFontTable();
  // Built-in font 1, 2 or 3; null for other numbers.
  OdFontPtr builtinFont(int which) const;

 private:
  std::array<OdFontPtr, 3> m_fonts;
};
