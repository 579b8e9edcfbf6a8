// Decodes the objects of a DWG file into the drawing database.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "DwgBlockNames.h"
#include "DwgDataItems.h"
#include "DwgFile.h"
#include "DwgHeader.h"
#include "DwgMLeaderRead.h"
#include "DwgObjectTypes.h"
#include "DwgPreview.h"
#include "DwgStreams.h"
#include "DwgTableReader.h"
#include "DwgTypes.h"
#include "OdDwgReader.h"
#include "layouts/DwgBlockLayouts.h"
#include "layouts/DwgCommonData.h"
#include "layouts/DwgCommonLayouts.h"
#include "layouts/DwgImageLayouts.h"
#include "layouts/DwgObjectLayouts.h"
#include "layouts/DwgProxyLayouts.h"
#include "layouts/DwgTableLayouts.h"
namespace zdwg {
namespace {

// One object being decoded: its streams, type and common data.
struct Obj : DwgCommon {
  DwgStreams st;
  DwgObjectFrame frame;
  unsigned type = 0;
  std::string dxf;  // class DXF name for class-based types
};

class Reader : DwgFilerBase {
 public:
  Reader(DwgFile& f, OdDbDatabase& db, OdDwgReadReport& rep) : DwgFilerBase(f.version()), m_file(f), m_db(db), m_rep(rep) {}
  void run();

 private:

  OdDbObjectId id(std::uint64_t h) { return h ? m_db.getOdDbObjectId(h, true) : OdDbObjectId(); }

  void readObject(const DwgObjectLoc& loc);
  // Whether objects of a stored type are entities; dxf takes the name of a class's type.
  bool isEntityType(unsigned type, std::string& dxf) const;
  void readCommon(Obj& o);
  void readCommonHandles(Obj& o);
  void applyCommon(Obj& o, OdDbObject& obj);
  OdDbObjectPtr decode(Obj& o);
  void keepOwned(Obj& o, DwgOwned& owned, int kind);
  int count(DwgBitReader& r, std::int64_t n, unsigned minBitsEach) {
    if (n < 0 || (minBitsEach && static_cast<std::uint64_t>(n) > r.bitsLeft() / minBitsEach)) dwgFail("count past the data");
    return static_cast<int>(n);
  }

  // Entities and objects.
  OdDbObjectPtr makeDictionary(DwgInFiler& f, bool withDefault);
  OdDbObjectPtr readControl(DwgInFiler& f, Obj& o);
  OdDbObjectPtr readBlockHeader(DwgInFiler& f, Obj& o);
  OdDbObjectPtr makeXrecord(DwgInFiler& f) {
    auto x = OdDbXrecord::createObject();
    layout(f, *x, dataContext());
    return x;
  }
  const DwgDataContext& dataContext();
  std::optional<DwgDataContext> m_dataContext;
  OdDbObjectPtr readProxy(Obj& o);
  OdDbObjectPtr readOpaque(Obj& o);
  // The object's bits as read and how many come before the handle stream, kept by objects
  // that are written back unchanged in their own version.
  std::int64_t rawBits() const {
    return static_cast<std::int64_t>(m_span.size) * 8 - static_cast<std::int64_t>(v2010() ? m_span.handleStreamBits : 0);
  }
  template <class T>
  void keepRaw(T& obj) {
    obj.changeRawData(std::vector<std::uint8_t>(m_span.data, m_span.data + m_span.size));
    obj.changeRawDataBits(rawBits());
  }

  void finish();
  void rebuildLostSpaces();
  void findWhatTheHeaderLost(const OdDbObjectId& blockTable);
  OdResBufArray decodeEed(const DwgEedApp& app, OdString& appName);
  void chain(std::uint64_t first, std::uint64_t last, std::vector<OdDbObjectId>& out, std::uint64_t ownerHandle);

  DwgFile& m_file;
  OdDbDatabase& m_db;
  OdDwgReadReport& m_rep;
  DwgHeaderHandles m_hdr;
  const DwgObjectLoc* m_cur = nullptr;
  DwgObjectSpan m_span;

  // Every entity read, with its owner and the entity after it in its owner's chain
  // (R13-R2000), sorted by handle once all are read: for chains, blocks whose list names
  // none of their entities, and spaces lost with a damaged file.
  // What the object read is, so that assembling the lists need not open every entity.
  enum : std::uint8_t { kIsEntity = 1, kIsVertex = 2, kIsAttribute = 4, kIsViewport = 8 };
  struct EntityLink {
    std::uint64_t handle = 0, owner = 0;
    std::uint64_t next = 0;    // the chain's next handle (the following handle where the file names none)
    std::uint32_t walk = 0;    // the last walk over a list that met it (see newWalk)
    std::uint8_t kinds = 0;
    bool inSpace = false;      // an entity of model or paper space (not a BLOCK or ENDBLK line)
  };
  std::vector<EntityLink> m_entities;
  void sortEntities();
  EntityLink* entityAt(std::uint64_t handle);
  std::size_t m_lastAt = 0;
  // A fresh mark for the entities met once in one list.
  std::uint32_t newWalk() { return ++m_walks; }
  std::uint32_t m_walks = 0;
  // Entities by the owner they name, in handle order: for broken chains and blocks whose
  // list names none of their entities. Made when first needed, once.
  std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> m_byOwner;
  const std::vector<std::uint64_t>& ownedBy(std::uint64_t owner);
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
  std::vector<std::pair<OdDbObjectId, std::vector<DwgEedApp>>> m_eed;
  std::unordered_map<std::uint64_t, OdString> m_appNames;
  std::unordered_map<std::uint64_t, OdString> m_layerNames;
  // Dictionaries that name no owner: the root dictionary is one.
  std::vector<std::uint64_t> m_unownedDictionaries;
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
  m_db.reserveObjects(map.size());
  m_entities.reserve(map.size());
  for (const DwgObjectLoc& loc : map) {
    m_cur = &loc;
    try {
      readObject(loc);
    } catch (const OdError&) {
      ++m_rep.objectsDropped;
    }
  }
  // Every object holds what it needs of its stored bits now.
  m_file.releaseObjectData();
  sortEntities();
  finish();
}

void Reader::readObject(const DwgObjectLoc& loc) {
  m_span = m_file.objectAt(loc.offset);
  if (!m_span.crcOk) ++m_rep.crcWarnings;
  Obj o;
  o.st.d = DwgBitReader(m_span.data, m_span.size, m_ver);
  o.st.d.setCodePage(m_file.codePage());
  // From 2010 on the data ends where the handle stream begins, which the object's frame says.
  if (v2010()) o.frame.bitSize = std::uint64_t(m_span.size) * 8 - m_span.handleStreamBits;
  {
    DwgInFiler f(o.st, m_db);
    layoutFrame(f, o.frame, [&](unsigned type) { return isEntityType(type, o.dxf); });
  }
  o.type = o.frame.type;
  o.entity = o.frame.entity;
  o.handle = o.frame.handle;
  o.st.handle = o.handle;
  if (o.handle != loc.handle) dwgFail("object handle differs from the map");
  std::uint64_t bitsize = o.frame.bitSize;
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
  if (!o.frame.eed.empty()) m_eed.emplace_back(oid, std::move(o.frame.eed));
  ++m_rep.objectsRead;
  if (!o.owner && dynamic_cast<OdDbDictionary*>(obj.get())) m_unownedDictionaries.push_back(o.handle);
  // Every entity's owner: chains of R13-R2000 and blocks whose list names none of them.
  if (o.entity) {
    EntityLink l;
    l.handle = o.handle;
    l.owner = o.owner ? o.owner : o.entmode == 2 ? m_hdr.modelSpace : o.entmode == 1 ? m_hdr.paperSpace : 0;
    l.next = o.noLinks ? o.handle + 1 : o.next;
    l.inSpace = o.type != T_BLOCK && o.type != T_ENDBLK && l.owner &&
                (l.owner == m_hdr.modelSpace || l.owner == m_hdr.paperSpace);
    OdDbObject* x = obj.get();
    if (dynamic_cast<OdDbEntity*>(x)) {
      l.kinds |= kIsEntity;
      if (dynamic_cast<OdDbVertex*>(x)) l.kinds |= kIsVertex;
      if (dynamic_cast<OdDbAttribute*>(x)) l.kinds |= kIsAttribute;
      if (dynamic_cast<OdDbViewport*>(x)) l.kinds |= kIsViewport;
    }
    m_entities.push_back(l);
  }
}

bool Reader::isEntityType(unsigned type, std::string& dxf) const {
  if (type >= 500) {
    std::size_t idx = type - 500;
    const auto& cls = m_file.classes();
    if (idx >= cls.size()) return false;
    dxf = cls[idx].dxfName.toUtf8();
    return cls[idx].isEntity();
  }
  // Proxy entities have a fixed type (498) that is no class's.
  if (type == T_DICTIONARY) return false;
  return (type >= 1 && type <= 0x28 && type != 9) || type == T_MTEXT || type == T_LEADER || type == T_PROXYENTITY ||
         type == T_TOLERANCE || type == T_MLINE || type == T_OLEFRAME || type == T_OLE2FRAME || type == T_LWPOLYLINE ||
         type == T_HATCH || type == 0x29;
}

void Reader::sortEntities() {
  // The object map lists handles in order unless a damaged one was mended.
  auto byHandle = [](const EntityLink& a, const EntityLink& b) { return a.handle < b.handle; };
  if (!std::is_sorted(m_entities.begin(), m_entities.end(), byHandle))
    std::stable_sort(m_entities.begin(), m_entities.end(), byHandle);
}

Reader::EntityLink* Reader::entityAt(std::uint64_t handle) {
  // Lists mostly name their entities in handle order: the one after the last found first.
  if (m_lastAt + 1 < m_entities.size() && m_entities[m_lastAt + 1].handle == handle) return &m_entities[++m_lastAt];
  auto it = std::lower_bound(m_entities.begin(), m_entities.end(), handle,
                            [](const EntityLink& e, std::uint64_t h) { return e.handle < h; });
  if (it == m_entities.end() || it->handle != handle) return nullptr;
  m_lastAt = static_cast<std::size_t>(it - m_entities.begin());
  return &*it;
}

void Reader::readCommon(Obj& o) {
  DwgInFiler f(o.st, m_db);
  layoutCommon(f, o);
}

void Reader::readCommonHandles(Obj& o) {
  DwgInFiler f(o.st, m_db);
  layoutCommonHandles(f, o);
}

void Reader::applyCommon(Obj& o, OdDbObject& obj) {
  DwgCommonToDb d(m_ver, m_db);
  dwgObjectCommon(d, o, obj);
  const OdDbObjectType* row = odDbObjectTypeOf(obj);
  const unsigned kinds = row ? row->kinds : 0;
  DwgCommonRefs refs;
  refs.modelSpace = m_hdr.modelSpace;
  refs.paperSpace = m_hdr.paperSpace;
  refs.ltByLayer = m_hdr.ltByLayer;
  refs.ltByBlock = m_hdr.ltByBlock;
  refs.ltContinuous = m_hdr.ltContinuous;
  if (kinds & OdDbKind::kEntity) {
    auto& e = static_cast<OdDbEntity&>(obj);
    dwgEntityCommon(d, o, e, refs);
    if (!o.frame.graphics.empty()) e.changeProxyGraphics(std::move(o.frame.graphics));
  } else if (kinds & OdDbKind::kBlockBegin) {
    dwgEntityCommon(d, o, static_cast<OdDbBlockBegin&>(obj), refs);
  } else if (kinds & OdDbKind::kBlockEnd) {
    dwgEntityCommon(d, o, static_cast<OdDbBlockEnd&>(obj), refs);
  }
}

// ---------------------------------------------------------------------------

OdDbObjectPtr Reader::decode(Obj& o) {
  const DwgObjectType* row = o.type < 500 ? dwgObjectTypeOf(o.type) : dwgObjectTypeNamed(o.dxf);
  if (!row) return readOpaque(o);
  DwgInFiler f(o.st, m_db);
  switch (row->readAs) {
    case DwgReadAs::kLayout: {
      DwgOwned owned;
      OdDbObjectPtr x = row->read(f, owned);
      if (row->owns) keepOwned(o, owned, row->owns);
      return x;
    }
    case DwgReadAs::kLayoutOrOpaque:
      try {
        DwgOwned owned;
        return row->read(f, owned);
      } catch (const OdError&) {
        return readOpaque(o);
      }
    case DwgReadAs::kBlockBegin: {
      auto b = OdDbBlockBegin::createObject();
      OdString name;
      layout(f, *b, name);
      b->changeName(name);
      return b;
    }
    case DwgReadAs::kBlockEnd: return OdDbBlockEnd::createObject();
    case DwgReadAs::kControl: return readControl(f, o);
    case DwgReadAs::kBlockRecord: return readBlockHeader(f, o);
    case DwgReadAs::kLayer: {
      auto l = OdDbLayerTableRecord::createObject();
      layout(f, *l);
      m_layerNames[o.handle] = l->queryName();
      return l;
    }
    case DwgReadAs::kLinetype: {
      auto l = OdDbLinetypeTableRecord::createObject();
      layout(f, *l, m_file.codePage());
      return l;
    }
    case DwgReadAs::kAppId: {
      auto a = OdDbRegAppTableRecord::createObject();
      layout(f, *a);
      m_appNames[o.handle] = a->queryName();
      return a;
    }
    case DwgReadAs::kDictionary: return makeDictionary(f, false);
    case DwgReadAs::kDictionaryWithDefault: return makeDictionary(f, true);
    case DwgReadAs::kXrecord: return makeXrecord(f);
    case DwgReadAs::kImageDefReactor: {
      auto r = OdDbRasterImageDefReactor::createObject();
      layout(f, *r);
      r->changeImageId(id(o.owner));
      return r;
    }
    case DwgReadAs::kTable: {
      auto t = OdDbTable::createObject();
      dwgReadTable(o.st, m_db, *t);
      keepRaw(*t);
      return t;
    }
    case DwgReadAs::kMLeader: {
      // Where no form of the layout fits the data, the entity stays opaque.
      OdDbObjectPtr m = dwgReadMLeader(o.st, m_db);
      return m ? m : readOpaque(o);
    }
    case DwgReadAs::kMLeaderStyle: {
      bool newForm = false;
      for (const auto& app : o.frame.eed) {
        auto name = m_appNames.find(app.app);
        newForm = newForm || (name != m_appNames.end() && name->second.iEquals(u"ACAD_MLEADERVER"));
      }
      OdDbObjectPtr s = dwgReadMLeaderStyle(o.st, m_db, newForm);
      if (!s) return readOpaque(o);
      keepRaw(static_cast<OdDbMLeaderStyle&>(*s));
      return s;
    }
    case DwgReadAs::kProxy: return readProxy(o);
    case DwgReadAs::kNothing: return nullptr;
  }
  return readOpaque(o);
}

OdDbObjectPtr Reader::makeDictionary(DwgInFiler& f, bool withDefault) {
  if (withDefault) {
    auto wd = OdDbDictionaryWithDefault::createObject();
    layout(f, *wd, wd.get());
    return wd;
  }
  auto d = OdDbDictionary::createObject();
  layout(f, *d, nullptr);
  return d;
}

OdDbObjectPtr Reader::readControl(DwgInFiler& f, Obj& o) {
  DwgControl c;
  c.dimStyles = o.type == T_DIMSTYLECTRL;
  if (o.type == T_BLOCKCTRL || o.type == T_LTYPECTRL) c.extra = 2;
  layout(f, c);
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
  Control ctl;
  ctl.entries = std::move(c.entries);
  ctl.id = id(o.handle);
  m_controls[o.type] = std::move(ctl);
  return table;
}

OdDbObjectPtr Reader::readBlockHeader(DwgInFiler& f, Obj& o) {
  auto b = OdDbBlockTableRecord::createObject();
  DwgOwned owned;
  layout(f, *b, owned);
  Pending p;
  p.kind = 0;
  p.first = owned.first;
  p.last = owned.last;
  p.owned = std::move(owned.items);
  p.id = id(o.handle);
  m_pending.push_back(std::move(p));
  return b;
}

// ---------------------------------------------------------------------------
// Entities.

// The entities a polyline or block reference owns, ended by a SEQEND, resolved once
// all objects are read.
void Reader::keepOwned(Obj& o, DwgOwned& owned, int kind) {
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
}

// What extended data and xrecords need to name layers and objects.
const DwgDataContext& Reader::dataContext() {
  if (m_dataContext) return *m_dataContext;
  DwgDataContext& c = m_dataContext.emplace();
  c.ver = m_ver;
  c.codePage = m_file.codePage();
  c.layerName = [this](std::uint64_t h) {
    auto it = m_layerNames.find(h);
    return it != m_layerNames.end() ? it->second : OdString();
  };
  c.idOf = [this](std::uint64_t h) { return id(h); };
  return c;
}

OdDbObjectPtr Reader::readProxy(Obj& o) {
  DwgBitReader& d = o.st.d;
  if (!o.entity) return readOpaque(o);
  auto p = OdDbProxyEntity::createObject();
  DwgInFiler f(o.st, m_db);
  DwgProxyHead head;
  layout(f, head);
  if (v2000()) p->changeApplicationClassId(head.classId);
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
  keepRaw(*p);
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
    e->changeRawDataBits(rawBits());
    return e;
  }
  auto u = OdDbUnknownObject::createObject();
  u->changeDxfName(dxfName);
  u->changeClassName(cppName);
  u->changeAppName(appName);
  u->changeRawData(std::move(raw));
  u->changeRawDataBits(rawBits());
  return u;
}

// ---------------------------------------------------------------------------
// Assembly.

void Reader::chain(std::uint64_t first, std::uint64_t last, std::vector<OdDbObjectId>& out, std::uint64_t ownerHandle) {
  if (!first) return;
  const std::uint32_t walk = newWalk();
  std::uint64_t h = first;
  std::vector<OdDbObjectId> got;
  bool ok = false;
  for (std::size_t steps = 0; steps <= m_entities.size() + 1; ++steps) {
    EntityLink* e = entityAt(h);
    if (!e || e->walk == walk) break;
    e->walk = walk;
    got.push_back(id(h));
    if (h == last) {
      ok = true;
      break;
    }
    h = e->next;
    if (!h) break;
  }
  if (!ok) {
    // A broken chain: the entities that name this owner, in handle order. The owners'
    // lists are made once: a damaged file may break the chains of thousands of blocks.
    got.clear();
    for (auto x : ownedBy(ownerHandle)) got.push_back(id(x));
  }
  out = std::move(got);
}

const std::vector<std::uint64_t>& Reader::ownedBy(std::uint64_t owner) {
  if (m_byOwner.empty() && !m_entities.empty())
    for (const EntityLink& e : m_entities) m_byOwner[e.owner].push_back(e.handle);
  static const std::vector<std::uint64_t> kNone;
  auto it = m_byOwner.find(owner);
  return it != m_byOwner.end() ? it->second : kNone;
}

OdResBufArray Reader::decodeEed(const DwgEedApp& app, OdString& appName) {
  auto it = m_appNames.find(app.app);
  appName = it != m_appNames.end() ? it->second : OdString();
  return dwgDecodeEed(app.bytes, dataContext());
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
    for (const EntityLink& e : m_entities)
      if (e.inSpace && e.owner == h && id(e.handle).openObject()) items.push_back(id(e.handle));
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
  // "*U"...; their BLOCK lines carry the numbers drawings name them by elsewhere. Where
  // a BLOCK line gives none (a dynamic block's copy gives its true name), a block takes
  // the number of its place among the other blocks.
  if (auto bt = t.block.openObject()) {
    auto& blocks = *static_cast<OdDbSymbolTable*>(bt.get());
    dwgNameStoredBlocks(blocks, m_hdr.modelSpace, m_hdr.paperSpace);
    // The BLOCK and ENDBLK lines of the spaces name no owner in the file: their record owns them.
    for (const auto& bid : blocks.queryRecordIds())
      if (auto b = OdSmartPtr<OdDbBlockTableRecord>::tryCast(bid.openObject()))
        for (const OdDbObjectId& line : {b->queryBlockBeginId(), b->queryBlockEndId()})
          if (auto lo = line.openObject(OdDb::kForWrite); lo && lo->queryOwnerId().isNull()) lo->setOwnerId(bid);
  }
  if (m_hdr.namedObjects && dynamic_cast<OdDbDictionary*>(id(m_hdr.namedObjects).openObject().get()))
    m_db.setNamedObjectsDictionaryId(id(m_hdr.namedObjects));

  // Ownership lists.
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
    const std::uint8_t kind = p.kind == 0 ? kIsEntity : p.kind == 1 ? kIsVertex : kIsAttribute;
    const std::uint32_t walk = newWalk();
    std::unordered_set<OdDbObjectId> seen;  // objects that are not entities read here
    auto take = [&](const OdDbObjectId& e) {
      if (EntityLink* l = e.isNull() ? nullptr : entityAt(e.queryHandle().value())) {
        if (!(l->kinds & kind) || l->walk == walk) return;
        l->walk = walk;
        items.push_back(e);
        return;
      }
      auto eo = e.openObject();
      OdDbObject* x = eo.get();
      bool fits = p.kind == 0 ? dynamic_cast<OdDbEntity*>(x) != nullptr
                  : p.kind == 1 ? dynamic_cast<OdDbVertex*>(x) != nullptr
                                : dynamic_cast<OdDbAttribute*>(x) != nullptr;
      if (fits && seen.insert(e).second) items.push_back(e);
    };
    for (const auto& e : listed) take(e);
    OdDbObjectId seqend = id(p.seqend);
    if (!dynamic_cast<OdDbSequenceEnd*>(seqend.openObject().get())) seqend = OdDbObjectId();
    if (p.kind == 0) {
      auto* b = dynamic_cast<OdDbBlockTableRecord*>(obj.get());
      if (!b) continue;
      // A block whose list names none of its entities (some writers leave it empty or
      // point it elsewhere) still holds the entities that name it as their owner.
      if (items.empty())
        for (auto h : ownedBy(p.id.queryHandle().value())) take(id(h));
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
        if (const EntityLink* l = entityAt(eid.queryHandle().value()); l && !(l->kinds & kIsViewport)) continue;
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
  rep.sectionsRebuilt = f.sectionsRebuilt();
}

}  // namespace zdwg

// ---------------------------------------------------------------------------

OdDbDatabasePtr odDwgReadDatabase(const std::uint8_t* data, std::size_t size, ExHostAppServices* host,
                                  OdDwgReadReport* report) {
  zdwg::DwgFile f;
  f.keepPreviewPacked();
  f.streamObjects();
  f.open(data, size);
  OdDwgReadReport local;
  OdDwgReadReport& rep = report ? *report : local;
  OdDbDatabasePtr db = OdDbDatabase::createEmpty();
  db->setHostServices(host);
  // The stored preview travels with the database; its section goes before the objects
  // are read.
  if (std::shared_ptr<zdwg::DwgFile> packed = f.packedPreview())
    db->setThumbnailSource([packed, base = f.previewBase()] { return zdwg::unpackPreviewPicture(*packed, base); });
  else
    db->editThumbnail() = zdwg::takePreviewPicture(f.takePreviewData(), f.previewBase());
  zdwg::readDwgInto(f, *db, rep);
  db->finishLoading(zdwg::dwgSignature(f.version()));
  db->setReadReport(rep);
  return db;
}
