#pragma once
// Bit-level writing of DWG data: the exact inverse of DwgBitReader, code for code.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DwgBits.h"

namespace zdwg {

class DwgBitWriter {
 public:
  explicit DwgBitWriter(DwgVer ver = DwgVer::R2000) : m_ver(ver) {}

  DwgVer version() const { return m_ver; }
  void setVersion(DwgVer v) { m_ver = v; }
  void setCodePage(OdCodePageId cp) { m_cp = cp; }
  OdCodePageId codePage() const { return m_cp; }

  std::uint64_t bitPos() const { return m_bit; }
  std::size_t byteSize() const { return static_cast<std::size_t>((m_bit + 7) >> 3); }
  const std::uint8_t* data() const { return m_buf.data(); }
  // The bytes written so far; the last byte is padded with zero bits.
  const std::vector<std::uint8_t>& bytes() const {
    m_buf.resize(byteSize());
    return m_buf;
  }
  std::vector<std::uint8_t> takeBytes() {
    m_buf.resize(byteSize());
    m_bit = 0;
    return std::move(m_buf);
  }
  // Empties the writer and keeps its memory for the next object.
  void clear() { m_bit = 0; }
  // Overwrites n <= 32 bits at a position already written (sizes known only later).
  void patchBits(std::uint64_t at, unsigned n, std::uint32_t v);
  // Appends the first bits of another writer's output.
  void appendBits(const DwgBitWriter& other) { appendBits(other.m_buf.data(), other.m_bit); }
  void appendBits(const std::uint8_t* data, std::uint64_t bits);

  void writeBit(unsigned b) {
    reserveBits(1);
    std::uint8_t* p = m_buf.data() + (m_bit >> 3);
    const unsigned sh = m_bit & 7;
    // Within a byte the bits after the last one written are zero; a byte not yet begun
    // may hold anything and is written whole.
    *p = static_cast<std::uint8_t>(sh ? *p | ((b & 1u) << (7 - sh)) : (b & 1u) << 7);
    ++m_bit;
  }
  // Most significant first, n <= 32.
  void writeBits(std::uint32_t v, unsigned n) {
    if (n == 0) return;
    reserveBits(n);
    std::uint8_t* p = m_buf.data() + (m_bit >> 3);
    // The n bits go at the bit offset into a big-endian window of 8 bytes; the bits
    // before them in the first byte are kept, everything after them is cleared (the
    // buffer may hold an earlier object's bytes there). Only that first byte is read:
    // a load of all eight, overlapping the last write at another offset, would wait
    // for that store to reach the cache.
    const unsigned sh = m_bit & 7;
    const std::uint64_t w = (std::uint64_t(p[0] & ~(0xFFu >> sh)) << 56) | ((std::uint64_t(v) << (64 - n)) >> sh);
    const std::uint64_t out = __builtin_bswap64(w);
    std::memcpy(p, &out, 8);
    m_bit += n;
  }
  void writeByte(std::uint8_t b) { writeBits(b, 8); }
  void writeBytes(const void* p, std::size_t n);

  void writeB(bool b) { writeBit(b ? 1 : 0); }
  void writeBB(unsigned v) { writeBits(v & 3, 2); }
  void write3B(unsigned v);
  void writeBS(std::int16_t v);
  void writeBL(std::int32_t v);
  void writeBLL(std::uint64_t v);
  void writeBD(double v);
  void writeDD(double v, double def);
  void writeRC(std::uint8_t v) { writeByte(v); }
  void writeRS(std::int16_t v);
  void writeRL(std::int32_t v);
  void writeRLL(std::uint64_t v);
  void writeRD(double v);
  void writeMC(std::int64_t v);
  void writeUMC(std::uint64_t v);
  void writeMS(std::uint32_t v);
  void writeH(std::uint8_t code, std::uint64_t value);
  void writeH(const DwgHandleRef& h) { writeH(h.code, h.value); }
  void write2RD(const OdGePoint2d& p) { writeRD(p.x); writeRD(p.y); }
  void write2BD(const OdGePoint2d& p) { writeBD(p.x); writeBD(p.y); }
  void write3BD(const OdGePoint3d& p) { writeBD(p.x); writeBD(p.y); writeBD(p.z); }
  void write2DD(const OdGePoint2d& p, const OdGePoint2d& def) { writeDD(p.x, def.x); writeDD(p.y, def.y); }
  void write3DD(const OdGePoint3d& p, const OdGePoint3d& def) {
    writeDD(p.x, def.x);
    writeDD(p.y, def.y);
    writeDD(p.z, def.z);
  }
  void writeBE(const OdGeVector3d& v);
  void writeBT(double v);
  void writeOT(unsigned type);
  // CMC with its names written to a separate string stream (R2007+), or in line.
  // full: the R2004 form in any version (table cells keep their colours so).
  void writeCMC(const DwgColor& c, DwgBitWriter& strings, bool full = false);
  void writeCMC(const DwgColor& c) { writeCMC(c, *this); }
  // Entity colour (ENC from R2004 on, a CMC index before).
  void writeENC(const DwgColor& c);
  // T: text in the code page, characters it cannot hold as \U+XXXX. TU: UTF-16.
  void writeT(const OdString& s);
  void writeTU(const OdString& s);
  void writeTV(const OdString& s) { m_ver >= DwgVer::R2007 ? writeTU(s) : writeT(s); }

 private:
  // Room past the end, so that a write of up to 64 bits touches no byte outside.
  static constexpr std::size_t kSlack = 16;
  void reserveBits(std::uint64_t n) {
    std::size_t need = static_cast<std::size_t>((m_bit + n + 7) >> 3) + kSlack;
    if (m_buf.size() < need) growTo(need);
  }
  void growTo(std::size_t need);
  // The four bytes at b, in their order (writeBytes(b, 4)).
  void writeLow4(const std::uint8_t* b) {
    std::uint32_t v;
    std::memcpy(&v, b, 4);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    writeBits(v, 32);
  }
  // Holds the bytes written; the bits after the last one in its byte are zero, the bytes
  // after it may be anything. bytes() trims it to the written ones.
  mutable std::vector<std::uint8_t> m_buf;
  std::uint64_t m_bit = 0;
  DwgVer m_ver = DwgVer::R2000;
  OdCodePageId m_cp = CP_ANSI_1252;
};

// The writes every object makes many of, inline: most of their branches fold away where
// the value is a constant, and a call for each costs about as much as the write.

// A double's bits.
inline std::uint64_t dwgDoubleBits(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  return u;
}

inline void DwgBitWriter::writeBS(std::int16_t v) {
  auto u = static_cast<std::uint16_t>(v);
  if (u == 0) {
    writeBB(2);
  } else if (u == 256) {
    writeBB(3);
  } else if (u < 256) {
    writeBB(1);
    writeByte(static_cast<std::uint8_t>(u));
  } else {
    writeBB(0);
    writeRS(v);
  }
}

inline void DwgBitWriter::writeBL(std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  if (u == 0) {
    writeBB(2);
  } else if (u < 256) {
    writeBB(1);
    writeByte(static_cast<std::uint8_t>(u));
  } else {
    writeBB(0);
    writeRL(v);
  }
}


inline void DwgBitWriter::writeBD(double v) {
  // Compared by bits so that -0.0 keeps its sign.
  std::uint64_t u = dwgDoubleBits(v);
  if (u == dwgDoubleBits(1.0)) {
    writeBB(1);
  } else if (u == 0) {
    writeBB(2);
  } else {
    writeBB(0);
    writeRD(v);
  }
}

inline void DwgBitWriter::writeDD(double v, double def) {
  std::uint8_t b[8], d[8];
  std::memcpy(b, &v, 8);
  std::memcpy(d, &def, 8);
  if (std::memcmp(b, d, 8) == 0) {
    writeBB(0);
  } else if (std::memcmp(b + 4, d + 4, 4) == 0) {
    writeBB(1);
    writeLow4(b);
  } else if (b[6] == d[6] && b[7] == d[7]) {
    writeBB(2);
    writeBits(static_cast<std::uint32_t>(b[4]) << 8 | b[5], 16);
    writeLow4(b);
  } else {
    writeBB(3);
    writeRD(v);
  }
}

// The raw forms are little-endian bytes: in the stream, most significant bit first, that
// is the value with its bytes swapped.
inline void DwgBitWriter::writeRS(std::int16_t v) {
  writeBits(__builtin_bswap16(static_cast<std::uint16_t>(v)), 16);
}

inline void DwgBitWriter::writeRL(std::int32_t v) {
  writeBits(__builtin_bswap32(static_cast<std::uint32_t>(v)), 32);
}

inline void DwgBitWriter::writeRLL(std::uint64_t v) {
  // 64 bits, most significant first, in one go: the leading bits of the first byte are
  // kept and its other bits take the top of the value; the rest of it fills the next
  // eight bytes, the bits after it cleared.
  const std::uint64_t s = __builtin_bswap64(v);
  reserveBits(64);
  std::uint8_t* p = m_buf.data() + (m_bit >> 3);
  const unsigned sh = m_bit & 7;
  p[0] = static_cast<std::uint8_t>((p[0] & ~(0xFFu >> sh)) | (s >> (56 + sh)));
  const std::uint64_t rest = __builtin_bswap64(s << (8 - sh));
  std::memcpy(p + 1, &rest, 8);
  m_bit += 64;
}

inline void DwgBitWriter::writeRD(double v) { writeRLL(dwgDoubleBits(v)); }

inline void DwgBitWriter::writeH(std::uint8_t code, std::uint64_t value) {
  const unsigned n = value ? static_cast<unsigned>((64 - __builtin_clzll(value) + 7) / 8) : 0;
  const std::uint32_t head = static_cast<std::uint32_t>((code << 4) | n) & 0xFF;
  // The code and count byte, then the value's bytes, most significant first.
  if (n <= 3) {
    writeBits((head << (8 * n)) | static_cast<std::uint32_t>(value), 8 + 8 * n);
    return;
  }
  writeBits(head, 8);
  if (n > 4) writeBits(static_cast<std::uint32_t>(value >> 32), 8 * (n - 4));
  writeBits(static_cast<std::uint32_t>(value), 32);
}

inline void DwgBitWriter::writeBE(const OdGeVector3d& v) {
  if (m_ver >= DwgVer::R2000) {
    bool unit = v.x == 0.0 && v.y == 0.0 && v.z == 1.0;
    writeB(unit);
    if (unit) return;
  }
  write3BD(OdGePoint3d(v.x, v.y, v.z));
}

inline void DwgBitWriter::writeBT(double v) {
  if (m_ver >= DwgVer::R2000) {
    bool zero = dwgDoubleBits(v) == 0;
    writeB(zero);
    if (zero) return;
  }
  writeBD(v);
}

// Text in a code page, with the characters the code page cannot hold as \U+XXXX.
std::string dwgEncodeText(const OdString& s, OdCodePageId cp);

}  // namespace zdwg
