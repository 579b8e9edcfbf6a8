#pragma once
// Compiled shape fonts (SHX): normal shape files, Unicode shape fonts and big fonts.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "OdFont.h"

// The strokes of one character in shape units, origin at the shape's start point.
struct OdShxGlyph {
  struct Arc {
    OdGePoint2d start, middle, end;
  };
  struct Circle {
    OdGePoint2d centre;
    double radius = 0;
  };
  bool valid = false;
  OdGePoint2d advance;
  OdGePoint2d extentsMin, extentsMax;
  std::vector<OdGePoint3d> points;  // all polylines back to back
  std::vector<int> counts;          // point count of each polyline
  std::vector<Arc> arcs;
  std::vector<Circle> circles;

  void clearStrokes() {
    points.clear();
    counts.clear();
    arcs.clear();
    circles.clear();
  }
  bool hasStrokes() const { return !counts.empty() || !arcs.empty() || !circles.empty(); }
};

// One entry of the shape table: where the definition starts and its glyph cache.
struct OdShxShapeEntry {
  // Position in the font's data of the definition's first byte (its name). May lie outside
  // the data for a damaged font; every read checks.
  std::int64_t offset = 0;
  // Five records (horizontal, horizontal measure, vertical, vertical measure, scaled),
  // allocated on first use so that big fonts with thousands of shapes stay small.
  mutable std::unique_ptr<std::array<OdShxGlyph, 5>> glyphs;
};

class OdShxShapeInterpreter;

class OdShxFont : public OdFont {
 public:
  enum { kLoadFailed = 55, kNoGlyph = 29 };
  // Font files larger than this are refused rather than read into memory.
  static constexpr std::uint64_t kMaxFileSize = 64u << 20;

  OdShxFont();
  ~OdShxFont() override;

  // ---- OdFont ----
  int load(OdStreamBuf& stream) override;
  int drawCharacter(std::uint16_t code, OdGePoint2d& advance, OdFontGeometrySink* sink,
                    const OdFontTextStyle& style) override;
  int drawCharacterInContext(std::uint16_t code, OdGePoint2d& advance, OdFontDrawContext* context,
                             const OdFontTextStyle& style) override;
  double getAbove() const override { return m_above; }
  double getBelow() const override { return m_below; }
  int getShapeNumbers(std::vector<std::uint16_t>& numbers) const override;
  bool hasShape(std::uint16_t code) const override;
  bool isShapeFont() const override { return true; }
  void getCharacterBox(std::uint16_t code, OdGePoint2d& advance, OdGePoint3d* overline, OdGePoint3d* underline,
                       const OdFontTextStyle& style) override;
  int supportsVertical() const override { return (m_modes & 2) ? 1 : 0; }
  OdString shapeName(std::uint16_t code) const override;
  std::uint16_t shapeNumberByName(const OdString& name) const override;

  // ---- loading ----
  // Parses the body of a normal or Unicode font from data, starting at cursor.
  bool parseShapeIndex(std::int64_t cursor);

  // ---- state read by the interpreter, the services and tests ----
  // The entry of a code, looked up under the font's lock; null when missing.
  const OdShxShapeEntry* findShape(std::uint16_t code) const;
  const std::vector<std::uint8_t>& data() const { return *m_data; }
  const std::map<std::uint16_t, OdShxShapeEntry>& shapes() const { return m_shapes; }
  std::uint8_t modes() const { return m_modes; }
  std::uint8_t heightByte() const { return m_heightByte; }
  std::uint8_t widthByte() const { return m_widthByte; }
  double carriedScaleX() const { return m_carriedScaleX; }
  double carriedScaleY() const { return m_carriedScaleY; }
  OdFont* companion() const { return m_companion.get(); }
  void setCompanion(const OdFontPtr& font) { m_companion = font; }

  // Finds or builds the glyph record of a code (the code itself, else '?'); null when
  // neither exists. Code 0 resets the carried scale and gives null.
  OdShxGlyph* buildGlyph(std::uint16_t code, const OdFontTextStyle& style, bool reuseMeasure);

  // Counts byte-code runs (tests check that the glyph cache spares them).
  int runCount() const { return m_runCount; }

 protected:
  friend int loadBuiltinShxImage(OdShxFont& font, OdStreamBuf& stream, int count, std::uint32_t dataBytes,
                                 double above, double below, std::uint8_t modes, unsigned kind);
  void insertShape(std::uint16_t number, std::int64_t offset);
  void readAllData(OdStreamBuf& stream, std::uint64_t from);
  // Copies the loaded content (shapes without glyphs, shared data) into another font.
  void copyLoadedTo(OdShxFont& other) const;

  mutable std::mutex m_lock;  // guards shape-table lookups only
  std::uint16_t m_first = 0;
  std::uint16_t m_last = 0;
  OdFontPtr m_companion;
  std::shared_ptr<const std::vector<std::uint8_t>> m_data;
  std::map<std::uint16_t, OdShxShapeEntry> m_shapes;
  double m_above = 0;
  double m_below = 0;
  std::uint8_t m_modes = 0;
  std::uint8_t m_heightByte = 0;
  std::uint8_t m_widthByte = 0;
  double m_carriedScaleX = 1.0;
  double m_carriedScaleY = 1.0;
  int m_runCount = 0;

 public:
  static void registerClass();
  static void unregisterClass();
};
using OdShxFontPtr = OdSmartPtr<OdShxFont>;

class OdShxBigFont : public OdShxFont {
 public:
  struct EscapeRange {
    std::uint16_t first = 0, last = 0;
  };
  int load(OdStreamBuf& stream) override;
  void readBigFontHeader(OdStreamBuf& stream);
  void readBigFontIndex(OdStreamBuf& stream);
  bool isEscapeByte(std::uint16_t code) const;

  std::uint16_t headerWord() const { return m_headerWord; }
  int indexCount() const { return m_indexCount; }
  std::int64_t indexStart() const { return m_indexStart; }
  std::int64_t dataStart() const { return m_dataStart; }
  const std::vector<EscapeRange>& escapeRanges() const { return m_escapeRanges; }
  const OdString& fileName() const { return m_fileName; }
  void setFileName(const OdString& name) { m_fileName = name; }

  // A new big font with the same loaded content (data shared, glyph caches fresh), so that
  // each pairing with a normal font keeps companion strokes of its own.
  OdSmartPtr<OdShxBigFont> cloneLoaded() const;

  static void registerClass();
  static void unregisterClass();

 private:
  std::uint16_t m_headerWord = 0;
  std::int16_t m_indexCount = 0;
  std::int64_t m_indexStart = 0;
  std::int64_t m_dataStart = 0;
  std::vector<EscapeRange> m_escapeRanges;
  OdString m_fileName;
};
using OdShxBigFontPtr = OdSmartPtr<OdShxBigFont>;

// The kind word from a file's signature line; leaves the stream right after it.
unsigned detectShxKind(OdStreamBuf& stream);
// A new loaded font, or null when the stream does not hold a shape font. Errors raised
// while loading pass to the caller.
OdFontPtr createFontFromStream(OdStreamBuf& stream);
// Loads a built-in image: count x (number u16, offset u32), then dataBytes of data.
int loadBuiltinShxImage(OdShxFont& font, OdStreamBuf& stream, int count, std::uint32_t dataBytes, double above,
                        double below, std::uint8_t modes, unsigned kind);

// Creates an object of a registered class by name ("OdShxFont", "OdShxBigFont");
// an unregistered name raises OdError(eKeyNotFound).
OdFontPtr odShxCreateObject(const char* className);
// Whether a class is registered.
bool odShxIsClassRegistered(const char* className);

// The degree, plus-minus and diameter signs in a font of the given kind word.
enum class OdShxSpecial { kDegree, kPlusMinus, kDiameter };
// The font code of a special sign by the kind word's table; 0 when the font has no place for it.
std::uint16_t odShxSpecialCode(unsigned kind, OdShxSpecial which);
