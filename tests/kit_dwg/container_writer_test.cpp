// The container writers, checked through our reader: real files taken apart and put
// together again, and made-up sections that reach the container's limits.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "DwgContainerHeaders.h"
#include "DwgContainerWriter.h"
#include "DwgRepack.h"
#include "KitDump.h"
#include "OdDwgReader.h"
#include "fixtures.h"

using namespace zdwg;

namespace {

// Writes an empty input to probe the version: only eNotSupportedDwgVersion means there is no
// writer, since any other error still shows a writer ran.
bool hasWriter(DwgVer v) {
  DwgContainerInput in;
  in.version = v;
  try {
    writeDwgContainer(in);
    return true;
  } catch (const OdError& e) {
    return e.code() != eNotSupportedDwgVersion;
  }
}

// Keyed by handle so two files compare equal whatever order their objects are stored in; every
// object's CRC is checked on the way.
std::map<std::uint64_t, std::vector<std::uint8_t>> objectsByHandle(const DwgFile& f) {
  std::map<std::uint64_t, std::vector<std::uint8_t>> m;
  for (const DwgObjectLoc& o : f.objectMap()) {
    DwgObjectSpan s = f.objectAt(o.offset);
    EXPECT_TRUE(s.crcOk) << std::hex << o.handle;
    m[o.handle].assign(s.data, s.data + s.size);
  }
  return m;
}

// A drawing of made-up sections: the reader opens the container without decoding objects.
DwgContainerInput madeUp(DwgVer v, std::size_t objects, std::size_t objectSize) {
  DwgContainerInput in;
  in.version = v;
  // Only R2010 gets maintenance version 6; the others get 0.
  in.maintVersion = v == DwgVer::R2010 ? 6 : 0;
  in.header.assign(300, 0x5A);
  // No classes: from 2004 on the data opens with the highest class number and flags, and
  // from 2007 on with its size in bits (the string flag at its end clear).
  if (v >= DwgVer::R2007)
    in.classes = {68, 0, 0, 0, 0, 0, 0, 0, 0};
  else if (v >= DwgVer::R2004)
    in.classes.assign(5, 0);
  // Fourteen handles; the first is 0x10000 rather than 0, the rest equal their index.
  in.secondHeaderHandles.assign(14, 0);
  for (std::size_t i = 0; i < 14; ++i) in.secondHeaderHandles[i] = i ? i : 0x10000;
  for (std::size_t i = 0; i < objects; ++i) {
    DwgObjectBits o;
    // Stored in an order other than the handles', so location steps go both ways.
    o.handle = (i % 2 ? 0x100 + i : 0xFFFFFFF0ull + i) * 3;
    // Sizes vary by i % 7, so even objectSize 0 gives sizes 0 to 6; the byte pattern differs from
    // object to object.
    o.data.resize(objectSize + i % 7);
    for (std::size_t k = 0; k < o.data.size(); ++k) o.data[k] = static_cast<std::uint8_t>(i * 31 + k);
    in.objects.push_back(std::move(o));
  }
  return in;
}

// Versions whose writers are tried; hasWriter skips any that has none.
const DwgVer kWritten[] = {DwgVer::R14, DwgVer::R2000, DwgVer::R2004, DwgVer::R2007, DwgVer::R2010};

}  // namespace

TEST(DwgContainerWriter, EveryFixtureWrittenBackReadsAsTheSource) {
  DWG_FIXTURES_OR_SKIP(files);
  int repacked = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(dwgtest::rel(path));
    auto bytes = dwgtest::readFile(path);
    DwgFile src;
    ASSERT_NO_THROW(src.open(bytes.data(), bytes.size()));
    // Counted so the test fails at the end if no fixture had a writer at all.
    if (!hasWriter(src.version())) continue;
    ++repacked;
    std::vector<std::uint8_t> out;
    ASSERT_NO_THROW(out = writeDwgContainer(dwgRepackInput(src)));
    // The copy must stay under one and a half times the size of the source.
    EXPECT_LT(out.size(), bytes.size() * 3 / 2);

    DwgFile copy;
    ASSERT_NO_THROW(copy.open(out.data(), out.size()));
    EXPECT_EQ(copy.version(), src.version());
    EXPECT_TRUE(copy.warnings().empty()) << copy.warnings().front();
    EXPECT_EQ(copy.rsUncorrected(), 0);
    // Header, classes, code page and measurement must come back byte for byte.
    EXPECT_EQ(copy.headerData(), src.headerData());
    EXPECT_EQ(copy.classData(), src.classData());
    EXPECT_EQ(copy.codePage(), src.codePage());
    EXPECT_EQ(copy.measurement(), src.measurement());
    EXPECT_TRUE(objectsByHandle(copy) == objectsByHandle(src));
    if (src.version() <= DwgVer::R2000) {
      EXPECT_TRUE(copy.hasSecondHeader());
      EXPECT_EQ(copy.secondHeaderHandles(), src.secondHeaderHandles());
    }
    // The preview pieces read from both files must be equal.
    OdThumbnailImage a, b;
    auto pa = OdMemoryStream::createView(bytes.data(), bytes.size());
    auto pb = OdMemoryStream::createView(out.data(), out.size());
    readPreviewImage(pa.get(), a);
    readPreviewImage(pb.get(), b);
    EXPECT_EQ(a.bmp, b.bmp);
    EXPECT_EQ(a.wmf, b.wmf);
    EXPECT_EQ(a.png, b.png);
    EXPECT_TRUE(a.more == b.more);

    // A full read of both files must decode as many objects and dump to the same JSON, and the
    // copy must read with no CRC warnings.
    OdDwgReadReport ra, rb;
    OdDbDatabasePtr da = odDwgReadDatabase(bytes.data(), bytes.size(), nullptr, &ra);
    OdDbDatabasePtr db = odDwgReadDatabase(out.data(), out.size(), nullptr, &rb);
    EXPECT_EQ(rb.crcWarnings, 0);
    EXPECT_EQ(rb.objectsRead, ra.objectsRead);
    EXPECT_EQ(kitDumpJson(*db), kitDumpJson(*da));
  }
  EXPECT_GT(repacked, 0);
}

TEST(DwgContainerWriter, MadeUpSectionsSurviveEveryVersion) {
  struct Case { const char* what; std::size_t objects, size; };
  // Many small objects fill several object map pieces; large ones cross R2004 pages.
  const Case cases[] = {{"no objects", 0, 0}, {"one empty object", 1, 0}, {"many small", 3000, 5},
                        {"large", 12, 70000}};
  for (DwgVer v : kWritten) {
    if (!hasWriter(v)) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(dwgSignature(v)) + " " + c.what);
      DwgContainerInput in = madeUp(v, c.objects, c.size);
      in.measurement = 1;
      in.preview.header.assign(80, 0);
      in.preview.bmp.assign(5000, 0x42);
      DwgContainerLayout layout;
      std::vector<std::uint8_t> out;
      ASSERT_NO_THROW(out = writeDwgContainer(in, &layout));
      // The layout the writer reports must account for every byte it returned.
      EXPECT_EQ(layout.fileSize, out.size());
      DwgFile f;
      ASSERT_NO_THROW(f.open(out.data(), out.size()));
      EXPECT_TRUE(f.warnings().empty()) << f.warnings().front();
      EXPECT_EQ(f.headerData(), in.header);
      EXPECT_EQ(f.measurement(), 1);
      // Each mapped handle must be one that was written, with equal size and bytes.
      ASSERT_EQ(f.objectMap().size(), in.objects.size());
      std::map<std::uint64_t, const DwgObjectBits*> want;
      for (const DwgObjectBits& o : in.objects) want[o.handle] = &o;
      for (const DwgObjectLoc& o : f.objectMap()) {
        ASSERT_TRUE(want.count(o.handle));
        DwgObjectSpan s = f.objectAt(o.offset);
        EXPECT_TRUE(s.crcOk);
        ASSERT_EQ(s.size, want[o.handle]->data.size());
        EXPECT_TRUE(std::equal(s.data, s.data + s.size, want[o.handle]->data.begin()));
      }
      OdThumbnailImage p;
      auto st = OdMemoryStream::createView(out.data(), out.size());
      readPreviewImage(st.get(), p);
      EXPECT_EQ(p.bmp, in.preview.bmp);
    }
  }
}

TEST(DwgContainerWriter, InputTheContainerCannotHoldIsRefused) {
  struct Case { const char* what; void (*spoil)(DwgContainerInput&); OdResult code; };
  const Case cases[] = {
      {"two objects share a handle", [](DwgContainerInput& in) { in.objects[1].handle = in.objects[0].handle; },
       eInvalidInput},
      {"an object without a handle", [](DwgContainerInput& in) { in.objects[0].handle = 0; }, eInvalidInput},
      {"a handle stream larger than its object",
       [](DwgContainerInput& in) { in.objects[0].handleStreamBits = in.objects[0].data.size() * 8 + 1; }, eInvalidInput},
      {"R13", [](DwgContainerInput& in) { in.version = DwgVer::R13; }, eNotSupportedDwgVersion},
  };
  for (DwgVer v : kWritten) {
    if (!hasWriter(v)) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(dwgSignature(v)) + " " + c.what);
      // Four objects, sizes 10 to 13 since i % 7 adds 0 to 3; in the third case object 0 has 10
      // bytes, so 81 handle bits exceed its 80.
      DwgContainerInput in = madeUp(v, 4, 10);
      c.spoil(in);
      try {
        writeDwgContainer(in);
        ADD_FAILURE() << "written";
      } catch (const OdError& e) {
        EXPECT_EQ(e.code(), c.code);
      }
    }
  }
}

// The fixed headers come back as written; a damaged one is told apart.
TEST(DwgContainerHeaders, PagedFileHeaderAndSecondHeaderReadBackAsWritten) {
  DwgPagedFileHeader h;
  h.lastPageId = 77;
  h.lastPageEnd = 0x123456789ull;
  h.secondHeaderAt = 0xABCDEF01ull;
  h.pageAmount = 76;
  h.pageMapId = 77;
  h.pageMapAt = 0xFEDCBA98ull;
  h.sectionMapId = 75;
  h.pageArraySize = 77;
  std::uint8_t b[DwgPagedFileHeader::kSize];
  writePagedFileHeader(h, b);
  DwgPagedFileHeader back;
  bool crcOk = false;
  ASSERT_TRUE(readPagedFileHeader(b, back, crcOk));
  EXPECT_TRUE(crcOk);
  auto fields = [](const DwgPagedFileHeader& x) {
    return std::vector<std::uint64_t>{x.headerSize, x.unknown14,    x.rootGap,   x.leftGap,      x.rightGap,
                                      x.unknown24,  x.lastPageId,   x.lastPageEnd, x.secondHeaderAt, x.gapAmount,
                                      x.pageAmount, x.unknown44,    x.unknown48, x.unknown4C,    x.pageMapId,
                                      x.pageMapAt,  x.sectionMapId, x.pageArraySize, x.gapArraySize};
  };
  EXPECT_EQ(fields(back), fields(h));
  // The byte at 0x40 holds pageAmount's low byte: 76 becomes 77, the header still reads, but its
  // CRC no longer matches.
  b[0x40] ^= 1;
  ASSERT_TRUE(readPagedFileHeader(b, back, crcOk));
  EXPECT_FALSE(crcOk);
  EXPECT_EQ(back.pageAmount, 77u);
  b[3] ^= 0x20;  // the id
  // A changed id makes the read refuse the header outright, unlike a CRC mismatch.
  EXPECT_FALSE(readPagedFileHeader(b, back, crcOk));

  for (DwgVer ver : {DwgVer::R14, DwgVer::R2000}) {
    DwgSecondHeader s;
    s.address = 0x1F2E3;
    std::memcpy(s.signature, dwgSignature(ver), 6);
    s.fileBytes[5] = 105;
    // R2000 gets six locators and R14 five; each locator's address is 0x100 × i + 0x58.
    const unsigned count = ver == DwgVer::R2000 ? 6 : 5;
    for (unsigned i = 0; i < count; ++i) s.locators.push_back({static_cast<std::uint8_t>(i), 0x100 * i + 0x58, 0x40 + i});
    // The handles include 0, one byte, two byte and full 64-bit values.
    s.handles = {0x1A2B, 1, 0, 0xFF, 0x100, 0xFFFFFFFFFFFFFFFFull, 3, 4, 5, 6, 7, 8, 9, 0x8000};
    const std::vector<std::uint8_t> stored = writeSecondHeader(s, ver);
    // The stored form opens with its own total size, and its CRC16, seeded with 0xC0C1, covers all
    // but the last ten bytes and is stored at their start.
    ASSERT_EQ(rdU32(stored.data()), stored.size());
    EXPECT_EQ(dwgCrc16(0xC0C1, stored.data(), stored.size() - 10), rdU16(stored.data() + stored.size() - 10));
    DwgSecondHeader r;
    // The reader is given the bytes after the size, the expected address of the header variables
    // and the locator count; a full read reports four parts.
    readSecondHeader(stored.data() + 4, stored.size() - 4, ver, s.locators[0].at, count, r);
    EXPECT_EQ(r.partsRead, 4);
    EXPECT_EQ(r.address, s.address);
    EXPECT_EQ(std::memcmp(r.signature, s.signature, 6), 0);
    ASSERT_EQ(r.locators.size(), s.locators.size());
    for (unsigned i = 0; i < count; ++i) {
      EXPECT_EQ(r.locators[i].number, i);
      EXPECT_EQ(r.locators[i].at, s.locators[i].at);
      EXPECT_EQ(r.locators[i].size, s.locators[i].size);
    }
    EXPECT_EQ(r.handles, s.handles);
    // Cut short in the handles: what was read before stays.
    DwgSecondHeader cut;
    // Dropping 36 more bytes ends the data inside the handles: the read throws after three parts,
    // with the locators already kept.
    EXPECT_THROW(readSecondHeader(stored.data() + 4, stored.size() - 40, ver, s.locators[0].at, count, cut), OdError);
    EXPECT_EQ(cut.partsRead, 3);
    EXPECT_EQ(cut.locators.size(), s.locators.size());
    // Locators that do not name the header variables' address are not taken.
    DwgSecondHeader lost;
    // An address one past the first locator's leaves the read at two parts.
    readSecondHeader(stored.data() + 4, stored.size() - 4, ver, s.locators[0].at + 1, count, lost);
    EXPECT_EQ(lost.partsRead, 2);
  }
}
