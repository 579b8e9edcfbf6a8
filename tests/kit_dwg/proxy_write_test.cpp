// Entities a version cannot hold as themselves are written as proxy entities that draw
// them: the copy reads back with the proxies the write report counts, and each layout
// draws what the source drew.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "ExHostAppServices.h"
#include "OdDbSymbolTable.h"
#include "OdDbEntity.h"
#include "OdDwgReader.h"
#include "OdDwgWriter.h"
#include "OdGiProxyRecorder.h"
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

// What a display list draws, as text: each primitive's kind, flags, colour, layer and
// lineweight, its points (arcs by five points along them; closed polylines end where
// they start), text by its runs.
std::string describe(const OdGiDisplayList& dl) {
  std::string s;
  char buf[160];
  auto point = [&](const OdGePoint3d& q) {
    std::snprintf(buf, sizeof buf, " %.6g,%.6g,%.6g", q.x + 0.0, q.y + 0.0, q.z + 0.0);
    s += buf;
  };
  for (const OdGiPrim& p : dl.prims) {
    const bool closed = p.kind == OdGiPrimKind::kPolyline && (p.flags & kPrimClosed);
    std::snprintf(buf, sizeof buf, "%d/%d/%08x/%d/%d:", int(p.kind), p.flags & ~(kPrimOddEven | kPrimClosed), p.color.v,
                  p.layer, p.lineweight);
    s += buf;
    if (p.kind == OdGiPrimKind::kArc) {
      const double* a = dl.doubles.data() + p.aux;
      const OdGePoint3d c(a[0], a[1], a[2]);
      const OdGeVector3d major(a[3], a[4], a[5]), minor(a[6], a[7], a[8]);
      for (int k = 0; k <= 4; ++k) {
        const double t = a[9] + (a[10] - a[9]) * k / 4;
        point(c + major * std::cos(t) + minor * std::sin(t));
      }
    } else if (p.kind == OdGiPrimKind::kText) {
      const OdGiTextRun& r = dl.texts[p.aux];
      point(r.origin);
      point(OdGePoint3d::kOrigin + r.xAxis);
      point(OdGePoint3d::kOrigin + r.yAxis);
      std::snprintf(buf, sizeof buf, " %s deco %d ", dl.fonts[r.font]->name().c_str(), r.decorations);
      s += buf;
      s += OdString(std::u16string(r.chars.begin(), r.chars.end())).toUtf8();
    } else {
      for (std::uint32_t i = 0; i < p.npts; ++i) point(dl.points[p.pts + i]);
      if (closed && p.npts) point(dl.points[p.pts]);
    }
    s += '\n';
  }
  return s;
}

// What each layout block draws.
std::map<std::string, std::string> drawn(OdDbDatabase& db) {
  std::map<std::string, std::string> out;
  OdGiVectorizer v(&db, nullptr);
  forEachBlock(db, [&](const OdDbObjectId& id, OdDbBlockTableRecord& b) {
    if (!b.queryName().startsWith(u"*")) return;
    const std::string name = b.queryName().toUtf8();
    if (name.rfind("*Model_Space", 0) != 0 && name.rfind("*Paper_Space", 0) != 0) return;
    out[name] = describe(*v.vectorizeBlock(id));
  });
  return out;
}

// Box fonts named after what was asked for, so that text compares by its fonts.
class NamedFonts : public OdGiFontResolver {
 public:
  OdGiFontPtr resolve(const OdGiFontSpec& spec) override {
    struct Named : OdGiBoxFont {
      std::string n;
      std::string name() const override { return n; }
    };
    auto f = std::make_shared<Named>();
    f->n = OdString(spec.fileName).toUtf8() + "|" + OdString(spec.bigFontName).toUtf8() + "|" + OdString(spec.typeface).toUtf8() +
           (spec.bold ? "|bold" : "") + (spec.italic ? "|italic" : "");
    return f;
  }
};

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
      // (Entities whose graphics draw nothing are left out.)
      const int leftOut = rep.leftOut.count(name) ? rep.leftOut.at(name) : 0;
      EXPECT_EQ(n + leftOut, before.count(name) ? before.at(name) : 0) << name;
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

// Graphics recorded from drawing an entity draw it again as it was: each kind of
// primitive the recorder writes (lines, filled areas, circular and elliptic arcs, points,
// endless lines, text with its fonts and decorations), with colours and layers.
TEST(DwgProxyWrite, RecordedGraphicsDrawTheEntityAgain) {
  OdDbDatabasePtr db = OdDbDatabase::create();
  auto table = db->queryLayerTableId().openAs<OdDbLayerTable>(OdDb::kForWrite);
  auto red = OdDbLayerTableRecord::createObject();
  red->changeName(OdString("red"));
  red->changeColor(OdCmColor::fromIndex(1));
  const OdDbObjectId redLayer = table->add(red);
  table.release();
  std::vector<OdSmartPtr<OdDbEntity>> entities;
  auto add = [&](OdSmartPtr<OdDbEntity> e) { entities.push_back(e); };
  {
    auto c = OdDbCircle::createObject();
    c->changeCenter({5, 5, 0});
    c->changeRadius(3);
    c->changeLayerId(redLayer);
    add(c);
    auto a = OdDbArc::createObject();
    a->changeCenter({1, 2, 0});
    a->changeRadius(4);
    a->changeStartAngle(0.3);
    a->changeEndAngle(2.5);
    a->changeColor(OdCmColor::fromRgb(10, 200, 30));
    add(a);
    auto el = OdDbEllipse::createObject();
    el->changeCenter({-3, 1, 0});
    el->changeMajorAxis({4, 1, 0});
    el->changeRadiusRatio(0.4);
    el->changeStartParam(0.5);
    el->changeEndParam(5);
    add(el);
    auto pl = OdDbPolyline::createObject();
    OdDbLwVertex a0, a1, a2;
    a0.point = OdGePoint2d(0, 0), a0.startWidth = a0.endWidth = 1;
    a1.point = OdGePoint2d(10, 0), a1.bulge = 1, a1.startWidth = a1.endWidth = 1;
    a2.point = OdGePoint2d(10, 10);
    pl->changeVertices({a0, a1, a2});
    pl->changeClosed(true);
    add(pl);
    auto pt = OdDbPoint::createObject();
    pt->changePosition({7, 7, 0});
    add(pt);
    auto xl = OdDbXline::createObject();
    xl->changeBasePoint({1, 1, 0});
    xl->changeUnitDir({0.6, 0.8, 0});
    add(xl);
    auto ray = OdDbRay::createObject();
    ray->changeBasePoint({2, 1, 0});
    ray->changeUnitDir({1, 0, 0});
    add(ray);
    auto t = OdDbText::createObject();
    t->changePosition({1, -5, 0});
    t->changeHeight(2);
    t->changeRotation(0.4);
    t->changeOblique(0.2);
    t->changeWidthFactor(0.8);
    t->changeTextString(OdString("%%uText%%u 3%%d"));
    add(t);
    auto m = OdDbMText::createObject();
    m->changeLocation({0, -10, 0});
    m->changeTextHeight(1.5);
    m->changeContents(OdString("{\\Farial|b1;Bold} \\Lunder\\l \\Ksplit\\k\\Pnext line"));
    add(m);
    auto ml = OdDbMLeader::createObject();
    ml->changeContentType(2);
    ml->changeTextContents(OdString("LEADER"));
    ml->changeTextHeight(2.5);
    ml->changeTextLocation({50, 20, 0});
    ml->changeEnableFrameText(true);
    OdDbMLeaderRoot root;
    root.connectionPoint = {30, 18, 0};
    root.direction = {1, 0, 0};
    OdDbMLeaderLine line;
    line.vertices = {{0, 0, 0}};
    root.lines.push_back(line);
    ml->changeLeaders({root});
    add(ml);
  }
  auto space = db->queryModelSpaceId().openAs<OdDbBlockTableRecord>(OdDb::kForWrite);
  for (auto& e : entities) space->appendOdDbEntity(e);
  NamedFonts fonts;
  OdGiVectorizer v(db.get(), &fonts);
  for (auto& e : entities) {
    SCOPED_TRACE(e->queryDxfName().toUtf8());
    std::vector<std::uint8_t> g = odgiRecordProxyGraphics(db.get(), *e, &fonts);
    ASSERT_FALSE(g.empty());
    auto proxy = OdDbProxyEntity::createObject();
    proxy->changeLayerId(e->queryLayerId());
    proxy->changeColor(e->queryColor());
    proxy->changeProxyGraphics(std::move(g));
    space->appendOdDbEntity(proxy);
    OdGiDisplayList want, got;
    v.vectorizeEntity(e.get(), want);
    v.vectorizeEntity(proxy.get(), got);
    ASSERT_FALSE(want.prims.empty());
    EXPECT_EQ(describe(got), describe(want));
  }
}

// Save As through the database: the host draws the entities the version cannot hold (as
// the program does with its fonts); without a host that draws, those without graphics of
// their own are left out.
TEST(DwgProxyWrite, SaveAsAsksTheHostToDrawWhatTheVersionCannotHold) {
  const auto path = drawing("dwg/2000/Leader.dwg");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixture " << path;
  struct DrawingHost : ExHostAppServices {
    int calls = 0;
    std::vector<std::uint8_t> recordProxyGraphics(OdDbDatabase& db, const OdDbEntity& e) override {
      ++calls;
      return odgiRecordProxyGraphics(&db, e);
    }
  } host;
  host.addRef();
  OdDbDatabasePtr src = host.readDrawingFile(OdString::fromUtf8(path.string()));
  const int multileaders = entityCounts(*src)["MULTILEADER"];
  ASSERT_GT(multileaders, 0);
  auto s = OdMemoryStream::createNew();
  src->writeToStream(s.get(), OdDb::kDwg, OdDb::vAC1015, false, 16);
  EXPECT_EQ(host.calls, multileaders);
  OdDbDatabasePtr copy = odDwgReadDatabase(s->buffer().data(), s->buffer().size());
  EXPECT_EQ(entityCounts(*copy)["ACAD_PROXY_ENTITY"], multileaders);
  EXPECT_EQ(entityCounts(*copy).count("MULTILEADER"), 0u);
  const auto want = drawn(*src), got = drawn(*copy);
  for (const auto& [name, prims] : want) EXPECT_TRUE(got.count(name) && got.at(name) == prims) << name;
}
