// Decodes the objects of a DWG file into the drawing database.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "DwgFile.h"
#include "DwgHeader.h"
#include "DwgPreview.h"
#include "DwgStreams.h"
#include "OdDwgReader.h"
#include "layouts/DwgCurveLayouts.h"
#include "layouts/DwgInsertLayouts.h"
#include "layouts/DwgMeshLayouts.h"
#include "layouts/DwgPolylineLayouts.h"
#include "layouts/DwgTextLayouts.h"

namespace zdwg {
namespace {

// Fixed object types.
enum : unsigned {
  T_TEXT = 1, T_ATTRIB, T_ATTDEF, T_BLOCK, T_ENDBLK, T_SEQEND, T_INSERT, T_MINSERT,
  T_VERTEX2D = 10, T_VERTEX3D, T_VERTEXMESH, T_VERTEXPFACE, T_VERTEXPFACEFACE, T_POLYLINE2D, T_POLYLINE3D,
  T_ARC, T_CIRCLE, T_LINE, T_DIMORD, T_DIMLIN, T_DIMALIGN, T_DIMANG3P, T_DIMANG2L, T_DIMRAD, T_DIMDIA,
  T_POINT, T_3DFACE, T_POLYLINEPFACE, T_POLYLINEMESH, T_SOLID, T_TRACE, T_SHAPE, T_VIEWPORT, T_ELLIPSE,
  T_SPLINE, T_REGION, T_3DSOLID, T_BODY, T_RAY, T_XLINE, T_DICTIONARY, T_OLEFRAME, T_MTEXT, T_LEADER,
  T_TOLERANCE, T_MLINE, T_BLOCKCTRL, T_BLOCKHDR, T_LAYERCTRL, T_LAYER, T_STYLECTRL, T_STYLE,
  T_LTYPECTRL = 0x38, T_LTYPE, T_VIEWCTRL = 0x3C, T_VIEW, T_UCSCTRL, T_UCS, T_VPORTCTRL, T_VPORT,
  T_APPIDCTRL, T_APPID, T_DIMSTYLECTRL, T_DIMSTYLE, T_VPENTCTRL, T_VPENTHDR, T_GROUP, T_MLINESTYLE,
  T_OLE2FRAME, T_DUMMY, T_LONGTRANS, T_LWPOLYLINE, T_HATCH, T_XRECORD, T_PLACEHOLDER, T_VBAPROJECT, T_LAYOUT,
  T_PROXYENTITY = 0x1F2, T_PROXYOBJECT = 0x1F3
};

// A new object of a class, filled from its stored layout.
template <class T>
OdDbObjectPtr make(DwgInFiler& f) {
  auto x = T::createObject();
  layout(f, *x);
  return x;
}

OdGeVector3d vec(const OdGePoint3d& p) { return OdGeVector3d(p.x, p.y, p.z); }
OdGePoint3d pt(const OdGePoint2d& p, double z = 0) { return OdGePoint3d(p.x, p.y, z); }

// One object being decoded.
struct Obj {
  DwgStreams st;
  unsigned type = 0;
  std::string dxf;        // class DXF name for class-based types
  bool entity = false;
  std::uint64_t handle = 0;
  // Common data.
  std::vector<std::uint8_t> eed;  // raw, decoded once application names are known
  struct EedApp { std::uint64_t app; std::vector<std::uint8_t> bytes; };
  std::vector<EedApp> eedApps;
  std::vector<std::uint8_t> graphics;
  int numReactors = 0;
  bool xdicMissing = false;
  unsigned entmode = 0;
  bool isByLayerLt = false, noLinks = true;
  DwgColor color;
  double ltScale = 1;
  unsigned ltFlags = 0, psFlags = 0, matFlags = 0;
  int shadow = 0;
  bool fullVs = false, faceVs = false, edgeVs = false;
  int invisible = 0;
  int lweight = 29;
  // Common handles.
  std::uint64_t owner = 0, xdic = 0, layer = 0, ltype = 0, prev = 0, next = 0, plotStyle = 0, material = 0;
  std::vector<std::uint64_t> reactors;
};

class Reader : DwgFilerBase {
 public:
  Reader(DwgFile& f, OdDbDatabase& db, OdDwgReadReport& rep) : DwgFilerBase(f.version()), m_file(f), m_db(db), m_rep(rep) {}
  void run();

 private:

  OdDbObjectId id(std::uint64_t h) { return h ? m_db.getOdDbObjectId(h, true) : OdDbObjectId(); }

  void readObject(const DwgObjectLoc& loc);
  void readCommon(Obj& o);
  void readCommonHandles(Obj& o);
  void applyCommon(Obj& o, OdDbObject& obj);
  OdDbObjectPtr decode(Obj& o);
  template <class T>
  OdDbObjectPtr makeOwner(DwgInFiler& f, Obj& o, int kind);
  std::vector<std::uint64_t> ownedHandles(Obj& o, int count) {
    if (count < 0 || static_cast<std::uint64_t>(count) > o.st.h.bitsLeft() / 8) dwgFail("owned object count past the data");
    std::vector<std::uint64_t> v;
    v.reserve(count);
    for (int i = 0; i < count; ++i) v.push_back(o.st.H());
    return v;
  }
  int count(DwgBitReader& r, std::int64_t n, unsigned minBitsEach) {
    if (n < 0 || (minBitsEach && static_cast<std::uint64_t>(n) > r.bitsLeft() / minBitsEach)) dwgFail("count past the data");
    return static_cast<int>(n);
  }

  // Entities and objects.
  OdDbObjectPtr readMLeader(Obj& o);
  bool readMLeaderBody(Obj& o, OdDbMLeader& m, bool labelsAlways, bool contextHeader);
  OdDbObjectPtr readDimension(Obj& o, unsigned kind);
  OdDbObjectPtr readViewport(Obj& o);
  OdDbObjectPtr readSpline(Obj& o);
  OdDbObjectPtr readModeler(Obj& o, OdDbModelerGeometry& m);
  OdDbObjectPtr readLeader(Obj& o);
  OdDbObjectPtr readMline(Obj& o);
  OdDbObjectPtr readHatch(Obj& o);
  OdDbObjectPtr readImage(Obj& o, OdDbRasterImage& img);
  OdDbObjectPtr readDictionary(Obj& o, bool withDefault);
  OdDbObjectPtr readControl(Obj& o);
  void readRecordName(Obj& o, OdDbSymbolTableRecord& r);
  OdDbObjectPtr readBlockHeader(Obj& o);
  OdDbObjectPtr readLayer(Obj& o);
  OdDbObjectPtr readStyle(Obj& o);
  OdDbObjectPtr readLtype(Obj& o);
  int readViewParams(Obj& o, OdDbAbstractViewTableRecord& v);
  OdDbUcsData readUcsData(DwgBitReader& d);
  void readViewHandles(Obj& o, OdDbAbstractViewTableRecord& v);
  OdDbObjectPtr readView(Obj& o);
  OdDbObjectPtr readUcs(Obj& o);
  OdDbObjectPtr readVport(Obj& o);
  OdDbObjectPtr readDimStyle(Obj& o);
  OdDbObjectPtr readLayout(Obj& o, bool layout);
  OdString readDataString(const std::vector<std::uint8_t>& b, std::size_t& p, bool wideLength, const char* endsEarly);
  OdDbObjectPtr readXrecord(Obj& o);
  OdDbObjectPtr readProxy(Obj& o);
  OdDbObjectPtr readOpaque(Obj& o);

  void finish();
  void rebuildLostSpaces();
  void findWhatTheHeaderLost(const OdDbObjectId& blockTable);
  OdResBufArray decodeEed(const Obj::EedApp& app, OdString& appName);
  void chain(std::uint64_t first, std::uint64_t last, std::vector<OdDbObjectId>& out, std::uint64_t ownerHandle);

  DwgFile& m_file;
  OdDbDatabase& m_db;
  OdDwgReadReport& m_rep;
  DwgHeaderHandles m_hdr;
  const DwgObjectLoc* m_cur = nullptr;
  DwgObjectSpan m_span;

  // Links of R13-R2000 entities and lists to assemble after reading.
  struct Links { std::uint64_t prev = 0, next = 0, owner = 0; bool explicitLinks = false; };
  std::unordered_map<std::uint64_t, Links> m_links;
  // Entities by the owner they name (made when a chain first breaks), in handle order.
  std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> m_byOwner;
  struct Pending {
    OdDbObjectId id;
    std::uint64_t first = 0, last = 0;   // R13-R2000 chains
    std::vector<std::uint64_t> owned;    // R2004+
    std::uint64_t seqend = 0;
    int kind = 0;                        // 0 block, 1 polyline, 2 insert
  };
  std::vector<Pending> m_pending;
  struct Control { OdDbObjectId id; std::vector<std::uint64_t> entries; };
  std::map<unsigned, Control> m_controls;
  std::vector<std::pair<OdDbObjectId, std::vector<Obj::EedApp>>> m_eed;
  std::unordered_map<std::uint64_t, OdString> m_appNames;
  std::unordered_map<std::uint64_t, OdString> m_layerNames;
  // Dictionaries that name no owner: the root dictionary is one.
  std::vector<std::uint64_t> m_unownedDictionaries;
  // Entities of model and paper space (handle, owner), in the order read.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> m_spaceEntities;
};

// ---------------------------------------------------------------------------

void Reader::run() {
  // Damaged header variables that can not be read leave the drawing's settings at their
  // defaults; its objects are read all the same.
  if (!m_file.headerData().empty()) {
    try {
      m_hdr = readDwgHeader(m_file, m_db);
    } catch (const OdError&) {
      if (!m_file.headerDamaged()) throw;
      m_hdr = DwgHeaderHandles();
    }
  }
  const auto& map = m_file.objectMap();
  for (const DwgObjectLoc& loc : map) {
    m_cur = &loc;
    try {
      readObject(loc);
    } catch (const OdError&) {
      ++m_rep.objectsDropped;
    }
  }
  finish();
}

void Reader::readObject(const DwgObjectLoc& loc) {
  m_span = m_file.objectAt(loc.offset);
  if (!m_span.crcOk) ++m_rep.crcWarnings;
  Obj o;
  o.st.d = DwgBitReader(m_span.data, m_span.size, m_ver);
  o.st.d.setCodePage(m_file.codePage());
  o.type = o.st.d.readOT();
  std::uint64_t bitsize = 0;
  if (v2010()) {
    bitsize = std::uint64_t(m_span.size) * 8 - m_span.handleStreamBits;
  } else if (v2000()) {
    bitsize = static_cast<std::uint32_t>(o.st.d.readRL());
  }
  DwgHandleRef h = o.st.d.readH();
  o.handle = h.value;
  o.st.handle = o.handle;
  if (o.handle != loc.handle) dwgFail("object handle differs from the map");
  // Extended data.
  for (;;) {
    int size = static_cast<std::uint16_t>(o.st.d.readBS());
    if (size == 0) break;
    Obj::EedApp app;
    app.app = o.st.d.readH().value;
    if (static_cast<std::uint64_t>(size) > o.st.d.bitsLeft() / 8) dwgFail("extended data past the object");
    app.bytes.resize(size);
    o.st.d.readBytes(app.bytes.data(), size);
    o.eedApps.push_back(std::move(app));
  }
  if (o.type >= 500) {
    std::size_t idx = o.type - 500;
    const auto& cls = m_file.classes();
    if (idx < cls.size()) {
      o.dxf = cls[idx].dxfName.toUtf8();
      o.entity = cls[idx].isEntity();
    }
    if (o.type == T_PROXYENTITY) o.entity = true;
  } else {
    o.entity = (o.type >= 1 && o.type <= 0x28 && o.type != 9) || o.type == T_MTEXT || o.type == T_LEADER ||
               o.type == T_TOLERANCE || o.type == T_MLINE || o.type == T_OLEFRAME || o.type == T_OLE2FRAME ||
               o.type == T_LWPOLYLINE || o.type == T_HATCH || o.type == 0x29;
    if (o.type == T_DICTIONARY) o.entity = false;
  }
  if (o.entity) {
    if (o.st.d.readB()) {
      std::uint64_t gsize = v2010() ? o.st.d.readBLL() : static_cast<std::uint32_t>(o.st.d.readRL());
      if (gsize > o.st.d.bitsLeft() / 8) dwgFail("graphics past the object");
      o.graphics.resize(static_cast<std::size_t>(gsize));
      o.st.d.readBytes(o.graphics.data(), o.graphics.size());
    }
  }
  if (r13_14()) bitsize = static_cast<std::uint32_t>(o.st.d.readRL());
  if (bitsize > std::uint64_t(m_span.size) * 8 || bitsize < o.st.d.bitPos()) dwgFail("object bit size out of range");
  // Handles start where the data ends; from R2007 on the strings sit before them.
  o.st.h = o.st.d;
  o.st.h.setBitPos(bitsize);
  o.st.splitHandles = true;
  if (v2007()) {
    std::uint64_t dataEnd = o.st.setupStrings(bitsize);
    o.st.d.setEndBit(dataEnd);
  } else {
    o.st.d.setEndBit(bitsize);
  }
  readCommon(o);
  readCommonHandles(o);
  OdDbObjectPtr obj = decode(o);
  if (!obj) return;
  applyCommon(o, *obj);
  OdDbObjectId oid = m_db.addOdDbObject(obj, OdDbHandle(o.handle));
  if (!o.eedApps.empty()) m_eed.emplace_back(oid, std::move(o.eedApps));
  ++m_rep.objectsRead;
  if (!o.owner && dynamic_cast<OdDbDictionary*>(obj.get())) m_unownedDictionaries.push_back(o.handle);
  std::uint64_t spaceOwner = o.owner ? o.owner : o.entmode == 2 ? m_hdr.modelSpace : o.entmode == 1 ? m_hdr.paperSpace : 0;
  if (o.entity && o.type != T_BLOCK && o.type != T_ENDBLK && spaceOwner &&
      (spaceOwner == m_hdr.modelSpace || spaceOwner == m_hdr.paperSpace))
    m_spaceEntities.emplace_back(o.handle, spaceOwner);
  // Every entity's owner: chains of R13-R2000 and blocks whose list names none of them.
  if (o.entity) {
    Links l;
    l.owner = spaceOwner;
    if (!o.noLinks) {
      l.prev = o.prev;
      l.next = o.next;
      l.explicitLinks = true;
    }
    m_links[o.handle] = l;
  }
}

void Reader::readCommon(Obj& o) {
  DwgBitReader& d = o.st.d;
  if (o.entity) {
    o.entmode = d.readBB();
    o.numReactors = d.readBL();
    if (v2004()) o.xdicMissing = d.readB();
    if (v2013()) d.readB();
    if (r13_14()) o.isByLayerLt = d.readB();
    o.noLinks = v2004() ? true : d.readB();
    if (v2004()) o.noLinks = true;
    o.color = d.readENC();
    o.ltScale = d.readBD();
    if (v2000()) {
      o.ltFlags = d.readBB();
      o.psFlags = d.readBB();
    }
    if (v2007()) {
      o.matFlags = d.readBB();
      o.shadow = d.readRC();
    }
    if (v2010()) {
      o.fullVs = d.readB();
      o.faceVs = d.readB();
      o.edgeVs = d.readB();
    }
    o.invisible = d.readBS();
    if (v2000()) o.lweight = d.readRC();
  } else {
    o.numReactors = d.readBL();
    if (v2004()) o.xdicMissing = d.readB();
    if (v2013()) d.readB();
  }
  if (o.numReactors < 0 || o.numReactors > 100000) dwgFail("bad reactor count");
}

void Reader::readCommonHandles(Obj& o) {
  DwgStreams& s = o.st;
  if (!o.entity || o.entmode == 0) o.owner = s.H();
  if (static_cast<std::uint64_t>(o.numReactors) > s.h.bitsLeft() / 8) dwgFail("reactors past the data");
  for (int i = 0; i < o.numReactors; ++i) o.reactors.push_back(s.H());
  if (!o.xdicMissing) o.xdic = s.H();
  if (!o.entity) return;
  if (r13_14()) {
    o.layer = s.H();
    if (!o.isByLayerLt) o.ltype = s.H();
  }
  if (!v2004() && !o.noLinks) {
    o.prev = s.H();
    o.next = s.H();
  }
  if (v2004() && o.color.hasBookHandle) s.H();
  if (v2000()) {
    o.layer = s.H();
    if (o.ltFlags == 3) o.ltype = s.H();
  }
  if (v2007() && o.matFlags == 3) o.material = s.H();
  if (v2000() && o.psFlags == 3) o.plotStyle = s.H();
  if (v2010()) {
    if (o.fullVs) s.H();
    if (o.faceVs) s.H();
    if (o.edgeVs) s.H();
  }
}

void Reader::applyCommon(Obj& o, OdDbObject& obj) {
  if (o.owner) obj.setOwnerId(id(o.owner));
  if (o.xdic) obj.changeExtensionDictionary(id(o.xdic));
  if (!o.reactors.empty()) {
    std::vector<OdDbObjectId> r;
    for (auto h : o.reactors)
      if (h) r.push_back(id(h));
    obj.changeReactors(std::move(r));
  }
  auto* e = dynamic_cast<OdDbEntity*>(&obj);
  if (!e) return;
  e->changeLayerId(id(o.layer));
  if (r13_14()) {
    if (o.ltype) e->changeLinetypeId(id(o.ltype));
  } else if (o.ltFlags == 3) {
    e->changeLinetypeId(id(o.ltype));
  } else if (o.ltFlags == 1) {
    e->changeLinetypeId(id(m_hdr.ltByBlock));
  } else if (o.ltFlags == 2) {
    e->changeLinetypeId(id(m_hdr.ltContinuous));
  }
  e->changeLinetypeScale(o.ltScale);
  e->changeColor(dwgColor(o.color));
  if (o.color.hasTransparency) {
    std::uint32_t t = o.color.transparency;
    OdCmTransparency tr;
    switch (t >> 24) {
      case 0: tr.value = 0; break;
      case 1: tr.value = 0x01000000u; break;
      default: tr.value = 0x02000000u | (t & 0xFF); break;
    }
    e->changeTransparency(tr);
  }
  e->changeLineWeight(v2000() ? dwgLineweight(o.lweight) : OdDb::kLnWtByLayer);
  if (v2000()) {
    static const int kPs[4] = {OdDb::kPlotStyleNameByLayer, OdDb::kPlotStyleNameByBlock, OdDb::kPlotStyleNameIsDictDefault,
                               OdDb::kPlotStyleNameById};
    e->changePlotStyleNameType(kPs[o.psFlags & 3]);
    if (o.psFlags == 3) e->changePlotStyleNameId(id(o.plotStyle));
  }
  if (o.material) e->changeMaterialId(id(o.material));
  e->changeShadowFlags(o.shadow);
  e->changeVisibility((o.invisible & 1) ? OdDb::kInvisible : OdDb::kVisible);
  if (o.entmode == 1) e->changePaperSpace(true);
  if (!o.graphics.empty()) e->changeProxyGraphics(std::move(o.graphics));
  // Top-level entities of model and paper space name no owner in R13-R2000 files.
  if (!o.owner && o.entmode == 1) e->setOwnerId(id(m_hdr.paperSpace));
  if (!o.owner && o.entmode == 2) e->setOwnerId(id(m_hdr.modelSpace));
}

// ---------------------------------------------------------------------------

OdDbObjectPtr Reader::decode(Obj& o) {
  DwgBitReader& d = o.st.d;
  DwgInFiler f(o.st, m_db);
  switch (o.type) {
    case T_TEXT: return make<OdDbText>(f);
    case T_ATTRIB: return make<OdDbAttribute>(f);
    case T_ATTDEF: return make<OdDbAttributeDefinition>(f);
    case T_BLOCK: {
      auto b = OdDbBlockBegin::createObject();
      o.st.T();
      b->changeLayerId(id(o.layer));
      b->changePaperSpace(o.entmode == 1);
      return b;
    }
    case T_ENDBLK: {
      auto b = OdDbBlockEnd::createObject();
      b->changeLayerId(id(o.layer));
      b->changePaperSpace(o.entmode == 1);
      return b;
    }
    case T_SEQEND: return OdDbSequenceEnd::createObject();
    case T_INSERT: return makeOwner<OdDbBlockReference>(f, o, 2);
    case T_MINSERT: return makeOwner<OdDbMInsertBlock>(f, o, 2);
    case T_VERTEX2D: return make<OdDb2dVertex>(f);
    case T_VERTEX3D: return make<OdDb3dPolylineVertex>(f);
    case T_VERTEXMESH: return make<OdDbPolygonMeshVertex>(f);
    case T_VERTEXPFACE: return make<OdDbPolyFaceMeshVertex>(f);
    case T_VERTEXPFACEFACE: return make<OdDbFaceRecord>(f);
    case T_POLYLINE2D: return makeOwner<OdDb2dPolyline>(f, o, 1);
    case T_POLYLINE3D: return makeOwner<OdDb3dPolyline>(f, o, 1);
    case T_POLYLINEPFACE: return makeOwner<OdDbPolyFaceMesh>(f, o, 1);
    case T_POLYLINEMESH: return makeOwner<OdDbPolygonMesh>(f, o, 1);
    case T_ARC: return make<OdDbArc>(f);
    case T_CIRCLE: return make<OdDbCircle>(f);
    case T_LINE: return make<OdDbLine>(f);
    case T_DIMORD:
    case T_DIMLIN:
    case T_DIMALIGN:
    case T_DIMANG3P:
    case T_DIMANG2L:
    case T_DIMRAD:
    case T_DIMDIA: return readDimension(o, o.type);
    case T_POINT: return make<OdDbPoint>(f);
    case T_3DFACE: return make<OdDbFace>(f);
    case T_SOLID: return make<OdDbSolid>(f);
    case T_TRACE: return make<OdDbTrace>(f);
    case T_SHAPE: return make<OdDbShape>(f);
    case T_VIEWPORT: return readViewport(o);
    case T_ELLIPSE: return make<OdDbEllipse>(f);
    case T_SPLINE: return readSpline(o);
    case T_REGION: {
      auto r = OdDbRegion::createObject();
      return readModeler(o, *r);
    }
    case T_3DSOLID: {
      auto r = OdDb3dSolid::createObject();
      return readModeler(o, *r);
    }
    case T_BODY: {
      auto r = OdDbBody::createObject();
      return readModeler(o, *r);
    }
    case T_RAY: return make<OdDbRay>(f);
    case T_XLINE: return make<OdDbXline>(f);
    case T_DICTIONARY: return readDictionary(o, false);
    case T_MTEXT: return make<OdDbMText>(f);
    case T_LEADER: return readLeader(o);
    case T_TOLERANCE: return make<OdDbFcf>(f);
    case T_MLINE: return readMline(o);
    case T_BLOCKCTRL:
    case T_LAYERCTRL:
    case T_STYLECTRL:
    case T_LTYPECTRL:
    case T_VIEWCTRL:
    case T_UCSCTRL:
    case T_VPORTCTRL:
    case T_APPIDCTRL:
    case T_DIMSTYLECTRL:
    case T_VPENTCTRL: return readControl(o);
    case T_BLOCKHDR: return readBlockHeader(o);
    case T_LAYER: return readLayer(o);
    case T_STYLE: return readStyle(o);
    case T_LTYPE: return readLtype(o);
    case T_VIEW: return readView(o);
    case T_UCS: return readUcs(o);
    case T_VPORT: return readVport(o);
    case T_APPID: {
      auto a = OdDbRegAppTableRecord::createObject();
      readRecordName(o, *a);
      d.readRC();
      m_appNames[o.handle] = a->queryName();
      return a;
    }
    case T_DIMSTYLE: return readDimStyle(o);
    case T_VPENTHDR: return nullptr;  // viewport entity headers have no counterpart in the database
    case T_GROUP: {
      auto g = OdDbGroup::createObject();
      g->changeDescription(o.st.T());
      g->changeUnnamed(d.readBS() != 0);
      g->changeSelectable(d.readBS() != 0);
      int n = count(o.st.h, d.readBL(), 8);
      std::vector<OdDbObjectId> ids;
      for (int i = 0; i < n; ++i) ids.push_back(id(o.st.H()));
      g->changeEntityIds(std::move(ids));
      return g;
    }
    case T_MLINESTYLE: {
      auto m = OdDbMlineStyle::createObject();
      m->changeName(o.st.T());
      m->changeDescription(o.st.T());
      m->changeFlags(d.readBS());
      m->changeFillColor(dwgColor(o.st.CMC()));
      m->changeStartAngle(d.readBD());
      m->changeEndAngle(d.readBD());
      int n = d.readRC();
      std::vector<OdDbMlineStyleElement> els(n);
      std::vector<int> ltIndex(n, 0);
      for (int i = 0; i < n; ++i) {
        els[i].offset = d.readBD();
        els[i].color = dwgColor(o.st.CMC());
        if (v2018())
          els[i].linetypeId = id(o.st.H());
        else
          ltIndex[i] = d.readBS();
      }
      m->changeElements(std::move(els));
      return m;
    }
    case T_OLEFRAME:
    case T_OLE2FRAME: {
      auto f = OdDbOle2Frame::createObject();
      f->changeOleVersion(d.readBS());
      if (v2000()) f->changeTileModeDescriptor(d.readBS());
      int n = count(d, d.readBL(), 8);
      std::vector<std::uint8_t> data(n);
      d.readBytes(data.data(), data.size());
      f->changeData(std::move(data));
      return f;
    }
    case T_LWPOLYLINE: return make<OdDbPolyline>(f);
    case T_HATCH: return readHatch(o);
    case T_XRECORD: return readXrecord(o);
    case T_PLACEHOLDER: return OdDbPlaceHolder::createObject();
    case T_LAYOUT: return readLayout(o, true);
    case T_PROXYENTITY:
    case T_PROXYOBJECT: return readProxy(o);
    default: break;
  }
  if (o.type < 500) return readOpaque(o);
  const std::string& n = o.dxf;
  if (n == "DICTIONARYWDFLT" || n == "ACDBDICTIONARYWDFLT") return readDictionary(o, true);
  if (n == "LWPOLYLINE") return make<OdDbPolyline>(f);
  if (n == "HATCH") return readHatch(o);
  if (n == "XRECORD") return readXrecord(o);
  if (n == "LAYOUT") return readLayout(o, true);
  if (n == "PLOTSETTINGS") return readLayout(o, false);
  if (n == "ACDBPLACEHOLDER") return OdDbPlaceHolder::createObject();
  if (n == "IMAGE") {
    auto i = OdDbRasterImage::createObject();
    return readImage(o, *i);
  }
  if (n == "WIPEOUT") {
    auto i = OdDbWipeout::createObject();
    return readImage(o, *i);
  }
  if (n == "IMAGEDEF") {
    auto i = OdDbRasterImageDef::createObject();
    i->changeClassVersion(d.readBL());
    OdGePoint2d size = d.read2RD();
    i->changeSize(OdGeVector2d(size.x, size.y));
    i->changeSourceFileName(o.st.T());
    i->changeLoaded(d.readB());
    i->changeResolutionUnits(d.readRC());
    OdGePoint2d px = d.read2RD();
    i->changeResolutionMMPerPixel(OdGeVector2d(px.x, px.y));
    return i;
  }
  if (n == "IMAGEDEF_REACTOR") {
    auto r = OdDbRasterImageDefReactor::createObject();
    r->changeClassVersion(d.readBL());
    r->changeImageId(id(o.owner));
    return r;
  }
  if (n == "RASTERVARIABLES") {
    auto r = OdDbRasterVariables::createObject();
    r->changeClassVersion(d.readBL());
    r->changeImageFrame(d.readBS());
    r->changeImageQuality(d.readBS());
    r->changeUnits(d.readBS());
    return r;
  }
  if (n == "SORTENTSTABLE") {
    auto s = OdDbSortentsTable::createObject();
    int cnt = count(d, d.readBL(), 8);
    std::vector<std::uint64_t> sortHandles;
    for (int i = 0; i < cnt; ++i) sortHandles.push_back(d.readH().value);
    s->changeBlockId(id(o.st.H()));
    OdDbSortHandlePairs pairs;
    for (int i = 0; i < cnt; ++i) pairs.emplace_back(id(o.st.H()), OdDbHandle(sortHandles[i]));
    s->changeSortHandles(std::move(pairs));
    return s;
  }
  if (n == "DICTIONARYVAR") {
    auto v = OdDbDictionaryVar::createObject();
    v->changeSchemaVersion(d.readRC());
    v->changeValue(o.st.T());
    return v;
  }
  if (n == "ACAD_TABLE") return make<OdDbTable>(f);
  if (n == "MULTILEADER") return readMLeader(o);
  if (n == "MESH") return make<OdDbSubDMesh>(f);
  if (n == "ARC_DIMENSION") return readDimension(o, 100);
  if (n == "LARGE_RADIAL_DIMENSION") return readDimension(o, 101);
  if (n == "ACAD_PROXY_ENTITY" || n == "ACAD_PROXY_OBJECT") return readProxy(o);
  return readOpaque(o);
}

// ---------------------------------------------------------------------------
// Entities.

// The entities a polyline or block reference owns, ended by a SEQEND, resolved once
// all objects are read.
template <class T>
OdDbObjectPtr Reader::makeOwner(DwgInFiler& f, Obj& o, int kind) {
  auto x = T::createObject();
  DwgOwned owned;
  layout(f, *x, owned);
  if (owned.first || owned.last || owned.seqend || !owned.items.empty()) {
    Pending p;
    p.kind = kind;
    p.first = owned.first;
    p.last = owned.last;
    p.owned = std::move(owned.items);
    p.seqend = owned.seqend;
    p.id = id(o.handle);
    m_pending.push_back(std::move(p));
  }
  return x;
}

// A multileader: its leaders and content from the embedded context data, then its own
// properties. Where the layout is not certain the variants are tried in turn and the
// one that uses up the data exactly is kept; otherwise the entity stays opaque.
OdDbObjectPtr Reader::readMLeader(Obj& o) {
  const DwgStreams saved = o.st;
  for (int variant = 0; variant < 4; ++variant) {
    o.st = saved;
    auto m = OdDbMLeader::createObject();
    try {
      if (readMLeaderBody(o, *m, (variant & 1) != 0, (variant & 2) != 0) && o.st.d.bitsLeft() < 8) return m;
    } catch (const OdError&) {
    }
  }
  o.st = saved;
  return readOpaque(o);
}

bool Reader::readMLeaderBody(Obj& o, OdDbMLeader& m, bool labelsAlways, bool contextHeader) {
  DwgBitReader& d = o.st.d;
  if (v2010()) d.readBS();
  if (contextHeader) {
    if (v2010()) {
      d.readBS();
      d.readB();
      d.readB();
    }
    o.st.H();
  }
  int nRoots = count(d, d.readBL(), 16);
  std::vector<OdDbMLeaderRoot> roots(nRoots);
  for (auto& r : roots) {
    d.readB();
    d.readB();
    r.connectionPoint = d.read3BD();
    r.direction = vec(d.read3BD());
    int nb = count(d, d.readBL(), 12);
    for (int i = 0; i < nb; ++i) {
      d.read3BD();
      d.read3BD();
    }
    r.index = d.readBL();
    r.doglegLength = d.readBD();
    int nl = count(d, d.readBL(), 8);
    for (int i = 0; i < nl; ++i) {
      OdDbMLeaderLine line;
      int np = count(d, d.readBL(), 6);
      for (int k = 0; k < np; ++k) line.vertices.push_back(d.read3BD());
      int nBreaks = count(d, d.readBL(), 4);
      for (int b = 0; b < nBreaks; ++b) {
        d.readBL();
        int npairs = count(d, d.readBL(), 12);
        for (int k = 0; k < npairs; ++k) {
          d.read3BD();
          d.read3BD();
        }
      }
      line.index = d.readBL();
      if (v2010()) {
        d.readBS();
        o.st.CMC();
        o.st.H();
        d.readBL();
        d.readBD();
        o.st.H();
        d.readBL();
      }
      r.lines.push_back(std::move(line));
    }
    if (v2010()) d.readBS();
  }
  m.changeLeaders(std::move(roots));
  m.changeScale(d.readBD());
  d.read3BD();
  m.changeTextHeight(d.readBD());
  m.changeArrowSize(d.readBD());
  m.changeLandingGap(d.readBD());
  d.readBS();
  d.readBS();
  d.readBS();
  d.readBS();
  if (d.readB()) {
    m.changeTextContents(o.st.T());
    m.changeNormal(vec(d.read3BD()));
    m.changeTextStyleId(id(o.st.H()));
    m.changeTextLocation(d.read3BD());
    m.changeTextDirection(vec(d.read3BD()));
    m.changeTextRotation(d.readBD());
    m.changeTextWidth(d.readBD());
    d.readBD();
    m.changeTextLineSpacingFactor(d.readBD());
    d.readBS();
    m.changeTextColor(dwgColor(o.st.CMC()));
    m.changeTextAttachment(d.readBS());
    d.readBS();
    o.st.CMC();
    d.readBD();
    d.readBL();
    d.readB();
    d.readB();
    d.readBS();
    d.readB();
    d.readBD();
    d.readBD();
    d.readB();
    int nc = count(d, d.readBL(), 2);
    for (int i = 0; i < nc; ++i) d.readBD();
    d.readB();
    d.readB();
    m.changeContentType(2);
  } else if (d.readB()) {
    m.changeBlockContentId(id(o.st.H()));
    m.changeNormal(vec(d.read3BD()));
    m.changeBlockPosition(d.read3BD());
    m.changeBlockScale(vec(d.read3BD()));
    m.changeBlockRotation(d.readBD());
    m.changeBlockColor(dwgColor(o.st.CMC()));
    for (int i = 0; i < 16; ++i) d.readBD();
    m.changeContentType(1);
  } else {
    m.changeContentType(0);
  }
  d.read3BD();
  d.read3BD();
  d.read3BD();
  d.readB();
  if (v2010()) {
    d.readBS();
    d.readBS();
  }
  // The entity's own properties.
  m.changeMLeaderStyleId(id(o.st.H()));
  d.readBL();
  m.changeLeaderLineType(d.readBS());
  m.changeLeaderLineColor(dwgColor(o.st.CMC()));
  m.changeLeaderLineTypeId(id(o.st.H()));
  m.changeLeaderLineWeight(d.readBL());
  m.changeEnableLanding(d.readB());
  m.changeEnableDogleg(d.readB());
  m.changeDoglegLength(d.readBD());
  m.changeArrowSymbolId(id(o.st.H()));
  m.changeArrowSize(d.readBD());
  d.readBS();
  o.st.H();
  d.readBS();
  d.readBS();
  d.readBS();
  d.readBS();
  o.st.CMC();
  m.changeEnableFrameText(d.readB());
  o.st.H();
  o.st.CMC();
  d.read3BD();
  d.readBD();
  d.readBS();
  d.readB();
  int na = count(d, d.readBL(), 1);
  for (int i = 0; i < na; ++i) {
    d.readB();
    o.st.H();
  }
  if (labelsAlways || !v2010()) {
    int nl = count(d, d.readBL(), 1);
    for (int i = 0; i < nl; ++i) {
      o.st.H();
      o.st.T();
      d.readBS();
      d.readBD();
    }
  }
  d.readB();
  d.readBS();
  d.readBS();
  d.readBD();
  if (v2010()) {
    d.readBS();
    d.readBS();
    d.readBS();
  }
  if (v2013()) d.readB();
  return true;
}

OdDbObjectPtr Reader::readDimension(Obj& o, unsigned kind) {
  DwgBitReader& d = o.st.d;
  OdSmartPtr<OdDbDimension> dim;
  switch (kind) {
    case T_DIMORD: dim = OdDbOrdinateDimension::createObject(); break;
    case T_DIMLIN: dim = OdDbRotatedDimension::createObject(); break;
    case T_DIMALIGN: dim = OdDbAlignedDimension::createObject(); break;
    case T_DIMANG3P: dim = OdDb3PointAngularDimension::createObject(); break;
    case T_DIMANG2L: dim = OdDb2LineAngularDimension::createObject(); break;
    case T_DIMRAD: dim = OdDbRadialDimension::createObject(); break;
    case T_DIMDIA: dim = OdDbDiametricDimension::createObject(); break;
    case 100: dim = OdDbArcDimension::createObject(); break;
    default: dim = OdDbRadialDimensionLarge::createObject(); break;
  }
  if (v2010()) dim->changeClassVersion(d.readRC());
  dim->changeNormal(vec(d.read3BD()));
  OdGePoint2d mid = d.read2RD();
  double elev = d.readBD();
  int flags1 = d.readRC();
  dim->changeTextPosition(pt(mid, elev));
  dim->changeDimensionText(o.st.T());
  dim->changeTextRotation(d.readBD());
  dim->changeHorizontalRotation(d.readBD());
  d.readBD();
  d.readBD();
  d.readBD();
  d.readBD();
  if (v2000()) {
    dim->changeTextAttachment(d.readBS());
    dim->changeTextLineSpacingStyle(d.readBS());
    dim->changeTextLineSpacingFactor(d.readBD());
    dim->changeMeasurement(d.readBD());
  }
  if (v2007()) {
    d.readB();
    dim->changeFlipped1(d.readB());
    dim->changeFlipped2(d.readB());
  }
  OdGePoint2d p12 = d.read2RD();
  dim->changeCloneInsertionPoint(pt(p12, elev));
  static const int kTypeCode[] = {6, 0, 1, 5, 2, 4, 3};
  int typeCode = (kind >= T_DIMORD && kind <= T_DIMDIA) ? kTypeCode[kind - T_DIMORD] : (kind == 100 ? 5 : 4);
  int flags70 = typeCode;
  if (!(flags1 & 1)) flags70 |= 128;
  if (flags1 & 2) flags70 |= 32;
  switch (kind) {
    case T_DIMORD: {
      auto* x = static_cast<OdDbOrdinateDimension*>(dim.get());
      x->changeDefinitionPoint(d.read3BD());
      x->changeDefiningPoint(d.read3BD());
      x->changeLeaderEndPoint(d.read3BD());
      if (d.readRC() & 1) flags70 |= 64;
      break;
    }
    case T_DIMLIN: {
      auto* x = static_cast<OdDbRotatedDimension*>(dim.get());
      x->changeXLine1Point(d.read3BD());
      x->changeXLine2Point(d.read3BD());
      x->changeDefinitionPoint(d.read3BD());
      x->changeOblique(d.readBD());
      x->changeRotation(d.readBD());
      break;
    }
    case T_DIMALIGN: {
      auto* x = static_cast<OdDbAlignedDimension*>(dim.get());
      x->changeXLine1Point(d.read3BD());
      x->changeXLine2Point(d.read3BD());
      x->changeDefinitionPoint(d.read3BD());
      x->changeOblique(d.readBD());
      break;
    }
    case T_DIMANG3P: {
      auto* x = static_cast<OdDb3PointAngularDimension*>(dim.get());
      x->changeDefinitionPoint(d.read3BD());
      x->changeXLine1Point(d.read3BD());
      x->changeXLine2Point(d.read3BD());
      x->changeCenterPoint(d.read3BD());
      break;
    }
    case T_DIMANG2L: {
      auto* x = static_cast<OdDb2LineAngularDimension*>(dim.get());
      x->changeArcPoint(pt(d.read2RD(), elev));
      x->changeXLine1Start(d.read3BD());
      x->changeXLine1End(d.read3BD());
      x->changeXLine2Start(d.read3BD());
      x->changeDefinitionPoint(d.read3BD());
      break;
    }
    case T_DIMRAD: {
      auto* x = static_cast<OdDbRadialDimension*>(dim.get());
      x->changeDefinitionPoint(d.read3BD());
      x->changeChordPoint(d.read3BD());
      x->changeLeaderLength(d.readBD());
      break;
    }
    case T_DIMDIA: {
      auto* x = static_cast<OdDbDiametricDimension*>(dim.get());
      x->changeChordPoint(d.read3BD());
      x->changeDefinitionPoint(d.read3BD());
      x->changeLeaderLength(d.readBD());
      break;
    }
    case 100: {
      auto* x = static_cast<OdDbArcDimension*>(dim.get());
      x->changeDefinitionPoint(d.read3BD());
      x->changeXLine1Point(d.read3BD());
      x->changeXLine2Point(d.read3BD());
      x->changeCenterPoint(d.read3BD());
      x->changePartial(d.readB());
      x->changeArcStartParam(d.readBD());
      x->changeArcEndParam(d.readBD());
      x->changeHasLeader(d.readB());
      x->changeLeader1Point(d.read3BD());
      x->changeLeader2Point(d.read3BD());
      break;
    }
    default: {
      auto* x = static_cast<OdDbRadialDimensionLarge*>(dim.get());
      x->changeDefinitionPoint(d.read3BD());
      x->changeChordPoint(d.read3BD());
      d.readBD();
      x->changeOverrideCenter(d.read3BD());
      x->changeJogPoint(d.read3BD());
      break;
    }
  }
  dim->changeDimTypeFlags(flags70);
  dim->changeDimensionStyle(id(o.st.H()));
  dim->changeBlockId(id(o.st.H()));
  return dim;
}

OdDbObjectPtr Reader::readViewport(Obj& o) {
  DwgBitReader& d = o.st.d;
  auto v = OdDbViewport::createObject();
  v->changeCenterPoint(d.read3BD());
  v->changeWidth(d.readBD());
  v->changeHeight(d.readBD());
  int frozen = 0;
  if (v2000()) {
    v->changeViewTarget(d.read3BD());
    v->changeViewDirection(vec(d.read3BD()));
    v->changeTwistAngle(d.readBD());
    v->changeViewHeight(d.readBD());
    v->changeLensLength(d.readBD());
    v->changeFrontClipDistance(d.readBD());
    v->changeBackClipDistance(d.readBD());
    v->changeSnapAngle(d.readBD());
    v->changeViewCenter(d.read2RD());
    v->changeSnapBase(d.read2RD());
    OdGePoint2d snap = d.read2RD(), grid = d.read2RD();
    v->changeSnapIncrement(OdGeVector2d(snap.x, snap.y));
    v->changeGridIncrement(OdGeVector2d(grid.x, grid.y));
    v->changeCircleSides(d.readBS());
    if (v2007()) v->changeGridMajor(d.readBS());
    frozen = count(o.st.h, d.readBL(), 8);
    v->changeStatusFlags(d.readBL());
    v->changePlotStyleSheet(o.st.T());
    v->changeRenderMode(d.readRC());
    v->changeUcsIconVisible(d.readB());
    v->changeUcsPerViewport(d.readB());
    v->changeUcsOrigin(d.read3BD());
    v->changeUcsXAxis(vec(d.read3BD()));
    v->changeUcsYAxis(vec(d.read3BD()));
    v->changeElevation(d.readBD());
    v->changeUcsOrthoType(d.readBS());
    if (v2004()) v->changeShadePlot(d.readBS());
    if (v2007()) {
      d.readB();
      d.readRC();
      d.readBD();
      d.readBD();
      o.st.CMC();
    }
  }
  if (r13_14()) o.st.H();
  if (v2000()) {
    std::vector<OdDbObjectId> layers;
    for (int i = 0; i < frozen; ++i) layers.push_back(id(o.st.H()));
    v->changeFrozenLayers(std::move(layers));
    v->changeNonRectClipEntityId(id(o.st.H()));
    if (m_ver == DwgVer::R2000) o.st.H();
    v->changeNamedUcsId(id(o.st.H()));
    v->changeBaseUcsId(id(o.st.H()));
  }
  if (v2007()) {
    v->changeBackgroundId(id(o.st.H()));
    v->changeVisualStyleId(id(o.st.H()));
    v->changeShadePlotId(id(o.st.H()));
    o.st.H();
  }
  return v;
}

OdDbObjectPtr Reader::readSpline(Obj& o) {
  DwgBitReader& d = o.st.d;
  auto s = OdDbSpline::createObject();
  int scenario = d.readBL();
  int flags = 0;
  if (v2013()) {
    int f1 = d.readBL();
    int knotParam = d.readBL();
    s->changeKnotParameterization(knotParam);
    if (f1 & 4) flags |= 1;
    scenario = (knotParam == 15 || !(f1 & 1)) ? 1 : 2;
    if (scenario == 2 && !(f1 & 1)) scenario = 1;
  }
  s->changeDegree(d.readBL());
  int nKnots = 0, nCtrl = 0, nFit = 0;
  bool weighted = false;
  if (scenario == 2) {
    s->changeFitTolerance(d.readBD());
    s->changeStartTangent(vec(d.read3BD()));
    s->changeEndTangent(vec(d.read3BD()));
    nFit = count(d, d.readBL(), 2);
  } else if (scenario == 1) {
    if (d.readB()) flags |= 4;
    if (d.readB()) flags |= 1;
    if (d.readB()) flags |= 2;
    s->changeKnotTolerance(d.readBD());
    s->changeControlPointTolerance(d.readBD());
    nKnots = count(d, d.readBL(), 2);
    nCtrl = count(d, d.readBL(), 6);
    weighted = d.readB();
  } else {
    dwgFail("bad spline scenario");
  }
  std::vector<double> knots(nKnots);
  for (auto& k : knots) k = d.readBD();
  std::vector<OdGePoint3d> ctrl(nCtrl);
  std::vector<double> weights;
  for (int i = 0; i < nCtrl; ++i) {
    ctrl[i] = d.read3BD();
    if (weighted) weights.push_back(d.readBD());
  }
  std::vector<OdGePoint3d> fit(nFit);
  for (auto& f : fit) f = d.read3BD();
  if (weighted) flags |= 4;
  s->changeSplineFlags(flags);
  s->changeKnots(std::move(knots));
  s->changeControlPoints(std::move(ctrl));
  s->changeWeights(std::move(weights));
  s->changeFitPoints(std::move(fit));
  return s;
}

OdDbObjectPtr Reader::readModeler(Obj& o, OdDbModelerGeometry& m) {
  DwgBitReader& d = o.st.d;
  bool empty = d.readB();
  if (empty) return OdDbObjectPtr(&m);
  d.readB();
  int version = d.readBS();
  m.changeModelerVersion(version);
  if (version == 1) {
    std::string sat;
    for (;;) {
      std::uint32_t size = static_cast<std::uint32_t>(d.readBL());
      if (size == 0) break;
      if (size > d.bitsLeft() / 8) dwgFail("modeler data past the object");
      std::size_t at = sat.size();
      sat.resize(at + size);
      d.readBytes(sat.data() + at, size);
    }
    // The text is stored with its printable characters mirrored.
    for (char& c : sat) {
      auto u = static_cast<unsigned char>(c);
      if (u >= 0x20 && u <= 0x7E) c = static_cast<char>(0x9F - u);
      else if (c == '\t') c = ' ';
    }
    std::vector<OdAnsiString> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= sat.size(); ++i) {
      if (i == sat.size() || sat[i] == '\n' || sat[i] == '\r') {
        if (i > start) lines.emplace_back(sat.substr(start, i - start));
        start = i + 1;
      }
    }
    m.changeSatLines(std::move(lines));
  }
  return OdDbObjectPtr(&m);
}

OdDbObjectPtr Reader::readLeader(Obj& o) {
  DwgBitReader& d = o.st.d;
  auto l = OdDbLeader::createObject();
  d.readB();
  l->changeAnnotationType(d.readBS());
  l->changeSplined(d.readBS() == 1);
  int n = count(d, d.readBL(), 6);
  std::vector<OdGePoint3d> pts(n);
  for (auto& p : pts) p = d.read3BD();
  l->changeVertices(std::move(pts));
  d.read3BD();
  l->changeNormal(vec(d.read3BD()));
  l->changeHorizontalDirection(vec(d.read3BD()));
  l->changeBlockOffset(vec(d.read3BD()));
  if (m_ver >= DwgVer::R14) l->changeAnnotationOffset(vec(d.read3BD()));
  if (r13_14()) d.readBD();
  // The annotation box size is not stored from R2010 on.
  if (!v2010()) {
    l->changeTextHeight(d.readBD());
    l->changeTextWidth(d.readBD());
  }
  l->changeHookLineOnXDir(d.readB());
  l->changeHasArrowHead(d.readB());
  if (r13_14()) {
    d.readBS();
    d.readBD();
    d.readB();
    d.readB();
    d.readBS();
    d.readBS();
    d.readB();
    d.readB();
  } else {
    d.readBS();
    d.readB();
    d.readB();
  }
  l->changeAnnotationId(id(o.st.H()));
  l->changeDimensionStyle(id(o.st.H()));
  return l;
}

OdDbObjectPtr Reader::readMline(Obj& o) {
  DwgBitReader& d = o.st.d;
  auto m = OdDbMline::createObject();
  m->changeScale(d.readBD());
  m->changeJustification(d.readRC());
  m->changeStartPoint(d.read3BD());
  m->changeNormal(vec(d.read3BD()));
  int oc = d.readBS();
  int lines = d.readRC();
  m->changeNumElements(lines);
  int nv = count(d, d.readBS(), 9 * 2);
  std::vector<OdDbMlineVertex> verts(nv);
  for (auto& v : verts) {
    v.position = d.read3BD();
    v.direction = vec(d.read3BD());
    v.miter = vec(d.read3BD());
    for (int i = 0; i < lines; ++i) {
      int ns = count(d, d.readBS(), 2);
      std::vector<double> seg(ns);
      for (auto& x : seg) x = d.readBD();
      int nf = count(d, d.readBS(), 2);
      std::vector<double> fill(nf);
      for (auto& x : fill) x = d.readBD();
      v.segmentParams.push_back(std::move(seg));
      v.fillParams.push_back(std::move(fill));
    }
  }
  m->changeVertices(std::move(verts));
  int flags = 1;
  if (oc == 3) flags |= 2;
  m->changeMlineFlags(flags);
  m->changeStyleId(id(o.st.H()));
  return m;
}

OdDbObjectPtr Reader::readHatch(Obj& o) {
  DwgBitReader& d = o.st.d;
  auto h = OdDbHatch::createObject();
  if (v2004()) {
    bool gradient = d.readBL() != 0;
    h->changeGradient(gradient);
    d.readBL();
    h->changeGradientAngle(d.readBD());
    h->changeGradientShift(d.readBD());
    h->changeGradientOneColor(d.readBL() != 0);
    h->changeShadeTintValue(d.readBD());
    int nc = count(d, d.readBL(), 8);
    std::vector<OdCmColor> cols;
    std::vector<double> vals;
    for (int i = 0; i < nc; ++i) {
      vals.push_back(d.readBD());
      d.readBS();
      std::uint32_t rgb = static_cast<std::uint32_t>(d.readBL());
      d.readRC();
      cols.push_back(OdCmColor::fromTrueColorValue(rgb & 0xFFFFFF));
    }
    h->changeGradientColors(std::move(cols));
    h->changeGradientValues(std::move(vals));
    h->changeGradientName(o.st.T());
  }
  h->changeElevation(d.readBD());
  h->changeNormal(vec(d.read3BD()));
  h->changePatternName(o.st.T());
  h->changeSolidFill(d.readB());
  h->changeAssociative(d.readB());
  int np = count(d, d.readBL(), 8);
  // Grown as the data is read, so that a false count costs nothing.
  std::vector<OdDbHatchLoop> loops;
  loops.reserve(std::min(np, 256));
  bool anyDerived = false;
  std::uint64_t boundaryTotal = 0;
  for (int li = 0; li < np; ++li) {
    OdDbHatchLoop& loop = loops.emplace_back();
    loop.type = d.readBL();
    if (loop.type & 4) anyDerived = true;
    if (!(loop.type & 2)) {
      int ns = count(d, d.readBL(), 8);
      for (int i = 0; i < ns; ++i) {
        OdDbHatchEdge e;
        e.type = d.readRC();
        switch (e.type) {
          case 1:
            e.start = d.read2RD();
            e.end = d.read2RD();
            break;
          case 2:
            e.center = d.read2RD();
            e.radius = d.readBD();
            e.startAngle = d.readBD();
            e.endAngle = d.readBD();
            e.counterClockwise = d.readB();
            break;
          case 3: {
            e.center = d.read2RD();
            OdGePoint2d ax = d.read2RD();
            e.majorAxis = OdGeVector2d(ax.x, ax.y);
            e.minorRatio = d.readBD();
            e.startAngle = d.readBD();
            e.endAngle = d.readBD();
            e.counterClockwise = d.readB();
            break;
          }
          case 4: {
            e.degree = d.readBL();
            e.rational = d.readB();
            e.periodic = d.readB();
            int nk = count(d, d.readBL(), 2);
            int nc = count(d, d.readBL(), 4);
            for (int k = 0; k < nk; ++k) e.knots.push_back(d.readBD());
            for (int k = 0; k < nc; ++k) {
              e.controlPoints.push_back(d.read2RD());
              if (e.rational) e.weights.push_back(d.readBD());
            }
            if (v2010()) {
              int nf = count(d, d.readBL(), 16);
              for (int k = 0; k < nf; ++k) e.fitPoints.push_back(d.read2RD());
              if (nf > 0) {
                OdGePoint2d st = d.read2RD(), en = d.read2RD();
                e.startTangent = OdGeVector2d(st.x, st.y);
                e.endTangent = OdGeVector2d(en.x, en.y);
              }
            }
            break;
          }
          default: dwgFail("bad hatch edge type");
        }
        loop.edges.push_back(std::move(e));
      }
    } else {
      bool bulges = d.readB();
      loop.closed = d.readB();
      int nv = count(d, d.readBL(), 4);
      for (int i = 0; i < nv; ++i) {
        loop.vertices.push_back(d.read2RD());
        if (bulges) loop.bulges.push_back(d.readBD());
      }
    }
    // Each boundary object is a handle in the handle stream.
    int nb = count(o.st.h, d.readBL(), 8);
    if (static_cast<std::uint64_t>(nb) + boundaryTotal > o.st.h.bitsLeft() / 8) dwgFail("hatch boundary objects past the data");
    boundaryTotal += nb;
    loop.sourceIds.resize(nb);
  }
  h->changeHatchStyle(d.readBS());
  h->changePatternType(d.readBS());
  if (!h->testSolidFill()) {
    h->changePatternAngle(d.readBD());
    h->changePatternScale(d.readBD());
    h->changePatternDouble(d.readB());
    int nl = count(d, d.readBS(), 8);
    std::vector<OdDbHatchPatternLine> lines(nl);
    for (auto& l : lines) {
      l.angle = d.readBD();
      l.basePoint = d.read2BD();
      OdGePoint2d off = d.read2BD();
      l.offset = OdGeVector2d(off.x, off.y);
      int nd = count(d, d.readBS(), 2);
      for (int k = 0; k < nd; ++k) l.dashes.push_back(d.readBD());
    }
    h->changePatternLines(std::move(lines));
  }
  if (anyDerived) h->changePixelSize(d.readBD());
  int ns = count(d, d.readBL(), 16);
  std::vector<OdGePoint2d> seeds(ns);
  for (auto& s : seeds) s = d.read2RD();
  h->changeSeedPoints(std::move(seeds));
  for (auto& loop : loops)
    for (auto& sid : loop.sourceIds) sid = id(o.st.H());
  h->changeLoops(std::move(loops));
  return h;
}

OdDbObjectPtr Reader::readImage(Obj& o, OdDbRasterImage& img) {
  DwgBitReader& d = o.st.d;
  img.changeClassVersion(d.readBL());
  img.changeOrigin(d.read3BD());
  img.changeUVector(vec(d.read3BD()));
  img.changeVVector(vec(d.read3BD()));
  OdGePoint2d size = d.read2RD();
  img.changeImageSize(OdGeVector2d(size.x, size.y));
  img.changeDisplayOptions(d.readBS());
  img.changeClipEnabled(d.readB());
  img.changeBrightness(d.readRC());
  img.changeContrast(d.readRC());
  img.changeFade(d.readRC());
  if (v2010()) img.changeClipInverted(d.readB());
  int type = d.readBS();
  img.changeClipBoundaryType(type);
  std::vector<OdGePoint2d> clip;
  if (type == 1) {
    clip.push_back(d.read2RD());
    clip.push_back(d.read2RD());
  } else {
    int n = count(d, d.readBL(), 128);
    for (int i = 0; i < n; ++i) clip.push_back(d.read2RD());
  }
  img.changeClipBoundary(std::move(clip));
  img.changeImageDefId(id(o.st.H()));
  img.changeReactorId(id(o.st.H()));
  return OdDbObjectPtr(&img);
}

// ---------------------------------------------------------------------------
// Objects.

OdDbObjectPtr Reader::readDictionary(Obj& o, bool withDefault) {
  DwgBitReader& d = o.st.d;
  OdSmartPtr<OdDbDictionary> dict;
  OdSmartPtr<OdDbDictionaryWithDefault> wd;
  if (withDefault) {
    wd = OdDbDictionaryWithDefault::createObject();
    dict = wd;
  } else {
    dict = OdDbDictionary::createObject();
  }
  int n = count(o.st.h, d.readBL(), 8);
  if (m_ver == DwgVer::R14) d.readRC();
  if (v2000()) {
    dict->changeMergeStyle(d.readBS());
    dict->changeHardOwner(d.readRC() != 0);
  }
  std::vector<OdString> names(n);
  for (auto& nm : names) nm = o.st.T();
  for (int i = 0; i < n; ++i) {
    std::uint64_t h = o.st.H();
    if (h) dict->setAtId(names[i], id(h));
  }
  if (withDefault) wd->changeDefaultId(id(o.st.H()));
  return dict;
}

OdDbObjectPtr Reader::readControl(Obj& o) {
  DwgBitReader& d = o.st.d;
  int n = count(o.st.h, d.readBL(), 8);
  // The dimension style table keeps a few more owned handles from R2000 on.
  int more = (o.type == T_DIMSTYLECTRL && v2000()) ? d.readRC() : 0;
  int extra = 0;
  if (o.type == T_BLOCKCTRL || o.type == T_LTYPECTRL) extra = 2;
  Control c;
  for (int i = 0; i < n + extra; ++i) {
    std::uint64_t h = o.st.H();
    if (h) c.entries.push_back(h);
  }
  for (int i = 0; i < more && o.st.h.bitsLeft() >= 8; ++i) o.st.H();
  OdDbObjectPtr table;
  switch (o.type) {
    case T_BLOCKCTRL: table = OdDbBlockTable::createObject(); break;
    case T_LAYERCTRL: table = OdDbLayerTable::createObject(); break;
    case T_STYLECTRL: table = OdDbTextStyleTable::createObject(); break;
    case T_LTYPECTRL: table = OdDbLinetypeTable::createObject(); break;
    case T_VIEWCTRL: table = OdDbViewTable::createObject(); break;
    case T_UCSCTRL: table = OdDbUCSTable::createObject(); break;
    case T_VPORTCTRL: table = OdDbViewportTable::createObject(); break;
    case T_APPIDCTRL: table = OdDbRegAppTable::createObject(); break;
    case T_DIMSTYLECTRL: table = OdDbDimStyleTable::createObject(); break;
    default: return nullptr;  // the viewport entity header table has no counterpart
  }
  c.id = id(o.handle);
  m_controls[o.type] = std::move(c);
  return table;
}

void Reader::readRecordName(Obj& o, OdDbSymbolTableRecord& r) {
  DwgBitReader& d = o.st.d;
  r.changeName(o.st.T());
  int flags = 0;
  if (d.readB()) flags |= 64;
  // The xref index is stored up to R2004 only.
  if (!v2007()) d.readBS();
  if (d.readB()) flags |= 16;
  r.changeFlags(flags);
}

OdDbObjectPtr Reader::readBlockHeader(Obj& o) {
  DwgBitReader& d = o.st.d;
  auto b = OdDbBlockTableRecord::createObject();
  readRecordName(o, *b);
  int flags = (b->queryFlags() & 16) ? 16 : 0;
  if (d.readB()) flags |= 1;
  if (d.readB()) flags |= 2;
  bool isXref = d.readB();
  bool overlaid = d.readB();
  if (isXref) flags |= 4;
  if (overlaid) flags |= 8;
  if (v2000()) d.readB();
  int owned = v2004() && !isXref && !overlaid ? d.readBL() : 0;
  b->changeOrigin(d.read3BD());
  b->changePathName(o.st.T());
  int inserts = 0;
  if (v2000()) {
    for (;;) {
      if (d.readRC() == 0) break;
      if (++inserts > 1000000) dwgFail("too many block inserts");
    }
    b->changeComments(o.st.T());
    int psize = count(d, d.readBL(), 8);
    std::vector<std::uint8_t> preview(psize);
    d.readBytes(preview.data(), preview.size());
    b->changePreviewIcon(std::move(preview));
  }
  if (v2007()) {
    b->changeBlockInsertUnits(d.readBS());
    b->changeExplodable(d.readB());
    b->changeBlockScaling(d.readRC() != 0);
  }
  b->changeBlockFlags(flags);
  o.st.H();  // xref block
  b->changeBlockBeginId(id(o.st.H()));
  Pending p;
  p.kind = 0;
  if (!v2004()) {
    if (!isXref && !overlaid) {
      p.first = o.st.H();
      p.last = o.st.H();
    }
  } else {
    p.owned = ownedHandles(o, owned);
  }
  b->changeBlockEndId(id(o.st.H()));
  if (v2000()) {
    if (static_cast<std::uint64_t>(inserts) > o.st.h.bitsLeft() / 8) dwgFail("inserts past the data");
    std::vector<OdDbObjectId> ins;
    for (int i = 0; i < inserts; ++i) ins.push_back(id(o.st.H()));
    b->changeInsertIds(std::move(ins));
    b->changeLayoutId(id(o.st.H()));
  }
  p.id = id(o.handle);
  m_pending.push_back(std::move(p));
  return b;
}

OdDbObjectPtr Reader::readLayer(Obj& o) {
  DwgBitReader& d = o.st.d;
  auto l = OdDbLayerTableRecord::createObject();
  readRecordName(o, *l);
  bool off = false;
  if (r13_14()) {
    l->changeFrozen(d.readB());
    off = d.readB();  // set when the layer is off
    l->changeVPDFLT(d.readB());
    l->changeLocked(d.readB());
  } else {
    int v = d.readBS();
    l->changeFrozen(v & 1);
    off = (v & 2) != 0;
    l->changeVPDFLT((v & 4) != 0);
    l->changeLocked((v & 8) != 0);
    l->changePlottable((v & 16) != 0);
    l->changeLineweight(dwgLineweight((v & 0x3E0) >> 5));
  }
  DwgColor c = o.st.CMC();
  if (c.index < 0) {
    off = true;
    c.index = static_cast<std::int16_t>(-c.index);
  }
  l->changeOff(off);
  l->changeColor(dwgColor(c));
  m_layerNames[o.handle] = l->queryName();
  o.st.H();  // xref block
  if (v2000()) l->changePlotStyleNameId(id(o.st.H()));
  if (v2007()) l->changeMaterialId(id(o.st.H()));
  l->changeLinetypeId(id(o.st.H()));
  return l;
}

OdDbObjectPtr Reader::readStyle(Obj& o) {
  DwgBitReader& d = o.st.d;
  auto s = OdDbTextStyleTableRecord::createObject();
  readRecordName(o, *s);
  s->changeVertical(d.readB());
  s->changeShapeFile(d.readB());
  s->changeTextSize(d.readBD());
  s->changeXScale(d.readBD());
  s->changeObliquingAngle(d.readBD());
  s->changeTextGenerationFlags(d.readRC());
  s->changePriorSize(d.readBD());
  s->changeFontFileName(o.st.T());
  s->changeBigFontFileName(o.st.T());
  return s;
}

OdDbObjectPtr Reader::readLtype(Obj& o) {
  DwgBitReader& d = o.st.d;
  auto l = OdDbLinetypeTableRecord::createObject();
  readRecordName(o, *l);
  l->changeComments(o.st.T());
  l->changePatternLength(d.readBD());
  l->changeAlignment(d.readRC());
  int n = d.readRC();
  std::vector<OdDbLinetypeDash> dashes(n);
  bool anyText = false;
  std::vector<int> codes(n);
  for (int i = 0; i < n; ++i) {
    auto& x = dashes[i];
    x.length = d.readBD();
    codes[i] = d.readBS();
    double ox = d.readRD(), oy = d.readRD();
    x.offset = OdGeVector2d(ox, oy);
    x.scale = d.readBD();
    x.rotation = d.readBD();
    x.complexType = d.readBS();
    if (x.complexType & 2) anyText = true;
    if (x.complexType & 4) x.shapeNumber = codes[i];
  }
  std::vector<std::uint8_t> area;
  if (!v2007()) {
    area.resize(256);
    d.readBytes(area.data(), area.size());
  } else if (anyText) {
    area.resize(512);
    d.readBytes(area.data(), area.size());
  }
  for (int i = 0; i < n; ++i) {
    if (!(dashes[i].complexType & 2) || area.empty()) continue;
    std::size_t at = static_cast<std::size_t>(codes[i]);
    if (v2007()) {
      std::u16string s;
      for (std::size_t k = at; k + 1 < area.size(); k += 2) {
        char16_t c = static_cast<char16_t>(area[k] | (area[k + 1] << 8));
        if (!c) break;
        s.push_back(c);
      }
      dashes[i].text = OdString(s);
    } else {
      std::string s;
      for (std::size_t k = at; k < area.size() && area[k]; ++k) s.push_back(static_cast<char>(area[k]));
      dashes[i].text = odDecodeCodePage(s, m_file.codePage());
    }
  }
  o.st.H();  // xref block
  for (auto& x : dashes) x.styleId = id(o.st.H());
  l->changeDashes(std::move(dashes));
  return l;
}

// Views and viewport records share the run from the centre to the default lighting.
// Returns the view mode flags.
int Reader::readViewParams(Obj& o, OdDbAbstractViewTableRecord& v) {
  DwgBitReader& d = o.st.d;
  v.changeCenterPoint(d.read2RD());
  v.changeTarget(d.read3BD());
  v.changeViewDirection(vec(d.read3BD()));
  v.changeViewTwist(d.readBD());
  v.changeLensLength(d.readBD());
  v.changeFrontClipDistance(d.readBD());
  v.changeBackClipDistance(d.readBD());
  int vm = d.readBits(4);
  int mode = (vm & 8 ? 1 : 0) | (vm & 4 ? 2 : 0) | (vm & 2 ? 4 : 0) | (vm & 1 ? 0 : 16);
  if (v2000()) v.changeRenderMode(d.readRC());
  if (v2007()) {
    v.changeDefaultLightingOn(d.readB());
    v.changeDefaultLightingType(d.readRC());
    v.changeBrightness(d.readBD());
    v.changeContrast(d.readBD());
    v.changeAmbientColor(dwgColor(o.st.CMC()));
  }
  return mode;
}

// The UCS stored with views and viewport records (origin, axes, elevation, ortho type).
OdDbUcsData Reader::readUcsData(DwgBitReader& d) {
  OdDbUcsData u;
  u.origin = d.read3BD();
  u.xAxis = vec(d.read3BD());
  u.yAxis = vec(d.read3BD());
  u.elevation = d.readBD();
  u.orthoType = d.readBS();
  return u;
}

// The handles views and viewport records share: one not kept, then from R2007 the
// background, visual style and sun.
void Reader::readViewHandles(Obj& o, OdDbAbstractViewTableRecord& v) {
  o.st.H();
  if (v2007()) {
    v.changeBackgroundId(id(o.st.H()));
    v.changeVisualStyleId(id(o.st.H()));
    v.changeSunId(id(o.st.H()));
  }
}

OdDbObjectPtr Reader::readView(Obj& o) {
  DwgBitReader& d = o.st.d;
  auto v = OdDbViewTableRecord::createObject();
  readRecordName(o, *v);
  v->changeHeight(d.readBD());
  v->changeWidth(d.readBD());
  v->changeViewMode(readViewParams(o, *v));
  v->changePaperSpaceView(d.readB());
  bool assoc = false;
  if (v2000()) {
    assoc = d.readB();
    v->changeUcsAssociated(assoc);
    if (assoc) v->changeUcs(readUcsData(d));
  }
  if (v2007()) v->changeCameraPlottable(d.readB());
  readViewHandles(o, *v);
  if (v2000() && assoc) {
    OdDbUcsData u = v->queryUcs();
    u.baseUcsId = id(o.st.H());
    u.namedUcsId = id(o.st.H());
    v->changeUcs(u);
  }
  if (v2007()) v->changeLiveSectionId(id(o.st.H()));
  return v;
}

OdDbObjectPtr Reader::readUcs(Obj& o) {
  DwgBitReader& d = o.st.d;
  auto u = OdDbUCSTableRecord::createObject();
  readRecordName(o, *u);
  u->changeOrigin(d.read3BD());
  u->changeXAxis(vec(d.read3BD()));
  u->changeYAxis(vec(d.read3BD()));
  if (v2000()) {
    u->changeElevation(d.readBD());
    u->changeOrthoType(d.readBS());
    int n = count(d, d.readBS(), 8);
    OdDbUcsOrthoOrigins origins;
    for (int i = 0; i < n; ++i) {
      int t = d.readBS();
      origins.emplace_back(t, d.read3BD());
    }
    u->changeOrthoOrigins(std::move(origins));
  }
  o.st.H();
  if (v2000()) {
    u->changeBaseUcsId(id(o.st.H()));
    o.st.H();
  }
  return u;
}

OdDbObjectPtr Reader::readVport(Obj& o) {
  DwgBitReader& d = o.st.d;
  auto v = OdDbViewportTableRecord::createObject();
  readRecordName(o, *v);
  double h = d.readBD();
  double ar = d.readBD();
  v->changeHeight(h);
  v->changeAspectRatio(h != 0 ? ar / h : 1.0);
  v->changeWidth(ar);
  int mode = readViewParams(o, *v);
  v->changeLowerLeftCorner(d.read2RD());
  v->changeUpperRightCorner(d.read2RD());
  if (d.readB()) mode |= 8;
  v->changeViewMode(mode);
  v->changeCircleSides(d.readBS());
  v->changeFastZoomsEnabled(d.readB());
  v->changeUcsIconSetting(d.readBits(2));
  v->changeGridEnabled(d.readB());
  OdGePoint2d grid = d.read2RD();
  v->changeGridIncrements(OdGeVector2d(grid.x, grid.y));
  v->changeSnapEnabled(d.readB());
  v->changeIsometricSnapEnabled(d.readB());
  v->changeSnapPair(d.readBS());
  v->changeSnapAngle(d.readBD());
  v->changeSnapBase(d.read2RD());
  OdGePoint2d snap = d.read2RD();
  v->changeSnapIncrements(OdGeVector2d(snap.x, snap.y));
  if (v2000()) {
    d.readB();
    v->changeUcsPerViewport(d.readB());
    v->changeUcs(readUcsData(d));
  }
  if (v2007()) {
    v->changeGridFlags(d.readBS());
    v->changeGridMajor(d.readBS());
  }
  readViewHandles(o, *v);
  if (v2000()) {
    OdDbUcsData u = v->queryUcs();
    u.namedUcsId = id(o.st.H());
    u.baseUcsId = id(o.st.H());
    v->changeUcs(u);
  }
  return v;
}

OdDbObjectPtr Reader::readDimStyle(Obj& o) {
  DwgBitReader& d = o.st.d;
  auto s = OdDbDimStyleTableRecord::createObject();
  readRecordName(o, *s);
  auto B = [&](int code) { s->changeVariable(OdResBuf::makeInt(code, d.readB())); };
  auto BS = [&](int code) { s->changeVariable(OdResBuf::makeInt(code, d.readBS())); };
  auto RC = [&](int code) { s->changeVariable(OdResBuf::makeInt(code, d.readRC())); };
  auto BD = [&](int code) { s->changeVariable(OdResBuf::makeDouble(code, d.readBD())); };
  auto TV = [&](int code) { s->changeVariable(OdResBuf::makeString(code, o.st.T())); };
  auto CLR = [&](int code) {
    OdCmColor c = dwgColor(o.st.CMC());
    s->changeVariable(OdResBuf::makeInt(code, c.queryColorIndex()));
  };
  if (r13_14()) {
    B(71); B(72); B(73); B(74); B(75); B(76); B(170); B(172); B(173); B(174); B(175);
    RC(171); RC(78); B(281); B(282); RC(283); RC(280); RC(287); B(288); RC(284); RC(285); RC(286); RC(77);
    BS(270); BS(275); BS(271); BS(272); BS(273); BS(274);
    BD(40); BD(41); BD(42); BD(43); BD(44); BD(45); BD(46); BD(47); BD(48);
    BD(140); BD(141); BD(142); BD(143); BD(144); BD(145); BD(146); BD(147);
    TV(3); TV(4); TV(5); TV(6); TV(7);
    BS(176); BS(177); BS(178);
  } else {
    TV(3); TV(4);
    BD(40); BD(41); BD(42); BD(43); BD(44); BD(45); BD(46); BD(47); BD(48);
    if (v2007()) {
      BD(49); BD(50); BS(69); CLR(70);
    }
    B(71); B(72); B(73); B(74); B(75); B(76); BS(77); BS(78); BS(79);
    if (v2007()) BS(90);
    BD(140); BD(141); BD(142); BD(143); BD(144); BD(145); BD(146); BD(147); BD(148);
    B(170); BS(171); B(172); B(173); B(174); B(175);
    CLR(176); CLR(177); CLR(178);
    BS(179); BS(271); BS(272); BS(273); BS(274); BS(275); BS(276); BS(277); BS(278); BS(279); BS(280);
    B(281); B(282); BS(283); BS(284); BS(285); BS(286); B(288); BS(287);
    if (v2007()) B(290);
    if (v2010()) {
      B(295);
      d.readBD();
      o.st.T();
      d.readBD();
      o.st.T();
    }
    BS(371); BS(372);
  }
  d.readB();
  o.st.H();  // xref block
  auto HV = [&](int code) { s->changeVariable(OdResBuf::makeObjectId(code, id(o.st.H()))); };
  HV(340);
  if (v2000()) {
    HV(341); HV(342); HV(343); HV(344);
  }
  if (v2007()) {
    HV(345); HV(346); HV(347);
  }
  return s;
}

OdDbObjectPtr Reader::readLayout(Obj& o, bool isLayout) {
  DwgBitReader& d = o.st.d;
  OdSmartPtr<OdDbPlotSettings> ps;
  OdSmartPtr<OdDbLayout> lay;
  if (isLayout) {
    lay = OdDbLayout::createObject();
    ps = lay;
  } else {
    ps = OdDbPlotSettings::createObject();
  }
  ps->changePlotSettingsName(o.st.T());
  ps->changeDeviceName(o.st.T());
  ps->changePlotSettingsFlags(d.readBS());
  ps->changeLeftMargin(d.readBD());
  ps->changeBottomMargin(d.readBD());
  ps->changeRightMargin(d.readBD());
  ps->changeTopMargin(d.readBD());
  double pw = d.readBD(), ph = d.readBD();
  ps->changePaperSize(OdGePoint2d(pw, ph));
  ps->changePaperSizeName(o.st.T());
  ps->changePlotOrigin(d.read2BD());
  ps->changePaperUnits(d.readBS());
  ps->changeRotation(d.readBS());
  ps->changePlotType(d.readBS());
  ps->changePlotWindowMin(d.read2BD());
  ps->changePlotWindowMax(d.read2BD());
  if (!v2004()) ps->changePlotViewName(o.st.T());
  ps->changeCustomPrintScaleNumerator(d.readBD());
  ps->changeCustomPrintScaleDenominator(d.readBD());
  ps->changeStyleSheetName(o.st.T());
  ps->changeStandardScaleType(d.readBS());
  ps->changeStandardScaleValue(d.readBD());
  OdGePoint2d io = d.read2BD();
  ps->changePaperImageOrigin(io);
  if (v2004()) {
    ps->changeShadePlotMode(d.readBS());
    int res = d.readBS();
    int dpi = d.readBS();
    ps->dbSetShadePlotQuality(res, dpi);
  }
  if (!isLayout) {
    if (v2004()) o.st.H();
    if (v2007()) ps->changeShadePlotId(id(o.st.H()));
    return ps;
  }
  lay->changeLayoutName(o.st.T());
  lay->changeTabOrder(d.readBL());
  lay->changeLayoutFlags(d.readBS());
  lay->changeUcsOrigin(d.read3BD());
  lay->changeLimitsMin(d.read2RD());
  lay->changeLimitsMax(d.read2RD());
  lay->changeInsertionBase(d.read3BD());
  lay->changeUcsXAxis(vec(d.read3BD()));
  lay->changeUcsYAxis(vec(d.read3BD()));
  lay->changeElevation(d.readBD());
  lay->changeUcsOrthoType(d.readBS());
  lay->changeExtentsMin(d.read3BD());
  lay->changeExtentsMax(d.read3BD());
  if (v2004()) d.readBL();  // viewport count; the viewports are found through their block
  if (v2004()) o.st.H();  // plot view
  if (v2007()) o.st.H();  // visual style
  lay->changeBlockTableRecordId(id(o.st.H()));
  lay->changeLastActiveViewportId(id(o.st.H()));
  lay->changeBaseUcsId(id(o.st.H()));
  lay->changeNamedUcsId(id(o.st.H()));
  bool model = lay->queryLayoutName().iEquals(u"Model");
  if (model) lay->changeModelType(true);
  return lay;
}

// A string in xrecord or extended data at p: from R2007 on a count of UTF-16 units and
// the units; before, a length (two bytes in xrecords, one in extended data), a code
// page and the bytes. p moves past it.
OdString Reader::readDataString(const std::vector<std::uint8_t>& b, std::size_t& p, bool wideLength,
                                const char* endsEarly) {
  auto need = [&](std::size_t k) {
    if (k > b.size() - p) dwgFail(endsEarly);
  };
  if (v2007()) {
    need(2);
    std::size_t len = rdU16(b.data() + p);
    p += 2;
    need(len * 2);
    std::u16string s(len, u'\0');
    for (std::size_t i = 0; i < len; ++i) s[i] = static_cast<char16_t>(rdU16(b.data() + p + 2 * i));
    p += len * 2;
    return OdString(s);
  }
  need(3);
  std::size_t len = wideLength ? rdU16(b.data() + p) : b[p];
  p += 3;
  need(len);
  std::string s(reinterpret_cast<const char*>(b.data() + p), len);
  p += len;
  return odDecodeCodePage(s, m_file.codePage());
}

OdDbObjectPtr Reader::readXrecord(Obj& o) {
  DwgBitReader& d = o.st.d;
  auto x = OdDbXrecord::createObject();
  int n = count(d, d.readBL(), 8);
  std::vector<std::uint8_t> b(n);
  d.readBytes(b.data(), b.size());
  if (v2000()) x->changeMergeStyle(d.readBS());
  OdResBufArray data;
  std::size_t p = 0;
  auto need = [&](std::size_t k) {
    if (k > b.size() - p) dwgFail("xrecord data ends early");
  };
  while (p + 2 <= b.size()) {
    int code = static_cast<std::int16_t>(rdU16(b.data() + p));
    p += 2;
    switch (OdResBuf::kindOfDxfCode(code)) {
      case OdResBuf::kString: {
        data.push_back(OdResBuf::makeString(code, readDataString(b, p, true, "xrecord data ends early")));
        break;
      }
      case OdResBuf::kPoint: {
        need(24);
        OdGePoint3d q;
        std::memcpy(&q.x, b.data() + p, 8);
        std::memcpy(&q.y, b.data() + p + 8, 8);
        std::memcpy(&q.z, b.data() + p + 16, 8);
        p += 24;
        data.push_back(OdResBuf::makePoint(code, q));
        break;
      }
      case OdResBuf::kDouble: {
        need(8);
        double v;
        std::memcpy(&v, b.data() + p, 8);
        p += 8;
        data.push_back(OdResBuf::makeDouble(code, v));
        break;
      }
      case OdResBuf::kBinary: {
        need(1);
        std::size_t len = b[p++];
        need(len);
        data.push_back(OdResBuf::makeBinary(code, std::vector<std::uint8_t>(b.begin() + p, b.begin() + p + len)));
        p += len;
        break;
      }
      case OdResBuf::kHandle:
      case OdResBuf::kObjectId: {
        need(8);
        std::uint64_t hv = rdU64(b.data() + p);
        p += 8;
        data.push_back(OdResBuf::makeObjectId(code, id(hv)));
        break;
      }
      default: {
        // Integers: 8, 16, 32 or 64 bits by the code's range.
        std::size_t w = 2;
        if ((code >= 90 && code <= 99) || (code >= 420 && code <= 429) || (code >= 440 && code <= 449) || code == 1071)
          w = 4;
        else if (code >= 160 && code <= 169)
          w = 8;
        else if ((code >= 280 && code <= 289) || (code >= 290 && code <= 299))
          w = 1;
        need(w);
        std::int64_t v = 0;
        if (w == 1) v = static_cast<std::int8_t>(b[p]);
        if (w == 2) v = static_cast<std::int16_t>(rdU16(b.data() + p));
        if (w == 4) v = static_cast<std::int32_t>(rdU32(b.data() + p));
        if (w == 8) v = static_cast<std::int64_t>(rdU64(b.data() + p));
        p += w;
        data.push_back(OdResBuf::makeInt(code, v));
        break;
      }
    }
  }
  data.shrink_to_fit();
  x->changeData(std::move(data));
  return x;
}

OdDbObjectPtr Reader::readProxy(Obj& o) {
  DwgBitReader& d = o.st.d;
  if (!o.entity) return readOpaque(o);
  auto p = OdDbProxyEntity::createObject();
  if (v2000()) {
    p->changeApplicationClassId(d.readBL());
    if (v2018()) {
      d.readBL();
      d.readBL();
    } else {
      d.readBL();
    }
    d.readB();
  }
  std::uint64_t left = d.bitsLeft();
  std::vector<std::uint8_t> data(static_cast<std::size_t>(left / 8));
  d.readBytes(data.data(), data.size());
  p->changeDataBits(static_cast<std::int64_t>(left));
  p->changeData(std::move(data));
  std::vector<OdDbObjectId> ids;
  while (o.st.h.bitsLeft() >= 8) {
    try {
      std::uint64_t h = o.st.H();
      if (h) ids.push_back(id(h));
    } catch (const OdError&) {
      break;
    }
  }
  p->changeObjectIds(std::move(ids));
  return p;
}

OdDbObjectPtr Reader::readOpaque(Obj& o) {
  ++m_rep.unknownObjects;
  const auto& cls = m_file.classes();
  OdString dxfName = OdString::fromUtf8(o.dxf), cppName, appName;
  if (o.type >= 500 && o.type - 500u < cls.size()) {
    cppName = cls[o.type - 500].cppName;
    appName = cls[o.type - 500].appName;
  }
  if (dxfName.isEmpty()) dxfName = OdString::format("DWG_TYPE_%u", o.type);
  std::vector<std::uint8_t> raw(m_span.data, m_span.data + m_span.size);
  if (o.entity) {
    auto e = OdDbUnknownEntity::createObject();
    e->changeDxfName(dxfName);
    e->changeClassName(cppName);
    e->changeRawData(std::move(raw));
    e->changeRawDataBits(static_cast<std::int64_t>(m_span.size) * 8);
    return e;
  }
  auto u = OdDbUnknownObject::createObject();
  u->changeDxfName(dxfName);
  u->changeClassName(cppName);
  u->changeAppName(appName);
  u->changeRawData(std::move(raw));
  u->changeRawDataBits(static_cast<std::int64_t>(m_span.size) * 8);
  return u;
}

// ---------------------------------------------------------------------------
// Assembly.

void Reader::chain(std::uint64_t first, std::uint64_t last, std::vector<OdDbObjectId>& out, std::uint64_t ownerHandle) {
  if (!first) return;
  std::unordered_set<std::uint64_t> seen;
  std::uint64_t h = first;
  std::vector<OdDbObjectId> got;
  bool ok = false;
  for (std::size_t steps = 0; steps <= m_links.size() + 1; ++steps) {
    auto it = m_links.find(h);
    if (it == m_links.end() || !seen.insert(h).second) break;
    got.push_back(id(h));
    if (h == last) {
      ok = true;
      break;
    }
    h = it->second.explicitLinks ? it->second.next : h + 1;
    if (!h) break;
  }
  if (!ok) {
    // A broken chain: the entities that name this owner, in handle order. The owners'
    // lists are made once: a damaged file may break the chains of thousands of blocks.
    got.clear();
    if (m_byOwner.empty() && !m_links.empty()) {
      for (const auto& [eh, l] : m_links) m_byOwner[l.owner].push_back(eh);
      for (auto& [owner, hs] : m_byOwner) std::sort(hs.begin(), hs.end());
    }
    auto it = m_byOwner.find(ownerHandle);
    if (it != m_byOwner.end())
      for (auto x : it->second) got.push_back(id(x));
  }
  out = std::move(got);
}

OdResBufArray Reader::decodeEed(const Obj::EedApp& app, OdString& appName) {
  OdResBufArray out;
  auto it = m_appNames.find(app.app);
  appName = it != m_appNames.end() ? it->second : OdString();
  const auto& b = app.bytes;
  std::size_t p = 0;
  auto need = [&](std::size_t k) {
    if (k > b.size() - p) dwgFail("extended data ends early");
  };
  while (p < b.size()) {
    int code = b[p++];
    switch (code) {
      case 0: {
        out.push_back(OdResBuf::makeString(1000, readDataString(b, p, false, "extended data ends early")));
        break;
      }
      case 2:
        need(1);
        out.push_back(OdResBuf::makeString(1002, b[p++] ? OdString(u"}") : OdString(u"{")));
        break;
      case 3: {
        need(8);
        std::uint64_t h = rdU64(b.data() + p);
        p += 8;
        auto ln = m_layerNames.find(h);
        out.push_back(OdResBuf::makeString(1003, ln != m_layerNames.end() ? ln->second : OdString(OdDbHandle(h).ascii())));
        break;
      }
      case 4: {
        need(1);
        std::size_t len = b[p++];
        need(len);
        out.push_back(OdResBuf::makeBinary(1004, std::vector<std::uint8_t>(b.begin() + p, b.begin() + p + len)));
        p += len;
        break;
      }
      case 5: {
        need(8);
        out.push_back(OdResBuf::makeHandle(1005, OdDbHandle(rdU64(b.data() + p))));
        p += 8;
        break;
      }
      case 10: case 11: case 12: case 13: {
        need(24);
        OdGePoint3d q;
        std::memcpy(&q.x, b.data() + p, 8);
        std::memcpy(&q.y, b.data() + p + 8, 8);
        std::memcpy(&q.z, b.data() + p + 16, 8);
        p += 24;
        out.push_back(OdResBuf::makePoint(1000 + code, q));
        break;
      }
      case 40: case 41: case 42: {
        need(8);
        double v;
        std::memcpy(&v, b.data() + p, 8);
        p += 8;
        out.push_back(OdResBuf::makeDouble(1000 + code, v));
        break;
      }
      case 70:
        need(2);
        out.push_back(OdResBuf::makeInt(1070, static_cast<std::int16_t>(rdU16(b.data() + p))));
        p += 2;
        break;
      case 71:
        need(4);
        out.push_back(OdResBuf::makeInt(1071, static_cast<std::int32_t>(rdU32(b.data() + p))));
        p += 4;
        break;
      default: dwgFail("bad extended data code");
    }
  }
  return out;
}

// A damaged file may lose the block record of model or paper space while their entities
// read: a record under the same handle takes its place, so that the layout that names it
// shows them.
void Reader::rebuildLostSpaces() {
  const std::pair<std::uint64_t, const char16_t*> spaces[] = {{m_hdr.modelSpace, u"*Model_Space"},
                                                              {m_hdr.paperSpace, u"*Paper_Space"}};
  for (const auto& [h, name] : spaces) {
    if (!h || id(h).openObject()) continue;
    m_db.completeTables();
    auto table = OdSmartPtr<OdDbSymbolTable>::cast(m_db.queryBlockTableId().openObject(OdDb::kForWrite));
    if (table->has(name)) continue;  // the header named something else (it may be damaged too)
    std::vector<OdDbObjectId> items;
    for (const auto& [eh, owner] : m_spaceEntities)
      if (owner == h && id(eh).openObject()) items.push_back(id(eh));
    if (items.empty()) continue;
    auto rec = OdDbBlockTableRecord::createObject();
    rec->changeName(name);
    rec->setOwnerId(m_db.queryBlockTableId());
    for (const auto& e : items) rec->appendEntityId(e);
    table->appendRecordId(m_db.addOdDbObject(rec, OdDbHandle(h)));
  }
}

// Header variables lost with a damaged file: the spaces are the block records of their
// names, the root dictionary the one that names no owner.
void Reader::findWhatTheHeaderLost(const OdDbObjectId& blockTable) {
  if (!m_hdr.namedObjects && !m_unownedDictionaries.empty()) m_hdr.namedObjects = m_unownedDictionaries.front();
  if (m_hdr.modelSpace && m_hdr.paperSpace) return;
  auto bt = OdSmartPtr<OdDbSymbolTable>::tryCast(blockTable.openObject());
  if (!bt) return;
  for (const auto& rid : bt->queryRecordIds()) {
    auto rec = OdSmartPtr<OdDbBlockTableRecord>::tryCast(rid.openObject());
    if (!rec) continue;
    const OdString& name = rec->queryName();
    if (!m_hdr.modelSpace && name.iEquals(u"*Model_Space")) m_hdr.modelSpace = rid.queryHandle().value();
    if (!m_hdr.paperSpace && name.iEquals(u"*Paper_Space")) m_hdr.paperSpace = rid.queryHandle().value();
  }
}

void Reader::finish() {
  // Tables.
  OdDbDatabase::TableIds t;
  // A table lists only records of its own kind that were read (a damaged file may
  // name anything there).
  auto table = [&](unsigned type, OdDbObjectId& slot, auto isRecord) {
    auto it = m_controls.find(type);
    if (it == m_controls.end()) return;
    auto obj = it->second.id.openObject(OdDb::kForWrite);
    auto* tab = dynamic_cast<OdDbSymbolTable*>(obj.get());
    if (!tab) return;
    slot = it->second.id;
    std::unordered_set<std::uint64_t> seen;
    for (auto h : it->second.entries) {
      OdDbObjectId rid = id(h);
      auto rec = rid.openObject();
      if (rec && isRecord(rec.get()) && seen.insert(h).second) tab->appendRecordId(rid);
    }
  };
  table(T_BLOCKCTRL, t.block, [](OdDbObject* o) { return dynamic_cast<OdDbBlockTableRecord*>(o) != nullptr; });
  table(T_LAYERCTRL, t.layer, [](OdDbObject* o) { return dynamic_cast<OdDbLayerTableRecord*>(o) != nullptr; });
  table(T_LTYPECTRL, t.linetype, [](OdDbObject* o) { return dynamic_cast<OdDbLinetypeTableRecord*>(o) != nullptr; });
  table(T_STYLECTRL, t.textStyle, [](OdDbObject* o) { return dynamic_cast<OdDbTextStyleTableRecord*>(o) != nullptr; });
  table(T_VIEWCTRL, t.view, [](OdDbObject* o) { return dynamic_cast<OdDbViewTableRecord*>(o) != nullptr; });
  table(T_VPORTCTRL, t.viewport, [](OdDbObject* o) { return dynamic_cast<OdDbViewportTableRecord*>(o) != nullptr; });
  table(T_UCSCTRL, t.ucs, [](OdDbObject* o) { return dynamic_cast<OdDbUCSTableRecord*>(o) != nullptr; });
  table(T_DIMSTYLECTRL, t.dimStyle, [](OdDbObject* o) { return dynamic_cast<OdDbDimStyleTableRecord*>(o) != nullptr; });
  table(T_APPIDCTRL, t.regApp, [](OdDbObject* o) { return dynamic_cast<OdDbRegAppTableRecord*>(o) != nullptr; });
  m_db.setTableIds(t);
  findWhatTheHeaderLost(t.block);
  // Every paper layout block is stored as "*Paper_Space", anonymous blocks as "*D", "*T",
  // "*U"...; all but the current layout's get the number of their place among the
  // other blocks, as drawings name them elsewhere.
  if (auto bt = t.block.openObject()) {
    int n = 0;
    for (const auto& bid : static_cast<OdDbSymbolTable*>(bt.get())->queryRecordIds()) {
      std::uint64_t h = bid.queryHandle().value();
      if (h == m_hdr.paperSpace || h == m_hdr.modelSpace) continue;
      auto bo = bid.openObject(OdDb::kForWrite);
      auto* b = dynamic_cast<OdDbBlockTableRecord*>(bo.get());
      if (b) {
        const OdString& nm = b->queryName();
        bool anonymous = nm.getLength() == 2 && nm[0] == u'*' && ((nm[1] >= u'A' && nm[1] <= u'Z') || (nm[1] >= u'a' && nm[1] <= u'z'));
        if (anonymous || nm.iEquals(u"*Paper_Space")) b->changeName(nm + OdString::format("%d", n));
      }
      ++n;
    }
  }
  if (m_hdr.namedObjects && dynamic_cast<OdDbDictionary*>(id(m_hdr.namedObjects).openObject().get()))
    m_db.setNamedObjectsDictionaryId(id(m_hdr.namedObjects));

  // Ownership lists.
  std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> byOwner;  // made when first needed
  for (Pending& p : m_pending) {
    auto obj = p.id.openObject(OdDb::kForWrite);
    if (!obj) continue;
    std::vector<OdDbObjectId> listed;
    if (!v2004()) {
      chain(p.first, p.last, listed, p.id.queryHandle());
    } else {
      for (auto h : p.owned)
        if (h) listed.push_back(id(h));
    }
    // Only objects of the kind each list holds, each once.
    std::vector<OdDbObjectId> items;
    std::unordered_set<OdDbObjectId> seen;
    for (const auto& e : listed) {
      auto eo = e.openObject();
      OdDbObject* x = eo.get();
      bool fits = p.kind == 0 ? dynamic_cast<OdDbEntity*>(x) != nullptr
                  : p.kind == 1 ? dynamic_cast<OdDbVertex*>(x) != nullptr
                                : dynamic_cast<OdDbAttribute*>(x) != nullptr;
      if (fits && seen.insert(e).second) items.push_back(e);
    }
    OdDbObjectId seqend = id(p.seqend);
    if (!dynamic_cast<OdDbSequenceEnd*>(seqend.openObject().get())) seqend = OdDbObjectId();
    if (p.kind == 0) {
      auto* b = dynamic_cast<OdDbBlockTableRecord*>(obj.get());
      if (!b) continue;
      // A block whose list names none of its entities (some writers leave it empty or
      // point it elsewhere) still holds the entities that name it as their owner.
      if (items.empty()) {
        if (byOwner.empty())
          for (const auto& [eh, l] : m_links) byOwner[l.owner].push_back(eh);
        std::vector<std::uint64_t> hs = byOwner[p.id.queryHandle().value()];
        std::sort(hs.begin(), hs.end());
        for (auto h : hs)
          if (dynamic_cast<OdDbEntity*>(id(h).openObject().get()) && seen.insert(id(h)).second) items.push_back(id(h));
      }
      for (const auto& e : items) b->appendEntityId(e);
    } else if (p.kind == 1) {
      auto* pl = dynamic_cast<OdDbOldPolylineBase*>(obj.get());
      if (!pl) continue;
      pl->changeVertexIds(std::move(items));
      pl->changeSequenceEndId(seqend);
    } else {
      auto* ins = dynamic_cast<OdDbBlockReference*>(obj.get());
      if (!ins) continue;
      ins->changeAttributeIds(std::move(items));
      ins->changeSequenceEndId(seqend);
    }
  }

  // Extended data, now that application names are known.
  for (auto& [oid, apps] : m_eed) {
    OdResBufArray xdata;
    for (const auto& app : apps) {
      OdString name;
      try {
        OdResBufArray items = decodeEed(app, name);
        xdata.push_back(OdResBuf::makeString(1001, name));
        for (auto& r : items) xdata.push_back(std::move(r));
      } catch (const OdError&) {
        // Damaged extended data of one application is left out.
      }
    }
    auto obj = oid.openObject(OdDb::kForWrite);
    if (auto* st = dynamic_cast<OdDbTextStyleTableRecord*>(obj.get())) odDbTextStyleFontFromXData(*st, xdata);
    if (obj) obj->changeXData(std::move(xdata));
  }

  rebuildLostSpaces();

  // Viewport numbers: per layout block, in the block's order, from 1.
  auto bt = m_db.queryBlockTableId().openObject();
  if (auto* table = dynamic_cast<OdDbSymbolTable*>(bt.get())) {
    for (const auto& bid : table->queryRecordIds()) {
      auto bo = bid.openObject();
      auto* b = dynamic_cast<OdDbBlockTableRecord*>(bo.get());
      if (!b) continue;
      int n = 0;
      for (const auto& eid : b->queryEntityIds()) {
        auto eo = eid.openObject(OdDb::kForWrite);
        if (auto* vp = dynamic_cast<OdDbViewport*>(eo.get())) vp->changeNumber(++n);
      }
    }
  }
}

}  // namespace

void readDwgInto(DwgFile& f, OdDbDatabase& db, OdDwgReadReport& rep) {
  Reader r(f, db, rep);
  r.run();
  rep.crcWarnings += f.crcWarnings();
  rep.pagesSkipped = f.pagesDamaged();
  rep.objectsRecovered = f.objectsRecovered();
}

}  // namespace zdwg

// ---------------------------------------------------------------------------

OdDbDatabasePtr odDwgReadDatabase(const std::uint8_t* data, std::size_t size, ExHostAppServices* host,
                                  OdDwgReadReport* report) {
  zdwg::DwgFile f;
  f.open(data, size);
  OdDwgReadReport local;
  OdDwgReadReport& rep = report ? *report : local;
  OdDbDatabasePtr db = OdDbDatabase::createEmpty();
  db->setHostServices(host);
  zdwg::readDwgInto(f, *db, rep);
  // The stored preview travels with the database.
  const auto& pv = f.previewData();
  if (!pv.empty()) {
    try {
      OdThumbnailImage img;
      zdwg::parsePreviewSection(pv.data(), pv.size(), f.previewBase(), img);
      if (!img.bmp.empty())
        db->editThumbnail() = std::move(img.bmp);
      else if (!img.png.empty())
        db->editThumbnail() = std::move(img.png);
      else if (!img.wmf.empty())
        db->editThumbnail() = std::move(img.wmf);
    } catch (const OdError&) {
    }
  }
  db->finishLoading(zdwg::dwgSignature(f.version()));
  db->setReadReport(rep);
  return db;
}
