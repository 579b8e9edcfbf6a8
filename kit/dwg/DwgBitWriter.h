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
    // buffer may hold an earlier object's bytes there).
    const unsigned sh = m_bit & 7;
    const std::uint64_t keep = ~(~std::uint64_t(0) >> sh);
    const std::uint64_t w = (std::uint64_t(v) << (64 - n)) >> sh;
    std::uint64_t cur;
    std::memcpy(&cur, p, 8);
    cur = __builtin_bswap64((__builtin_bswap64(cur) & keep) | w);
    std::memcpy(p, &cur, 8);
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
  // Holds the bytes written; the bits after the last one in its byte are zero, the bytes
  // after it may be anything. bytes() trims it to the written ones.
  mutable std::vector<std::uint8_t> m_buf;
  std::uint64_t m_bit = 0;
  DwgVer m_ver = DwgVer::R2000;
  OdCodePageId m_cp = CP_ANSI_1252;
};

// Text in a code page, with the characters the code page cannot hold as \U+XXXX.
std::string dwgEncodeText(const OdString& s, OdCodePageId cp);

}  // namespace zdwg
