/*
 * Loads shape fonts from a stream and draws their characters. createFontFromStream reads the
 * signature with detectShxKind and creates an OdShxBigFont for big fonts, or an OdShxFont for any
 * other recognised kind. load copies the font bytes into a shared buffer and maps each shape
 * number to the offset of its definition in that buffer. buildGlyph runs OdShxShapeInterpreter on
 * a definition and caches the result per shape in one of five slots, which the drawing and box
 * methods turn into advances and sink calls. A scale left by one shape carries into the next
 * character until code 0 resets it, and a mutex-guarded registry creates either class by name.
 */
#include "OdShxFont.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "OdCodePage.h"
#include "OdShxShapeInterpreter.h"

namespace {

// Bounded reads over a font's loaded bytes.
class DataCursor {
 public:
  // A read at a negative position, or at or past the end, throws OdError_InvalidIndex, so a
  // damaged offset fails instead of reading outside the buffer.
  DataCursor(const std::vector<std::uint8_t>& d, std::int64_t pos) : m_d(d), m_pos(pos) {}
  std::uint8_t byte() {
    if (m_pos < 0 || m_pos >= static_cast<std::int64_t>(m_d.size()))
      throw OdError_InvalidIndex("font data read out of range");
    return m_d[static_cast<std::size_t>(m_pos++)];
  }
  // Little-endian: the first byte is the low one.
  std::uint16_t u16() {
    std::uint16_t lo = byte();
    return static_cast<std::uint16_t>(lo | byte() << 8);
  }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::int64_t pos() const { return m_pos; }
  void seek(std::int64_t p) { m_pos = p; }
  // Stops after the terminating 0; a name without one throws at the end of the data.
  void skipName() {
    while (byte() != 0) {
    }
  }

 private:
  const std::vector<std::uint8_t>& m_d;
  std::int64_t m_pos;
};

// Little-endian reads taken straight from the stream, used before the data is in a buffer.
std::uint16_t readU16(OdStreamBuf& s) {
  std::uint8_t b[2];
  s.getBytes(b, 2);
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}
std::uint32_t readU32(OdStreamBuf& s) {
  std::uint8_t b[4];
  s.getBytes(b, 4);
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// A value within 1e-10 of 1 counts as one; NaN counts as differing, because the comparison is
// false.
bool differsFromOne(double v) { return !(std::fabs(v - 1.0) <= 1e-10); }

// Class registry of the two font classes.
struct ClassInfo {
  std::string parent;
  std::function<OdFontPtr()> create;
};
std::mutex& registryLock() {
  static std::mutex m;
  return m;
}
std::map<std::string, ClassInfo>& registry() {
  static std::map<std::string, ClassInfo> r;
  return r;
}
// A second registration of the same name throws eDuplicateKey and leaves the first one in place.
void registerOne(const char* name, const char* parent, std::function<OdFontPtr()> create) {
  std::lock_guard<std::mutex> g(registryLock());
  if (!registry().emplace(name, ClassInfo{parent, std::move(create)}).second)
    throw OdError(eDuplicateKey, std::string("class already registered: ") + name);
}
// Removing a name that is not registered throws eKeyNotFound.
void unregisterOne(const char* name) {
  std::lock_guard<std::mutex> g(registryLock());
  if (registry().erase(name) == 0) throw OdError(eKeyNotFound, std::string("class not registered: ") + name);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Signature and creation

unsigned detectShxKind(OdStreamBuf& stream) {
  // At most 40 signature bytes are kept, plus the terminating 0.
  char text[44] = {};
  stream.seek(0, OdDb::kSeekFromStart);
  stream.getBytes(text, 23);
  int end = 23;  // index of the terminating 0
  // Take the signature that buildTextImage writes: 24 characters ending in \r\n and 0x1A. Byte 22
  // is '\n', so the loop reads byte 23, finds 0x1A there and ends the text at 24. The stream is
  // left just after the signature.
  if (static_cast<std::uint8_t>(text[22]) != 0x1A) {
    for (int i = 23;; ++i) {
      text[i] = static_cast<char>(stream.getByte());
      // Index 40 is the last byte read; the terminator then overwrites it.
      if (i == 40) {
        end = 40;
        break;
      }
      if (static_cast<std::uint8_t>(text[i]) == 0x1A) {
        end = i + 1;
        break;
      }
    }
  }
  text[end] = 0;
  // strlen also stops at a 0 inside the signature.
  std::string_view t(text, std::strlen(text));
  // The order matters: big-font and unifont signatures also contain "1.0", so the specific tests
  // come before the bare version tests. A result of 0 means the stream is not a recognised shape
  // font.
  if (t.find("bigfont") != std::string_view::npos) return OdFontKind::kBigFont;
  if (t.find("unifont 1.0") != std::string_view::npos) return OdFontKind::kUnicode;
  if (t.find("shapes 1.1") != std::string_view::npos) return OdFontKind::kShapes11 | OdFontKind::kShapes11Header;
  if (t.find("1.0") != std::string_view::npos) return OdFontKind::kShapes10;
  if (t.find("1.1") != std::string_view::npos) return OdFontKind::kShapes11;
  return 0;
}

// Null for an unknown signature or when reading the signature throws OdError; exceptions from load
// itself reach the caller.
OdFontPtr createFontFromStream(OdStreamBuf& stream) {
  unsigned kind = 0;
  try {
    kind = detectShxKind(stream);
  } catch (const OdError&) {
    kind = 0;
  }
  if (kind == 0) return {};
  // Only big fonts get OdShxBigFont; every other recognised kind, unifont included, loads as
  // OdShxFont.
  OdSmartPtr<OdShxFont> font = (kind & OdFontKind::kBigFont) ? OdSmartPtr<OdShxFont>(new OdShxBigFont)
                                                             : OdSmartPtr<OdShxFont>(new OdShxFont);
  font->load(stream);
  return font;
}

// ---------------------------------------------------------------------------------------
// Loading

OdShxFont::OdShxFont() : m_data(std::make_shared<std::vector<std::uint8_t>>()) {}
OdShxFont::~OdShxFont() = default;

// Offsets are stored as given; parseShapeIndex adds the index end to them afterwards.
void OdShxFont::insertShape(std::uint16_t number, std::int64_t offset) {
  auto [it, inserted] = m_shapes.try_emplace(number);
  if (inserted) it->second.offset = offset;  // a repeated number keeps its first entry
}

// Throws before touching m_data when the file exceeds kMaxFileSize or from lies past the end, so a
// rejected file leaves the earlier buffer in place. A from equal to the length gives an empty
// buffer.
void OdShxFont::readAllData(OdStreamBuf& stream, std::uint64_t from) {
  std::uint64_t len = stream.length();
  if (len > kMaxFileSize) throw OdError(eFileCorrupted, "font file too large");
  if (from > len) throw OdError_InvalidIndex("font data start beyond the end of the file");
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(len - from));
  stream.seek(static_cast<std::int64_t>(from), OdDb::kSeekFromStart);
  if (!bytes->empty()) stream.getBytes(bytes->data(), bytes->size());
  m_data = std::move(bytes);
}

int OdShxFont::load(OdStreamBuf& stream) {
  stream.seek(0, OdDb::kSeekFromStart);
  // After a recognised signature, tell() is the body offset. The whole file is then buffered from
  // byte 0, which makes every offset an absolute file position.
  m_kind = detectShxKind(stream);
  if (m_kind == 0) return kLoadFailed;
  std::uint64_t body = stream.tell();
  readAllData(stream, 0);
  return parseShapeIndex(static_cast<std::int64_t>(body)) ? 0 : kLoadFailed;
}

bool OdShxFont::parseShapeIndex(std::int64_t start) {
  DataCursor cur(*m_data, start);
  bool haveInfo = false;
  std::int64_t info = 0;
  double aboveBefore = m_above;
  if (!(m_kind & OdFontKind::kUnicode)) {
    // The header holds the first number, the last number and the entry count, followed by count
    // pairs of number and signed length.
    m_first = cur.u16();
    m_last = cur.u16();
    unsigned count = cur.u16();
    // Each definition starts where the previous one ended: lengths 5, 7 and 4 give offsets 0, 5
    // and 12 before base is added.
    std::int64_t running = 0;
    int specials = 0;
    for (unsigned i = 0; i < count; ++i) {
      std::uint16_t number = cur.u16();
      std::int16_t length = cur.i16();
      if (number == 0) {
        haveInfo = true;
        info = running;
      }
      // Exactly two entries numbered 127 or 248 mark the sign set at 248, except in fonts whose
      // signature said "shapes 1.1".
      if (number == 127 || number == 248) ++specials;
      insertShape(number, running);
      running += length;
    }
    if (specials == 2 && !(m_kind & OdFontKind::kShapes11Header)) m_kind |= OdFontKind::kSpecialAt248;
    // Definitions follow the index, so the index end is added to every offset: with the body at 24
    // and 100 entries, base is 24 + 6 + 400 = 430.
    std::int64_t base = cur.pos();
    for (auto& [number, entry] : m_shapes) entry.offset += base;
    if (haveInfo) info += base;
  } else {
    // In a unifont, each entry's number and length are followed at once by its definition. The
    // offset is therefore 4 past the entry start, and the cursor jumps over the definition. Only a
    // first entry numbered 0 supplies the info.
    unsigned count = cur.u16();
    for (unsigned i = 0; i < count; ++i) {
      std::int64_t entryStart = cur.pos();
      std::uint16_t number = cur.u16();
      std::int16_t length = cur.i16();
      std::int64_t offset = entryStart + 4;
      insertShape(number, offset);
      if (i == 0 && number == 0) {
        haveInfo = true;
        info = offset;
      }
      cur.seek(offset + length);
    }
  }
  if (haveInfo) {
    // The info definition's name is followed by its above, below and modes bytes.
    cur.seek(info);
    cur.skipName();
    m_above = cur.byte();
    m_below = cur.byte();
    m_modes = cur.byte();
  }
  // A zero height becomes 1, with nothing below the baseline.
  if (m_above == 0) {
    m_above = 1;
    m_below = 0;
  }
  // Fails only when no info definition was found and the height was already non-zero before
  // parsing.
  return haveInfo || aboveBefore == 0;
}

// Reads the image that OdFontTable builds: count pairs of a u16 number and a u32 offset, then
// dataBytes of font data, which the offsets index from its first byte. m_first and m_last are not
// set, and the result is always 0.
int loadBuiltinShxImage(OdShxFont& font, OdStreamBuf& stream, int count, std::uint32_t dataBytes, double above,
                        double below, std::uint8_t modes, unsigned kind) {
  for (int i = 0; i < count; ++i) {
    std::uint16_t number = readU16(stream);
    std::uint32_t offset = readU32(stream);
    font.insertShape(number, offset);
  }
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(dataBytes);
  if (dataBytes) stream.getBytes(bytes->data(), dataBytes);
  font.m_data = std::move(bytes);
  font.m_above = above;
  font.m_below = below;
  font.m_modes = modes;
  font.m_kind = kind;
  return 0;
}

// The copy shares the loaded byte buffer and takes every shape offset but none of the cached
// glyphs, so it builds its own. Entries the copy already had keep their caches but get the new
// offset.
void OdShxFont::copyLoadedTo(OdShxFont& other) const {
  other.m_kind = m_kind;
  other.m_first = m_first;
  other.m_last = m_last;
  other.m_data = m_data;
  for (const auto& [number, entry] : m_shapes) other.m_shapes.try_emplace(number).first->second.offset = entry.offset;
  other.m_above = m_above;
  other.m_below = m_below;
  other.m_modes = m_modes;
  other.m_heightByte = m_heightByte;
  other.m_widthByte = m_widthByte;
}

// Detection leaves the stream after the signature, where the header begins. After
// readBigFontIndex, m_data starts at the first definition, the info one, whose name is skipped.
// The five bytes after the name must exist, or the cursor throws.
int OdShxBigFont::load(OdStreamBuf& stream) {
  stream.seek(0, OdDb::kSeekFromStart);
  m_kind = detectShxKind(stream);
  readBigFontHeader(stream);
  readBigFontIndex(stream);
  DataCursor cur(*m_data, 0);
  cur.skipName();
  std::uint8_t b[5];
  for (auto& x : b) x = cur.byte();
  // A zero height byte falls back to 8.
  m_heightByte = b[0] ? b[0] : 8;
  // If the second byte is non-zero it is the width and the third is the modes; otherwise the third
  // is the modes and the fourth the width.
  if (b[1] != 0) {
    m_widthByte = b[1];
    m_modes = b[2];
  } else {
    m_modes = b[2];
    m_widthByte = b[3];
  }
  // A big font's height byte becomes its height above the baseline.
  m_above = m_heightByte;
  return 0;
}

void OdShxBigFont::readBigFontHeader(OdStreamBuf& stream) {
  // After the signature come a header word, the index count and the number of escape ranges; each
  // range is a pair of first and last codes.
  m_headerWord = readU16(stream);
  m_indexCount = static_cast<std::int16_t>(readU16(stream));
  std::int16_t ranges = static_cast<std::int16_t>(readU16(stream));
  // The counts are read as signed values, so a count above 32767 appears negative and is rejected.
  if (m_indexCount < 0 || ranges < 0) throw OdError(eFileCorrupted, "big font with a negative count");
  m_escapeRanges.resize(static_cast<std::size_t>(ranges));
  for (auto& r : m_escapeRanges) {
    r.first = readU16(stream);
    r.last = readU16(stream);
  }
}

void OdShxBigFont::readBigFontIndex(OdStreamBuf& stream) {
  // Index entries are 8 bytes each, with the number in bytes 0-1 and the offset in bytes 4-7. With
  // 3 entries starting at 30, the data starts at 54, and a file offset of 60 is stored as 6, its
  // position in m_data.
  m_indexStart = static_cast<std::int64_t>(stream.tell());
  m_dataStart = m_indexStart + 8 * static_cast<std::int64_t>(m_indexCount);
  std::int64_t length = static_cast<std::int64_t>(stream.length());
  if (length > static_cast<std::int64_t>(kMaxFileSize)) throw OdError(eFileCorrupted, "font file too large");
  if (m_indexCount > 0) {
    // Checked before the read, so a count that would run the index past the file's end throws.
    if (m_dataStart > length) throw OdError_InvalidIndex("big font index runs past the end of the file");
    std::vector<std::uint8_t> index(static_cast<std::size_t>(8 * m_indexCount));
    stream.getBytes(index.data(), index.size());
    for (std::size_t i = 0; i < index.size(); i += 8) {
      std::uint16_t number = static_cast<std::uint16_t>(index[i] | index[i + 1] << 8);
      std::uint32_t offset = static_cast<std::uint32_t>(index[i + 4]) | static_cast<std::uint32_t>(index[i + 5]) << 8 |
                             static_cast<std::uint32_t>(index[i + 6]) << 16 |
                             static_cast<std::uint32_t>(index[i + 7]) << 24;
      // An offset that points before the data start becomes negative, and DataCursor rejects it
      // when it is read.
      insertShape(number, static_cast<std::int64_t>(offset) - m_dataStart);
    }
  }
  // Everything from the data start to the end of the file is buffered; an empty or missing data
  // part throws.
  std::int64_t size = length - m_dataStart;
  if (size <= 0) throw OdError_InvalidIndex("big font without data");
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(size));
  stream.seek(m_dataStart, OdDb::kSeekFromStart);
  stream.getBytes(bytes->data(), bytes->size());
  m_data = std::move(bytes);
}

// Ranges include both ends; with no ranges, no code is an escape byte.
bool OdShxBigFont::isEscapeByte(std::uint16_t code) const {
  for (const auto& r : m_escapeRanges)
    if (r.first <= code && code <= r.last) return true;
  return false;
}

// The clone shares the byte buffer and copies the big-font index fields, so it needs no stream.
OdSmartPtr<OdShxBigFont> OdShxBigFont::cloneLoaded() const {
  OdSmartPtr<OdShxBigFont> copy(new OdShxBigFont);
  copyLoadedTo(*copy);
  copy->m_headerWord = m_headerWord;
  copy->m_indexCount = m_indexCount;
  copy->m_indexStart = m_indexStart;
  copy->m_dataStart = m_dataStart;
  copy->m_escapeRanges = m_escapeRanges;
  copy->m_fileName = m_fileName;
  return copy;
}

// ---------------------------------------------------------------------------------------
// Registration

void OdShxFont::registerClass() {
  // Registering either class twice throws; OdShxBigFont names OdShxFont as its parent.
  registerOne("OdShxFont", "OdFont", [] { return OdFontPtr(new OdShxFont); });
}
void OdShxFont::unregisterClass() { unregisterOne("OdShxFont"); }
void OdShxBigFont::registerClass() {
  registerOne("OdShxBigFont", "OdShxFont", [] { return OdFontPtr(new OdShxBigFont); });
}
void OdShxBigFont::unregisterClass() { unregisterOne("OdShxBigFont"); }

// The factory is copied out and called after the lock is released, so a factory that itself uses
// the registry does not block. An unknown name throws eKeyNotFound.
OdFontPtr odShxCreateObject(const char* className) {
  std::function<OdFontPtr()> create;
  {
    std::lock_guard<std::mutex> g(registryLock());
    auto it = registry().find(className);
    if (it == registry().end()) throw OdError(eKeyNotFound, std::string("class not registered: ") + className);
    create = it->second.create;
  }
  return create();
}

bool odShxIsClassRegistered(const char* className) {
  std::lock_guard<std::mutex> g(registryLock());
  return registry().count(className) != 0;
}

// ---------------------------------------------------------------------------------------
// Glyphs and font operations

const OdShxShapeEntry* OdShxFont::findShape(std::uint16_t code) const {
  std::lock_guard<std::mutex> g(m_lock);
  auto it = m_shapes.find(code);
  return it == m_shapes.end() ? nullptr : &it->second;
}

bool OdShxFont::hasShape(std::uint16_t code) const { return findShape(code) != nullptr; }

// Replaces the vector's contents and returns the number of shapes.
int OdShxFont::getShapeNumbers(std::vector<std::uint16_t>& numbers) const {
  numbers.clear();
  numbers.reserve(m_shapes.size());
  for (const auto& kv : m_shapes) numbers.push_back(kv.first);
  return static_cast<int>(numbers.size());
}

OdShxGlyph* OdShxFont::buildGlyph(std::uint16_t code, const OdFontTextStyle& style, bool reuseMeasure) {
  // Code 0 draws nothing but ends any scale carried over from earlier shapes.
  if (code == 0) {
    m_carriedScaleX = m_carriedScaleY = 1.0;
    return nullptr;
  }
  std::uint16_t found = code;
  const OdShxShapeEntry* entry = findShape(code);
  // A missing code is drawn as '?'; the result is null only when the font lacks '?' too.
  if (!entry) {
    found = '?';
    entry = findShape(found);
    if (!entry) return nullptr;
  }
  unsigned flags = style.flags & 0xFF;
  bool measure = (flags & OdFontTextStyle::kMeasureOnly) != 0;
  // Cache slots: 0 horizontal drawing, 1 horizontal measuring, 2 vertical drawing, 3 vertical
  // measuring, and 4 any glyph under a carried scale other than 1. Vertical measuring, for
  // example, gives 2 + 1 = 3.
  int index = (flags & OdFontTextStyle::kVertical) ? 2 + (measure ? 1 : 0) : (measure ? 1 : 0);
  if (differsFromOne(m_carriedScaleX) || differsFromOne(m_carriedScaleY)) index = 4;
  // The five slots are created on the first use of a shape.
  if (!entry->glyphs) entry->glyphs = std::make_unique<std::array<OdShxGlyph, 5>>();
  OdShxGlyph& rec = (*entry->glyphs)[static_cast<std::size_t>(index)];
  // A valid cached glyph is returned unless it sits in slot 4, and a measured one only when
  // reuseMeasure allows. Otherwise the slot is rebuilt in place, so an earlier pointer to it now
  // sees the new strokes.
  if (index != 4 && rec.valid && (!measure || reuseMeasure)) return &rec;

  rec.clearStrokes();
  OdShxShapeInterpreter ctx;
  ctx.data = m_data.get();
  ctx.measureOnly = measure;
  ctx.style = style;
  ctx.kind = m_kind;
  ctx.scaleX = m_carriedScaleX;
  ctx.scaleY = m_carriedScaleY;
  ctx.outputOn = true;
  // When measuring, the interpreter gets no glyph, so no strokes are stored.
  if (!measure) {
    ctx.glyph = &rec;
    ctx.hasGlyph = true;
  }
  ++m_runCount;
  OdGePoint2d end;
  int res = ctx.drawShape(*this, found, end, false);
  if (res == 0) {
    // A shape that drew nothing gets an empty box at the origin; when measured, its box reaches to
    // where the pen ended.
    if (!ctx.geometryDrawn) {
      rec.extentsMin = OdGePoint2d(0, 0);
      rec.extentsMax = measure ? end : OdGePoint2d(0, 0);
    } else {
      rec.extentsMin = ctx.extents.min;
      rec.extentsMax = ctx.extents.max;
    }
    rec.advance = end;
    // A glyph drawn under a scale, or one that leaves a scale behind, depends on its neighbours
    // and is not kept for reuse.
    rec.valid = !(index == 4 || differsFromOne(ctx.scaleX) || differsFromOne(ctx.scaleY));
  } else {
    // A failed run leaves the slot invalid, so the next call retries it.
    rec.valid = false;
  }
  // The scale a shape leaves behind carries into the next character.
  m_carriedScaleX = ctx.scaleX;
  m_carriedScaleY = ctx.scaleY;
  return &rec;
}

namespace {

const OdGeVector3d kNormal(0, 0, 1);

// Sends a glyph's strokes, in the order polylines, arcs, circles.
template <class GetSink>
void emitGlyph(const OdShxGlyph& g, GetSink sink) {
  // counts splits the points into consecutive runs, one polyline per count.
  std::size_t at = 0;
  for (int n : g.counts) {
    sink()->addPolyline(n, g.points.data() + at, &kNormal, nullptr, -1);
    at += static_cast<std::size_t>(n);
  }
  for (const auto& a : g.arcs)
    sink()->addArcThroughPoints(OdGePoint3d(a.start.x, a.start.y, 0), OdGePoint3d(a.middle.x, a.middle.y, 0),
                                OdGePoint3d(a.end.x, a.end.y, 0));
  for (const auto& c : g.circles) sink()->addCircle(OdGePoint3d(c.centre.x, c.centre.y, 0), c.radius, kNormal, nullptr);
}

// Lines start 0.15 × above left of the origin and end the same distance left of the advance. With
// above 21 and advance 18 they run from x -3.15 to 14.85, with the underline at y -4.2 and the
// overline at 25.2.
template <class GetSink>
void emitLines(double above, double advanceX, unsigned flags, GetSink sink) {
  double x0 = -0.15 * above;
  double x1 = advanceX - 0.15 * above;
  if (flags & OdFontTextStyle::kUnderline) {
    OdGePoint3d pts[2] = {{x0, -0.2 * above, 0}, {x1, -0.2 * above, 0}};
    sink()->addPolyline(2, pts, &kNormal, nullptr, -1);
  }
  if (flags & OdFontTextStyle::kOverline) {
    OdGePoint3d pts[2] = {{x0, 1.2 * above, 0}, {x1, 1.2 * above, 0}};
    sink()->addPolyline(2, pts, &kNormal, nullptr, -1);
  }
}

}  // namespace

// Without a glyph, the advance is zero and kNoGlyph is returned; with a null sink, only the
// advance is computed. Strokes and lines use the unscaled advance, and only the returned x is
// multiplied by the width factor.
int OdShxFont::drawCharacter(std::uint16_t code, OdGePoint2d& advance, OdFontGeometrySink* sink,
                             const OdFontTextStyle& style) {
  OdShxGlyph* g = buildGlyph(code, style, false);
  if (!g) {
    advance = OdGePoint2d(0, 0);
    return kNoGlyph;
  }
  advance = g->advance;
  if (sink) {
    emitGlyph(*g, [&] { return sink; });
    emitLines(m_above, advance.x, style.flags, [&] { return sink; });
  }
  advance.x *= style.widthFactor;
  return 0;
}

int OdShxFont::drawCharacterInContext(std::uint16_t code, OdGePoint2d& advance, OdFontDrawContext* context,
                                      const OdFontTextStyle& style) {
  // An extents calculation may reuse a measured glyph; any other context, or a null one, rebuilds
  // it.
  bool extentsKind = context && context->drawingKind() == OdFontDrawContext::kExtentsCalculation;
  OdShxGlyph* g = buildGlyph(code, style, extentsKind);
  if (!g) {
    advance = OdGePoint2d(0, 0);
    return kNoGlyph;
  }
  advance = g->advance;
  if (context) {
    auto sink = [&] { return context->geometry(); };
    emitGlyph(*g, sink);
    if (!g->hasStrokes() && extentsKind && !g->extentsMax.isEqualTo(OdGePoint2d(0, 0))) {
      // An extents calculator must see the box of a glyph measured without strokes.
      OdGePoint3d pts[2] = {{g->extentsMin.x, g->extentsMin.y, 0}, {g->extentsMax.x, g->extentsMax.y, 0}};
      sink()->addPolyline(2, pts, &kNormal, nullptr, -1);
    }
    emitLines(m_above, advance.x, style.flags, sink);
  }
  advance.x *= style.widthFactor;
  return 0;
}

// Fills the two points of each requested line at the positions emitLines uses; arrays that are not
// asked for, or are null, are left as they were.
void OdShxFont::getCharacterBox(std::uint16_t code, OdGePoint2d& advance, OdGePoint3d* overline,
                                OdGePoint3d* underline, const OdFontTextStyle& style) {
  OdShxGlyph* g = buildGlyph(code, style, false);
  if (!g) {
    advance = OdGePoint2d(0, 0);
    return;
  }
  advance = g->advance;
  double a = m_above;
  if ((style.flags & OdFontTextStyle::kUnderline) && underline) {
    underline[0] = OdGePoint3d(-0.15 * a, -0.2 * a, 0);
    underline[1] = OdGePoint3d(advance.x - 0.15 * a, -0.2 * a, 0);
  }
  if ((style.flags & OdFontTextStyle::kOverline) && overline) {
    overline[0] = OdGePoint3d(-0.15 * a, 1.2 * a, 0);
    overline[1] = OdGePoint3d(advance.x - 0.15 * a, 1.2 * a, 0);
  }
  advance.x *= style.widthFactor;
}

// Reads the name at the definition's offset and decodes it as code page 1252; the result is empty
// for a missing code.
OdString OdShxFont::shapeName(std::uint16_t code) const {
  const OdShxShapeEntry* e = findShape(code);
  if (!e) return {};
  std::string name;
  // A name that runs off the data (damaged font) ends there.
  const auto& d = *m_data;
  for (std::int64_t i = e->offset; i >= 0 && i < static_cast<std::int64_t>(d.size()) && d[static_cast<std::size_t>(i)];
       ++i)
    name.push_back(static_cast<char>(d[static_cast<std::size_t>(i)]));
  return odDecodeCodePage(name, CP_ANSI_1252);
}

// Compares the encoded name with each definition's name byte by byte, the terminating 0 included,
// so a mere prefix never matches. The first matching entry in m_shapes order wins, and the result
// is 0 when none matches.
std::uint16_t OdShxFont::shapeNumberByName(const OdString& name) const {
  std::string wanted = odEncodeCodePage(name, CP_ANSI_1252);
  const auto& d = *m_data;
  const auto size = static_cast<std::int64_t>(d.size());
  for (const auto& [number, entry] : m_shapes) {
    std::int64_t i = entry.offset;
    std::size_t k = 0;
    bool equal = true;
    for (;; ++i, ++k) {
      if (i < 0 || i >= size) {
        equal = false;  // no terminating 0 inside the data
        break;
      }
      std::uint8_t c = d[static_cast<std::size_t>(i)];
      std::uint8_t w = k < wanted.size() ? static_cast<std::uint8_t>(wanted[k]) : 0;
      if (c != w) {
        equal = false;
        break;
      }
      if (c == 0) break;
    }
    if (equal) return number;
  }
  return 0;
}

// The first bit set in the kind's low byte, tested in the order 0x080, 0x040, 0x010, 0x004, 0x020,
// 0x002, picks a table of three codes indexed by which. With none set, the result is 256-258, the
// numbers the built-in text fonts define. which must be 0, 1 or 2, and a zero entry passed to
// buildGlyph yields no glyph.
std::uint16_t odShxSpecialCode(unsigned kind, OdShxSpecial which) {
  int w = static_cast<int>(which);
  kind &= 0xFF;
  if (kind & 0x080) { static const std::uint16_t t[3] = {0, 177, 0}; return t[w]; }
  if (kind & 0x040) { static const std::uint16_t t[3] = {126, 96, 110}; return t[w]; }
  if (kind & 0x010) { static const std::uint16_t t[3] = {248, 241, 237}; return t[w]; }
  if (kind & 0x004) { static const std::uint16_t t[3] = {127, 128, 129}; return t[w]; }
  if (kind & 0x020) { static const std::uint16_t t[3] = {176, 177, 216}; return t[w]; }
  if (kind & 0x002) { static const std::uint16_t t[3] = {176, 177, 8709}; return t[w]; }
  static const std::uint16_t t[3] = {256, 257, 258};
  return t[w];
}
