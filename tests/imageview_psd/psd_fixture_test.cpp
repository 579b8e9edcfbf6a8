// The decoder on real Photoshop files: result codes, and pictures against independent decoders
// (ImageMagick's composite, and the composites that ag-psd produced).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "PsdImage.h"

namespace fs = std::filesystem;

namespace {

const fs::path kPsdDir = fs::path(ZARVIK_FIXTURES_DIR) / "psd";

#define REQUIRE_FIXTURES()                                                   \
  if (!fs::is_directory(kPsdDir)) GTEST_SKIP() << "no fixtures at " << kPsdDir

struct Expect {
  const char* file;
  int result;
  bool picture;
};

// Every sample with the result it must give.
const Expect kExpected[] = {
    {"agpsd_16bits.psd", 0, true},
    {"agpsd_bitmap-rle.psd", -7, false},
    {"agpsd_bitmap.psd", -7, false},
    {"agpsd_cmyk.psd", 0, true},
    {"agpsd_grayscale-alpha.psd", 0, true},
    {"agpsd_grayscale.psd", 0, true},
    {"agpsd_indexed.psd", 0, true},
    {"pillow_hopper.psd", 0, true},
    {"pillow_rgba.psd", 0, true},
    {"psdtools_0layers.psd", 0, true},
    {"psdtools_16bit5x5.psb", -2, false},
    {"psdtools_32bit5x5.psd", -8, false},
    {"psdtools_4x4_16bit_cmyk.psd", 0, true},
    {"psdtools_4x4_16bit_grayscale.psd", 0, true},
    {"psdtools_4x4_16bit_lab.psd", 0, true},
    {"psdtools_4x4_16bit_multichannel.psd", 0, true},
    {"psdtools_4x4_16bit_rgb.psd", 0, true},
    {"psdtools_4x4_1bit_bitmap.psd", -7, false},
    {"psdtools_4x4_32bit_grayscale.psd", -8, false},
    {"psdtools_4x4_32bit_rgb.psd", -8, false},
    {"psdtools_4x4_8bit_cmyk.psd", 0, true},
    {"psdtools_4x4_8bit_duotone.psd", 0, true},
    {"psdtools_4x4_8bit_grayscale.psd", 0, true},
    {"psdtools_4x4_8bit_index_color.psd", 0, true},
    {"psdtools_4x4_8bit_lab.psd", 0, true},
    {"psdtools_4x4_8bit_rgb.psd", 0, true},
    {"psdtools_4x4_8bit_rgba.psd", 0, true},
};

struct Rgb8 {
  int width = 0, height = 0;
  std::string pixels;  // 3 bytes a pixel, rows from the top
};

// Runs a command that writes a binary PPM (P6, maxval 255) to its output.
bool readPpm(const std::string& command, Rgb8& out) {
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return false;
  std::string data;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) data.append(buf, n);
  if (::pclose(p) != 0) return false;
  int maxval = 0, consumed = 0;
  if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &out.width, &out.height, &maxval, &consumed) != 3 || maxval != 255)
    return false;
  out.pixels = data.substr(std::size_t(consumed) + 1);
  return out.pixels.size() == std::size_t(out.width) * out.height * 3;
}

bool haveConvert() { return std::system("convert -version >/dev/null 2>&1") == 0; }

std::string shellQuote(const std::string& s) { return "'" + s + "'"; }

// The largest difference of one colour component between the decoded picture and a reference.
int maxDifference(const CPsdBitmap& bmp, const Rgb8& ref) {
  if (bmp.width != ref.width || bmp.height != ref.height) return 1000;
  int worst = 0;
  for (std::size_t i = 0; i < bmp.rgb.size(); ++i)
    worst = std::max(worst, std::abs(int(bmp.rgb[i]) - int(std::uint8_t(ref.pixels[i]))));
  return worst;
}

}  // namespace

TEST(PsdFixtures, EveryFileGivesItsResult) {
  REQUIRE_FIXTURES();
  for (const Expect& e : kExpected) {
    SCOPED_TRACE(e.file);
    CPsdImage psd;
    EXPECT_EQ(psd.Load((kPsdDir / e.file).string()), e.result);
    EXPECT_EQ(psd.GetBitmap() != nullptr, e.picture);
    if (psd.GetBitmap()) {
      EXPECT_EQ(psd.GetBitmap()->width, psd.GetWidth());
      EXPECT_EQ(psd.GetBitmap()->height, psd.GetHeight());
    }
  }
}

TEST(PsdFixtures, EverySampleIsListed) {
  REQUIRE_FIXTURES();
  for (const auto& entry : fs::directory_iterator(kPsdDir)) {
    std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || entry.path().extension() == ".png") continue;
    bool listed = false;
    for (const Expect& e : kExpected) listed = listed || name == e.file;
    EXPECT_TRUE(listed) << name << " has no expected result";
  }
}

// Files built to break decoders: each gives a code or a picture, within the bounds of the header.
TEST(PsdFixtures, MalformedFilesAreHandled) {
  REQUIRE_FIXTURES();
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(kPsdDir / "malformed")) {
    SCOPED_TRACE(entry.path().filename().string());
    CPsdImage psd;
    int rc = psd.Load(entry.path().string());
    EXPECT_LE(rc, 0);
    if (const CPsdBitmap* bmp = psd.GetBitmap()) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(bmp->rgb.size(), std::size_t(bmp->width) * bmp->height * 3);
    }
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

// The same bytes decode the same from a file and from memory.
TEST(PsdFixtures, MemoryAndFileSourcesAgree) {
  REQUIRE_FIXTURES();
  for (const char* name : {"pillow_hopper.psd", "agpsd_cmyk.psd", "psdtools_4x4_16bit_lab.psd"}) {
    SCOPED_TRACE(name);
    std::ifstream in(kPsdDir / name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CPsdMemorySource mem(bytes.data(), bytes.size());
    CPsdImage a, b;
    ASSERT_EQ(a.Load(mem), 0);
    ASSERT_EQ(b.Load((kPsdDir / name).string()), 0);
    ASSERT_TRUE(a.GetBitmap() && b.GetBitmap());
    EXPECT_EQ(a.GetBitmap()->rgb, b.GetBitmap()->rgb);
  }
}

struct Reference {
  const char* file;
  const char* reference;  // "im": ImageMagick's composite of the file; else a PNG beside it, or another PSD
  int tolerance;
};

// Tolerances follow the arithmetic: 8-bit grey, RGB and indexed are copied as they are; 16-bit
// samples keep their high byte where ImageMagick rounds; CMYK and the multichannel inks go through
// floating point on both sides; Lab is truncated to whole L, a and b before it is converted.
const Reference kReferences[] = {
    {"psdtools_4x4_8bit_grayscale.psd", "im", 0},
    {"psdtools_4x4_8bit_duotone.psd", "im", 0},
    {"psdtools_4x4_8bit_rgb.psd", "im", 0},
    {"psdtools_4x4_8bit_rgba.psd", "im", 0},
    {"pillow_hopper.psd", "im", 0},
    {"pillow_rgba.psd", "im", 0},
    {"psdtools_0layers.psd", "im", 0},
    {"agpsd_grayscale.psd", "im", 0},
    {"agpsd_grayscale-alpha.psd", "im", 0},
    {"malformed/pillow_psd-oob-write.psd", "im", 0},
    {"malformed/pillow_negative_layer_count.psd", "im", 0},
    {"malformed/pillow_five_channels.psd", "im", 0},
    {"malformed/pillow_psd-oob-write-x.psd", "im", 0},
    {"psdtools_4x4_16bit_grayscale.psd", "im", 1},
    {"psdtools_4x4_16bit_rgb.psd", "im", 1},
    {"psdtools_4x4_16bit_multichannel.psd", "im", 1},
    {"psdtools_4x4_8bit_cmyk.psd", "im", 3},
    {"psdtools_4x4_16bit_cmyk.psd", "im", 3},
    {"agpsd_cmyk.psd", "im", 3},
    {"psdtools_4x4_8bit_lab.psd", "im", 8},
    {"psdtools_4x4_16bit_lab.psd", "im", 3},
    // ag-psd's own composites; the one with alpha is unblended there, so it is put on white first.
    {"agpsd_grayscale.psd", "agpsd_grayscale.canvas.png", 0},
    {"agpsd_indexed.psd", "agpsd_indexed.canvas.png", 0},
    {"agpsd_grayscale-alpha.psd", "agpsd_grayscale-alpha.canvas.png", 2},
    // ImageMagick refuses this indexed file; its palette was made from the RGB twin.
    {"psdtools_4x4_8bit_index_color.psd", "psdtools_4x4_8bit_rgb.psd", 2},
};

TEST(PsdFixtures, PicturesMatchIndependentDecoders) {
  REQUIRE_FIXTURES();
  if (!haveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  for (const Reference& r : kReferences) {
    SCOPED_TRACE(std::string(r.file) + " against " + r.reference);
    CPsdImage psd;
    ASSERT_EQ(psd.Load((kPsdDir / r.file).string()), 0);
    ASSERT_NE(psd.GetBitmap(), nullptr);
    std::string ref = r.reference;
    fs::path source = ref == "im" ? kPsdDir / r.file : kPsdDir / ref;
    std::string cmd;
    if (source.extension() == ".png")
      cmd = "convert " + shellQuote(source.string()) + " -background white -flatten -alpha off -depth 8 ppm:- 2>/dev/null";
    else
      cmd = "convert -define psd:alpha-unblend=off " + shellQuote(source.string() + "[0]") +
            " -alpha off -colorspace sRGB -depth 8 ppm:- 2>/dev/null";
    Rgb8 img;
    ASSERT_TRUE(readPpm(cmd, img)) << cmd;
    EXPECT_LE(maxDifference(*psd.GetBitmap(), img), r.tolerance);
  }
}

// This file's stored composite is blank: every sample of it is 0xFFFF (its version resource says
// it holds no real merged data). The decoder shows that composite; the references draw the layers.
TEST(PsdFixtures, BlankStoredCompositeStaysWhite) {
  REQUIRE_FIXTURES();
  CPsdImage psd;
  ASSERT_EQ(psd.Load((kPsdDir / "agpsd_16bits.psd").string()), 0);
  ASSERT_NE(psd.GetBitmap(), nullptr);
  for (std::uint8_t v : psd.GetBitmap()->rgb) ASSERT_EQ(v, 255);
  EXPECT_EQ(psd.GetBitmap()->xPelsPerMeter, 2834);  // 72 dpi
}

// The command-line instrument prints the code and writes the picture the decoder made.
TEST(PsdFixtures, DecodeToolWritesThePicture) {
  REQUIRE_FIXTURES();
  const fs::path tool = fs::path(ZARVIK_BINARY_DIR) / "tools" / "psddecode";
  if (!fs::exists(tool)) GTEST_SKIP() << "psddecode is not built";
  const fs::path out = fs::temp_directory_path() / ("psddecode_test_" + std::to_string(::getpid()) + ".png");
  std::string cmd = shellQuote(tool.string()) + " " + shellQuote((kPsdDir / "pillow_hopper.psd").string()) + " " +
                    shellQuote(out.string());
  std::FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
  EXPECT_EQ(::pclose(p), 0);
  EXPECT_EQ(std::string(line).rfind("result=0 width=128 height=128", 0), 0u) << line;
  ASSERT_TRUE(fs::exists(out));
  if (haveConvert()) {
    CPsdImage psd;
    ASSERT_EQ(psd.Load((kPsdDir / "pillow_hopper.psd").string()), 0);
    Rgb8 png;
    ASSERT_TRUE(readPpm("convert " + shellQuote(out.string()) + " -depth 8 ppm:-", png));
    EXPECT_EQ(maxDifference(*psd.GetBitmap(), png), 0);
  }
  fs::remove(out);

  // No picture, no file.
  cmd = shellQuote(tool.string()) + " " + shellQuote((kPsdDir / "psdtools_16bit5x5.psb").string()) + " " +
        shellQuote(out.string());
  p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
  ::pclose(p);
  EXPECT_EQ(std::string(line).rfind("result=-2 ", 0), 0u) << line;
  EXPECT_FALSE(fs::exists(out));
}
