// Every DWG fixture that has a DXF twin (the same drawing saved as DXF) must give the
// same kitdump in what both formats carry alike.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ExHostAppServices.h"
#include "KitDump.h"
#include "fixtures.h"

namespace {

// The value of a top-level key of the dump: the balanced JSON text after "key":.
std::string jsonField(const std::string& json, const std::string& key) {
  std::size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return {};
  std::size_t i = at + key.size() + 3, start = i;
  int depth = 0;
  bool inString = false;
  for (; i < json.size(); ++i) {
    char c = json[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') ++depth;
    else if (c == ']' || c == '}') {
      if (depth == 0) break;
      if (--depth == 0) return json.substr(start, i + 1 - start);
    } else if (c == ',' && depth == 0) break;
  }
  return json.substr(start, i - start);
}

class Host : public ExHostAppServices {};

OdDbObject* obj(const OdDbObjectId& id) { return id.isValid() ? id.stub()->object.get() : nullptr; }

// The DXF names of the entities, in the layouts, of classes that the kit does not model. A DWG
// names an entity of a custom class by its class; its DXF twin may hold it as ACAD_PROXY_ENTITY.
std::set<std::string> customEntityNames(OdDbDatabase& db) {
  std::set<std::string> names;
  for (const OdDbObjectId& id : db.queryLayoutIds()) {
    auto* layout = static_cast<OdDbLayout*>(obj(id));
    auto* btr = dynamic_cast<OdDbBlockTableRecord*>(obj(layout->queryBlockTableRecordId()));
    if (!btr) continue;
    for (const OdDbObjectId& eid : btr->queryEntityIds())
      if (auto* e = dynamic_cast<OdDbUnknownEntity*>(obj(eid))) names.insert(e->queryDxfName().toUtf8());
  }
  return names;
}

// Rewrites every "entities":{...} map of a layouts dump with the custom names counted as
// proxies, keeping the dump's order (by name).
std::string foldCustomEntities(const std::string& json, const std::set<std::string>& custom) {
  if (custom.empty()) return json;
  const std::string key = "\"entities\":{";
  std::string out;
  std::size_t pos = 0;
  for (std::size_t at; (at = json.find(key, pos)) != std::string::npos;) {
    std::size_t open = at + key.size(), close = json.find('}', open);
    out += json.substr(pos, open - pos);
    std::map<std::string, int> counts;
    std::string body = json.substr(open, close - open);
    for (std::size_t i = 0; i < body.size();) {
      std::size_t q1 = body.find('"', i), q2 = body.find('"', q1 + 1), colon = body.find(':', q2);
      if (q1 == std::string::npos || q2 == std::string::npos || colon == std::string::npos) break;
      std::size_t end = body.find(',', colon);
      if (end == std::string::npos) end = body.size();
      std::string name = body.substr(q1 + 1, q2 - q1 - 1);
      counts[custom.count(name) ? "ACAD_PROXY_ENTITY" : name] += std::stoi(body.substr(colon + 1, end - colon - 1));
      i = end + 1;
    }
    std::string folded;
    for (const auto& [name, n] : counts) folded += (folded.empty() ? "\"" : ",\"") + name + "\":" + std::to_string(n);
    out += folded;
    pos = close;
  }
  return out + json.substr(pos);
}

// The DXF of the same drawing: same path under dxf/; the larger samples (withAscii) have a
// text DXF of the same version named ..._ascii.dxf.
std::filesystem::path dxfTwinOf(const std::filesystem::path& dwg, bool withAscii) {
  auto dxf = std::filesystem::path(ZARVIK_FIXTURES_DIR) / "drawings" / "dxf" / dwgtest::rel(dwg);
  dxf.replace_extension(".dxf");
  if (withAscii && !std::filesystem::exists(dxf)) dxf.replace_filename(dwg.stem().string() + "_ascii.dxf");
  return dxf;
}

}  // namespace

TEST(DwgTwins, KitdumpOfEachDwgEqualsItsDxfTwin) {
  DWG_FIXTURES_OR_SKIP(files);
  // Twins that legitimately differ, and where.
  const std::map<std::string, std::set<std::string>> kDiffers = {
      // The R14 DXF export turned the tables, multileaders and lights of the drawing into
      // proxies and blocks and wrote no layouts; the R14 DWG keeps them.
      {"example_r14.dwg", {"layouts"}},
      // The DXF was saved with a layer "0 @ 1" the DWG does not have.
      {"2018/Leader.dwg", {"layers"}},
  };
  Host host;
  int twins = 0;
  for (const auto& path : files) {
    std::string name = dwgtest::rel(path);
    auto dxf = dxfTwinOf(path, false);
    if (!std::filesystem::exists(dxf)) continue;
    SCOPED_TRACE(name);
    ++twins;
    OdDbDatabasePtr a, b;
    ASSERT_NO_THROW(a = host.readDrawingFile(OdString(path.string())));
    ASSERT_NO_THROW(b = host.readDrawingFile(OdString(dxf.string())));
    std::string ja = kitDumpJson(*a), jb = kitDumpJson(*b);
    // Classes the DXF twin also names (LIGHT, say) are compared by name.
    std::set<std::string> custom = customEntityNames(*a);
    for (const std::string& named : customEntityNames(*b)) custom.erase(named);
    EXPECT_EQ(jsonField(ja, "signature"), jsonField(jb, "signature"));
    auto it = kDiffers.find(name);
    for (const char* key : {"layers", "textstyles", "layouts"}) {
      if (it != kDiffers.end() && it->second.count(key)) {
        EXPECT_NE(foldCustomEntities(jsonField(ja, key), custom), jsonField(jb, key)) << key << " now agree: take the entry out of the list";
        continue;
      }
      EXPECT_EQ(foldCustomEntities(jsonField(ja, key), custom), jsonField(jb, key)) << key;
    }
  }
  EXPECT_GE(twins, 20);
}

// What each block holds, by name; anonymous blocks (numbered differently by each format) by
// the sorted counts of all of them.
std::map<std::string, int> blockContents(OdDbDatabase& db) {
  std::map<std::string, int> named;
  std::multiset<int> anonymous;
  auto* table = dynamic_cast<OdDbSymbolTable*>(obj(db.queryBlockTableId()));
  if (!table) return named;
  for (const OdDbObjectId& id : table->queryRecordIds()) {
    auto* btr = dynamic_cast<OdDbBlockTableRecord*>(obj(id));
    if (!btr) continue;
    int n = 0;
    for (const OdDbObjectId& eid : btr->queryEntityIds())
      if (auto* e = dynamic_cast<OdDbEntity*>(obj(eid)); e && !e->isErased()) ++n;
    std::string name = btr->queryName().toUtf8();
    if (!name.empty() && name[0] == '*' && name.rfind("*Model_Space", 0) != 0 && name.rfind("*Paper_Space", 0) != 0)
      anonymous.insert(n);
    else
      named[name] = n;
  }
  int k = 0;
  for (int n : anonymous) named["*anonymous " + std::to_string(k++)] = n;
  return named;
}

TEST(DwgTwins, EveryBlockHoldsWhatItsDxfTwinHolds) {
  DWG_FIXTURES_OR_SKIP(files);
  Host host;
  int blocks = 0;
  for (const auto& path : files) {
    std::string name = dwgtest::rel(path);
    auto dxf = dxfTwinOf(path, true);
    // The R14 DXF export turned the drawing's tables and multileaders into other blocks.
    if (!std::filesystem::exists(dxf) || name == "example_r14.dwg") continue;
    SCOPED_TRACE(name);
    OdDbDatabasePtr a = host.readDrawingFile(OdString(path.string()));
    OdDbDatabasePtr b = host.readDrawingFile(OdString(dxf.string()));
    auto ca = blockContents(*a), cb = blockContents(*b);
    EXPECT_EQ(ca, cb);
    for (auto& [n, count] : ca) blocks += count > 0;
  }
  EXPECT_GT(blocks, 50);
}

TEST(DwgTwins, MeshesAndMultileaderTextAgreeWithTheDxfTwin) {
  DWG_FIXTURES_OR_SKIP(files);
  auto dxf = std::filesystem::path(ZARVIK_FIXTURES_DIR) / "drawings" / "dxf" / "acadsharp_sample_AC1015_ascii.dxf";
  if (!std::filesystem::exists(dxf)) GTEST_SKIP() << "no " << dxf;
  // Per mesh its vertices and face list; per multileader its attachment and frame.
  auto summary = [](OdDbDatabase& db) {
    std::vector<std::string> out;
    auto* ms = dynamic_cast<OdDbBlockTableRecord*>(obj(db.queryModelSpaceId()));
    for (const OdDbObjectId& id : ms->queryEntityIds()) {
      if (auto* m = dynamic_cast<OdDbSubDMesh*>(obj(id))) {
        std::string s = "mesh " + std::to_string(m->queryVertices().size());
        for (int f : m->queryFaceList()) s += " " + std::to_string(f);
        out.push_back(s);
      } else if (auto* l = dynamic_cast<OdDbMLeader*>(obj(id))) {
        out.push_back("mleader " + std::to_string(l->queryTextAttachment()) + (l->testEnableFrameText() ? " framed" : ""));
      }
    }
    return out;
  };
  Host host;
  auto expected = summary(*host.readDrawingFile(OdString(dxf.string())));
  ASSERT_EQ(std::count_if(expected.begin(), expected.end(), [](auto& s) { return s.rfind("mesh", 0) == 0; }), 2);
  int compared = 0;
  for (const char* name : {"acadsharp_sample_AC1018.dwg", "acadsharp_sample_AC1024.dwg"}) {
    auto path = dwgtest::dwgDir() / name;
    if (!std::filesystem::exists(path)) continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(summary(*host.readDrawingFile(OdString(path.string()))), expected);
    ++compared;
  }
  EXPECT_EQ(compared, 2);
}
