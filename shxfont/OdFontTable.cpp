/*
 * Builds three shape-font images in memory from a table of stroke glyphs and loads each one into
 * an OdShxFont. compileGlyph turns the stroke notation of kGlyphs into shape byte code, and
 * textFontDefs gathers the numbered definitions. buildTextImage lays those definitions out as a
 * shapes 1.1 file, preceded by a (number, offset) index that loadBuiltinShxImage reads. The images
 * are built once, on the first call of image, and are kept for the rest of the run. Each
 * OdFontTable loads its own three fonts from streams on those bytes.
 */
#include "OdFontTable.h"

#include <cstring>
#include <string_view>

namespace {

// Our own stroke glyphs on a grid of 3 shape units: x 0..4, cap height 7, x-height 5,
// descenders to -2 (letters a, b for -1, -2). Each stroke is a run of two-character
// points; "Cxyr" is a circle of radius r about (x, y).
struct GlyphDef {
  std::uint16_t code;
  const char* strokes;
};

// A point is an x character and a y character. '-' is 0343, one stroke from grid (0,3) to (4,3),
// which compileGlyph places at shape units (3,9) to (15,9). A code missing from the table, such as
// the space, gets no strokes and only the advance.
constexpr GlyphDef kGlyphs[] = {
    {'!', "2723 2120"},
    {'"', "1715 3735"},
    {'#', "1017 3037 0242 0545"},
    {'$', "463717060514344341301001 2820"},
    {'%', "0047 0717160607 3141403031"},
    {'&', "4015162736350201102042"},
    {'\'', "2725"},
    {'(', "37151230"},
    {')', "17353210"},
    {'*', "2622 0543 0345"},
    {'+', "2521 0343"},
    {',', "21201a"},
    {'-', "0343"},
    {'.', "2120"},
    {'/', "0047"},
    {'0', "100106173746413010 0146"},
    {'1', "162720 1030"},
    {'2', "06173746440040"},
    {'3', "06173746453424 344341301001"},
    {'4', "30370242"},
    {'5', "4707043443413000"},
    {'6', "37170601103041433404"},
    {'7', "074710"},
    {'8', "14050617374645341403011030414334"},
    {'9', "43130406173746413010"},
    {':', "2524 2120"},
    {';', "2524 21201a"},
    {'<', "460340"},
    {'=', "0444 0242"},
    {'>', "064300"},
    {'?', "06173746452322 2120"},
    {'@', "3235151232 324246371706011040"},
    {'A', "0005274540 0343"},
    {'B', "00073746453404 3443413000"},
    {'C', "4637170601103041"},
    {'D', "00072745422000"},
    {'E', "47070040 0434"},
    {'F', "470700 0434"},
    {'G', "46371706011030414323"},
    {'H', "0007 4047 0444"},
    {'I', "1737 2720 1030"},
    {'J', "474130100102"},
    {'K', "0007 4703 1440"},
    {'L', "070040"},
    {'M', "0007244740"},
    {'N', "00074047"},
    {'O', "100106173746413010"},
    {'P', "00073746443303"},
    {'Q', "100106173746413010 2240"},
    {'R', "00073746443303 2340"},
    {'S', "463717060514344341301001"},
    {'T', "0747 2720"},
    {'U', "070110304147"},
    {'V', "072047"},
    {'W', "0710243047"},
    {'X', "0740 0047"},
    {'Y', "072447 2420"},
    {'Z', "07470040"},
    {'[', "37171030"},
    {'\\', "0740"},
    {']', "17373010"},
    {'^', "042744"},
    {'_', "0a4a"},
    {'`', "1726"},
    {'a', "15354440 43130201103041"},
    {'b', "07003041443505"},
    {'c', "451504011040"},
    {'d', "47401001041545"},
    {'e', "034344351504011040"},
    {'f', "10162747 0434"},
    {'g', "454a3b1b0a 41301001041545"},
    {'h', "0700 0415354440"},
    {'i', "2520 2726"},
    {'j', "353a2b1b0a 3736"},
    {'k', "0700 4502 1340"},
    {'l', "172720 1030"},
    {'m', "0005 04152420 24354440"},
    {'n', "0005 0415354440"},
    {'o', "100104153544413010"},
    {'p', "0b053544413000"},
    {'q', "4b451504011040"},
    {'r', "0005 032545"},
    {'s', "4515041332413000"},
    {'t', "17112040 0535"},
    {'u', "0501103041 4540"},
    {'v', "052045"},
    {'w', "0510233045"},
    {'x', "0540 0045"},
    {'y', "0520 451b0b"},
    {'z', "05450040"},
    {'{', "37262514232130"},
    {'|', "272b"},
    {'}', "17262534232110"},
    {'~', "03143344"},
};

// The three signs, used at 126, 96 and 110 in image 2, and as the named definitions 130-132 and
// 256-258.
constexpr const char* kDegree = "C261";
constexpr const char* kPlusMinus = "2622 0444 0040";
constexpr const char* kDiameter = "C232 0046";

constexpr int kUnit = 3;      // shape units per grid step
// Six grid steps: glyph x 0..4 is shifted right one step to 3..15 units, and one more step of
// space follows.
constexpr int kAdvance = 18;  // pen advance of every character
// Height above and below the baseline in shape units: 7 × 3 for the cap height and 2 × 3 for the
// deepest descender.
constexpr int kAbove = 21, kBelow = 6;
constexpr int kLineGap = 9;   // between characters of vertical text

// Digits stand for themselves, and 'a' and 'b' for -1 and -2; any other character falls to a
// negative value by the same rule.
int coord(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return -(c - 'a' + 1);
}

// Compiles the stroke notation into shape byte code (without the name).
std::vector<std::uint8_t> compileGlyph(std::string_view strokes) {
  std::vector<std::uint8_t> out;
  // Bytes are signed offsets, so each value must lie in -128..127; -21 is stored as 0xEB.
  auto push = [&](int v) { out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(v))); };
  int x = 0, y = 0;  // pen in shape units, relative to the character origin
  // Emits a pen movement only when the position changes, but always records the new position; the
  // pen is up here because each stroke and the opening prefix end with byte 2.
  auto moveTo = [&](int nx, int ny) {
    if (nx != x || ny != y) {
      push(8);
      push(nx - x);
      push(ny - y);
    }
    x = nx;
    y = ny;
  };
  // Vertical text: start at the top centre of the character cell.
  out.insert(out.end(), {2, 14, 8});
  push(-kAdvance / 2);
  push(-kAbove);
  // Splits the notation at spaces and skips runs of them; each remaining word is one stroke or one
  // circle.
  std::size_t i = 0;
  while (i < strokes.size()) {
    if (strokes[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t end = strokes.find(' ', i);
    if (end == std::string_view::npos) end = strokes.size();
    std::string_view s = strokes.substr(i, end - i);
    i = end;
    if (s[0] == 'C') {
      // For the degree sign C261 this gives centre (9, 18) and radius 3, so the pen first moves to
      // (12, 18), the circle's rightmost point, where octant 0 starts.
      int cx = kUnit * (coord(s[1]) + 1), cy = kUnit * coord(s[2]), r = kUnit * coord(s[3]);
      moveTo(cx + r, cy);
      out.insert(out.end(), {1, 10});
      push(r);
      push(0x00);  // start octant 0, eight octants: a full circle
      // A full circle ends where it began, so the x and y already set by moveTo stay right.
      out.push_back(2);
      continue;
    }
    // Each pair of characters is one point; a trailing odd character is dropped.
    std::vector<std::pair<int, int>> pts;
    for (std::size_t k = 0; k + 1 < s.size(); k += 2)
      pts.emplace_back(kUnit * (coord(s[k]) + 1), kUnit * coord(s[k + 1]));
    moveTo(pts[0].first, pts[0].second);
    out.push_back(1);
    // Two points take a single displacement; more points take a chain of displacements closed by
    // 0, 0.
    if (pts.size() == 2) {
      push(8);
      push(pts[1].first - x);
      push(pts[1].second - y);
    } else {
      push(9);
      for (std::size_t k = 1; k < pts.size(); ++k) {
        push(pts[k].first - pts[k - 1].first);
        push(pts[k].second - pts[k - 1].second);
      }
      push(0);
      push(0);
    }
    // The displacements ended at the last point, so the tracked pen moves there; the closing 2
    // lifts the pen for the next stroke.
    x = pts.back().first;
    y = pts.back().second;
    out.push_back(2);
  }
  // Back on the baseline at the advance, 18 units right of the origin. The vertical-only move of
  // (-9, -9) that follows, added to the opening (-9, -21), ends 30 units (kAbove + kLineGap) below
  // the top centre where the character started.
  moveTo(kAdvance, 0);
  out.insert(out.end(), {14, 8});
  push(-kAdvance / 2);
  push(-kLineGap);
  // Byte 0 ends the definition.
  out.push_back(0);
  return out;
}

struct Def {
  std::uint16_t number;
  std::vector<std::uint8_t> bytes;  // name, 0, byte code
};

// Prefixes the code with its name and the terminating 0; an empty name gives a lone 0.
Def makeDef(std::uint16_t number, std::string_view name, std::vector<std::uint8_t> code) {
  Def d{number, {}};
  d.bytes.assign(name.begin(), name.end());
  d.bytes.push_back(0);
  d.bytes.insert(d.bytes.end(), code.begin(), code.end());
  return d;
}

// Little-endian, the order in which readU16 and readU32 read them back.
void putU16(std::vector<std::uint8_t>& v, unsigned x) {
  v.push_back(static_cast<std::uint8_t>(x & 0xFF));
  v.push_back(static_cast<std::uint8_t>(x >> 8 & 0xFF));
}
void putU32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i) & 0xFF));
}

// A linear search of kGlyphs that gives an empty notation for codes the table lacks.
const char* strokesOf(std::uint16_t code) {
  for (const auto& g : kGlyphs)
    if (g.code == code) return g.strokes;
  return "";
}

// The definitions of image 1 or 2, in ascending number order.
std::vector<Def> textFontDefs(bool signsAt126) {
  // The order is info 0, line feed 10, 32..126, in image 2 also 130..132, then 256..258. That
  // makes 100 definitions for image 1 and 103 for image 2.
  std::vector<Def> defs;
  // Definition 0 carries the above, below and modes bytes followed by a 0 end, which is the layout
  // parseShapeIndex reads after an info name.
  defs.push_back(makeDef(0, "Zarvik built-in text font", {static_cast<std::uint8_t>(kAbove),
                                                          static_cast<std::uint8_t>(kBelow), 2, 0}));
  {
    // Line feed: pen up, then 30 units down (kAbove + kLineGap). In vertical text it adds a
    // further move of (36, 30), which sums to two advances to the right at the same height.
    std::vector<std::uint8_t> lf = {2, 8, 0, static_cast<std::uint8_t>(-(kAbove + kLineGap)), 14, 8,
                                    static_cast<std::uint8_t>(2 * kAdvance),
                                    static_cast<std::uint8_t>(kAbove + kLineGap), 0};
    defs.push_back(makeDef(10, "lf", lf));
  }
  for (std::uint16_t c = 32; c <= 126; ++c) {
    const char* strokes = strokesOf(c);
    // Image 2 puts the signs in place of three printable codes, so the usual glyphs for those
    // codes are not in that font.
    if (signsAt126 && c == 126) strokes = kDegree;
    if (signsAt126 && c == 96) strokes = kPlusMinus;
    if (signsAt126 && c == 110) strokes = kDiameter;
    defs.push_back(makeDef(c, "", compileGlyph(strokes)));
  }
  if (signsAt126) {
    defs.push_back(makeDef(130, "degree", compileGlyph(kDegree)));
    defs.push_back(makeDef(131, "plusminus", compileGlyph(kPlusMinus)));
    defs.push_back(makeDef(132, "diameter", compileGlyph(kDiameter)));
  }
  defs.push_back(makeDef(256, "degree", compileGlyph(kDegree)));
  defs.push_back(makeDef(257, "plusminus", compileGlyph(kPlusMinus)));
  defs.push_back(makeDef(258, "diameter", compileGlyph(kDiameter)));
  return defs;
}

// A complete "shapes 1.1" file of the definitions, and the image over it.
OdFontTable::Image buildTextImage(bool signsAt126) {
  // img.bytes holds count entries of a u16 number and a u32 offset, followed by the whole file.
  // The offsets are positions within that file, and loadBuiltinShxImage takes the file as the font
  // data, so the offsets index it directly.
  std::vector<Def> defs = textFontDefs(signsAt126);
  std::vector<std::uint8_t> file;
  // 24 characters; sizeof(sig) - 1 leaves out the array's trailing 0.
  const char sig[] = "AutoCAD-86 shapes 1.1\r\n\x1a";
  file.insert(file.end(), sig, sig + sizeof(sig) - 1);
  // The header's first number skips info definition 0: it is 10 in both images, and the last is
  // 258.
  putU16(file, defs[1].number);
  putU16(file, defs.back().number);
  putU16(file, static_cast<unsigned>(defs.size()));
  // An index of (number, byte length) pairs, as parseShapeIndex reads one from a file.
  for (const auto& d : defs) {
    putU16(file, d.number);
    putU16(file, static_cast<unsigned>(d.bytes.size()));
  }
  std::vector<std::uint32_t> offsets;
  for (const auto& d : defs) {
    // Position of each definition's name within the file.
    offsets.push_back(static_cast<std::uint32_t>(file.size()));
    file.insert(file.end(), d.bytes.begin(), d.bytes.end());
  }
  OdFontTable::Image img;
  for (std::size_t k = 0; k < defs.size(); ++k) {
    putU16(img.bytes, defs[k].number);
    putU32(img.bytes, offsets[k]);
  }
  img.bytes.insert(img.bytes.end(), file.begin(), file.end());
  img.count = static_cast<int>(defs.size());
  img.dataBytes = static_cast<std::uint32_t>(file.size());
  img.above = kAbove;
  img.below = kBelow;
  img.modes = 2;
  img.kind = signsAt126 ? (OdFontKind::kShapes11 | OdFontKind::kSpecialAt126) : OdFontKind::kShapes11;
  return img;
}

// A font with one definition, the space at 32. Offset 0 points at its empty name, and the pen
// moves 18 units right without drawing. It has no info definition, so its above and below come
// only from these fields.
OdFontTable::Image buildBlankImage() {
  OdFontTable::Image img;
  putU16(img.bytes, 32);
  putU32(img.bytes, 0);
  const std::uint8_t blank[] = {0, 2, 8, kAdvance, 0, 0};  // empty name, pen up, move, end
  img.bytes.insert(img.bytes.end(), blank, blank + sizeof(blank));
  img.count = 1;
  img.dataBytes = sizeof(blank);
  img.above = kAbove;
  img.below = kBelow;
  img.modes = 2;
  img.kind = OdFontKind::kShapes11Header;
  return img;
}

}  // namespace

const OdFontTable::Image& OdFontTable::image(int which) {
  // Built on the first call and kept; every later call and every OdFontTable reads these same
  // bytes.
  static const Image images[3] = {buildTextImage(false), buildTextImage(true), buildBlankImage()};
  // Unlike builtinFont, an out-of-range number throws here.
  if (which < 1 || which > 3) throw OdError_InvalidIndex("no such built-in font");
  return images[which - 1];
}

OdFontTable::OdFontTable() {
  for (int i = 1; i <= 3; ++i) {
    const Image& img = image(i);
    // loadBuiltinShxImage copies the data part into the font's own buffer, so the stream is needed
    // only during the load.
    auto stream = OdMemoryStream::createView(img.bytes.data(), img.bytes.size());
    OdShxFontPtr font(new OdShxFont);
    loadBuiltinShxImage(*font, *stream, img.count, img.dataBytes, img.above, img.below, img.modes, img.kind);
    m_fonts[static_cast<std::size_t>(i - 1)] = font;
  }
}

OdFontPtr OdFontTable::builtinFont(int which) const {
  // 0, 4 and negative numbers give a null pointer rather than an exception.
  if (which < 1 || which > 3) return {};
  return m_fonts[static_cast<std::size_t>(which - 1)];
}
