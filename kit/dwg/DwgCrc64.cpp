#include "DwgCrc64.h"

#include <array>
#include <cstring>

namespace zdwg {
namespace {

using Table = std::array<std::uint64_t, 256>;

const Table& normalTable() {
  static const Table t = [] {
    Table r{};
    for (unsigned i = 0; i < 256; ++i) {
      std::uint64_t c = std::uint64_t(i) << 56;
      for (int b = 0; b < 8; ++b) c = (c >> 63) ? (c << 1) ^ 0x42F0E1EBA9EA3693ull : c << 1;
      r[i] = c;
    }
    return r;
  }();
  return t;
}

const Table& mirroredTable() {
  static const Table t = [] {
    Table r{};
    for (unsigned i = 0; i < 256; ++i) {
      std::uint64_t c = i;
      for (int b = 0; b < 8; ++b) c = (c & 1) ? (c >> 1) ^ 0x95AC9329AC4BC9B5ull : c >> 1;
      r[i] = c;
    }
    return r;
  }();
  return t;
}

// The order the bytes of a group are taken in: whole groups 6 7 4 5 2 3 0 1, a tail of
// n bytes as below.
constexpr int kGroup[8] = {6, 7, 4, 5, 2, 3, 0, 1};
constexpr int kTail[8][7] = {{}, {0}, {0, 1}, {0, 1, 2}, {2, 3, 0, 1}, {2, 3, 0, 1, 4}, {2, 3, 0, 1, 4, 5}, {2, 3, 0, 1, 4, 5, 6}};

template <class Step>
void eachByte(const std::uint8_t* p, std::size_t n, Step step) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (int o : kGroup) step(p[i + o]);
  for (std::size_t k = 0; k < n - i; ++k) step(p[i + kTail[n - i][k]]);
}

void put(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Where encode() puts the ten bits of a value: bits 9..5 in the low word, 4..0 in the high.
constexpr std::uint32_t kLoBits[5] = {0x20, 0x800, 0x20000, 0x800000, 0x20000000};
constexpr std::uint32_t kHiBits[5] = {0x8, 0x200, 0x8000, 0x200000, 0x8000000};

}  // namespace

std::uint64_t dwgCrc64(std::uint64_t seed, const std::uint8_t* p, std::size_t n) {
  const Table& t = normalTable();
  std::uint64_t crc = seed;
  eachByte(p, n, [&](std::uint8_t b) { crc = t[(b ^ (crc >> 56)) & 0xFF] ^ (crc << 8); });
  return ~crc;
}

std::uint64_t dwgCrc64Mirrored(std::uint64_t seed, const std::uint8_t* p, std::size_t n) {
  // A group of eight at a time: its bytes in the order they are taken (the 16-bit words
  // of the group last to first) make one word, whose eight steps the tables take at once:
  // by8[k][b] is byte b followed by k zero bytes.
  static const std::array<Table, 8> by8 = [] {
    std::array<Table, 8> r{};
    r[0] = mirroredTable();
    for (int k = 1; k < 8; ++k)
      for (unsigned i = 0; i < 256; ++i) r[k][i] = (r[k - 1][i] >> 8) ^ r[0][r[k - 1][i] & 0xFF];
    return r;
  }();
  std::uint64_t crc = seed;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + i, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    x = __builtin_bswap64(x);
#endif
    x = (x >> 32) | (x << 32);
    x = ((x >> 16) & 0x0000FFFF0000FFFFull) | ((x & 0x0000FFFF0000FFFFull) << 16);
    crc ^= x;
    crc = by8[7][crc & 0xFF] ^ by8[6][(crc >> 8) & 0xFF] ^ by8[5][(crc >> 16) & 0xFF] ^ by8[4][(crc >> 24) & 0xFF] ^
          by8[3][(crc >> 32) & 0xFF] ^ by8[2][(crc >> 40) & 0xFF] ^ by8[1][(crc >> 48) & 0xFF] ^ by8[0][crc >> 56];
  }
  const Table& t = by8[0];
  eachByte(p + i, n - i, [&](std::uint8_t b) { crc = t[(crc ^ b) & 0xFF] ^ (crc >> 8); });
  return crc;
}

std::uint64_t dwgCrcSeed1(std::uint64_t seed, std::uint32_t length) {
  seed = (seed + length) * 0x343FDull + 0x269EC3ull;
  seed |= seed * (0x343FDull << 32) + (0x269EC3ull << 32);
  return ~seed;
}

std::uint64_t dwgCrcSeed2(std::uint64_t seed, std::uint32_t length) {
  seed = (seed + length) * 0x343FDull + 0x269EC3ull;
  seed = seed * ((1ull << 32) + 0x343FDull) + (length + 0x269EC3ull);
  return ~seed;
}

std::uint64_t dwgCrcRotate(std::uint64_t value, std::uint64_t control) {
  int shift = static_cast<int>(control & 0x1F);
  return shift ? (value << shift) | (value >> (64 - shift)) : value;
}

std::uint64_t dwgCheckDataNormalCrc(std::uint64_t r1, std::uint64_t r2) {
  std::uint64_t b[8];
  b[0] = dwgCrcRotate(r1, r2);
  b[1] = dwgCrcRotate(b[0], b[0]);
  b[2] = dwgCrcRotate(r2, b[1]);
  b[3] = dwgCrcRotate(b[2], b[2]);
  b[4] = dwgCrcRotate(r1, b[3]);
  b[5] = dwgCrcRotate(b[4], b[4]);
  b[6] = dwgCrcRotate(b[5], b[5]);
  b[7] = dwgCrcRotate(b[6], b[6]);
  std::uint8_t bytes[64];
  for (int i = 0; i < 8; ++i) put(bytes + 8 * i, b[i]);
  return dwgCrc64(~r2, bytes, sizeof bytes);
}

DwgCheckData dwgCheckData(std::uint64_t r1, std::uint64_t r2, std::uint64_t encodedSeed) {
  DwgCheckData d{};
  d.random1 = r1;
  d.random2 = r2;
  d.encodedSeed = encodedSeed;
  d.normalCrc = dwgCheckDataNormalCrc(r1, r2);
  // The mirrored CRC as the format document gives it; no real file has been found to
  // agree with it (readers are not known to check it).
  const std::uint64_t n = d.normalCrc;
  std::uint64_t b[8];
  b[0] = dwgCrcRotate(r1, r2);
  b[1] = dwgCrcRotate(n, b[0]);
  b[2] = dwgCrcRotate(r2, b[1]);
  b[3] = dwgCrcRotate(n, b[2]);
  b[4] = dwgCrcRotate(r1, b[3]);
  b[5] = dwgCrcRotate(n, b[4]);
  b[6] = dwgCrcRotate(r2, b[5]);
  b[7] = dwgCrcRotate(b[6], b[6]);
  std::uint8_t bytes[64];
  for (int i = 0; i < 8; ++i) put(bytes + 8 * i, b[i]);
  d.mirroredCrc = dwgCrc64Mirrored(~r1, bytes, sizeof bytes);
  return d;
}

DwgCrcRandom::DwgCrcRandom(std::uint64_t seed) {
  m_table[0] = static_cast<std::uint32_t>(seed) * 0x343FDu + 0x269EC3u;
  m_table[1] = static_cast<std::uint32_t>(seed >> 32) * 0x343FDu + 0x269EC3u;
  std::uint32_t v = m_table[1];
  for (std::uint32_t i = 2; i < 0x270; ++i) {
    v = ((v >> 30) ^ v) * 0x6C078965u + i;
    m_table[i] = v;
  }
  m_index = 0x80;  // the first words pad pages
}

std::uint64_t DwgCrcRandom::next() {
  m_index += 2;
  if (m_index + 1 >= 0x270) m_index = 0;
  return m_table[m_index] | (std::uint64_t(m_table[m_index + 1]) << 32);
}

std::uint64_t DwgCrcRandom::encode(std::uint32_t value) {
  std::uint64_t r = next();
  std::uint32_t lo = static_cast<std::uint32_t>(r) & 0xDF7DF7DFu, hi = static_cast<std::uint32_t>(r >> 32) & 0xF7DF7DF7u;
  for (int i = 0; i < 5; ++i) {
    if (value & (0x200u >> i)) lo |= kLoBits[i];
    if (value & (0x10u >> i)) hi |= kHiBits[i];
  }
  return lo | (std::uint64_t(hi) << 32);
}

std::uint32_t DwgCrcRandom::decode(std::uint64_t encoded) {
  std::uint32_t lo = static_cast<std::uint32_t>(encoded), hi = static_cast<std::uint32_t>(encoded >> 32), r = 0;
  for (int i = 0; i < 5; ++i) {
    if (lo & kLoBits[i]) r |= 0x200u >> i;
    if (hi & kHiBits[i]) r |= 0x10u >> i;
  }
  return r;
}

}  // namespace zdwg
