/*
 * Holds a drawing's objects behind stubs that are found by handle, records their first states for
 * transactions and undo marks, and completes whatever a loaded file lacks. Each object lives in a
 * stub reached through OdDbHandleMap, which keeps low handles in a direct array and all others in
 * an open-addressed table. getOdDbObjectId creates a stub on demand, so a forward reference
 * resolves once its object is added. Opening an object for write, or changing the header, records
 * into every open transaction frame but only into the innermost undo mark. So committing simply
 * drops a frame, while ending an undo mark hands its records outward. After the database is
 * filled, finishLoading builds missing tables, spaces and layouts, reconciles model space and
 * fills header defaults; createDefaults takes the same path.
 */
#include "OdDbDatabase.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "ExHostAppServices.h"
#include "OdCodePage.h"
#include "OdDbLegacyViewport.h"

namespace {

struct VersionRow {
  const char* signature;
  OdDb::DwgVersion code;
};
// odDbVersionFromSignature looks rows up by exact string match, so the order of rows does not
// affect the code returned.
const VersionRow kVersions[] = {
    {"AC1.2", OdDb::vAC1_2},   {"AC1.40", OdDb::vAC1_40}, {"AC1.50", OdDb::vAC1_50}, {"AC2.20", OdDb::vAC2_20},
    {"AC2.10", OdDb::vAC2_10}, {"AC2.21", OdDb::vAC2_21}, {"AC2.22", OdDb::vAC2_22}, {"AC1001", OdDb::vAC1001},
    {"AC1002", OdDb::vAC1002}, {"AC1003", OdDb::vAC1003}, {"AC1004", OdDb::vAC1004}, {"AC1006", OdDb::vAC1006},
    {"AC1009", OdDb::vAC1009}, {"AC1012", OdDb::vAC1012}, {"AC1014", OdDb::vAC1014}, {"AC1500", OdDb::vAC1500},
    {"AC1015", OdDb::vAC1015}, {"AC1018", OdDb::vAC1018}, {"AC1021", OdDb::vAC1021}, {"AC1024", OdDb::vAC1024},
    {"AC1027", OdDb::vAC1027}, {"AC1032", OdDb::vAC1032},
};

}  // namespace

OdDb::DwgVersion odDbVersionFromSignature(const std::string& sig) {
  for (const VersionRow& r : kVersions)
    if (sig == r.signature) return r.code;
  // A newer release than the kit knows: above the newest, in the order of the number.
  if (sig.size() == 6 && sig.compare(0, 3, "AC1") == 0) {
    // The three characters after AC1 must all be digits, or the signature is unknown.
    int n = 0;
    for (int i = 3; i < 6; ++i) {
      if (sig[i] < '0' || sig[i] > '9') return OdDb::kDHL_Unknown;
      n = n * 10 + (sig[i] - '0');
    }
    // Worked examples: "AC1033" gives n = 33 and (33 - 32 + 2) / 3 = 1, so the result is vAC1032 +
    // 2; "AC1035" gives the same. "AC1036" gives 6 / 3 = 2, so vAC1032 + 4. Values of n at 500 or
    // above, or at 32 or below, give kDHL_Unknown, as does any other signature length.
    if (n > 32 && n < 500) return static_cast<OdDb::DwgVersion>(OdDb::vAC1032 + 2 * ((n - 32 + 2) / 3));
  }
  return OdDb::kDHL_Unknown;
}

// A snapshot frame: the state of every object at its first write since the frame
// began, the header at its first change, and the objects added since.
struct OdDbDatabase::Record {
  // A stub whose state before the frame's first change is kept.
  OdDbStub* stub = nullptr;
  OdDbObjectPtr snapshot;  // null: the object was added within the frame
};
// seen limits each frame to one record per stub, so only the first state survives. The header copy
// and paperSpace are taken at the frame's first header change.
struct OdDbDatabase::Frame {
  std::vector<Record> records;
  std::unordered_set<OdDbStub*> seen;
  std::unique_ptr<OdDbHeaderVars> header;
  OdDbObjectId paperSpace;
  bool paperSpaceSaved = false;
};

// Handles are mostly consecutive: slots close to the handle's value keep lookups
// of neighbouring objects in the same cache lines.
static std::size_t slotOf(std::uint64_t h, std::size_t mask) { return static_cast<std::size_t>(h ^ (h >> 29)) & mask; }

// Linear probing from slotOf. Handle 0 marks an empty slot, so a search stops at the first gap.
// insertSparse keeps the table at most half full, so a gap always exists and the loop ends.
OdDbStub* OdDbHandleMap::findSparse(std::uint64_t handle) const {
  if (m_slots.empty()) return nullptr;
  std::size_t mask = m_slots.size() - 1;
  // With 1024 slots the mask is 1023, and a handle below 2^29 such as 0x12345 starts at slot
  // 0x12345 & 1023 = 0x345.
  for (std::size_t i = slotOf(handle, mask);; i = (i + 1) & mask) {
    const Slot& s = m_slots[i];
    if (s.handle == handle) return s.stub;
    if (s.handle == 0) return nullptr;
  }
}

void OdDbHandleMap::insert(std::uint64_t handle, OdDbStub* stub) {
  // Handles below denseLimit() go to the direct array, which grows first if it is too short. All
  // other handles go to the probe table.
  if (handle >= m_dense.size() && handle < denseLimit()) growDense(handle);
  if (handle < m_dense.size()) {
    OdDbStub*& slot = m_dense[static_cast<std::size_t>(handle)];
    // m_count counts distinct handles, so replacing an existing entry leaves it unchanged.
    if (!slot) ++m_count;
    slot = stub;
    return;
  }
  // insertSparse raises m_sparseCount only for a new handle, so this difference is 0 or 1.
  std::size_t before = m_sparseCount;
  insertSparse(handle, stub);
  m_count += m_sparseCount - before;
}

void OdDbHandleMap::insertSparse(std::uint64_t handle, OdDbStub* stub) {
  // The table grows before it would pass half full. With 1024 slots, 512 handles fit, and the
  // 513th doubles the table first. An empty table grows to 1024 slots before its first insert.
  if ((m_sparseCount + 1) * 2 > m_slots.size()) growSparse();
  std::size_t mask = m_slots.size() - 1;
  for (std::size_t i = slotOf(handle, mask);; i = (i + 1) & mask) {
    Slot& s = m_slots[i];
    // An empty slot takes the handle. An equal handle is overwritten in place, so a repeated
    // handle keeps a single entry.
    if (s.handle == 0 || s.handle == handle) {
      if (s.handle == 0) ++m_sparseCount;
      s.handle = handle;
      s.stub = stub;
      return;
    }
  }
}

void OdDbHandleMap::growDense(std::uint64_t handle) {
  // Doubling, so that handles met in rising order cost few moves; never past the limit.
  std::uint64_t want = std::max<std::uint64_t>({handle + 1, m_dense.size() * 2, 1024});
  want = std::min(want, denseLimit());
  m_dense.resize(static_cast<std::size_t>(want), nullptr);
  // Handles held by the table that the array now reaches move there.
  if (m_sparseCount == 0) return;
  // The table is rebuilt instead of having entries removed in place. A removed entry would leave a
  // gap that stops later probes short of entries placed beyond it. Entries that move to the array
  // are already counted in m_count.
  std::vector<Slot> old = std::move(m_slots);
  m_slots.clear();
  m_sparseCount = 0;
  for (const Slot& s : old) {
    if (!s.handle) continue;
    if (s.handle < m_dense.size())
      m_dense[static_cast<std::size_t>(s.handle)] = s.stub;
    else
      insertSparse(s.handle, s.stub);
  }
}

void OdDbHandleMap::reserve(std::size_t n) {
  // Keeps the largest n ever asked for. The array covers n plus a quarter plus 1024, capped by
  // denseLimit(). For example, n = 4000 gives 6024, passed as handle 6023. The array never
  // shrinks.
  m_reserved = std::max(m_reserved, n);
  std::uint64_t want = std::min<std::uint64_t>(n + n / 4 + 1024, denseLimit());
  if (want > m_dense.size()) growDense(want - 1);
}

void OdDbHandleMap::growSparse() {
  std::vector<Slot> old = std::move(m_slots);
  // The first table has 1024 slots, and each growth doubles it. Sizes therefore stay powers of
  // two, so size - 1 works as the mask. Every entry is reinserted because its slot depends on the
  // mask.
  m_slots.assign(old.empty() ? 1024 : old.size() * 2, Slot());
  m_sparseCount = 0;
  for (const Slot& s : old)
    if (s.handle) insertSparse(s.handle, s.stub);
}

OdDbDatabase::OdDbDatabase() = default;

OdDbDatabase::~OdDbDatabase() {
  // The frames go first, because their records and snapshots point at stubs and objects that the
  // loop below releases.
  m_transactions.clear();
  m_undoMarks.clear();
  // Objects refer to each other by id only, so releasing them in any order is safe.
  for (auto& s : m_stubs) s.object.release();
}

OdDbDatabase::Thumbnail& OdDbDatabase::thumbnail() const {
  Thumbnail& t = *m_thumbnail;
  // The first call on any thread runs the source once under call_once and then drops it; later
  // calls just return the bytes. const callers also get the mutable Thumbnail, which lets
  // editThumbnail and queryThumbnail share this path.
  std::call_once(t.unpacked, [&t] {
    if (!t.source) return;
    t.bytes = t.source();
    t.source = nullptr;
  });
  return t;
}

std::vector<std::uint8_t>& OdDbDatabase::editThumbnail() { return thumbnail().bytes; }

const std::vector<std::uint8_t>& OdDbDatabase::queryThumbnail() const { return thumbnail().bytes; }

void OdDbDatabase::setThumbnailSource(std::function<std::vector<std::uint8_t>()> unpack) {
  // The whole Thumbnail is replaced, since a once_flag that has fired cannot be reset. Bytes from
  // an earlier source are discarded.
  m_thumbnail = std::make_unique<Thumbnail>();
  m_thumbnail->source = std::move(unpack);
}

OdDbDatabasePtr OdDbDatabase::createEmpty() { return OdDbDatabasePtr(new OdDbDatabase()); }

OdDbDatabasePtr OdDbDatabase::create(bool defaultContent, int measurement) {
  OdDbDatabasePtr db(new OdDbDatabase());
  // Without defaultContent, the database is the same as the one createEmpty returns.
  if (defaultContent) db->createDefaults(measurement);
  return db;
}

// The header stores the code page as a name, and odCodePageFromName turns that name into a number.
int OdDbDatabase::queryCodePage() const { return odCodePageFromName(m_header.dwgCodePage.toUtf8()); }

// --- objects ---------------------------------------------------------------

OdDbObjectId OdDbDatabase::getOdDbObjectId(OdDbHandle handle, bool createIfNotFound) {
  if (handle.isNull()) return {};
  if (OdDbStub* found = m_byHandle.find(handle.value())) return OdDbObjectId(found);
  if (!createIfNotFound) return {};
  // A stub is made for a handle that nothing holds yet, so references resolved before their object
  // is added all share one stub. Its object stays empty until addOdDbObject fills it. The map and
  // every id keep the stub's address.
  OdDbStub& stub = m_stubs.emplace_back();
  stub.db = this;
  stub.handle = handle.value();
  OdDbStub* p = &stub;
  m_byHandle.insert(handle.value(), p);
  // The highest handle a file can name must not wrap the next fresh handle round to 0.
  if (handle.value() >= m_nextHandle && handle.value() != ~std::uint64_t(0)) m_nextHandle = handle.value() + 1;
  return OdDbObjectId(p);
}

OdDbObjectId OdDbDatabase::addOdDbObject(const OdDbObjectPtr& object, const OdDbObjectId& ownerId, OdDbHandle handle) {
  // A null object skips this step, and the overload below then throws eNullPtr.
  if (object) object->setOwnerId(ownerId);
  return addOdDbObject(object, handle);
}

OdDbObjectId OdDbDatabase::addOdDbObject(const OdDbObjectPtr& object, OdDbHandle handle) {
  if (!object) throw OdError(eNullPtr);
  if (object->isDbResident()) throw OdError(eInvalidInput, "object already in a database");
  if (handle.isNull()) {
    while (!m_nextHandle || m_byHandle.find(m_nextHandle)) ++m_nextHandle;
    handle = OdDbHandle(m_nextHandle);
  }
  OdDbObjectId id = getOdDbObjectId(handle, true);
  OdDbStub* stub = id.stub();
  // A stub made earlier by a reference has no object and is filled here. A stub that already holds
  // an object means the handle is taken.
  if (stub->object) throw OdError(eDuplicateKey, "handle " + handle.ascii() + " used twice");
  stub->object = object;
  object->dbBind(id);
  // Every open transaction, and only the innermost undo mark, notes the object with no snapshot,
  // so rolling back erases it. The seen check keeps an existing record from being duplicated.
  for (auto& f : m_transactions) {
    if (f->seen.insert(stub).second) f->records.push_back({stub, nullptr});
  }
  if (!m_undoMarks.empty()) {
    Frame& f = *m_undoMarks.back();
    if (f.seen.insert(stub).second) f.records.push_back({stub, nullptr});
  }
  return id;
}

std::vector<OdDbObjectId> OdDbDatabase::queryAllObjectIds() const {
  std::vector<OdDbObjectId> out;
  out.reserve(m_stubs.size());
  // The stubs are mostly in handle order already: checking (as operator< orders ids) on
  // the way is much cheaper than sorting.
  bool sorted = true;
  const OdDbStub* last = nullptr;
  for (const OdDbStub& stub : m_stubs) {
    // Stubs whose handles were referred to but never filled are left out. Erased objects stay in,
    // unlike in numObjects.
    if (!stub.object) continue;
    if (last && (stub.handle < last->handle || (stub.handle == last->handle && &stub < last))) sorted = false;
    last = &stub;
    out.emplace_back(const_cast<OdDbStub*>(&stub));
  }
  if (!sorted) std::sort(out.begin(), out.end());
  return out;
}

std::size_t OdDbDatabase::numObjects() const {
  std::size_t n = 0;
  for (const OdDbStub& s : m_stubs)
    if (s.object && !s.object->isErased()) ++n;
  return n;
}

// A missing or erased object gives a null pointer, or throws when throwOnFail is set. Every write
// open raises m_modificationCount. A state is recorded only when the object is not already open
// for write, and a read open leaves an object that is open for write in that mode.
OdDbObjectPtr OdDbDatabase::dbOpen(OdDbStub* stub, OdDb::OpenMode mode, bool openErased, bool throwOnFail) {
  OdDbObject* obj = stub->object.get();
  if (!obj) {
    if (throwOnFail) throw OdError(eKeyNotFound, "no object with handle " + OdDbHandle(stub->handle).ascii());
    return {};
  }
  if (obj->isErased() && !openErased) {
    if (throwOnFail) throw OdError(eWasErased, OdDbHandle(stub->handle).ascii());
    return {};
  }
  if (mode == OdDb::kForWrite) {
    ++m_modificationCount;
    if (obj->queryOpenMode() != OdDb::kForWrite) dbRecordWrite(stub);
    obj->dbSetOpenMode(OdDb::kForWrite);
  } else if (obj->queryOpenMode() == OdDb::kNotOpen) {
    obj->dbSetOpenMode(OdDb::kForRead);
  }
  return stub->object;
}

// --- transactions and undo ------------------------------------------------------

void OdDbDatabase::recordInto(Frame& f, OdDbStub* stub) {
  if (!stub || !stub->object) return;
  // A stub already recorded in this frame is skipped, so the snapshot kept is the state before the
  // frame's first change.
  if (!f.seen.insert(stub).second) return;
  f.records.push_back({stub, stub->object->cloneSnapshot()});
}

void OdDbDatabase::recordHeaderInto(Frame& f) {
  // The header copy and the paper space are taken at the first change only; later changes keep the
  // older values.
  if (!f.header) f.header = std::make_unique<OdDbHeaderVars>(m_header);
  if (!f.paperSpaceSaved) {
    f.paperSpace = m_paperSpace;
    f.paperSpaceSaved = true;
  }
}

void OdDbDatabase::dbRecordWrite(OdDbStub* stub) {
  // Writes are recorded into every transaction frame but only the innermost undo mark.
  // endUndoRecording passes those records outward later.
  for (auto& f : m_transactions) recordInto(*f, stub);
  if (!m_undoMarks.empty()) recordInto(*m_undoMarks.back(), stub);
}

void OdDbDatabase::dbRecordHeaderChange() {
  ++m_modificationCount;
  for (auto& f : m_transactions) recordHeaderInto(*f);
  if (!m_undoMarks.empty()) recordHeaderInto(*m_undoMarks.back());
}

void OdDbDatabase::rollBack(Frame& f) {
  ++m_modificationCount;
  // Undoes in reverse order of first change. Objects added within the frame are only marked
  // erased, so their stubs keep both the object and the handle.
  for (auto it = f.records.rbegin(); it != f.records.rend(); ++it) {
    OdDbObject* obj = it->stub->object.get();
    if (!obj) continue;
    if (it->snapshot) obj->restoreSnapshot(*it->snapshot);
    else obj->dbSetErased(true);  // added within the frame
  }
  // The header and paper space are restored only if the frame saw a header change.
  if (f.header) m_header = *f.header;
  if (f.paperSpaceSaved) m_paperSpace = f.paperSpace;
}

void OdDbDatabase::beginTransaction() { m_transactions.push_back(std::make_unique<Frame>()); }

void OdDbDatabase::commitTransaction() {
  if (m_transactions.empty()) throw OdError(eNoActiveTransactions);
  m_transactions.pop_back();  // every outer frame recorded the same first states itself
}

void OdDbDatabase::abortTransaction() {
  // With no open transaction this throws eNoActiveTransactions. undoRecordedChanges and
  // endUndoRecording instead do nothing when there is no mark.
  if (m_transactions.empty()) throw OdError(eNoActiveTransactions);
  std::unique_ptr<Frame> f = std::move(m_transactions.back());
  m_transactions.pop_back();
  rollBack(*f);
}

void OdDbDatabase::beginUndoRecording() { m_undoMarks.push_back(std::make_unique<Frame>()); }

void OdDbDatabase::undoRecordedChanges() {
  if (m_undoMarks.empty()) return;
  std::unique_ptr<Frame> f = std::move(m_undoMarks.back());
  m_undoMarks.pop_back();
  rollBack(*f);
}

void OdDbDatabase::endUndoRecording() {
  if (m_undoMarks.empty()) return;
  std::unique_ptr<Frame> f = std::move(m_undoMarks.back());
  m_undoMarks.pop_back();
  // Ending the outermost mark just drops its records, so those changes can no longer be undone.
  if (m_undoMarks.empty()) return;
  // The outer mark takes over the first states it has not recorded itself.
  Frame& outer = *m_undoMarks.back();
  // A record the outer mark already holds is older and is kept. Only records it lacks move over,
  // with their snapshots.
  for (Record& r : f->records)
    if (outer.seen.insert(r.stub).second) outer.records.push_back(std::move(r));
  if (f->header && !outer.header) outer.header = std::move(f->header);
  if (f->paperSpaceSaved && !outer.paperSpaceSaved) {
    outer.paperSpace = f->paperSpace;
    outer.paperSpaceSaved = true;
  }
}

// --- tables, dictionaries, special records ----------------------------------------

void OdDbDatabase::setTableIds(const TableIds& ids) {
  // These ids are only stored here; completeTables later replaces any that does not hold a table
  // of the right class.
  m_blockTable = ids.block;
  m_layerTable = ids.layer;
  m_linetypeTable = ids.linetype;
  m_textStyleTable = ids.textStyle;
  m_viewTable = ids.view;
  m_viewportTable = ids.viewport;
  m_ucsTable = ids.ucs;
  m_dimStyleTable = ids.dimStyle;
  m_regAppTable = ids.regApp;
}

static OdDbObject* objectOf(const OdDbObjectId& id) {
  // Reads the object directly, without going through dbOpen, so no open mode is set and nothing is
  // recorded. An id whose stub is not resident gives null.
  return id.isResident() ? id.stub()->object.get() : nullptr;
}

static OdDbObjectId namedEntry(const OdDbObjectId& dictId, const char16_t* name) {
  auto* dict = dynamic_cast<OdDbDictionary*>(objectOf(dictId));
  return dict ? dict->getAt(name) : OdDbObjectId();
}

OdDbObjectId OdDbDatabase::queryLayoutDictionaryId() const { return namedEntry(m_namedObjects, u"ACAD_LAYOUT"); }
OdDbObjectId OdDbDatabase::queryPlotStyleNameDictionaryId() const { return namedEntry(m_namedObjects, u"ACAD_PLOTSTYLENAME"); }

static OdDbObjectId tableRecord(const OdDbObjectId& tableId, const char16_t* name) {
  auto* t = dynamic_cast<OdDbSymbolTable*>(objectOf(tableId));
  return t ? t->queryRecordId(name) : OdDbObjectId();
}

OdDbObjectId OdDbDatabase::queryLayerZeroId() const { return tableRecord(m_layerTable, u"0"); }
OdDbObjectId OdDbDatabase::queryLinetypeByLayerId() const { return tableRecord(m_linetypeTable, u"ByLayer"); }
OdDbObjectId OdDbDatabase::queryLinetypeByBlockId() const { return tableRecord(m_linetypeTable, u"ByBlock"); }
OdDbObjectId OdDbDatabase::queryLinetypeContinuousId() const { return tableRecord(m_linetypeTable, u"Continuous"); }

std::vector<OdDbObjectId> OdDbDatabase::queryLayoutIds() const {
  // Entries that are not layouts are skipped. stable_sort keeps dictionary order among equal tab
  // orders: entries A, B, C with tab orders 1, 0, 1 come out as B, A, C.
  std::vector<std::pair<int, OdDbObjectId>> found;
  auto* dict = dynamic_cast<OdDbDictionary*>(objectOf(queryLayoutDictionaryId()));
  if (dict) {
    for (const auto& e : dict->queryEntries()) {
      if (!e.id.isValid()) continue;
      auto* layout = dynamic_cast<OdDbLayout*>(objectOf(e.id));
      if (layout) found.emplace_back(layout->queryTabOrder(), e.id);
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<OdDbObjectId> out;
  for (auto& f : found) out.push_back(f.second);
  return out;
}

OdDbObjectId OdDbDatabase::findLayoutNamed(const OdString& name) const {
  // Case is ignored, and the first match in tab order wins. The static_cast holds because
  // queryLayoutIds returns only ids of layouts.
  for (const OdDbObjectId& id : queryLayoutIds())
    if (static_cast<OdDbLayout*>(objectOf(id))->queryLayoutName().iEquals(name)) return id;
  return {};
}

OdDbObjectId OdDbDatabase::queryCurrentLayoutId() const {
  auto* btr = dynamic_cast<OdDbBlockTableRecord*>(objectOf(queryActiveSpaceBlockId()));
  return btr ? btr->queryLayoutId() : OdDbObjectId();
}

OdDbObjectId OdDbDatabase::queryActiveViewportId() const {
  // In tile mode the answer is the viewport table's active record. Otherwise it is the current
  // layout's last active viewport if that is still a viewport, else the layout's first viewport.
  if (m_header.tileMode) {
    auto* t = dynamic_cast<OdDbViewportTable*>(objectOf(m_viewportTable));
    return t ? t->queryActiveRecordId() : OdDbObjectId();
  }
  auto* layout = dynamic_cast<OdDbLayout*>(objectOf(queryCurrentLayoutId()));
  if (!layout) return {};
  OdDbObjectId last = layout->queryLastActiveViewportId();
  if (last.isValid() && dynamic_cast<OdDbViewport*>(objectOf(last))) return last;
  return layout->queryFirstViewportId();
}

void OdDbDatabase::switchCurrentLayout(const OdString& layoutName) {
  OdDbObjectId id = findLayoutNamed(layoutName);
  if (id.isNull()) throw OdError(eKeyNotFound, "layout " + layoutName.toUtf8());
  auto* layout = static_cast<OdDbLayout*>(objectOf(id));
  OdDbObjectId block = layout->queryBlockTableRecordId();
  if (!block.isValid()) throw OdError(eInvalidDrawing, "layout without block " + layoutName.toUtf8());
  // The header is recorded before tileMode and paper space change, so a transaction or undo mark
  // restores both. A model layout only turns tile mode on and leaves m_paperSpace as it was.
  dbRecordHeaderChange();
  if (block == m_modelSpace || layout->testModelType()) {
    m_header.tileMode = true;
  } else {
    m_header.tileMode = false;
    m_paperSpace = block;
  }
}

void OdDbDatabase::changeCurrentLayer(const OdDbObjectId& layerId) {
  // The id is checked before anything is recorded, so a rejected id leaves no header record in any
  // frame.
  if (!layerId.isValid() || !dynamic_cast<OdDbLayerTableRecord*>(objectOf(layerId)))
    throw OdError(eInvalidInput, "not a layer");
  dbRecordHeaderChange();
  m_header.clayer = layerId;
}

void OdDbDatabase::noteFontSubstitution(const OdDbObjectId& textStyleId, const OdString& authorFont,
                                        const OdString& authorBigFont) {
  if (!textStyleId.stub()) return;
  // The first note of a style holds the author's names; later ones are substitutes of substitutes.
  m_authorFonts.emplace(textStyleId.stub(), AuthorFonts{authorFont, authorBigFont});
}

void OdDbDatabase::writeToStream(OdStreamBuf* stream, OdDb::SaveType type, OdDb::DwgVersion version, bool savePreview,
                                 int dxfPrecision) {
  // A missing stream or writer throws before any font name is changed.
  if (!stream) throw OdError(eNullPtr);
  OdDbDwgWriterFn writer = odDbDwgWriter();
  if (!writer) throw OdError(eNotImplemented, "writing drawings");
  m_writeReport = OdDbWriteReport();
  // The file gets the author's font names; the replacements come back afterwards, also
  // when writing fails.
  struct Swap {
    OdDbTextStyleTableRecord* style;
    OdString font, bigFont;
  };
  std::vector<Swap> swapped;
  // Each style's current names are saved in swapped before the author's names go in. Stubs that no
  // longer hold a text style record are skipped.
  for (const auto& [stub, names] : m_authorFonts) {
    auto* style = dynamic_cast<OdDbTextStyleTableRecord*>(stub->object.get());
    if (!style) continue;
    swapped.push_back({style, style->queryFontFileName(), style->queryBigFontFileName()});
    style->dbSetFontNames(names.font, names.bigFont);
  }
  // Restore is declared after swapped, so it runs first when the function leaves, whether by
  // return or by exception, while the list it uses still exists.
  struct Restore {
    std::vector<Swap>& list;
    ~Restore() {
      for (Swap& s : list) s.style->dbSetFontNames(s.font, s.bigFont);
    }
  } restore{swapped};
  writer(*this, *stream, type, version, savePreview, dxfPrecision);
}

// --- completing what a file lacks ------------------------------------------------

// The block record of that name (case ignored), skipping records of other classes.
static OdDbObjectId findBlockRecord(OdDbSymbolTable* bt, const char16_t* name) {
  for (const OdDbObjectId& id : bt->queryRecordIds()) {
    auto* r = dynamic_cast<OdDbBlockTableRecord*>(objectOf(id));
    // Erased records and records of other classes are skipped, and names are compared ignoring
    // case.
    if (r && !r->isErased() && r->queryName().iEquals(name)) return id;
  }
  return {};
}

template <class T>
static OdSmartPtr<T> makeRecord(const char16_t* name) {
  OdSmartPtr<T> r = T::createObject();
  r->changeName(name);
  return r;
}

void OdDbDatabase::completeTables() {
  // A slot that holds no object of the right class (a reader may have met anything
  // under the handle) gets a new table.
  auto ensure = [&]<class T>(OdDbObjectId& slot, T*) {
    if (dynamic_cast<T*>(objectOf(slot))) return;
    slot = addOdDbObject(T::createObject());
  };
  // The null pointers only choose T for ensure. A table made in place of a bad slot is added
  // without an owner id.
  ensure(m_blockTable, static_cast<OdDbBlockTable*>(nullptr));
  ensure(m_layerTable, static_cast<OdDbLayerTable*>(nullptr));
  ensure(m_linetypeTable, static_cast<OdDbLinetypeTable*>(nullptr));
  ensure(m_textStyleTable, static_cast<OdDbTextStyleTable*>(nullptr));
  ensure(m_viewTable, static_cast<OdDbViewTable*>(nullptr));
  ensure(m_viewportTable, static_cast<OdDbViewportTable*>(nullptr));
  ensure(m_ucsTable, static_cast<OdDbUCSTable*>(nullptr));
  ensure(m_dimStyleTable, static_cast<OdDbDimStyleTable*>(nullptr));
  ensure(m_regAppTable, static_cast<OdDbRegAppTable*>(nullptr));
  ensure(m_namedObjects, static_cast<OdDbDictionary*>(nullptr));

  // If the table already has a record of that name, the new record is discarded and the existing
  // id is returned. So completion adds no duplicates to a full drawing. ensure has run, so tableId
  // holds a symbol table.
  auto addRecord = [&](const OdDbObjectId& tableId, const OdDbSymbolTableRecordPtr& rec) {
    auto* table = static_cast<OdDbSymbolTable*>(objectOf(tableId));
    if (table->has(rec->queryName())) return table->queryRecordId(rec->queryName());
    rec->setOwnerId(tableId);
    OdDbObjectId id = addOdDbObject(rec);
    table->appendRecordId(id);
    return id;
  };
  auto ltByBlock = makeRecord<OdDbLinetypeTableRecord>(u"ByBlock");
  auto ltByLayer = makeRecord<OdDbLinetypeTableRecord>(u"ByLayer");
  auto ltCont = makeRecord<OdDbLinetypeTableRecord>(u"Continuous");
  ltCont->changeComments(u"Solid line");
  addRecord(m_linetypeTable, ltByBlock);
  addRecord(m_linetypeTable, ltByLayer);
  // contId is the Continuous record whether it was found or added, so a new layer 0 uses the
  // file's own Continuous when it has one.
  OdDbObjectId contId = addRecord(m_linetypeTable, ltCont);
  auto layer0 = makeRecord<OdDbLayerTableRecord>(u"0");
  layer0->changeLinetypeId(contId);
  addRecord(m_layerTable, layer0);
  auto standard = makeRecord<OdDbTextStyleTableRecord>(u"Standard");
  standard->changeFontFileName(u"txt");
  addRecord(m_textStyleTable, standard);
  addRecord(m_regAppTable, makeRecord<OdDbRegAppTableRecord>(u"ACAD"));
}

void OdDbDatabase::completeSpaces() {
  // The tables come first, because the BLOCK and ENDBLK made below take layer 0's id.
  completeTables();
  auto* bt = static_cast<OdDbSymbolTable*>(objectOf(m_blockTable));
  auto ensureBlock = [&](const char16_t* name) {
    // An existing record is returned untouched. Only a missing one is created, together with its
    // begin and end objects.
    OdDbObjectId id = findBlockRecord(bt, name);
    if (!id.isNull()) return id;
    auto rec = makeRecord<OdDbBlockTableRecord>(name);
    rec->setOwnerId(m_blockTable);
    id = addOdDbObject(rec);
    bt->appendRecordId(id);
    // The BLOCK and ENDBLK every block has.
    auto begin = OdDbBlockBegin::createObject();
    begin->setOwnerId(id);
    begin->changeLayerId(queryLayerZeroId());
    rec->changeBlockBeginId(addOdDbObject(begin));
    auto end = OdDbBlockEnd::createObject();
    end->setOwnerId(id);
    end->changeLayerId(queryLayerZeroId());
    rec->changeBlockEndId(addOdDbObject(end));
    return id;
  };
  // Model space is always taken by name. Paper space keeps any block record already set, and only
  // otherwise is looked up or made.
  m_modelSpace = ensureBlock(u"*Model_Space");
  if (!dynamic_cast<OdDbBlockTableRecord*>(objectOf(m_paperSpace))) m_paperSpace = ensureBlock(u"*Paper_Space");
}

void OdDbDatabase::makeLayouts() {
  // completeSpaces must have run, which makes m_namedObjects a dictionary, so the static_cast
  // holds.
  auto* nod = static_cast<OdDbDictionary*>(objectOf(m_namedObjects));
  OdDbObjectId dictId = nod->getAt(u"ACAD_LAYOUT");
  auto* dict = dynamic_cast<OdDbDictionary*>(objectOf(dictId));
  if (!dict) {
    auto d = OdDbDictionary::createObject();
    d->setOwnerId(m_namedObjects);
    dictId = addOdDbObject(d);
    nod->setAtId(u"ACAD_LAYOUT", dictId);
    dict = d.get();
  }
  bool any = false;
  // Any layout at all, even one for another block, stops the default layouts from being made.
  for (const auto& e : dict->queryEntries())
    if (dynamic_cast<OdDbLayout*>(objectOf(e.id))) any = true;
  if (!any) {
    // Old drawings have no layouts: model space and one paper layout, as the
    // drawing's own limits and extents describe them.
    auto make = [&](const char16_t* name, int tab, const OdDbObjectId& block, bool model) {
      auto layout = OdDbLayout::createObject();
      layout->changeLayoutName(name);
      layout->changeTabOrder(tab);
      layout->changeBlockTableRecordId(block);
      layout->changeModelType(model);
      layout->changePlotType(model ? OdDbPlotSettings::kExtents : OdDbPlotSettings::kLayout);
      layout->changeLimitsMin(model ? m_header.limMin : m_header.plimMin);
      layout->changeLimitsMax(model ? m_header.limMax : m_header.plimMax);
      layout->changeInsertionBase(model ? m_header.insBase : m_header.pinsBase);
      layout->changeExtentsMin(model ? m_header.extMin : m_header.pextMin);
      layout->changeExtentsMax(model ? m_header.extMax : m_header.pextMax);
      layout->setOwnerId(dictId);
      OdDbObjectId id = addOdDbObject(layout);
      dict->setAtId(name, id);
    };
    // Model gets tab 0 with model space, and Layout1 gets tab 1 with the paper space block.
    make(u"Model", 0, m_modelSpace, true);
    make(u"Layout1", 1, m_paperSpace, false);
  }
  // Link blocks and layouts both ways.
  for (const auto& e : dict->queryEntries()) {
    auto* layout = dynamic_cast<OdDbLayout*>(objectOf(e.id));
    if (!layout) continue;
    auto* btr = dynamic_cast<OdDbBlockTableRecord*>(objectOf(layout->queryBlockTableRecordId()));
    if (btr) btr->changeLayoutId(e.id);
  }
}

// The model layout and model space are one block: what the layout lists is what is drawn.
// A damaged file may lose the model-space record from the block table (a block made up
// for it is then empty) while its layout still names the block that holds the drawing.
void OdDbDatabase::unifyModelSpace() {
  auto* dict = dynamic_cast<OdDbDictionary*>(objectOf(queryLayoutDictionaryId()));
  if (!dict) return;
  OdDbLayout* model = nullptr;
  OdDbObjectId modelId;
  // Only the first model layout that is not erased counts.
  for (const auto& e : dict->queryEntries()) {
    auto* l = dynamic_cast<OdDbLayout*>(objectOf(e.id));
    if (l && !l->isErased() && l->testModelType()) {
      model = l;
      modelId = e.id;
      break;
    }
  }
  if (!model || model->queryBlockTableRecordId() == m_modelSpace) return;
  auto* ms = dynamic_cast<OdDbBlockTableRecord*>(objectOf(m_modelSpace));
  OdDbObjectId named = model->queryBlockTableRecordId();
  auto* other = dynamic_cast<OdDbBlockTableRecord*>(objectOf(named));
  // The layout's block wins only when it is a live block with entities and model space is missing
  // or empty. Otherwise the layout is simply pointed at m_modelSpace.
  bool layoutWins = other && !other->isErased() && !other->queryEntityIds().empty() &&
                    (!ms || ms->queryEntityIds().empty());
  if (!layoutWins) {
    model->changeBlockTableRecordId(m_modelSpace);
    if (ms) ms->changeLayoutId(modelId);
    return;
  }
  auto* bt = static_cast<OdDbSymbolTable*>(objectOf(m_blockTable));
  std::vector<OdDbObjectId>& records = bt->dbRecordIds();
  // The empty stand-in leaves the table; the block that holds the drawing takes its place.
  if (ms && ms->queryEntityIds().empty() && ms->queryLayoutId().isNull()) {
    std::erase(records, m_modelSpace);
    ms->dbSetErased(true);
  }
  // named joins the table if it is absent, and an unnamed block is given the name *Model_Space so
  // later lookups by name find it.
  if (std::find(records.begin(), records.end(), named) == records.end()) records.push_back(named);
  if (other->queryName().isEmpty()) other->changeName(u"*Model_Space");
  other->changeLayoutId(modelId);
  m_modelSpace = named;
}

void OdDbDatabase::finishLoading(const std::string& signature) {
  m_originalSignature = signature;
  m_originalVersion = odDbVersionFromSignature(signature);
  if (!signature.empty()) m_header.acadver = OdString::fromUtf8(signature);
  // Order matters here. Spaces need the tables, layouts need the spaces and the named-object
  // dictionary, and unifyModelSpace needs the layouts.
  completeSpaces();
  makeLayouts();
  unifyModelSpace();

  // Ownership lists hold only objects that exist.
  for (OdDbStub& s : m_stubs)
    if (s.object) s.object->dbDropUnreadIds();

  // Viewports get legacy data only for versions before vAC1015, and only after the layer table is
  // certain to exist.
  if (m_originalVersion < OdDb::vAC1015)
    for (OdDbStub& s : m_stubs)
      if (auto* vp = dynamic_cast<OdDbViewport*>(s.object.get())) odDbApplyLegacyViewportData(*vp, objectOf(m_layerTable));

  // Header references that the file left invalid fall back to layer 0, the ByLayer linetype and
  // the Standard styles. Each can still be null when that record is missing; for example,
  // completeTables adds no Standard dimension style.
  if (!m_header.clayer.isValid()) m_header.clayer = queryLayerZeroId();
  if (!m_header.celtype.isValid()) m_header.celtype = queryLinetypeByLayerId();
  if (!m_header.textstyle.isValid()) m_header.textstyle = tableRecord(m_textStyleTable, u"Standard");
  if (!m_header.dimstyle.isValid()) m_header.dimstyle = tableRecord(m_dimStyleTable, u"Standard");
  // The current paper layout: the block named *Paper_Space when there is one.
  if (auto* bt = dynamic_cast<OdDbSymbolTable*>(objectOf(m_blockTable))) {
    // A block found by this name overrides the paper space that completeSpaces chose.
    OdDbObjectId ps = findBlockRecord(bt, u"*Paper_Space");
    if (ps.isValid()) m_paperSpace = ps;
  }
  // Worked example: a handseed of 0x400 with a next handle of 0x200 raises the next handle to
  // 0x400. A handseed of 0x1F0 with a next handle of 0x200 becomes 0x200.
  if (m_header.handseed.value() > m_nextHandle) m_nextHandle = m_header.handseed.value();
  m_header.handseed = OdDbHandle(m_nextHandle);
}

void OdDbDatabase::createDefaults(int measurement) {
  m_header.measurement = measurement;
  // Any other measurement keeps the header's own limits, units and text size.
  if (measurement == OdDb::kMetric) {
    m_header.limMax = {420, 297};
    m_header.plimMax = {420, 297};
    m_header.insunits = 4;
    m_header.textsize = 2.5;
  }
  completeSpaces();
  // *Active and Standard are added without checking their names. Nothing before this point has
  // made them in a new database.
  auto* vpt = static_cast<OdDbSymbolTable*>(objectOf(m_viewportTable));
  auto active = makeRecord<OdDbViewportTableRecord>(u"*Active");
  active->setOwnerId(m_viewportTable);
  vpt->appendRecordId(addOdDbObject(active));
  auto* dst = static_cast<OdDbSymbolTable*>(objectOf(m_dimStyleTable));
  auto standard = makeRecord<OdDbDimStyleTableRecord>(u"Standard");
  standard->setOwnerId(m_dimStyleTable);
  dst->appendRecordId(addOdDbObject(standard));
  // The header takes AC1032 as acadver, while the original signature is then emptied and the
  // version set to kDHL_CURRENT.
  finishLoading("AC1032");
  m_originalSignature.clear();
  m_originalVersion = OdDb::kDHL_CURRENT;
}
