#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DwgBits.h"
#include "DwgCompress.h"

using namespace zdwg;

namespace {
// Packs a string of '0'/'1' into bytes, most significant bit first.
std::vector<std::uint8_t> bits(const std::string& s) {
  std::vector<std::uint8_t> v((s.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == '1') v[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  return v;
}
}  // namespace

TEST(DwgBitReader, BitShortsAndLongsOfTheFormatExamples) {
  auto d = bits("0000000001000000011011010000111110");
  DwgBitReader r(d.data(), d.size());
  r.setEndBit(34);
  EXPECT_EQ(r.readBS(), 257);
  EXPECT_EQ(r.readBS(), 0);
  EXPECT_EQ(r.readBS(), 256);
  EXPECT_EQ(r.readBS(), 15);
  EXPECT_EQ(r.readBS(), 0);
  EXPECT_THROW(r.readBit(), OdError);

  auto l = bits("000000000100000001000000000000000010010000111110");
  DwgBitReader rl(l.data(), l.size());
  EXPECT_EQ(rl.readBL(), 257);
  EXPECT_EQ(rl.readBL(), 0);
  EXPECT_EQ(rl.readBL(), 15);
  EXPECT_EQ(rl.readBL(), 0);
}

TEST(DwgBitReader, ModularCharsAndShorts) {
  struct Case { std::vector<std::uint8_t> bytes; std::int64_t value; };
  const Case cases[] = {
      {{0x82, 0x24}, 4610},
      {{0xE9, 0x97, 0xE6, 0x35}, 112823273},
      {{0x85, 0x4B}, -1413},
      {{0x05}, 5},
  };
  for (const Case& c : cases) {
    DwgBitReader r(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(r.readMC(), c.value);
  }
  std::vector<std::uint8_t> ms = {0x31, 0xF4, 0x8D, 0x00};
  DwgBitReader r(ms.data(), ms.size());
  EXPECT_EQ(r.readMS(), 4650033u);
  // A modular char that never ends fails instead of reading on.
  std::vector<std::uint8_t> endless(20, 0xFF);
  DwgBitReader e(endless.data(), endless.size());
  EXPECT_THROW(e.readMC(), OdError);
}

TEST(DwgBitReader, DoublesHandlesAndDefaults) {
  // 01 -> 1.0, 10 -> 0.0, then a handle 5.2.05.E7 on a byte boundary.
  auto d = bits("0110" "0000" "01010010" "00000101" "11100111");
  DwgBitReader r(d.data(), d.size());
  EXPECT_EQ(r.readBD(), 1.0);
  EXPECT_EQ(r.readBD(), 0.0);
  r.readBits(4);
  DwgHandleRef h = r.readH();
  EXPECT_EQ(h.code, 5);
  EXPECT_EQ(h.value, 0x5E7u);
  EXPECT_EQ((DwgHandleRef{6, 0}.absolute(0x10)), 0x11u);
  EXPECT_EQ((DwgHandleRef{8, 0}.absolute(0x10)), 0xFu);
  EXPECT_EQ((DwgHandleRef{0xA, 3}.absolute(0x10)), 0x13u);
  EXPECT_EQ((DwgHandleRef{0xC, 3}.absolute(0x10)), 0xDu);
  EXPECT_EQ((DwgHandleRef{4, 0x22}.absolute(0x10)), 0x22u);

  // DD: 00 keeps the default; 01 patches the low four bytes.
  double def = 2.5;
  std::uint8_t patch[4] = {1, 2, 3, 4};
  std::uint8_t expect[8];
  std::memcpy(expect, &def, 8);
  std::memcpy(expect, patch, 4);
  double expected;
  std::memcpy(&expected, expect, 8);
  std::vector<std::uint8_t> dd = {0x10, 0x10, 0x20, 0x30, 0x40};  // 00, then 01 + bytes 01 02 03 04
  DwgBitReader rd(dd.data(), dd.size());
  EXPECT_EQ(rd.readDD(def), def);
  EXPECT_EQ(rd.readDD(def), expected);
}

TEST(DwgBitReader, TextInCodePageAndUtf16) {
  // BS length 3 (01 + byte) then "abc" in code page 1252, unaligned.
  std::vector<std::uint8_t> t = {0x40, 0xD8, 0x58, 0x98, 0xC0};
  DwgBitReader r(t.data(), t.size(), DwgVer::R2000);
  EXPECT_EQ(r.readT(), OdString(u"abc"));
  // A length past the data fails before allocating.
  std::vector<std::uint8_t> longT = {0x3F, 0xFF, 0xC0};
  DwgBitReader r2(longT.data(), longT.size(), DwgVer::R2000);
  EXPECT_THROW(r2.readT(), OdError);
  // TU: BS 2, then two UTF-16 units.
  std::vector<std::uint8_t> tu = {0x40, 0x8B, 0x53, 0xA1, 0xD9, 0x40};
  DwgBitReader r3(tu.data(), tu.size(), DwgVer::R2007);
  OdString s = r3.readTV();
  ASSERT_EQ(s.getLength(), 2);
  EXPECT_EQ(s[0], char16_t(0x4E2D));
  EXPECT_EQ(s[1], char16_t(0x6587));
}

TEST(DwgChecksums, KnownValues) {
  const std::uint8_t abc[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(dwgCrc32(0, abc, 9), 0xCBF43926u);  // the standard check value
  EXPECT_EQ(dwgCrc16(0, abc, 9), 0xBB3Du);      // CRC-16/ARC check value
  EXPECT_EQ(dwgPageChecksum(0, abc, 9), 0x091501DDu);  // sums 477 and 2325
}

TEST(DwgCompression, R18BackReferencesAndLiterals) {
  // Literal run of 4 ("abcd"); opcode 0x4D copies 3 bytes from 4 back ("abc") and
  // carries one literal ("e"); 0x11 ends the stream.
  std::vector<std::uint8_t> src = {0x01, 'a', 'b', 'c', 'd', 0x4D, 0x00, 'e', 0x11};
  std::vector<std::uint8_t> out;
  decompressR18(src.data(), src.size(), out, 8);
  EXPECT_EQ(std::string(out.begin(), out.end()), "abcdabce");

  // A back reference before the start of the output fails.
  std::vector<std::uint8_t> bad = {0x01, 'a', 'b', 'c', 'd', 0xFD, 0xFF, 0x11};
  std::vector<std::uint8_t> o2;
  EXPECT_THROW(decompressR18(bad.data(), bad.size(), o2, 100), OdError);
  // Output larger than allowed fails.
  std::vector<std::uint8_t> o3;
  EXPECT_THROW(decompressR18(src.data(), src.size(), o3, 6), OdError);
  // What a damaged stream unpacked before failing is kept, and nothing past it; a page
  // that is to unpack to nothing gives nothing.
  std::vector<std::uint8_t> o4 = {'x'};
  EXPECT_THROW(decompressR18(bad.data(), bad.size(), o4, 100), OdError);
  EXPECT_EQ(std::string(o4.begin(), o4.end()), "xabcd");
  std::vector<std::uint8_t> o5;
  EXPECT_THROW(decompressR18(src.data(), src.size(), o5, 0), OdError);
  EXPECT_TRUE(o5.empty());
  // Exact: the page is filled with zeros past what the stream gives.
  std::vector<std::uint8_t> o6;
  decompressR18(src.data(), src.size(), o6, 10);
  EXPECT_EQ(o6.size(), 10u);
  EXPECT_EQ(o6[8], 0);
  std::vector<std::uint8_t> o7;
  decompressR18(src.data(), src.size(), o7, 10, false);
  EXPECT_EQ(o7.size(), 8u);
}

TEST(DwgCompression, R21LiteralOrderAndBounds) {
  // Opcode 0x00 -> literal length 8, stored as two 4-byte blocks in order.
  std::vector<std::uint8_t> src = {0x00, '1', '2', '3', '4', '5', '6', '7', '8'};
  std::vector<std::uint8_t> out(8);
  decompressR21(src.data(), src.size(), out.data(), out.size());
  EXPECT_EQ(std::string(out.begin(), out.end()), "12345678");
  // Too small an output fails rather than overrunning.
  std::vector<std::uint8_t> small(4);
  EXPECT_THROW(decompressR21(src.data(), src.size(), small.data(), small.size()), OdError);
}
