/*
 * Decodes the DWG bit stream and computes the format's checksums. DwgBitReader keeps a bit cursor
 * m_bit over m_data, bounded by m_endBit. Every typed read (BS, BL, BD, MC, handles, colours,
 * text) is built from readBit, readBits, readByte and readBytes, which check that bound through
 * need and fail through dwgFail, so truncated data throws instead of reading past the buffer. The
 * version-dependent readers (readBE, readBT, readOT, readCMC, readENC, readTV) branch on m_ver, so
 * setVersion must come before them, and readT also uses the code page from setCodePage. The CRC
 * tables are built during static initialisation, and dwgPageChecksum passes whole 16-byte blocks
 * to dwgSumBlocks16.
 */
#include "DwgBits.h"

#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zdwg {

namespace {
// Entry i is the signature of the DwgVer with value i, so this order must match the enum and its
// eight members.
const char* const kSignatures[] = {"AC1012", "AC1014", "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"};

// Table for a reflected CRC: each step shifts one bit out of the low end and folds in the
// polynomial when that bit was 1, so t[i] is the register after eight such steps starting from i.
std::array<std::uint16_t, 256> makeCrc16Table() {
  std::array<std::uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    t[i] = static_cast<std::uint16_t>(c);
  }
  return t;
}
std::array<std::uint32_t, 256> makeCrc32Table() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[i] = c;
  }
  return t;
}
const auto kCrc16 = makeCrc16Table();
// The same table for 8 bytes at a time: kCrc16By8[k][b] is byte b followed by k zero bytes.
const auto kCrc16By8 = [] {
  std::array<std::array<std::uint16_t, 256>, 8> t{};
  t[0] = kCrc16;
  // Following a remainder r with one zero byte gives (r >> 8) ^ kCrc16[r & 0xFF], so each row is
  // the previous row pushed through one more byte step.
  for (int k = 1; k < 8; ++k)
    for (unsigned b = 0; b < 256; ++b) t[k][b] = static_cast<std::uint16_t>((t[k - 1][b] >> 8) ^ kCrc16[t[k - 1][b] & 0xFF]);
  return t;
}();
const auto kCrc32 = makeCrc32Table();
}  // namespace

// The matching index is cast straight to DwgVer, which relies on the table order.
bool dwgVersionFromSignature(std::string_view sig, DwgVer& out) {
  for (int i = 0; i < 8; ++i)
    if (sig == kSignatures[i]) {
      out = static_cast<DwgVer>(i);
      return true;
    }
  return false;
}

// No range check: v must be one of the eight enumerators.
const char* dwgSignature(DwgVer v) { return kSignatures[static_cast<int>(v)]; }

void dwgFail(const char* what) { throw OdError(eDwgObjectImproperlyRead, what); }

// Codes 6 and 8 step one handle up or down from ref, and 0xA and 0xC add or subtract the stored
// value; any other code is absolute and returns value. Example: code 0xC, value 3 and ref 0x20
// give 0x1D.
std::uint64_t DwgHandleRef::absolute(std::uint64_t ref) const {
  switch (code) {
    case 6: return ref + 1;
    case 8: return ref - 1;
    case 0xA: return ref + value;
    case 0xC: return ref - value;
    default: return value;
  }
}

// Every raw read calls this for its full width before moving m_bit, so a failing read leaves the
// position unchanged.
void DwgBitReader::need(std::uint64_t bits) const {
  if (m_bit + bits > m_endBit) dwgFail("read past the end of the data");
}

void DwgBitReader::setBitPos(std::uint64_t bit) {
  if (bit > m_endBit) dwgFail("position past the end of the data");
  m_bit = bit;
}

void DwgBitReader::setEndBit(std::uint64_t endBit) {
  // Capped by the buffer size, so need() keeps every read inside m_data.
  if (endBit > static_cast<std::uint64_t>(m_size) * 8) dwgFail("data end past the buffer");
  m_endBit = endBit;
}

unsigned DwgBitReader::readBit() {
  need(1);
  // Bits are taken most significant first within a byte: bit position 0 is the 0x80 bit of byte 0.
  unsigned b = (m_data[m_bit >> 3] >> (7 - (m_bit & 7))) & 1u;
  ++m_bit;
  return b;
}

unsigned DwgBitReader::readBits(unsigned n) {
  need(n);
  unsigned v = 0;
  for (unsigned i = 0; i < n; ++i) {
    v = (v << 1) | ((m_data[m_bit >> 3] >> (7 - (m_bit & 7))) & 1u);
    ++m_bit;
  }
  return v;
}

std::uint8_t DwgBitReader::readByte() {
  need(8);
  unsigned sh = m_bit & 7;
  std::size_t i = m_bit >> 3;
  m_bit += 8;
  if (sh == 0) return m_data[i];
  // Unaligned: the low 8 - sh bits of byte i followed by the top sh bits of byte i + 1, which
  // need(8) guarantees exists. Example: sh 3 with bytes 0xAB 0xCD gives (0x558 | 0x06) & 0xFF =
  // 0x5E.
  return static_cast<std::uint8_t>((m_data[i] << sh) | (m_data[i + 1] >> (8 - sh)));
}

void DwgBitReader::readBytes(void* out, std::size_t n) {
  if (n == 0) return;
  need(static_cast<std::uint64_t>(n) * 8);
  auto* o = static_cast<std::uint8_t*>(out);
  // Aligned start: the bytes are copied directly.
  if ((m_bit & 7) == 0) {
    std::memcpy(o, m_data + (m_bit >> 3), n);
    m_bit += static_cast<std::uint64_t>(n) * 8;
    return;
  }
  // Each byte straddles two: the data holds the byte after the last one (the end is
  // not aligned).
  const std::uint8_t* d = m_data + (m_bit >> 3);
  const unsigned sh = m_bit & 7;
  std::size_t i = 0;
  // Eight bytes at a time from nine.
  for (; i + 8 <= n; i += 8) {
    std::uint64_t v;
    std::memcpy(&v, d + i, 8);
    // The swap puts the first source byte in the most significant place, so a single shift moves
    // all eight bytes left by sh and the top bits of the ninth byte fill the gap. The second swap
    // restores memory order.
    v = (__builtin_bswap64(v) << sh) | (d[i + 8] >> (8 - sh));
    v = __builtin_bswap64(v);
    std::memcpy(o + i, &v, 8);
  }
  // Fewer than eight bytes remain: the same shift, one byte at a time.
  for (; i < n; ++i) o[i] = static_cast<std::uint8_t>((d[i] << sh) | (d[i + 1] >> (8 - sh)));
  m_bit += static_cast<std::uint64_t>(n) * 8;
}

void DwgBitReader::skipBytes(std::uint64_t n) {
  // Compared in whole bytes, so n * 8 is formed only after n is known to fit.
  if (n > (m_endBit - m_bit) / 8) dwgFail("skip past the end of the data");
  m_bit += n * 8;
}

// Reads up to three bits and stops after the first 0: 0 gives 0, 10 gives 2, 110 gives 6 and 111
// gives 7.
unsigned DwgBitReader::read3B() {
  unsigned v = 0;
  for (int i = 0; i < 3; ++i) {
    unsigned b = readBit();
    v = (v << 1) | b;
    if (!b) break;
  }
  return v;
}

std::int16_t DwgBitReader::readBS() {
  // The two-bit code picks the form: 0 is a raw little-endian short, 1 an unsigned byte, 2 the
  // constant 0 and 3 the constant 256.
  switch (readBB()) {
    case 0: return readRS();
    case 1: return readByte();
    case 2: return 0;
    default: return 256;
  }
}

std::int32_t DwgBitReader::readBL() {
  // As in readBS, except that code 3 has no value here and fails.
  switch (readBB()) {
    case 0: return readRL();
    case 1: return readByte();
    case 2: return 0;
    default: dwgFail("bad bit long code");
  }
}

std::uint64_t DwgBitReader::readBLL() {
  // The byte count takes three bits, whatever their values.
  unsigned n = readBits(3);
  std::uint64_t v = 0;
  for (unsigned i = 0; i < n; ++i) v |= std::uint64_t(readByte()) << (8 * i);
  return v;
}

double DwgBitReader::readBD() {
  // Codes 1 and 2 store no further bits; 1.0 and 0.0 are implied.
  switch (readBB()) {
    case 0: return readRD();
    case 1: return 1.0;
    case 2: return 0.0;
    default: dwgFail("bad bit double code");
  }
}

// Patches the bytes of def in memory. Code 0 keeps def, code 3 reads a whole double, code 1
// replaces bytes 0 to 3, and code 2 replaces bytes 4 and 5 and then 0 to 3, leaving the last two
// bytes of def in place.
double DwgBitReader::readDD(double def) {
  unsigned code = readBB();
  if (code == 0) return def;
  if (code == 3) return readRD();
  std::uint8_t b[8];
  std::memcpy(b, &def, 8);
  if (code == 1) {
    readBytes(b, 4);
  } else {
    b[4] = readByte();
    b[5] = readByte();
    readBytes(b, 4);
  }
  double d;
  std::memcpy(&d, b, 8);
  return d;
}

// Raw short: two bytes, little-endian, at whatever bit alignment the cursor has.
std::int16_t DwgBitReader::readRS() {
  std::uint8_t b[2];
  readBytes(b, 2);
  return static_cast<std::int16_t>(rdU16(b));
}

std::int32_t DwgBitReader::readRL() {
  std::uint8_t b[4];
  readBytes(b, 4);
  return static_cast<std::int32_t>(rdU32(b));
}

double DwgBitReader::readRD() {
  std::uint8_t b[8];
  readBytes(b, 8);
  double d;
  std::memcpy(&d, b, 8);
  return d;
}

// Seven bits per byte, lowest group first, and the 0x80 bit continues. In the final byte 0x40 is
// the sign and only six bits add to the value. Example: 0x81 0x01 gives 1 + (1 << 7) = 129, and a
// single 0x41 gives -1.
std::int64_t DwgBitReader::readMC() {
  std::uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    if (shift > 56) dwgFail("modular char too long");
    std::uint8_t b = readByte();
    if (!(b & 0x80)) {
      bool neg = (b & 0x40) != 0;
      v |= std::uint64_t(b & 0x3F) << shift;
      return neg ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    }
    v |= std::uint64_t(b & 0x7F) << shift;
  }
}

// Unsigned form: all seven low bits of every byte count, and there is no sign bit.
std::uint64_t DwgBitReader::readUMC() {
  std::uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    if (shift > 63) dwgFail("modular char too long");
    std::uint8_t b = readByte();
    v |= std::uint64_t(b & 0x7F) << shift;
    if (!(b & 0x80)) return v;
  }
}

// Fifteen bits per raw short, lowest group first; 0x8000 continues, for at most three shorts.
// Example: 0x8001 then 0x0002 gives 1 + (2 << 15) = 65537.
std::uint32_t DwgBitReader::readMS() {
  std::uint64_t v = 0;
  for (int shift = 0;; shift += 15) {
    if (shift > 30) dwgFail("modular short too long");
    std::uint16_t s = static_cast<std::uint16_t>(readRS());
    v |= std::uint64_t(s & 0x7FFF) << shift;
    if (!(s & 0x8000)) break;
  }
  if (v > 0xFFFFFFFFu) dwgFail("modular short too large");
  return static_cast<std::uint32_t>(v);
}

// The first byte holds the code in its high nibble and the byte count in its low nibble. The value
// follows most significant byte first, unlike the raw little-endian numbers.
DwgHandleRef DwgBitReader::readH() {
  DwgHandleRef h;
  std::uint8_t cc = readByte();
  h.code = cc >> 4;
  unsigned n = cc & 0xF;
  if (n > 8) dwgFail("handle longer than 8 bytes");
  for (unsigned i = 0; i < n; ++i) h.value = (h.value << 8) | readByte();
  return h;
}

OdGePoint2d DwgBitReader::read2RD() {
  double x = readRD();
  double y = readRD();
  return {x, y};
}
OdGePoint2d DwgBitReader::read2BD() {
  double x = readBD();
  double y = readBD();
  return {x, y};
}
OdGePoint3d DwgBitReader::read3BD() {
  double x = readBD();
  double y = readBD();
  double z = readBD();
  return {x, y, z};
}
OdGePoint2d DwgBitReader::read2DD(const OdGePoint2d& def) {
  double x = readDD(def.x);
  double y = readDD(def.y);
  return {x, y};
}
OdGePoint3d DwgBitReader::read3DD(const OdGePoint3d& def) {
  double x = readDD(def.x);
  double y = readDD(def.y);
  double z = readDD(def.z);
  return {x, y, z};
}

OdGeVector3d DwgBitReader::readBE() {
  // From R2000 on, a set bit stands for the extrusion (0,0,1) and no coordinates follow.
  if (m_ver >= DwgVer::R2000 && readB()) return {0, 0, 1};
  OdGePoint3d p = read3BD();
  return {p.x, p.y, p.z};
}

double DwgBitReader::readBT() {
  // From R2000 on, a set bit means 0.0 and nothing more is stored.
  if (m_ver >= DwgVer::R2000 && readB()) return 0.0;
  return readBD();
}

unsigned DwgBitReader::readOT() {
  // Before R2010 the BS is widened without sign. From R2010 on, code 0 is a byte, code 1 is a byte
  // plus 0x1F0 (byte 2 gives 0x1F2), and codes 2 and 3 are a raw short.
  if (m_ver < DwgVer::R2010) return static_cast<std::uint16_t>(readBS());
  switch (readBB()) {
    case 0: return readByte();
    case 1: return readByte() + 0x1F0u;
    default: return static_cast<std::uint16_t>(readRS());
  }
}

// The colour and book names are read from this same reader.
DwgColor DwgBitReader::readCMC() { return readCMC(*this); }

// The top byte of the BL decides how it is used: 0xC2 keeps the low 24 bits as RGB, 0xC3 takes the
// index from the low byte, and 0xC0, 0xC1 and 0xC8 set the index to 256, 0 and 257. Any other top
// byte keeps the BS index. Flag bits 1 and 2 each add a name read from strings.
DwgColor DwgBitReader::readCMC(DwgBitReader& strings, bool full) {
  DwgColor c;
  c.index = readBS();
  if (m_ver >= DwgVer::R2004 || full) {
    std::uint32_t rgb = static_cast<std::uint32_t>(readBL());
    std::uint8_t flags = readRC();
    if ((rgb >> 24) == 0xC2) {
      c.hasRgb = true;
      c.rgb = rgb & 0xFFFFFF;
    } else if ((rgb >> 24) == 0xC3) {
      c.index = static_cast<std::int16_t>(rgb & 0xFF);
    } else if ((rgb >> 24) == 0xC0) {
      c.index = 256;
    } else if ((rgb >> 24) == 0xC1) {
      c.index = 0;
    } else if ((rgb >> 24) == 0xC8) {
      c.index = 257;  // none
    }
    if (flags & 1) c.colorName = strings.readTV();
    if (flags & 2) c.bookName = strings.readTV();
  }
  return c;
}

DwgColor DwgBitReader::readENC() {
  if (m_ver < DwgVer::R2004) return readCMC();
  DwgColor c;
  // The low nine bits are the index. Example: 0x8005 gives index 5 and reads an RGB BL, and a
  // 0x2000 bit reads a transparency BL after it.
  std::uint16_t v = static_cast<std::uint16_t>(readBS());
  c.index = static_cast<std::int16_t>(v & 0x1FF);
  // A colour-book colour names its DBCOLOR object instead of storing the RGB value.
  if ((v & 0x8000) && !(v & 0x4000)) {
    std::uint32_t rgb = static_cast<std::uint32_t>(readBL());
    c.hasRgb = true;
    c.rgb = rgb & 0xFFFFFF;
    // A 0xC3 top byte turns the value back into a palette index, taken from its low byte.
    if ((rgb >> 24) == 0xC3) {
      c.hasRgb = false;
      c.index = static_cast<std::int16_t>(rgb & 0xFF);
    }
  }
  if (v & 0x4000) c.hasBookHandle = true;
  if (v & 0x2000) {
    c.hasTransparency = true;
    c.transparency = static_cast<std::uint32_t>(readBL());
  }
  return c;
}

OdString DwgBitReader::readT() {
  // len counts bytes, trailing zeros included. need runs before the string is allocated, so a
  // damaged length fails without a large allocation. The bytes are decoded from the code page
  // first, then for escapes.
  std::uint16_t len = static_cast<std::uint16_t>(readBS());
  if (len == 0) return {};
  need(std::uint64_t(len) * 8);
  std::string bytes(len, '\0');
  readBytes(bytes.data(), len);
  // Strings are often stored with their terminating zero.
  while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  return odDecodeUnicodeEscapes(odDecodeCodePage(bytes, m_cp));
}

OdString DwgBitReader::readTU() {
  // len counts 16-bit units, each read as a raw little-endian short.
  std::uint16_t len = static_cast<std::uint16_t>(readBS());
  if (len == 0) return {};
  need(std::uint64_t(len) * 16);
  std::u16string s(len, u'\0');
  for (std::uint16_t i = 0; i < len; ++i) s[i] = static_cast<char16_t>(static_cast<std::uint16_t>(readRS()));
  while (!s.empty() && s.back() == u'\0') s.pop_back();
  return OdString(std::move(s));
}

std::uint16_t dwgCrc16(std::uint16_t seed, const std::uint8_t* p, std::size_t n) {
  std::uint16_t dx = seed;
  const auto& t = kCrc16By8;
  // Each pass folds the two CRC bytes into the first two data bytes and looks every byte up in the
  // row for its distance from the end of the group. XORing the rows equals eight single-byte steps
  // because the CRC is linear. The bytes left over go one at a time below.
  for (; n >= 8; n -= 8, p += 8)
    dx = static_cast<std::uint16_t>(t[7][(dx ^ p[0]) & 0xFF] ^ t[6][((dx >> 8) ^ p[1]) & 0xFF] ^ t[5][p[2]] ^ t[4][p[3]] ^
                                    t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t al = static_cast<std::uint8_t>(p[i] ^ (dx & 0xFF));
    dx = static_cast<std::uint16_t>((dx >> 8) ^ kCrc16[al]);
  }
  return dx;
}

std::uint32_t dwgCrc32(std::uint32_t seed, const std::uint8_t* p, std::size_t n) {
  // Inverted on entry and exit, so a result passed back as seed continues the CRC over the
  // following bytes.
  std::uint32_t c = ~seed;
  for (std::size_t i = 0; i < n; ++i) c = (c >> 8) ^ kCrc32[(c ^ p[i]) & 0xFF];
  return ~c;
}

void dwgSumBlocks16(std::uint32_t& s1, std::uint32_t& s2, const std::uint8_t* p, std::size_t blocks,
                    const std::uint16_t (&weight)[16]) {
  // Over k blocks s2 gains 16 times each s1 it starts a block with and each block's
  // weighted bytes; s1 gains the bytes.
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i wlo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight));
  const __m128i whi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight + 8));
  __m128i sum = zero, before = zero, weighted = zero;
  for (std::size_t k = 0; k < blocks; ++k, p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // before gets the total before this block's bytes are added, which builds starts. sad against
    // zero adds each half's eight bytes into lanes 0 and 2, and madd multiplies the widened bytes
    // by their weights and adds them in pairs.
    before = _mm_add_epi32(before, sum);
    sum = _mm_add_epi32(sum, _mm_sad_epu8(v, zero));
    weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), wlo));
    weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), whi));
  }
  std::uint32_t lanes[3][4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[0]), sum);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[1]), before);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[2]), weighted);
  const std::uint32_t bytes = lanes[0][0] + lanes[0][2], starts = lanes[1][0] + lanes[1][2];
  const std::uint32_t w = lanes[2][0] + lanes[2][1] + lanes[2][2] + lanes[2][3];
#else
  std::uint32_t bytes = 0, starts = 0, w = 0;
  for (std::size_t k = 0; k < blocks; ++k, p += 16) {
    starts += bytes;
    for (int i = 0; i < 16; ++i) {
      bytes += p[i];
      w += std::uint32_t(weight[i]) * p[i];
    }
  }
#endif
  // Example: one block with only byte 0 set to 1, weight 16, adds 16 * old s1 + 16 to s2 and 1 to
  // s1, the same as sixteen byte steps.
  s2 += static_cast<std::uint32_t>(blocks) * 16u * s1 + 16u * starts + w;
  s1 += bytes;
}

std::uint32_t dwgPageChecksum(std::uint32_t seed, const std::uint8_t* p, std::size_t n) {
  // Bytes are added in their plain order, so the first byte of a block counts 16 times in s2 and
  // the last counts once.
  static const std::uint16_t kInOrder[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  // The seed packs s2 in its high half and s1 in its low half, the same layout as the result.
  std::uint32_t s1 = seed & 0xFFFF, s2 = seed >> 16;
  while (n) {
    // Reducing modulo 0xFFF1 after at most 0x15B0 bytes keeps both sums within 32 bits, as in
    // Adler-32.
    std::size_t chunk = n < 0x15B0 ? n : 0x15B0;
    n -= chunk;
    dwgSumBlocks16(s1, s2, p, chunk / 16, kInOrder);
    p += chunk / 16 * 16;
    // Bytes past the last whole block use the byte-by-byte form.
    for (std::size_t i = 0; i < chunk % 16; ++i) {
      s1 += *p++;
      s2 += s1;
    }
    s1 %= 0xFFF1;
    s2 %= 0xFFF1;
  }
  return (s2 << 16) | (s1 & 0xFFFF);
}

}  // namespace zdwg
