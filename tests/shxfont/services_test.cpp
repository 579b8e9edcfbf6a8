// Font services: finding and caching font files, pairing big fonts, drawing text.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "OdShxFontServices.h"
#include "ShxTestUtil.h"

using namespace shxtest;
namespace fs = std::filesystem;

namespace {

class FontFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zarvik_shx_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "second");
    // A 1.0 font with its specials at 127-129, a Unicode font, a big font.
    write("TXT.SHX", normalFont({info(10, 2, 2),
                                 {'A', "", {0xA0}},
                                 {'?', "", {0x40}},
                                 {'%', "", {0x30}},
                                 {'O', "", {10, 5, 0x00, 2, 0xA0}},
                                 {127, "deg", {0x10}},
                                 {128, "pm", {0x20}},
                                 {129, "dia", {0x30}},
                                 {'B', "", {0x10, 3, 2}}}));
    write("second/uni.shx", unicodeFont({info(20, 4, 2), {'A', "", {0xA0}}, {176, "", {0x10}}, {0x4E00, "", {0x50}}}));
    BigFontSpec spec;
    spec.ranges = {{0xA1, 0xFE}};
    spec.info[0] = 16;
    // 0xD6D0 is the GB code of U+4E2D; it borrows 'A' from the companion.
    spec.defs = {{0xD6D0, "zhong", {0x10, 7, 'A'}}, {0xA1A1, "", {0x20}}};
    write("gbbig.shx", bigFont(spec));
    write("notafont.shx", Bytes(100, 'x'));
    services = std::make_unique<OdShxFontServices>(
        [this](const OdString& name, int kind) {
          ++searches;
          return OdShxFontServices::folderSearch({OdString::fromUtf8(dir.string()),
                                                  OdString::fromUtf8((dir / "second").string())})(name, kind);
        });
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& name, const Bytes& b) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }

  fs::path dir;
  int searches = 0;
  std::unique_ptr<OdShxFontServices> services;
};

}  // namespace

TEST(ShxServicesNames, SearchName) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"txt", "txt.shx"},
                        {"TXT.SHX", "TXT.SHX"},
                        {"C:\\Fonts\\Simplex.shx", "Simplex.shx"},
                        {"fonts/gbcbig", "gbcbig.shx"},
                        {"romans", "romans.shx"},
                        {"arial.ttf", "arial.ttf"},
                        {"hatch.PAT", "hatch.PAT"},
                        {"simsun.TTC", "simsun.TTC"},
                        {"  txt  ", "txt.shx"},
                        {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(OdShxFontServices::searchName(OdString(c.in)), OdString(c.out)) << c.in;
}

TEST_F(FontFolder, FindsFilesInAnyCaseAndCachesThem) {
  for (const char* name : {"txt", "Txt.shx", "TXT", "fonts\\txt.SHX"}) {
    SCOPED_TRACE(name);
    OdString path = services->findFontFile(OdString(name));
    EXPECT_EQ(fs::path(path.toUtf8()).filename().string(), "TXT.SHX");
  }
  EXPECT_FALSE(services->findFontFile(OdString("uni")).isEmpty());  // the second folder
  EXPECT_TRUE(services->findFontFile(OdString("nothere")).isEmpty());
  int before = searches;
  services->findFontFile(OdString("nothere"));
  EXPECT_EQ(searches, before);  // a miss is remembered too

  OdFontPtr a = services->loadFont(OdString("txt"));
  OdFontPtr b = services->loadFont(OdString("TXT.shx"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_TRUE(services->loadFont(OdString("notafont")).isNull());
  EXPECT_TRUE(services->loadFont(OdString("nothere")).isNull());
}

TEST_F(FontFolder, StyleFontsPairBigFontsByPair) {
  OdTextStyleFonts s1 = services->styleFonts(OdString("txt"), OdString("gbbig"));
  OdTextStyleFonts s2 = services->styleFonts(OdString("TXT.SHX"), OdString("GBBIG.shx"));
  OdTextStyleFonts s3 = services->styleFonts(OdString("uni"), OdString("gbbig"));
  ASSERT_TRUE(s1.bigFont && s3.bigFont);
  EXPECT_TRUE(s1.fontFound);
  EXPECT_FALSE(s1.bigFontMissing);
  EXPECT_EQ(s1.bigFont.get(), s2.bigFont.get());
  EXPECT_NE(s1.bigFont.get(), s3.bigFont.get());
  auto* big1 = dynamic_cast<OdShxBigFont*>(s1.bigFont.get());
  auto* big3 = dynamic_cast<OdShxBigFont*>(s3.bigFont.get());
  EXPECT_EQ(big1->companion(), s1.font.get());
  EXPECT_EQ(big3->companion(), s3.font.get());
  EXPECT_FALSE(big1->fileName().isEmpty());

  // A big font named as its own normal font gets no companion.
  OdTextStyleFonts self = services->styleFonts(OdString("gbbig"), OdString("gbbig"));
  auto* bigSelf = dynamic_cast<OdShxBigFont*>(self.bigFont.get());
  ASSERT_NE(bigSelf, nullptr);
  EXPECT_EQ(bigSelf->companion(), nullptr);
  OdGePoint2d adv;
  EXPECT_EQ(bigSelf->drawCharacter(0xD6D0, adv, nullptr, OdFontTextStyle()), 0);
}

TEST_F(FontFolder, MissingFilesFallBack) {
  OdTextStyleFonts s = services->styleFonts(OdString("nothere"), OdString("nobig"));
  ASSERT_TRUE(s.font);
  EXPECT_FALSE(s.fontFound);
  EXPECT_EQ(s.font.get(), services->fontTable().builtinFont(1).get());
  EXPECT_TRUE(s.bigFontMissing);
  EXPECT_TRUE(s.bigFont.isNull());
  // A file that is not a big font cannot serve as one.
  EXPECT_TRUE(services->styleFonts(OdString("txt"), OdString("txt")).bigFontMissing);

  // Latin text still draws with the built-in font; Chinese goes to the sink's fallback.
  RecordingSink sink;
  sink.acceptFallback = true;
  OdTextParams p;
  p.height = 2.1;
  OdTextLayout lay = services->drawText(s, OdString::fromUtf8("A中B"), p, &sink);
  EXPECT_EQ(sink.fallbacks, (std::vector<char32_t>{0x4E2D}));
  EXPECT_EQ(lay.fallbackCount, 1);
  EXPECT_NEAR(lay.endPoint.x, 1.8 + 2.1 + 1.8, 1e-9);  // built-in advance 18 of 21 units
  EXPECT_FALSE(sink.polylines.empty());
  // A sink without the fallback gets the font's substitute.
  RecordingSink plain;
  lay = services->drawText(s, OdString::fromUtf8("中"), p, &plain);
  EXPECT_EQ(lay.substitutedCount, 1);
  EXPECT_FALSE(plain.polylines.empty());
}

TEST_F(FontFolder, SpecialCharactersFollowTheKindTable) {
  OdTextParams p;
  struct Case {
    const char* font;
    const char* text;
    std::vector<std::uint16_t> codes;
  };
  const Case cases[] = {
      {"txt", "%%d%%p%%c", {127, 128, 129}},
      {"txt", "%%D%%P%%C", {127, 128, 129}},
      {"txt", "100%%%", {'1', '0', '0', '%'}},
      {"txt", "%%065", {65}},
      {"txt", "%%z", {'%', '%', 'z'}},
      {"uni", "%%d", {176}},
      {"nothere", "%%d%%p%%c", {256, 257, 258}},  // the built-in font is a "shapes 1.1" font
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + c.text);
    auto items = services->iterateText(services->styleFonts(OdString(c.font), OdString()), OdString(c.text), p);
    std::vector<std::uint16_t> codes;
    for (const auto& it : items) codes.push_back(it.code);
    EXPECT_EQ(codes, c.codes);
  }
  // A literal degree sign in a font without code 176 goes through the table too.
  auto items = services->iterateText(services->styleFonts(OdString("txt"), OdString()), OdString::fromUtf8("°"), p);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].code, 127);
  // So does the diameter sign, which the vectorizer hands over as U+00D8.
  items = services->iterateText(services->styleFonts(OdString("txt"), OdString()), OdString::fromUtf8("Ø⌀"), p);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].code, 129);
  EXPECT_EQ(items[1].code, 129);
  // %%u and %%o toggle the lines.
  items = services->iterateText(services->styleFonts(OdString("txt"), OdString()), OdString("A%%uA%%oA%%uA"), p);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_FALSE(items[0].underline);
  EXPECT_TRUE(items[1].underline);
  EXPECT_TRUE(items[2].underline && items[2].overline);
  EXPECT_TRUE(!items[3].underline && items[3].overline);
  // Raw text keeps %% as it stands.
  p.rawText = true;
  EXPECT_EQ(services->iterateText(services->styleFonts(OdString("txt"), OdString()), OdString("%%d"), p).size(), 3u);
}

TEST_F(FontFolder, DoubleByteCodes) {
  OdTextStyleFonts s = services->styleFonts(OdString("txt"), OdString("gbbig"));
  OdTextParams p;
  for (OdCodePageId cp : {CP_ANSI_936, CP_ANSI_1252, CP_UNDEFINED}) {
    SCOPED_TRACE(cp);
    p.codePage = cp;
    auto items = services->iterateText(s, OdString::fromUtf8("A中"), p);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[0].bigFont);
    EXPECT_TRUE(items[1].bigFont);
    EXPECT_EQ(items[1].code, 0xD6D0);
  }
  // Text that was never decoded: lead and trail bytes as two characters.
  std::u16string raw = {0xD6, 0xD0, 'A'};
  auto items = services->iterateText(s, OdString(raw), p);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].code, 0xD6D0);
  EXPECT_EQ(items[1].code, 'A');
  // Under a Japanese code page the GB code is not tried.
  p.codePage = CP_ANSI_932;
  items = services->iterateText(s, OdString::fromUtf8("中"), p);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_FALSE(items[0].bigFont);
}

TEST_F(FontFolder, TextIsScaledByHeightOverAbove) {
  OdTextStyleFonts s = services->styleFonts(OdString("txt"), OdString("gbbig"));
  RecordingSink sink;
  OdTextParams p;
  p.height = 5;  // the normal font's above is 10, the big font's 16
  p.codePage = CP_ANSI_936;
  OdTextLayout lay = services->drawText(s, OdString::fromUtf8("A中"), p, &sink);
  ASSERT_EQ(sink.polylines.size(), 3u);
  EXPECT_TRUE(near(sink.polylines[0][1], {5, 0, 0}));  // 'A': 10 units at 0.5
  // The big-font glyph: its own stroke at 5/16, then the companion's 'A' at 5/16 * 16/10.
  EXPECT_TRUE(near(sink.polylines[1][0], {5, 0, 0}));
  EXPECT_TRUE(near(sink.polylines[1][1], {5 + 5.0 / 16, 0, 0}));
  EXPECT_TRUE(near(sink.polylines[2][1], {5 + 5.0 / 16 + 5, 0, 0}));
  EXPECT_NEAR(lay.endPoint.x, 5 + 5.0 / 16 + 5, 1e-9);
  EXPECT_TRUE(lay.boxValid);
  EXPECT_NEAR(lay.maxPoint.x, 5 + 5.0 / 16 + 5, 1e-9);

  // Width factor stretches x; the oblique angle turns circles into ellipses.
  sink.clear();
  p.widthFactor = 2;
  p.obliqueAngle = std::atan(0.5);
  lay = services->drawText(s, OdString("O"), p, &sink);
  ASSERT_EQ(sink.ellipses.size(), 1u);
  EXPECT_TRUE(sink.circles.empty());
  const auto& e = sink.ellipses[0];
  EXPECT_TRUE(near(e.c, {-5, 0, 0}));                 // centre (-5, 0) in font units
  EXPECT_TRUE(near(OdGePoint3d() + e.u, {5, 0, 0}));  // radius 5 * 0.5 * 2 along x
  EXPECT_TRUE(near(OdGePoint3d() + e.v, {1.25, 2.5, 0}));
  EXPECT_NEAR(lay.endPoint.x, 10, 1e-9);  // 10 units * 0.5 * 2
  EXPECT_NEAR(lay.minPoint.x, -5 - std::sqrt(25 + 1.25 * 1.25), 1e-9);
  EXPECT_NEAR(lay.maxPoint.y, 2.5, 1e-9);

  // Without width factor and slant a circle stays a circle.
  sink.clear();
  p.widthFactor = 1;
  p.obliqueAngle = 0;
  services->drawText(s, OdString("O"), p, &sink);
  ASSERT_EQ(sink.circles.size(), 1u);
  EXPECT_DOUBLE_EQ(sink.circles[0].second, 2.5);
}

TEST_F(FontFolder, EveryStringStartsAtUnitScale) {
  OdTextStyleFonts s = services->styleFonts(OdString("txt"), OdString());
  // A string that ended early left the font at scale 0.5 (here: 'B' drawn on its own).
  OdGePoint2d adv;
  s.font->drawCharacter('B', adv, nullptr, OdFontTextStyle());
  RecordingSink sink;
  OdTextParams p;
  p.height = 10;
  OdTextLayout lay = services->drawText(s, OdString("A"), p, &sink);
  EXPECT_NEAR(lay.endPoint.x, 10, 1e-9);
  // The closing call resets the scale a string leaves.
  services->drawText(s, OdString("B"), p, &sink);
  auto* shx = dynamic_cast<OdShxFont*>(s.font.get());
  EXPECT_DOUBLE_EQ(shx->carriedScaleX(), 1.0);
}

TEST_F(FontFolder, UnderlinedTextAndMeasuring) {
  OdTextStyleFonts s = services->styleFonts(OdString("txt"), OdString());
  OdTextParams p;
  p.height = 10;
  RecordingSink sink;
  OdTextLayout drawn = services->drawText(s, OdString("%%uAA"), p, &sink);
  ASSERT_EQ(sink.polylines.size(), 4u);  // a stroke and an underline per character
  EXPECT_TRUE(near(sink.polylines[1][0], {-1.5, -2, 0}));
  EXPECT_TRUE(near(sink.polylines[3][1], {18.5, -2, 0}));
  OdTextLayout measured = services->drawText(s, OdString("%%uAA"), p, nullptr);
  EXPECT_TRUE(near(measured.endPoint, drawn.endPoint));
  EXPECT_TRUE(near(measured.minPoint, drawn.minPoint));
  EXPECT_TRUE(near(measured.maxPoint, drawn.maxPoint));
}

TEST(ShxServicesHook, ServicesReachTheKitThroughItsSlot) {
  EXPECT_EQ(odFontServices(), nullptr);
  OdShxFontServices services;
  odSetFontServices(&services);
  OdTextStyleFonts s = odFontServices()->styleFonts(OdString("txt"), OdString());
  EXPECT_FALSE(s.fontFound);  // no search: the built-in font
  EXPECT_TRUE(s.font);
  odSetFontServices(nullptr);
}

