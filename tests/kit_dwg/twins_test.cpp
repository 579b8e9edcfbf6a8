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
    auto dxf = std::filesystem::path(ZARVIK_FIXTURES_DIR) / "drawings" / "dxf" / name;
    dxf.replace_extension(".dxf");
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
