#pragma once
// Laying text out: single-line text runs and multiline text with its inline
// formatting, in the text's own coordinates (x along the baseline, y up, units of
// the drawing).
#include <optional>
#include <string>
#include <vector>

#include "OdGe.h"
#include "OdGiDisplayList.h"
#include "OdGiFont.h"

// UTF-16 to code points (unpaired surrogates kept as they are).
std::u32string odgiToUtf32(const std::u16string& s);
// Advances of a string in text-height units, and the per-character offsets.
float odgiMeasure(OdGiFont& font, const std::u32string& s, std::vector<float>* offsets, double tracking = 1.0);

struct OdGiMTextParams {
  std::u16string contents;
  double height = 1;
  double width = 0;  // reference width; 0: no wrapping
  double fittedHeight = 0;  // the height the text was laid out to where it was made; 0: unknown
  int attachment = 1;
  double lineSpacingFactor = 1;
  OdGiFontSpec font;
  double widthFactor = 1;
  double oblique = 0;
};

struct OdGiMTextRun {
  std::u32string chars;
  std::vector<float> offsets;  // text-height units
  float width = 0;             // text-height units
  double x = 0, y = 0;         // start of the baseline, drawing units
  double height = 1, widthFactor = 1, oblique = 0;
  OdGiFontPtr font;
  std::optional<OdGiColor> color;  // inline colour
  std::uint8_t decorations = 0;
};

struct OdGiMTextLayout {
  std::vector<OdGiMTextRun> runs;
  std::vector<std::pair<OdGePoint2d, OdGePoint2d>> lines;  // fraction bars
  std::vector<std::optional<OdGiColor>> lineColors;
  double width = 0, height = 0;  // of the laid out block
};

OdGiMTextLayout odgiLayoutMText(const OdGiMTextParams& params, OdGiFontResolver& fonts);
