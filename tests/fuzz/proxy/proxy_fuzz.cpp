// Any bytes as the proxy graphics of an entity: decoded, then drawn by the vectorizer
// in model space and inside a block, with layers and linetypes for the indices to name;
// what it draws recorded again must decode whole.
#include <cstddef>
#include <cstdint>

#include "OdGiProxyGraphics.h"
#include "OdGiProxyRecorder.h"
#include "OdGiVectorizer.h"

namespace {

struct Drawing {
  OdDbDatabasePtr db = OdDbDatabase::create();
  OdDbObjectId proxy, block;
  Drawing() {
    for (const char* name : {"WALL", "WINDOW"}) {
      auto l = OdDbLayerTableRecord::createObject();
      l->changeName(OdString(name));
      l->changeColor(OdCmColor::fromIndex(3));
      db->queryLayerTableId().openAs<OdDbLayerTable>(OdDb::kForWrite)->add(l);
    }
    auto lt = OdDbLinetypeTableRecord::createObject();
    lt->changeName(OdString("DASH"));
    std::vector<OdDbLinetypeDash> dashes(2);
    dashes[0].length = 1;
    dashes[1].length = -0.5;
    lt->changeDashes(dashes);
    lt->changePatternLength(1.5);
    db->queryLinetypeTableId().openAs<OdDbLinetypeTable>(OdDb::kForWrite)->add(lt);
    auto btr = OdDbBlockTableRecord::createObject();
    btr->changeName(OdString("B"));
    block = db->queryBlockTableId().openAs<OdDbBlockTable>(OdDb::kForWrite)->add(btr);
    auto p = OdDbProxyEntity::createObject();
    p->changeColor(OdCmColor::fromIndex(0));
    proxy = block.openAs<OdDbBlockTableRecord>(OdDb::kForWrite)->appendOdDbEntity(p);
    auto ref = OdDbBlockReference::createObject();
    ref->changeBlockTableRecord(block);
    ref->changeRotation(0.5);
    ref->changeColor(OdCmColor::fromIndex(5));
    db->queryModelSpaceId().openAs<OdDbBlockTableRecord>(OdDb::kForWrite)->appendOdDbEntity(ref);
  }
};

// The decoder on its own: arcs always run forward.
struct Sink : OdGiProxySink {
  void traits(const OdGiProxyTraits&) override {}
  void polyline(std::vector<OdGePoint3d>, bool) override {}
  void polygon(std::vector<std::vector<OdGePoint3d>>) override {}
  void arc(const OdGePoint3d&, const OdGeVector3d&, const OdGeVector3d&, double t0, double t1) override {
    if (!(t0 <= t1)) __builtin_trap();
  }
  void face(std::vector<OdGePoint3d>) override {}
  void text(const OdGiProxyText&) override {}
  void xline(const OdGePoint3d&, const OdGeVector3d&, bool) override {}
  void lwpolyline(const OdDbPolyline&, const OdGeMatrix3d&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Drawing d;
  Sink s;
  OdGiProxyDecodeOptions o;
  o.maxPoints = 200'000;
  odgiDecodeProxyGraphics(std::span<const std::uint8_t>(data, size), s, o);
  d.proxy.openAs<OdDbProxyEntity>(OdDb::kForWrite)->changeProxyGraphics(std::vector<std::uint8_t>(data, data + size));
  OdGiVectorizeOptions vo;
  vo.maxPrimitives = 200'000;
  OdGiVectorizer v(d.db.get(), nullptr, vo);
  v.vectorizeBlock(d.db->queryModelSpaceId());
  // What the proxy draws, recorded again, decodes whole with every command known.
  auto proxy = d.proxy.openAs<OdDbProxyEntity>(OdDb::kForRead);
  std::vector<std::uint8_t> again = odgiRecordProxyGraphics(d.db.get(), *proxy);
  OdGiProxyDecodeResult r = odgiDecodeProxyGraphics(again, s, o);
  if (!again.empty() && (r.truncated || r.unknown)) __builtin_trap();
  return 0;
}
