#include "DwgObjectTypes.h"

#include <array>
#include <string>
#include <unordered_map>

#include "DwgObjectWriter.h"
#include "DwgTypes.h"
#include "OdDbDictionary.h"
#include "OdDbEntity.h"
#include "OdDbLayout.h"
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

template <class T>
bool fits(const OdDbObject& o) {
  return dynamic_cast<const T*>(&o) != nullptr;
}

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
constexpr const char* kDbx = "ObjectDBX Classes";

// A class stored with a fixed type number in every version, read and written through its layout.
template <class T>
constexpr DwgObjectType fixed(unsigned type, const char* dxf, bool entity) {
  return {type, dxf, nullptr, nullptr, entity, V::R13, V::R13, 0, A::kLayout, &fits<T>, &readLayout<T>, &writeLayout<T>};
}
// A class stored with a class record.
template <class T>
constexpr DwgObjectType named(const char* dxf, const char* cpp, bool entity, const char* app = kDbx, V since = V::R13,
                              A readAs = A::kLayout) {
  return {0, dxf, cpp, app, entity, since, kNeverFixed, 0, readAs, &fits<T>, &readLayout<T>, &writeLayout<T>};
}
// A polyline owning its vertices, or a block reference owning its attributes.
template <class T>
constexpr DwgObjectType polyline(unsigned type) {
  return {type, "POLYLINE", nullptr, nullptr, true, V::R13, V::R13, 1, A::kLayout, &fits<T>, &readOwner<T>, &writePolyline<T>};
}
template <class T>
constexpr DwgObjectType reference(unsigned type, const char* dxf) {
  return {type, dxf, nullptr, nullptr, true, V::R13, V::R13, 2, A::kLayout, &fits<T>, &readOwner<T>, &writeReference<T>};
}
// A table's records and their control objects.
template <class T>
constexpr DwgObjectType control(unsigned type, const char* dxf) {
  return {type, dxf, nullptr, nullptr, false, V::R13, V::R13, 0, A::kControl, &fits<T>, nullptr, nullptr};
}
// A number or name that is only read: the reader's own reading, or the layout of T.
constexpr DwgObjectType readOnly(unsigned type, const char* dxf, A readAs, V fixedFrom = V::R13) {
  return {type, dxf, nullptr, nullptr, false, V::R13, fixedFrom, 0, readAs, nullptr, nullptr, nullptr};
}

// Entities first, then objects; in each the most derived classes come before their bases.
const DwgObjectType kTypes[] = {
    fixed<OdDbAttribute>(T_ATTRIB, "ATTRIB", true),
    fixed<OdDbAttributeDefinition>(T_ATTDEF, "ATTDEF", true),
    fixed<OdDbText>(T_TEXT, "TEXT", true),
    {T_SEQEND, "SEQEND", nullptr, nullptr, true, V::R13, V::R13, 0, A::kLayout, &fits<OdDbSequenceEnd>,
     &readEmpty<OdDbSequenceEnd>, &writeNothing},
    // Written with a class record when with its cells, else as a block reference (see dwgTypeOf).
    {0, "ACAD_TABLE", "AcDbTable", kDbx, true, V::R13, kNeverFixed, 0, A::kTable, &fits<OdDbTable>, nullptr, &writeTable},
    reference<OdDbMInsertBlock>(T_MINSERT, "INSERT"),
    reference<OdDbBlockReference>(T_INSERT, "INSERT"),
    fixed<OdDbFaceRecord>(T_VERTEXPFACEFACE, "VERTEX", true),
    fixed<OdDb2dVertex>(T_VERTEX2D, "VERTEX", true),
    fixed<OdDb3dPolylineVertex>(T_VERTEX3D, "VERTEX", true),
    fixed<OdDbPolygonMeshVertex>(T_VERTEXMESH, "VERTEX", true),
    fixed<OdDbPolyFaceMeshVertex>(T_VERTEXPFACE, "VERTEX", true),
    polyline<OdDb2dPolyline>(T_POLYLINE2D),
    polyline<OdDb3dPolyline>(T_POLYLINE3D),
    polyline<OdDbPolyFaceMesh>(T_POLYLINEPFACE),
    polyline<OdDbPolygonMesh>(T_POLYLINEMESH),
    fixed<OdDbArc>(T_ARC, "ARC", true),
    fixed<OdDbCircle>(T_CIRCLE, "CIRCLE", true),
    fixed<OdDbLine>(T_LINE, "LINE", true),
    fixed<OdDbOrdinateDimension>(T_DIMORD, "DIMENSION", true),
    fixed<OdDbRotatedDimension>(T_DIMLIN, "DIMENSION", true),
    fixed<OdDbAlignedDimension>(T_DIMALIGN, "DIMENSION", true),
    fixed<OdDb3PointAngularDimension>(T_DIMANG3P, "DIMENSION", true),
    fixed<OdDb2LineAngularDimension>(T_DIMANG2L, "DIMENSION", true),
    fixed<OdDbRadialDimension>(T_DIMRAD, "DIMENSION", true),
    fixed<OdDbDiametricDimension>(T_DIMDIA, "DIMENSION", true),
    named<OdDbArcDimension>("ARC_DIMENSION", "AcDbArcDimension", true),
    named<OdDbRadialDimensionLarge>("LARGE_RADIAL_DIMENSION", "AcDbRadialDimensionLarge", true),
    fixed<OdDbPoint>(T_POINT, "POINT", true),
    fixed<OdDbFace>(T_3DFACE, "3DFACE", true),
    fixed<OdDbSolid>(T_SOLID, "SOLID", true),
    fixed<OdDbTrace>(T_TRACE, "TRACE", true),
    fixed<OdDbShape>(T_SHAPE, "SHAPE", true),
    fixed<OdDbViewport>(T_VIEWPORT, "VIEWPORT", true),
    fixed<OdDbEllipse>(T_ELLIPSE, "ELLIPSE", true),
    fixed<OdDbSpline>(T_SPLINE, "SPLINE", true),
    fixed<OdDbRegion>(T_REGION, "REGION", true),
    fixed<OdDb3dSolid>(T_3DSOLID, "3DSOLID", true),
    fixed<OdDbBody>(T_BODY, "BODY", true),
    fixed<OdDbRay>(T_RAY, "RAY", true),
    fixed<OdDbXline>(T_XLINE, "XLINE", true),
    fixed<OdDbMText>(T_MTEXT, "MTEXT", true),
    fixed<OdDbLeader>(T_LEADER, "LEADER", true),
    fixed<OdDbFcf>(T_TOLERANCE, "TOLERANCE", true),
    fixed<OdDbMline>(T_MLINE, "MLINE", true),
    fixed<OdDbOle2Frame>(T_OLE2FRAME, "OLE2FRAME", true),
    // R14 keeps these as classes.
    {T_LWPOLYLINE, "LWPOLYLINE", "AcDbPolyline", kDbx, true, V::R13, V::R2000, 0, A::kLayout, &fits<OdDbPolyline>,
     &readLayout<OdDbPolyline>, &writeLayout<OdDbPolyline>},
    {T_HATCH, "HATCH", "AcDbHatch", kDbx, true, V::R13, V::R2000, 0, A::kLayout, &fits<OdDbHatch>,
     &readLayout<OdDbHatch>, &writeLayout<OdDbHatch>},
    named<OdDbWipeout>("WIPEOUT", "AcDbWipeout", true, "WipeOut"),
    named<OdDbRasterImage>("IMAGE", "AcDbRasterImage", true, "ISM"),
    // Underlays whose data does not fit the layout are kept as read rather than lost.
    named<OdDbPdfReference>("PDFUNDERLAY", "AcDbPdfReference", true, kDbx, V::R13, A::kLayoutOrOpaque),
    named<OdDbDwfReference>("DWFUNDERLAY", "AcDbDwfReference", true, kDbx, V::R13, A::kLayoutOrOpaque),
    named<OdDbDgnReference>("DGNUNDERLAY", "AcDbDgnReference", true, kDbx, V::R13, A::kLayoutOrOpaque),
    // Meshes came with 2010; real 2004 files written by later programs hold them too.
    named<OdDbSubDMesh>("MESH", "AcDbSubDMesh", true, kDbx, V::R2004),
    // Multileaders came with 2007: earlier versions leave them out.
    {0, "MULTILEADER", "AcDbMLeader", kDbx, true, V::R2007, kNeverFixed, 0, A::kMLeader, &fits<OdDbMLeader>, nullptr,
     &writeMLeader},

    {T_BLOCK, "BLOCK", nullptr, nullptr, true, V::R13, V::R13, 0, A::kBlockBegin, &fits<OdDbBlockBegin>, nullptr,
     &writeBlockBegin},
    {T_ENDBLK, "ENDBLK", nullptr, nullptr, true, V::R13, V::R13, 0, A::kBlockEnd, &fits<OdDbBlockEnd>, nullptr,
     &writeNothing},
    {0, "ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", kDbx, false, V::R13, kNeverFixed, 0,
     A::kDictionaryWithDefault, &fits<OdDbDictionaryWithDefault>, nullptr, &writeDictionaryWithDefault},
    {T_DICTIONARY, "DICTIONARY", nullptr, nullptr, false, V::R13, V::R13, 0, A::kDictionary, &fits<OdDbDictionary>,
     nullptr, &writeDictionary},
    control<OdDbBlockTable>(T_BLOCKCTRL, "BLOCK_RECORD"),
    control<OdDbLayerTable>(T_LAYERCTRL, "LAYER"),
    control<OdDbTextStyleTable>(T_STYLECTRL, "STYLE"),
    control<OdDbLinetypeTable>(T_LTYPECTRL, "LTYPE"),
    control<OdDbViewTable>(T_VIEWCTRL, "VIEW"),
    control<OdDbUCSTable>(T_UCSCTRL, "UCS"),
    control<OdDbViewportTable>(T_VPORTCTRL, "VPORT"),
    control<OdDbRegAppTable>(T_APPIDCTRL, "APPID"),
    control<OdDbDimStyleTable>(T_DIMSTYLECTRL, "DIMSTYLE"),
    {T_BLOCKHDR, "BLOCK_RECORD", nullptr, nullptr, false, V::R13, V::R13, 0, A::kBlockRecord,
     &fits<OdDbBlockTableRecord>, nullptr, &writeBlockRecord},
    {T_LAYER, "LAYER", nullptr, nullptr, false, V::R13, V::R13, 0, A::kLayer, &fits<OdDbLayerTableRecord>, nullptr,
     &writeLayout<OdDbLayerTableRecord>},
    fixed<OdDbTextStyleTableRecord>(T_STYLE, "STYLE", false),
    {T_LTYPE, "LTYPE", nullptr, nullptr, false, V::R13, V::R13, 0, A::kLinetype, &fits<OdDbLinetypeTableRecord>,
     nullptr, &writeLinetype},
    fixed<OdDbViewTableRecord>(T_VIEW, "VIEW", false),
    fixed<OdDbUCSTableRecord>(T_UCS, "UCS", false),
    fixed<OdDbViewportTableRecord>(T_VPORT, "VPORT", false),
    {T_APPID, "APPID", nullptr, nullptr, false, V::R13, V::R13, 0, A::kAppId, &fits<OdDbRegAppTableRecord>, nullptr,
     &writeLayout<OdDbRegAppTableRecord>},
    fixed<OdDbDimStyleTableRecord>(T_DIMSTYLE, "DIMSTYLE", false),
    fixed<OdDbGroup>(T_GROUP, "GROUP", false),
    fixed<OdDbMlineStyle>(T_MLINESTYLE, "MLINESTYLE", false),
    {T_XRECORD, "XRECORD", "AcDbXrecord", kDbx, false, V::R13, V::R2000, 0, A::kXrecord, &fits<OdDbXrecord>, nullptr,
     &writeXrecord},
    {T_PLACEHOLDER, "ACDBPLACEHOLDER", "AcDbPlaceHolder", kDbx, false, V::R13, kNeverFixed, 0, A::kLayout,
     &fits<OdDbPlaceHolder>, &readEmpty<OdDbPlaceHolder>, &writeNothing},
    {T_LAYOUT, "LAYOUT", "AcDbLayout", kDbx, false, V::R13, kNeverFixed, 0, A::kLayout, &fits<OdDbLayout>,
     &readLayout<OdDbLayout>, &writeLayout<OdDbLayout>},
    named<OdDbPlotSettings>("PLOTSETTINGS", "AcDbPlotSettings", false),
    {0, "IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", false, V::R13, kNeverFixed, 0, A::kImageDefReactor,
     &fits<OdDbRasterImageDefReactor>, nullptr, &writeLayout<OdDbRasterImageDefReactor>},
    named<OdDbRasterImageDef>("IMAGEDEF", "AcDbRasterImageDef", false, "ISM"),
    named<OdDbRasterVariables>("RASTERVARIABLES", "AcDbRasterVariables", false, "ISM"),
    named<OdDbPdfDefinition>("PDFDEFINITION", "AcDbPdfDefinition", false, kDbx, V::R13, A::kLayoutOrOpaque),
    named<OdDbDwfDefinition>("DWFDEFINITION", "AcDbDwfDefinition", false, kDbx, V::R13, A::kLayoutOrOpaque),
    named<OdDbDgnDefinition>("DGNDEFINITION", "AcDbDgnDefinition", false, kDbx, V::R13, A::kLayoutOrOpaque),
    named<OdDbSortentsTable>("SORTENTSTABLE", "AcDbSortentsTable", false),
    named<OdDbDictionaryVar>("DICTIONARYVAR", "AcDbDictionaryVar", false),
    // Multileader styles came with 2007; earlier files keep theirs as read (see rawOf).
    {0, "MLEADERSTYLE", "AcDbMLeaderStyle", kDbx, false, V::R2007, kNeverFixed, 0, A::kMLeaderStyle,
     &fits<OdDbMLeaderStyle>, nullptr, &writeMLeaderStyle},

    // Read only: older numbers and names, proxies (written by the writer's own plan), and
    // viewport entity headers (no counterpart in the database).
    {T_OLEFRAME, "OLEFRAME", nullptr, nullptr, true, V::R13, V::R13, 0, A::kLayout, nullptr,
     &readLayout<OdDbOle2Frame>, nullptr},
    readOnly(0, "DICTIONARYWDFLT", A::kDictionaryWithDefault, kNeverFixed),
    readOnly(T_PROXYENTITY, "ACAD_PROXY_ENTITY", A::kProxy, kNeverFixed),
    readOnly(T_PROXYOBJECT, "ACAD_PROXY_OBJECT", A::kProxy, kNeverFixed),
    readOnly(T_VPENTCTRL, "VPORT_ENTITY_HEADER", A::kControl),
    readOnly(T_VPENTHDR, "VPORT_ENTITY_HEADER", A::kNothing),
};

// Rows by number and by class name, made once.
struct Index {
  std::array<const DwgObjectType*, 500> byNumber{};
  std::unordered_map<std::string_view, const DwgObjectType*> byName;
  Index() {
    for (const DwgObjectType& t : kTypes) {
      if (t.fixed && t.fixed < byNumber.size() && !byNumber[t.fixed]) byNumber[t.fixed] = &t;
      // Class records name the classes stored without a fixed number in some version.
      if (!t.fixed || t.fixedFrom != V::R13) byName.emplace(t.dxf, &t);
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
  for (const DwgObjectType& t : kTypes)
    if (t.fits && t.fits(obj)) return &t;
  return nullptr;
}

}  // namespace zdwg
