#pragma once
// Bit-level reading of DWG data and the checksums the format uses.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "OdCodePage.h"
#include "OdError.h"
#include "OdGe.h"
#include "OdString.h"

namespace zdwg {

// File versions this reader knows, in order.
enum class DwgVer : int { R13 = 0, R14, R2000, R2004, R2007, R2010, R2013, R2018 };

// "AC1015" -> R2000; an unknown signature gives false.
bool dwgVersionFromSignature(std::string_view sig, DwgVer& out);
const char* dwgSignature(DwgVer v);

// Fails the current read: damaged or truncated data.
[[noreturn]] void dwgFail(const char* what);

// A handle reference as stored: the 4-bit code and the handle or offset.
struct DwgHandleRef {
  std::uint8_t code = 0;
  std::uint64_t value = 0;
  // The absolute handle, resolving offset codes against the referring object's handle.
  std::uint64_t absolute(std::uint64_t ref) const;
};

// Colour as stored by CMC/ENC fields.
struct DwgColor {
  std::int16_t index = 256;      // ACI; 256 by layer, 0 by block
  std::uint32_t rgb = 0;         // 0xC2RRGGBB-style true colour when hasRgb
  bool hasRgb = false;
  bool nearestKnown = false;     // with hasRgb: index is the palette entry stored beside it
  bool hasBookHandle = false;    // ENC: a DBCOLOR handle follows in the handle stream
  std::uint32_t transparency = 0;
  bool hasTransparency = false;
  OdString colorName, bookName;
};

// Reads bit codes from a bounded byte range; every read past the end fails with
// eDwgObjectImproperlyRead.
class DwgBitReader {
 public:
  DwgBitReader() = default;
  DwgBitReader(const std::uint8_t* data, std::size_t size, DwgVer ver = DwgVer::R2000)
      : m_data(data), m_size(size), m_endBit(static_cast<std::uint64_t>(size) * 8), m_ver(ver) {}

  DwgVer version() const { return m_ver; }
  void setVersion(DwgVer v) { m_ver = v; }
  void setCodePage(OdCodePageId cp) { m_cp = cp; }
  OdCodePageId codePage() const { return m_cp; }

  std::uint64_t bitPos() const { return m_bit; }
  void setBitPos(std::uint64_t bit);
  // Limits the readable bits to [0, endBit).
  void setEndBit(std::uint64_t endBit);
  std::uint64_t endBit() const { return m_endBit; }
  std::uint64_t bitsLeft() const { return m_bit < m_endBit ? m_endBit - m_bit : 0; }
  const std::uint8_t* data() const { return m_data; }
  std::size_t size() const { return m_size; }

  // Raw bits and bytes.
  unsigned readBit();
  unsigned readBits(unsigned n);  // n <= 32, first bit read is the most significant
  std::uint8_t readByte();
  void readBytes(void* out, std::size_t n);
  void skipBytes(std::uint64_t n);

  bool readB() { return readBit() != 0; }
  unsigned readBB() { return readBits(2); }
  unsigned read3B();
  std::int16_t readBS();
  std::int32_t readBL();
  std::uint64_t readBLL();
  double readBD();
  double readDD(double def);
  std::uint8_t readRC() { return readByte(); }
  std::int16_t readRS();
  std::int32_t readRL();
  double readRD();
  std::int64_t readMC();
  std::uint64_t readUMC();
  std::uint32_t readMS();
  DwgHandleRef readH();
  OdGePoint2d read2RD();
  OdGePoint2d read2BD();
  OdGePoint3d read3BD();
  OdGePoint2d read2DD(const OdGePoint2d& def);
  OdGePoint3d read3DD(const OdGePoint3d& def);
  OdGeVector3d readBE();
  double readBT();
  // Object type: a BS before R2010, the bit pair form from R2010 on.
  unsigned readOT();
  // CMC: BS index before R2004; index, RGB, flags and names from R2004 on.
  DwgColor readCMC();
  // The same with its names read from a separate string stream (R2007+).
  // full: the R2004 form in any version (table cells keep their colours so).
  DwgColor readCMC(DwgBitReader& strings, bool full = false);
  // Entity colour (ENC from R2004 on, BS before).
  DwgColor readENC();
  // T: 8-bit text in the drawing's code page. TU: UTF-16 text.
  OdString readT();
  OdString readTU();
  // TV: T before R2007, TU from R2007 on.
  OdString readTV() { return m_ver >= DwgVer::R2007 ? readTU() : readT(); }

 private:
  void need(std::uint64_t bits) const;
  const std::uint8_t* m_data = nullptr;
  std::size_t m_size = 0;
  std::uint64_t m_bit = 0;
  std::uint64_t m_endBit = 0;
  DwgVer m_ver = DwgVer::R2000;
  OdCodePageId m_cp = CP_ANSI_1252;
};

// The 16-bit CRC of the R13-R15 sections and objects.
std::uint16_t dwgCrc16(std::uint16_t seed, const std::uint8_t* p, std::size_t n);
// The 32-bit CRC of the R2004+ file header.
std::uint32_t dwgCrc32(std::uint32_t seed, const std::uint8_t* p, std::size_t n);
// The Adler-like checksum of R2004+ pages.
std::uint32_t dwgPageChecksum(std::uint32_t seed, const std::uint8_t* p, std::size_t n);
// The running sums of those checksums over `blocks` blocks of 16 bytes at p, without the
// reduction: each byte is added to s1 and then s1 to s2, in an order within the block
// that weight gives (weight[i]: how many times byte i ends up in s2, 16 for the byte
// added first, 1 for the last). The same sums as byte by byte, modulo 2^32.
void dwgSumBlocks16(std::uint32_t& s1, std::uint32_t& s2, const std::uint8_t* p, std::size_t blocks,
                    const std::uint16_t (&weight)[16]);

inline std::uint16_t rdU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t rdU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::uint64_t rdU64(const std::uint8_t* p) { return rdU32(p) | (std::uint64_t(rdU32(p + 4)) << 32); }
inline void setU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void setU64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace zdwg
