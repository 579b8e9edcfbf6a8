#include <gtest/gtest.h>

#include <cstring>

#include "DwgFile.h"
#include "fixtures.h"

using namespace zdwg;

TEST(DwgContainer, EveryFixtureOpensAndEveryMappedObjectPassesItsCrc) {
  DWG_FIXTURES_OR_SKIP(files);
  for (const auto& path : files) {
    SCOPED_TRACE(dwgtest::rel(path));
    auto bytes = dwgtest::readFile(path);
    DwgFile f;
    ASSERT_NO_THROW(f.open(bytes.data(), bytes.size()));
    EXPECT_EQ(std::string(dwgSignature(f.version())), std::string(bytes.begin(), bytes.begin() + 6));
    EXPECT_GT(f.headerData().size(), 200u);
    EXPECT_TRUE(f.warnings().empty()) << f.warnings().front();
    EXPECT_EQ(f.rsUncorrected(), 0);  // every Reed-Solomon code word of R2007 files checks
    ASSERT_GT(f.objectMap().size(), 10u);
    std::uint64_t last = 0;
    int bad = 0;
    for (const auto& o : f.objectMap()) {
      EXPECT_GT(o.handle, last);
      last = o.handle;
      if (!f.objectAt(o.offset).crcOk) ++bad;
    }
    EXPECT_EQ(bad, 0);
    for (const auto& c : f.classes()) {
      EXPECT_GE(c.number, 500);
      EXPECT_FALSE(c.dxfName.isEmpty());
    }
    if (f.version() <= DwgVer::R2000) {
      EXPECT_TRUE(f.hasSecondHeader());
      // The second header names the block and layer control objects, which are mapped.
      ASSERT_GE(f.secondHeaderHandles().size(), 3u);
      std::uint64_t layerCtrl = f.secondHeaderHandles()[2];
      EXPECT_TRUE(std::any_of(f.objectMap().begin(), f.objectMap().end(),
                              [&](const DwgObjectLoc& o) { return o.handle == layerCtrl; }));
    }
  }
}

TEST(DwgContainer, VersionsAndProtectionGiveTheirOwnErrors) {
  struct Case { const char* sig; OdResult code; };
  const Case cases[] = {
      {"AC1009", eNotSupportedDwgVersion},  // R11/R12
      {"AC1006", eNotSupportedDwgVersion},
      {"AC1040", eNotSupportedDwgVersion},  // newer than 2018
      {"PK\3\4xx", eBadDwgHeader},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> b(0x400, 0);
    std::memcpy(b.data(), c.sig, 6);
    DwgFile f;
    try {
      f.open(b.data(), b.size());
      ADD_FAILURE() << c.sig << " opened";
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), c.code) << c.sig;
    }
  }
  auto path = dwgtest::dwgDir() / "example_2004.dwg";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixture " << path;
  auto bytes = dwgtest::readFile(path);
  bytes[0x18] |= 1;  // the security flag: data encrypted with a password
  DwgFile f;
  try {
    f.open(bytes.data(), bytes.size());
    ADD_FAILURE() << "an encrypted drawing opened";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eDwgFileIsEncrypted);
  }
}

TEST(DwgContainer, TruncatedAndDamagedFilesFailCleanly) {
  const char* names[] = {"example_2000.dwg", "example_2004.dwg", "example_2007.dwg", "example_2018.dwg"};
  for (const char* n : names) {
    auto path = dwgtest::dwgDir() / n;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixture " << path;
    auto bytes = dwgtest::readFile(path);
    for (std::size_t cut : {std::size_t(0x20), std::size_t(0x180), bytes.size() / 3}) {
      SCOPED_TRACE(std::string(n) + " cut at " + std::to_string(cut));
      std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + cut);
      DwgFile f;
      if (cut < 0x200) {
        EXPECT_THROW(f.open(part.data(), part.size()), OdError);
        continue;
      }
      // Cut behind its first sections, a file whose maps were lost with its end is read
      // from what remains, and says so.
      try {
        f.open(part.data(), part.size());
        EXPECT_GT(f.sectionsRebuilt(), 0);
      } catch (const OdError&) {
      }
    }
    // Garbage over the middle of the file: an error or a container, never a crash.
    std::vector<std::uint8_t> dam = bytes;
    for (std::size_t i = dam.size() / 2; i < dam.size() / 2 + 4096 && i < dam.size(); ++i) dam[i] = static_cast<std::uint8_t>(i * 77);
    DwgFile f;
    try {
      f.open(dam.data(), dam.size());
    } catch (const OdError&) {
    }
  }
}

TEST(DwgContainer, R2007ReedSolomonCorrectsDamagedBytes) {
  auto path = dwgtest::dwgDir() / "example_2007.dwg";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixture " << path;
  auto bytes = dwgtest::readFile(path);
  // The file header at 0x80 is three interleaved code words that correct 8 bytes each.
  for (int i = 0; i < 7; ++i) bytes[0x80 + 3 * (i * 11)] ^= 0x5A;
  for (int i = 0; i < 5; ++i) bytes[0x80 + 3 * (i * 7) + 2] ^= 0xFF;
  DwgFile f;
  ASSERT_NO_THROW(f.open(bytes.data(), bytes.size()));
  EXPECT_GT(f.objectMap().size(), 100u);
}

// The 64-bit checks of a 2007 file header (its CRC, the CRC of its packed form, the
// checking sequence, the check data's CRC) hold in every real file (the test above) and
// in every copy the writer makes (the writer's round trip); a changed check word is seen.
TEST(DwgContainer, R2007FileHeaderChecksSeeAChangedCheckWord) {
  auto path = dwgtest::dwgDir() / "example_2007.dwg";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixture " << path;
  auto bytes = dwgtest::readFile(path);
  bytes[0x80 + 0x3D8] ^= 0x01;  // the check data lies outside the code words
  DwgFile f;
  ASSERT_NO_THROW(f.open(bytes.data(), bytes.size()));
  ASSERT_FALSE(f.warnings().empty());
  EXPECT_EQ(f.warnings().front(), "file header CRC");
}
