// Entities a version cannot hold as themselves are written as proxy entities that draw
// them: the copy reads back with the proxies the write report counts, and each layout
// draws what the source drew.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "ExHostAppServices.h"
#include "OdDbSymbolTable.h"
#include "OdDwgReader.h"
#include "OdDwgWriter.h"
#include "OdGiVectorizer.h"
#include "OdStreamBuf.h"
#include "fixtures.h"

namespace {

std::filesystem::path drawing(const std::string& rel) { return std::filesystem::path(ZARVIK_FIXTURES_DIR) / "drawings" / rel; }

std::vector<std::uint8_t> save(OdDbDatabase& db, OdDb::DwgVersion v, OdDwgWriteReport& rep, const OdDwgWriteOptions& opt = {}) {
  auto s = OdMemoryStream::createNew();
  odDwgWriteDatabase(db, *s, v, opt, &rep);
  return s->buffer();
}

template <class F>
void forEachBlock(OdDbDatabase& db, F f) {
  auto t = db.queryBlockTableId().openObject();
  for (const auto& id : static_cast<OdDbSymbolTable&>(*t).queryRecordIds()) {
    auto r = id.openObject();
    if (auto* b = dynamic_cast<OdDbBlockTableRecord*>(r.get())) f(id, *b);
  }
}

// Entities by class name over every block.
std::map<std::string, int> entityCounts(OdDbDatabase& db) {
  std::map<std::string, int> n;
  forEachBlock(db, [&](const OdDbObjectId&, OdDbBlockTableRecord& b) {
    for (const auto& id : b.queryEntityIds()) {
      auto e = id.openObject();
      if (e && !e->isErased()) ++n[e->queryDxfName().toUtf8()];
    }
  });
  return n;
}

// What each layout block draws, as text: the primitives' kinds, colours, layers and points.
std::map<std::string, std::string> drawn(OdDbDatabase& db) {
  std::map<std::string, std::string> out;
  OdGiVectorizer v(&db, nullptr);
  forEachBlock(db, [&](const OdDbObjectId& id, OdDbBlockTableRecord& b) {
    if (!b.queryName().startsWith(u"*")) return;
    const std::string name = b.queryName().toUtf8();
    if (name.rfind("*Model_Space", 0) != 0 && name.rfind("*Paper_Space", 0) != 0) return;
    OdGiDisplayListPtr dl = v.vectorizeBlock(id);
    std::string s;
    char buf[96];
    for (const OdGiPrim& p : dl->prims) {
      std::snprintf(buf, sizeof buf, "%d/%u/%d/%u:", int(p.kind), p.color.v, p.layer, p.npts);
      s += buf;
      for (std::uint32_t i = 0; i < p.npts; ++i) {
        const OdGePoint3d& q = dl->points[p.pts + i];
        std::snprintf(buf, sizeof buf, " %.6g,%.6g,%.6g", q.x, q.y, q.z);
        s += buf;
      }
      s += '\n';
    }
    out[name] = s;
  });
  return out;
}

}  // namespace

// Custom entities carry their own graphics; written into another version than their
// source's they become proxies drawn by those graphics, counted by class.
TEST(DwgProxyWrite, EntitiesTheVersionCannotHoldBecomeProxiesThatDrawTheSame) {
  struct Case {
    const char* source;
    OdDb::DwgVersion version;
    const char* proxyClass;  // a class the report must list
  };
  const Case cases[] = {
      {"dwg/custom_objects_2013.dwg", OdDb::vAC1024, "TCH_WALL"},
      {"dwg/custom_objects_2013.dwg", OdDb::vAC1015, "TCH_COLUMN"},
      {"dwg/custom_objects_2013.dwg", OdDb::vAC1014, "TCH_OPENING"},
      // Read from DXF they are proxies already, written again as proxies.
      {"dxf/custom_objects_2013.dxf", OdDb::vAC1018, "ACAD_PROXY_ENTITY"},
      {"dxf/custom_objects_2013.dxf", OdDb::vAC1014, "ACAD_PROXY_ENTITY"},
  };
  ExHostAppServices host;
  host.addRef();
  int checked = 0;
  for (const Case& c : cases) {
    const auto path = drawing(c.source);
    if (!std::filesystem::exists(path)) continue;
    SCOPED_TRACE(std::string(c.source) + " as " + odDwgSignatureWritten(c.version));
    OdDbDatabasePtr src = host.readDrawingFile(OdString::fromUtf8(path.string()));
    OdDwgWriteReport rep;
    auto bytes = save(*src, c.version, rep);
    EXPECT_GT(rep.writtenAsProxy.count(c.proxyClass) ? rep.writtenAsProxy.at(c.proxyClass) : 0, 0);
    OdDwgReadReport readRep;
    OdDbDatabasePtr copy;
    ASSERT_NO_THROW(copy = odDwgReadDatabase(bytes.data(), bytes.size(), nullptr, &readRep));
    EXPECT_EQ(readRep.objectsDropped, 0);
    EXPECT_EQ(readRep.crcWarnings, 0);
    // Every entity of a class the report names is a proxy now; proxies of the source
    // that the report does not name are not written.
    const auto before = entityCounts(*src), after = entityCounts(*copy);
    int proxies = 0;
    for (const auto& [name, n] : rep.writtenAsProxy) {
      EXPECT_EQ(after.count(name) && name != "ACAD_PROXY_ENTITY" ? after.at(name) : 0, 0) << name;
      EXPECT_EQ(n, before.count(name) ? before.at(name) : 0) << name;
      proxies += n;
    }
    EXPECT_EQ(after.count("ACAD_PROXY_ENTITY") ? after.at("ACAD_PROXY_ENTITY") : 0, proxies);
    for (const auto& [name, n] : before)
      if (!rep.writtenAsProxy.count(name) && !rep.leftOut.count(name) && name != "ACAD_PROXY_ENTITY")
        EXPECT_EQ(after.count(name) ? after.at(name) : 0, n) << name;
    const auto want = drawn(*src), got = drawn(*copy);
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [name, prims] : want) EXPECT_TRUE(got.count(name) && got.at(name) == prims) << name;
    ++checked;
  }
  if (!checked) GTEST_SKIP() << "no fixtures with custom entities";
}
