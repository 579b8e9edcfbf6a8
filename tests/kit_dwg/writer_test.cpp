// The DWG writer: every sample drawing (DWG and DXF) written in each of the five versions
// reads back with the same content; what a version cannot hold is written as a proxy
// entity that draws it, or left out, and counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <regex>

#include "ExHostAppServices.h"
#include "KitDump.h"
#include "OdDwgReader.h"
#include "OdDbSymbolTable.h"
#include "OdDwgWriter.h"
#include "OdStreamBuf.h"
#include "fixtures.h"

namespace {

const OdDb::DwgVersion kVersions[] = {OdDb::vAC1024, OdDb::vAC1021, OdDb::vAC1018, OdDb::vAC1015, OdDb::vAC1014};

std::vector<std::filesystem::path> allDrawings() {
  std::vector<std::filesystem::path> v = dwgtest::allDwg();
  auto dxfDir = std::filesystem::path(ZARVIK_FIXTURES_DIR) / "drawings" / "dxf";
  if (std::filesystem::is_directory(dxfDir))
    for (const auto& e : std::filesystem::recursive_directory_iterator(dxfDir))
      if (e.is_regular_file() && e.path().extension() == ".dxf") v.push_back(e.path());
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<std::uint8_t> writeToMemory(OdDbDatabase& db, OdDb::DwgVersion v, OdDwgWriteReport& rep) {
  auto s = OdMemoryStream::createNew();
  odDwgWriteDatabase(db, *s, v, OdDwgWriteOptions(), &rep);
  return s->buffer();
}

// The dump as the copy should give it: without what names the file version (and the
// header variables R14 does not store), the entity counts in each layout changed as
// the write report says (classes left out; tables become references to their blocks),
// and the object count of the copy.
std::string expected(std::string json, const OdDwgWriteReport& rep, bool r14, int objects) {
  json = std::regex_replace(json, std::regex(R"re("(signature|version)":("[^"]*"|\d+),)re"), "");
  // Code page names are compared without case ("ansi_1252" in a DXF is ANSI_1252).
  std::smatch cp;
  if (std::regex_search(json, cp, std::regex(R"re("codepage":"([^"]*)")re"))) {
    std::string lower = cp[1];
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    json = cp.prefix().str() + "\"codepage\":\"" + lower + "\"" + cp.suffix().str();
  }
  if (r14) {
    // R14 stores no units of insertion and no plot flags or lineweights of layers.
    json = std::regex_replace(json, std::regex(R"re("INSUNITS":-?\d+,)re"), "");
    json = std::regex_replace(json, std::regex(R"re("plot":(true|false),)re"), "");
    json = std::regex_replace(json, std::regex(R"re(,"lineweight":-?\d+)re"), "");
  }
  json = std::regex_replace(json, std::regex(R"re("objects":\d+)re"), "\"objects\":" + std::to_string(objects));
  // Tables' cells are compared by their own test (some versions hold no cells).
  json = std::regex_replace(json, std::regex(R"re(,"tables":\[.*\](,"blocks":))re"), "$1");
  std::string out;
  const std::string key = "\"entities\":{";
  std::size_t at = 0;
  for (std::size_t k; (k = json.find(key, at)) != std::string::npos;) {
    std::size_t open = k + key.size(), close = json.find('}', open);
    out += json.substr(at, open - at);
    std::map<std::string, long> counts;
    static const std::regex pair(R"re("([^"]+)":(\d+))re");
    std::string body = json.substr(open, close - open);
    for (auto it = std::sregex_iterator(body.begin(), body.end(), pair);
         it != std::sregex_iterator(); ++it)
      counts[(*it)[1]] = std::stol((*it)[2]);
    if (rep.tablesAsBlockReferences && counts.count("ACAD_TABLE")) {
      counts["INSERT"] += counts["ACAD_TABLE"];
      counts.erase("ACAD_TABLE");
    }
    // Entities written as proxies count as proxies (where some of a class were left
    // out instead, the split is not known: see proxiesUncounted).
    for (const auto& [name, n] : rep.writtenAsProxy)
      if (counts.count(name) && name != "ACAD_PROXY_ENTITY") counts["ACAD_PROXY_ENTITY"] += counts[name], counts.erase(name);
    for (const auto& [name, n] : rep.leftOut) counts.erase(name);
    std::string inner;
    for (const auto& [name, n] : counts) inner += (inner.empty() ? "" : ",") + ("\"" + name + "\":" + std::to_string(n));
    out += inner;
    at = close;
  }
  return out + json.substr(at);
}

// Versions before 2004 hold no true colours: a layer's becomes the palette entry chosen
// for it (the dump shows the entry stored beside it, or 7 for none).
std::string trueColoursAsNearest(std::string json, OdDbDatabase& db) {
  auto t = db.queryLayerTableId().openObject();
  auto* layers = dynamic_cast<OdDbSymbolTable*>(t.get());
  if (!layers) return json;
  for (const auto& id : layers->queryRecordIds()) {
    auto r = id.openObject();
    auto* layer = dynamic_cast<OdDbLayerTableRecord*>(r.get());
    if (!layer || !layer->queryColor().isByColor()) continue;
    const std::string name = "{\"name\":\"" + layer->queryName().toUtf8() + "\",";
    std::size_t at = json.find(name);
    if (at == std::string::npos) continue;
    const std::string shown = "\"color\":" + std::to_string(layer->queryColorIndex()) + ",";
    std::size_t color = json.find(shown, at);
    if (color == std::string::npos || color > json.find('}', at)) continue;
    json.replace(color, shown.size(), "\"color\":" + std::to_string(odcmNearestAci(layer->queryColor().queryTrueColorValue())) + ",");
  }
  return json;
}

// A report that leaves proxies out of the comparison, for both sides, when some entities
// of a class became proxies and others were left out.
OdDwgWriteReport proxiesUncounted(const OdDwgWriteReport& rep) {
  OdDwgWriteReport r;
  for (const auto& [name, n] : rep.writtenAsProxy)
    if (rep.leftOut.count(name)) r.leftOut["ACAD_PROXY_ENTITY"] = 1;
  return r;
}

int objectCount(const std::string& json) {
  std::smatch m;
  return std::regex_search(json, m, std::regex(R"re("objects":(\d+))re")) ? std::stoi(m[1]) : -1;
}

}  // namespace

TEST(DwgWriter, EveryDrawingReadsBackTheSameInEveryVersion) {
  auto files = allDrawings();
  if (files.empty()) GTEST_SKIP() << "no fixtures under " << ZARVIK_FIXTURES_DIR;
  ExHostAppServices host;
  host.addRef();
  int written = 0;
  for (const auto& path : files) {
    OdDbDatabasePtr src;
    try {
      src = host.readDrawingFile(OdString::fromUtf8(path.string()));
    } catch (const OdError&) {
      continue;  // files the reader refuses are not the writer's
    }
    const std::string before = kitDumpJson(*src);
    for (OdDb::DwgVersion v : kVersions) {
      SCOPED_TRACE(dwgtest::rel(path) + " as " + odDwgSignatureWritten(v));
      OdDwgWriteReport rep;
      std::vector<std::uint8_t> bytes;
      try {
        bytes = writeToMemory(*src, v, rep);
      } catch (const OdError& e) {
        // The 2007 container is not written yet; every other version must be.
        if (v == OdDb::vAC1021 && e.code() == eNotSupportedDwgVersion) continue;
        ADD_FAILURE() << e.what();
        continue;
      }
      OdDwgReadReport readRep;
      OdDbDatabasePtr copy;
      ASSERT_NO_THROW(copy = odDwgReadDatabase(bytes.data(), bytes.size(), nullptr, &readRep));
      EXPECT_EQ(copy->queryOriginalFileSignature(), odDwgSignatureWritten(v));
      EXPECT_EQ(readRep.objectsDropped, 0);
      EXPECT_EQ(readRep.crcWarnings, 0);
      const bool r14 = v == OdDb::vAC1014;
      const std::string after = kitDumpJson(*copy);
      EXPECT_EQ(objectCount(after), objectCount(before) - rep.leftOutCount());
      const std::string want = v == OdDb::vAC1014 || v == OdDb::vAC1015 ? trueColoursAsNearest(before, *src) : before;
      OdDwgWriteReport wantRep = rep;
      for (const auto& [name, n] : proxiesUncounted(rep).leftOut) wantRep.leftOut[name] += n;
      EXPECT_EQ(expected(after, proxiesUncounted(rep), r14, 0), expected(want, wantRep, r14, 0));
      ++written;
    }
  }
  EXPECT_GT(written, 0);
}

// A drawing written in the version it was read from keeps objects the kit does not
// understand byte for byte; another version writes the entities among them as proxies
// and leaves the other objects out, and counts both.
TEST(DwgWriter, OpaqueObjectsSurviveOnlyTheirOwnVersion) {
  auto path = dwgtest::dwgDir() / "acadsharp_sample_AC1018.dwg";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixture " << path;
  auto data = dwgtest::readFile(path);
  OdDwgReadReport first;
  OdDbDatabasePtr src = odDwgReadDatabase(data.data(), data.size(), nullptr, &first);
  ASSERT_GT(first.unknownObjects, 0);
  OdDwgWriteReport same, other;
  auto copySame = writeToMemory(*src, OdDb::vAC1018, same);
  auto copyOther = writeToMemory(*src, OdDb::vAC1015, other);
  OdDwgReadReport r1, r2;
  odDwgReadDatabase(copySame.data(), copySame.size(), nullptr, &r1);
  odDwgReadDatabase(copyOther.data(), copyOther.size(), nullptr, &r2);
  EXPECT_EQ(r1.unknownObjects, first.unknownObjects);
  EXPECT_EQ(r2.unknownObjects, 0);
  // Entities of unknown classes become proxies that draw them, the other objects are
  // left out; either way counted.
  int proxies = 0;
  for (const auto& [name, n] : other.writtenAsProxy) proxies += n;
  EXPECT_GE(other.leftOutCount() + proxies, first.unknownObjects);
  EXPECT_GT(proxies, 0);
}

// The copies stay close to the size of what the source drawing takes.
TEST(DwgWriter, SameVersionCopiesAreNotMuchLarger) {
  for (const auto& path : dwgtest::allDwg()) {
    auto data = dwgtest::readFile(path);
    OdDbDatabasePtr src;
    try {
      src = odDwgReadDatabase(data.data(), data.size());
    } catch (const OdError&) {
      continue;
    }
    OdDb::DwgVersion v = src->queryOriginalFileVersion();
    if (odDwgSignatureWritten(v).empty() || data.size() < 20000) continue;
    if (v == OdDb::vAC1021) continue;  // the 2007 container is not written yet
    OdDwgWriteReport rep;
    auto copy = writeToMemory(*src, v, rep);
    EXPECT_LE(copy.size(), data.size() * 3 / 2) << dwgtest::rel(path);
  }
}

// Anonymous and layout blocks are stored as "*D", "*U", "*Paper_Space" with their numbers
// on their BLOCK lines: the names read are those lines' numbers (the dynamic block's copy,
// whose line gives its true name, takes its place), and every copy keeps names and lines.
TEST(DwgWriter, NumberedBlocksKeepTheNamesTheirBlockLinesGive) {
  struct Case {
    const char* file;
    std::vector<std::string> names;  // some of the names the source must give
    std::string trueName;            // the BLOCK line of a dynamic block's copy
  };
  const Case cases[] = {
      {"example_2004.dwg", {"*D4", "*D13", "*T14", "*Paper_Space0"}, ""},
      {"example_r14.dwg", {"*D4", "*T14", "*PAPER_SPACE0"}, ""},
      {"acadsharp_sample_AC1015.dwg", {"*D3", "*U17", "*U18", "*U25", "*Paper_Space1"}, "my-dynamic-block"},
      {"custom_objects_2013.dwg", {"*D7", "*D20", "*D31"}, ""},
  };
  auto names = [](OdDbDatabase& db) {
    std::map<std::string, std::string> out;  // block name -> its BLOCK line
    auto t = db.queryBlockTableId().openObject();
    for (const auto& id : static_cast<OdDbSymbolTable*>(t.get())->queryRecordIds()) {
      auto b = OdSmartPtr<OdDbBlockTableRecord>::tryCast(id.openObject());
      auto begin = b ? OdSmartPtr<OdDbBlockBegin>::tryCast(b->queryBlockBeginId().openObject()) : nullptr;
      if (b) out[b->queryName().toUtf8()] = begin ? begin->queryName().toUtf8() : "";
    }
    return out;
  };
  int checked = 0;
  for (const Case& c : cases) {
    auto path = dwgtest::dwgDir() / c.file;
    if (!std::filesystem::exists(path)) continue;
    SCOPED_TRACE(c.file);
    auto data = dwgtest::readFile(path);
    OdDbDatabasePtr src = odDwgReadDatabase(data.data(), data.size());
    auto before = names(*src);
    for (const std::string& n : c.names) EXPECT_TRUE(before.count(n)) << n;
    if (!c.trueName.empty())
      EXPECT_EQ(std::count_if(before.begin(), before.end(), [&](auto& kv) { return kv.second == c.trueName; }), 1);
    for (OdDb::DwgVersion v : kVersions) {
      SCOPED_TRACE(odDwgSignatureWritten(v));
      OdDwgWriteReport rep;
      auto bytes = writeToMemory(*src, v, rep);
      OdDbDatabasePtr copy = odDwgReadDatabase(bytes.data(), bytes.size());
      auto after = names(*copy);
      for (auto& [name, line] : before) {
        ASSERT_TRUE(after.count(name)) << name;
        EXPECT_EQ(after[name], line) << name;
      }
      EXPECT_EQ(after.size(), before.size());
    }
    ++checked;
  }
  if (!checked) GTEST_SKIP() << "no fixtures";
}

// R14 keeps a viewport's view in its "ACAD" extended data only: an R14 copy of a later
// drawing shows in each viewport what the source shows, and an R14 source's data is not doubled.
TEST(DwgWriter, R14ViewportsCarryTheirViewInExtendedData) {
  int compared = 0;
  for (const char* file : {"acadsharp_sample_AC1015.dwg", "example_2004.dwg", "example_r14.dwg"}) {
    auto path = dwgtest::dwgDir() / file;
    if (!std::filesystem::exists(path)) continue;
    SCOPED_TRACE(file);
    auto data = dwgtest::readFile(path);
    OdDbDatabasePtr src = odDwgReadDatabase(data.data(), data.size());
    OdDwgWriteReport rep;
    auto bytes = writeToMemory(*src, OdDb::vAC1014, rep);
    OdDbDatabasePtr copy = odDwgReadDatabase(bytes.data(), bytes.size());
    for (const auto& id : src->queryAllObjectIds()) {
      auto a = OdSmartPtr<OdDbViewport>::tryCast(id.openObject());
      if (!a) continue;
      OdDbObjectId cid = copy->getOdDbObjectId(id.queryHandle());
      auto b = OdSmartPtr<OdDbViewport>::tryCast(cid.openObject());
      ASSERT_TRUE(b) << id.queryHandle().value();
      EXPECT_EQ(b->queryViewCenter(), a->queryViewCenter());
      EXPECT_DOUBLE_EQ(b->queryViewHeight(), a->queryViewHeight());
      EXPECT_EQ(b->queryViewTarget(), a->queryViewTarget());
      EXPECT_EQ(b->queryViewDirection(), a->queryViewDirection());
      EXPECT_DOUBLE_EQ(b->queryTwistAngle(), a->queryTwistAngle());
      EXPECT_EQ(b->queryFrozenLayers().size(), a->queryFrozenLayers().size());
      const OdResBufArray x = b->queryXDataFor(u"ACAD");
      EXPECT_EQ(std::count_if(x.begin(), x.end(), [](const OdResBuf& rb) { return rb.code() == 1000 && rb.getString() == OdString(u"MVIEW"); }), 1);
      ++compared;
    }
  }
  if (!compared) GTEST_SKIP() << "no fixtures with viewports";
  EXPECT_GT(compared, 6);
}

// A table read from a DWG file is written back as it was read in a copy of that file's
// version (other versions: see tables_test.cpp).
TEST(DwgWriter, TablesKeepTheirCellsInTheirOwnVersion) {
  auto tablesOf = [](OdDbDatabase& db) {
    std::vector<OdSmartPtr<OdDbTable>> out;
    for (const auto& id : db.queryAllObjectIds())
      if (auto t = OdSmartPtr<OdDbTable>::tryCast(id.openObject())) out.push_back(t);
    return out;
  };
  int checked = 0;
  for (const auto& path : dwgtest::allDwg()) {
    auto data = dwgtest::readFile(path);
    OdDbDatabasePtr src = odDwgReadDatabase(data.data(), data.size());
    const OdDb::DwgVersion v = src->queryOriginalFileVersion();
    auto before = tablesOf(*src);
    if (before.empty() || odDwgSignatureWritten(v).empty()) continue;
    SCOPED_TRACE(dwgtest::rel(path));
    OdDwgWriteReport same;
    auto bytes = writeToMemory(*src, v, same);
    EXPECT_EQ(same.tablesAsBlockReferences, 0);
    OdDbDatabasePtr copy = odDwgReadDatabase(bytes.data(), bytes.size());
    auto after = tablesOf(*copy);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i]->queryRawData().size(), before[i]->queryRawData().size());
      EXPECT_EQ(after[i]->queryRawDataBits(), before[i]->queryRawDataBits());
      EXPECT_EQ(after[i]->queryNumRows(), before[i]->queryNumRows());
      EXPECT_EQ(after[i]->queryBlockTableRecord().queryHandle(), before[i]->queryBlockTableRecord().queryHandle());
    }
    ++checked;
  }
  if (!checked) GTEST_SKIP() << "no DWG fixtures with tables in a version the writer writes";
  EXPECT_GE(checked, 6);
}

// Meshes are written from 2004 on (real 2004 files from later programs hold them) with
// their vertices and faces; R14 and 2000 leave them out and count them.
TEST(DwgWriter, MeshesKeepTheirVerticesAndFacesFrom2004On) {
  auto meshes = [](OdDbDatabase& db) {
    std::vector<std::pair<std::vector<OdGePoint3d>, std::vector<int>>> out;
    for (const auto& id : db.queryAllObjectIds())
      if (auto m = OdSmartPtr<OdDbSubDMesh>::tryCast(id.openObject())) out.emplace_back(m->queryVertices(), m->queryFaceList());
    return out;
  };
  int compared = 0;
  for (const char* file : {"acadsharp_sample_AC1018.dwg", "acadsharp_sample_AC1024.dwg"}) {
    auto path = dwgtest::dwgDir() / file;
    if (!std::filesystem::exists(path)) continue;
    SCOPED_TRACE(file);
    auto data = dwgtest::readFile(path);
    OdDbDatabasePtr src = odDwgReadDatabase(data.data(), data.size());
    const auto before = meshes(*src);
    ASSERT_EQ(before.size(), 2u);
    for (OdDb::DwgVersion v : kVersions) {
      SCOPED_TRACE(odDwgSignatureWritten(v));
      OdDwgWriteReport rep;
      auto bytes = writeToMemory(*src, v, rep);
      OdDbDatabasePtr copy = odDwgReadDatabase(bytes.data(), bytes.size());
      if (v == OdDb::vAC1014 || v == OdDb::vAC1015) {
        // Before 2004 they become proxies drawn by the graphics they were read with.
        EXPECT_TRUE(meshes(*copy).empty());
        EXPECT_EQ(rep.writtenAsProxy["MESH"], 2);
        EXPECT_EQ(rep.leftOut.count("MESH"), 0u);
      } else {
        EXPECT_EQ(meshes(*copy), before);
        EXPECT_EQ(rep.leftOut.count("MESH"), 0u);
        ++compared;
      }
    }
  }
  if (!compared) GTEST_SKIP() << "no fixtures with meshes";
}

// What same-version copies keep of entities and records the drawing does not draw from:
// multiline cap flags, dimension style true colours, ACIS binary data of 2004 and later with
// the solids' histories, and the leader fields the database does not model.
TEST(DwgWriter, CopiesKeepMlineFlagsDimStyleColoursSolidDataAndLeaderFields) {
  struct Kept {
    std::multiset<int> mlineFlags;
    std::multiset<int> dimColours;  // DIMCLRD, DIMCLRE, DIMCLRT of every style
    std::vector<std::vector<std::uint8_t>> solids;
    std::multiset<std::uint64_t> histories;
    std::multiset<int> leaderArrowTypes;
    bool operator==(const Kept&) const = default;
  };
  auto kept = [](OdDbDatabase& db) {
    Kept k;
    for (const auto& id : db.queryAllObjectIds()) {
      OdDbObjectPtr o = id.openObject();
      if (auto m = OdSmartPtr<OdDbMline>::tryCast(o)) k.mlineFlags.insert(m->queryMlineFlags());
      if (auto d = OdSmartPtr<OdDbDimStyleTableRecord>::tryCast(o))
        for (int code : {176, 177, 178}) k.dimColours.insert(d->queryInt(code, 0));
      if (auto g = OdSmartPtr<OdDbModelerGeometry>::tryCast(o)) {
        if (!g->querySabData().empty()) k.solids.push_back(g->querySabData());
        if (!g->queryHistoryId().isNull()) k.histories.insert(g->queryHistoryId().queryHandle().value());
      }
      if (auto l = OdSmartPtr<OdDbLeader>::tryCast(o)) k.leaderArrowTypes.insert(l->queryStoredArrowType());
    }
    return k;
  };
  // file, version, the flags of its multilines, a true colour among its styles', solids with
  // binary data, solids with a history, the arrowhead types of its leaders
  const struct {
    const char* file;
    OdDb::DwgVersion v;
    std::multiset<int> mlineFlags;
    int trueColour;
    std::size_t solids, histories;
    std::multiset<int> leaderArrowTypes;
  } cases[] = {{"acadsharp_sample_AC1015.dwg", OdDb::vAC1015, {1, 1, 5}, 0, 0, 0, {0}},
               {"acadsharp_sample_AC1018.dwg", OdDb::vAC1018, {1, 1, 5}, 0x012C881B, 3, 0, {0}},
               {"acadsharp_sample_AC1024.dwg", OdDb::vAC1024, {1, 1, 5}, 0x012C881B, 3, 2, {0}},
               {"example_2004.dwg", OdDb::vAC1018, {3}, 0, 3, 0, {}},
               {"example_2007.dwg", OdDb::vAC1021, {3}, 0, 3, 1, {}},
               {"2000/Leader.dwg", OdDb::vAC1015, {}, 0, 0, 0, {8}},
               {"2007/Leader.dwg", OdDb::vAC1021, {}, 0, 0, 0, {8}}};
  int compared = 0;
  for (const auto& c : cases) {
    auto path = dwgtest::dwgDir() / c.file;
    if (!std::filesystem::exists(path)) continue;
    SCOPED_TRACE(c.file);
    auto data = dwgtest::readFile(path);
    OdDbDatabasePtr src = odDwgReadDatabase(data.data(), data.size());
    const Kept before = kept(*src);
    EXPECT_EQ(before.mlineFlags, c.mlineFlags);
    if (c.trueColour) {
      EXPECT_EQ(before.dimColours.count(c.trueColour), 1u);
    }
    EXPECT_EQ(before.solids.size(), c.solids);
    EXPECT_EQ(before.histories.size(), c.histories);
    EXPECT_EQ(before.leaderArrowTypes, c.leaderArrowTypes);
    OdDwgWriteReport rep;
    auto bytes = writeToMemory(*src, c.v, rep);
    OdDbDatabasePtr copy = odDwgReadDatabase(bytes.data(), bytes.size());
    EXPECT_TRUE(kept(*copy) == before);
    ++compared;
  }
  if (!compared) GTEST_SKIP() << "no fixtures at " << dwgtest::dwgDir();
}
