// Reading DXF data written here: entity data, code pages, binary files, bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "DxfReader.h"
#include "OdDbObjectTypes.h"
#include "ExHostAppServices.h"
#include "SpecialFiles.h"

namespace {

using Pairs = std::vector<std::pair<int, std::string>>;

// Builds ASCII DXF: each pair becomes a group-code line followed by a value line, both ending in
// "\n". For example, {{0,"LINE"},{10,"0"}} becomes "0\nLINE\n10\n0\n". Line numbers in error
// messages count these lines from 1.
std::string text(const Pairs& pairs) {
  std::string s;
  for (const auto& [code, value] : pairs) s += std::to_string(code) + "\n" + value + "\n";
  return s;
}

// Passes bytes with no file name. The same entry serves the binary test, so the reader must tell
// the two formats apart from the bytes alone.
OdDbDatabasePtr read(const std::string& bytes) {
  return odDxfReadDatabase(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Returns the message of the first OdError. Any other exception type escapes and fails the calling
// test. The "no error" result contains none of the fragments the tests look for, so a read that
// wrongly succeeds fails their find checks.
std::string errorOf(const std::string& bytes) {
  try {
    read(bytes);
  } catch (const OdError& e) {
    return e.what();
  }
  return "no error";
}

// Wraps content in SECTION, a code-2 name and ENDSEC. It adds no EOF; join adds that once for the
// whole file.
Pairs section(const char* name, const Pairs& content) {
  Pairs p{{0, "SECTION"}, {2, name}};
  p.insert(p.end(), content.begin(), content.end());
  p.push_back({0, "ENDSEC"});
  return p;
}

// Concatenates the parts and appends exactly one EOF, so callers never add their own.
Pairs join(std::initializer_list<Pairs> parts) {
  Pairs out;
  for (const Pairs& p : parts) out.insert(out.end(), p.begin(), p.end());
  out.push_back({0, "EOF"});
  return out;
}

// Opens every entity model space lists, in list order. openObjectOrThrow makes an id that cannot
// be opened fail the test instead of yielding null.
std::vector<OdDbObjectPtr> modelEntities(OdDbDatabase& db) {
  std::vector<OdDbObjectPtr> out;
  auto ms = db.queryModelSpaceId().openAs<OdDbBlockTableRecord>();
  for (const OdDbObjectId& id : ms->queryEntityIds()) out.push_back(id.openObjectOrThrow());
  return out;
}

TEST(DxfRead, EntityDataOfCommonTypes) {
  auto db = read(text(join({section("ENTITIES", {
      {0, "LINE"}, {5, "A0"}, {8, "Walls"}, {62, "1"}, {370, "50"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"},
      {0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "2.5"}, {210, "0"}, {220, "0"}, {230, "-1"},
      {0, "LWPOLYLINE"}, {90, "2"}, {70, "1"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "10"}, {20, "0"}, {40, "0.5"}, {41, "0.5"},
      {0, "TEXT"}, {10, "1"}, {20, "1"}, {40, "2.5"}, {1, "abc \\U+4E2D"}, {50, "90"}, {72, "1"}, {11, "5"}, {21, "1"},
      {0, "INSERT"}, {66, "1"}, {2, "B1"}, {10, "7"}, {20, "8"}, {41, "2"}, {50, "45"},
      {0, "ATTRIB"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "v"}, {2, "TAG"}, {70, "0"},
      {0, "SEQEND"},
      {0, "POLYLINE"}, {66, "1"}, {70, "8"},
      {0, "VERTEX"}, {10, "1"}, {20, "2"}, {30, "3"}, {70, "32"},
      {0, "VERTEX"}, {10, "4"}, {20, "5"}, {30, "6"}, {70, "32"},
      {0, "SEQEND"}})})));
  // Eleven records make six entities. The ATTRIB and SEQEND after the INSERT belong to it. The two
  // VERTEX records and the SEQEND after the POLYLINE belong to that polyline, not to model space.
  auto ents = modelEntities(*db);
  ASSERT_EQ(ents.size(), 6u);

  auto line = OdSmartPtr<OdDbLine>::cast(ents[0]);
  // Group 5 is read as hex, so "A0" becomes handle 0xA0 (160).
  EXPECT_EQ(line->queryHandle().value(), 0xA0u);
  EXPECT_EQ(line->queryStartPoint(), OdGePoint3d(1, 2, 3));
  EXPECT_EQ(line->queryEndPoint(), OdGePoint3d(4, 5, 6));
  EXPECT_EQ(line->queryColorIndex(), 1);
  // Group 370 is kept as given: 50, with no unit conversion.
  EXPECT_EQ(line->queryLineWeight(), 50);
  EXPECT_EQ(line->queryLayerName(), OdString(u"Walls"));  // made: the file has no layer table

  // A circle with a flipped normal: its centre is kept as the file stores it, in its own
  // coordinate system, as DWG files store it (the vectorizer takes it into the world).
  auto circle = OdSmartPtr<OdDbCircle>::cast(ents[1]);
  EXPECT_NEAR(circle->queryCenter().x, 1, 1e-12);
  EXPECT_NEAR(circle->queryCenter().y, 2, 1e-12);
  EXPECT_EQ(circle->queryNormal(), OdGeVector3d(0, 0, -1));
  EXPECT_EQ(circle->queryRadius(), 2.5);

  auto pl = OdSmartPtr<OdDbPolyline>::cast(ents[2]);
  // Group 90 says 2 vertices and flag 70 = 1 marks the polyline closed. The 42 after the first
  // 10/20 is that vertex's bulge, and the 40/41 after the second belong to the second vertex.
  ASSERT_EQ(pl->numVerts(), 2);
  EXPECT_TRUE(pl->testClosed());
  EXPECT_EQ(pl->queryVertices()[0].bulge, 1.0);
  EXPECT_EQ(pl->queryVertices()[1].point, OdGePoint2d(10, 0));
  EXPECT_EQ(pl->queryVertices()[1].startWidth, 0.5);

  auto txt = OdSmartPtr<OdDbText>::cast(ents[3]);
  // The \U+4E2D escape decodes to one character. Group 50 is read as degrees and stored in
  // radians: 90 becomes OdPI2. Horizontal mode 72 = 1 gives kTextCenter. The alignment point 11/21
  // has no 31, so its z is 0.
  EXPECT_EQ(txt->queryTextString(), OdString(u"abc \u4E2D"));
  EXPECT_NEAR(txt->queryRotation(), OdPI2, 1e-12);
  EXPECT_EQ(txt->queryHorizontalMode(), OdDb::kTextCenter);
  EXPECT_EQ(txt->queryAlignmentPoint(), OdGePoint3d(5, 1, 0));

  auto ins = OdSmartPtr<OdDbBlockReference>::cast(ents[4]);
  EXPECT_EQ(ins->queryPosition(), OdGePoint3d(7, 8, 0));
  // Only the x scale (41) is given. The y and z scales come back as 1.
  EXPECT_EQ(ins->queryScaleFactors(), OdGeVector3d(2, 1, 1));
  EXPECT_TRUE(ins->queryBlockTableRecord().isNull());  // block B1 is not defined
  ASSERT_EQ(ins->queryAttributeIds().size(), 1u);
  auto att = ins->queryAttributeIds()[0].openAs<OdDbAttribute>();
  EXPECT_EQ(att->queryTag(), OdString(u"TAG"));
  // The ATTRIB read after the INSERT is owned by it, and the SEQEND that closes the list gets an
  // id of its own.
  EXPECT_EQ(att->queryOwnerId(), ins->queryObjectId());
  EXPECT_TRUE(ins->querySequenceEndId().isValid());

  auto poly = OdSmartPtr<OdDb3dPolyline>::cast(ents[5]);
  ASSERT_EQ(poly->queryVertexIds().size(), 2u);
  // POLYLINE flag 8 makes a 3D polyline. Its two VERTEX records become vertex objects in file
  // order, so the second holds (4,5,6).
  EXPECT_EQ(poly->queryVertexIds()[1].openAs<OdDbVertex>()->queryPosition(), OdGePoint3d(4, 5, 6));
}

TEST(DxfRead, StringsFollowTheDrawingCodePageBefore2007) {
  // "图层" in GBK, a layer name of an ANSI_936 drawing.
  const std::string gbk = "\xCD\xBC\xB2\xE3";
  // $ACADVER AC1015 is before 2007, so $DWGCODEPAGE ANSI_936 governs how the layer name's bytes
  // are decoded.
  auto db = read(text(join({section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_936"}}),
                            section("ENTITIES", {{0, "LINE"}, {8, gbk}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}})})));
  auto ents = modelEntities(*db);
  ASSERT_EQ(ents.size(), 1u);
  EXPECT_EQ(OdSmartPtr<OdDbEntity>::cast(ents[0])->queryLayerName(), OdString(u"\u56FE\u5C42"));
  // The code page name is also kept in the header variables as read.
  EXPECT_EQ(db->headerVars().dwgCodePage, OdString(u"ANSI_936"));

  // From 2007 on, strings are UTF-8 whatever the code page says.
  auto db2 = read(text(join({section("HEADER", {{9, "$ACADVER"}, {1, "AC1021"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_936"}}),
                             section("ENTITIES", {{0, "LINE"}, {8, "\xE5\x9B\xBE"}, {10, "0"}, {20, "0"}})})));
  // With AC1021 the same ANSI_936 setting is ignored, and the three bytes decode as UTF-8 into one
  // character.
  EXPECT_EQ(OdSmartPtr<OdDbEntity>::cast(modelEntities(*db2)[0])->queryLayerName(), OdString(u"\u56FE"));
}

TEST(DxfRead, BinaryFileWithTwoByteCodes) {
  // The 22-byte sentinel is the readable text, CR LF, a SUB byte and a NUL. The explicit length
  // keeps the embedded NUL in the string.
  std::string b("AutoCAD Binary DXF\r\n\x1a\0", 22);
  // Group codes are two bytes, low byte first.
  auto code = [&](int c) { b += static_cast<char>(c & 0xFF); b += static_cast<char>(c >> 8); };
  // Strings are stored NUL-terminated.
  auto str = [&](const char* s) { b += s; b += '\0'; };
  // Each double is copied as its 8 raw bytes in host order.
  auto dbl = [&](double d) { char x[8]; std::memcpy(x, &d, 8); b.append(x, 8); };
  code(0); str("SECTION"); code(2); str("ENTITIES");
  // Group 62 takes a two-byte integer here, so the line gets colour index 3.
  code(0); str("LINE"); code(8); str("L1"); code(62); b.append("\x03\x00", 2);
  // No 30 group is written, so the start point's z is expected to be 0.
  code(10); dbl(1.5); code(20); dbl(2.5); code(11); dbl(3); code(21); dbl(4);
  code(0); str("ENDSEC"); code(0); str("EOF");
  auto ents = modelEntities(*read(b));
  ASSERT_EQ(ents.size(), 1u);
  auto line = OdSmartPtr<OdDbLine>::cast(ents[0]);
  EXPECT_EQ(line->queryStartPoint(), OdGePoint3d(1.5, 2.5, 0));
  EXPECT_EQ(line->queryColorIndex(), 3);
  // Cut anywhere inside, the file gives an error naming the offset.
  for (std::size_t cut : {23u, 30u, 60u, 70u}) {
    std::string part = b.substr(0, cut);
    // errorOf runs a second time only to build the failure message.
    EXPECT_NE(errorOf(part).find("offset"), std::string::npos) << cut << ": " << errorOf(part);
  }
}

TEST(DxfRead, BadInputGivesClearErrors) {
  // Complete and valid. The truncation case cuts it just before ENDSEC.
  const std::string good = text(join({section("ENTITIES", {{0, "LINE"}, {10, "0"}, {20, "0"}})}));
  struct Case {
    const char* what;
    std::string bytes;
    const char* expect;  // part of the message
  };
  const Case cases[] = {
      {"empty", "", "no SECTION"},
      {"not a group code", "0\nSECTION\n2\nENTITIES\nzz\nLINE\n", "line 5: group code expected"},
      {"value missing at the end", "0\nSECTION\n2\nENTITIES\n0", "line 5: value expected"},
      {"truncated inside a section", good.substr(0, good.find("ENDSEC")), "expected ENDSEC"},
      {"number expected", text(join({section("ENTITIES", {{0, "LINE"}, {10, "abc"}})})), "line 7: number expected for group code 10"},
      {"bad handle", text(join({section("ENTITIES", {{0, "LINE"}, {5, "XYZ"}})})), "line 7: handle expected"},
      {"handle too long", text(join({section("ENTITIES", {{0, "LINE"}, {5, "12345678901234567"}})})), "handle expected"},
      {"integer out of range", text(join({section("ENTITIES", {{0, "LINE"}, {62, "99999999999"}})})), "out of range"},
      {"not a section", text({{0, "LINE"}}), "line 1: SECTION or EOF expected"},
      {"section without name", text({{0, "SECTION"}, {8, "X"}}), "group code 2 (section name) expected"},
      {"record without code 0", text({{0, "SECTION"}, {2, "ENTITIES"}, {8, "X"}}), "group code 0 expected"},
      {"table never ended", text({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "A"}}), "expected ENDTAB"},
      {"block never ended", text({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "A"}, {0, "ENDSEC"}}), "ENDBLK expected"},
  };
  for (const Case& c : cases) {
    std::string msg = errorOf(c.bytes);
    // Matched as a substring, so messages may carry more context around the fragment.
    EXPECT_NE(msg.find(c.expect), std::string::npos) << c.what << ": " << msg;
  }
}

// Three blocks insert one another in a ring: A inserts B, B inserts C, C inserts A.
TEST(DxfRead, BlockCyclesAreCutAtTheReferenceThatClosesThem) {
  auto block = [](const char* name, const char* inserts) {
    return Pairs{{0, "BLOCK"}, {2, name}, {70, "0"}, {10, "0"}, {20, "0"}, {0, "INSERT"}, {2, inserts}, {10, "0"}, {20, "0"}, {0, "ENDBLK"}};
  };
  Pairs blocks = block("A", "B");
  Pairs b = block("B", "C"), c = block("C", "A");
  blocks.insert(blocks.end(), b.begin(), b.end());
  blocks.insert(blocks.end(), c.begin(), c.end());
  auto db = read(text(join({section("BLOCKS", blocks)})));
  // Exactly one reference is dropped, the one that closes the ring, and the read report marks the
  // result incomplete.
  EXPECT_EQ(db->queryReadReport().referencesSkipped, 1);
  EXPECT_TRUE(db->queryReadReport().incomplete());
  // A chain without a cycle is fine.
  Pairs chain = block("A", "B");
  Pairs b2 = block("B", "C");
  chain.insert(chain.end(), b2.begin(), b2.end());
  // Here B inserts C, which is never defined. An unresolved name does not count as a skipped
  // reference.
  EXPECT_EQ(read(text(join({section("BLOCKS", chain)})))->queryReadReport().referencesSkipped, 0);
}

// 2000000000 still fits in a 32-bit int, so it is not rejected as out of range. The counts are
// trusted only as far as data follows them.
TEST(DxfRead, HugeCountsAllocateOnlyWhatIsThere) {
  // Counts far beyond the data: only the vertices present are kept.
  auto db = read(text(join({section("ENTITIES", {{0, "LWPOLYLINE"}, {90, "2000000000"}, {10, "1"}, {20, "2"},
                                                 {0, "SPLINE"}, {72, "2000000000"}, {73, "2000000000"}, {40, "0"},
                                                 {0, "HATCH"}, {91, "2000000000"}, {92, "2"}, {93, "2000000000"}, {10, "1"}, {20, "1"}})})));
  auto ents = modelEntities(*db);
  ASSERT_EQ(ents.size(), 3u);
  // The LWPOLYLINE declares two billion vertices but supplies one 10/20 pair. The SPLINE keeps its
  // single 40 knot, and the HATCH keeps one of its two billion declared loops.
  EXPECT_EQ(OdSmartPtr<OdDbPolyline>::cast(ents[0])->numVerts(), 1);
  EXPECT_EQ(OdSmartPtr<OdDbSpline>::cast(ents[1])->queryKnots().size(), 1u);
  EXPECT_EQ(OdSmartPtr<OdDbHatch>::cast(ents[2])->queryLoops().size(), 1u);
}

TEST(DxfRead, RecordsOfAnotherKindInATableAreSkipped) {
  // A STYLE record inside the LAYER table, and a layer named like model space in the block table.
  auto db = read(text(join({section("TABLES", {{0, "TABLE"}, {2, "LAYER"}, {0, "STYLE"}, {2, "S1"}, {0, "LAYER"}, {2, "L1"},
                                               {0, "ENDTAB"}, {0, "TABLE"}, {2, "BLOCK_RECORD"}, {0, "LAYER"}, {2, "*Model_Space"},
                                               {0, "ENDTAB"}}),
                            section("ENTITIES", {{0, "LINE"}, {8, "L1"}})})));
  auto table = db->queryLayerTableId().openAs<OdDbLayerTable>();
  // Every id in the layer table opens as a layer record, so the STYLE record placed among the
  // layers did not enter the table.
  for (const OdDbObjectId& id : table->queryRecordIds()) EXPECT_NO_THROW(id.openAs<OdDbLayerTableRecord>());
  EXPECT_TRUE(table->has(u"L1"));
  EXPECT_FALSE(table->has(u"S1"));
  // The LAYER record named *Model_Space in the block-record table does not stand in for model
  // space, which still opens as a block table record.
  EXPECT_NO_THROW(db->queryModelSpaceId().openAs<OdDbBlockTableRecord>());
  // The line still lands in model space, on layer L1 from the table.
  EXPECT_EQ(modelEntities(*db).size(), 1u);
}

TEST(DxfRead, DuplicateHandlesGetFreshOnes) {
  auto db = read(text(join({section("ENTITIES", {{0, "LINE"}, {5, "30"}, {0, "LINE"}, {5, "30"}})})));
  auto ents = modelEntities(*db);
  ASSERT_EQ(ents.size(), 2u);
  // The first record keeps handle 30 (hex).
  EXPECT_EQ(ents[0]->queryHandle().value(), 0x30u);
  // The second gets a different handle. Only inequality is checked, so its exact value may change.
  EXPECT_NE(ents[1]->queryHandle().value(), 0x30u);
}

TEST(DxfRead, HostServicesRecogniseFilesByContent) {
  ExHostAppServices host;
  host.addRef();
  // The directory name includes the process id, so concurrent runs of the test do not share files.
  // It is removed at the end.
  auto dir = std::filesystem::temp_directory_path() / ("zk_dxf_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return OdString::fromUtf8((dir / name).string());
  };
  // A DXF named .dwg still reads as DXF.
  OdString dxfAsDwg = write("drawing.dwg", text(join({section("ENTITIES", {{0, "LINE"}})})));
  // File type is decided from content. A DXF named .dwg is reported as kDxf.
  EXPECT_EQ(host.readDrawingFile(dxfAsDwg)->queryOriginalFileType(), OdDb::kDxf);
  // A DWG without the DWG reader installed: "not supported".
  OdString dwg = write("real.dxf", std::string("AC1015\0\0\0\0\0\0\0", 13));
  try {
    host.readDrawingFile(dwg);
    ADD_FAILURE() << "no error";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eNotImplemented);
  }
  // Junk bytes and a missing file both throw OdError. Their codes are not checked.
  EXPECT_THROW(host.readDrawingFile(write("junk.dxf", "\x89PNG....")), OdError);
  EXPECT_THROW(host.readDrawingFile(OdString::fromUtf8((dir / "missing.dxf").string())), OdError);
  // A FIFO named as a drawing is refused at once, as the command line or the open dialog may give it.
  const auto fifo = dir / "x.dwg";
  // Skipped when the FIFO cannot be made, so platforms without FIFOs still pass.
  if (zktest::makeFifo(fifo)) {
    bool returned = zktest::returnsWithin(
        [&] {
          // Pass 0 goes through the host services and pass 1 calls odDxfReadFile directly. Both
          // must fail with eCantOpenFile rather than block waiting for a writer.
          for (int reader = 0; reader < 2; ++reader) {
            try {
              OdString path = OdString::fromUtf8(fifo.string());
              reader ? (void)odDxfReadFile(path) : (void)host.readDrawingFile(path);
              ADD_FAILURE() << "read";
            } catch (const OdError& e) {
              EXPECT_EQ(e.code(), eCantOpenFile) << e.what();
            }
          }
        },
        fifo);
    EXPECT_TRUE(returned) << "the open blocked on a FIFO";
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

// Group 39 is thickness and 38 is elevation. Neither may be read as a z coordinate or as a vertex.
TEST(DxfRead, ThicknessAndElevationAreNotTakenForCoordinates) {
  auto db = read(text(join({section("ENTITIES", {
      {0, "LINE"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"}, {39, "2.5"},
      {0, "CIRCLE"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "3"}, {39, "4"},
      {0, "LWPOLYLINE"}, {90, "2"}, {38, "7"}, {39, "1.5"}, {10, "0"}, {20, "0"}, {10, "5"}, {20, "0"},
      {0, "POLYLINE"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "3"}, {39, "2"}, {70, "0"},
      {0, "VERTEX"}, {10, "1"}, {20, "2"}, {30, "3"},
      {0, "SEQEND"}})})));
  auto ents = modelEntities(*db);
  ASSERT_EQ(ents.size(), 4u);
  auto line = OdSmartPtr<OdDbLine>::cast(ents[0]);
  EXPECT_EQ(line->queryThickness(), 2.5);
  // The line keeps its end point (1,0,0), and the 2.5 goes only to thickness.
  EXPECT_EQ(line->queryEndPoint(), OdGePoint3d(1, 0, 0));
  auto circle = OdSmartPtr<OdDbCircle>::cast(ents[1]);
  EXPECT_EQ(circle->queryThickness(), 4.0);
  EXPECT_EQ(circle->queryCenter(), OdGePoint3d(1, 2, 0));
  auto pl = OdSmartPtr<OdDbPolyline>::cast(ents[2]);
  EXPECT_EQ(pl->queryElevation(), 7.0);
  EXPECT_EQ(pl->queryThickness(), 1.5);
  auto poly = OdSmartPtr<OdDb2dPolyline>::cast(ents[3]);
  // For the POLYLINE head, 30 = 3 becomes the elevation, while 39 = 2 becomes the thickness.
  EXPECT_EQ(poly->queryElevation(), 3.0);
  EXPECT_EQ(poly->queryThickness(), 2.0);
}

TEST(DxfRead, HatchSplineEdgesWithFitDataKeepTheRestOfTheirLoop) {
  // Newer files count a spline edge's fit points with 97, the code that also counts a loop's
  // boundary objects after its last edge.
  const Pairs line1{{72, "1"}, {10, "0"}, {20, "0"}, {11, "100"}, {21, "0"}};
  // A spline edge (72 = 4) of degree 3, non-rational and non-periodic, with 8 knots and 4 control
  // points.
  const Pairs spline{{72, "4"}, {94, "3"}, {73, "0"}, {74, "0"}, {95, "8"}, {96, "4"},
                     {40, "0"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}, {40, "1"},
                     {10, "100"}, {20, "0"}, {10, "115"}, {20, "30"}, {10, "115"}, {20, "70"}, {10, "100"}, {20, "100"}};
  // Three fit points (11/21) followed by start and end tangents (12/22, 13/23).
  const Pairs fit3{{97, "3"}, {11, "100"}, {21, "0"}, {11, "110"}, {21, "50"}, {11, "100"}, {21, "100"},
                   {12, "15"}, {22, "30"}, {13, "-15"}, {23, "30"}};
  const Pairs fit0{{97, "0"}};
  const Pairs line3{{72, "1"}, {10, "100"}, {20, "100"}, {11, "0"}, {21, "100"}};
  const Pairs line4{{72, "1"}, {10, "0"}, {20, "100"}, {11, "0"}, {21, "0"}};
  // A loop's trailing count of boundary objects. The one 330 refers to the LINE given handle 1F at
  // the end of the record.
  const Pairs noSources{{97, "0"}}, oneSource{{97, "1"}, {330, "1F"}};
  // A polyline loop with no bulges, closed, with three vertices and no boundary objects.
  const Pairs secondLoop{{92, "3"}, {72, "0"}, {73, "1"}, {93, "3"}, {10, "10"}, {20, "10"}, {10, "20"}, {20, "10"},
                         {10, "20"}, {20, "20"}, {97, "0"}};
  struct Case {
    const char* what;
    std::vector<Pairs> loop;  // the first loop's edges and boundary objects
    bool second;              // a polyline loop follows
    std::vector<int> edges;   // the first loop's edge types
    std::size_t fitPoints, sources;
  };
  // Each case forces a different reading of 97 after a spline edge. With "97 3" followed by 11/21,
  // the 97 is the fit count. With "97 0" then "97 1, 330", the first is the fit count and the
  // second the source count. With a single "97 1, 330" after the last edge, it is the source
  // count.
  const Case cases[] = {
      {"fit points between line edges", {line1, spline, fit3, line3, line4, noSources}, true, {1, 4, 1, 1}, 3, 0},
      {"no fit points between line edges", {line1, spline, fit0, line3, line4, noSources}, false, {1, 4, 1, 1}, 0, 0},
      {"no fit points, last edge, a boundary object", {line1, spline, fit0, oneSource}, true, {1, 4}, 0, 1},
      {"fit points, last edge", {line1, spline, fit3, noSources}, true, {1, 4}, 3, 0},
      {"older file: last edge, no fit count", {line1, spline, noSources}, true, {1, 4}, 0, 0},
      {"older file: last edge, a boundary object", {line1, spline, oneSource}, false, {1, 4}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pairs hatch{{0, "HATCH"}, {100, "AcDbEntity"}, {100, "AcDbHatch"}, {10, "0"}, {20, "0"}, {30, "5"}, {2, "SOLID"},
                {70, "1"}, {71, "0"}, {91, c.second ? "2" : "1"}, {92, "1"}, {93, std::to_string(c.edges.size())}};
    for (const Pairs& p : c.loop) hatch.insert(hatch.end(), p.begin(), p.end());
    if (c.second) hatch.insert(hatch.end(), secondLoop.begin(), secondLoop.end());
    // Hatch style 1, one pattern-type flag, no seed points. The LINE with handle 1F then closes
    // the hatch and gives its one boundary-object reference something to point at.
    hatch.insert(hatch.end(), {{75, "1"}, {76, "1"}, {98, "0"}, {0, "LINE"}, {5, "1F"}});  // the boundary object
    auto db = read(text(join({section("ENTITIES", hatch)})));
    auto ents = modelEntities(*db);
    // Two entities: the hatch and the LINE that follows it.
    ASSERT_EQ(ents.size(), 2u);
    auto h = OdSmartPtr<OdDbHatch>::cast(ents[0]);
    EXPECT_EQ(h->queryElevation(), 5.0);  // no edge's points taken for it
    EXPECT_EQ(h->queryHatchStyle(), 1);
    ASSERT_EQ(h->queryLoops().size(), c.second ? 2u : 1u);
    const OdDbHatchLoop& loop = h->queryLoops()[0];
    ASSERT_EQ(loop.edges.size(), c.edges.size());
    for (std::size_t i = 0; i < c.edges.size(); ++i) EXPECT_EQ(loop.edges[i].type, c.edges[i]) << i;
    EXPECT_EQ(loop.edges[1].controlPoints.size(), 4u);
    EXPECT_EQ(loop.edges[1].fitPoints.size(), c.fitPoints);
    EXPECT_EQ(loop.sourceIds.size(), c.sources);
    // The fourth edge still starts at (0,100), so the edges after the spline were not swallowed as
    // fit data.
    if (c.edges.size() == 4) EXPECT_EQ(loop.edges[3].start, OdGePoint2d(0, 100));
    // The second loop keeps all three vertices, so the first loop's counts did not run into it.
    if (c.second) EXPECT_EQ(h->queryLoops()[1].vertices.size(), 3u);
  }
}

TEST(DxfRead, CaretEscapesBecomeControlCharacters) {
  struct Case { const char* stored; std::u16string text; };
  // "^J" becomes a newline, and a caret followed by a space becomes a plain caret. A caret before
  // a digit, or at the end of the string, is kept unchanged.
  const Case cases[] = {{"a^Jb", u"a\nb"}, {"x^ y", u"x^y"}, {"\\S1^ 2;", u"\\S1^2;"}, {"2^3", u"2^3"}, {"end^", u"end^"}};
  for (const auto& c : cases) {
    auto db = read(text(join({section("ENTITIES", {{0, "TEXT"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, c.stored}})})));
    auto ents = modelEntities(*db);
    ASSERT_EQ(ents.size(), 1u) << c.stored;
    EXPECT_EQ(OdSmartPtr<OdDbText>::cast(ents[0])->queryTextString().str(), c.text) << c.stored;
  }
}

TEST(DxfRead, ViewportsBefore2000TakeTheirViewFromExtendedData) {
  Pairs vp = {{0, "VIEWPORT"}, {67, "1"}, {10, "5"}, {20, "4"}, {30, "0"}, {40, "8"}, {41, "6"}, {69, "2"},
              {1001, "ACAD"}, {1000, "MVIEW"}, {1002, "{"}, {1070, "16"},
              {1010, "1"}, {1020, "2"}, {1030, "0"}, {1010, "0"}, {1020, "0"}, {1030, "1"},
              {1040, "0"}, {1040, "50"}, {1040, "10"}, {1040, "20"}, {1040, "50"}, {1040, "0"}, {1040, "0"},
              {1070, "0"}, {1070, "100"}};
  // After the target (first 1010) and direction (second 1010), the 1040 run 0, 50, 10, 20, 50, 0,
  // 0 and the 1070 of 100 are expected to give view height 50, centre (10,20) and 100 circle
  // sides. Six integers and seven reals follow.
  for (int k = 0; k < 6; ++k) vp.push_back({1070, "0"});
  for (const char* v : {"0", "0", "0", "1", "1", "1", "1"}) vp.push_back({1040, v});
  // A nested group holding one frozen layer name (1003) closes the MVIEW data.
  vp.insert(vp.end(), {{1070, "0"}, {1002, "{"}, {1003, "Hidden"}, {1002, "}"}, {1002, "}"}});
  // The LINE creates layer Hidden, which the 1003 entry then names.
  Pairs ents = {{0, "LINE"}, {8, "Hidden"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}};
  ents.insert(ents.end(), vp.begin(), vp.end());
  // The same records are read under two versions, and only the earlier one takes its view from the
  // extended data.
  for (const char* ver : {"AC1014", "AC1015"}) {
    auto db = read(text(join({section("HEADER", {{9, "$ACADVER"}, {1, ver}}), section("ENTITIES", ents)})));
    // Group 67 = 1 places the viewport in paper space.
    auto ps = db->queryPaperSpaceId().openAs<OdDbBlockTableRecord>();
    OdSmartPtr<OdDbViewport> v;
    for (const OdDbObjectId& id : ps->queryEntityIds())
      if (auto o = OdSmartPtr<OdDbViewport>::tryCast(id.openObjectOrThrow())) v = o;
    ASSERT_TRUE(v) << ver;
    if (std::string(ver) == "AC1014") {
      EXPECT_EQ(v->queryViewCenter(), OdGePoint2d(10, 20));
      EXPECT_EQ(v->queryViewHeight(), 50.0);
      EXPECT_EQ(v->queryViewTarget(), OdGePoint3d(1, 2, 0));
      EXPECT_EQ(v->queryCircleSides(), 100);
      ASSERT_EQ(v->queryFrozenLayers().size(), 1u);
    } else {
      // From 2000 on the entity carries these values itself; the extended data is left alone.
      EXPECT_EQ(v->queryViewHeight(), 1.0);
      EXPECT_TRUE(v->queryFrozenLayers().empty());
    }
  }
}

TEST(DxfRead, MultileaderTextAttachmentFrameAndMeshLists) {
  auto db = read(text(join({section("ENTITIES", {
      // Centre-attached, framed text: the attachment sits in the context data (171), the frame
      // flag among the entity's own (292); the entity's 171 is its leader lineweight.
      {0, "MULTILEADER"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbMLeader"}, {270, "2"},
      {300, "CONTEXT_DATA{"}, {40, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {41, "2.5"}, {140, "1"}, {145, "0.5"},
      {174, "1"}, {175, "1"}, {176, "1"}, {177, "0"}, {290, "1"}, {304, "NOTE"}, {11, "0"}, {21, "0"}, {31, "1"},
      {12, "20"}, {22, "10"}, {32, "0"}, {13, "1"}, {23, "0"}, {33, "0"}, {42, "0"}, {43, "0"}, {44, "0"}, {45, "1"},
      {170, "1"}, {90, "-1073741824"}, {171, "2"}, {172, "5"}, {301, "}"},
      {170, "1"}, {171, "-2"}, {172, "2"}, {292, "1"},
      {0, "MESH"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbSubDMesh"}, {71, "2"}, {72, "0"}, {91, "0"},
      {92, "4"}, {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "1"}, {30, "0"},
      {10, "0"}, {20, "1"}, {30, "1"},
      {93, "5"}, {90, "4"}, {90, "0"}, {90, "1"}, {90, "2"}, {90, "3"},
      {94, "1"}, {90, "0"}, {90, "2"}, {95, "1"}, {140, "0"}})})));
  auto ents = modelEntities(*db);
  ASSERT_EQ(ents.size(), 2u);
  auto ml = OdSmartPtr<OdDbMLeader>::cast(ents[0]);
  // The context data's 171 of 2 is expected as kTopCenter.
  EXPECT_EQ(ml->queryTextAttachment(), OdDb::kTopCenter);
  EXPECT_TRUE(ml->testEnableFrameText());
  // The entity-level 171 of -2 is the leader lineweight, and 292 = 1 turns on the text frame.
  EXPECT_EQ(ml->queryLeaderLineWeight(), -2);
  // The text location comes from 12/22/32 in the context data.
  EXPECT_EQ(ml->queryTextLocation(), OdGePoint3d(20, 10, 0));
  auto mesh = OdSmartPtr<OdDbSubDMesh>::cast(ents[1]);
  ASSERT_TRUE(mesh);
  ASSERT_EQ(mesh->queryVertices().size(), 4u);
  EXPECT_EQ(mesh->queryVertices()[3], OdGePoint3d(0, 1, 1));
  // 93 = 5 gives the face list length. The five 90 values are kept as-is: a count of 4 followed by
  // four vertex indices.
  EXPECT_EQ(mesh->queryFaceList(), (std::vector<std::int32_t>{4, 0, 1, 2, 3}));
  // 94 = 1 edge is read as two indices, then 95 = 1 crease with value 0.
  EXPECT_EQ(mesh->queryEdgeList(), (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(mesh->queryCreases(), std::vector<double>{0.0});
}

TEST(DxfRead, TrueTypeStyleTakesItsFaceFromTheExtendedData) {
  auto db = read(text(join({section("TABLES", {
      {0, "TABLE"}, {2, "APPID"}, {70, "1"}, {0, "APPID"}, {2, "ACAD"}, {70, "0"}, {0, "ENDTAB"},
      {0, "TABLE"}, {2, "STYLE"}, {70, "1"},
      {0, "STYLE"}, {2, "Notes"}, {70, "0"}, {40, "0"}, {41, "1"}, {3, "simhei.ttf"}, {4, ""},
      {1001, "ACAD"}, {1000, "SimHei"}, {1071, std::to_string(0x2000000 | (134 << 8) | 2)},
      {0, "ENDTAB"}})})));
  auto table = db->queryTextStyleTableId().openAs<OdDbTextStyleTable>();
  // getAt looks the style up by name. The ASSERT guards the dereferences below if no record was
  // made.
  auto st = table->getAt(OdString(u"Notes")).openAs<OdDbTextStyleTableRecord>();
  ASSERT_TRUE(st);
  EXPECT_EQ(st->queryTypeface(), OdString(u"SimHei"));
  EXPECT_TRUE(st->testBold());
  EXPECT_FALSE(st->testItalic());
  EXPECT_EQ(st->queryCharset(), 134);
}

// Every entity class the database has is read from records of its DXF name, found through
// the table of the database's classes.
TEST(DxfRead, RecordsOfEachEntityClassMakeThatClass) {
  int classes = 0;
  for (const OdDbObjectType* t = odDbObjectTypesBegin(); t != odDbObjectTypesEnd(); ++t) {
    // Only entity types that have a DXF name are tried.
    if (!(t->kinds & OdDbKind::kEntity) || !t->dxf) continue;
    // Names shared by several classes (the record's flags choose) have tests of their own.
    int sharing = 0;
    for (const OdDbObjectType* u = odDbObjectTypesBegin(); u != odDbObjectTypesEnd(); ++u)
      sharing += u->dxf && std::strcmp(u->dxf, t->dxf) == 0;
    if (sharing > 1) continue;
    // Attributes and sequence ends belong to the entity before them, not to the space.
    if (std::strcmp(t->dxf, "ATTRIB") == 0 || std::strcmp(t->dxf, "SEQEND") == 0) continue;
    SCOPED_TRACE(t->dxf);
    // A record with only a layer: every such class must be made from its name alone.
    auto db = read(text(join({section("ENTITIES", {{0, t->dxf}, {8, "0"}})})));
    auto got = modelEntities(*db);
    ASSERT_EQ(got.size(), 1u);
    // isA() and cls are compared as C strings.
    EXPECT_STREQ(got[0]->isA(), t->cls);
    ++classes;
  }
  // A lower bound that fails if the type table shrinks or the filters skip nearly everything.
  EXPECT_GT(classes, 35);
}

// The same for every object class, read from the OBJECTS section.
TEST(DxfRead, RecordsOfEachObjectClassMakeThatClass) {
  int classes = 0;
  for (const OdDbObjectType* t = odDbObjectTypesBegin(); t != odDbObjectTypesEnd(); ++t) {
    // Tables and their records (and block lines) have sections of their own.
    const bool record = std::string_view(t->cls).ends_with("TableRecord");
    if (t->entity || !t->dxf || (t->kinds & OdDbKind::kSymbolTable) || record) continue;
    SCOPED_TRACE(t->dxf);
    // Each object record gets handle A1 so it can be looked up again afterwards.
    auto db = read(text(join({section("OBJECTS", {{0, "DICTIONARY"}, {5, "C"}, {0, t->dxf}, {5, "A1"}})})));
    OdDbObjectPtr o = db->getOdDbObjectId(OdDbHandle(0xA1), false).openObject();
    ASSERT_TRUE(o);
    EXPECT_STREQ(o->isA(), t->cls);
    ++classes;
  }
  // As above, a lower bound on how many object classes were actually exercised.
  EXPECT_GT(classes, 15);
}
