// Glyphs of Qt faces: each made once and kept for as long as the face lives.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>

#include "OdGsQtFonts.h"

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
