#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "OdError.h"
#include "OdModules.h"
#include "OdStreamBuf.h"

namespace fs = std::filesystem;

namespace {
fs::path tempDir() {
  fs::path d = fs::temp_directory_path() / ("zk_stream_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}
}  // namespace

TEST(OdStreamBuf, MemoryStreamShortReadThrowsAndSeeksAreChecked) {
  auto s = OdMemoryStream::createNew({1, 2, 3, 4});
  std::uint8_t buf[8];
  s->getBytes(buf, 3);
  EXPECT_EQ(buf[2], 3);
  EXPECT_THROW(s->getBytes(buf, 2), OdError);
  EXPECT_TRUE(s->isEof());
  EXPECT_THROW(s->seek(5, OdDb::kSeekFromStart), OdError_InvalidIndex);
  EXPECT_THROW(s->seek(-1, OdDb::kSeekFromStart), OdError_InvalidIndex);
  EXPECT_EQ(s->seek(-1, OdDb::kSeekFromEnd), 3u);
  EXPECT_EQ(s->getByte(), 4);
  s->putByte(9);
  EXPECT_EQ(s->length(), 5u);

  const char raw[] = "view";
  auto v = OdMemoryStream::createView(raw, 4);
  EXPECT_THROW(v->putByte(1), OdError);
  EXPECT_EQ(v->readAll().size(), 4u);
}

TEST(OdStreamBuf, FileStreamThroughSystemServices) {
  fs::path dir = tempDir();
  ExSystemServices sys;
  OdString path = OdString::fromUtf8((dir / "数据.bin").string());
  {
    auto w = sys.openFileStream(path, Oda::kFileWrite, Oda::kShareDenyNo, Oda::kCreateAlways);
    w->putBytes("hello", 5);
  }
  EXPECT_TRUE(sys.testFileAccess(path, Oda::kFileRead));
  EXPECT_FALSE(sys.testFileAccess(OdString::fromUtf8(dir.string()), Oda::kFileRead));  // a folder is no file
  auto r = sys.openFileStream(path, Oda::kFileRead);
  EXPECT_EQ(r->length(), 5u);
  char buf[6] = {};
  r->getBytes(buf, 5);
  EXPECT_STREQ(buf, "hello");
  EXPECT_THROW(r->getByte(), OdError);
  try {
    sys.openFileStream(OdString::fromUtf8((dir / "missing").string()), Oda::kFileRead);
    FAIL();
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eFileNotFound);
  }
  fs::remove_all(dir);
}

TEST(OdStreamBuf, AtomicWriteKeepsTheOldFileOnFailure) {
  fs::path dir = tempDir();
  OdString path = OdString::fromUtf8((dir / "t.ctb").string());
  odWriteFileAtomically(path, [](OdStreamBuf& s) { s.putBytes("old", 3); });
  EXPECT_THROW(odWriteFileAtomically(path,
                                     [](OdStreamBuf& s) {
                                       s.putBytes("new-partial", 11);
                                       throw OdError(eFileWriteError);
                                     }),
               OdError);
  std::ifstream in(dir / "t.ctb");
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temp left
  fs::remove_all(dir);
}

TEST(OdStreamBuf, MappedFileSeesTheWholeFile) {
  fs::path dir = tempDir();
  { std::ofstream(dir / "m.dxf") << "0\nEOF\n"; }
  OdMappedFile m;
  m.open(OdString::fromUtf8((dir / "m.dxf").string()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data()), m.size()), "0\nEOF\n");
  OdMappedFile missing;
  EXPECT_THROW(missing.open(OdString::fromUtf8((dir / "nope").string())), OdError_FileNotFound);
  fs::remove_all(dir);
}
