/*
 * Round-trips each DWG encoding the bit writer makes through the bit reader. roundTrip first
 * writes three bits so every value starts off a byte boundary, then has the reader skip them,
 * check the value and stop exactly where the writer stopped. The tests cover compressed integers,
 * handles and object types; doubles with and without defaults; thickness and extrusion shortcuts
 * by version; code-page and UTF-16 text; colours as each version stores them; patching and
 * appending bit runs; and extended-data strings with their code page.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "DwgBitWriter.h"
#include "DwgDataItems.h"

using namespace zdwg;

namespace {

// Compares all eight bytes, so -0.0 and 0.0 count as different and infinity compares as itself.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, 8) == 0; }

// Writes with one function, reads back with its counterpart, at a bit offset that is
// not byte aligned, and checks the reader ends exactly where the writer did.
template <class W, class R>
void roundTrip(DwgVer ver, W write, R check) {
  DwgBitWriter w(ver);
  // Writing 5 in three bits (101) moves everything after it to bit 3, so each form is tested at an
  // offset that is not a multiple of 8.
  w.writeBits(5, 3);
  write(w);
  std::uint64_t end = w.bitPos();
  auto bytes = w.bytes();
  DwgBitReader r(bytes.data(), bytes.size(), ver);
  // Capping the reader at the writer's end makes a read that wants more bits than were written
  // throw, instead of reading the zero padding of the last byte.
  r.setEndBit(end);
  EXPECT_EQ(r.readBits(3), 5u);
  check(r);
  // Equal positions show reader and writer agree on each form's length, not only on its value.
  EXPECT_EQ(r.bitPos(), end);
}

}  // namespace

TEST(DwgBitWriter, IntegersInEveryCompressedForm) {
  const std::int16_t shorts[] = {0, 1, 255, 256, 257, -1, 32767, -32768};
  const std::int32_t longs[] = {0, 1, 255, 256, -1, 0x7FFFFFFF, std::numeric_limits<std::int32_t>::min()};
  const std::uint64_t lls[] = {0, 1, 0xFF, 0x100, 0x123456789ABCDEull, 0xFFFFFFFFFFFFFFull};
  // 63 and 64 sit either side of the one-byte MC limit: as the 0x85 0x4B example decodes, the last
  // byte keeps six value bits beside its sign bit (0x40), giving 5 + 11 × 128 = 1413, negated.
  const std::int64_t mcs[] = {0, 1, 63, 64, -1, -64, -65, 1000000, -1000000, (1ll << 50) + 3};
  // With seven value bits a byte, 127/128 and 16383/16384 are where UMC grows from one byte to two
  // and from two to three.
  const std::uint64_t umcs[] = {0, 127, 128, 16383, 16384, 0xFFFFFFFFull};
  // MS keeps 15 value bits a 16-bit unit, so 0x7FFF fits in one unit, 0x8000 needs two, and
  // 0x3FFFFFFF fills two exactly.
  const std::uint32_t mss[] = {0, 0x7FFF, 0x8000, 0x3FFFFFFF, 0xFFFFFFFFu};
  const std::uint8_t codes[] = {0, 2, 3, 4, 5, 0xC};
  // Handle values run from 0 to all 64 bits set, so lengths from no bytes up to eight are written.
  const std::uint64_t handles[] = {0, 1, 0xFF, 0x100, 0xABCDEF, 0xFFFFFFFFFFFFFFFFull};
  for (auto v : shorts) roundTrip(DwgVer::R2000, [&](DwgBitWriter& w) { w.writeBS(v); }, [&](DwgBitReader& r) { EXPECT_EQ(r.readBS(), v); });
  for (auto v : shorts) roundTrip(DwgVer::R2000, [&](DwgBitWriter& w) { w.writeRS(v); }, [&](DwgBitReader& r) { EXPECT_EQ(r.readRS(), v); });
  for (auto v : longs) roundTrip(DwgVer::R2000, [&](DwgBitWriter& w) { w.writeBL(v); }, [&](DwgBitReader& r) { EXPECT_EQ(r.readBL(), v); });
  for (auto v : longs) roundTrip(DwgVer::R2000, [&](DwgBitWriter& w) { w.writeRL(v); }, [&](DwgBitReader& r) { EXPECT_EQ(r.readRL(), v); });
  for (auto v : lls) roundTrip(DwgVer::R2010, [&](DwgBitWriter& w) { w.writeBLL(v); }, [&](DwgBitReader& r) { EXPECT_EQ(r.readBLL(), v); });
  for (auto v : mcs) roundTrip(DwgVer::R2000, [&](DwgBitWriter& w) { w.writeMC(v); }, [&](DwgBitReader& r) { EXPECT_EQ(r.readMC(), v); });
  for (auto v : umcs) roundTrip(DwgVer::R2000, [&](DwgBitWriter& w) { w.writeUMC(v); }, [&](DwgBitReader& r) { EXPECT_EQ(r.readUMC(), v); });
  for (auto v : mss) roundTrip(DwgVer::R2000, [&](DwgBitWriter& w) { w.writeMS(v); }, [&](DwgBitReader& r) { EXPECT_EQ(r.readMS(), v); });
  // All 36 pairs of code and value are tried, and got.value is compared raw, so the writer must
  // keep code and value as given rather than resolve them to an absolute handle.
  for (auto c : codes)
    for (auto h : handles)
      roundTrip(DwgVer::R2000, [&](DwgBitWriter& w) { w.writeH(c, h); }, [&](DwgBitReader& r) {
        DwgHandleRef got = r.readH();
        EXPECT_EQ(got.code, c);
        EXPECT_EQ(got.value, h);
      });
  for (unsigned v : {0u, 2u, 6u, 7u})
    roundTrip(DwgVer::R2000, [&](DwgBitWriter& w) { w.write3B(v); }, [&](DwgBitReader& r) { EXPECT_EQ(r.read3B(), v); });
  // Object types: the short form before R2010, the three bit-pair forms from R2010.
  for (DwgVer ver : {DwgVer::R2000, DwgVer::R2010})
    for (unsigned t : {1u, 0x4Du, 0x1F2u, 0x1F3u, 500u, 0x2F0u, 0x7FFFu})
      roundTrip(ver, [&](DwgBitWriter& w) { w.writeOT(t); }, [&](DwgBitReader& r) { EXPECT_EQ(r.readOT(), t); });
}

TEST(DwgBitWriter, DoublesKeepTheirBitsIncludingDefaults) {
  const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, 1e-300, 3.141592653589793, 1e300,
                           std::numeric_limits<double>::infinity()};
  for (double v : values) {
    roundTrip(DwgVer::R2000, [&](DwgBitWriter& w) { w.writeBD(v); }, [&](DwgBitReader& r) { EXPECT_TRUE(sameBits(r.readBD(), v)); });
    roundTrip(DwgVer::R2000, [&](DwgBitWriter& w) { w.writeRD(v); }, [&](DwgBitReader& r) { EXPECT_TRUE(sameBits(r.readRD(), v)); });
    // DD against defaults that share all, the high half, the top two bytes, or nothing.
    for (double def : {v, v + 1e-9, 2.0, -7.25, 0.0}) {
      roundTrip(DwgVer::R2000, [&](DwgBitWriter& w) { w.writeDD(v, def); },
                [&](DwgBitReader& r) { EXPECT_TRUE(sameBits(r.readDD(def), v)) << v << " against " << def; });
    }
  }
  // Thickness and extrusion shortcuts exist from R2000 on only.
  for (DwgVer ver : {DwgVer::R14, DwgVer::R2000}) {
    for (double t : {0.0, 2.5})
      roundTrip(ver, [&](DwgBitWriter& w) { w.writeBT(t); }, [&](DwgBitReader& r) { EXPECT_EQ(r.readBT(), t); });
    for (OdGeVector3d n : {OdGeVector3d(0, 0, 1), OdGeVector3d(0, 1, 0), OdGeVector3d(0.6, 0, -0.8)})
      roundTrip(ver, [&](DwgBitWriter& w) { w.writeBE(n); }, [&](DwgBitReader& r) { EXPECT_EQ(r.readBE(), n); });
  }
  // At R2000 the unit Z extrusion takes the one-bit shortcut, so the writer stands at bit 1.
  DwgBitWriter unit(DwgVer::R2000);
  unit.writeBE(OdGeVector3d(0, 0, 1));
  EXPECT_EQ(unit.bitPos(), 1u);
}

TEST(DwgBitWriter, TextInTheCodePageOrUtf16) {
  const OdString texts[] = {OdString(), OdString(u"Defpoints"), OdString(u"图层一"), OdString(u"a\u00e9b"),
                            OdString(u"\u20ac \u0416 \u4e2d")};
  // Each text must come back equal in both 1252 and 936 even where the code page has no byte for
  // some of its characters, so the writer must put such characters in a form the reader turns
  // back.
  for (const auto& t : texts) {
    for (OdCodePageId cp : {CP_ANSI_1252, CP_ANSI_936}) {
      roundTrip(DwgVer::R2000, [&](DwgBitWriter& w) { w.setCodePage(cp); w.writeT(t); },
                [&](DwgBitReader& r) { r.setCodePage(cp); EXPECT_EQ(r.readT(), t) << t.toUtf8() << " in " << cp; });
    }
    roundTrip(DwgVer::R2007, [&](DwgBitWriter& w) { w.writeTV(t); }, [&](DwgBitReader& r) { EXPECT_EQ(r.readTV(), t); });
  }
  // As the files have them: T with its terminating zero, TU without.
  DwgBitWriter t(DwgVer::R2000), tu(DwgVer::R2007);
  t.writeT(OdString(u"Model"));
  tu.writeTU(OdString(u"Model"));
  // The length 6 (five letters plus the zero) goes in BS as a two-bit code and a byte, 10 bits,
  // then 6 bytes; TU's length 5 takes the same 10 bits, then 5 units of 16 bits with no
  // terminator.
  EXPECT_EQ(t.bitPos(), 10u + 6 * 8);
  EXPECT_EQ(tu.bitPos(), 10u + 5 * 16);
}

TEST(DwgBitWriter, ColoursByVersion) {
  DwgColor aci;
  aci.index = 5;
  DwgColor rgb;
  rgb.hasRgb = true;
  rgb.rgb = 0x123456;
  rgb.index = 3;
  rgb.nearestKnown = true;
  // A true colour without the palette entry stored beside it: the nearest one before 2004.
  DwgColor bare;
  bare.hasRgb = true;
  bare.rgb = 0xFF8000;
  bare.index = 7;
  DwgColor named = rgb;
  named.colorName = OdString(u"RAL 1000");
  named.bookName = OdString(u"RAL CLASSIC");
  DwgColor transparent = aci;
  transparent.hasTransparency = true;
  transparent.transparency = 0x0200007F;
  // Worked cases: rgb has nearestKnown set, so its stored index 3 is kept from R2004; bare has it
  // clear, so its stored 7 is replaced by 30.
  for (DwgVer ver : {DwgVer::R14, DwgVer::R2000, DwgVer::R2004, DwgVer::R2007, DwgVer::R2010}) {
    for (const DwgColor& c : {aci, rgb, bare, named, transparent}) {
      // The entry stored beside a true colour from 2004 on (30: orange); before 2004 the
      // one chosen for the colour, whatever a source stored (169 for 0x123456).
      const int index = c.hasRgb && !c.nearestKnown ? 30 : c.index;
      const int oldIndex = !c.hasRgb ? c.index : c.rgb == 0x123456 ? 169 : 30;
      roundTrip(ver, [&](DwgBitWriter& w) { w.writeCMC(c); }, [&](DwgBitReader& r) {
        DwgColor got = r.readCMC();
        // Before R2004 CMC keeps no true colour, only an index, which must be oldIndex; names are
        // compared only from R2004 on.
        bool keepsRgb = ver >= DwgVer::R2004;
        EXPECT_EQ(got.hasRgb, keepsRgb && c.hasRgb);
        if (got.hasRgb) EXPECT_EQ(got.rgb, c.rgb);
        else EXPECT_EQ(got.index, oldIndex);
        if (keepsRgb) EXPECT_EQ(got.colorName, c.colorName);
      });
      roundTrip(ver, [&](DwgBitWriter& w) { w.writeENC(c); }, [&](DwgBitReader& r) {
        DwgColor got = r.readENC();
        bool v2004 = ver >= DwgVer::R2004;
        EXPECT_EQ(got.hasRgb, v2004 && c.hasRgb);
        // Transparency survives only from R2004; at R14 to R2000 the transparent colour comes back
        // without it.
        EXPECT_EQ(got.hasTransparency, v2004 && c.hasTransparency);
        if (got.hasTransparency) EXPECT_EQ(got.transparency, c.transparency);
        // A true colour keeps its nearest palette entry beside it, as real files have it.
        if (!got.hasRgb) EXPECT_EQ(got.index, v2004 ? c.index : oldIndex);
        else EXPECT_EQ(got.index, index);
      });
    }
  }
}

TEST(DwgBitWriter, PatchAndAppendKeepBitOrder) {
  DwgBitWriter a(DwgVer::R2000), b(DwgVer::R2000);
  a.writeBits(0, 3);
  a.writeRL(0);
  a.writeBit(1);
  a.patchBits(3, 32, 0x01020304);
  b.writeBits(1, 1);
  b.appendBits(a);
  auto bytes = b.bytes();
  DwgBitReader r(bytes.data(), bytes.size());
  // a holds 000, 32 patched bits and a final 1; b puts its single 1 in front, so the first four
  // bits read 1000, which is 8.
  EXPECT_EQ(r.readBits(4), 8u);
  // RL reads the four patched bytes least significant first, while patchBits stored 0x01020304
  // most significant bit first.
  EXPECT_EQ(static_cast<std::uint32_t>(r.readRL()), 0x04030201u);  // patched big-endian bit order
  // The trailing bit reads 1, so appendBits moved all of a's bits, the last included, behind b's
  // one-bit start.
  EXPECT_EQ(r.readBit(), 1u);
}

TEST(DwgDataItems, ExtendedDataStringsKeepTheirCodePageHighByteFirst) {
  DwgDataContext ctx;
  ctx.ver = DwgVer::R2000;
  ctx.codePage = CP_ANSI_1252;  // 30
  OdResBufArray items;
  items.push_back(OdResBuf::makeString(1000, OdString(u"MTEXTEND")));
  items.push_back(OdResBuf::makeString(1000, OdString()));
  const std::vector<std::uint8_t> bytes = dwgEncodeEed(items, 0, items.size(), ctx);
  // As real files store them: code, length, code page 00 1E, the bytes.
  const std::vector<std::uint8_t> want = {0, 8, 0x00, 0x1E, 'M', 'T', 'E', 'X', 'T', 'E', 'N', 'D', 0, 0, 0x00, 0x1E};
  EXPECT_EQ(bytes, want);
  OdResBufArray back = dwgDecodeEed(bytes, ctx);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].getString(), OdString(u"MTEXTEND"));
}
