#include "DwgObjectWriter.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <typeindex>
#include <unordered_map>

#include "DwgDataItems.h"
#include "DwgTypes.h"
#include "OdDbDictionary.h"
#include "OdDbEntity.h"
#include "OdDbLayout.h"
#include "OdDbLegacyViewport.h"
#include "OdDbSymbolTable.h"
#include "layouts/DwgMLeaderLayouts.h"
#include "layouts/DwgMeshLayouts.h"
#include "layouts/DwgBlockLayouts.h"
#include "layouts/DwgCurveLayouts.h"
#include "layouts/DwgDimStyleLayouts.h"
#include "layouts/DwgDimensionLayouts.h"
#include "layouts/DwgHatchLayouts.h"
#include "layouts/DwgImageLayouts.h"
#include "layouts/DwgInsertLayouts.h"
#include "layouts/DwgObjectLayouts.h"
#include "layouts/DwgPolylineLayouts.h"
#include "layouts/DwgProxyLayouts.h"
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

// A few classes make up most drawings, interleaved: a small table by the address of the
// class's type_info answers them without hashing; a map behind it holds every class.
constexpr std::size_t kRecentTypes = 16;
inline std::size_t recentSlot(const void* type) { return (reinterpret_cast<std::uintptr_t>(type) >> 4) % kRecentTypes; }

template <class T>
const T* as(const OdDbObject& o) {
  return dynamic_cast<const T*>(&o);
}

DwgTypeInfo fixedType(unsigned t, bool entity) {
  DwgTypeInfo i;
  i.fixed = t;
  i.entity = entity;
  return i;
}
DwgTypeInfo classType(const char* dxf, const char* cpp, bool entity, const char* app = "ObjectDBX Classes") {
  DwgTypeInfo i;
  i.className = dxf;
  i.cppName = cpp;
  i.appName = app;
  i.entity = entity;
  return i;
}

DwgTypeInfo entityType(const OdDbObject& o, DwgVer ver) {
  const bool r14 = ver <= DwgVer::R14;
  if (as<OdDbAttribute>(o)) return fixedType(T_ATTRIB, true);
  if (as<OdDbAttributeDefinition>(o)) return fixedType(T_ATTDEF, true);
  if (as<OdDbText>(o)) return fixedType(T_TEXT, true);
  if (as<OdDbSequenceEnd>(o)) return fixedType(T_SEQEND, true);
  // A table without its cells (see dwgWritesTableCells) is written as a reference to the
  // block that draws it.
  if (as<OdDbTable>(o)) return fixedType(T_INSERT, true);
  if (as<OdDbMInsertBlock>(o)) return fixedType(T_MINSERT, true);
  if (as<OdDbBlockReference>(o)) return fixedType(T_INSERT, true);
  if (as<OdDbFaceRecord>(o)) return fixedType(T_VERTEXPFACEFACE, true);
  if (as<OdDb2dVertex>(o)) return fixedType(T_VERTEX2D, true);
  if (as<OdDb3dPolylineVertex>(o)) return fixedType(T_VERTEX3D, true);
  if (as<OdDbPolygonMeshVertex>(o)) return fixedType(T_VERTEXMESH, true);
  if (as<OdDbPolyFaceMeshVertex>(o)) return fixedType(T_VERTEXPFACE, true);
  if (as<OdDb2dPolyline>(o)) return fixedType(T_POLYLINE2D, true);
  if (as<OdDb3dPolyline>(o)) return fixedType(T_POLYLINE3D, true);
  if (as<OdDbPolyFaceMesh>(o)) return fixedType(T_POLYLINEPFACE, true);
  if (as<OdDbPolygonMesh>(o)) return fixedType(T_POLYLINEMESH, true);
  if (as<OdDbArc>(o)) return fixedType(T_ARC, true);
  if (as<OdDbCircle>(o)) return fixedType(T_CIRCLE, true);
  if (as<OdDbLine>(o)) return fixedType(T_LINE, true);
  if (as<OdDbOrdinateDimension>(o)) return fixedType(T_DIMORD, true);
  if (as<OdDbRotatedDimension>(o)) return fixedType(T_DIMLIN, true);
  if (as<OdDbAlignedDimension>(o)) return fixedType(T_DIMALIGN, true);
  if (as<OdDb3PointAngularDimension>(o)) return fixedType(T_DIMANG3P, true);
  if (as<OdDb2LineAngularDimension>(o)) return fixedType(T_DIMANG2L, true);
  if (as<OdDbRadialDimension>(o)) return fixedType(T_DIMRAD, true);
  if (as<OdDbDiametricDimension>(o)) return fixedType(T_DIMDIA, true);
  if (as<OdDbArcDimension>(o)) return classType("ARC_DIMENSION", "AcDbArcDimension", true);
  if (as<OdDbRadialDimensionLarge>(o)) return classType("LARGE_RADIAL_DIMENSION", "AcDbRadialDimensionLarge", true);
  if (as<OdDbPoint>(o)) return fixedType(T_POINT, true);
  if (as<OdDbFace>(o)) return fixedType(T_3DFACE, true);
  if (as<OdDbSolid>(o)) return fixedType(T_SOLID, true);
  if (as<OdDbTrace>(o)) return fixedType(T_TRACE, true);
  if (as<OdDbShape>(o)) return fixedType(T_SHAPE, true);
  if (as<OdDbViewport>(o)) return fixedType(T_VIEWPORT, true);
  if (as<OdDbEllipse>(o)) return fixedType(T_ELLIPSE, true);
  if (as<OdDbSpline>(o)) return fixedType(T_SPLINE, true);
  if (as<OdDbRegion>(o)) return fixedType(T_REGION, true);
  if (as<OdDb3dSolid>(o)) return fixedType(T_3DSOLID, true);
  if (as<OdDbBody>(o)) return fixedType(T_BODY, true);
  if (as<OdDbRay>(o)) return fixedType(T_RAY, true);
  if (as<OdDbXline>(o)) return fixedType(T_XLINE, true);
  if (as<OdDbMText>(o)) return fixedType(T_MTEXT, true);
  if (as<OdDbLeader>(o)) return fixedType(T_LEADER, true);
  if (as<OdDbFcf>(o)) return fixedType(T_TOLERANCE, true);
  if (as<OdDbMline>(o)) return fixedType(T_MLINE, true);
  if (as<OdDbOle2Frame>(o)) return fixedType(T_OLE2FRAME, true);
  if (as<OdDbPolyline>(o)) return r14 ? classType("LWPOLYLINE", "AcDbPolyline", true) : fixedType(T_LWPOLYLINE, true);
  if (as<OdDbHatch>(o)) return r14 ? classType("HATCH", "AcDbHatch", true) : fixedType(T_HATCH, true);
  if (as<OdDbWipeout>(o)) return classType("WIPEOUT", "AcDbWipeout", true, "WipeOut");
  if (as<OdDbRasterImage>(o)) return classType("IMAGE", "AcDbRasterImage", true, "ISM");
  if (as<OdDbPdfReference>(o)) return classType("PDFUNDERLAY", "AcDbPdfReference", true);
  if (as<OdDbDwfReference>(o)) return classType("DWFUNDERLAY", "AcDbDwfReference", true);
  if (as<OdDbDgnReference>(o)) return classType("DGNUNDERLAY", "AcDbDgnReference", true);
  // Meshes came with 2010; real 2004 files written by later programs hold them too.
  if (as<OdDbSubDMesh>(o)) return ver >= DwgVer::R2004 ? classType("MESH", "AcDbSubDMesh", true) : DwgTypeInfo();
  // Multileaders came with 2007: earlier versions leave them out.
  if (as<OdDbMLeader>(o)) return ver >= DwgVer::R2007 ? classType("MULTILEADER", "AcDbMLeader", true) : DwgTypeInfo();
  return DwgTypeInfo();  // proxies and unknown entities: see dwgEncodeObject
}

DwgTypeInfo objectType(const OdDbObject& o, DwgVer ver) {
  const bool r14 = ver <= DwgVer::R14;
  if (as<OdDbBlockBegin>(o)) return fixedType(T_BLOCK, true);
  if (as<OdDbBlockEnd>(o)) return fixedType(T_ENDBLK, true);
  if (as<OdDbDictionaryWithDefault>(o)) return classType("ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", false);
  if (as<OdDbDictionary>(o)) return fixedType(T_DICTIONARY, false);
  if (as<OdDbBlockTable>(o)) return fixedType(T_BLOCKCTRL, false);
  if (as<OdDbLayerTable>(o)) return fixedType(T_LAYERCTRL, false);
  if (as<OdDbTextStyleTable>(o)) return fixedType(T_STYLECTRL, false);
  if (as<OdDbLinetypeTable>(o)) return fixedType(T_LTYPECTRL, false);
  if (as<OdDbViewTable>(o)) return fixedType(T_VIEWCTRL, false);
  if (as<OdDbUCSTable>(o)) return fixedType(T_UCSCTRL, false);
  if (as<OdDbViewportTable>(o)) return fixedType(T_VPORTCTRL, false);
  if (as<OdDbRegAppTable>(o)) return fixedType(T_APPIDCTRL, false);
  if (as<OdDbDimStyleTable>(o)) return fixedType(T_DIMSTYLECTRL, false);
  if (as<OdDbBlockTableRecord>(o)) return fixedType(T_BLOCKHDR, false);
  if (as<OdDbLayerTableRecord>(o)) return fixedType(T_LAYER, false);
  if (as<OdDbTextStyleTableRecord>(o)) return fixedType(T_STYLE, false);
  if (as<OdDbLinetypeTableRecord>(o)) return fixedType(T_LTYPE, false);
  if (as<OdDbViewTableRecord>(o)) return fixedType(T_VIEW, false);
  if (as<OdDbUCSTableRecord>(o)) return fixedType(T_UCS, false);
  if (as<OdDbViewportTableRecord>(o)) return fixedType(T_VPORT, false);
  if (as<OdDbRegAppTableRecord>(o)) return fixedType(T_APPID, false);
  if (as<OdDbDimStyleTableRecord>(o)) return fixedType(T_DIMSTYLE, false);
  if (as<OdDbGroup>(o)) return fixedType(T_GROUP, false);
  if (as<OdDbMlineStyle>(o)) return fixedType(T_MLINESTYLE, false);
  if (as<OdDbXrecord>(o)) return r14 ? classType("XRECORD", "AcDbXrecord", false) : fixedType(T_XRECORD, false);
  if (as<OdDbPlaceHolder>(o)) return classType("ACDBPLACEHOLDER", "AcDbPlaceHolder", false);
  if (as<OdDbLayout>(o)) return classType("LAYOUT", "AcDbLayout", false);
  if (as<OdDbPlotSettings>(o)) return classType("PLOTSETTINGS", "AcDbPlotSettings", false);
  if (as<OdDbRasterImageDefReactor>(o)) return classType("IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", false, "ISM");
  if (as<OdDbRasterImageDef>(o)) return classType("IMAGEDEF", "AcDbRasterImageDef", false, "ISM");
  if (as<OdDbRasterVariables>(o)) return classType("RASTERVARIABLES", "AcDbRasterVariables", false, "ISM");
  if (as<OdDbPdfDefinition>(o)) return classType("PDFDEFINITION", "AcDbPdfDefinition", false);
  if (as<OdDbDwfDefinition>(o)) return classType("DWFDEFINITION", "AcDbDwfDefinition", false);
  if (as<OdDbDgnDefinition>(o)) return classType("DGNDEFINITION", "AcDbDgnDefinition", false);
  if (as<OdDbSortentsTable>(o)) return classType("SORTENTSTABLE", "AcDbSortentsTable", false);
  if (as<OdDbDictionaryVar>(o)) return classType("DICTIONARYVAR", "AcDbDictionaryVar", false);
  // Multileader styles came with 2007; earlier files keep theirs as read (see rawOf).
  if (as<OdDbMLeaderStyle>(o)) return ver >= DwgVer::R2007 ? classType("MLEADERSTYLE", "AcDbMLeaderStyle", false) : DwgTypeInfo();
  return DwgTypeInfo();
}

// The version code a proxy says it was drawn in (the low word of DXF 95).
int dwgDrawingFormat(DwgVer ver) {
  switch (ver) {
    case DwgVer::R14: return OdDb::vAC1014;
    case DwgVer::R2000: return OdDb::vAC1015;
    case DwgVer::R2004: return OdDb::vAC1018;
    case DwgVer::R2007: return OdDb::vAC1021;
    default: return OdDb::vAC1024;
  }
}

std::u16string upper(const OdString& s) { return s.upper().str(); }

// The common data of an object from the database.
void gatherCommon(const OdDbObject& obj, unsigned kind, const DwgTypeInfo& t, DwgWriteContext& ctx, DwgOutFiler& f,
                  DwgCommon& c) {
  const DwgVer ver = ctx.ver;
  c.entity = t.entity;
  c.owner = f.handleOf(obj.queryOwnerId());
  for (const auto& r : obj.queryReactors()) c.reactors.push_back(f.handleOf(r));
  c.numReactors = static_cast<int>(c.reactors.size());
  c.xdic = f.handleOf(obj.queryExtensionDictionary());
  c.xdicMissing = ver >= DwgVer::R2004 && c.xdic == 0;
  if (!c.entity) return;
  c.noLinks = ver >= DwgVer::R2004;
  if (!c.noLinks) {
    auto link = ctx.links.find(obj.queryHandle().value());
    if (link != ctx.links.end()) {
      c.prev = f.mapped(link->second.prev);
      c.next = f.mapped(link->second.next);
    }
  }
  bool paper = false;
  std::uint64_t lt = 0;
  if (kind & kKindEntity) {
    const auto* e = static_cast<const OdDbEntity*>(&obj);
    paper = e->testPaperSpace();
    c.layer = f.handleOf(e->queryLayerId());
    lt = f.handleOf(e->queryLinetypeId());
    c.ltScale = e->queryLinetypeScale();
    c.color = dwgColorOut(e->queryColor());
    const OdCmTransparency& tr = e->queryTransparency();
    if (!tr.isByLayer()) {
      c.color.hasTransparency = true;
      c.color.transparency = tr.value;
    }
    c.psFlags = static_cast<unsigned>(std::clamp(e->queryPlotStyleNameType(), 0, 3));
    if (c.psFlags == 3) c.plotStyle = f.handleOf(e->queryPlotStyleNameId());
    c.material = f.handleOf(e->queryMaterialId());
    c.matFlags = c.material ? 3 : 0;
    c.shadow = e->queryShadowFlags();
    c.invisible = e->queryVisibility() == OdDb::kInvisible ? 1 : 0;
    c.lweight = dwgLineweightIndex(e->queryLineWeight());
  } else if (kind & kKindBlockBegin) {
    const auto* b = static_cast<const OdDbBlockBegin*>(&obj);
    paper = b->testPaperSpace();
    c.layer = f.handleOf(b->queryLayerId());
  } else if (kind & kKindBlockEnd) {
    const auto* b = static_cast<const OdDbBlockEnd*>(&obj);
    paper = b->testPaperSpace();
    c.layer = f.handleOf(b->queryLayerId());
  }
  // Entities of model and paper space say so instead of naming their owner.
  if (c.owner && c.owner == f.mapped(ctx.modelSpace)) c.entmode = 2;
  else if (paper || (c.owner && c.owner == f.mapped(ctx.paperSpace))) c.entmode = 1;
  else c.entmode = 0;
  if (ver <= DwgVer::R14) {
    c.isByLayerLt = lt == 0 || lt == f.mapped(ctx.ltByLayer);
    c.ltype = c.isByLayerLt ? 0 : lt;
  } else {
    if (lt == 0 || lt == f.mapped(ctx.ltByLayer)) c.ltFlags = 0;
    else if (lt == f.mapped(ctx.ltByBlock)) c.ltFlags = 1;
    else if (lt == f.mapped(ctx.ltContinuous)) c.ltFlags = 2;
    else c.ltFlags = 3, c.ltype = lt;
  }
}

// Before 2000 a viewport keeps its view in the "MVIEW" data of its "ACAD" extended data:
// one read from a later version gets it made from its own fields.
OdResBufArray withLegacyViewportData(const OdDbViewport& vp) {
  OdResBufArray x = vp.queryXData();
  for (const OdResBuf& rb : x)
    if (rb.code() == 1000 && rb.getString() == OdString(u"MVIEW")) return x;
  OdResBufArray mview = odDbLegacyViewportData(vp);
  auto acad = std::find_if(x.begin(), x.end(), [](const OdResBuf& rb) { return rb.code() == 1001 && rb.getString().iEquals(u"ACAD"); });
  if (acad == x.end()) {
    x.emplace_back(1001, OdString(u"ACAD"));
    x.insert(x.end(), mview.begin(), mview.end());
  } else {
    x.insert(acad + 1, mview.begin(), mview.end());
  }
  return x;
}

DwgDataContext dataContext(DwgWriteContext& ctx, DwgOutFiler& f) {
  DwgDataContext d;
  d.ver = ctx.ver;
  d.codePage = ctx.codePage;
  d.layerHandle = [&ctx](const OdString& name) {
    auto it = ctx.layerHandles.find(upper(name));
    return it == ctx.layerHandles.end() ? std::uint64_t(0) : it->second;
  };
  d.handleOf = [&f](const OdDbObjectId& id) { return f.handleOf(id); };
  return d;
}

// The data context of one object, made the first time extended data or an xrecord needs
// it (most objects have neither).
class LazyData {
 public:
  LazyData(DwgWriteContext& ctx, DwgOutFiler& f) : m_ctx(ctx), m_f(f) {}
  const DwgDataContext& get() const {
    if (!m_data) m_data = dataContext(m_ctx, m_f);
    return *m_data;
  }

 private:
  DwgWriteContext& m_ctx;
  DwgOutFiler& m_f;
  mutable std::optional<DwgDataContext> m_data;
};

void writeEed(const OdDbObject& obj, DwgWriteContext& ctx, DwgOutFiler& f, const LazyData& data) {
  OdResBufArray legacy;
  if (ctx.ver <= DwgVer::R14)
    if (const auto* vp = dynamic_cast<const OdDbViewport*>(&obj)) legacy = withLegacyViewportData(*vp);
  const OdResBufArray& x = legacy.empty() ? obj.queryXData() : legacy;
  for (std::size_t i = 0; i < x.size();) {
    if (x[i].code() != 1001) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < x.size() && x[end].code() != 1001) ++end;
    auto app = ctx.appHandles.find(upper(x[i].getString()));
    if (app != ctx.appHandles.end()) {
      std::vector<std::uint8_t> bytes = dwgEncodeEed(x, i + 1, end, data.get());
      if (bytes.size() > 0x7FFF) bytes.resize(0);  // more than the size field holds: left out
      if (!bytes.empty()) {
        f.data().writeBS(static_cast<std::int16_t>(bytes.size()));
        f.data().writeH(kHardPtr, f.mapped(app->second));
        f.data().writeBytes(bytes.data(), bytes.size());
      }
    }
    i = end;
  }
  f.data().writeBS(0);
}


// The sequence an owner holds, as its layout takes it.
DwgOwned owned(DwgOutFiler& f, const std::vector<OdDbObjectId>& items, const OdDbObjectId& seqend) {
  DwgOwned o;
  for (const auto& id : items) {
    std::uint64_t h = f.handleOf(id);
    if (h) o.items.push_back(h);
  }
  if (!o.items.empty()) {
    o.first = o.items.front();
    o.last = o.items.back();
  }
  o.seqend = f.handleOf(seqend);
  return o;
}

// The class layout of each class the writer knows, tried in this order (the most
// derived classes first); the first that fits an object's class is kept for that class.
using LayoutFn = void (*)(OdDbObject&, DwgWriteContext&, DwgOutFiler&, const LazyData&);
struct LayoutEntry {
  bool (*fits)(const OdDbObject&);
  LayoutFn write;
};
template <class T>
bool fits(const OdDbObject& o) {
  return dynamic_cast<const T*>(&o) != nullptr;
}
template <class T>
void plain(OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const LazyData&) {
  layout(f, static_cast<T&>(o));
}
template <class T>
void withNothing(OdDbObject&, DwgWriteContext&, DwgOutFiler&, const LazyData&) {}
template <class T>
void reference(OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const LazyData&) {
  auto& x = static_cast<T&>(o);
  DwgOwned w = owned(f, x.queryAttributeIds(), x.querySequenceEndId());
  layout(f, x, w);
}
template <class T>
void polyline(OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const LazyData&) {
  auto& x = static_cast<T&>(o);
  DwgOwned w = owned(f, x.queryVertexIds(), x.querySequenceEndId());
  layout(f, x, w);
}
#define DWG_PLAIN(T) {&fits<T>, &plain<T>}
const LayoutEntry kLayouts[] = {
    DWG_PLAIN(OdDbAttribute), DWG_PLAIN(OdDbAttributeDefinition), DWG_PLAIN(OdDbText),
    {&fits<OdDbSequenceEnd>, &withNothing<OdDbSequenceEnd>},
    {&fits<OdDbTable>,
     [](OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const LazyData&) {
       if (dwgWritesTableCells(o, f.version())) {
         if (f.v2010()) layoutTable2010(f, static_cast<OdDbTable&>(o));
         else layout(f, static_cast<OdDbTable&>(o), true);
         return;
       }
       DwgOwned none;
       layout(f, static_cast<OdDbBlockReference&>(o), none);
     }},
    {&fits<OdDbMInsertBlock>, &reference<OdDbMInsertBlock>}, {&fits<OdDbBlockReference>, &reference<OdDbBlockReference>},
    DWG_PLAIN(OdDbFaceRecord), DWG_PLAIN(OdDb2dVertex), DWG_PLAIN(OdDbVertex),
    {&fits<OdDb2dPolyline>, &polyline<OdDb2dPolyline>}, {&fits<OdDb3dPolyline>, &polyline<OdDb3dPolyline>},
    {&fits<OdDbPolyFaceMesh>, &polyline<OdDbPolyFaceMesh>}, {&fits<OdDbPolygonMesh>, &polyline<OdDbPolygonMesh>},
    DWG_PLAIN(OdDbArc), DWG_PLAIN(OdDbCircle), DWG_PLAIN(OdDbLine), DWG_PLAIN(OdDbOrdinateDimension),
    DWG_PLAIN(OdDbRotatedDimension), DWG_PLAIN(OdDbAlignedDimension), DWG_PLAIN(OdDb3PointAngularDimension),
    DWG_PLAIN(OdDb2LineAngularDimension), DWG_PLAIN(OdDbRadialDimension), DWG_PLAIN(OdDbDiametricDimension),
    DWG_PLAIN(OdDbArcDimension), DWG_PLAIN(OdDbRadialDimensionLarge), DWG_PLAIN(OdDbPoint), DWG_PLAIN(OdDbFace),
    DWG_PLAIN(OdDbQuadFill), DWG_PLAIN(OdDbShape), DWG_PLAIN(OdDbViewport), DWG_PLAIN(OdDbEllipse),
    DWG_PLAIN(OdDbSpline), DWG_PLAIN(OdDbModelerGeometry), DWG_PLAIN(OdDbRay), DWG_PLAIN(OdDbXline),
    DWG_PLAIN(OdDbMText), DWG_PLAIN(OdDbLeader), DWG_PLAIN(OdDbFcf), DWG_PLAIN(OdDbMline), DWG_PLAIN(OdDbOle2Frame),
    DWG_PLAIN(OdDbPolyline), DWG_PLAIN(OdDbHatch), DWG_PLAIN(OdDbRasterImage), DWG_PLAIN(OdDbSubDMesh),
    {&fits<OdDbMLeader>,
     [](OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const LazyData&) {
       layout(f, static_cast<OdDbMLeader&>(o), DwgMLeaderForm());
     }},
    {&fits<OdDbBlockBegin>,
     [](OdDbObject& o, DwgWriteContext& ctx, DwgOutFiler& f, const LazyData&) {
       const OdDbObjectId owner = o.queryOwnerId();
       auto name = ctx.blockNames.find(owner.isNull() ? 0 : owner.queryHandle().value());
       OdString blockName = name == ctx.blockNames.end() ? OdString() : name->second;
       layout(f, static_cast<OdDbBlockBegin&>(o), blockName);
     }},
    {&fits<OdDbBlockEnd>, &withNothing<OdDbBlockEnd>},
    {&fits<OdDbDictionaryWithDefault>,
     [](OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const LazyData&) {
       auto& x = static_cast<OdDbDictionaryWithDefault&>(o);
       layout(f, x, &x);
     }},
    {&fits<OdDbDictionary>,
     [](OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const LazyData&) {
       layout(f, static_cast<OdDbDictionary&>(o), nullptr);
     }},
    {&fits<OdDbBlockTableRecord>,
     [](OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const LazyData&) {
       auto& x = static_cast<OdDbBlockTableRecord&>(o);
       DwgOwned w = owned(f, x.queryEntityIds(), OdDbObjectId());
       layout(f, x, w);
     }},
    DWG_PLAIN(OdDbLayerTableRecord), DWG_PLAIN(OdDbTextStyleTableRecord),
    {&fits<OdDbLinetypeTableRecord>,
     [](OdDbObject& o, DwgWriteContext& ctx, DwgOutFiler& f, const LazyData&) {
       layout(f, static_cast<OdDbLinetypeTableRecord&>(o), ctx.codePage);
     }},
    DWG_PLAIN(OdDbViewTableRecord), DWG_PLAIN(OdDbUCSTableRecord), DWG_PLAIN(OdDbViewportTableRecord),
    DWG_PLAIN(OdDbRegAppTableRecord), DWG_PLAIN(OdDbDimStyleTableRecord), DWG_PLAIN(OdDbGroup),
    DWG_PLAIN(OdDbMlineStyle),
    {&fits<OdDbXrecord>,
     [](OdDbObject& o, DwgWriteContext&, DwgOutFiler& f, const LazyData& data) {
       layout(f, static_cast<OdDbXrecord&>(o), data.get());
     }},
    {&fits<OdDbPlaceHolder>, &withNothing<OdDbPlaceHolder>}, DWG_PLAIN(OdDbLayout), DWG_PLAIN(OdDbPlotSettings),
    DWG_PLAIN(OdDbRasterImageDefReactor), DWG_PLAIN(OdDbRasterImageDef), DWG_PLAIN(OdDbRasterVariables),
    DWG_PLAIN(OdDbSortentsTable), DWG_PLAIN(OdDbDictionaryVar), DWG_PLAIN(OdDbUnderlayReference),
    DWG_PLAIN(OdDbUnderlayDefinition),
    {&fits<OdDbMLeaderStyle>,
     [](OdDbObject& o, DwgWriteContext& ctx, DwgOutFiler& f, const LazyData&) {
       // The new form before 2010 where the extended data that marks it is written.
       const bool marked = !o.queryXDataFor(u"ACAD_MLEADERVER").empty() && ctx.appHandles.count(u"ACAD_MLEADERVER");
       layout(f, static_cast<OdDbMLeaderStyle&>(o), marked);
     }},
};
#undef DWG_PLAIN

// The layout of an object's class, found once per class; null for a class without one.
LayoutFn layoutOf(const OdDbObject& o) {
  // Plain data, zero at the start of each thread: reading it costs no check that it is
  // made (the map's is done only past the table).
  struct Recent {
    const std::type_info* type;
    LayoutFn fn;
  };
  thread_local Recent recent[kRecentTypes];
  Recent& r = recent[recentSlot(&typeid(o))];
  if (r.type == &typeid(o)) return r.fn;
  thread_local std::unordered_map<const std::type_info*, LayoutFn> known;
  auto it = known.find(&typeid(o));
  if (it != known.end()) {
    r = {&typeid(o), it->second};
    return it->second;
  }
  LayoutFn fn = nullptr;
  for (const LayoutEntry& e : kLayouts)
    if (e.fits(o)) {
      fn = e.write;
      break;
    }
  known.emplace(&typeid(o), fn);
  r = {&typeid(o), fn};
  return fn;
}

// A table object's records as its control object lists them: the two the format keeps
// apart (model and paper space, ByLayer and ByBlock) last.
std::vector<std::uint64_t> controlEntries(const OdDbSymbolTable& t, DwgWriteContext& ctx, DwgOutFiler& f, int& extra) {
  std::vector<std::uint64_t> first, last;
  const bool blocks = as<OdDbBlockTable>(t) != nullptr, ltypes = as<OdDbLinetypeTable>(t) != nullptr;
  std::uint64_t a = blocks ? ctx.modelSpace : ltypes ? ctx.ltByLayer : 0;
  std::uint64_t b = blocks ? ctx.paperSpace : ltypes ? ctx.ltByBlock : 0;
  for (const auto& id : t.queryRecordIds()) {
    if (id.isErased()) continue;
    std::uint64_t h = id.queryHandle().value();
    if ((blocks || ltypes) && (h == a || h == b)) continue;
    if (std::uint64_t m = f.mapped(h)) first.push_back(m);  // records not written are not listed
  }
  extra = 0;
  if (blocks || ltypes) {
    extra = 2;
    first.push_back(f.mapped(a));
    first.push_back(f.mapped(b));
  }
  return first;
}

}  // namespace

// Caches by the address of a class's type_info: comparing type_info objects or their
// names costs string compares, and a class with two type_info objects only gets two entries.
struct TypeKey {
  const std::type_info* type;
  DwgVer ver;
  bool operator==(const TypeKey& o) const { return type == o.type && ver == o.ver; }
};
struct TypeKeyHash {
  std::size_t operator()(const TypeKey& k) const {
    return std::hash<const void*>()(k.type) ^ (static_cast<std::size_t>(k.ver) * 0x9E3779B97F4A7C15ull);
  }
};

bool dwgWritesTableCells(const OdDbObject& obj, DwgVer ver) { return dwgWritesTableCells(obj, ver, dwgKindOf(obj)); }

bool dwgWritesTableCells(const OdDbObject& obj, DwgVer ver, unsigned kind) {
  if (!(kind & kKindTable)) return false;
  const auto& t = static_cast<const OdDbTable&>(obj);
  if (!t.testCellsKnown()) return false;
  // Only what real files have shown the stored form of: cells of text (with any value
  // read) or of a block without attributes, with any override but the text style; of the table's overrides the margins and the row heights. (From 2010 on the
  // table content holds the overrides that have a place in it.)
  const OdDbTableOverrides& o = t.queryOverrides();
  if ((o.flags & ~(0x8 | 0x10 | 0x700000)) || o.borderColorFlags || o.borderLineweightFlags || o.borderVisibilityFlags)
    return false;
  return std::all_of(t.queryCells().begin(), t.queryCells().end(), [](const OdDbTableCell& c) {
    return (c.type == OdDbTableCell::kText || (c.type == OdDbTableCell::kBlock && c.attributes.empty())) &&
           !(c.overrideFlags & OdDbTableCell::kTextStyle);
  });
}

const DwgTypeInfo& dwgTypeOf(const OdDbObject& obj, DwgVer ver) { return dwgTypeOf(obj, ver, dwgKindOf(obj)); }

const DwgTypeInfo& dwgTypeOf(const OdDbObject& obj, DwgVer ver, unsigned kind) {
  // Tables of one class differ in whether they are written with their cells.
  if (dwgWritesTableCells(obj, ver, kind)) {
    static const DwgTypeInfo withCells = classType("ACAD_TABLE", "AcDbTable", true);
    return withCells;
  }
  struct Recent {  // plain data, as in layoutOf
    TypeKey key;
    const DwgTypeInfo* info;
  };
  thread_local Recent recent[kRecentTypes];
  TypeKey key{&typeid(obj), ver};
  Recent& r = recent[recentSlot(key.type)];
  if (r.info && r.key == key) return *r.info;
  // One map for every thread, kept for the program's life: the records it hands out stay
  // put (nodes of an unordered_map do), so a writer may keep them for its objects.
  static std::mutex lock;
  static std::unordered_map<TypeKey, DwgTypeInfo, TypeKeyHash> known;
  std::lock_guard<std::mutex> guard(lock);
  auto it = known.find(key);
  if (it == known.end())
    it = known.emplace(key, (kind & kKindEntity) ? entityType(obj, ver) : objectType(obj, ver)).first;
  r.key = key;
  r.info = &it->second;
  return it->second;
}

unsigned dwgKindOf(const OdDbObject& obj) {
  struct Recent {  // plain data, as in layoutOf
    const std::type_info* type;
    unsigned kind;
  };
  thread_local Recent recent[kRecentTypes];
  const std::type_info* type = &typeid(obj);
  Recent& r = recent[recentSlot(type)];
  if (r.type == type) return r.kind;
  thread_local std::unordered_map<const std::type_info*, unsigned> known;
  auto it = known.find(type);
  if (it != known.end()) {
    r = {type, it->second};
    return it->second;
  }
  unsigned k = 0;
  if (as<OdDbEntity>(obj)) k |= kKindEntity;
  if (as<OdDbUnknownObject>(obj) || as<OdDbUnknownEntity>(obj)) k |= kKindUnknown;
  if (as<OdDbSymbolTable>(obj)) k |= kKindSymbolTable;
  if (as<OdDbDimStyleTable>(obj)) k |= kKindDimStyleTable;
  if (as<OdDbBlockBegin>(obj)) k |= kKindBlockBegin;
  if (as<OdDbBlockEnd>(obj)) k |= kKindBlockEnd;
  if (as<OdDbTable>(obj)) k |= kKindTable;
  if (as<OdDbBlockTableRecord>(obj)) k |= kKindBlockRecord;
  if (as<OdDbOldPolylineBase>(obj)) k |= kKindOldPolyline;
  if (as<OdDbBlockReference>(obj)) k |= kKindBlockReference;
  if (as<OdDbProxyEntity>(obj)) k |= kKindProxyEntity;
  if (as<OdDbMLeaderStyle>(obj)) k |= kKindMLeaderStyle;
  known.emplace(type, k);
  r = {type, k};
  return k;
}

void dwgWriteStringStream(DwgBitWriter& to, const DwgBitWriter& strings) {
  // The strings, their size (in bits; two parts when it needs more than 15 bits) and
  // the flag that says they are there.
  std::uint64_t sbits = strings.bitPos();
  if (sbits) {
    to.appendBits(strings);
    if (sbits >= 0x8000) {
      to.writeRS(static_cast<std::int16_t>(sbits >> 15));
      to.writeRS(static_cast<std::int16_t>(0x8000 | (sbits & 0x7FFF)));
    } else {
      to.writeRS(static_cast<std::int16_t>(sbits));
    }
  }
  to.writeB(sbits != 0);
}

std::uint64_t dwgAssembleStreams(DwgOutStreams& st, std::int64_t sizeAt) {
  const DwgVer ver = st.d.version();
  DwgBitWriter& d = st.d;
  const std::uint64_t hbits = st.h.bitPos();
  if (ver >= DwgVer::R2010) {
    // The handle stream ends the object exactly; the padding goes before the strings.
    const std::uint64_t sbits = st.s.bitPos();
    const std::uint64_t stringBits = (sbits ? sbits + (sbits >= 0x8000 ? 32 : 16) : 0) + 1;
    const std::uint64_t total = d.bitPos() + stringBits + hbits;
    d.writeBits(0, static_cast<unsigned>((8 - total % 8) % 8));
    dwgWriteStringStream(d, st.s);
    d.appendBits(st.h);
    return hbits;
  }
  {
    if (ver >= DwgVer::R2007) dwgWriteStringStream(d, st.s);
    if (sizeAt >= 0) {
      // RL, little-endian, at a bit position.
      const std::uint32_t v = static_cast<std::uint32_t>(d.bitPos());
      d.patchBits(static_cast<std::uint64_t>(sizeAt), 32, __builtin_bswap32(v));
    }
    d.appendBits(st.h);
  }
  return 0;
}

namespace {
void takeAssembled(DwgOutStreams& st, std::int64_t sizeAt, std::uint64_t handle, DwgEncodedObject& out,
                   std::vector<std::uint8_t>* arena) {
  out.handle = handle;
  out.handleStreamBits = dwgAssembleStreams(st, sizeAt);
  const std::uint8_t* b = st.d.data();
  const std::size_t n = st.d.byteSize();
  if (arena) {
    arena->insert(arena->end(), b, b + n);
    out.keptSize = n;
  } else {
    out.data.assign(b, b + n);
  }
}
}  // namespace

bool dwgEncodeObject(const OdDbObject& obj, DwgWriteContext& ctx, DwgEncodedObject& out, std::vector<std::uint8_t>* arena) {
  return dwgEncodeObject(obj, dwgKindOf(obj), ctx, out, arena);
}

bool dwgEncodeObject(const OdDbObject& cobj, unsigned kind, DwgWriteContext& ctx, DwgEncodedObject& out,
                     std::vector<std::uint8_t>* arena, const DwgProxyWrite* proxy, const DwgTypeInfo* known) {
  OdDbObject& obj = const_cast<OdDbObject&>(cobj);
  static const DwgTypeInfo proxyType = fixedType(T_PROXYENTITY, true);
  const DwgTypeInfo& t = proxy ? proxyType : known ? *known : dwgTypeOf(obj, ctx.ver, kind);
  unsigned type = t.fixed;
  if (!type && !t.className.empty()) {
    auto it = ctx.classNumbers.find(t.className);
    if (it == ctx.classNumbers.end()) return false;
    type = static_cast<unsigned>(it->second);
  }
  if (!type) return false;
  // Streams kept from one object to the next on each thread, so that encoding allocates little.
  thread_local DwgOutStreams st(ctx.ver, ctx.codePage);
  st.reset(ctx.ver, ctx.codePage);
  DwgOutFiler f(st, ctx.handleMap);
  DwgBitWriter& d = st.d;
  const DwgVer ver = ctx.ver;
  std::uint64_t handle = f.mapped(obj.queryHandle().value());
  d.writeOT(type);
  std::int64_t sizeAt = -1;
  if (ver >= DwgVer::R2000 && ver < DwgVer::R2010) {
    sizeAt = static_cast<std::int64_t>(d.bitPos());
    d.writeRL(0);
  }
  d.writeH(0, handle);
  const LazyData data(ctx, f);
  writeEed(obj, ctx, f, data);
  if (t.entity) {
    const auto* e = (kind & kKindEntity) ? static_cast<const OdDbEntity*>(&obj) : nullptr;
    const std::vector<std::uint8_t> none;
    const auto& g = proxy && proxy->graphics ? *proxy->graphics : e ? e->queryProxyGraphics() : none;
    d.writeB(!g.empty());
    if (!g.empty()) {
      if (ver >= DwgVer::R2010) d.writeBLL(g.size());
      else d.writeRL(static_cast<std::int32_t>(g.size()));
      d.writeBytes(g.data(), g.size());
    }
  }
  if (ver <= DwgVer::R14) {
    sizeAt = static_cast<std::int64_t>(d.bitPos());
    d.writeRL(0);
  }
  DwgCommon c;
  c.handle = handle;
  gatherCommon(obj, kind, t, ctx, f, c);
  layoutCommon(f, c);
  layoutCommonHandles(f, c);
  if (proxy) {
    // Only what draws the entity: no data of its own, no objects it refers to.
    DwgProxyHead head;
    head.classId = proxy->classId;
    head.drawingFormat = dwgDrawingFormat(ver);
    head.version = head.drawingFormat;
    layout(f, head);
  } else if (kind & kKindSymbolTable) {
    DwgControl control;
    control.dimStyles = (kind & kKindDimStyleTable) != 0;
    control.entries = controlEntries(static_cast<const OdDbSymbolTable&>(obj), ctx, f, control.extra);
    layout(f, control);
  } else if (LayoutFn write = layoutOf(obj)) {
    write(obj, ctx, f, data);
  } else {
    return false;
  }
  takeAssembled(st, sizeAt, handle, out, arena);
  return true;
}

DwgEncodedObject dwgEncodeControl(unsigned type, std::uint64_t handle, std::uint64_t owner,
                                  const std::vector<std::uint64_t>& entries, int extra, DwgWriteContext& ctx) {
  DwgOutStreams st(ctx.ver, ctx.codePage);
  DwgOutFiler f(st, nullptr);
  DwgBitWriter& d = st.d;
  d.writeOT(type);
  std::int64_t sizeAt = -1;
  if (ctx.ver >= DwgVer::R2000 && ctx.ver < DwgVer::R2010) {
    sizeAt = static_cast<std::int64_t>(d.bitPos());
    d.writeRL(0);
  }
  d.writeH(0, handle);
  d.writeBS(0);  // no extended data
  if (ctx.ver <= DwgVer::R14) {
    sizeAt = static_cast<std::int64_t>(d.bitPos());
    d.writeRL(0);
  }
  DwgCommon c;
  c.handle = handle;
  c.owner = owner;
  c.xdicMissing = ctx.ver >= DwgVer::R2004;
  layoutCommon(f, c);
  layoutCommonHandles(f, c);
  DwgControl control;
  control.entries = entries;
  control.extra = extra;
  layout(f, control);
  DwgEncodedObject out;
  takeAssembled(st, sizeAt, handle, out, nullptr);
  return out;
}

}  // namespace zdwg
