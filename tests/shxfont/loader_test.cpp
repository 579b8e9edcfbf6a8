// Signatures, the three file layouts, built-in images and class registration.
#include "OdFontTable.h"
#include "ShxTestUtil.h"

using namespace shxtest;

namespace {

Bytes header(const std::string& text) { return Bytes(text.begin(), text.end()); }

unsigned kindOf(const Bytes& b, std::uint64_t* bodyAt = nullptr) {
  auto s = OdMemoryStream::createNew(b);
  unsigned k = detectShxKind(*s);
  if (bodyAt) *bodyAt = s->tell();
  return k;
}

}  // namespace

TEST(ShxLoader, SignatureTable) {
  struct Case {
    std::string text;
    unsigned kind;
  };
  const Case cases[] = {
      {"AutoCAD-86 shapes 1.1\r\n\x1a", 0x108},
      {"AutoCAD-86 shapes 1.0\r\n\x1a", 0x004},
      {"AutoCAD-86 unifont 1.0\r\n\x1a", 0x002},
      {"AutoCAD-86 bigfont 1.0\r\n\x1a", 0x001},
      {"some bigfont 1.0 text\x1a", 0x001},  // bigfont is tested before 1.0
      {"my own font 1.1 file\r\n\x1a", 0x008},
      {"My Own Font, version 2\r\n\x1a", 0},
      {"AutoCAD-86 SHAPES 1.1\r\n\x1a", 0x008},  // the test is case-sensitive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Bytes b = header(c.text);
    b.resize(64, 0);
    EXPECT_EQ(kindOf(b), c.kind);
  }
}

TEST(ShxLoader, SignatureLength) {
  // Byte 22 is Ctrl-Z: exactly 23 bytes.
  Bytes b = header("AutoCAD-86 shapes 1.0\r\x1a");
  b.resize(64, 'x');
  std::uint64_t at = 0;
  EXPECT_EQ(kindOf(b, &at), 0x004u);
  EXPECT_EQ(at, 23u);
  // No Ctrl-Z at all: 41 bytes are read and only bytes 0 to 39 are tested.
  Bytes longer(64, 'x');
  std::string text = "0123456789012345678901234567890123456781.1";  // "1.1" starts at index 39
  std::copy(text.begin(), text.end(), longer.begin());
  EXPECT_EQ(kindOf(longer, &at), 0u);
  EXPECT_EQ(at, 41u);
  longer[38] = '1';
  longer[39] = '.';
  longer[40] = '0';  // "1." then the dropped byte: still no hit
  EXPECT_EQ(kindOf(longer), 0u);
  // A Ctrl-Z before index 22 does not end the header.
  Bytes early = header("ab\x1a shapes 1.0 and more text\x1a");
  early.resize(64, 0);
  EXPECT_EQ(kindOf(early, &at), 0x004u);
  EXPECT_EQ(at, 29u);
  // Too short to hold a header.
  EXPECT_THROW(kindOf(header("short")), OdError);
  auto empty = OdMemoryStream::createNew();
  EXPECT_TRUE(createFontFromStream(*empty).isNull());
}

TEST(ShxLoader, NormalFileLayout) {
  OdShxFontPtr f = load(normalFont({info(9, 3, 2), {65, "A", {0x10}}, {66, "B", {0x20}}}));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->getFlags(), 0x004u);
  EXPECT_EQ(f->getAbove(), 9);
  EXPECT_EQ(f->getBelow(), 3);
  EXPECT_EQ(f->supportsVertical(), 1);
  EXPECT_EQ(f->getHeight(), 12);
  std::vector<std::uint16_t> numbers;
  EXPECT_EQ(f->getShapeNumbers(numbers), 3);
  EXPECT_EQ(numbers, (std::vector<std::uint16_t>{0, 65, 66}));
  EXPECT_EQ(f->shapeName(66), OdString("B"));
  EXPECT_EQ(f->shapeName(67), OdString());
  // 24 bytes of header, 6 of counts, 12 of index: the first definition starts at 42.
  EXPECT_EQ(f->shapes().at(0).offset, 42);
  EXPECT_EQ(f->shapes().at(65).offset, 42 + 9);
}

TEST(ShxLoader, SpecialSignPlacesBit) {
  std::vector<Def> both = {info(10, 2), {127, "", {0x10}}, {248, "", {0x10}}};
  EXPECT_EQ(load(normalFont(both, kShapes10))->getFlags(), 0x014u);
  EXPECT_EQ(load(normalFont(both, kShapes11))->getFlags(), 0x108u);
  std::vector<Def> one = {info(10, 2), {127, "", {0x10}}};
  EXPECT_EQ(load(normalFont(one, kShapes10))->getFlags(), 0x004u);
}

TEST(ShxLoader, DuplicateNumbersKeepTheFirstAndStillCount) {
  OdShxFontPtr f = load(normalFont({info(10, 2), {65, "first", {0x10}}, {65, "second", {0x20}}, {66, "B", {0x30}}}));
  EXPECT_EQ(f->shapeName(65), OdString("first"));
  EXPECT_EQ(f->shapeName(66), OdString("B"));
  EXPECT_EQ(f->shapes().size(), 3u);
}

TEST(ShxLoader, FontsWithoutInformation) {
  OdShxFontPtr plain = load(normalFont({{65, "", {0x10}}}));
  EXPECT_EQ(plain->getAbove(), 1);
  EXPECT_EQ(plain->getBelow(), 0);
  EXPECT_EQ(plain->modes(), 0);
  // A Unicode font whose first entry is not shape 0 ignores a later shape 0.
  OdShxFontPtr uni = load(unicodeFont({{65, "", {0x10}}, info(20, 5, 2)}));
  EXPECT_EQ(uni->getAbove(), 1);
  EXPECT_EQ(uni->getBelow(), 0);
  EXPECT_TRUE(uni->hasShape(0));
  // An information byte of 0 counts as none.
  OdShxFontPtr zero = load(normalFont({info(0, 4)}));
  EXPECT_EQ(zero->getAbove(), 1);
  EXPECT_EQ(zero->getBelow(), 0);
  // No entries at all.
  OdShxFontPtr empty = load(normalFont({}));
  EXPECT_TRUE(empty->shapes().empty());
  EXPECT_EQ(empty->getAbove(), 1);
}

TEST(ShxLoader, UnicodeLayout) {
  OdShxFontPtr f = load(unicodeFont({info(12, 4, 0), {0x4E2D, "zhong", {0x10}}, {65, "A", {0x20}}}));
  EXPECT_EQ(f->getFlags(), 0x002u);
  EXPECT_EQ(f->getAbove(), 12);
  EXPECT_EQ(f->getBelow(), 4);
  EXPECT_EQ(f->shapeName(0x4E2D), OdString("zhong"));
  EXPECT_EQ(f->shapeNumberByName(OdString("A")), 65);
}

TEST(ShxLoader, BigFontLayoutAndInformation) {
  struct Case {
    std::uint8_t info[5];
    int height, width, modes;
  };
  const Case cases[] = {
      {{0, 0, 2, 7, 0}, 8, 7, 2},     // b0 = 0 gives height 8; b1 = 0: modes b2, width b3
      {{12, 5, 2, 9, 0}, 12, 5, 2},   // b1 = 5: width 5, modes b2
      {{24, 0, 0, 24, 0}, 24, 24, 0},
  };
  for (const auto& c : cases) {
    BigFontSpec spec;
    std::copy(c.info, c.info + 5, spec.info);
    spec.ranges = {{0x81, 0x9F}, {0xE0, 0xFC}};
    spec.defs = {{0x8140, "one", {0x10}}, {0xE041, "two", {0x20}}};
    OdShxFontPtr f = load(bigFont(spec));
    auto* big = dynamic_cast<OdShxBigFont*>(f.get());
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->getFlags(), 0x001u);
    EXPECT_EQ(big->heightByte(), c.height);
    EXPECT_EQ(big->widthByte(), c.width);
    EXPECT_EQ(big->modes(), c.modes);
    EXPECT_EQ(big->getAbove(), c.height);
    EXPECT_EQ(big->getBelow(), 0);
    EXPECT_EQ(big->indexCount(), 2);
    EXPECT_EQ(big->dataStart(), big->indexStart() + 16);
    EXPECT_EQ(big->shapeName(0xE041), OdString("two"));
    // Escape ranges include their bounds.
    EXPECT_TRUE(big->isEscapeByte(0x81));
    EXPECT_TRUE(big->isEscapeByte(0x9F));
    EXPECT_TRUE(big->isEscapeByte(0xFC));
    EXPECT_FALSE(big->isEscapeByte(0xA0));
    EXPECT_FALSE(big->isEscapeByte(0x80));
  }
  BigFontSpec none;
  none.ranges.clear();
  none.defs = {{0x41, "", {0x10}}};
  auto* big = dynamic_cast<OdShxBigFont*>(load(bigFont(none)).get());
  ASSERT_NE(big, nullptr);
  EXPECT_FALSE(big->isEscapeByte(0x41));
}

TEST(ShxLoader, DamagedBigFontsFailCleanly) {
  BigFontSpec spec;
  spec.defs = {{0x8140, "", {0x10}}};
  Bytes good = bigFont(spec);
  std::size_t nAt = 24 + 2, rAt = 24 + 4, indexAt = 24 + 6 + 4;

  // The index ends at the end of the file: no data area.
  Bytes noData(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(indexAt + 8));
  EXPECT_THROW(load(noData), OdError_InvalidIndex);

  // Negative counts are a corrupt font.
  Bytes negN = good;
  negN[nAt + 1] = 0xFF;
  EXPECT_THROW(load(negN), OdError);
  Bytes negR = good;
  negR[rAt + 1] = 0x80;
  EXPECT_THROW(load(negR), OdError);

  // An index running past the end of the file.
  Bytes hugeN = good;
  hugeN[nAt] = 0xFF;
  hugeN[nAt + 1] = 0x7F;
  EXPECT_THROW(load(hugeN), OdError);

  // Offsets below the data start and above 2^31 load, and fail only when drawn.
  for (std::uint32_t offset : {0u, 5u, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(offset);
    Bytes bad = good;
    for (int i = 0; i < 4; ++i) bad[indexAt + 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(offset >> (8 * i));
    OdShxFontPtr f = load(bad);
    OdGePoint2d adv;
    EXPECT_THROW(f->drawCharacter(0x8140, adv, nullptr, OdFontTextStyle()), OdError_InvalidIndex);
    EXPECT_EQ(f->shapeName(0x8140), OdString());
    EXPECT_EQ(f->shapeNumberByName(OdString("x")), 0);
  }
}

TEST(ShxLoader, NegativeLengthsInNormalFonts) {
  // A length of -200 moves the next definition before the data: drawing it raises.
  Bytes f = normalFont({info(10, 2), {65, "", {0x10}}, {66, "", {0x10}}});
  std::size_t lengthOfA = 24 + 6 + 4 + 2;
  f[lengthOfA] = 0x38;
  f[lengthOfA + 1] = 0xFF;  // -200
  OdShxFontPtr font = load(f);
  OdGePoint2d adv;
  EXPECT_EQ(font->drawCharacter(65, adv, nullptr, OdFontTextStyle()), 0);
  EXPECT_THROW(font->drawCharacter(66, adv, nullptr, OdFontTextStyle()), OdError_InvalidIndex);
  EXPECT_EQ(font->shapeName(66), OdString());
  // In a Unicode font it moves the cursor before the data: a clean error, no wild read.
  Bytes u = unicodeFont({info(10, 2), {65, "", {0x10}}, {66, "", {0x10}}});
  u[42] = 0x38;  // the length of shape 65 (the header has 25 bytes)
  u[43] = 0xFF;
  EXPECT_THROW(load(u), OdError_InvalidIndex);
  // A length of -4 reads the same entry again and again; the count still ends the loop.
  Bytes again = unicodeFont({info(10, 2), {65, "", {0x10}}});
  again[25] = 0xFF;
  again[26] = 0xFF;
  again[42] = 0xFC;
  again[43] = 0xFF;
  EXPECT_TRUE(load(again)->hasShape(65));
}

TEST(ShxLoader, TruncatedNormalIndexRaises) {
  Bytes f = normalFont({info(10, 2), {65, "", {0x10}}});
  f.resize(24 + 6 + 2);
  EXPECT_THROW(load(f), OdError_InvalidIndex);
}

TEST(ShxLoader, BuiltinImages) {
  struct Case {
    int which, count;
    unsigned kind;
  };
  const Case cases[] = {{1, 100, 0x008}, {2, 103, 0x048}, {3, 1, 0x100}};
  OdFontTable table;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.which);
    OdFontPtr font = table.builtinFont(c.which);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getFlags(), c.kind);
    EXPECT_EQ(font->getAbove(), 21);
    EXPECT_EQ(font->getBelow(), 6);
    EXPECT_EQ(font->supportsVertical(), 1);
    std::vector<std::uint16_t> numbers;
    EXPECT_EQ(font->getShapeNumbers(numbers), c.count);
    // Every glyph runs cleanly, horizontally and vertically.
    for (std::uint16_t n : numbers) {
      if (n == 0) continue;  // code 0 only resets the scale
      for (unsigned flags : {0u, unsigned(OdFontTextStyle::kVertical)}) {
        OdFontTextStyle st;
        st.flags = flags;
        OdGePoint2d adv;
        RecordingSink sink;
        EXPECT_EQ(font->drawCharacter(n, adv, &sink, st), 0) << n;
      }
    }
  }
  OdFontPtr text = table.builtinFont(1);
  for (std::uint16_t n : {0, 10, 32, 65, 126, 256, 257, 258}) EXPECT_TRUE(text->hasShape(n)) << n;
  EXPECT_FALSE(text->hasShape(127));
  OdFontPtr signs = table.builtinFont(2);
  for (std::uint16_t n : {130, 131, 132}) EXPECT_TRUE(signs->hasShape(n)) << n;
  // The letters are real strokes, a space is only an advance, and text advances 18 units.
  RecordingSink sink;
  OdGePoint2d adv;
  text->drawCharacter('A', adv, &sink, OdFontTextStyle());
  EXPECT_FALSE(sink.polylines.empty());
  EXPECT_TRUE(near(adv, {18, 0}));
  sink.clear();
  text->drawCharacter(' ', adv, &sink, OdFontTextStyle());
  EXPECT_TRUE(sink.polylines.empty());
  sink.clear();
  table.builtinFont(3)->drawCharacter(' ', adv, &sink, OdFontTextStyle());
  EXPECT_TRUE(sink.polylines.empty());
  EXPECT_TRUE(near(adv, {18, 0}));
  EXPECT_TRUE(table.builtinFont(4).isNull());
}

TEST(ShxLoader, ClassRegistration) {
  EXPECT_THROW(odShxCreateObject("OdShxFont"), OdError);
  OdShxFont::registerClass();
  OdShxBigFont::registerClass();
  EXPECT_THROW(OdShxFont::registerClass(), OdError);
  OdFontPtr f = odShxCreateObject("OdShxBigFont");
  ASSERT_TRUE(f);
  EXPECT_NE(dynamic_cast<OdShxBigFont*>(f.get()), nullptr);
  EXPECT_EQ(f->getFlags(), 0u);
  EXPECT_EQ(f->getAbove(), 0);
  EXPECT_EQ(f->numRefs(), 1);
  OdShxFont::unregisterClass();
  OdShxBigFont::unregisterClass();
  EXPECT_THROW(OdShxFont::unregisterClass(), OdError);
  EXPECT_FALSE(odShxIsClassRegistered("OdShxFont"));
}
