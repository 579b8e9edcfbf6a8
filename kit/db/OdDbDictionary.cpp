/*
 * Looks up entries by name through a name index that is extended lazily as entries are appended,
 * and by id through a map from stub to position that is built on first use. Appending keeps both
 * indexes usable. Removing entries or dropping unread ids shifts positions, so both indexes are
 * invalidated. Replacing an entry's id clears only the id map.
 */
#include "OdDbDictionary.h"

#include "OdDbDatabase.h"

std::size_t OdDbDictionary::find(const OdString& name) const {
  if (!m_index.isValid()) m_index.reset();
  // Only entries appended since the last lookup are added; the index already covers positions
  // below covered().
  for (std::size_t i = m_index.covered(); i < m_entries.size(); ++i) m_index.add(m_entries[i].name, i);
  m_index.setCovered(m_entries.size());
  std::size_t best = std::string::npos;
  // Each candidate is checked for range and for a case-insensitive name match, and the lowest
  // matching position wins, so a duplicated name finds its first entry.
  m_index.forEach(name, [&](std::size_t pos) {
    if (pos < best && pos < m_entries.size() && m_entries[pos].name.iEquals(name)) best = pos;
  });
  return best;
}

std::size_t OdDbDictionary::findId(const OdDbObjectId& id) const {
  if (id.isNull()) return std::string::npos;
  auto& map = m_idIndex.map;
  // An empty map counts as stale, so it is rebuilt from all entries.
  if (map.empty() && !m_entries.empty()) {
    for (std::size_t i = m_entries.size(); i-- > 0;) map[m_entries[i].id.stub()] = i;  // the first of an id wins
  }
  auto it = map.find(id.stub());
  // The stored position is checked against the entry's id, so a stale map entry gives npos rather
  // than the wrong entry.
  return it == map.end() || m_entries[it->second].id != id ? std::string::npos : it->second;
}

OdDbObjectId OdDbDictionary::getAt(const OdString& name) const {
  std::size_t pos = find(name);
  return pos == std::string::npos ? OdDbObjectId() : m_entries[pos].id;
}

bool OdDbDictionary::has(const OdDbObjectId& id) const { return findId(id) != std::string::npos; }

OdString OdDbDictionary::nameAt(const OdDbObjectId& id) const {
  std::size_t pos = findId(id);
  return pos == std::string::npos ? OdString() : m_entries[pos].name;
}

void OdDbDictionary::dbDropUnreadIds() {
  std::erase_if(m_entries, [](const Entry& e) { return !e.id.isResident(); });
  m_index.invalidate();
  m_idIndex.clear();
}

OdDbObjectId OdDbDictionary::setAt(const OdString& name, const OdDbObjectPtr& object) {
  assertWriteEnabled();
  if (!object) throw OdError(eNullPtr);
  OdDbObjectId id = object->queryObjectId();
  if (!object->isDbResident()) {
    OdDbDatabase* db = queryDatabase();
    if (!db) throw OdError(eNotApplicable, "dictionary not in a database");
    object->setOwnerId(queryObjectId());
    id = db->addOdDbObject(object);
  }
  setAtId(name, id);
  return id;
}

void OdDbDictionary::setAtId(const OdString& name, const OdDbObjectId& id) {
  assertWriteEnabled();
  std::size_t pos = find(name);
  if (pos != std::string::npos) {
    m_entries[pos].id = id;
    // Positions stay the same, but the old id's map entry would now point at an entry holding
    // another id.
    m_idIndex.clear();
    return;
  }
  m_entries.push_back({name, id});
  // try_emplace keeps an earlier position for a repeated id; an empty map is left to be built on
  // the next lookup.
  if (!m_idIndex.map.empty()) m_idIndex.map.try_emplace(id.stub(), m_entries.size() - 1);
}

bool OdDbDictionary::remove(const OdString& name) {
  assertWriteEnabled();
  std::size_t pos = find(name);
  if (pos == std::string::npos) return false;
  m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(pos));
  m_index.invalidate();
  m_idIndex.clear();
  return true;
}

OdDbDictionaryIteratorPtr OdDbDictionary::createIterator() const {
  std::vector<Entry> live;
  // The iterator holds its own copy of the entries with valid ids, so later changes to the
  // dictionary do not reach it.
  for (const Entry& e : m_entries)
    if (e.id.isValid()) live.push_back(e);
  return OdDbDictionaryIteratorPtr(new OdDbDictionaryIterator(std::move(live)));
}

OdDbDictionaryIterator::OdDbDictionaryIterator(std::vector<OdDbDictionary::Entry> entries) : m_entries(std::move(entries)) {}
