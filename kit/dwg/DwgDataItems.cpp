/*
 * Turns extended data and xrecord items into their stored bytes and back. Reading goes through
 * Cursor, which checks every read against the end of the buffer and fails with one message per
 * kind of data. Writing appends bytes, low byte first, to Out. Each item is a code followed by its
 * value. Strings take their form from the version and code page in DwgDataContext. Its callbacks
 * turn handles into layer names or object ids and back; any of them may be empty, and then a
 * fallback value is used.
 */
#include "DwgDataItems.h"

#include <algorithm>
#include <cstring>

#include "DwgBitWriter.h"

namespace zdwg {

namespace {

// Reading bytes with a bounds check that fails with one message.
struct Cursor {
  const std::vector<std::uint8_t>& b;
  std::size_t p = 0;
  const char* endsEarly;
  // The test is written as k > size - p rather than p + k > size, so a huge k cannot wrap around.
  // It relies on p never passing b.size(). Example: size 10, p 8, k 4 gives 4 > 2, so the read
  // fails.
  void need(std::size_t k) const {
    if (k > b.size() - p) dwgFail(endsEarly);
  }
  std::uint8_t u8() {
    need(1);
    return b[p++];
  }
  std::uint16_t u16() {
    need(2);
    std::uint16_t v = rdU16(b.data() + p);
    p += 2;
    return v;
  }
  std::uint32_t u32() {
    need(4);
    std::uint32_t v = rdU32(b.data() + p);
    p += 4;
    return v;
  }
  std::uint64_t u64() {
    need(8);
    std::uint64_t v = rdU64(b.data() + p);
    p += 8;
    return v;
  }
  double f64() {
    need(8);
    double v;
    std::memcpy(&v, b.data() + p, 8);
    p += 8;
    return v;
  }
  std::vector<std::uint8_t> bytes(std::size_t n) {
    need(n);
    std::vector<std::uint8_t> v(b.begin() + p, b.begin() + p + n);
    p += n;
    return v;
  }
};

struct Out {
  std::vector<std::uint8_t> b;
  void u8(std::uint8_t v) { b.push_back(v); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
  }
  void f64(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    u64(u);
  }
  void bytes(const std::vector<std::uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); }
};

// A string: from R2007 on a count of UTF-16 units and the units; before, a length (two
// bytes in xrecords, one in extended data), a code page and the bytes.
OdString readString(Cursor& c, bool wideLength, const DwgDataContext& ctx) {
  if (ctx.ver >= DwgVer::R2007) {
    // R2007 on: a count of UTF-16 units, then two bytes per unit. A count of 3 needs 6 more bytes.
    std::size_t len = c.u16();
    c.need(len * 2);
    std::u16string s(len, u'\0');
    for (std::size_t i = 0; i < len; ++i) s[i] = static_cast<char16_t>(rdU16(c.b.data() + c.p + 2 * i));
    c.p += len * 2;
    return OdString(std::move(s));
  }
  // Both older forms take three header bytes: a one-byte length with a two-byte code page, or a
  // two-byte length with a one-byte code page. The stored code page is skipped; ctx.codePage
  // decodes the text.
  c.need(3);
  std::size_t len = wideLength ? rdU16(c.b.data() + c.p) : c.b[c.p];
  c.p += 3;
  c.need(len);
  std::string s(reinterpret_cast<const char*>(c.b.data() + c.p), len);
  c.p += len;
  return odDecodeCodePage(s, ctx.codePage);
}

void writeString(Out& o, const OdString& s, bool wideLength, const DwgDataContext& ctx) {
  if (ctx.ver >= DwgVer::R2007) {
    // At most 0xFFFF units are written; any beyond are dropped.
    std::size_t len = std::min<std::size_t>(s.length(), 0xFFFF);
    o.u16(static_cast<std::uint16_t>(len));
    for (std::size_t i = 0; i < len; ++i) o.u16(static_cast<std::uint16_t>(s[i]));
    return;
  }
  std::string bytes = dwgEncodeText(s, ctx.codePage);
  std::size_t max = wideLength ? 0xFFFF : 0xFF;
  if (bytes.size() > max) bytes.resize(max);
  if (wideLength) {
    o.u16(static_cast<std::uint16_t>(bytes.size()));
    o.u8(static_cast<std::uint8_t>(ctx.codePage));
  } else {
    // Extended data keeps the code page high byte first, as real files have it.
    o.u8(static_cast<std::uint8_t>(bytes.size()));
    o.u8(static_cast<std::uint8_t>(static_cast<unsigned>(ctx.codePage) >> 8));
    o.u8(static_cast<std::uint8_t>(ctx.codePage));
  }
  o.b.insert(o.b.end(), bytes.begin(), bytes.end());
}

// Integer widths of xrecord items by their code: 8, 16, 32 or 64 bits.
std::size_t intWidth(int code) {
  // Example: code 95 takes 4 bytes, 165 takes 8, 285 takes 1, and 70 or any code not listed takes
  // 2.
  if ((code >= 90 && code <= 99) || (code >= 420 && code <= 429) || (code >= 440 && code <= 449) || code == 1071) return 4;
  if (code >= 160 && code <= 169) return 8;
  if ((code >= 280 && code <= 289) || (code >= 290 && code <= 299)) return 1;
  return 2;
}

}  // namespace

OdResBufArray dwgDecodeEed(const std::vector<std::uint8_t>& b, const DwgDataContext& ctx) {
  OdResBufArray out;
  Cursor c{b, 0, "extended data ends early"};
  // Each item starts with a one-byte code. Stored codes 0 to 5 map to 1000, 1002, 1003, 1004 and
  // 1005; 10–13, 40–42, 70 and 71 become 1000 plus the code.
  while (c.p < b.size()) {
    int code = c.u8();
    switch (code) {
      case 0: out.push_back(OdResBuf::makeString(1000, readString(c, false, ctx))); break;
      // A nonzero byte marks a closing brace and zero an opening one.
      case 2: out.push_back(OdResBuf::makeString(1002, c.u8() ? OdString(u"}") : OdString(u"{"))); break;
      case 3: {
        std::uint64_t h = c.u64();
        // When there is no callback, or it returns no name, the item keeps the handle as its
        // ascii() text.
        OdString name = ctx.layerName ? ctx.layerName(h) : OdString();
        out.push_back(OdResBuf::makeString(1003, !name.isEmpty() ? name : OdString(OdDbHandle(h).ascii())));
        break;
      }
      case 4: {
        std::size_t len = c.u8();
        out.push_back(OdResBuf::makeBinary(1004, c.bytes(len)));
        break;
      }
      case 5: out.push_back(OdResBuf::makeHandle(1005, OdDbHandle(c.u64()))); break;
      case 10: case 11: case 12: case 13: {
        OdGePoint3d q;
        q.x = c.f64();
        q.y = c.f64();
        q.z = c.f64();
        out.push_back(OdResBuf::makePoint(1000 + code, q));
        break;
      }
      case 40: case 41: case 42: out.push_back(OdResBuf::makeDouble(1000 + code, c.f64())); break;
      case 70: out.push_back(OdResBuf::makeInt(1070, static_cast<std::int16_t>(c.u16()))); break;
      case 71: out.push_back(OdResBuf::makeInt(1071, static_cast<std::int32_t>(c.u32()))); break;
      // An unknown code fails the whole buffer, not only that item.
      default: dwgFail("bad extended data code");
    }
  }
  return out;
}

std::vector<std::uint8_t> dwgEncodeEed(const OdResBufArray& items, std::size_t from, std::size_t to,
                                       const DwgDataContext& ctx) {
  Out o;
  // The half-open range [from, to) is clipped to the array's size.
  for (std::size_t i = from; i < to && i < items.size(); ++i) {
    const OdResBuf& r = items[i];
    int code = r.code();
    switch (code) {
      case 1000:
        o.u8(0);
        writeString(o, r.getString(), false, ctx);
        break;
      case 1002:
        o.u8(2);
        o.u8(r.getString() == OdString(u"}") ? 1 : 0);
        break;
      case 1003: {
        // A layer name with no handle is left out completely, with no code byte written.
        std::uint64_t h = ctx.layerHandle ? ctx.layerHandle(r.getString()) : 0;
        if (!h) break;  // a layer the drawing does not have
        o.u8(3);
        o.u64(h);
        break;
      }
      case 1004: {
        const auto& bin = r.getBinary();
        // Binary is split into items of at most 255 bytes; empty binary still writes one item of
        // length 0. Example: 600 bytes write chunks of 255, 255 and 90, and the loop ends at 765.
        for (std::size_t at = 0; at < bin.size() || at == 0; at += 255) {
          std::size_t n = std::min<std::size_t>(255, bin.size() - at);
          o.u8(4);
          o.u8(static_cast<std::uint8_t>(n));
          o.b.insert(o.b.end(), bin.begin() + at, bin.begin() + at + n);
          if (bin.empty()) break;
        }
        break;
      }
      case 1005:
        o.u8(5);
        o.u64(r.getHandle().value());
        break;
      case 1010: case 1011: case 1012: case 1013: {
        OdGePoint3d q = r.getPoint3d();
        // Subtracting 1000 gives the stored code back: 1011 is written as 11.
        o.u8(static_cast<std::uint8_t>(code - 1000));
        o.f64(q.x);
        o.f64(q.y);
        o.f64(q.z);
        break;
      }
      case 1040: case 1041: case 1042:
        o.u8(static_cast<std::uint8_t>(code - 1000));
        o.f64(r.getDouble());
        break;
      case 1070:
        o.u8(70);
        // Only the low 16 bits of the integer are kept.
        o.u16(static_cast<std::uint16_t>(r.getInt()));
        break;
      case 1071:
        o.u8(71);
        o.u32(static_cast<std::uint32_t>(r.getInt()));
        break;
      default: break;  // not a code extended data stores
    }
  }
  return std::move(o.b);
}

OdResBufPack dwgPackXrecord(const std::vector<std::uint8_t>& b, const DwgDataContext& ctx) {
  OdResBufPack data;
  data.reserve(b.size() + b.size() / 2);
  std::u16string ascii;
  Cursor c{b, 0, "xrecord data ends early"};
  // The loop stops when fewer than two bytes remain, so one trailing byte is ignored.
  while (c.p + 2 <= b.size()) {
    // The code is read as a signed 16-bit value, so 0xFFFF becomes -1. The writer's cast turns it
    // back.
    int code = static_cast<std::int16_t>(c.u16());
    switch (OdResBuf::kindOfDxfCode(code)) {
      case OdResBuf::kString:
        if (ctx.ver >= DwgVer::R2007) {
          // UTF-16 as stored: packed without a string in between.
          std::size_t len = c.u16();
          c.need(len * 2);
          data.addStringUtf16le(code, b.data() + c.p, len);
          c.p += len * 2;
        } else {
          // Text of ASCII bytes is the same in every code page: packed as it is, through
          // one buffer for the whole xrecord.
          c.need(3);
          const std::size_t len = rdU16(b.data() + c.p);
          // Both the three header bytes and the text must fit before the text is looked at.
          c.need(3 + len);
          const std::uint8_t* text = b.data() + c.p + 3;
          if (std::all_of(text, text + len, [](std::uint8_t ch) { return ch < 0x80; })) {
            ascii.assign(text, text + len);
            data.addString(code, ascii);
            c.p += 3 + len;
          } else {
            // c.p has not moved yet, so readString reads the same three-byte header again.
            data.addString(code, readString(c, true, ctx).view());
          }
        }
        break;
      case OdResBuf::kPoint: {
        OdGePoint3d q;
        q.x = c.f64();
        q.y = c.f64();
        q.z = c.f64();
        data.addPoint(code, q);
        break;
      }
      case OdResBuf::kDouble: data.addDouble(code, c.f64()); break;
      case OdResBuf::kBinary: {
        // Binary has a one-byte length, so a single item holds at most 255 bytes.
        std::size_t len = c.u8();
        c.need(len);
        data.addBinary(code, b.data() + c.p, len);
        c.p += len;
        break;
      }
      case OdResBuf::kHandle:
      case OdResBuf::kObjectId: {
        // Handles and object ids are both stored as 8 bytes. Without idOf the item gets a null id.
        std::uint64_t hv = c.u64();
        data.addObjectId(code, ctx.idOf ? ctx.idOf(hv) : OdDbObjectId());
        break;
      }
      default: {
        std::size_t w = intWidth(code);
        std::int64_t v = 0;
        // Values are sign-extended from their width. Example: code 280 with the byte 0xFF gives
        // -1.
        if (w == 1) v = static_cast<std::int8_t>(c.u8());
        if (w == 2) v = static_cast<std::int16_t>(c.u16());
        if (w == 4) v = static_cast<std::int32_t>(c.u32());
        if (w == 8) v = static_cast<std::int64_t>(c.u64());
        data.addInt(code, v);
        break;
      }
    }
  }
  return data;
}

std::vector<std::uint8_t> dwgEncodeXrecord(const OdResBufArray& data, const DwgDataContext& ctx) {
  Out o;
  for (const OdResBuf& r : data) {
    int code = r.code();
    o.u16(static_cast<std::uint16_t>(code));
    switch (OdResBuf::kindOfDxfCode(code)) {
      case OdResBuf::kString: writeString(o, r.getString(), true, ctx); break;
      case OdResBuf::kPoint: {
        OdGePoint3d q = r.getPoint3d();
        o.f64(q.x);
        o.f64(q.y);
        o.f64(q.z);
        break;
      }
      case OdResBuf::kDouble: o.f64(r.getDouble()); break;
      case OdResBuf::kBinary: {
        const auto& bin = r.getBinary();
        // In xrecords, binary longer than 255 bytes is cut short rather than split as in extended
        // data.
        std::size_t n = std::min<std::size_t>(bin.size(), 255);
        o.u8(static_cast<std::uint8_t>(n));
        o.b.insert(o.b.end(), bin.begin(), bin.begin() + n);
        break;
      }
      case OdResBuf::kHandle:
      case OdResBuf::kObjectId: {
        // Object ids become handles through handleOf, or 0 without it; handle items write their
        // own value.
        std::uint64_t h = r.kind() == OdResBuf::kObjectId ? (ctx.handleOf ? ctx.handleOf(r.getObjectId()) : 0)
                                                          : r.getHandle().value();
        o.u64(h);
        break;
      }
      default: {
        std::size_t w = intWidth(code);
        // The cast for each width keeps only the low bits. Example: -1 at width 2 is written as
        // 0xFFFF.
        std::uint64_t v = static_cast<std::uint64_t>(r.getInt());
        if (w == 1) o.u8(static_cast<std::uint8_t>(v));
        if (w == 2) o.u16(static_cast<std::uint16_t>(v));
        if (w == 4) o.u32(static_cast<std::uint32_t>(v));
        if (w == 8) o.u64(v);
        break;
      }
    }
  }
  return std::move(o.b);
}

}  // namespace zdwg
