#include "DwgObjectWriter.h"

#include <algorithm>

#include "DwgDataItems.h"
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
#include "layouts/DwgObjectLayouts.h"
#include "layouts/DwgPolylineLayouts.h"
#include "layouts/DwgSplineLayouts.h"
#include "layouts/DwgTableLayouts.h"
#include "layouts/DwgTextLayouts.h"
#include "layouts/DwgViewTableLayouts.h"
#include "layouts/DwgViewportLayouts.h"

namespace zdwg {

namespace {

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
  // A table is written as a reference to the block that draws it: its cells are not kept.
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
  return DwgTypeInfo();  // multileaders, proxies and unknown entities: see dwgEncodeObject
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
  if (as<OdDbSortentsTable>(o)) return classType("SORTENTSTABLE", "AcDbSortentsTable", false);
  if (as<OdDbDictionaryVar>(o)) return classType("DICTIONARYVAR", "AcDbDictionaryVar", false);
  return DwgTypeInfo();
}

std::u16string upper(const OdString& s) { return s.upper().str(); }

// The common data of an object from the database.
void gatherCommon(const OdDbObject& obj, const DwgTypeInfo& t, DwgWriteContext& ctx, DwgOutFiler& f, DwgCommon& c) {
  const DwgVer ver = ctx.ver;
  c.entity = t.entity;
  c.owner = f.handleOf(obj.queryOwnerId());
  for (const auto& r : obj.queryReactors()) c.reactors.push_back(f.handleOf(r));
  c.numReactors = static_cast<int>(c.reactors.size());
  c.xdic = f.handleOf(obj.queryExtensionDictionary());
  c.xdicMissing = ver >= DwgVer::R2004 && c.xdic == 0;
  if (!c.entity) return;
  std::uint64_t handle = obj.queryHandle().value();
  auto link = ctx.links.find(handle);
  c.noLinks = ver >= DwgVer::R2004;
  if (link != ctx.links.end()) {
    c.prev = f.mapped(link->second.prev);
    c.next = f.mapped(link->second.next);
  }
  bool paper = false;
  std::uint64_t lt = 0;
  if (const auto* e = as<OdDbEntity>(obj)) {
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
  } else if (const auto* b = as<OdDbBlockBegin>(obj)) {
    paper = b->testPaperSpace();
    c.layer = f.handleOf(b->queryLayerId());
  } else if (const auto* b = as<OdDbBlockEnd>(obj)) {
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

void writeEed(const OdDbObject& obj, DwgWriteContext& ctx, DwgOutFiler& f, const DwgDataContext& data) {
  const OdResBufArray& x = obj.queryXData();
  for (std::size_t i = 0; i < x.size();) {
    if (x[i].code() != 1001) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < x.size() && x[end].code() != 1001) ++end;
    auto app = ctx.appHandles.find(upper(x[i].getString()));
    if (app != ctx.appHandles.end()) {
      std::vector<std::uint8_t> bytes = dwgEncodeEed(x, i + 1, end, data);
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

// The class layout of an object; false for a class without one.
bool writeLayout(OdDbObject& obj, DwgWriteContext& ctx, DwgOutFiler& f, const DwgDataContext& data) {
  auto* o = &obj;
#define DWG_TRY(T)                            \
  if (auto* x = dynamic_cast<T*>(o)) {        \
    layout(f, *x);                            \
    return true;                              \
  }
  DWG_TRY(OdDbAttribute)
  DWG_TRY(OdDbAttributeDefinition)
  DWG_TRY(OdDbText)
  if (as<OdDbSequenceEnd>(*o)) return true;
  if (auto* x = dynamic_cast<OdDbTable*>(o)) {
    DwgOwned none;
    layout(f, static_cast<OdDbBlockReference&>(*x), none);
    return true;
  }
  if (auto* x = dynamic_cast<OdDbMInsertBlock*>(o)) {
    DwgOwned w = owned(f, x->queryAttributeIds(), x->querySequenceEndId());
    layout(f, *x, w);
    return true;
  }
  if (auto* x = dynamic_cast<OdDbBlockReference*>(o)) {
    DwgOwned w = owned(f, x->queryAttributeIds(), x->querySequenceEndId());
    layout(f, *x, w);
    return true;
  }
  DWG_TRY(OdDbFaceRecord)
  DWG_TRY(OdDb2dVertex)
  DWG_TRY(OdDbVertex)
#define DWG_POLY(T)                                                            \
  if (auto* x = dynamic_cast<T*>(o)) {                                         \
    DwgOwned w = owned(f, x->queryVertexIds(), x->querySequenceEndId());      \
    layout(f, *x, w);                                                          \
    return true;                                                               \
  }
  DWG_POLY(OdDb2dPolyline)
  DWG_POLY(OdDb3dPolyline)
  DWG_POLY(OdDbPolyFaceMesh)
  DWG_POLY(OdDbPolygonMesh)
#undef DWG_POLY
  DWG_TRY(OdDbArc)
  DWG_TRY(OdDbCircle)
  DWG_TRY(OdDbLine)
  DWG_TRY(OdDbOrdinateDimension)
  DWG_TRY(OdDbRotatedDimension)
  DWG_TRY(OdDbAlignedDimension)
  DWG_TRY(OdDb3PointAngularDimension)
  DWG_TRY(OdDb2LineAngularDimension)
  DWG_TRY(OdDbRadialDimension)
  DWG_TRY(OdDbDiametricDimension)
  DWG_TRY(OdDbArcDimension)
  DWG_TRY(OdDbRadialDimensionLarge)
  DWG_TRY(OdDbPoint)
  DWG_TRY(OdDbFace)
  DWG_TRY(OdDbQuadFill)
  DWG_TRY(OdDbShape)
  DWG_TRY(OdDbViewport)
  DWG_TRY(OdDbEllipse)
  DWG_TRY(OdDbSpline)
  DWG_TRY(OdDbModelerGeometry)
  DWG_TRY(OdDbRay)
  DWG_TRY(OdDbXline)
  DWG_TRY(OdDbMText)
  DWG_TRY(OdDbLeader)
  DWG_TRY(OdDbFcf)
  DWG_TRY(OdDbMline)
  DWG_TRY(OdDbOle2Frame)
  DWG_TRY(OdDbPolyline)
  DWG_TRY(OdDbHatch)
  DWG_TRY(OdDbRasterImage)
  if (auto* x = dynamic_cast<OdDbBlockBegin*>(o)) {
    OdString name;
    if (auto owner = x->queryOwnerId().openObject())
      if (auto* b = dynamic_cast<OdDbBlockTableRecord*>(owner.get())) name = b->queryName();
    layout(f, *x, name);
    return true;
  }
  if (as<OdDbBlockEnd>(*o)) return true;
  if (auto* x = dynamic_cast<OdDbDictionaryWithDefault*>(o)) {
    layout(f, *x, x);
    return true;
  }
  if (auto* x = dynamic_cast<OdDbDictionary*>(o)) {
    layout(f, *x, nullptr);
    return true;
  }
  if (auto* x = dynamic_cast<OdDbBlockTableRecord*>(o)) {
    DwgOwned w = owned(f, x->queryEntityIds(), OdDbObjectId());
    layout(f, *x, w);
    return true;
  }
  DWG_TRY(OdDbLayerTableRecord)
  DWG_TRY(OdDbTextStyleTableRecord)
  if (auto* x = dynamic_cast<OdDbLinetypeTableRecord*>(o)) {
    layout(f, *x, ctx.codePage);
    return true;
  }
  DWG_TRY(OdDbViewTableRecord)
  DWG_TRY(OdDbUCSTableRecord)
  DWG_TRY(OdDbViewportTableRecord)
  DWG_TRY(OdDbRegAppTableRecord)
  DWG_TRY(OdDbDimStyleTableRecord)
  DWG_TRY(OdDbGroup)
  DWG_TRY(OdDbMlineStyle)
  if (auto* x = dynamic_cast<OdDbXrecord*>(o)) {
    layout(f, *x, data);
    return true;
  }
  if (as<OdDbPlaceHolder>(*o)) return true;
  DWG_TRY(OdDbLayout)
  DWG_TRY(OdDbPlotSettings)
  DWG_TRY(OdDbRasterImageDefReactor)
  DWG_TRY(OdDbRasterImageDef)
  DWG_TRY(OdDbRasterVariables)
  DWG_TRY(OdDbSortentsTable)
  DWG_TRY(OdDbDictionaryVar)
#undef DWG_TRY
  return false;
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

DwgTypeInfo dwgTypeOf(const OdDbObject& obj, DwgVer ver) {
  if (as<OdDbEntity>(obj)) return entityType(obj, ver);
  return objectType(obj, ver);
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

DwgEncodedObject dwgAssembleStreams(DwgOutStreams& st, std::uint64_t handle, std::int64_t sizeAt) {
  const DwgVer ver = st.d.version();
  DwgBitWriter& d = st.d;
  DwgEncodedObject out;
  out.handle = handle;
  DwgBitWriter strings(ver);
  if (ver >= DwgVer::R2007) dwgWriteStringStream(strings, st.s);
  std::uint64_t hbits = st.h.bitPos();
  if (ver >= DwgVer::R2010) {
    // The handle stream ends the object exactly; the padding goes before the strings.
    std::uint64_t total = d.bitPos() + strings.bitPos() + hbits;
    unsigned pad = static_cast<unsigned>((8 - total % 8) % 8);
    d.writeBits(0, pad);
    d.appendBits(strings);
    d.appendBits(st.h);
    out.handleStreamBits = hbits;
  } else {
    d.appendBits(strings);
    std::uint64_t handlesAt = d.bitPos();
    if (sizeAt >= 0) {
      // RL, little-endian, at a bit position.
      std::uint32_t v = static_cast<std::uint32_t>(handlesAt);
      for (int i = 0; i < 4; ++i) d.patchBits(static_cast<std::uint64_t>(sizeAt) + 8 * i, 8, (v >> (8 * i)) & 0xFF);
    }
    d.appendBits(st.h);
  }
  out.data = d.takeBytes();
  return out;
}

bool dwgEncodeObject(const OdDbObject& cobj, DwgWriteContext& ctx, DwgEncodedObject& out) {
  OdDbObject& obj = const_cast<OdDbObject&>(cobj);
  DwgTypeInfo t = dwgTypeOf(obj, ctx.ver);
  unsigned type = t.fixed;
  if (!type && !t.className.empty()) {
    auto it = ctx.classNumbers.find(t.className);
    if (it == ctx.classNumbers.end()) return false;
    type = static_cast<unsigned>(it->second);
  }
  if (!type) return false;
  DwgOutStreams st(ctx.ver, ctx.codePage);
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
  DwgDataContext data = dataContext(ctx, f);
  writeEed(obj, ctx, f, data);
  if (t.entity) {
    const auto* e = as<OdDbEntity>(obj);
    const std::vector<std::uint8_t> none;
    const auto& g = e ? e->queryProxyGraphics() : none;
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
  gatherCommon(obj, t, ctx, f, c);
  layoutCommon(f, c);
  layoutCommonHandles(f, c);
  if (const auto* table = as<OdDbSymbolTable>(obj)) {
    DwgControl control;
    control.dimStyles = as<OdDbDimStyleTable>(obj) != nullptr;
    control.entries = controlEntries(*table, ctx, f, control.extra);
    layout(f, control);
  } else if (!writeLayout(obj, ctx, f, data)) {
    return false;
  }
  out = dwgAssembleStreams(st, handle, sizeAt);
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
  return dwgAssembleStreams(st, handle, sizeAt);
}

}  // namespace zdwg
