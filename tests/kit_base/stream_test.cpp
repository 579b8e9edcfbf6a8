/*
 * Checks the stream layer: memory streams and read-only views, file streams opened through the
 * system services, atomic writes that keep the old file on failure and follow links, mapped files,
 * and the refusal of FIFOs, folders and devices without blocking. Each test works in its own
 * folder under the system temporary directory and removes it at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "OdError.h"
#include "OdModules.h"
#include "OdStreamBuf.h"
#include "SpecialFiles.h"

namespace fs = std::filesystem;

namespace {
// The process id in the name keeps two test processes running at once apart; unlike a fresh-start
// helper, an existing folder is reused as it is.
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
  // One byte is left after reading three of four, so a two-byte read throws instead of returning
  // short, and the stream is then at its end.
  EXPECT_THROW(s->getBytes(buf, 2), OdError);
  EXPECT_TRUE(s->isEof());
  // Seeking to 5 in a 4-byte stream, or before the start, throws; -1 from the end lands on offset
  // 3, the last byte.
  EXPECT_THROW(s->seek(5, OdDb::kSeekFromStart), OdError_InvalidIndex);
  EXPECT_THROW(s->seek(-1, OdDb::kSeekFromStart), OdError_InvalidIndex);
  EXPECT_EQ(s->seek(-1, OdDb::kSeekFromEnd), 3u);
  EXPECT_EQ(s->getByte(), 4);
  // Writing at the end grows the stream from 4 to 5 bytes.
  s->putByte(9);
  EXPECT_EQ(s->length(), 5u);

  const char raw[] = "view";
  // A view over raw reads all 4 bytes but refuses any write.
  auto v = OdMemoryStream::createView(raw, 4);
  EXPECT_THROW(v->putByte(1), OdError);
  EXPECT_EQ(v->readAll().size(), 4u);
}

TEST(OdStreamBuf, FileStreamThroughSystemServices) {
  fs::path dir = tempDir();
  ExSystemServices sys;
  // The file name holds non-ASCII characters, so the path has to survive the UTF-8 conversion.
  OdString path = OdString::fromUtf8((dir / "数据.bin").string());
  {
    // The writer lives only in this scope, so it is gone before the file is tested and reopened.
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
  // All five bytes are read, so a further getByte throws rather than returning a sentinel.
  EXPECT_THROW(r->getByte(), OdError);
  // FAIL() runs only if opening the missing file returns; the catch checks that the code says file
  // not found.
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
  // Only t.ctb remains: the failed write left neither its partial content nor its temporary.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temp left
  fs::remove_all(dir);
}

TEST(OdStreamBuf, MappedFileSeesTheWholeFile) {
  fs::path dir = tempDir();
  { std::ofstream(dir / "m.dxf") << "0\nEOF\n"; }
  // The ofstream above was a temporary, closed at the end of its statement, so the mapping sees
  // the whole file.
  OdMappedFile m;
  m.open(OdString::fromUtf8((dir / "m.dxf").string()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data()), m.size()), "0\nEOF\n");
  OdMappedFile missing;
  EXPECT_THROW(missing.open(OdString::fromUtf8((dir / "nope").string())), OdError_FileNotFound);
  fs::remove_all(dir);
}

TEST(OdStreamBuf, SpecialFilesAreRefusedWithoutBlocking) {
  fs::path dir = tempDir();
  const fs::path fifo = dir / "x.dwg";
  // Where FIFOs cannot be made the test is skipped, not failed.
  if (!zktest::makeFifo(fifo)) GTEST_SKIP() << "no FIFOs on this file system";
  fs::create_directory(dir / "folder.dxf");
  // A FIFO, a folder with a drawing extension, and a device: none is a regular file.
  const fs::path paths[] = {fifo, dir / "folder.dxf", "/dev/null"};
  ExSystemServices sys;
  for (const fs::path& p : paths) {
    SCOPED_TRACE(p.string());
    const OdString path = OdString::fromUtf8(p.string());
    // Runs one way of opening and requires an eCantOpenFile error whose text says "not a regular
    // file" and names the file.
    auto expectRefused = [&](const char* what, auto&& open) {
      SCOPED_TRACE(what);
      try {
        open();
        ADD_FAILURE() << "opened";
      } catch (const OdError& e) {
        EXPECT_EQ(e.code(), eCantOpenFile);
        EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(p.filename().string()), std::string::npos) << e.what();
      }
    };
    // The four opens and the access test run inside zktest::returnsWithin, which is given the
    // FIFO; a false result is reported as an open that blocked.
    bool returned = zktest::returnsWithin(
        [&] {
          // The descriptor is closed at once in case the open wrongly succeeds.
          expectRefused("descriptor", [&] { ::close(odOpenRegularFileForRead(path)); });
          expectRefused("mapped file", [&] { OdMappedFile().open(path); });
          expectRefused("file stream", [&] { OdFileStream::open(path); });
          expectRefused("system services", [&] { sys.openFileStream(path, Oda::kFileRead); });
          EXPECT_FALSE(sys.testFileAccess(path, Oda::kFileRead));
        },
        fifo);
    EXPECT_TRUE(returned) << "an open blocked";
  }
  fs::remove_all(dir);
}

TEST(OdStreamBuf, AtomicWriteThroughALinkReplacesItsTargetAndNamesWhatFailed) {
  fs::path dir = tempDir();
  // Reads a whole file into a string; a file that cannot be opened gives an empty string.
  auto content = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  // Every write below goes through odWriteFileAtomically.
  auto write = [](const fs::path& p, const char* text) {
    odWriteFileAtomically(OdString::fromUtf8(p.string()), [&](OdStreamBuf& s) { s.putBytes(text, std::strlen(text)); });
  };
  fs::create_directory(dir / "styles");
  write(dir / "styles" / "real.ctb", "old");
  // A relative link, and a link to that link.
  fs::create_symlink("styles/real.ctb", dir / "link.ctb");
  // link2.ctb points absolutely at link.ctb, which points relatively into styles, so the write has
  // to follow two links to reach real.ctb.
  fs::create_symlink(dir / "link.ctb", dir / "link2.ctb");
  write(dir / "link2.ctb", "new");
  EXPECT_TRUE(fs::is_symlink(dir / "link.ctb"));
  EXPECT_TRUE(fs::is_symlink(dir / "link2.ctb"));
  EXPECT_EQ(content(dir / "styles" / "real.ctb"), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "styles"), fs::directory_iterator()), 1);  // no temp left
  // A dangling link names the file to create.
  fs::create_symlink("styles/made.stb", dir / "dangling.stb");
  // The link's target does not exist yet; writing through the link creates styles/made.stb and
  // leaves the link in place.
  write(dir / "dangling.stb", "made");
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.stb"));
  EXPECT_EQ(content(dir / "styles" / "made.stb"), "made");

  // The file keeps its mode, and its owner where we may give it (root may).
  fs::permissions(dir / "styles" / "real.ctb", fs::perms(0640));
  // Only root may give a file another owner, so the owner checks run only then.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((dir / "styles" / "real.ctb").c_str(), 12345, 23456), 0);
  }
  write(dir / "link.ctb", "again");
  struct stat st;
  ASSERT_EQ(::stat((dir / "styles" / "real.ctb").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (::geteuid() == 0) {
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
  }

  // Failures name the output path and the reason, not a temporary file.
  const fs::path out = dir / "no-such-folder" / "out.ctb";
  try {
    write(out, "x");
    ADD_FAILURE() << "written";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eFileWriteError);
    // The whole message is fixed: the error text, the output path, then ": folder missing".
    EXPECT_EQ(std::string(e.what()), std::string("File write error: ") + out.string() + ": folder missing");
  }
  try {
    write(dir / "styles", "x");
    ADD_FAILURE() << "written over a folder";
  } catch (const OdError& e) {
    EXPECT_NE(std::string(e.what()).find((dir / "styles").string()), std::string::npos) << e.what();
  }
  // Root is not stopped by folder permissions, so the locked-folder case runs only for other
  // users.
  if (::geteuid() != 0) {
    fs::create_directory(dir / "locked");
    // Read and search but no write, so no file can be created inside.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    try {
      write(dir / "locked" / "out.ctb", "x");
      ADD_FAILURE() << "written";
    } catch (const OdError& e) {
      EXPECT_NE(std::string(e.what()).find("permission denied"), std::string::npos) << e.what();
    }
    // Write permission comes back so that remove_all can delete the folder.
    fs::permissions(dir / "locked", fs::perms::owner_all);
  }
  fs::remove_all(dir);
}
