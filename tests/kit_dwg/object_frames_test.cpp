// Objects of 2010 copies laid out as real 2010 files lay them out: the data, then the
// strings at once, then the handle stream with the padding to the byte at its end. Other
// readers find the strings where the data ends; with padding between them they lost
// every dictionary entry.
#include <gtest/gtest.h>

#include <map>

#include "DwgFile.h"
#include "OdDwgReader.h"
#include "OdDwgWriter.h"
#include "OdStreamBuf.h"
#include "fixtures.h"

namespace {

// The bits before the handle stream of every dictionary (type 42), by handle.
std::map<std::uint64_t, std::vector<bool>> dictionaryData(const std::vector<std::uint8_t>& file) {
  zdwg::DwgFile f;
  f.open(file.data(), file.size());
  std::map<std::uint64_t, std::vector<bool>> out;
  for (const auto& loc : f.objectMap()) {
    const zdwg::DwgObjectSpan s = f.objectAt(loc.offset);
    zdwg::DwgBitReader r(s.data, s.size, f.version());
    if (r.readOT() != 42) continue;
    std::vector<bool> bits;
    for (std::uint64_t b = 0; b < s.size * 8 - s.handleStreamBits; ++b) bits.push_back((s.data[b / 8] >> (7 - b % 8)) & 1);
    out[loc.handle] = std::move(bits);
  }
  return out;
}

}  // namespace

TEST(DwgObjectFrames, DictionariesOf2010CopiesHoldTheBitsOfTheSource) {
  int compared = 0;
  for (const auto& path : dwgtest::allDwg()) {
    auto data = dwgtest::readFile(path);
    if (data.size() < 6 || std::string(data.begin(), data.begin() + 6) != "AC1024") continue;
    SCOPED_TRACE(dwgtest::rel(path));
    OdDbDatabasePtr db = odDwgReadDatabase(data.data(), data.size());
    auto s = OdMemoryStream::createNew();
    odDwgWriteDatabase(*db, *s, OdDb::vAC1024, OdDwgWriteOptions(), nullptr);
    const auto source = dictionaryData(data), copy = dictionaryData(s->buffer());
    ASSERT_FALSE(source.empty());
    for (const auto& [handle, bits] : source) {
      auto it = copy.find(handle);
      ASSERT_NE(it, copy.end()) << std::hex << handle;
      EXPECT_EQ(it->second, bits) << "dictionary " << std::hex << handle;
      ++compared;
    }
  }
  if (!compared) GTEST_SKIP() << "no 2010 fixtures at " << dwgtest::dwgDir();
}
