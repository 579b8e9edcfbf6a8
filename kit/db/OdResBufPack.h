#pragma once
// Tagged values packed into one block of bytes, and a list of them that stays packed
// until it is first asked for.
//
// Drawings carry thousands of small XRECORDs that nothing looks at while the drawing is
// shown; as OdResBufArray each item costs a 48-byte slot and each string a heap block of
// its own. Readers pack them instead (a few bytes an item, strings of Latin-1 text one byte
// a character) and the list unpacks, once, the first time it is read or changed.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "OdResBuf.h"

class OdResBufPack {
 public:
  void addInt(int code, std::int64_t v);
  void addDouble(int code, double v);
  void addString(int code, std::u16string_view v);
  // A string given as `units` UTF-16 units, little-endian, at p.
  void addStringUtf16le(int code, const std::uint8_t* p, std::size_t units);
  void addPoint(int code, const OdGePoint3d& v);
  void addBinary(int code, const std::uint8_t* data, std::size_t n);
  void addObjectId(int code, const OdDbObjectId& id);

  std::size_t count() const { return m_count; }
  bool empty() const { return m_count == 0; }
  std::size_t byteSize() const { return m_bytes.size(); }
  // The items as OdResBuf, of the kinds they were added as.
  OdResBufArray unpack() const;
  // Room for about n bytes of items; shrink() gives back what they did not take.
  void reserve(std::size_t n) { m_bytes.reserve(n); }
  void shrink() { m_bytes.shrink_to_fit(); }

 private:
  // n more bytes at the end, to be written.
  std::uint8_t* grow(std::size_t n) {
    const std::size_t at = m_bytes.size();
    m_bytes.resize(at + n);
    return m_bytes.data() + at;
  }
  std::uint8_t* head(std::uint8_t tag, int code, std::size_t valueSize);
  void put(std::uint8_t* at, const void* p, std::size_t n) { std::memcpy(at, p, n); }
  std::vector<std::uint8_t> m_bytes;
  std::size_t m_count = 0;
};

// An OdResBufArray that may be held packed: get() and edit() unpack it the first time
// (get() may be called from several threads at once); set() and setPacked() replace it.
class OdResBufLazyArray {
 public:
  OdResBufLazyArray() = default;
  OdResBufLazyArray(const OdResBufLazyArray& o);
  OdResBufLazyArray& operator=(const OdResBufLazyArray& o);

  const OdResBufArray& get() const {
    if (!m_packed.load(std::memory_order_acquire)) return m_items;
    return unpackNow();
  }
  OdResBufArray& edit() {
    get();
    return m_items;
  }
  void set(OdResBufArray items);
  void setPacked(OdResBufPack pack);
  bool isPacked() const { return m_packed.load(std::memory_order_acquire); }

 private:
  const OdResBufArray& unpackNow() const;
  mutable OdResBufArray m_items;
  mutable OdResBufPack m_pack;
  mutable std::atomic<bool> m_packed{false};
};
