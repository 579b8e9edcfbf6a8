/*
 * Implements symbol tables, their iterator, block and layer bookkeeping, and typed reads of
 * dimension-style and text-style data. Each table keeps its record ids in table order, plus a
 * case-insensitive name index that is brought up to date lazily before each lookup. Every indexed
 * record keeps a link back to its table, and renames and snapshot restores report through that
 * link, so the index either follows the change or is marked for rebuilding. Iterators work on
 * their own copy of the id list.
 */
#include "OdDbSymbolTable.h"

#include <unordered_set>

#include "OdDbDatabase.h"
#include "OdDbDictionary.h"
#include "OdDbEntity.h"

// Returns null when the id has no stub, its object is not loaded, or the object is not a table
// record.
OdDbSymbolTableRecord* OdDbSymbolTable::recordAt(std::size_t pos) const {
  OdDbStub* s = m_records[pos].stub();
  return s && s->object ? dynamic_cast<OdDbSymbolTableRecord*>(s->object.get()) : nullptr;
}

// Indexes the records appended since the last lookup, and those that were not read then.
void OdDbSymbolTable::updateIndex() const {
  if (!m_index.isValid()) m_index.reset();
  OdDbStub* self = queryObjectId().stub();
  auto index = [&](std::size_t pos) {
    OdDbSymbolTableRecord* rec = recordAt(pos);
    if (!rec) return false;
    m_index.add(rec->queryName(), pos);
    rec->dbSetIndexedBy(self);
    return true;
  };
  // Work is incremental: only positions at or past covered() and those held in pending() are
  // examined, so repeated lookups on an unchanged table do nothing here.
  std::vector<std::size_t>& pending = m_index.pending();
  // Pending positions are retried. A position leaves the list once its record is loaded and
  // indexed, or once the table has shrunk to or below it.
  if (!pending.empty())
    std::erase_if(pending, [&](std::size_t pos) { return pos >= m_records.size() || index(pos); });
  // A position whose record is not loaded yet is remembered rather than indexed, so a record read
  // later still becomes findable.
  for (std::size_t pos = m_index.covered(); pos < m_records.size(); ++pos)
    if (!index(pos)) pending.push_back(pos);
  m_index.setCovered(m_records.size());
}

OdDbObjectId OdDbSymbolTable::queryRecordId(const OdString& name, bool getErased) const {
  updateIndex();
  std::size_t best = m_records.size();
  // forEach may offer positions whose names only collide, so each one is confirmed with a
  // case-insensitive compare. The lowest matching position wins: with records named A at positions
  // 2 and 5, the lookup answers 2. Erased records count only when getErased is set.
  m_index.forEach(name, [&](std::size_t pos) {
    if (pos >= best) return;
    OdDbSymbolTableRecord* rec = recordAt(pos);
    if (rec && (getErased || !rec->isErased()) && rec->queryName().iEquals(name)) best = pos;
  });
  return best < m_records.size() ? m_records[best] : OdDbObjectId();
}

void OdDbSymbolTable::dbRecordRenamed(const OdDbSymbolTableRecord& record, const OdString& oldName) {
  // When the index is not valid there is nothing to move; the next lookup rebuilds it under the
  // new name.
  if (!m_index.isValid()) return;
  OdDbStub* stub = record.queryObjectId().stub();
  // The predicate accepts only the entry whose position holds this very record, so a same-named
  // record elsewhere is left alone. If no entry moves, the whole index is dropped instead.
  bool moved = stub && m_index.rename(oldName, record.queryName(), [&](std::size_t pos) {
    return pos < m_records.size() && m_records[pos].stub() == stub;
  });
  if (!moved) m_index.invalidate();
}

OdDbSymbolTable* OdDbSymbolTableRecord::indexingTable() const {
  OdDbStub* t = m_indexedBy.table;
  return t && t->object ? dynamic_cast<OdDbSymbolTable*>(t->object.get()) : nullptr;
}

void OdDbSymbolTableRecord::changeName(const OdString& name) {
  assertWriteEnabled();
  // The comparison is exact, so a change of case alone still renames the record and updates the
  // index.
  if (name == m_name) return;
  OdString old = std::move(m_name);
  m_name = name;
  if (OdDbSymbolTable* t = indexingTable()) t->dbRecordRenamed(*this, old);
}

void OdDbSymbolTableRecord::dbSnapshotRestored() {
  // A restored snapshot may carry a different name from the one the index holds, so the table
  // rebuilds on its next lookup.
  if (OdDbSymbolTable* t = indexingTable()) t->dbInvalidateIndex();
}

OdDbObjectId OdDbSymbolTable::add(const OdSmartPtr<OdDbSymbolTableRecord>& record) {
  assertWriteEnabled();
  if (!record) throw OdError(eNullPtr);
  OdDbDatabase* db = queryDatabase();
  if (!db) throw OdError(eNotApplicable, "table not in a database");
  if (record->isDbResident()) throw OdError(eInvalidInput, "record already in a database");
  // has() skips erased records, so an erased record does not block its name. Every check runs
  // before anything changes, so a throw leaves both table and record untouched.
  if (has(record->queryName())) throw OdError(eDuplicateKey, record->queryName().toUtf8());
  record->setOwnerId(queryObjectId());
  OdDbObjectId id = db->addOdDbObject(record);
  m_records.push_back(id);
  return id;
}

OdDbSymbolTableIteratorPtr OdDbSymbolTable::createRecordIterator(bool atBeginning, bool skipErased) const {
  // The iterator takes a copy of the id list, so it does not see records added afterwards.
  return OdDbSymbolTableIteratorPtr(new OdDbSymbolTableIterator(m_records, atBeginning, skipErased));
}

OdDbSymbolTableIterator::OdDbSymbolTableIterator(std::vector<OdDbObjectId> ids, bool atBeginning, bool skipErased)
    : m_ids(std::move(ids)), m_skipErased(skipErased) {
  start(atBeginning, skipErased);
}

void OdDbSymbolTableIterator::start(bool atBeginning, bool skipErased) {
  m_skipErased = skipErased;
  if (atBeginning) {
    m_pos = 0;
    skip();
  } else {
    // At the last record that is not skipped.
    m_pos = m_ids.size();
    // Walks back from the end. With ids [a, b erased, c not loaded] and erased records skipped, it
    // stops on a at position 0; if nothing qualifies, the position stays at size, which means at
    // end.
    while (m_pos > 0) {
      const OdDbObjectId& id = m_ids[m_pos - 1];
      if (id.isResident() && !(m_skipErased && id.isErased())) { --m_pos; return; }
      --m_pos;
    }
    m_pos = m_ids.size();
  }
}

// Moves forward past ids that are not loaded and, when erased records are skipped, past erased
// ones; it stops at size when none remain.
void OdDbSymbolTableIterator::skip() {
  while (m_pos < m_ids.size() && (!m_ids[m_pos].isResident() || (m_skipErased && m_ids[m_pos].isErased()))) ++m_pos;
}

OdDbSymbolTableRecordPtr OdDbSymbolTableIterator::openRecord(OdDb::OpenMode mode) const {
  if (isAtEnd()) throw OdError_InvalidIndex("iterator at end");
  return OdDbSymbolTableRecordPtr::cast(m_ids[m_pos].openObjectOrThrow(mode, !m_skipErased));
}

OdDbObjectId OdDbBlockTableRecord::appendOdDbEntity(const OdSmartPtr<OdDbEntity>& entity) {
  assertWriteEnabled();
  if (!entity) throw OdError(eNullPtr);
  OdDbDatabase* db = queryDatabase();
  if (!db) throw OdError(eNotApplicable, "block not in a database");
  if (entity->isDbResident()) throw OdError(eInvalidInput, "entity already in a database");
  entity->setOwnerId(queryObjectId());
  // An entity with no layer is put on layer 0 before it gets its handle.
  if (entity->queryLayerId().isNull()) entity->changeLayerId(db->queryLayerZeroId());
  OdDbObjectId id = db->addOdDbObject(entity);
  m_entities.push_back(id);
  return id;
}

void OdDbLayerTable::computeLayerUsage() {
  OdDbDatabase* db = queryDatabase();
  std::unordered_set<OdDbStub*> used;
  if (db) {
    // Records the layer of any loaded entity; invalid ids and objects that are not entities mark
    // nothing.
    auto markEntity = [&](const OdDbObjectId& id) {
      if (!id.isValid()) return;
      auto* ent = dynamic_cast<OdDbEntity*>(id.stub()->object.get());
      if (ent) used.insert(ent->queryLayerId().stub());
      return;
    };
    OdDbStub* btStub = db->queryBlockTableId().stub();
    if (auto* bt = btStub ? dynamic_cast<OdDbSymbolTable*>(btStub->object.get()) : nullptr) {
      for (const OdDbObjectId& bid : bt->queryRecordIds()) {
        if (!bid.isValid()) continue;
        auto* btr = dynamic_cast<OdDbBlockTableRecord*>(bid.stub()->object.get());
        if (!btr) continue;
        for (const OdDbObjectId& eid : btr->queryEntityIds()) {
          markEntity(eid);
          if (!eid.isValid()) continue;
          OdDbObject* o = eid.stub()->object.get();
          // Attributes and old-style polyline vertices are reached through their parent, so their
          // layers count too.
          if (auto* ins = dynamic_cast<OdDbBlockReference*>(o))
            for (const OdDbObjectId& a : ins->queryAttributeIds()) markEntity(a);
          else if (auto* pl = dynamic_cast<OdDbOldPolylineBase*>(o))
            for (const OdDbObjectId& v : pl->queryVertexIds()) markEntity(v);
        }
      }
    }
    used.insert(db->queryCurrentLayerId().stub());
  }
  for (const OdDbObjectId& id : queryRecordIds()) {
    if (!id.isResident()) continue;
    auto* rec = dynamic_cast<OdDbLayerTableRecord*>(id.stub()->object.get());
    if (!rec) continue;
    // Without a database the set is empty, so only layers 0 and Defpoints come out as in use.
    bool inUse = used.count(id.stub()) != 0 || rec->queryName().iEquals(u"0") || rec->queryName().iEquals(u"Defpoints");
    rec->dbSetInUse(inUse);
  }
}

// Falls back to Normal when there is no database, no valid dictionary, or no dictionary entry for
// this record's plot style id.
OdString OdDbLayerTableRecord::queryPlotStyleName() const {
  if (OdDbDatabase* db = queryDatabase()) {
    OdDbObjectId dictId = db->queryPlotStyleNameDictionaryId();
    if (dictId.isValid()) {
      auto* dict = dynamic_cast<OdDbDictionary*>(dictId.stub()->object.get());
      if (dict) {
        OdString n = dict->nameAt(m_plotStyleId);
        if (!n.isEmpty()) return n;
      }
    }
  }
  return u"Normal";
}

OdResBuf OdDbDimStyleTableRecord::queryVariable(int code) const {
  auto it = m_vars.find(code);
  return it == m_vars.end() ? OdResBuf() : it->second;
}

double OdDbDimStyleTableRecord::queryDouble(int code, double dflt) const {
  auto it = m_vars.find(code);
  if (it == m_vars.end()) return dflt;
  if (it->second.kind() == OdResBuf::kDouble) return it->second.getDouble();
  // Integers widen to double; any other kind of value gives the default.
  if (it->second.kind() == OdResBuf::kInt) return static_cast<double>(it->second.getInt());
  return dflt;
}

int OdDbDimStyleTableRecord::queryInt(int code, int dflt) const {
  auto it = m_vars.find(code);
  if (it == m_vars.end()) return dflt;
  if (it->second.kind() == OdResBuf::kInt) return static_cast<int>(it->second.getInt());
  // Doubles truncate toward zero: 2.7 gives 2 and -2.7 gives -2.
  if (it->second.kind() == OdResBuf::kDouble) return static_cast<int>(it->second.getDouble());
  return dflt;
}

OdDbObjectId OdDbDimStyleTableRecord::queryId(int code) const {
  auto it = m_vars.find(code);
  return it == m_vars.end() ? OdDbObjectId() : it->second.getObjectId();
}

void odDbTextStyleFontFromXData(OdDbTextStyleTableRecord& r, const OdResBufArray& xdata) {
  for (std::size_t i = 0; i < xdata.size(); ++i) {
    const OdResBuf& rb = xdata[i];
    // Only ACAD groups are read; the inner loop stops at the next 1001 code, where another
    // application's data begins.
    if (rb.code() != 1001 || !rb.getString().iEquals(u"ACAD")) continue;
    for (std::size_t k = i + 1; k < xdata.size() && xdata[k].code() != 1001; ++k) {
      if (xdata[k].code() == 1000 && r.queryTypeface().isEmpty()) r.changeTypeface(xdata[k].getString());
      if (xdata[k].code() == 1071) {
        // Bit 24 is italic, bit 25 bold, bits 8 to 15 the charset, and bits 0 to 7 the pitch and
        // family: 0x03000122 gives italic, bold, charset 1 and pitch 0x22.
        auto f = static_cast<std::uint32_t>(xdata[k].getInt());
        r.changeItalic(f & 0x1000000);
        r.changeBold(f & 0x2000000);
        r.changeCharset(static_cast<int>((f >> 8) & 0xFF));
        r.changePitchAndFamily(static_cast<int>(f & 0xFF));
      }
    }
  }
}
