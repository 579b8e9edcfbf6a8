#include "OdDbDictionary.h"

#include "OdDbDatabase.h"

OdDbObjectId OdDbDictionary::getAt(const OdString& name) const {
  for (const Entry& e : m_entries)
    if (e.name.iEquals(name)) return e.id;
  return {};
}

bool OdDbDictionary::has(const OdDbObjectId& id) const {
  for (const Entry& e : m_entries)
    if (e.id == id) return true;
  return false;
}

OdString OdDbDictionary::nameAt(const OdDbObjectId& id) const {
  if (id.isNull()) return {};
  for (const Entry& e : m_entries)
    if (e.id == id) return e.name;
  return {};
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
  for (Entry& e : m_entries)
    if (e.name.iEquals(name)) { e.id = id; return; }
  m_entries.push_back({name, id});
}

bool OdDbDictionary::remove(const OdString& name) {
  assertWriteEnabled();
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    if (it->name.iEquals(name)) { m_entries.erase(it); return true; }
  return false;
}

OdDbDictionaryIteratorPtr OdDbDictionary::createIterator() const {
  std::vector<Entry> live;
  for (const Entry& e : m_entries)
    if (e.id.isValid()) live.push_back(e);
  return OdDbDictionaryIteratorPtr(new OdDbDictionaryIterator(std::move(live)));
}

OdDbDictionaryIterator::OdDbDictionaryIterator(std::vector<OdDbDictionary::Entry> entries) : m_entries(std::move(entries)) {}
