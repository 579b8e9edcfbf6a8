/*
 * Reads and writes two fixed DWG headers, each through one template that names every field once
 * and is instantiated with either a reader or a writer. The paged file header is a 0x6C-byte block
 * masked with dwgMagic(), whose CRC is taken over the unmasked bytes with the CRC field zeroed.
 * Reading unmasks, checks the id, checks the CRC and then fills the struct; writing runs those
 * steps in reverse. The second header is a bit stream: reading has to search for where its
 * locators begin, and writing puts a size in front and a CRC16 and eight zero bytes after.
 */
#include "DwgContainerHeaders.h"

#include <cstring>

#include "DwgBitWriter.h"
#include "DwgFile.h"

namespace zdwg {

namespace {

// ---------------------------------------------------------------- the paged file header

const char kPagedHeaderId[12] = "AcFssFcAJMB";

// Little-endian fields at fixed places, read from or written to one buffer.
struct FieldsIn {
  static constexpr bool kReading = true;
  const std::uint8_t* p;
  void u32(std::size_t at, std::uint32_t& v) { v = rdU32(p + at); }
  void u64(std::size_t at, std::uint64_t& v) { v = rdU64(p + at); }
};
struct FieldsOut {
  static constexpr bool kReading = false;
  std::uint8_t* p;
  void u32(std::size_t at, const std::uint32_t& v) { setU32(p + at, v); }
  void u64(std::size_t at, const std::uint64_t& v) { setU64(p + at, v); }
};

// The id (12 bytes) at 0 and the CRC at 0x68 frame these.
template <class F, class H>
void layout(F& f, H& h) {
  // Bytes 0x0C to 0x0F belong to no field: writing leaves them zero from the memset, and reading
  // ignores them.
  f.u32(0x10, h.headerSize);
  f.u32(0x14, h.unknown14);
  f.u32(0x18, h.rootGap);
  f.u32(0x1C, h.leftGap);
  f.u32(0x20, h.rightGap);
  f.u32(0x24, h.unknown24);
  f.u32(0x28, h.lastPageId);
  f.u64(0x2C, h.lastPageEnd);
  f.u64(0x34, h.secondHeaderAt);
  f.u32(0x3C, h.gapAmount);
  f.u32(0x40, h.pageAmount);
  f.u32(0x44, h.unknown44);
  f.u32(0x48, h.unknown48);
  f.u32(0x4C, h.unknown4C);
  f.u32(0x50, h.pageMapId);
  f.u64(0x54, h.pageMapAt);
  f.u32(0x5C, h.sectionMapId);
  f.u32(0x60, h.pageArraySize);
  f.u32(0x64, h.gapArraySize);
}

constexpr std::size_t kPagedCrcAt = 0x68;

// ---------------------------------------------------------------- the second header

// The few bit codes the second header uses, most significant bit first.
struct BitsIn {
  // kReading lets the shared layouts branch at compile time, as layoutHandles does.
  static constexpr bool kReading = true;
  DwgBitReader& r;
  void RC(std::uint8_t& v) { v = r.readRC(); }
  void BL(std::uint32_t& v) { v = static_cast<std::uint32_t>(r.readBL()); }
  void BS(int& v) { v = r.readBS(); }
};
struct BitsOut {
  static constexpr bool kReading = false;
  DwgBitWriter& w;
  void RC(const std::uint8_t& v) { w.writeRC(v); }
  void BL(const std::uint32_t& v) { w.writeBL(static_cast<std::int32_t>(v)); }
  void BS(const int& v) { w.writeBS(static_cast<std::int16_t>(v)); }
};

template <class F, class L>
void layoutLocator(F& f, L& l) {
  f.RC(l.number);
  f.BL(l.at);
  f.BL(l.size);
}

// The count, then each handle as its byte count, its index and its bytes, most
// significant first.
template <class F, class V>
void layoutHandles(F& f, V& handles) {
  // When writing, n is the vector's size; when reading, BS overwrites it with the stored count.
  int n = static_cast<int>(handles.size());
  f.BS(n);
  if constexpr (F::kReading) {
    if (n < 0 || n > 64) dwgFail("bad handle record count in the second header");
    // Reading always yields 14 slots filled by each record's index, so records with index 14 or
    // more are read and dropped.
    handles.assign(14, 0);
  }
  for (int i = 0; i < n; ++i) {
    std::uint64_t v = 0;
    std::uint8_t len = 0, index = static_cast<std::uint8_t>(i);
    if constexpr (!F::kReading) {
      v = handles[i];
      // len counts significant bytes, and a zero value still takes one byte; for example 0x1A2B
      // gives len 2, written as 0x1A then 0x2B.
      for (std::uint64_t x = v; x; x >>= 8) ++len;
      if (len == 0) len = 1;
    }
    f.RC(len);
    f.RC(index);
    if (len > 8) dwgFail("bad handle size in the second header");
    for (unsigned k = len; k-- > 0;) {
      std::uint8_t b = static_cast<std::uint8_t>(v >> (8 * k));
      f.RC(b);
      if constexpr (F::kReading) v = (v << 8) | b;
    }
    if constexpr (F::kReading)
      if (index < handles.size()) handles[index] = v;
  }
}

// Between the file bytes and the locators: four zero bits and bytes that vary by release
// (these are what the last releases write).
const std::uint8_t kSecondConstants[3] = {0x18, 0x78, 0x01};

}  // namespace

bool readPagedFileHeader(const std::uint8_t* p, DwgPagedFileHeader& h, bool& crcOk) {
  std::uint8_t b[DwgPagedFileHeader::kSize];
  const std::uint8_t* mg = dwgMagic();
  for (std::size_t i = 0; i < sizeof b; ++i) b[i] = p[i] ^ mg[i];
  // Only 11 bytes are compared, so the twelfth byte, the terminator that writePagedFileHeader
  // copies, is not checked.
  if (std::memcmp(b, kPagedHeaderId, 11) != 0) return false;
  const std::uint32_t crc = rdU32(b + kPagedCrcAt);
  // The CRC field is zeroed before the check to match writePagedFileHeader, which computes the CRC
  // while that field is still zero.
  setU32(b + kPagedCrcAt, 0);
  crcOk = dwgCrc32(0, b, sizeof b) == crc;
  FieldsIn f{b};
  layout(f, h);
  return true;
}

void writePagedFileHeader(const DwgPagedFileHeader& h, std::uint8_t* out) {
  std::memset(out, 0, DwgPagedFileHeader::kSize);
  std::memcpy(out, kPagedHeaderId, sizeof kPagedHeaderId);
  FieldsOut f{out};
  layout(f, h);
  setU32(out + kPagedCrcAt, dwgCrc32(0, out, DwgPagedFileHeader::kSize));
  const std::uint8_t* mg = dwgMagic();
  // Masking comes last, so the stored CRC is masked too.
  for (std::size_t i = 0; i < DwgPagedFileHeader::kSize; ++i) out[i] ^= mg[i];
}

void readSecondHeader(const std::uint8_t* p, std::size_t n, DwgVer ver, std::uint32_t firstLocatorAt,
                      unsigned locatorCount, DwgSecondHeader& h) {
  DwgBitReader r(p, n, ver);
  h.address = static_cast<std::uint32_t>(r.readBL());
  h.partsRead = 1;
  r.readBytes(h.signature, 6);
  h.partsRead = 2;
  // The constant bytes vary by release: the locators start where locator 0 names the
  // header variables' address.
  const std::uint64_t fixed = r.bitPos();
  bool found = false;
  // Candidates start 52 bits past the signature (six file bytes and four zero bits) and step by 4
  // bits through 12 more bytes. A candidate matches where an RC of 0 is followed by a BL equal to
  // firstLocatorAt. A read that runs off the end stops the search and leaves partsRead at 2.
  for (int bits = 6 * 8 + 4; bits <= 6 * 8 + 4 + 12 * 8 && !found; bits += 4) {
    r.setBitPos(fixed + bits);
    try {
      if (r.readRC() == 0 && static_cast<std::uint32_t>(r.readBL()) == firstLocatorAt) {
        r.setBitPos(fixed + bits);
        found = true;
      }
    } catch (const OdError&) {
      break;
    }
  }
  if (!found) return;
  h.partsRead = 3;
  BitsIn f{r};
  for (int i = 0; i < 6; ++i) {
    DwgSecondHeader::Locator& l = h.locators.emplace_back();
    layoutLocator(f, l);
    // At most six locators are read; the loop stops after the one numbered locatorCount - 1.
    if (l.number + 1u >= locatorCount) break;
  }
  layoutHandles(f, h.handles);
  h.partsRead = 4;
}

std::vector<std::uint8_t> writeSecondHeader(const DwgSecondHeader& h, DwgVer ver) {
  DwgBitWriter w(ver);
  BitsOut f{w};
  f.BL(h.address);
  for (char c : h.signature) f.RC(static_cast<std::uint8_t>(c));
  for (std::uint8_t b : h.fileBytes) f.RC(b);
  w.writeBits(0, 4);
  for (std::uint8_t c : kSecondConstants) f.RC(c);
  f.RC(static_cast<std::uint8_t>(h.locators.size()));
  for (const DwgSecondHeader::Locator& l : h.locators) layoutLocator(f, l);
  layoutHandles(f, h.handles);
  const std::vector<std::uint8_t> body = w.takeBytes();
  // The size counts itself, the bits, the CRC and the zeros after it.
  const auto size = static_cast<std::uint32_t>(4 + body.size() + 2 + 8);
  std::vector<std::uint8_t> out;
  out.reserve(size);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
  out.insert(out.end(), body.begin(), body.end());
  // The CRC, seeded with 0xC0C1, covers the size and the bit data but not the zeros that follow.
  const std::uint16_t crc = dwgCrc16(0xC0C1, out.data(), out.size());
  out.push_back(static_cast<std::uint8_t>(crc));
  out.push_back(static_cast<std::uint8_t>(crc >> 8));
  out.resize(out.size() + 8, 0);
  return out;
}

}  // namespace zdwg
