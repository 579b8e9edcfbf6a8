// The compressors and the Reed-Solomon coder of the writers, checked against the
// reader's decompressors and decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "DwgCompress.h"
#include "DwgCompressWrite.h"
#include "DwgReedSolomon.h"
#include "fixtures.h"

using namespace zdwg;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Inputs that reach the coders' corners: nothing, the shortest runs, data without
// repeats, long runs, repeats near and far, and sizes around the R2004 page.
struct Sample {
  std::string name;
  Bytes data;
  double maxRatio = 1.01;  // packed size / size that the coder must reach
};

std::vector<Sample> samples() {
  std::vector<Sample> v;
  std::mt19937 rng(7);
  auto random = [&](std::size_t n) {
    Bytes b(n);
    for (auto& c : b) c = static_cast<std::uint8_t>(rng());
    return b;
  };
  v.push_back({"empty", {}});
  for (std::size_t n : {1, 2, 3, 4, 5, 7, 8, 9, 31, 32, 33}) v.push_back({"random " + std::to_string(n), random(n)});
  v.push_back({"incompressible page", random(0x7400)});
  v.push_back({"zeros page", Bytes(0x7400, 0), 0.01});
  v.push_back({"zeros 1 MB", Bytes(1 << 20, 0), 0.01});
  v.push_back({"one byte then zeros", [] { Bytes b(70000, 0); b[0] = 9; return b; }(), 0.01});
  {
    // Repeats at every distance class: 1 KB, 16 KB, 32 KB, 64 KB and beyond.
    Bytes b;
    Bytes chunk = random(300);
    for (std::size_t gap : {0x3F0, 0x3FF0, 0x7F00, 0xFF00, 0x12000}) {
      b.insert(b.end(), chunk.begin(), chunk.end());
      Bytes filler = random(gap);
      b.insert(b.end(), filler.begin(), filler.end());
    }
    b.insert(b.end(), chunk.begin(), chunk.end());
    v.push_back({"far repeats", b});
  }
  {
    // Text-like data: many short repeats with random runs between them.
    Bytes b;
    const char* words[] = {"LINE", "CIRCLE", "AcDbEntity", "0", "ByLayer", "Continuous", "ab", "xyzzy"};
    for (int i = 0; i < 20000; ++i) {
      const char* w = words[rng() % 8];
      b.insert(b.end(), w, w + std::strlen(w));
      for (unsigned k = rng() % 12; k > 0; --k) b.push_back(static_cast<std::uint8_t>(rng()));
    }
    v.push_back({"words", b, 0.75});
  }
  for (std::size_t n : {0x73FF, 0x7400, 0x7401}) {
    Bytes b = random(1000);
    while (b.size() < n) b.push_back(b[b.size() - 1000]);
    v.push_back({"page edge " + std::to_string(n), b, 0.1});
  }
  return v;
}

}  // namespace

TEST(DwgCompressWrite, R2004RoundTripsThroughTheReader) {
  for (const Sample& sample : samples()) {
    const std::string& name = sample.name;
    const Bytes& data = sample.data;
    SCOPED_TRACE(name);
    Bytes packed, back;
    compressR18(data.data(), data.size(), packed);
    std::size_t want = data.empty() ? 0 : std::max<std::size_t>(data.size(), 4);
    ASSERT_NO_THROW(decompressR18(packed.data(), packed.size(), back, want, false));
    ASSERT_EQ(back.size(), want);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
    // Incompressible data grows by little.
    EXPECT_LE(packed.size(), data.size() * sample.maxRatio + 8);
  }
}

TEST(DwgCompressWrite, R2007RoundTripsThroughTheReader) {
  for (const Sample& sample : samples()) {
    const std::string& name = sample.name;
    const Bytes& data = sample.data;
    if (data.empty()) continue;
    SCOPED_TRACE(name);
    Bytes packed;
    compressR21(data.data(), data.size(), packed);
    Bytes back(data.size(), 0xEE);
    ASSERT_NO_THROW(decompressR21(packed.data(), packed.size(), back.data(), back.size()));
    EXPECT_EQ(back, data);
    EXPECT_LE(packed.size(), data.size() * sample.maxRatio + 8);
  }
}

TEST(DwgCompressWrite, ReedSolomonWordsAreCorrectedAsFarAsTheirParityAllows) {
  struct Case { int k; bool interleaved; std::size_t blocks, dataLen; };
  // Interleaved words are coded eight at a time: pages of more than eight, and with the
  // data ending inside or before the last group, check that the groups keep their places.
  const Case cases[] = {{239, true, 3, 3 * 239}, {239, true, 5, 1000},   {251, true, 4, 4 * 251},
                        {251, true, 13, 13 * 251 - 100}, {251, true, 17, 2000}, {239, true, 11, 2500},
                        {251, false, 4, 4 * 251}, {251, false, 3, 600}, {251, false, 1, 8}};
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.k) + (c.interleaved ? " interleaved " : " plain ") + std::to_string(c.dataLen));
    Bytes data(c.dataLen);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    Bytes coded;
    rsEncode(data.data(), data.size(), c.blocks, c.k, c.interleaved, coded);
    EXPECT_EQ(coded.size(), c.interleaved ? c.blocks * 255 : c.dataLen + c.blocks * (255 - c.k));
    Bytes out;
    EXPECT_EQ(rsDecode(coded.data(), c.blocks, c.k, c.interleaved, out, c.interleaved ? 0 : c.dataLen), 0);
    ASSERT_GE(out.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    if (!c.interleaved && c.dataLen < c.blocks * c.k) continue;  // the short last word is not checked
    // Errors up to half the parity in every word are corrected; more are reported.
    const int t = (255 - c.k) / 2;
    for (int errors : {1, t, t + 1}) {
      Bytes bad = coded;
      for (std::size_t w = 0; w < c.blocks; ++w)
        for (int e = 0; e < errors; ++e) {
          std::size_t i = static_cast<std::size_t>(e * 37 + w) % 255;  // distinct positions in word w
          std::size_t at = c.interleaved ? w + i * c.blocks
                                         : (i < std::size_t(c.k) ? w * c.k + i : c.blocks * c.k + w * (255 - c.k) + i - c.k);
          bad[at] ^= static_cast<std::uint8_t>(1 + e);
        }
      Bytes fixed;
      int left = rsDecode(bad.data(), c.blocks, c.k, c.interleaved, fixed, c.interleaved ? 0 : c.dataLen);
      if (errors <= t) {
        EXPECT_EQ(left, 0) << errors;
        EXPECT_TRUE(std::equal(data.begin(), data.end(), fixed.begin())) << errors;
      } else if (c.k == 239) {
        // Four parity bytes can miscorrect three errors; sixteen rarely miscorrect nine.
        EXPECT_GT(left, 0) << errors;
      }
    }
  }
}
