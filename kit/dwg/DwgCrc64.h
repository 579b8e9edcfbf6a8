#pragma once
// The 64-bit checks of 2007 files: two CRCs (one shifting left, the "mirrored" one right),
// the seeds they start from, and the pseudo-random words the file header's check data and
// encoded seeds are made of.
#include <cstddef>
#include <cstdint>

namespace zdwg {

// CRC over bytes taken in groups of eight in the order 6 7 4 5 2 3 0 1 (the tail of
// fewer than eight as the file format orders it). The normal one is inverted at the end.
std::uint64_t dwgCrc64(std::uint64_t seed, const std::uint8_t* p, std::size_t n);
std::uint64_t dwgCrc64Mirrored(std::uint64_t seed, const std::uint8_t* p, std::size_t n);

// The two ways a seed is mixed with the length of what is checked.
std::uint64_t dwgCrcSeed1(std::uint64_t seed, std::uint32_t length);
std::uint64_t dwgCrcSeed2(std::uint64_t seed, std::uint32_t length);

// value rotated left by the low five bits of control.
std::uint64_t dwgCrcRotate(std::uint64_t value, std::uint64_t control);

// The check data at the end of the file header page: two random words, the encoded CRC
// seed, and the normal and mirrored CRCs made from them, in the order stored.
struct DwgCheckData {
  std::uint64_t normalCrc, mirroredCrc, random1, random2, encodedSeed;
};
// The normal CRC of the check data (what a reader can compare with what is stored).
std::uint64_t dwgCheckDataNormalCrc(std::uint64_t random1, std::uint64_t random2);
DwgCheckData dwgCheckData(std::uint64_t random1, std::uint64_t random2, std::uint64_t encodedSeed);

// Pseudo-random words from one 64-bit seed; encode() hides 10 bits of a value among them.
class DwgCrcRandom {
 public:
  explicit DwgCrcRandom(std::uint64_t seed);
  std::uint64_t next();
  std::uint64_t encode(std::uint32_t value);
  static std::uint32_t decode(std::uint64_t encoded);

 private:
  std::uint32_t m_table[0x270];
  unsigned m_index = 0;
};

}  // namespace zdwg
