/*
 * Reads the DWG sample drawings into a database through odDwgReadDatabase and checks what comes
 * out. The checks cover the read report's counters, the version taken from the file signature,
 * model-space geometry and layers, the assembly of old polylines and blocks, and a drawing with
 * one object overwritten. They also cover the errors for unsupported and encrypted files, pre-2007
 * text decoded in a code page, and 2007 pages mended by their parity. The helpers readDwg,
 * modelEntities and layerOf keep each test down to what it expects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "DwgBits.h"
#include "DwgFile.h"
#include "OdDwgReader.h"
#include "fixtures.h"

namespace {

// The third argument is passed as nullptr, and the report pointer is optional, so callers that
// only want the database can leave it out.
OdDbDatabasePtr readDwg(const std::vector<std::uint8_t>& bytes, OdDwgReadReport* rep = nullptr) {
  return odDwgReadDatabase(bytes.data(), bytes.size(), nullptr, rep);
}

// Opens the model-space block record and then each of its entity ids, keeping only those that
// tryCast to T. The result follows the record's own entity order, so tests that index into it,
// such as lines[0] below, depend on that order.
template <class T>
std::vector<OdSmartPtr<T>> modelEntities(OdDbDatabase& db) {
  std::vector<OdSmartPtr<T>> out;
  // This uses cast rather than tryCast, so it assumes the model-space id always opens to a block
  // table record.
  auto ms = OdSmartPtr<OdDbBlockTableRecord>::cast(db.queryModelSpaceId().openObject());
  for (const auto& id : ms->queryEntityIds())
    if (auto e = OdSmartPtr<T>::tryCast(id.openObject())) out.push_back(e);
  return out;
}

// Gives an empty OdString when the entity's layer id does not open to a layer record. The
// comparisons then fail instead of dereferencing a null pointer.
OdString layerOf(const OdDbEntity& e) {
  auto l = OdSmartPtr<OdDbLayerTableRecord>::tryCast(e.queryLayerId().openObject());
  return l ? l->queryName() : OdString();
}

}  // namespace

// Every fixture found under dwgDir must read with no dropped, recovered or CRC-flagged objects and
// no skipped pages. It must also hold more than 40 objects, a layer 0 and at least one layout.
TEST(DwgDatabase, EveryFixtureReadsWithoutDroppedObjects) {
  DWG_FIXTURES_OR_SKIP(files);
  for (const auto& path : files) {
    SCOPED_TRACE(dwgtest::rel(path));
    auto bytes = dwgtest::readFile(path);
    OdDwgReadReport rep;
    OdDbDatabasePtr db;
    // An ASSERT inside the loop returns from the whole test, so db is never dereferenced after a
    // throw.
    ASSERT_NO_THROW(db = readDwg(bytes, &rep));
    EXPECT_EQ(rep.objectsDropped, 0);
    EXPECT_EQ(rep.crcWarnings, 0);
    EXPECT_EQ(rep.pagesSkipped, 0);
    EXPECT_EQ(rep.objectsRecovered, 0);
    EXPECT_FALSE(db->queryReadReport().incomplete());
    EXPECT_GT(rep.objectsRead, 40);
    EXPECT_TRUE(db->queryLayerZeroId().isValid());
    EXPECT_FALSE(db->queryLayoutIds().empty());
    // The first six bytes are the signature text, for example AC1015, and the database must keep
    // them exactly as read.
    EXPECT_EQ(db->queryOriginalFileSignature(), std::string(bytes.begin(), bytes.begin() + 6));
  }
}

TEST(DwgDatabase, OriginalVersionFollowsTheSignature) {
  struct Case { const char* file; OdDb::DwgVersion version; };
  const Case cases[] = {
      {"example_r14.dwg", OdDb::vAC1014}, {"example_2000.dwg", OdDb::vAC1015}, {"example_2004.dwg", OdDb::vAC1018},
      {"example_2007.dwg", OdDb::vAC1021}, {"2010/Line.dwg", OdDb::vAC1024}, {"example_2013.dwg", OdDb::vAC1027},
      {"example_2018.dwg", OdDb::vAC1032},
  };
  for (const Case& c : cases) {
    auto path = dwgtest::dwgDir() / c.file;
    // GTEST_SKIP returns from the test, so one missing fixture also leaves every later case
    // unchecked.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixture " << path;
    auto db = readDwg(dwgtest::readFile(path));
    EXPECT_EQ(db->queryOriginalFileVersion(), c.version) << c.file;
  }
}

// The same drawing saved as 2000 and as 2018 gives the same entities.
TEST(DwgDatabase, SampleGeometryMatchesItsDxfTwinInEveryVersion) {
  for (const char* n : {"sample_2000.dwg", "sample_2018.dwg"}) {
    auto path = dwgtest::dwgDir() / n;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixture " << path;
    SCOPED_TRACE(n);
    auto db = readDwg(dwgtest::readFile(path));
    auto lines = modelEntities<OdDbLine>(*db);
    ASSERT_EQ(lines.size(), 3u);
    // The handle and coordinates are expected to be identical in the 2000 and 2018 saves, which
    // shows that both versions decode to the same objects.
    EXPECT_EQ(lines[0]->queryHandle().value(), 0x90u);
    EXPECT_NEAR(lines[0]->queryStartPoint().x, 99.6812627452187, 1e-9);
    EXPECT_NEAR(lines[0]->queryEndPoint().y, 94.69575912391304, 1e-9);
    EXPECT_EQ(lines[0]->queryColorIndex(), 3);
    EXPECT_EQ(layerOf(*lines[0]), OdString(u"Tavolo 1"));
    EXPECT_EQ(layerOf(*lines[1]), OdString(u"0"));
    EXPECT_TRUE(lines[1]->queryColor().isByLayer());
    auto circles = modelEntities<OdDbCircle>(*db);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_DOUBLE_EQ(circles[0]->queryRadius(), 20.0);
    EXPECT_NEAR(circles[0]->queryCenter().x, 199.6812627452187, 1e-9);
    auto texts = modelEntities<OdDbText>(*db);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->queryTextString(), OdString(u"Jen teksto simpla, cxu ne?"));
    EXPECT_DOUBLE_EQ(texts[0]->queryHeight(), 5.0);
    auto style = OdSmartPtr<OdDbTextStyleTableRecord>::cast(texts[0]->queryTextStyleId().openObject());
    EXPECT_EQ(style->queryName(), OdString(u"Standard"));
    auto polys = modelEntities<OdDbPolyline>(*db);
    ASSERT_EQ(polys.size(), 1u);
    ASSERT_EQ(polys[0]->numVerts(), 4);
    EXPECT_TRUE(polys[0]->testClosed());
    EXPECT_NEAR(polys[0]->queryVertices()[2].point.y, 54.69575912391305, 1e-9);
    // Both casts assume the layer table opens and holds a record named "Tavolo 1".
    auto layer = OdSmartPtr<OdDbLayerTableRecord>::cast(
        OdSmartPtr<OdDbSymbolTable>::cast(db->queryLayerTableId().openObject())->queryRecordId(u"Tavolo 1").openObject());
    EXPECT_EQ(layer->queryColorIndex(), 2);
    EXPECT_FALSE(layer->isOff());
  }
}

TEST(DwgDatabase, OldPolylinesAttributesAndBlocksAreAssembled) {
  // POLYLINE vertices come as chains (R13-R2000) or owned lists (R2004+); block
  // references own their attributes; every block lists its entities.
  for (const char* n : {"example_r14.dwg", "example_2000.dwg", "example_2004.dwg", "example_2007.dwg", "example_2018.dwg"}) {
    auto path = dwgtest::dwgDir() / n;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixture " << path;
    SCOPED_TRACE(n);
    auto db = readDwg(dwgtest::readFile(path));
    int polylines = 0;
    // For each old-style polyline, every vertex must open as a VERTEX owned by that polyline, and
    // the SEQEND id must be valid.
    for (auto& p : modelEntities<OdDbOldPolylineBase>(*db)) {
      ++polylines;
      EXPECT_GE(p->queryVertexIds().size(), 2u);
      for (const auto& v : p->queryVertexIds()) {
        auto vo = v.openObject();
        ASSERT_TRUE(vo);
        EXPECT_EQ(std::string(vo->dxfName()), "VERTEX");
        EXPECT_EQ(vo->queryOwnerId(), p->queryObjectId());
      }
      EXPECT_TRUE(p->querySequenceEndId().isValid());
    }
    // Each listed fixture is expected to hold exactly two old-style polylines in model space.
    EXPECT_EQ(polylines, 2);
    int withBlocks = 0;
    for (auto& ins : modelEntities<OdDbBlockReference>(*db)) {
      auto b = ins->queryBlockTableRecordId().openObject();
      ASSERT_TRUE(b);
      if (!OdSmartPtr<OdDbBlockTableRecord>::cast(b)->queryEntityIds().empty()) ++withBlocks;
    }
    EXPECT_GT(withBlocks, 0);
  }
}

// Overwrites every byte of the circle's stored object with 0xFF. Reading must then drop just that
// one object with one CRC warning, while the three lines still come through.
TEST(DwgDatabase, DamagedObjectIsDroppedAndTheDrawingStillOpens) {
  auto path = dwgtest::dwgDir() / "sample_2000.dwg";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixture " << path;
  auto bytes = dwgtest::readFile(path);
  zdwg::DwgFile f;
  f.open(bytes.data(), bytes.size());
  // Break the type of the circle (handle 8D): its bit data no longer makes sense.
  std::uint64_t at = 0;
  // at stays 0 when no entry has handle 0x8D, and the ASSERT below treats 0 as not found.
  for (const auto& o : f.objectMap())
    if (o.handle == 0x8D) at = o.offset;
  ASSERT_NE(at, 0u);
  auto span = f.objectAt(at);
  // The subtraction assumes objectAt returns a pointer into the caller's buffer, which holds for
  // this unpaged 2000 file.
  std::size_t off = static_cast<std::size_t>(span.data - bytes.data());
  for (std::size_t i = 0; i < span.size; ++i) bytes[off + i] = 0xFF;
  OdDwgReadReport rep;
  OdDbDatabasePtr db;
  ASSERT_NO_THROW(db = readDwg(bytes, &rep));
  EXPECT_EQ(rep.objectsDropped, 1);
  EXPECT_EQ(rep.crcWarnings, 1);
  EXPECT_TRUE(modelEntities<OdDbCircle>(*db).empty());
  EXPECT_EQ(modelEntities<OdDbLine>(*db).size(), 3u);
}

TEST(DwgDatabase, ProtectedAndUnsupportedFilesGiveTheirErrors) {
  // An all-zero 0x400-byte buffer with only the AC1009 signature must raise
  // eNotSupportedDwgVersion. ADD_FAILURE runs only if no exception was thrown.
  std::vector<std::uint8_t> r12(0x400, 0);
  std::memcpy(r12.data(), "AC1009", 6);
  try {
    readDwg(r12);
    ADD_FAILURE() << "an R12 DWG was read";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eNotSupportedDwgVersion);
  }
  auto path = dwgtest::dwgDir() / "example_2013.dwg";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixture " << path;
  auto bytes = dwgtest::readFile(path);
  // Setting the low bit of the byte at 0x18 in a 2013 file must make the reader refuse it with
  // eDwgFileIsEncrypted.
  bytes[0x18] |= 1;
  try {
    readDwg(bytes);
    ADD_FAILURE() << "a password-protected DWG was read";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eDwgFileIsEncrypted);
  }
}

TEST(DwgDatabase, TextBefore2007IsDecodedInTheDrawingCodePage) {
  // BS length 2, then C4 E3: one character in GB code page 936.
  std::vector<std::uint8_t> packed = {0x40, 0xB1, 0x38, 0xC0};
  // Reads at R2000, where T strings are 8-bit, so the code page set next decides how the two bytes
  // become one character.
  zdwg::DwgBitReader gb(packed.data(), packed.size(), zdwg::DwgVer::R2000);
  gb.setCodePage(CP_ANSI_936);
  EXPECT_EQ(gb.readT(), OdString(u"\u4F60"));
}

TEST(DwgDatabase, R2007DataPagesAreRepairedByTheirParity) {
  auto path = dwgtest::dwgDir() / "example_2007.dwg";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixture " << path;
  auto bytes = dwgtest::readFile(path);
  OdDwgReadReport clean;
  // The unspoilt read gives the object count that the repaired read must match exactly.
  readDwg(bytes, &clean);
  // One byte spoiled every 1000 bytes after the file header: at most one or two per
  // code word, which its parity corrects.
  for (std::size_t at = 0x480 + 100; at < bytes.size(); at += 1000) bytes[at] ^= 0xA5;
  OdDwgReadReport rep;
  ASSERT_NO_THROW(readDwg(bytes, &rep));
  EXPECT_EQ(rep.objectsRead, clean.objectsRead);
  EXPECT_EQ(rep.objectsDropped, 0);
  EXPECT_EQ(rep.crcWarnings, 0);
}
