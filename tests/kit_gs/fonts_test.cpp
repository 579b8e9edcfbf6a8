// Glyphs of Qt faces: each made once and kept for as long as the face lives.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>

#include "OdGsQtFonts.h"
#include "OdShxFontServices.h"

namespace {

OdGiFontPtr systemFace() {
  if (!QGuiApplication::instance()) {
    static int argc = 1;
    static char name[] = "kit_gs_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives for the rest of the process
  }
  const QStringList families = QFontDatabase::families();
  if (families.isEmpty()) return nullptr;
  return odgsDefaultFontResolver().trueTypeFace(families.front().toStdString());
}

// Font services that count the strings drawn through them.
class CountingServices : public OdFontServices {
 public:
  OdTextStyleFonts styleFonts(const OdString& fontFile, const OdString& bigFontFile) override {
    return m_shx.styleFonts(fontFile, bigFontFile);
  }
  OdTextLayout drawText(const OdTextStyleFonts& fonts, const OdString& text, const OdTextParams& params,
                        OdFontGeometrySink* sink) override {
    ++drawn;
    return m_shx.drawText(fonts, text, params, sink);
  }
  int drawn = 0;

 private:
  OdShxFontServices m_shx;
};

}  // namespace

// The no-break space is drawn as a space; its glyph must stay valid and be the same
// glyph on every request, also after other characters were made.
TEST(GsQtFonts, GlyphsStayValidAndAreMadeOnce) {
  OdGiFontPtr face = systemFace();
  if (!face) GTEST_SKIP() << "no TrueType face available to Qt here";
  const OdGiGlyph* space = face->glyph(U' ');
  const OdGiGlyph* nbsp = face->glyph(0xA0);
  if (!space || !nbsp) GTEST_SKIP() << "the face has no space";
  const double advance = space->advance;
  for (char32_t c : std::u32string(U"WMiABCDEFxyz0123456789")) face->glyph(c);
  EXPECT_EQ(face->glyph(0xA0), nbsp);
  EXPECT_EQ(face->glyph(U' '), space);
  EXPECT_DOUBLE_EQ(nbsp->advance, advance);
  EXPECT_TRUE(nbsp->contours.empty());
}

// A shape face draws through the installed font services: once other services are
// installed (the first may be gone, as when one application object ends and another
// starts in the same process) the resolver makes its shape faces again from them, and a
// face kept from before draws nothing new without services.
TEST(GsQtFonts, ShapeFacesFollowTheInstalledFontServices) {
  OdGsQtFontResolver resolver;
  OdGiFontSpec spec;
  spec.fileName = u"txt";
  CountingServices first, second;
  odSetFontServices(&first);
  OdGiFontPtr kept = resolver.resolve(spec);
  kept->glyph(U'j');
  EXPECT_GT(first.drawn, 0);
  const int drawnByFirst = first.drawn;

  odSetFontServices(&second);
  resolver.resolve(spec)->glyph(U'j');
  EXPECT_GT(second.drawn, 0);
  EXPECT_EQ(first.drawn, drawnByFirst);

  odSetFontServices(nullptr);
  const int drawnBySecond = second.drawn;
  kept->glyph(U'k');
  EXPECT_EQ(first.drawn, drawnByFirst);
  EXPECT_EQ(second.drawn, drawnBySecond);
}
