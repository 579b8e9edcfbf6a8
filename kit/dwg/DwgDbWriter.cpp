// Writes a drawing database as a DWG file: the objects through their layouts, the header
// variables and classes, the preview, and the container of the version around them.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <unordered_map>

#include "DwgContainerParts.h"
#include "DwgBlockNames.h"
#include "DwgContainerWriter.h"
#include "DwgObjectWriter.h"
#include "DwgProxyWrite.h"
#include "DwgTypes.h"
#include "ExHostAppServices.h"
#include "OdDbDictionary.h"
#include "OdDbEntity.h"
#include "OdDbSymbolTable.h"
#include "OdDwgWriter.h"
#include "layouts/DwgClassLayouts.h"
#include "layouts/DwgHeaderLayout.h"

namespace zdwg {
namespace {

// The codes just before 2004, 2007 and 2010 (their pre-releases') are written as those versions.
bool targetVersion(OdDb::DwgVersion v, DwgVer& out) {
  switch (static_cast<int>(v)) {
    case OdDb::vAC1014: out = DwgVer::R14; return true;
    case OdDb::vAC1015: out = DwgVer::R2000; return true;
    case OdDb::vAC1018 - 1:
    case OdDb::vAC1018: out = DwgVer::R2004; return true;
    case OdDb::vAC1021 - 1:
    case OdDb::vAC1021: out = DwgVer::R2007; return true;
    case OdDb::vAC1024 - 1:
    case OdDb::vAC1024: out = DwgVer::R2010; return true;
    default: return false;
  }
}

std::uint64_t handleOf(const OdDbObjectId& id) { return id.isNull() ? 0 : id.stub()->handle; }

// Objects lie apart in memory, and a walk over them waits for memory at each: the next
// ones are asked for ahead, their first `lines` cache lines.
constexpr std::size_t kAhead = 8;
inline void prefetchLine(const char* p) {
#if defined(__x86_64__)
  // GCC drops __builtin_prefetch from some loops.
  asm volatile("prefetcht0 %0" : : "m"(*p));
#else
  __builtin_prefetch(p);
#endif
}
inline void prefetch(const OdDbObject* o, int lines) {
  if (!o) return;
  const char* p = reinterpret_cast<const char*>(o);
  for (int l = 0; l < lines; ++l) prefetchLine(p + 64 * l);
}

OdDbObjectId recordNamed(const OdDbObjectId& tableId, const char16_t* name) {
  auto t = tableId.openObject();
  auto* table = dynamic_cast<OdDbSymbolTable*>(t.get());
  return table ? table->queryRecordId(OdString(name)) : OdDbObjectId();
}

OdDbObjectId dictEntry(const OdDbObjectId& dictId, const char16_t* name) {
  auto d = dictId.openObject();
  auto* dict = dynamic_cast<OdDbDictionary*>(d.get());
  return dict ? dict->getAt(OdString(name)) : OdDbObjectId();
}

// The stored type of an opaque object: the first field of its bits.
unsigned rawType(const std::vector<std::uint8_t>& raw, DwgVer ver) {
  try {
    DwgBitReader r(raw.data(), raw.size(), ver);
    return r.readOT();
  } catch (const OdError&) {
    return 0;
  }
}

// The bits an object kept as read: objects of unknown classes always, tables, proxy
// entities and multileader styles read from a DWG file; they are written back unchanged
// in that version only.
struct RawObject {
  const std::vector<std::uint8_t>* data = nullptr;
  std::int64_t bits = 0;
  std::string cpp, app = "ObjectDBX Classes";
  bool entity = false;
  bool kept() const { return data && !data->empty(); }
};

RawObject rawOf(const OdDbObject& obj, unsigned kind) {
  RawObject r;
  if (!(kind & kKindMayKeepRaw)) return r;
  if (auto* u = dynamic_cast<const OdDbUnknownObject*>(&obj)) {
    r.data = &u->queryRawData(), r.bits = u->queryRawDataBits();
    r.cpp = u->queryClassName().toUtf8(), r.app = u->queryAppName().toUtf8();
  } else if (auto* e = dynamic_cast<const OdDbUnknownEntity*>(&obj)) {
    r.data = &e->queryRawData(), r.bits = e->queryRawDataBits(), r.cpp = e->queryClassName().toUtf8(), r.entity = true;
  } else if (auto* t = dynamic_cast<const OdDbTable*>(&obj)) {
    r.data = &t->queryRawData(), r.bits = t->queryRawDataBits(), r.cpp = "AcDbTable", r.entity = true;
  } else if (auto* p = dynamic_cast<const OdDbProxyEntity*>(&obj)) {
    r.data = &p->queryRawData(), r.bits = p->queryRawDataBits(), r.cpp = "AcDbProxyEntity", r.entity = true;
  } else if (auto* m = dynamic_cast<const OdDbMLeaderStyle*>(&obj)) {
    r.data = &m->queryRawData(), r.bits = m->queryRawDataBits(), r.cpp = "AcDbMLeaderStyle";
  }
  return r;
}

class Writer {
 public:
  Writer(OdDbDatabase& db, DwgVer ver, const OdDwgWriteOptions& opt, OdDwgWriteReport& rep)
      : m_db(db), m_opt(opt), m_rep(rep) {
    m_ctx.ver = ver;
    m_ctx.db = &db;
    int cp = db.queryCodePage();
    m_ctx.codePage = cp > 0 && cp < CP_CNT ? static_cast<OdCodePageId>(cp) : CP_ANSI_1252;
    m_sameVersion = dwgSignature(ver) == db.queryOriginalFileSignature();
  }
  void run(OdStreamBuf& out);

 private:
  void findHandles();
  void linkChains();
  unsigned declare(const std::string& dxf, const std::string& cpp, const std::string& app, bool entity);
  void declareClassOf(std::size_t i);
  std::map<std::string, std::size_t> m_classByName;
  std::vector<std::uint8_t> headerBytes();
  std::vector<std::uint8_t> classBytes();
  std::vector<std::uint8_t> framed(DwgOutStreams& st);
  bool encodeRaw(const OdDbObject& obj, unsigned kind, DwgEncodedObject& out);
  // Whether the object is written as the bits it kept (see rawOf).
  bool writtenRaw(const OdDbObject& obj, unsigned kind) const {
    return (kind & OdDbKind::kUnknown) || ((kind & kKindMayKeepRaw) && m_sameVersion && rawOf(obj, kind).kept());
  }
  void leaveOut(const OdDbObject& obj) { ++m_rep.leftOut[obj.queryDxfName().toUtf8()]; }

  OdDbDatabase& m_db;
  const OdDwgWriteOptions& m_opt;
  OdDwgWriteReport& m_rep;
  DwgWriteContext m_ctx;
  bool m_sameVersion = false;
  DwgHeaderHandles m_hdr;
  std::vector<OdDbObjectId> m_ids;
  // The object of each id (null where none), opened once: the database keeps them alive
  // while the file is written, and each pass below would otherwise open every object again.
  std::vector<OdDbObject*> m_objs;
  // The kind (dwgKindOf) of each object, found once.
  std::vector<unsigned> m_kinds;
  // Whether survey looked at each object: the others are neither left out nor proxies.
  std::vector<std::uint8_t> m_special;
  // The type (dwgTypeOf) of each object where it was found while they were sorted out.
  std::vector<const DwgTypeInfo*> m_types;
  std::vector<DwgClassDef> m_classes;
  std::uint64_t m_nextHandle = 0;
  std::uint64_t m_maxHandle = 0;  // of the objects in the database
  std::unordered_map<std::uint64_t, unsigned> m_rawTypes;  // opaque objects: their class number here
  // Objects not written map to handle 0, so that nothing written refers to them.
  DwgHandleMap m_dropped;
  DwgProxyPlan m_proxies;  // entities written as proxy entities
  bool writable(const OdDbObject& obj, unsigned kind) const;
  bool needsSurvey(const OdDbObject* o, unsigned kind, const DwgTypeInfo*& type) const;
  void survey(std::size_t i);
};

// The ids of all objects in handle order, as queryAllObjectIds gives them, and the object
// of each (erased ones too) in `objects`; gathered on several threads when the database
// holds them in that order already, as it mostly does.
std::vector<OdDbObjectId> allObjectIds(const OdDbDatabase& db, std::vector<OdDbObject*>& objects) {
  const std::size_t stubs = db.stubCount();
  constexpr std::size_t kChunk = 8192;
  const std::size_t chunks = (stubs + kChunk - 1) / kChunk;
  // Each chunk's ids and objects, gathered in one pass over the stubs (they lie apart in
  // memory: a second pass would wait for them again). A chunk's figures are kept in
  // locals while it runs: written in place, neighbouring chunks' would share cache lines.
  struct Chunk {
    std::vector<OdDbObjectId> ids;
    std::vector<OdDbObject*> objects;
    std::uint64_t first = 0, last = 0;
    bool inOrder = true;
  };
  std::vector<Chunk> of(chunks);
  forEachParallel(chunks, [&](std::size_t c) {
    Chunk k;
    const std::size_t begin = c * kChunk, end = std::min(stubs, begin + kChunk);
    k.ids.reserve(end - begin);
    k.objects.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
      const OdDbObjectId id = db.stubAt(i);
      if (id.isNull()) continue;
      // Ids of one database order by handle.
      const std::uint64_t h = id.stub()->handle;
      if (k.ids.empty()) k.first = h;
      else if (h <= k.last) k.inOrder = false;  // equal ones: left to queryAllObjectIds
      k.last = h;
      k.ids.push_back(id);
      k.objects.push_back(id.stub()->object.get());
    }
    of[c] = std::move(k);
  });
  std::size_t n = 0;
  std::uint64_t last = 0;
  bool any = false, inOrder = true;
  std::vector<std::size_t> at(chunks);
  for (std::size_t c = 0; c < chunks && inOrder; ++c) {
    const Chunk& k = of[c];
    inOrder = k.inOrder && !(!k.ids.empty() && any && k.first <= last);
    at[c] = n;
    n += k.ids.size();
    if (!k.ids.empty()) last = k.last, any = true;
  }
  if (!inOrder) {
    std::vector<OdDbObjectId> ids = db.queryAllObjectIds();
    objects.resize(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) objects[i] = ids[i].stub()->object.get();
    return ids;
  }
  std::vector<OdDbObjectId> ids(n);
  objects.resize(n);
  forEachParallel(chunks, [&](std::size_t c) {
    const auto to = static_cast<std::ptrdiff_t>(at[c]);
    std::copy(of[c].ids.begin(), of[c].ids.end(), ids.begin() + to);
    std::copy(of[c].objects.begin(), of[c].objects.end(), objects.begin() + to);
    std::vector<OdDbObjectId>().swap(of[c].ids);
    std::vector<OdDbObject*>().swap(of[c].objects);
  });
  return ids;
}

void Writer::findHandles() {
  m_ids = allObjectIds(m_db, m_objs);
  const std::size_t n = m_ids.size();
  m_kinds.resize(n);
  m_types.assign(n, nullptr);
  // The objects are sorted out on several threads (each object is touched by
  // one); the few that add to the writer's tables are then surveyed in order, so that
  // classes are numbered as the objects come.
  m_special.assign(n, 0);
  std::vector<std::uint8_t>& special = m_special;
  constexpr std::size_t kChunk = 4096;
  forEachParallel((n + kChunk - 1) / kChunk, [&](std::size_t c) {
    for (std::size_t i = c * kChunk, end = std::min(n, i + kChunk); i < end; ++i) {
      if (i + kAhead < end) prefetch(m_objs[i + kAhead], 1);
      // The objects are read without being opened: the writer only reads, and an open and
      // close of each costs two atomic operations and two writes to it. Erased ones are
      // left out, as openObject leaves them.
      OdDbObject* const o = m_objs[i] && !m_objs[i]->isErased() ? m_objs[i] : nullptr;
      m_objs[i] = o;
      const unsigned kind = m_kinds[i] = o ? dwgKindOf(*o) : 0;
      special[i] = needsSurvey(o, kind, m_types[i]);
    }
  });
  for (std::size_t i = 0; i < n; ++i)
    if (special[i]) survey(i);
  m_ctx.handleMap = &m_dropped;
  // The ids come in handle order: the last has the highest.
  const std::uint64_t maxHandle = n ? handleOf(m_ids[n - 1]) : 0;
  m_nextHandle = std::max<std::uint64_t>(maxHandle + 1, m_db.queryHandseed().value());
  m_maxHandle = maxHandle;

  m_hdr.blockCtrl = handleOf(m_db.queryBlockTableId());
  m_hdr.layerCtrl = handleOf(m_db.queryLayerTableId());
  m_hdr.styleCtrl = handleOf(m_db.queryTextStyleTableId());
  m_hdr.ltypeCtrl = handleOf(m_db.queryLinetypeTableId());
  m_hdr.viewCtrl = handleOf(m_db.queryViewTableId());
  m_hdr.ucsCtrl = handleOf(m_db.queryUCSTableId());
  m_hdr.vportCtrl = handleOf(m_db.queryViewportTableId());
  m_hdr.appidCtrl = handleOf(m_db.queryRegAppTableId());
  m_hdr.dimstyleCtrl = handleOf(m_db.queryDimStyleTableId());
  const OdDbObjectId nod = m_db.queryNamedObjectsDictionaryId();
  m_hdr.namedObjects = handleOf(nod);
  m_hdr.groupDict = handleOf(dictEntry(nod, u"ACAD_GROUP"));
  m_hdr.mlstyleDict = handleOf(dictEntry(nod, u"ACAD_MLINESTYLE"));
  m_hdr.layoutDict = handleOf(dictEntry(nod, u"ACAD_LAYOUT"));
  m_hdr.plotSettingsDict = handleOf(dictEntry(nod, u"ACAD_PLOTSETTINGS"));
  m_hdr.plotStyleDict = handleOf(dictEntry(nod, u"ACAD_PLOTSTYLENAME"));
  m_hdr.modelSpace = handleOf(recordNamed(m_db.queryBlockTableId(), u"*Model_Space"));
  m_hdr.paperSpace = handleOf(recordNamed(m_db.queryBlockTableId(), u"*Paper_Space"));
  m_hdr.ltByLayer = handleOf(recordNamed(m_db.queryLinetypeTableId(), u"ByLayer"));
  m_hdr.ltByBlock = handleOf(recordNamed(m_db.queryLinetypeTableId(), u"ByBlock"));
  m_hdr.ltContinuous = handleOf(recordNamed(m_db.queryLinetypeTableId(), u"Continuous"));
  // Versions before 2004 keep a table of viewport entity headers; the database has no
  // counterpart, so an empty one is added.
  if (m_ctx.ver < DwgVer::R2004) m_hdr.vpEntHdrCtrl = m_nextHandle++;

  m_ctx.modelSpace = m_hdr.modelSpace;
  m_ctx.paperSpace = m_hdr.paperSpace;
  m_ctx.ltByLayer = m_hdr.ltByLayer;
  m_ctx.ltByBlock = m_hdr.ltByBlock;
  m_ctx.ltContinuous = m_hdr.ltContinuous;
  auto names = [](const OdDbObjectId& tableId, auto& map) {
    auto t = tableId.openObject();
    auto* table = dynamic_cast<OdDbSymbolTable*>(t.get());
    if (!table) return;
    for (const auto& rid : table->queryRecordIds()) {
      auto r = rid.openObject();
      if (auto* rec = dynamic_cast<OdDbSymbolTableRecord*>(r.get())) map[rec->queryName().upper().str()] = handleOf(rid);
    }
  };
  names(m_db.queryRegAppTableId(), m_ctx.appHandles);
  names(m_db.queryLayerTableId(), m_ctx.layerHandles);
}

// Whether the object will be written: opaque objects only in their own version, the
// others when the version has a type for them.
bool Writer::writable(const OdDbObject& obj, unsigned kind) const {
  if (writtenRaw(obj, kind)) return m_sameVersion && rawOf(obj, kind).kept();
  const DwgTypeInfo& t = dwgTypeOf(obj, m_ctx.ver, kind);
  return t.fixed != 0 || !t.className.empty();
}

// Whether survey has anything to note of the object: one not written, a block's name, a
// class. Plain entities and objects of fixed types have nothing. The type goes to `type`
// where it is found.
bool Writer::needsSurvey(const OdDbObject* o, unsigned kind, const DwgTypeInfo*& type) const {
  if (!o || o->isErased()) return true;
  if (kind & (OdDbKind::kBlockRecord | kKindMayKeepRaw)) return true;
  type = &dwgTypeOf(*o, m_ctx.ver, kind);
  return type->fixed == 0;
}

// Objects not written, the names of blocks and the classes.
void Writer::survey(std::size_t i) {
  const OdDbObject* o = m_objs[i];
  if (!o || o->isErased()) m_dropped[handleOf(m_ids[i])] = 0;
  else if (!writable(*o, m_kinds[i])) {
    auto declareEntity = [this](const std::string& dxf, const std::string& cpp, const std::string& app) {
      return declare(dxf, cpp, app, true);
    };
    if (!m_proxies.plan(*o, m_opt, declareEntity)) m_dropped[handleOf(m_ids[i])] = 0;
    return;
  }
  else if (m_kinds[i] & OdDbKind::kBlockRecord)
    m_ctx.blockNames[handleOf(m_ids[i])] = dwgBlockLineName(*static_cast<const OdDbBlockTableRecord*>(o));
  declareClassOf(i);
}

// Before R2004 the entities of a block, the vertices of a polyline and the attributes
// of an insert are chained through their neighbours' handles.
void Writer::linkChains() {
  if (m_ctx.ver >= DwgVer::R2004) return;
  // Handles mostly run from 1 up without large gaps: then the links are kept in an array.
  if (m_maxHandle < 4 * m_ids.size() + 4096) m_ctx.links.setDenseBound(m_maxHandle + 1);
  auto chain = [&](const std::vector<OdDbObjectId>& all) {
    std::vector<OdDbObjectId> items;
    for (const auto& id : all)
      if (!m_dropped.count(handleOf(id))) items.push_back(id);
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto& l = m_ctx.links[handleOf(items[i])];
      l.prev = i ? handleOf(items[i - 1]) : 0;
      l.next = i + 1 < items.size() ? handleOf(items[i + 1]) : 0;
    }
  };
  for (std::size_t i = 0; i < m_objs.size(); ++i) {
    OdDbObject* o = m_objs[i];
    if (!o) continue;
    const unsigned kind = m_kinds[i];
    if (kind & OdDbKind::kBlockRecord) chain(static_cast<OdDbBlockTableRecord*>(o)->queryEntityIds());
    else if (kind & OdDbKind::kOldPolyline) chain(static_cast<OdDbOldPolylineBase*>(o)->queryVertexIds());
    else if (kind & OdDbKind::kBlockReference) chain(static_cast<OdDbBlockReference*>(o)->queryAttributeIds());
  }
}

// Classes are numbered from 500 without gaps (readers find a class by its place);
// opaque objects written back get the new number of their class in their type field.
unsigned Writer::declare(const std::string& dxf, const std::string& cpp, const std::string& app, bool entity) {
  auto it = m_classByName.find(dxf);
  if (it != m_classByName.end()) {
    ++m_classes[it->second].instances;
    return static_cast<unsigned>(m_classes[it->second].number);
  }
  DwgClassDef c;
  c.dxfName = dxf;
  c.cppName = cpp;
  c.appName = app;
  c.entity = entity;
  c.number = 500 + static_cast<int>(m_classes.size());
  c.instances = 1;
  m_classByName[dxf] = m_classes.size();
  m_classes.push_back(c);
  m_ctx.classNumbers[dxf] = c.number;
  return static_cast<unsigned>(c.number);
}

void Writer::declareClassOf(std::size_t i) {
  OdDbObject* o = m_objs[i];
  if (!o || o->isErased()) return;
  if (m_sameVersion && writtenRaw(*o, m_kinds[i])) {
    const RawObject raw = rawOf(*o, m_kinds[i]);
    if (raw.kept() && rawType(*raw.data, m_ctx.ver) >= 500)
      m_rawTypes[handleOf(m_ids[i])] = declare(o->queryDxfName().toUtf8(), raw.cpp, raw.app, raw.entity);
    return;
  }
  const DwgTypeInfo& t = dwgTypeOf(*o, m_ctx.ver, m_kinds[i]);
  if (!t.fixed && !t.className.empty()) declare(t.className, t.cppName, t.appName, t.entity);
}

bool Writer::encodeRaw(const OdDbObject& obj, unsigned kind, DwgEncodedObject& out) {
  const RawObject kept = rawOf(obj, kind);
  const std::vector<std::uint8_t>* raw = kept.data;
  const std::int64_t bits = kept.bits;
  if (!m_sameVersion || !kept.kept()) return false;
  out.handle = handleOf(obj.queryObjectId());
  out.data = *raw;
  // The type field takes the class's number in this file; it keeps its length.
  auto renumbered = m_rawTypes.find(out.handle);
  if (renumbered != m_rawTypes.end()) {
    DwgBitReader r(raw->data(), raw->size(), m_ctx.ver);
    r.readOT();
    DwgBitWriter w(m_ctx.ver);
    w.writeOT(renumbered->second);
    if (w.bitPos() != r.bitPos()) return false;
    for (std::uint64_t b = 0; b < w.bitPos(); ++b) {
      std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (b & 7));
      std::uint8_t& byte = out.data[static_cast<std::size_t>(b >> 3)];
      byte = (w.bytes()[static_cast<std::size_t>(b >> 3)] & mask) ? (byte | mask) : (byte & ~mask);
    }
  }
  // From R2010 the bits before the handle stream are what the reader kept as the size.
  if (m_ctx.ver >= DwgVer::R2010) {
    std::uint64_t total = std::uint64_t(raw->size()) * 8;
    out.handleStreamBits = bits > 0 && static_cast<std::uint64_t>(bits) <= total ? total - static_cast<std::uint64_t>(bits) : 0;
  }
  return true;
}

// Data, strings and handles of a section that keeps its handles in line before R2007
// and after its strings from R2007 on, led by its size in bits.
std::vector<std::uint8_t> Writer::framed(DwgOutStreams& st) {
  if (m_ctx.ver < DwgVer::R2007) {
    st.d.appendBits(st.h);
    return st.d.takeBytes();
  }
  DwgBitWriter all(m_ctx.ver);
  all.writeRL(0);
  all.appendBits(st.d);
  dwgWriteStringStream(all, st.s);
  std::uint32_t end = static_cast<std::uint32_t>(all.bitPos());
  for (int i = 0; i < 4; ++i) all.patchBits(8 * i, 8, (end >> (8 * i)) & 0xFF);
  all.appendBits(st.h);
  return all.takeBytes();
}

std::vector<std::uint8_t> Writer::headerBytes() {
  OdDbHeaderVars hv = m_db.headerVars();
  hv.handseed = OdDbHandle(m_nextHandle);
  DwgOutStreams st(m_ctx.ver, m_ctx.codePage);
  st.inlineHandles = m_ctx.ver < DwgVer::R2007;
  DwgOutFiler f(st, m_ctx.handleMap);
  DwgHeaderHandles hdr = m_hdr;
  layoutHeader(f, hv, hdr);
  return framed(st);
}

std::vector<std::uint8_t> Writer::classBytes() {
  DwgOutStreams st(m_ctx.ver, m_ctx.codePage);
  DwgOutFiler f(st);
  int maxNumber = m_classes.empty() ? 499 : m_classes.back().number;
  layoutClassesHead(f, maxNumber);
  for (const auto& def : m_classes) {
    DwgClass c;
    c.number = def.number;
    c.proxyFlags = def.proxyFlags;
    c.appName = OdString::fromUtf8(def.appName);
    c.cppName = OdString::fromUtf8(def.cppName);
    c.dxfName = OdString::fromUtf8(def.dxfName);
    c.itemClassId = def.entity ? 0x1F2 : 0x1F3;
    layout(f, c, def.instances);
  }
  return framed(st);
}

void Writer::run(OdStreamBuf& out) {
  ExHostAppServices* host = m_db.queryHostServices() ? m_db.queryHostServices() : odHostAppServices();
  findHandles();
  linkChains();

  DwgContainerInput in;
  in.version = m_ctx.ver;
  in.codePage = m_ctx.codePage;
  in.measurement = m_db.headerVars().measurement;
  const std::size_t n = m_ids.size();
  // The progress meter runs while the objects are encoded and stops however the write ends.
  struct Meter {
    ExHostAppServices* host;
    ~Meter() {
      if (host) host->stop();
    }
  } meter{host};
  if (host) {
    host->start();
    host->setLimit(static_cast<int>(std::min<std::size_t>(n / 256 + 1, 0x7FFFFFFF)));
  }
  // The objects are encoded on several threads in one go: a long one (a block that owns
  // most of the drawing) runs beside the others rather than holding up a batch. The
  // meter is moved from this thread, whenever it ends a chunk of its own.
  in.objects.reserve(n + 1);  // one more for the table of viewport entity headers
  in.objects.resize(n);
  // What became of each object: written, and whether the report hears of it.
  enum : std::uint8_t { kWritten = 1, kLeftOut = 2, kTableAsReference = 4, kAsProxy = 8, kEmpty = 16 };
  std::vector<std::uint8_t> written(n, 0);
  constexpr std::size_t kChunk = 512;
  // Each chunk of objects keeps its bytes in an arena of its own.
  in.arenas.resize((n + kChunk - 1) / kChunk);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<std::size_t> encoded{0};
  std::size_t metered = 0;  // the meter moves once for each 256 objects encoded
  auto moveMeter = [&](std::size_t done) {
    for (; host && metered < done; metered += 256) host->meterProgress();
  };
  forEachParallel(in.arenas.size(), [&](std::size_t c) {
    const std::size_t begin = c * kChunk, end = std::min(n, begin + kChunk);
    // The chunk's bytes go to a buffer each thread keeps, then to an arena of just their
    // size: the arena is neither grown nor cut down (each a copy), and it is not written
    // in place, where neighbouring chunks' vectors share cache lines that threads writing
    // them would pass back and forth.
    thread_local std::vector<std::uint8_t> scratch;
    scratch.clear();
    for (std::size_t i = begin; i < end; ++i) {
      if (i + kAhead < end && m_objs[i + kAhead]) {
        prefetch(m_objs[i + kAhead], 4);
        prefetchLine(reinterpret_cast<const char*>(m_ids[i + kAhead].stub()));  // its handle
      }
      const OdDbObject* o = m_objs[i];
      if (!o || o->isErased()) continue;
      const unsigned kind = m_kinds[i];
      const bool surveyed = m_special[i];
      const DwgProxyWrite* proxy = surveyed ? m_proxies.find(handleOf(m_ids[i])) : nullptr;
      const bool raw = !proxy && writtenRaw(*o, kind);
      if ((surveyed && m_dropped.count(handleOf(m_ids[i]))) ||
          !(proxy ? dwgEncodeObject(*o, kind, m_ctx, in.objects[i], &scratch, proxy)
           : raw  ? encodeRaw(*o, kind, in.objects[i])
                  : dwgEncodeObject(*o, kind, m_ctx, in.objects[i], &scratch, nullptr, m_types[i]))) {
        written[i] = kLeftOut;
        continue;
      }
      const bool asReference = !proxy && (kind & OdDbKind::kTable) && !raw && !dwgWritesTableCells(*o, m_ctx.ver, kind);
      const bool empty = !proxy && !raw && dwgWritesModelerEmpty(*o, m_ctx.ver, kind);
      written[i] = kWritten | (asReference ? kTableAsReference : 0) | (proxy ? kAsProxy : 0) | (empty ? kEmpty : 0);
    }
    // Point the objects at their bytes.
    std::vector<std::uint8_t> arena(scratch.begin(), scratch.end());
    if (scratch.capacity() > (std::size_t(1) << 20)) std::vector<std::uint8_t>().swap(scratch);  // after a long object
    std::size_t at = 0;
    for (std::size_t i = begin; i < end; ++i)
      if ((written[i] & kWritten) && in.objects[i].data.empty()) {
        in.objects[i].kept = arena.data() + at;
        at += in.objects[i].keptSize;
      }
    in.arenas[c] = std::move(arena);
    const std::size_t done = encoded += end - begin;
    if (std::this_thread::get_id() == caller) moveMeter(done);
  });
  moveMeter(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (written[i] & kLeftOut) leaveOut(*m_objs[i]);
    else if (written[i] & kTableAsReference) ++m_rep.tablesAsBlockReferences;
    else if (written[i] & kAsProxy) ++m_rep.writtenAsProxy[m_objs[i]->queryDxfName().toUtf8()];
    else if (written[i] & kEmpty) ++m_rep.writtenEmpty[m_objs[i]->queryDxfName().toUtf8()];
  }
  // What was found of each object is not needed past here: its memory goes before the
  // file is put together.
  std::vector<OdDbObjectId>().swap(m_ids);
  std::vector<OdDbObject*>().swap(m_objs);
  std::vector<unsigned>().swap(m_kinds);
  std::vector<std::uint8_t>().swap(m_special);
  std::vector<const DwgTypeInfo*>().swap(m_types);
  // Those not written leave no gap.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (written[i] & kWritten) {
      if (kept != i) in.objects[kept] = std::move(in.objects[i]);
      ++kept;
    }
  in.objects.resize(kept);
  std::vector<std::uint8_t>().swap(written);
  m_rep.objectsWritten += kept;
  if (m_hdr.vpEntHdrCtrl) {
    DwgEncodedObject enc = dwgEncodeControl(T_VPENTCTRL, m_hdr.vpEntHdrCtrl, 0, {}, 0, m_ctx);
    in.objects.push_back(std::move(enc));
    ++m_rep.objectsAdded;
  }
  auto byHandle = [](const DwgObjectBits& a, const DwgObjectBits& b) { return a.handle < b.handle; };
  if (!handlesAscend(in.objects, false)) std::sort(in.objects.begin(), in.objects.end(), byHandle);
  in.header = headerBytes();
  in.classes = classBytes();
  if (m_ctx.ver < DwgVer::R2004) {
    const OdDbHeaderVars& hv = m_db.headerVars();
    in.secondHeaderHandles = {m_nextHandle,        m_hdr.blockCtrl,  m_hdr.layerCtrl,      m_hdr.styleCtrl, m_hdr.ltypeCtrl,
                              m_hdr.viewCtrl,      m_hdr.ucsCtrl,    m_hdr.vportCtrl,      m_hdr.appidCtrl, m_hdr.dimstyleCtrl,
                              m_hdr.vpEntHdrCtrl, m_hdr.namedObjects, handleOf(hv.cmlstyle), m_hdr.groupDict};
  }
  if (m_opt.savePreview) {
    // A packed bitmap starts with the size of its information header (40).
    auto isDib = [](const std::vector<std::uint8_t>& b) { return b.size() > 40 && rdU32(b.data()) == 40; };
    if (isDib(m_opt.previewBitmap)) in.preview.bmp = m_opt.previewBitmap;
    else if (isDib(m_db.queryThumbnail())) in.preview.bmp = m_db.queryThumbnail();
  }
  in.objectsCopied = [&in] {
    std::vector<std::vector<std::uint8_t>>().swap(in.arenas);
    constexpr std::size_t kChunk = 16384;
    forEachParallel((in.objects.size() + kChunk - 1) / kChunk, [&](std::size_t c) {
      for (std::size_t i = c * kChunk, end = std::min(in.objects.size(), i + kChunk); i < end; ++i) {
        DwgObjectBits& o = in.objects[i];
        o.kept = nullptr;
        o.keptSize = 0;
        std::vector<std::uint8_t>().swap(o.data);
      }
    });
  };
  std::vector<std::uint8_t> file = writeDwgContainer(in);
  // The objects are in the file now: their memory goes before the file is copied out.
  in = DwgContainerInput();
  out.putBytes(file.data(), file.size());
}

}  // namespace
}  // namespace zdwg

std::string odDwgSignatureWritten(OdDb::DwgVersion version) {
  zdwg::DwgVer v;
  return zdwg::targetVersion(version, v) ? zdwg::dwgSignature(v) : "";
}

void odDwgWriteDatabase(OdDbDatabase& db, OdStreamBuf& out, OdDb::DwgVersion version, const OdDwgWriteOptions& options,
                        OdDwgWriteReport* report) {
  zdwg::DwgVer v;
  if (!zdwg::targetVersion(version, v)) throw OdError(eNotSupportedDwgVersion, "DWG versions written: R14, 2000, 2004, 2007, 2010");
  OdDwgWriteReport local;
  zdwg::Writer w(db, v, options, report ? *report : local);
  w.run(out);
}
