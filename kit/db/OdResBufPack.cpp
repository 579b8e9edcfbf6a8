/*
 * Packs tagged values into one growing byte block and unpacks them as OdResBuf items, and keeps a
 * list either as such a block or as an OdResBufArray behind one atomic flag. Each add call writes
 * a tag byte, a two-byte code and the value through head(), so items sit at any byte offset.
 * unpack() walks the block from the start with a bounds-checked reader and rebuilds the items in
 * the order they were added. The lazy array swaps the block for the unpacked items under one
 * mutex.
 */
#include "OdResBufPack.h"

#include <cstring>
#include <mutex>

#include "OdError.h"

namespace {
// One item: a tag, the group code (two bytes), then the value.
enum Tag : std::uint8_t { kTagInt, kTagDouble, kTagLatin1, kTagUtf16, kTagPoint, kTagBinary, kTagObjectId };

// Unpacking is rare and short: one lock for every list.
std::mutex& unpackLock() {
  // A function-local static is built once, on first use, even with several threads calling; every
  // lazy array shares it, so an unpack also holds up the packed copies of other lists.
  static std::mutex m;
  return m;
}

struct Reader {
  const std::uint8_t* p;
  const std::uint8_t* end;
  template <class T>
  T take() {
    // Items follow a three-byte head at any offset, so values are copied out with memcpy rather
    // than read through a cast pointer; a value running past the end throws instead of reading
    // outside the block.
    if (sizeof(T) > static_cast<std::size_t>(end - p)) throw OdError(eInvalidInput, "packed values end early");
    T v;
    std::memcpy(&v, p, sizeof(T));
    p += sizeof(T);
    return v;
  }
  const std::uint8_t* skip(std::size_t n) {
    if (n > static_cast<std::size_t>(end - p)) throw OdError(eInvalidInput, "packed values end early");
    const std::uint8_t* at = p;
    p += n;
    return at;
  }
};
}  // namespace

// The tag and the code of one more item, and room for its value after them.
std::uint8_t* OdResBufPack::head(std::uint8_t tag, int code, std::size_t valueSize) {
  // The code is cut to 16 bits and read back by unpack() as a signed 16-bit value: 1000 comes back
  // as 1000, 40000 as -25536.
  const auto c = static_cast<std::int16_t>(code);
  // grow() may move the buffer, so the pointer returned is good only until the next add.
  std::uint8_t* at = grow(3 + valueSize);
  at[0] = tag;
  std::memcpy(at + 1, &c, sizeof c);
  ++m_count;
  return at + 3;
}

void OdResBufPack::addInt(int code, std::int64_t v) { put(head(kTagInt, code, sizeof v), &v, sizeof v); }

void OdResBufPack::addDouble(int code, double v) { put(head(kTagDouble, code, sizeof v), &v, sizeof v); }

void OdResBufPack::addString(int code, std::u16string_view v) {
  bool latin1 = true;
  for (char16_t ch : v) latin1 = latin1 && ch < 0x100;
  const auto n = static_cast<std::uint32_t>(v.size());
  // Example: u"abc" takes 3 + 4 + 3 = 10 bytes as Latin-1; one unit at or above 0x100 anywhere
  // sends the whole string to two bytes a unit, so u"a" followed by U+20AC takes 3 + 4 + 4.
  std::uint8_t* at = head(latin1 ? kTagLatin1 : kTagUtf16, code, sizeof n + v.size() * (latin1 ? 1 : 2));
  put(at, &n, sizeof n);
  at += sizeof n;
  if (latin1) {
    for (std::size_t i = 0; i < v.size(); ++i) at[i] = static_cast<std::uint8_t>(v[i]);
  } else {
    put(at, v.data(), v.size() * sizeof(char16_t));
  }
}

void OdResBufPack::addStringUtf16le(int code, const std::uint8_t* p, std::size_t units) {
  // Both loops without branches inside: they run over whole strings of the object data.
  std::uint8_t high = 0;
  // Every high byte is zero exactly when each unit is below 0x100, the test addString() makes, so
  // both choose the same tag for the same text.
  for (std::size_t i = 0; i < units; ++i) high |= p[2 * i + 1];
  const bool latin1 = high == 0;
  const auto n = static_cast<std::uint32_t>(units);
  std::uint8_t* at = head(latin1 ? kTagLatin1 : kTagUtf16, code, sizeof n + units * (latin1 ? 1 : 2));
  put(at, &n, sizeof n);
  at += sizeof n;
  if (latin1) {
    for (std::size_t i = 0; i < units; ++i) at[i] = p[2 * i];
  } else {
    for (std::size_t i = 0; i < units; ++i) {
      const auto ch = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
      std::memcpy(at + 2 * i, &ch, 2);
    }
  }
}

void OdResBufPack::addPoint(int code, const OdGePoint3d& v) {
  const double xyz[3] = {v.x, v.y, v.z};
  put(head(kTagPoint, code, sizeof xyz), xyz, sizeof xyz);
}

void OdResBufPack::addBinary(int code, const std::uint8_t* data, std::size_t n) {
  const auto len = static_cast<std::uint32_t>(n);
  std::uint8_t* at = head(kTagBinary, code, sizeof len + n);
  put(at, &len, sizeof len);
  // An empty block stores only its zero length; the guard keeps a possibly null data pointer away
  // from memcpy.
  if (n) put(at + sizeof len, data, n);
}

void OdResBufPack::addObjectId(int code, const OdDbObjectId& id) {
  OdDbStub* stub = id.stub();
  put(head(kTagObjectId, code, sizeof stub), &stub, sizeof stub);
}

OdResBufArray OdResBufPack::unpack() const {
  OdResBufArray out;
  out.reserve(m_count);
  Reader r{m_bytes.data(), m_bytes.data() + m_bytes.size()};
  while (r.p < r.end) {
    const auto tag = r.take<std::uint8_t>();
    const int code = r.take<std::int16_t>();
    // An unknown tag throws, as does any item cut short, so a damaged block ends in an exception
    // and the items already rebuilt are dropped with out.
    switch (tag) {
      case kTagInt: out.push_back(OdResBuf::makeInt(code, r.take<std::int64_t>())); break;
      case kTagDouble: out.push_back(OdResBuf::makeDouble(code, r.take<double>())); break;
      case kTagLatin1: {
        const auto n = r.take<std::uint32_t>();
        const std::uint8_t* s = r.skip(n);
        std::u16string text(n, u'\0');
        for (std::uint32_t i = 0; i < n; ++i) text[i] = s[i];
        out.push_back(OdResBuf::makeString(code, OdString(std::move(text))));
        break;
      }
      case kTagUtf16: {
        const auto n = r.take<std::uint32_t>();
        const std::uint8_t* s = r.skip(std::size_t(n) * sizeof(char16_t));
        std::u16string text(n, u'\0');
        std::memcpy(text.data(), s, std::size_t(n) * sizeof(char16_t));
        out.push_back(OdResBuf::makeString(code, OdString(std::move(text))));
        break;
      }
      case kTagPoint: {
        OdGePoint3d q;
        q.x = r.take<double>();
        q.y = r.take<double>();
        q.z = r.take<double>();
        out.push_back(OdResBuf::makePoint(code, q));
        break;
      }
      case kTagBinary: {
        const auto n = r.take<std::uint32_t>();
        const std::uint8_t* s = r.skip(n);
        out.push_back(OdResBuf::makeBinary(code, std::vector<std::uint8_t>(s, s + n)));
        break;
      }
      case kTagObjectId: out.push_back(OdResBuf::makeObjectId(code, OdDbObjectId(r.take<OdDbStub*>()))); break;
      default: throw OdError(eInvalidInput, "bad packed value");
    }
  }
  return out;
}

OdResBufLazyArray::OdResBufLazyArray(const OdResBufLazyArray& o) { *this = o; }

OdResBufLazyArray& OdResBufLazyArray::operator=(const OdResBufLazyArray& o) {
  if (this == &o) return *this;
  // When o is packed, another thread's get() may be swapping o's block for items right now, so the
  // members and the flag are copied under the lock unpackNow() holds.
  if (o.isPacked()) {
    // The other may be unpacking on another thread.
    std::lock_guard<std::mutex> lock(unpackLock());
    m_pack = o.m_pack;
    m_items = o.m_items;
    m_packed.store(o.m_packed.load(std::memory_order_relaxed), std::memory_order_release);
  } else {
    m_items = o.m_items;
    m_pack = OdResBufPack();
    m_packed.store(false, std::memory_order_release);
  }
  return *this;
}

void OdResBufLazyArray::set(OdResBufArray items) {
  m_items = std::move(items);
  m_pack = OdResBufPack();
  m_packed.store(false, std::memory_order_release);
}

void OdResBufLazyArray::setPacked(OdResBufPack pack) {
  m_items.clear();
  m_items.shrink_to_fit();
  pack.shrink();
  m_pack = std::move(pack);
  m_packed.store(true, std::memory_order_release);
}

const OdResBufArray& OdResBufLazyArray::unpackNow() const {
  std::lock_guard<std::mutex> lock(unpackLock());
  // Checked again under the lock: two threads may both have seen the flag set in get(); only the
  // first unpacks, and the second finds it cleared and returns the items. A relaxed load suffices
  // because the lock orders it after the first thread's writes.
  if (m_packed.load(std::memory_order_relaxed)) {
    m_items = m_pack.unpack();
    m_pack = OdResBufPack();
    // Cleared only after m_items holds the items, with release pairing with the acquire in get(),
    // so a thread that sees false and skips the lock finds them complete.
    m_packed.store(false, std::memory_order_release);
  }
  return m_items;
}
