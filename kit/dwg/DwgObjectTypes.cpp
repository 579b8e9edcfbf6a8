#include "DwgObjectTypes.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "DwgObjectWriter.h"
#include "DwgTypes.h"
#include "OdDbDictionary.h"
#include "OdDbEntity.h"
#include "OdDbLayout.h"
#include "OdDbObjectTypes.h"
#include "OdDbSymbolTable.h"
#include "layouts/DwgBlockLayouts.h"
#include "layouts/DwgCurveLayouts.h"
#include "layouts/DwgDimStyleLayouts.h"
#include "layouts/DwgDimensionLayouts.h"
#include "layouts/DwgHatchLayouts.h"
#include "layouts/DwgImageLayouts.h"
#include "layouts/DwgInsertLayouts.h"
#include "layouts/DwgMLeaderLayouts.h"
#include "layouts/DwgMeshLayouts.h"
#include "layouts/DwgObjectLayouts.h"
#include "layouts/DwgPolylineLayouts.h"
#include "layouts/DwgSplineLayouts.h"
#include "layouts/DwgTableContentLayouts.h"
#include "layouts/DwgTableEntityLayouts.h"
#include "layouts/DwgTableLayouts.h"
#include "layouts/DwgTextLayouts.h"
#include "layouts/DwgUnderlayLayouts.h"
#include "layouts/DwgViewTableLayouts.h"
#include "layouts/DwgViewportLayouts.h"

namespace zdwg {
namespace {

// Reading: a new object filled from its layout; one without data; an owner of entities.
template <class T>
OdDbObjectPtr readLayout(DwgInFiler& f, DwgOwned&) {
  auto x = T::createObject();
  layout(f, *x);
  return x;
}
template <class T>
OdDbObjectPtr readEmpty(DwgInFiler&, DwgOwned&) {
  return T::createObject();
}
template <class T>
OdDbObjectPtr readOwner(DwgInFiler& f, DwgOwned& owned) {
  auto x = T::createObject();
  layout(f, *x, owned);
  return x;
}

// Writing.
template <class T>
void writeLayout(OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const DwgLazyData&) {
  layout(f, static_cast<T&>(o));
}
void writeNothing(OdDbObject&, DwgWriteContext&, DwgOutFiler&, const DwgLazyData&) {}

// The sequence an owner holds, as its layout takes it.
DwgOwned owned(DwgOutFiler& f, const std::vector<OdDbObjectId>& items, const OdDbObjectId& seqend) {
  DwgOwned o;
  o.items.reserve(items.size());
  // A block may own most of the drawing: the stubs its handles are read from are asked
  // for ahead.
  constexpr std::size_t kAhead = 64;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i + kAhead < items.size()) __builtin_prefetch(items[i + kAhead].stub());
    std::uint64_t h = f.handleOf(items[i]);
    if (h) o.items.push_back(h);
  }
  if (!o.items.empty()) {
    o.first = o.items.front();
    o.last = o.items.back();
  }
  o.seqend = f.handleOf(seqend);
  return o;
}
template <class T>
void writeReference(OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const DwgLazyData&) {
  auto& x = static_cast<T&>(o);
  DwgOwned w = owned(f, x.queryAttributeIds(), x.querySequenceEndId());
  layout(f, x, w);
}
template <class T>
void writePolyline(OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const DwgLazyData&) {
  auto& x = static_cast<T&>(o);
  DwgOwned w = owned(f, x.queryVertexIds(), x.querySequenceEndId());
  layout(f, x, w);
}

// A table without its cells (see dwgWritesTableCells) is written as a reference to the
// block that draws it.
void writeTable(OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const DwgLazyData&) {
  if (dwgWritesTableCells(o, f.version())) {
    if (f.v2010()) layoutTable2010(f, static_cast<OdDbTable&>(o));
    else layout(f, static_cast<OdDbTable&>(o), true);
    return;
  }
  DwgOwned none;
  layout(f, static_cast<OdDbBlockReference&>(o), none);
}
void writeMLeader(OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const DwgLazyData&) {
  layout(f, static_cast<OdDbMLeader&>(o), DwgMLeaderForm());
}
void writeBlockBegin(OdDbObject& o, DwgWriteContext& ctx, DwgOutFiler& f, const DwgLazyData&) {
  const OdDbObjectId owner = o.queryOwnerId();
  auto name = ctx.blockNames.find(owner.isNull() ? 0 : owner.queryHandle().value());
  OdString blockName = name == ctx.blockNames.end() ? OdString() : name->second;
  layout(f, static_cast<OdDbBlockBegin&>(o), blockName);
}
void writeDictionaryWithDefault(OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const DwgLazyData&) {
  auto& x = static_cast<OdDbDictionaryWithDefault&>(o);
  layout(f, x, &x);
}
void writeDictionary(OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const DwgLazyData&) {
  layout(f, static_cast<OdDbDictionary&>(o), nullptr);
}
void writeBlockRecord(OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const DwgLazyData&) {
  auto& x = static_cast<OdDbBlockTableRecord&>(o);
  DwgOwned w = owned(f, x.queryEntityIds(), OdDbObjectId());
  layout(f, x, w);
}
void writeLinetype(OdDbObject& o, DwgWriteContext& ctx, DwgOutFiler& f, const DwgLazyData&) {
  layout(f, static_cast<OdDbLinetypeTableRecord&>(o), ctx.codePage);
}
void writeXrecord(OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const DwgLazyData& data) {
  layout(f, static_cast<OdDbXrecord&>(o), data.get());
}
void writeMLeaderStyle(OdDbObject& o, DwgWriteContext& ctx, DwgOutFiler& f, const DwgLazyData&) {
  // The new form before 2010 where the extended data that marks it is written.
  const bool marked = !o.queryXDataFor(u"ACAD_MLEADERVER").empty() && ctx.appHandles.count(u"ACAD_MLEADERVER");
  layout(f, static_cast<OdDbMLeaderStyle&>(o), marked);
}

using A = DwgReadAs;
using V = DwgVer;
using ReadFn = decltype(DwgObjectType::read);
using WriteFn = decltype(DwgObjectType::write);

DwgVer dwgVerOf(OdDb::DwgVersion v) {
  return v >= OdDb::vAC1021 ? V::R2007 : v >= OdDb::vAC1018 ? V::R2004 : v >= OdDb::vAC1015 ? V::R2000
         : v >= OdDb::vAC1014 ? V::R14 : V::R13;
}

// The row of a database class: how files name it comes from the class's own row.
// Classes with a fixed number and a class record have the number from 2000 on (R14
// keeps them as classes).
template <class T>
DwgObjectType of(A readAs, ReadFn read, WriteFn write, std::uint8_t owns = 0) {
  const OdDbObjectType& c = odDbObjectType<T>();
  const V fixedFrom = !c.dwgType ? kNeverFixed : c.record ? V::R2000 : V::R13;
  return {&c, c.dwgType, c.dxf, c.record, c.app, c.entity, dwgVerOf(c.since), fixedFrom, owns, readAs, read, write};
}
// Read and written through its layout.
template <class T>
DwgObjectType layoutRow(A readAs = A::kLayout) {
  return of<T>(readAs, &readLayout<T>, &writeLayout<T>);
}
// A polyline owning its vertices, or a block reference owning its attributes.
template <class T>
DwgObjectType polyline() {
  return of<T>(A::kLayout, &readOwner<T>, &writePolyline<T>, 1);
}
template <class T>
DwgObjectType reference() {
  return of<T>(A::kLayout, &readOwner<T>, &writeReference<T>, 2);
}
// A number or name that is only read: the reader's own reading, or the layout of a class.
DwgObjectType readOnly(unsigned type, const char* dxf, bool entity, A readAs, V fixedFrom = V::R13,
                       ReadFn read = nullptr) {
  return {nullptr, type, dxf, nullptr, nullptr, entity, V::R13, fixedFrom, 0, readAs, read, nullptr};
}
// Kept in the file with a number but always written with a class record.
DwgObjectType alwaysNamed(DwgObjectType t) {
  t.fixedFrom = kNeverFixed;
  return t;
}

// Entities first, then objects; the read-only numbers and names last.
std::vector<DwgObjectType> makeRows() {
  return {
      layoutRow<OdDbAttribute>(),
      layoutRow<OdDbAttributeDefinition>(),
      layoutRow<OdDbText>(),
      of<OdDbSequenceEnd>(A::kLayout, &readEmpty<OdDbSequenceEnd>, &writeNothing),
      // Written with a class record when with its cells, else as a block reference (see dwgTypeOf).
      of<OdDbTable>(A::kTable, nullptr, &writeTable),
      reference<OdDbMInsertBlock>(),
      reference<OdDbBlockReference>(),
      layoutRow<OdDbFaceRecord>(),
      layoutRow<OdDb2dVertex>(),
      layoutRow<OdDb3dPolylineVertex>(),
      layoutRow<OdDbPolygonMeshVertex>(),
      layoutRow<OdDbPolyFaceMeshVertex>(),
      polyline<OdDb2dPolyline>(),
      polyline<OdDb3dPolyline>(),
      polyline<OdDbPolyFaceMesh>(),
      polyline<OdDbPolygonMesh>(),
      layoutRow<OdDbArc>(),
      layoutRow<OdDbCircle>(),
      layoutRow<OdDbLine>(),
      layoutRow<OdDbOrdinateDimension>(),
      layoutRow<OdDbRotatedDimension>(),
      layoutRow<OdDbAlignedDimension>(),
      layoutRow<OdDb3PointAngularDimension>(),
      layoutRow<OdDb2LineAngularDimension>(),
      layoutRow<OdDbRadialDimension>(),
      layoutRow<OdDbDiametricDimension>(),
      layoutRow<OdDbArcDimension>(),
      layoutRow<OdDbRadialDimensionLarge>(),
      layoutRow<OdDbPoint>(),
      layoutRow<OdDbFace>(),
      layoutRow<OdDbSolid>(),
      layoutRow<OdDbTrace>(),
      layoutRow<OdDbShape>(),
      layoutRow<OdDbViewport>(),
      layoutRow<OdDbEllipse>(),
      layoutRow<OdDbSpline>(),
      layoutRow<OdDbRegion>(),
      layoutRow<OdDb3dSolid>(),
      layoutRow<OdDbBody>(),
      layoutRow<OdDbRay>(),
      layoutRow<OdDbXline>(),
      layoutRow<OdDbMText>(),
      layoutRow<OdDbLeader>(),
      layoutRow<OdDbFcf>(),
      layoutRow<OdDbMline>(),
      layoutRow<OdDbOle2Frame>(),
      layoutRow<OdDbPolyline>(),
      layoutRow<OdDbHatch>(),
      layoutRow<OdDbWipeout>(),
      layoutRow<OdDbRasterImage>(),
      // Underlays whose data does not fit the layout are kept as read rather than lost.
      layoutRow<OdDbPdfReference>(A::kLayoutOrOpaque),
      layoutRow<OdDbDwfReference>(A::kLayoutOrOpaque),
      layoutRow<OdDbDgnReference>(A::kLayoutOrOpaque),
      layoutRow<OdDbSubDMesh>(),
      // Multileaders came with 2007: earlier versions leave them out.
      of<OdDbMLeader>(A::kMLeader, nullptr, &writeMLeader),

      of<OdDbBlockBegin>(A::kBlockBegin, nullptr, &writeBlockBegin),
      of<OdDbBlockEnd>(A::kBlockEnd, nullptr, &writeNothing),
      of<OdDbDictionaryWithDefault>(A::kDictionaryWithDefault, nullptr, &writeDictionaryWithDefault),
      of<OdDbDictionary>(A::kDictionary, nullptr, &writeDictionary),
      // A table's control object: the writer lists its records itself.
      of<OdDbBlockTable>(A::kControl, nullptr, nullptr),
      of<OdDbLayerTable>(A::kControl, nullptr, nullptr),
      of<OdDbTextStyleTable>(A::kControl, nullptr, nullptr),
      of<OdDbLinetypeTable>(A::kControl, nullptr, nullptr),
      of<OdDbViewTable>(A::kControl, nullptr, nullptr),
      of<OdDbUCSTable>(A::kControl, nullptr, nullptr),
      of<OdDbViewportTable>(A::kControl, nullptr, nullptr),
      of<OdDbRegAppTable>(A::kControl, nullptr, nullptr),
      of<OdDbDimStyleTable>(A::kControl, nullptr, nullptr),
      of<OdDbBlockTableRecord>(A::kBlockRecord, nullptr, &writeBlockRecord),
      of<OdDbLayerTableRecord>(A::kLayer, nullptr, &writeLayout<OdDbLayerTableRecord>),
      layoutRow<OdDbTextStyleTableRecord>(),
      of<OdDbLinetypeTableRecord>(A::kLinetype, nullptr, &writeLinetype),
      layoutRow<OdDbViewTableRecord>(),
      layoutRow<OdDbUCSTableRecord>(),
      layoutRow<OdDbViewportTableRecord>(),
      of<OdDbRegAppTableRecord>(A::kAppId, nullptr, &writeLayout<OdDbRegAppTableRecord>),
      layoutRow<OdDbDimStyleTableRecord>(),
      layoutRow<OdDbGroup>(),
      layoutRow<OdDbMlineStyle>(),
      of<OdDbXrecord>(A::kXrecord, nullptr, &writeXrecord),
      alwaysNamed(of<OdDbPlaceHolder>(A::kLayout, &readEmpty<OdDbPlaceHolder>, &writeNothing)),
      alwaysNamed(layoutRow<OdDbLayout>()),
      layoutRow<OdDbPlotSettings>(),
      of<OdDbRasterImageDefReactor>(A::kImageDefReactor, nullptr, &writeLayout<OdDbRasterImageDefReactor>),
      layoutRow<OdDbRasterImageDef>(),
      layoutRow<OdDbRasterVariables>(),
      layoutRow<OdDbPdfDefinition>(A::kLayoutOrOpaque),
      layoutRow<OdDbDwfDefinition>(A::kLayoutOrOpaque),
      layoutRow<OdDbDgnDefinition>(A::kLayoutOrOpaque),
      layoutRow<OdDbSortentsTable>(),
      layoutRow<OdDbDictionaryVar>(),
      // Multileader styles came with 2007; earlier files keep theirs as read (see rawOf).
      of<OdDbMLeaderStyle>(A::kMLeaderStyle, nullptr, &writeMLeaderStyle),

      // Read only: older numbers and names, proxies (written by the writer's own plan), and
      // viewport entity headers (no counterpart in the database).
      readOnly(T_OLEFRAME, "OLEFRAME", true, A::kLayout, V::R13, &readLayout<OdDbOle2Frame>),
      readOnly(0, "DICTIONARYWDFLT", false, A::kDictionaryWithDefault, kNeverFixed),
      readOnly(T_PROXYENTITY, odDbObjectType<OdDbProxyEntity>().dxf, false, A::kProxy, kNeverFixed),
      readOnly(T_PROXYOBJECT, "ACAD_PROXY_OBJECT", false, A::kProxy, kNeverFixed),
      readOnly(T_VPENTCTRL, "VPORT_ENTITY_HEADER", false, A::kControl),
      readOnly(T_VPENTHDR, "VPORT_ENTITY_HEADER", false, A::kNothing),
  };
}

// Rows by number, by class name and by database class, made once.
struct Index {
  std::vector<DwgObjectType> rows = makeRows();
  std::array<const DwgObjectType*, 500> byNumber{};
  std::unordered_map<std::string_view, const DwgObjectType*> byName;
  std::vector<const DwgObjectType*> byClass;  // by the place of the class's row among the database's
  Index() : byClass(static_cast<std::size_t>(odDbObjectTypesEnd() - odDbObjectTypesBegin())) {
    for (const DwgObjectType& t : rows) {
      if (t.fixed && t.fixed < byNumber.size() && !byNumber[t.fixed]) byNumber[t.fixed] = &t;
      // Class records name the classes stored without a fixed number in some version.
      if (!t.fixed || t.fixedFrom != V::R13) byName.emplace(t.dxf, &t);
      if (t.cls) byClass[static_cast<std::size_t>(t.cls - odDbObjectTypesBegin())] = &t;
    }
  }
};
const Index& index() {
  static const Index i;
  return i;
}

}  // namespace

const DwgObjectType* dwgObjectTypeOf(unsigned fixed) {
  return fixed < index().byNumber.size() ? index().byNumber[fixed] : nullptr;
}

const DwgObjectType* dwgObjectTypeNamed(std::string_view dxf) {
  const auto& byName = index().byName;
  auto it = byName.find(dxf);
  return it == byName.end() ? nullptr : it->second;
}

const DwgObjectType* dwgObjectTypeWriting(const OdDbObject& obj) {
  const OdDbObjectType* c = odDbObjectTypeOf(obj);
  return c ? index().byClass[static_cast<std::size_t>(c - odDbObjectTypesBegin())] : nullptr;
}

}  // namespace zdwg
