// The decoder on small files built in memory: each step's result codes, the colour modes,
// PackBits, resources, and hostile headers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "PsdImage.h"
#include "SpecialFiles.h"
#include "psd_builder.h"

namespace {

struct Decoded {
  int result;
  const CPsdBitmap* bitmap;
};

class PsdDecoder : public ::testing::Test {
 protected:
  Decoded decode(const Bytes& file) {
    m_bytes = file;
    CPsdMemorySource src(m_bytes.data(), m_bytes.size());
    int rc = m_psd.Load(src);
    return {rc, m_psd.GetBitmap()};
  }
  Decoded decode(const PsdSpec& spec) { return decode(buildPsd(spec)); }
  static std::vector<int> pixel(const CPsdBitmap* b, int x, int y) {
    const std::uint8_t* p = b->scanLine(y) + x * 3;
    return {p[0], p[1], p[2]};
  }
  static bool allWhite(const CPsdBitmap* b) {
    for (std::uint8_t v : b->rgb)
      if (v != 255) return false;
    return true;
  }
  CPsdImage m_psd;
  Bytes m_bytes;
};

using Px = std::vector<int>;

PsdSpec rgb2x1(std::vector<unsigned> r, std::vector<unsigned> g, std::vector<unsigned> b) {
  PsdSpec s;
  s.width = unsigned(r.size());
  s.height = 1;
  s.imageData = rawPlanes({r, g, b});
  return s;
}

}  // namespace

TEST_F(PsdDecoder, HeaderFaultsGiveMinusTwo) {
  Bytes good = buildPsd(rgb2x1({1}, {2}, {3}));
  EXPECT_EQ(decode(Bytes(good.begin(), good.begin() + 25)).result, -2);
  Bytes badSig = good;
  badSig[3] = 'X';
  EXPECT_EQ(decode(badSig).result, -2);
  PsdSpec v2 = rgb2x1({1}, {2}, {3});
  v2.version = 2;
  EXPECT_EQ(decode(v2).result, -2);
  for (int i = 6; i < 12; ++i) {
    Bytes reserved = good;
    reserved[std::size_t(i)] = 1;
    EXPECT_EQ(decode(reserved).result, -2) << "reserved byte " << i;
  }
  EXPECT_EQ(m_psd.GetWidth(), -1);  // nothing of a refused header is kept
  EXPECT_EQ(decode(good).result, 0);
  EXPECT_EQ(m_psd.Load("/nonexistent/file.psd"), -1);
  EXPECT_EQ(m_psd.Load("/"), -1);
}

TEST_F(PsdDecoder, CompressionAndDepthCodes) {
  struct Case {
    int compression;
    unsigned depth;
    int result;
  } cases[] = {{2, 8, -10}, {3, 8, -11}, {4, 8, -12}, {0xFFFF, 8, -12}, {0, 1, -7}, {1, 1, -7},
               {0, 32, -8},  {0, 2, -8},   {2, 1, -10}};
  for (const Case& c : cases) {
    PsdSpec s = rgb2x1({1}, {2}, {3});
    s.compression = c.compression;
    s.depth = c.depth;
    Decoded d = decode(s);
    EXPECT_EQ(d.result, c.result) << "compression " << c.compression << " depth " << c.depth;
    EXPECT_EQ(d.bitmap, nullptr);
  }
}

TEST_F(PsdDecoder, FileEndingBeforeOrInsideImageDataGivesNoPicture) {
  PsdSpec s = rgb2x1({1, 2}, {3, 4}, {5, 6});
  s.compression = -1;
  s.imageData.clear();
  Decoded d = decode(s);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.bitmap, nullptr);

  Bytes full = buildPsd(rgb2x1({1, 2}, {3, 4}, {5, 6}));
  for (std::size_t cut = 1; cut <= 6; ++cut) {
    d = decode(Bytes(full.begin(), full.end() - long(cut)));
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.bitmap, nullptr) << "cut " << cut;
  }
  // Cut inside the sections before the image data.
  for (std::size_t len = 26; len < 26 + 12; ++len) {
    d = decode(Bytes(full.begin(), full.begin() + long(len)));
    EXPECT_EQ(d.result, 0) << len;
    EXPECT_EQ(d.bitmap, nullptr);
  }
}

TEST_F(PsdDecoder, Resolution) {
  struct Case {
    int dpi;  // -1: no block
    int ppm;
  } cases[] = {{-1, 3780}, {96, 3779}, {72, 2834}, {300, 11811}};
  for (const Case& c : cases) {
    PsdSpec s = rgb2x1({1}, {2}, {3});
    if (c.dpi >= 0) s.resources = resolutionBlock(unsigned(c.dpi), unsigned(c.dpi));
    Decoded d = decode(s);
    ASSERT_EQ(d.result, 0);
    ASSERT_NE(d.bitmap, nullptr);
    EXPECT_EQ(d.bitmap->xPelsPerMeter, c.ppm) << c.dpi;
    EXPECT_EQ(d.bitmap->yPelsPerMeter, c.ppm) << c.dpi;
  }
  PsdSpec s = rgb2x1({1}, {2}, {3});
  s.resources = resolutionBlock(300, 72);
  Decoded d = decode(s);
  EXPECT_EQ(d.bitmap->xPelsPerMeter, 11811);
  EXPECT_EQ(d.bitmap->yPelsPerMeter, 2834);
  EXPECT_TRUE(m_psd.HasResolution());
}

TEST_F(PsdDecoder, ResourceSection) {
  auto withResources = [](Bytes blocks, long long length = -1) {
    PsdSpec s = rgb2x1({10}, {20}, {30});
    s.resources = std::move(blocks);
    s.resourcesLength = length;
    return s;
  };
  EXPECT_EQ(decode(withResources({})).result, 0);

  Bytes thumb20(20, 0), thumb28(28, 0), thumbBig(100, 7);
  EXPECT_EQ(decode(withResources(resourceBlock(1036, thumb20))).result, -4);
  EXPECT_EQ(decode(withResources(resourceBlock(1033, thumb20))).result, -4);
  EXPECT_EQ(decode(withResources(resourceBlock(1036, thumb28))).result, 0);
  EXPECT_EQ(decode(withResources(resourceBlock(1036, thumbBig))).result, 0);

  // Another signature is passed over four bytes at a time.
  Bytes other = resourceBlock(1005, Bytes(16, 0), 16, "8BXM");
  EXPECT_EQ(decode(withResources(other)).result, 0);  // 28 bytes: seven steps of four
  Bytes odd = other;
  odd.push_back(0);
  odd.push_back(0);
  EXPECT_EQ(decode(withResources(odd)).result, -4);  // 30 bytes cannot be met in steps of four

  // A length that the blocks do not add up to.
  EXPECT_EQ(decode(withResources(resolutionBlock(72, 72), 30)).result, -4);

  // Blocks larger than their fields are passed by their size; the fields still count.
  Bytes blocks = resolutionBlock(150, 150, 6);
  append(blocks, resourceBlock(1037, {0, 0, 0, 30, 1, 2}));
  append(blocks, resourceBlock(1046, {0, 5, 9, 9}));
  append(blocks, resourceBlock(1034, {1}));  // odd size: padded
  append(blocks, resourceBlock(1000, Bytes(12, 1)));
  append(blocks, resourceBlock(1007, Bytes(16, 1)));
  append(blocks, resourceBlock(4000, Bytes(9, 1)));  // unknown id: passed by size
  Decoded d = decode(withResources(blocks));
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.bitmap->xPelsPerMeter, 5905);
  EXPECT_EQ(m_psd.GetIndexCount(), 5);

  // A block smaller than its fields is passed by its size and not used.
  d = decode(withResources(resourceBlock(1005, Bytes(8, 0x7F))));
  ASSERT_EQ(d.result, 0);
  EXPECT_FALSE(m_psd.HasResolution());
  EXPECT_EQ(d.bitmap->xPelsPerMeter, 3780);
}

TEST_F(PsdDecoder, GreyDuotoneAndRgb) {
  PsdSpec grey;
  grey.mode = 1;
  grey.channels = 1;
  grey.width = 3;
  grey.height = 1;
  grey.imageData = rawPlanes({{0, 128, 255}});
  Decoded d = decode(grey);
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(pixel(d.bitmap, 1, 0), (Px{128, 128, 128}));
  grey.mode = 8;
  d = decode(grey);
  EXPECT_EQ(pixel(d.bitmap, 2, 0), (Px{255, 255, 255}));

  grey.mode = 1;
  grey.depth = 16;
  grey.imageData = rawPlanes({{0x1234, 0xFFFF, 0x00FF}}, 16);
  d = decode(grey);
  EXPECT_EQ(pixel(d.bitmap, 0, 0), (Px{0x12, 0x12, 0x12}));
  EXPECT_EQ(pixel(d.bitmap, 2, 0), (Px{0, 0, 0}));

  PsdSpec rgb = rgb2x1({1, 2}, {3, 4}, {5, 6});
  rgb.height = 1;
  d = decode(rgb);
  EXPECT_EQ(pixel(d.bitmap, 0, 0), (Px{1, 3, 5}));
  EXPECT_EQ(pixel(d.bitmap, 1, 0), (Px{2, 4, 6}));
  rgb.depth = 16;
  rgb.imageData = rawPlanes({{0x0102, 0xFF00}, {0x0304, 0x7F80}, {0x0506, 0x00FF}}, 16);
  d = decode(rgb);
  EXPECT_EQ(pixel(d.bitmap, 0, 0), (Px{1, 3, 5}));
  EXPECT_EQ(pixel(d.bitmap, 1, 0), (Px{0xFF, 0x7F, 0}));

  // Rows run from the top.
  PsdSpec tall = rgb2x1({10, 20}, {10, 20}, {10, 20});
  tall.width = 1;
  tall.height = 2;
  d = decode(tall);
  EXPECT_EQ(pixel(d.bitmap, 0, 0)[0], 10);
  EXPECT_EQ(pixel(d.bitmap, 0, 1)[0], 20);
}

TEST_F(PsdDecoder, Indexed) {
  PsdSpec s;
  s.mode = 2;
  s.channels = 1;
  s.width = 2;
  s.height = 1;
  s.colorModeData.assign(768, 0);
  s.colorModeData[7] = 70;
  s.colorModeData[256 + 7] = 80;
  s.colorModeData[512 + 7] = 90;
  s.imageData = rawPlanes({{7, 0}});
  s.resources = resourceBlock(1046, {0, 8});
  Decoded d = decode(s);
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(pixel(d.bitmap, 0, 0), (Px{70, 80, 90}));
  EXPECT_EQ(pixel(d.bitmap, 1, 0), (Px{0, 0, 0}));

  PsdSpec noCount = s;
  noCount.resources.clear();
  d = decode(noCount);
  ASSERT_NE(d.bitmap, nullptr);
  EXPECT_TRUE(allWhite(d.bitmap));

  PsdSpec shortTable = s;
  shortTable.colorModeData.resize(767);
  d = decode(shortTable);
  ASSERT_NE(d.bitmap, nullptr);
  EXPECT_TRUE(allWhite(d.bitmap));
}

TEST_F(PsdDecoder, CmykAndMultichannel) {
  PsdSpec s;
  s.mode = 4;
  s.channels = 4;
  s.width = 2;
  s.height = 1;
  s.imageData = rawPlanes({{255, 0}, {255, 0}, {255, 0}, {255, 0}});
  Decoded d = decode(s);
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(pixel(d.bitmap, 0, 0), (Px{253, 253, 253}));
  EXPECT_EQ(pixel(d.bitmap, 1, 0), (Px{0, 0, 0}));

  // CMYK with a fifth (alpha) channel: the extra plane does not shift the colours.
  s.channels = 5;
  s.imageData = rawPlanes({{255, 0}, {255, 0}, {255, 0}, {255, 255}, {9, 9}});
  d = decode(s);
  EXPECT_EQ(pixel(d.bitmap, 0, 0), (Px{253, 253, 253}));
  EXPECT_EQ(pixel(d.bitmap, 1, 0), (Px{0, 0, 0}));

  // Multichannel with PackBits: two channels stay white, three have no black, four take it.
  PsdSpec m;
  m.mode = 7;
  m.width = 1;
  m.height = 1;
  m.compression = 1;
  m.channels = 2;
  m.imageData = packBitsLiteral({{0}, {0}}, 1);
  d = decode(m);
  ASSERT_EQ(d.result, 0);
  EXPECT_TRUE(allWhite(d.bitmap));
  m.channels = 3;
  m.imageData = packBitsLiteral({{255}, {0}, {255}}, 1);
  d = decode(m);
  EXPECT_EQ(pixel(d.bitmap, 0, 0), (Px{254, 0, 254}));
  m.channels = 4;
  m.imageData = packBitsLiteral({{255}, {255}, {255}, {128}}, 1);
  d = decode(m);
  EXPECT_EQ(pixel(d.bitmap, 0, 0), (Px{127, 127, 127}));  // (1 - 1/256) x 0.5 x 255
}

TEST_F(PsdDecoder, Lab) {
  PsdSpec s;
  s.mode = 9;
  s.channels = 3;
  s.width = 3;
  s.height = 1;
  s.imageData = rawPlanes({{255, 0, 128}, {128, 128, 200}, {128, 128, 60}});
  Decoded d = decode(s);
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(pixel(d.bitmap, 0, 0), (Px{253, 253, 253}));
  EXPECT_EQ(pixel(d.bitmap, 1, 0), (Px{0, 0, 0}));
  Px warm = pixel(d.bitmap, 2, 0);  // L 50, a +72, b -68: a purple
  EXPECT_GT(warm[0], warm[1]);
  EXPECT_GT(warm[2], warm[1]);

  // 16 bits and PackBits with an alpha channel give the same picture.
  PsdSpec wide = s;
  wide.depth = 16;
  wide.imageData = rawPlanes({{0xFF00, 0, 0x8000}, {0x8000, 0x8000, 0xC800}, {0x8000, 0x8000, 0x3C00}}, 16);
  d = decode(wide);
  EXPECT_EQ(pixel(d.bitmap, 0, 0), (Px{253, 253, 253}));
  EXPECT_EQ(pixel(d.bitmap, 2, 0), warm);
  PsdSpec rle = s;
  rle.channels = 4;
  rle.compression = 1;
  rle.imageData = packBitsLiteral({{255, 0, 128}, {128, 128, 200}, {128, 128, 60}, {1, 2, 3}}, 1);
  d = decode(rle);
  EXPECT_EQ(pixel(d.bitmap, 0, 0), (Px{253, 253, 253}));
  EXPECT_EQ(pixel(d.bitmap, 2, 0), warm);
}

TEST_F(PsdDecoder, ColourConversions) {
  EXPECT_EQ(CPsdImage::CmykToRgb(0, 0, 0, 0).r, 255);
  EXPECT_EQ(CPsdImage::CmykToRgb(1, 0, 0, 0).r, 0);
  EXPECT_EQ(CPsdImage::CmykToRgb(0.5, 0, 0, 0).r, 128);  // 127.5 rounds up
  EXPECT_EQ(CPsdImage::CmykToRgb(0, 0, 0, 0.5).g, 128);
  double X, Y, Z;
  CPsdImage::LabToXyz(100, 0, 0, X, Y, Z);
  EXPECT_NEAR(X, 95.047, 1e-9);
  EXPECT_NEAR(Y, 100.0, 1e-9);
  EXPECT_NEAR(Z, 108.883, 1e-9);
  CPsdImage::Rgb white = CPsdImage::XyzToRgb(X, Y, Z);
  EXPECT_EQ(white.r, 256);  // scaled by 256 and clamped only when set
  CPsdImage::LabToXyz(0, 0, 0, X, Y, Z);
  EXPECT_NEAR(Y, 0.0, 1e-9);
}

TEST_F(PsdDecoder, PackBits) {
  PsdSpec s;
  s.mode = 1;
  s.channels = 1;
  s.width = 6;
  s.height = 1;
  s.compression = 1;
  // Row counts (2 bytes), then: a no-op header 128, a repeat of 3, a literal of 3.
  s.imageData = {0, 7, 128, 0xFE, 50, 2, 1, 2, 3};
  Decoded d = decode(s);
  ASSERT_EQ(d.result, 0);
  ASSERT_NE(d.bitmap, nullptr);
  int expect[] = {50, 50, 50, 1, 2, 3};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(pixel(d.bitmap, x, 0)[0], expect[x]) << x;

  // Runs that go past a plane stop at its end: the next plane starts with the next header.
  PsdSpec rgb;
  rgb.width = 2;
  rgb.height = 1;
  rgb.compression = 1;
  rgb.imageData = {0, 0, 0, 0, 0, 0,  0x81, 10, /* literal of 4 */ 3, 20, 21, 22, 23, 0x81, 30};
  d = decode(rgb);
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(pixel(d.bitmap, 0, 0), (Px{10, 20, 30}));
  EXPECT_EQ(pixel(d.bitmap, 1, 0), (Px{10, 21, 30}));

  // Cut short anywhere: no picture.
  Bytes full = buildPsd(s);
  for (std::size_t cut = 1; cut <= 7; ++cut) {
    d = decode(Bytes(full.begin(), full.end() - long(cut)));
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.bitmap, nullptr) << "cut " << cut;
  }

  // 16 bits: each plane holds two bytes a sample.
  PsdSpec wide = rgb;
  wide.depth = 16;
  wide.imageData = packBitsLiteral({{0x11, 0x22, 0x33, 0x44}, {0xAA, 0, 0xBB, 0}, {0, 0, 0xFF, 0xFF}}, 1);
  d = decode(wide);
  EXPECT_EQ(pixel(d.bitmap, 0, 0), (Px{0x11, 0xAA, 0}));
  EXPECT_EQ(pixel(d.bitmap, 1, 0), (Px{0x33, 0xBB, 0xFF}));
}

// RGBA, the common case: the alpha plane neither shifts nor tints the colours, raw or PackBits,
// at 8 and 16 bits; grey with alpha likewise.
TEST_F(PsdDecoder, ExtraChannelsKeepTheirPlace) {
  std::vector<std::vector<unsigned>> planes = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {200, 201, 202}};
  for (int compression : {0, 1}) {
    for (unsigned depth : {8u, 16u}) {
      SCOPED_TRACE(::testing::Message() << "compression " << compression << " depth " << depth);
      PsdSpec s;
      s.channels = 4;
      s.width = 3;
      s.height = 1;
      s.depth = depth;
      s.compression = compression;
      auto scaled = planes;
      if (depth == 16)
        for (auto& p : scaled)
          for (auto& v : p) v = v << 8 | 0x77;
      if (compression == 0) {
        s.imageData = rawPlanes(scaled, depth);
      } else {
        std::vector<Bytes> bytes;
        for (auto& p : scaled) bytes.push_back(rawPlanes({p}, depth));
        s.imageData = packBitsLiteral(bytes, 1);
      }
      Decoded d = decode(s);
      ASSERT_EQ(d.result, 0);
      EXPECT_EQ(pixel(d.bitmap, 0, 0), (Px{1, 4, 7}));
      EXPECT_EQ(pixel(d.bitmap, 2, 0), (Px{3, 6, 9}));

      PsdSpec g = s;
      g.mode = 1;
      g.channels = 2;
      scaled.resize(2);
      if (compression == 0) {
        g.imageData = rawPlanes(scaled, depth);
      } else {
        std::vector<Bytes> bytes;
        for (auto& p : scaled) bytes.push_back(rawPlanes({p}, depth));
        g.imageData = packBitsLiteral(bytes, 1);
      }
      d = decode(g);
      ASSERT_EQ(d.result, 0);
      EXPECT_EQ(pixel(d.bitmap, 1, 0), (Px{2, 2, 2}));
    }
  }
}

TEST_F(PsdDecoder, ChannelCountsOutsideTheModeAreRefused) {
  struct Case {
    unsigned mode, channels;
    int result;
  } cases[] = {{1, 0, -6}, {1, 1, 0}, {8, 0, -6}, {2, 0, -6}, {3, 2, -6}, {3, 3, 0},  {9, 2, -6}, {9, 3, 0},
               {4, 3, -6}, {4, 4, 0}, {7, 1, 0},  {3, 56, 0}, {3, 57, -6}, {1, 0xFFFF, -6}};
  for (const Case& c : cases) {
    PsdSpec s;
    s.mode = c.mode;
    s.channels = c.channels;
    s.width = 1;
    s.height = 1;
    s.imageData.assign(c.channels > 100 ? 4 : c.channels, 0);
    Decoded d = decode(s);
    EXPECT_EQ(d.result, c.result) << "mode " << c.mode << " channels " << c.channels;
    EXPECT_EQ(d.bitmap != nullptr, c.result == 0);
  }
}

// Sizes come from the header; none of them may make the decoder allocate more than the file
// can back, and none may overflow.
TEST_F(PsdDecoder, HostileSizesFailCleanlyAndQuickly) {
  struct Case {
    std::uint32_t width, height;
    unsigned channels, depth;
    int compression;
    int result;
  } cases[] = {
      {0x7FFFFFFF, 0x7FFFFFFF, 3, 16, 0, -6},  // product beyond any ceiling
      {0xFFFFFFFF, 1, 3, 8, 0, -6},            // negative as a signed width
      {1, 0x80000000u, 3, 8, 1, -6},
      {30000, 30000, 3, 8, 0, 0},              // plausible, but the file does not hold it: no picture
      {30000, 30000, 56, 16, 1, 0},
      {20000, 20000, 3, 8, 1, 0},
      {0, 5, 3, 8, 0, -9},                     // nothing to draw on
      {5, 0, 3, 8, 1, -9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " ch " << c.channels);
    PsdSpec s;
    s.width = c.width;
    s.height = c.height;
    s.channels = c.channels;
    s.depth = c.depth;
    s.compression = c.compression;
    s.imageData.assign(4096, 0x81);
    auto t0 = std::chrono::steady_clock::now();
    Decoded d = decode(s);
    EXPECT_EQ(d.result, c.result);
    EXPECT_EQ(d.bitmap, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  }

  // Colour mode data and section lengths far beyond the file.
  Bytes file = buildPsd(rgb2x1({1}, {2}, {3}));
  Bytes hugeColor = file;
  hugeColor[26] = 0x7F;
  hugeColor[27] = 0xFF;
  EXPECT_EQ(decode(hugeColor).result, 0);
  EXPECT_EQ(decode(hugeColor).bitmap, nullptr);
  // Colour mode data beyond the fixed ceiling is refused even when the file holds it.
  PsdSpec bigColor = rgb2x1({1}, {2}, {3});
  bigColor.colorModeData.assign(std::size_t(CPsdImage::kMaxColorModeBytes) + 2, 0);
  EXPECT_EQ(decode(bigColor).result, -3);
  Bytes negativeColor = file;
  negativeColor[26] = 0x80;  // negative: nothing is read, the next length follows right behind
  EXPECT_EQ(decode(negativeColor).result, 0);
  EXPECT_NE(decode(negativeColor).bitmap, nullptr);
}

TEST_F(PsdDecoder, ReloadReplacesTheEarlierPicture) {
  Decoded d = decode(rgb2x1({1, 2}, {3, 4}, {5, 6}));
  ASSERT_NE(d.bitmap, nullptr);
  PsdSpec zip = rgb2x1({1}, {2}, {3});
  zip.compression = 2;
  d = decode(zip);
  EXPECT_EQ(d.result, -10);
  EXPECT_EQ(d.bitmap, nullptr);
  EXPECT_EQ(m_psd.GetWidth(), 1);
  m_psd.Free();
  EXPECT_EQ(m_psd.GetBitmap(), nullptr);
}

TEST_F(PsdDecoder, SpecialFilesAreRefusedWithoutBlocking) {
  const auto dir = std::filesystem::temp_directory_path() / ("zk_psd_fifo_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto fifo = dir / "x.psd";
  if (!zktest::makeFifo(fifo)) GTEST_SKIP() << "no FIFOs here";
  for (const std::filesystem::path& p : {fifo, dir, std::filesystem::path("/dev/zero")}) {
    SCOPED_TRACE(p.string());
    CPsdImage image;
    int result = 0;
    EXPECT_TRUE(zktest::returnsWithin([&] { result = image.Load(p.string()); }, fifo)) << "the open blocked";
    EXPECT_EQ(result, CPsdImage::kCantOpen);
  }
  std::filesystem::remove_all(dir);
}
