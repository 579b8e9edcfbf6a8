/*
 * Tests that readPreviewImage pulls the stored preview out of drawing streams. The first test
 * walks every fixture, checks that the drawing's database keeps the same picture, and measures
 * bitmaps or PNG images by parsing their headers with dibSize and pngSize. The other tests check
 * that the preview still reads when the drawing data around it is wiped, that record sizes past
 * the end and cut files throw, and that a text DXF thumbnail is decoded while an AC1009 stream is
 * refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "DwgBits.h"
#include "DwgFile.h"
#include "DwgPreview.h"
#include "OdDwgReader.h"
#include "fixtures.h"

using namespace zdwg;

namespace {
struct Size { std::int64_t w = 0, h = 0; };

// Width and height of a packed DIB, checking that its rows fit the bytes given.
Size dibSize(const std::vector<std::uint8_t>& b) {
  // A 40-byte info header is the least that holds the fields read below; anything shorter sizes as
  // zero.
  if (b.size() < 40) return {};
  std::uint32_t hs = rdU32(b.data());
  std::int32_t w = static_cast<std::int32_t>(rdU32(b.data() + 4));
  std::int32_t h = static_cast<std::int32_t>(rdU32(b.data() + 8));
  unsigned bpp = rdU16(b.data() + 14);
  // Only depths of 8 bits or less carry a palette of 2^bpp four-byte entries, so 8 bits adds 256 *
  // 4 = 1024 bytes.
  std::size_t colours = bpp <= 8 ? (std::size_t(1) << bpp) : 0;
  // Rows pad to a multiple of 4 bytes: 3 pixels at 8 bits gives (24 + 31) / 32 * 4 = 4.
  std::size_t stride = ((std::size_t(w) * bpp + 31) / 32) * 4;
  // A negative height marks top-down rows, so its magnitude counts. For a 256 x 160 picture at 32
  // bits: 40 + 0 + 1024 * 160 = 163880 bytes.
  std::size_t need = hs + colours * 4 + stride * std::size_t(h < 0 ? -h : h);
  if (hs < 40 || w <= 0 || h == 0 || need > b.size()) return {};
  return {w, h < 0 ? -h : h};
}

Size pngSize(const std::vector<std::uint8_t>& b) {
  static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // 33 bytes reach the end of the IHDR chunk: 8 signature, 4 length, 4 type, 13 data, 4 CRC. Width
  // and height are big-endian at offsets 16 and 20.
  if (b.size() < 33 || std::memcmp(b.data(), sig, 8) != 0 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return {};
  auto be = [&](std::size_t o) { return (std::int64_t(b[o]) << 24) | (b[o + 1] << 16) | (b[o + 2] << 8) | b[o + 3]; };
  return {be(16), be(20)};
}

// Files whose stored preview holds only the header record, no picture.
const std::set<std::string> kNoPicture = {
    "2000/PolyLine2D.dwg", "2018/Arc.dwg", "2018/Donut.dwg", "2018/Ellipse.dwg", "2018/Leader.dwg",
    "2018/Line.dwg", "2018/Multiline.dwg", "2018/Point.dwg", "2018/Polyline.dwg", "2018/Spline.dwg",
    "2018/Text.dwg", "2018/circle.dwg", "colorspace_block_2018.dwg"};
}  // namespace

TEST(DwgPreview, EveryFixturePreviewDecodesBmpUpTo2010AndPngFrom2013) {
  DWG_FIXTURES_OR_SKIP(files);
  int pictures = 0;
  for (const auto& path : files) {
    std::string name = dwgtest::rel(path);
    SCOPED_TRACE(name);
    auto stream = OdFileStream::open(OdString(path.string()));
    OdThumbnailImage img;
    ASSERT_EQ(readPreviewImage(stream.get(), img), eOk);
    auto bytes = dwgtest::readFile(path);
    DwgVer ver;
    // The first six bytes hold the version signature that selects which image kind is expected.
    ASSERT_TRUE(dwgVersionFromSignature(std::string(bytes.begin(), bytes.begin() + 6), ver));
    // The database read from the file keeps the same picture: the bitmap, else the PNG
    // image, else the metafile.
    const auto& picture = !img.bmp.empty() ? img.bmp : !img.png.empty() ? img.png : img.wmf;
    EXPECT_TRUE(odDwgReadDatabase(bytes.data(), bytes.size())->queryThumbnail() == picture);
    // Listed fixtures must read as empty and skip the size checks.
    if (kNoPicture.count(name)) {
      EXPECT_TRUE(img.isEmpty());
      continue;
    }
    // Up to R2010 the picture is a packed DIB and no PNG may appear; later versions store PNG.
    if (ver <= DwgVer::R2010) {
      Size s = dibSize(img.bmp);
      EXPECT_GT(s.w, 0);
      EXPECT_GT(s.h, 0);
      EXPECT_TRUE(img.png.empty());
    } else {
      Size s = pngSize(img.png);
      EXPECT_GT(s.w, 0);
      EXPECT_GT(s.h, 0);
    }
    EXPECT_EQ(img.header.size(), 80u);
    ++pictures;
  }
  // Guards against a run where nearly every fixture is missing or listed as picture-free.
  EXPECT_GT(pictures, 50);
}

TEST(DwgPreview, TheFirstOfTwoBitmapsIsThePictureAndTheSecondIsKept) {
  // A 256 x 160 picture of 32 bits, then a blank 180 x 112 one of 8 bits.
  auto path = dwgtest::dwgDir() / "solids_2007.dwg";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixture " << path;
  auto stream = OdFileStream::open(OdString(path.string()));
  OdThumbnailImage img;
  ASSERT_EQ(readPreviewImage(stream.get(), img), eOk);
  Size s = dibSize(img.bmp);
  EXPECT_EQ(s.w, 256);
  EXPECT_EQ(s.h, 160);
  EXPECT_EQ(rdU16(img.bmp.data() + 14), 32);
  // The second bitmap lands in more, not in bmp, under record code 2.
  ASSERT_EQ(img.more.size(), 1u);
  EXPECT_EQ(img.more[0].code, 2);
  Size t = dibSize(img.more[0].data);
  EXPECT_EQ(t.w, 180);
  EXPECT_EQ(t.h, 112);
}

TEST(DwgPreview, FastPathReadsNoDrawingData) {
  // With the header variables, classes and object data wiped out the drawing can not be
  // opened, but its preview still reads.
  for (const char* n : {"example_2000.dwg", "example_2004.dwg", "example_2007.dwg", "example_2013.dwg"}) {
    auto path = dwgtest::dwgDir() / n;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixture " << path;
    SCOPED_TRACE(n);
    auto bytes = dwgtest::readFile(path);
    OdThumbnailImage clean;
    auto s0 = OdMemoryStream::createView(bytes.data(), bytes.size());
    readPreviewImage(s0.get(), clean);
    ASSERT_FALSE(clean.isEmpty());
    // The preview address sits at 0x0D. A count byte at at+20 precedes 9-byte records, so end is
    // the first byte past the record table and imageEnd adds every image's length.
    std::uint32_t at = rdU32(bytes.data() + 0x0D);
    std::uint32_t end = at + 21 + 9 * bytes[at + 20];
    std::size_t imageEnd = end + clean.bmp.size() + clean.png.size() + clean.wmf.size() + clean.header.size();
    // Bytes below 0x200 and from the preview through 16 bytes past its images survive; all else
    // becomes 0xEE.
    for (std::size_t i = 0x200; i < bytes.size(); ++i)
      if (i < at || i >= imageEnd + 16) bytes[i] = 0xEE;
    DwgFile f;
    // The wiped file must no longer open, proving the preview read needs none of that data.
    EXPECT_THROW(f.open(bytes.data(), bytes.size()), OdError);
    OdThumbnailImage img;
    auto s = OdMemoryStream::createView(bytes.data(), bytes.size());
    ASSERT_EQ(readPreviewImage(s.get(), img), eOk);
    EXPECT_EQ(img.bmp, clean.bmp);
    EXPECT_EQ(img.png, clean.png);
  }
}

TEST(DwgPreview, SizesPastTheFileAreRefused) {
  auto path = dwgtest::dwgDir() / "example_2000.dwg";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixture " << path;
  auto bytes = dwgtest::readFile(path);
  std::uint32_t at = rdU32(bytes.data() + 0x0D);
  // The bitmap record's size, set beyond the file.
  for (unsigned i = 0; i < bytes[at + 20]; ++i) {
    std::uint8_t* rec = bytes.data() + at + 21 + 9 * i;
    // Code 2 marks the bitmap record; its 4-byte size at offset 5 is set far beyond the file.
    if (rec[0] == 2) {
      std::uint32_t huge = 0x7FFFFFF0;
      std::memcpy(rec + 5, &huge, 4);
    }
  }
  OdThumbnailImage img;
  auto s = OdMemoryStream::createView(bytes.data(), bytes.size());
  EXPECT_THROW(readPreviewImage(s.get(), img), OdError);
  // The same file cut inside its preview.
  std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + at + 100);
  auto s2 = OdMemoryStream::createView(cut.data(), cut.size());
  EXPECT_THROW(readPreviewImage(s2.get(), img), OdError);
}

TEST(DwgPreview, TextDxfThumbnailAndNonDrawings) {
  // Group 90 gives the byte count 3, and group 310 carries those bytes as hex.
  std::string dxf =
      "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nSECTION\n  2\nTHUMBNAILIMAGE\n 90\n3\n310\n0A0B0C\n  0\nENDSEC\n  0\nEOF\n";
  auto s = OdMemoryStream::createView(dxf.data(), dxf.size());
  OdThumbnailImage img;
  EXPECT_EQ(readPreviewImage(s.get(), img), eOk);
  EXPECT_EQ(img.bmp, (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C}));
  std::string noThumb = "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n";
  auto s2 = OdMemoryStream::createView(noThumb.data(), noThumb.size());
  EXPECT_EQ(readPreviewImage(s2.get(), img), eOk);
  EXPECT_TRUE(img.isEmpty());
  std::string old = "AC1009" + std::string(100, '\0');
  auto s3 = OdMemoryStream::createView(old.data(), old.size());
  EXPECT_THROW(readPreviewImage(s3.get(), img), OdError);
}
