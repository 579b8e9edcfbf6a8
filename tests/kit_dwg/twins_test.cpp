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
    EXPECT_EQ(jsonField(ja, "signature"), jsonField(jb, "signature"));
    auto it = kDiffers.find(name);
    for (const char* key : {"layers", "textstyles", "layouts"}) {
      if (it != kDiffers.end() && it->second.count(key)) {
        EXPECT_NE(jsonField(ja, key), jsonField(jb, key)) << key << " now agree: take the entry out of the list";
        continue;
      }
      EXPECT_EQ(jsonField(ja, key), jsonField(jb, key)) << key;
    }
  }
  EXPECT_GE(twins, 20);
}
