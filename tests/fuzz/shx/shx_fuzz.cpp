// Loads the input as a font file and draws its shapes every way the kit asks for them.
#include <cstddef>
#include <cstdint>

#include "OdShxFont.h"
#include "OdShxFontServices.h"

namespace {

// Throws away every polyline, circle and arc the font produces. The target only checks that
// drawing runs through without a crash or an escaped error, so no geometry is kept.
struct NullSink : OdFontGeometrySink {
  void addPolyline(int, const OdGePoint3d*, const OdGeVector3d*, const OdGeVector3d*, long) override {}
  void addCircle(const OdGePoint3d&, double, const OdGeVector3d&, const OdGeVector3d*) override {}
  void addArcThroughPoints(const OdGePoint3d&, const OdGePoint3d&, const OdGePoint3d&) override {}
};

// Reports kExtentsCalculation as its drawing kind and hands out its own NullSink, so
// drawCharacterInContext goes down the extents path rather than the plain drawing one.
struct ExtentsContext : OdFontDrawContext {
  NullSink sink;
  int drawingKind() const override { return kExtentsCalculation; }
  OdFontGeometrySink* geometry() override { return &sink; }
};

// Each sampled shape is drawn through three entry points (a sink, a context, a box query) under
// five style-flag sets. Each flag set has its own try, so one failing combination does not skip
// the others.
void drawAll(OdShxFont& font) {
  std::vector<std::uint16_t> numbers;
  font.getShapeNumbers(numbers);
  NullSink sink;
  ExtentsContext ctx;
  // Big fonts hold thousands of shapes: a sample keeps each run short, and a font whose
  // shapes keep failing is left after a few.
  std::size_t step = numbers.size() > 128 ? numbers.size() / 128 : 1;
  // Counts failures per flag set, not per shape: the loop stops after eight failing draws, and
  // those can all come from two shapes.
  int errors = 0;
  for (std::size_t i = 0; i < numbers.size() && errors < 8; i += step) {
    std::uint16_t n = numbers[i];
    for (unsigned flags : {0u, 0x02u, 0x40u, 0x0Cu, 0x42u}) {
      OdFontTextStyle st;
      st.flags = flags;
      st.widthFactor = 0.75;
      OdGePoint2d adv;
      OdGePoint3d over[2], under[2];
      try {
        font.drawCharacter(n, adv, &sink, st);
        font.drawCharacterInContext(n, adv, &ctx, st);
        font.getCharacterBox(n, adv, over, under, st);
      } catch (const OdError&) {
        ++errors;
      }
    }
    // This call is outside the try, so an OdError thrown here leaves the target and ends the run
    // as a failure.
    font.shapeName(n);
  }
  font.shapeNumberByName(OdString("A"));
  OdGePoint2d adv;
  // Shape 0 with a null sink and a default style, an input the kit can pass as well.
  font.drawCharacter(0, adv, nullptr, OdFontTextStyle());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static OdShxFontServices services;
  auto stream = OdMemoryStream::createView(data, size);
  OdFontPtr font;
  try {
    font = createFontFromStream(*stream);
  } catch (const OdError&) {
    return 0;
  }
  if (!font) return 0;
  auto* shx = dynamic_cast<OdShxFont*>(font.get());
  drawAll(*shx);

  OdTextStyleFonts fonts;
  fonts.font = services.fontTable().builtinFont(1);
  // For a big font, the companion is set to the built-in font, then to the big font itself, then
  // cleared and set again. This drives the attach and re-attach paths before the text is drawn
  // with both fonts.
  if (auto* big = dynamic_cast<OdShxBigFont*>(shx)) {
    // With a companion, and as its own companion.
    big->setCompanion(fonts.font);
    drawAll(*big);
    big->setCompanion(font);
    drawAll(*big);
    big->setCompanion(nullptr);
    big->setCompanion(fonts.font);
    fonts.bigFont = font;
  } else {
    fonts.font = font;
  }
  OdTextParams p;
  p.height = 2.5;
  p.widthFactor = 0.8;
  p.obliqueAngle = 0.2;
  NullSink sink;
  // Mixes percent-code sequences, CJK characters and a non-ASCII Latin letter, so that the lookup
  // falls back and switches fonts in one string.
  services.drawText(fonts, OdString::fromUtf8("Ab%%d%%p%%c%%u中文\xc3\x98"), p, &sink);
  // A second draw with a different code page, vertical text and a null sink.
  p.codePage = CP_ANSI_936;
  p.vertical = true;
  services.drawText(fonts, OdString::fromUtf8("Zy 中"), p, nullptr);
  // Drops the link to the built-in font, which belongs to the static services that outlive this
  // input.
  if (auto* big = dynamic_cast<OdShxBigFont*>(shx)) big->setCompanion(nullptr);
  return 0;
}
