// Real fonts: every file loads (or is refused), every shape runs, and the compiled
// definitions match their SHP sources byte for byte.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "OdShxFontServices.h"
#include "ShxTestUtil.h"

using namespace shxtest;
namespace fs = std::filesystem;

namespace {

// Fixture root comes from the compile-time definition ZARVIK_FIXTURES_DIR.
fs::path shxDir() { return fs::path(ZARVIK_FIXTURES_DIR) / "shx"; }

#define NEED_FIXTURES()                                                                   \
  if (!fs::is_directory(shxDir())) GTEST_SKIP() << "no SHX fixtures at " << shxDir(); \
  do {                                                                                    \
  } while (0)

// Returns whatever createFontFromStream gives; the tests below expect a null pointer for files it
// refuses.
OdFontPtr loadFile(const fs::path& p) {
  auto stream = OdFileStream::open(OdString::fromUtf8(p.string()));
  return createFontFromStream(*stream);
}

// Sorted because directory iteration order is unspecified, keeping results and traces in a stable
// order.
std::vector<fs::path> fontsIn(const char* sub) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(shxDir() / sub)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// Runs every shape in every record kind; returns how many shapes failed with 26.
int runEveryShape(OdShxFont& font) {
  std::vector<std::uint16_t> numbers;
  font.getShapeNumbers(numbers);
  int missing = 0;
  for (std::uint16_t n : numbers) {
    if (n == 0) continue;
    for (unsigned flags : {0u, unsigned(OdFontTextStyle::kVertical), unsigned(OdFontTextStyle::kMeasureOnly),
                           unsigned(OdFontTextStyle::kUnderline | OdFontTextStyle::kOverline)}) {
      OdFontTextStyle st;
      st.flags = flags;
      RecordingSink sink;
      OdGePoint2d adv;
      EXPECT_NO_THROW(font.drawCharacter(n, adv, &sink, st)) << "shape " << n;
      EXPECT_TRUE(std::isfinite(adv.x) && std::isfinite(adv.y)) << "shape " << n;
    }
    // Then each shape runs once directly through the interpreter, using the font's data and flags;
    // a nonzero result counts as missing.
    OdShxShapeInterpreter ctx;
    ctx.data = &font.data();
    ctx.kind = font.getFlags();
    OdGePoint2d end;
    if (ctx.drawShape(font, n, end, false) != 0) ++missing;
    font.drawCharacter(0, end, nullptr, OdFontTextStyle());
  }
  return missing;
}

}  // namespace

TEST(ShxFixtures, EveryFontLoadsWithItsKind) {
  NEED_FIXTURES();
  struct Expect {
    const char* sub;
    unsigned kindMask;
  };
  // Each subdirectory has a mask of flag bits, at least one of which must be set on each font
  // loaded from it.
  for (const auto& e : {Expect{"shapes", 0x004 | 0x008 | 0x001}, Expect{"unifont", 0x002}, Expect{"bigfont", 0x001}}) {
    for (const auto& p : fontsIn(e.sub)) {
      SCOPED_TRACE(p.string());
      OdFontPtr f;
      ASSERT_NO_THROW(f = loadFile(p));
      ASSERT_TRUE(f);
      EXPECT_NE(f->getFlags() & e.kindMask, 0u);
      EXPECT_GT(f->getAbove(), 0);
      std::vector<std::uint16_t> numbers;
      EXPECT_GT(f->getShapeNumbers(numbers), 0);
    }
  }
  // Every file under "bad" must be refused with a null font rather than an exception or a partial
  // font.
  for (const auto& p : fontsIn("bad")) {
    SCOPED_TRACE(p.string());
    EXPECT_TRUE(loadFile(p).isNull());
  }
}

TEST(ShxFixtures, KnownFontFacts) {
  NEED_FIXTURES();
  OdFontPtr txt = loadFile(shxDir() / "unifont" / "txt.shx");
  EXPECT_EQ(txt->getFlags(), 0x002u);
  EXPECT_EQ(txt->getAbove(), 6);
  EXPECT_EQ(txt->getBelow(), 2);
  OdFontPtr gb = loadFile(shxDir() / "bigfont" / "gbcbig.shx");
  auto* big = dynamic_cast<OdShxBigFont*>(gb.get());
  ASSERT_NE(big, nullptr);
  EXPECT_TRUE(big->isEscapeByte(0xA1));
  EXPECT_TRUE(big->isEscapeByte(0xFE));
  EXPECT_TRUE(big->hasShape(0xD6D0));  // GB code of U+4E2D
  EXPECT_EQ(loadFile(shxDir() / "shapes" / "SIMPLEX8.SHX")->getFlags() & 0x0FF, 0x014u);
}

TEST(ShxFixtures, EveryShapeOfEveryFontRuns) {
  NEED_FIXTURES();
  for (const char* sub : {"shapes", "unifont", "bigfont"}) {
    for (const auto& p : fontsIn(sub)) {
      SCOPED_TRACE(p.string());
      OdShxFontPtr f = OdShxFontPtr::cast(loadFile(p));
      int missing = runEveryShape(*f);
      // The missing count is only reported as a test property; no assertion depends on it.
      RecordProperty(p.filename().string(), missing);
    }
  }
}

TEST(ShxFixtures, BigFontsWithCompanionsRun) {
  NEED_FIXTURES();
  OdShxFontServices services(OdShxFontServices::folderSearch(
      {OdString::fromUtf8((shxDir() / "unifont").string()), OdString::fromUtf8((shxDir() / "bigfont").string())}));
  // Each big font is loaded as the big companion of txt; with the companion it must miss no more
  // shapes than when loaded alone.
  for (const char* bigName : {"gbcbig", "CHINESE", "bigfont", "zsstdZtextBig"}) {
    SCOPED_TRACE(bigName);
    OdTextStyleFonts fonts = services.styleFonts(OdString("txt"), OdString(bigName));
    ASSERT_TRUE(fonts.bigFont);
    auto* big = dynamic_cast<OdShxFont*>(fonts.bigFont.get());
    int missingWith = runEveryShape(*big);
    OdShxFontPtr alone = OdShxFontPtr::cast(services.loadFont(OdString(bigName)));
    int missingAlone = runEveryShape(*alone);
    EXPECT_LE(missingWith, missingAlone);
  }
  // Chinese text through gbcbig draws strokes for every character.
  OdTextStyleFonts fonts = services.styleFonts(OdString("txt"), OdString("gbcbig"));
  RecordingSink sink;
  OdTextParams p;
  p.height = 10;
  // Code page 936 lets the Chinese characters map into gbcbig's double-byte codes.
  p.codePage = CP_ANSI_936;
  OdTextLayout lay = services.drawText(fonts, OdString::fromUtf8("中文字体 Abc"), p, &sink);
  // No character may be substituted or handed to the sink's fallback, which is left at its default
  // of refusing.
  EXPECT_EQ(lay.substitutedCount, 0);
  EXPECT_EQ(lay.fallbackCount, 0);
  EXPECT_GT(sink.polylines.size(), 20u);
  EXPECT_GT(lay.endPoint.x, 50);
  EXPECT_TRUE(lay.boxValid);
  EXPECT_LT(lay.maxPoint.y, 20);
}

namespace {

// One shape of an SHP source: its number, name and byte code.
struct ShpShape {
  long number;
  std::string name;
  Bytes bytes;
};

// Strips parentheses and whitespace; a leading 0 means hexadecimal, so "012" gives 18 and "12"
// gives 12, while a lone "0" stays decimal 0.
long shpNumber(const std::string& t) {
  std::string s = t;
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '(' || c == ')' || isspace(c); }), s.end());
  if (s.empty()) return 0;
  bool neg = s[0] == '-';
  if (neg || s[0] == '+') s = s.substr(1);
  bool hex = s.size() > 1 && s[0] == '0';
  long v = hex ? std::stol(s, nullptr, 16) : std::stol(s, nullptr, 10);
  // For example "-043" gives 0x80 | 0x43 = 0xC3, while a negative decimal such as "-3" becomes
  // 0xFD once the caller keeps the low byte.
  if (neg && hex) return 0x80 | v;  // a clockwise octant byte: the sign is bit 7
  return neg ? -v : v;
}

// Empty pieces between commas are kept, but a trailing empty piece is dropped: "a,,b" gives three
// pieces, "a," gives one.
std::vector<std::string> splitCommas(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ',') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// A line starting with '*' opens a shape as number, length, name, with a leading 0 marking a
// hexadecimal number; every following data line appends its bytes until the next '*'.
std::vector<ShpShape> parseShp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<ShpShape> shapes;
  std::string line;
  bool inShape = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '*') {
      inShape = false;
      std::string head = line.substr(1);
      // BIGFONT and UNIFONT headers leave inShape false, so their information line that follows is
      // not taken as shape bytes.
      if (head.rfind("BIGFONT", 0) == 0 || head.rfind("UNIFONT", 0) == 0) continue;
      std::size_t c1 = head.find(','), c2 = head.find(',', c1 + 1);
      if (c1 == std::string::npos) continue;
      ShpShape s;
      std::string num = head.substr(0, c1);
      s.number = (num.size() > 1 && num[0] == '0') ? std::stol(num, nullptr, 16) : std::stol(num);
      s.name = c2 == std::string::npos ? "" : head.substr(c2 + 1);
      shapes.push_back(s);
      inShape = true;
      continue;
    }
    if (!inShape) continue;  // the font information line of a Unicode source
    for (const auto& tok : splitCommas(line)) {
      bool blank = tok.find_first_not_of(" \t") == std::string::npos;
      // Blank pieces are skipped; every other value keeps only its low byte, including any closing
      // 0 the source writes.
      if (!blank) shapes.back().bytes.push_back(static_cast<std::uint8_t>(shpNumber(tok) & 0xFF));
    }
  }
  return shapes;
}

// Locates each source shape in the compiled font, skips its NUL-terminated name and compares as
// many bytes as the source lists.
void compareWithSource(const fs::path& shp, const fs::path& shx) {
  auto shapes = parseShp(shp);
  ASSERT_GT(shapes.size(), 10u);
  OdShxFontPtr font = OdShxFontPtr::cast(loadFile(shx));
  ASSERT_TRUE(font);
  const auto& data = font->data();
  int compared = 0;
  for (const auto& s : shapes) {
    if (s.number == 0) continue;  // the font information
    const OdShxShapeEntry* e = font->findShape(static_cast<std::uint16_t>(s.number));
    ASSERT_NE(e, nullptr) << "shape " << s.number;
    std::size_t at = static_cast<std::size_t>(e->offset);
    while (at < data.size() && data[at] != 0) ++at;  // the name
    ++at;
    ASSERT_LE(at + s.bytes.size(), data.size());
    Bytes compiled(data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + s.bytes.size()));
    // Only used to report the index of the first differing byte in the failure message.
    auto diff = std::mismatch(compiled.begin(), compiled.end(), s.bytes.begin());
    EXPECT_EQ(compiled, s.bytes) << "shape " << s.number << " differs at byte " << (diff.first - compiled.begin());
    ++compared;
  }
  EXPECT_GT(compared, 10);
}

}  // namespace

// Each pair is an SHP source and the SHX compiled from it, one per font kind the loader reads.
TEST(ShxFixtures, DefinitionsMatchTheirSources) {
  NEED_FIXTURES();
  const fs::path src = shxDir() / "sources";
  compareWithSource(src / "nanguazhude_zsstdZtxt.shp", shxDir() / "shapes" / "zsstdZtxt.shx");
  compareWithSource(src / "ezdxf_iso3098.shp", shxDir() / "unifont" / "ezdxf_iso3098.shx");
  compareWithSource(src / "ezdxf_kst32b.shp", shxDir() / "unifont" / "ezdxf_kst32b.shx");
  compareWithSource(src / "nanguazhude_zsstdZtextBig.shp", shxDir() / "bigfont" / "zsstdZtextBig.shx");
}

TEST(ShxFixtures, InterpreterFollowsTheSource) {
  NEED_FIXTURES();
  // For shapes built only of pen codes, displacements and vector bytes, the advance is
  // the sum of the moves written in the source.
  const fs::path src = shxDir() / "sources";
  OdShxFontPtr font = OdShxFontPtr::cast(loadFile(shxDir() / "shapes" / "zsstdZtxt.shx"));
  int checked = 0;
  for (const auto& s : parseShp(src / "nanguazhude_zsstdZtxt.shp")) {
    if (s.number == 0) continue;
    double x = 0, y = 0;
    bool simple = true;
    // Direction table for vector bytes: the high nibble is the length and the low nibble picks one
    // of 16 directions, so 0x34 moves 3 units along (0, 1).
    static const double dirs[16][2] = {{1, 0},  {1, 0.5},   {1, 1},   {0.5, 1},   {0, 1},  {-0.5, 1},
                                       {-1, 1}, {-1, 0.5},  {-1, 0},  {-1, -0.5}, {-1, -1}, {-0.5, -1},
                                       {0, -1}, {0.5, -1},  {1, -1},  {1, -0.5}};
    for (std::size_t i = 0; i < s.bytes.size() && simple; ++i) {
      std::uint8_t b = s.bytes[i];
      if (b == 0) break;
      // Pen up and pen down do not move the current point.
      if (b == 1 || b == 2) continue;
      if (b == 8) {
        // Codes 8 take two signed bytes, so 0xFE adds -2.
        x += static_cast<std::int8_t>(s.bytes[i + 1]);
        y += static_cast<std::int8_t>(s.bytes[i + 2]);
        i += 2;
      } else if (b == 14) {
        // vertical only: skip the next command (a displacement or a vector here)
        if (s.bytes[i + 1] == 8) i += 3;
        else if (s.bytes[i + 1] >= 15) i += 1;
        else simple = false;
      } else if (b >= 15) {
        // For example 0x2A moves 2 units along (-1, -1), to (-2, -2).
        x += (b >> 4) * dirs[b & 15][0];
        y += (b >> 4) * dirs[b & 15][1];
      } else {
        // Any other command may depend on state this sum does not follow, so the shape is left out
        // of the check.
        simple = false;
      }
    }
    if (!simple) continue;
    OdGePoint2d adv;
    // Drawing without a sink only measures, and the advance is compared with the summed moves.
    font->drawCharacter(static_cast<std::uint16_t>(s.number), adv, nullptr, OdFontTextStyle());
    EXPECT_TRUE(near(adv, {x, y})) << "shape " << s.number;
    ++checked;
  }
  EXPECT_GT(checked, 30);
}
