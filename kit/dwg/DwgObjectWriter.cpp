#include "DwgObjectWriter.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <typeindex>
#include <unordered_map>

#include "DwgDataItems.h"
#include "DwgObjectTypes.h"
#include "DwgTypes.h"
#include "OdDbDictionary.h"
#include "OdDbEntity.h"
#include "OdDbLayout.h"
#include "OdDbLegacyViewport.h"
#include "OdDbSymbolTable.h"
#include "layouts/DwgBlockLayouts.h"
#include "layouts/DwgCommonData.h"
#include "layouts/DwgImageLayouts.h"
#include "layouts/DwgProxyLayouts.h"

namespace zdwg {

namespace {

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

// The stored type of an object of a row's class in a version.
DwgTypeInfo typeInfo(const DwgObjectType* row, DwgVer ver) {
  if (!row || ver < row->since) return DwgTypeInfo();
  // A table without its cells is written as a reference to the block that draws it.
  if (row->readAs == DwgReadAs::kTable) return fixedType(T_INSERT, true);
  if (row->fixed && ver >= row->fixedFrom) return fixedType(row->fixed, row->entity);
  return classType(row->dxf, row->cpp, row->entity, row->app);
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
void gatherCommon(const OdDbObject& cobj, unsigned kind, const DwgTypeInfo& t, DwgWriteContext& ctx, DwgOutFiler& f,
                  DwgCommon& c) {
  OdDbObject& obj = const_cast<OdDbObject&>(cobj);  // only read: the description runs both ways
  DwgCommonFromDb d(f);
  c.entity = t.entity;
  dwgObjectCommon(d, c, obj);
  if (!c.entity) return;
  c.noLinks = ctx.ver >= DwgVer::R2004;
  if (!c.noLinks) {
    if (const auto* link = ctx.links.find(obj.queryHandle().value())) {
      c.prev = f.mapped(link->prev);
      c.next = f.mapped(link->next);
    }
  }
  DwgCommonRefs refs;
  refs.modelSpace = f.mapped(ctx.modelSpace);
  refs.paperSpace = f.mapped(ctx.paperSpace);
  refs.ltByLayer = f.mapped(ctx.ltByLayer);
  refs.ltByBlock = f.mapped(ctx.ltByBlock);
  refs.ltContinuous = f.mapped(ctx.ltContinuous);
  if (kind & OdDbKind::kEntity) dwgEntityCommon(d, c, static_cast<OdDbEntity&>(obj), refs);
  else if (kind & OdDbKind::kBlockBegin) dwgEntityCommon(d, c, static_cast<OdDbBlockBegin&>(obj), refs);
  else if (kind & OdDbKind::kBlockEnd) dwgEntityCommon(d, c, static_cast<OdDbBlockEnd&>(obj), refs);
}

// Before 2000 a viewport keeps its view in the "MVIEW" data of its "ACAD" extended data:
// one read from a later version gets it made from its own fields.
OdResBufArray withLegacyViewportData(const OdDbViewport& vp) {
  OdResBufArray x = vp.queryXData();
  for (const OdResBuf& rb : x)
    if (rb.code() == 1000 && rb.getString() == OdString(u"MVIEW")) return x;
  OdResBufArray mview = odDbLegacyViewportData(vp);
  auto acad = std::find_if(x.begin(), x.end(), [](const OdResBuf& rb) { return rb.code() == 1001 && rb.getString().iEquals(u"ACAD"); });
  // The viewport data goes right after the "ACAD" application name, which is added when absent.
  const std::size_t at = acad == x.end() ? x.size() : static_cast<std::size_t>(acad - x.begin()) + 1;
  OdResBufArray out;
  out.reserve(x.size() + mview.size() + 1);
  for (std::size_t i = 0; i < at; ++i) out.push_back(x[i]);
  if (acad == x.end()) {
    OdResBuf app;
    app.setRestype(1001);
    app.setValue(OdString(u"ACAD"));
    out.push_back(app);
  }
  for (const OdResBuf& rb : mview) out.push_back(rb);
  for (std::size_t i = at; i < x.size(); ++i) out.push_back(x[i]);
  return out;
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

// The extended data of the applications the file registers, encoded.
void gatherEed(const OdDbObject& obj, DwgWriteContext& ctx, DwgOutFiler& f, const DwgLazyData& data,
               std::vector<DwgEedApp>& out) {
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
      // More than the size field holds is left out.
      if (!bytes.empty() && bytes.size() <= 0x7FFF) out.push_back({f.mapped(app->second), std::move(bytes)});
    }
    i = end;
  }
}

using LayoutFn = decltype(DwgObjectType::write);

// The layout of an object's class; null for a class without one.
LayoutFn layoutOf(const OdDbObject& o) {
  const DwgObjectType* row = dwgObjectTypeWriting(o);
  return row ? row->write : nullptr;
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

const DwgDataContext& DwgLazyData::get() const {
  if (!m_data) m_data = dataContext(m_ctx, m_f);
  return *m_data;
}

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
  if (!(kind & OdDbKind::kTable)) return false;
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
    static const DwgTypeInfo withCells = [] {
      const OdDbObjectType& c = odDbObjectType<OdDbTable>();
      return classType(c.dxf, c.record, c.entity, c.app);
    }();
    return withCells;
  }
  // A small table by the address of the class's type_info answers the few classes that
  // make up most drawings without hashing. Plain data, zero at the start of each thread.
  struct Recent {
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
    it = known.emplace(key, typeInfo(dwgObjectTypeWriting(obj), ver)).first;
  r.key = key;
  r.info = &it->second;
  return it->second;
}

unsigned dwgKindOf(const OdDbObject& obj) {
  const OdDbObjectType* row = odDbObjectTypeOf(obj);
  return row ? row->kinds : 0;
}

bool dwgWritesModelerEmpty(const OdDbObject& obj, DwgVer ver, unsigned kind) {
  if (!(kind & OdDbKind::kModeler)) return false;
  const auto& m = static_cast<const OdDbModelerGeometry&>(obj);
  return dwgModelerShapeLost(m, ver >= DwgVer::R2004);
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
    // The strings follow the data at once and the handle stream takes the padding to the
    // byte at its end, counted in its size: readers find the strings where the data
    // ends, as real files have them.
    dwgWriteStringStream(d, st.s);
    d.appendBits(st.h);
    const unsigned pad = static_cast<unsigned>((8 - d.bitPos() % 8) % 8);
    d.writeBits(0, pad);
    return hbits + pad;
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
  const DwgVer ver = ctx.ver;
  DwgObjectFrame frame;
  frame.type = type;
  frame.handle = f.mapped(obj.queryHandle().value());
  const DwgLazyData data(ctx, f);
  gatherEed(obj, ctx, f, data, frame.eed);
  frame.entity = t.entity;
  if (t.entity)
    frame.graphicsOut = proxy && proxy->graphics ? proxy->graphics
                        : (kind & OdDbKind::kEntity)   ? &static_cast<const OdDbEntity&>(obj).queryProxyGraphics()
                                                 : nullptr;
  layoutFrame(f, frame, [](unsigned) { return false; });
  DwgCommon c;
  c.handle = frame.handle;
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
  } else if (kind & OdDbKind::kSymbolTable) {
    DwgControl control;
    control.dimStyles = (kind & OdDbKind::kDimStyleTable) != 0;
    control.entries = controlEntries(static_cast<const OdDbSymbolTable&>(obj), ctx, f, control.extra);
    layout(f, control);
  } else if (LayoutFn write = layoutOf(obj)) {
    write(obj, ctx, f, data);
  } else {
    return false;
  }
  takeAssembled(st, frame.sizeAt, frame.handle, out, arena);
  return true;
}

DwgEncodedObject dwgEncodeControl(unsigned type, std::uint64_t handle, std::uint64_t owner,
                                  const std::vector<std::uint64_t>& entries, int extra, DwgWriteContext& ctx) {
  DwgOutStreams st(ctx.ver, ctx.codePage);
  DwgOutFiler f(st, nullptr);
  DwgObjectFrame frame;  // no extended data
  frame.type = type;
  frame.handle = handle;
  layoutFrame(f, frame, [](unsigned) { return false; });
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
  takeAssembled(st, frame.sizeAt, handle, out, nullptr);
  return out;
}

}  // namespace zdwg
