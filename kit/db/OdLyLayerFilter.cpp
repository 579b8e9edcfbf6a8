/*
 * Builds the layer-filter tree from a drawing, and removes from the drawing the stored filters a
 * tree no longer holds. loadFilterTree makes one child of the root for each XRECORD in the filter
 * dictionaries and records in m_storedIn where it came from. storeFilterTree keeps only the
 * entries whose ids it finds in those m_storedIn fields.
 */
#include "OdLyLayerFilter.h"

#include <algorithm>

#include "OdDbDatabase.h"
#include "OdDbDictionary.h"
#include "OdDbSymbolTable.h"

namespace {

using OdDbXrecordPtr = OdSmartPtr<OdDbXrecord>;

// The dictionaries that hold a drawing's own filters, newest form first.
constexpr const char16_t* kFilterDictionaries[] = {u"ACLYDICTIONARY", u"ACAD_LAYERFILTERS"};

OdLyLayerFilterPtr newFilter() { return OdLyLayerFilterPtr(new OdLyLayerFilter); }

}  // namespace

void OdLyLayerFilter::appendNestedFilter(const OdLyLayerFilterPtr& filter) {
  if (!filter) return;
  // The parent is held by raw pointer and the child by the smart pointer in m_nested, so
  // queryParent works without a reference cycle.
  filter->m_parent = this;
  m_nested.push_back(filter);
}

bool OdLyLayerFilter::removeNestedFilter(OdLyLayerFilter* filter) {
  auto it = std::find_if(m_nested.begin(), m_nested.end(), [&](const OdLyLayerFilterPtr& f) { return f.get() == filter; });
  // Matched by address, not by name. The child's parent is cleared while the iterator is still
  // valid, because the erase may drop the last reference to it.
  if (it == m_nested.end()) return false;
  (*it)->m_parent = nullptr;
  m_nested.erase(it);
  return true;
}

// Each call makes a new manager holding only the raw database pointer, so the database must
// outlive it.
OdLyLayerFilterManagerPtr OdLyLayerFilterManager::getForDatabase(OdDbDatabase* db) {
  OdLyLayerFilterManagerPtr m(new OdLyLayerFilterManager);
  m->m_db = db;
  return m;
}

OdResult OdLyLayerFilterManager::loadFilterTree(OdLyLayerFilterPtr& root, OdLyLayerFilterPtr& current) {
  // Both outputs are emptied first, so on any error the caller gets no tree.
  root.release();
  current.release();
  if (!m_db) return eNullPtr;
  auto table = OdDbLayerTablePtr::cast(m_db->queryLayerTableId().tryOpenObject());
  if (!table) return eKeyNotFound;
  OdLyLayerFilterPtr all = newFilter();
  all->m_name = OdString(u"全部");
  all->m_generated = true;
  OdLyLayerFilterPtr used = newFilter();
  used->m_name = OdString(u"所有使用的图层");
  used->m_generated = true;
  all->appendNestedFilter(used);

  auto ext = OdDbDictionaryPtr::cast(table->queryExtensionDictionary().tryOpenObject());
  for (const char16_t* dictName : kFilterDictionaries) {
    if (!ext) break;
    auto dict = OdDbDictionaryPtr::cast(ext->getAt(OdString(dictName)).tryOpenObject());
    if (!dict) continue;
    // Each XRECORD becomes a direct child of the root whatever its nesting; entries of other
    // classes are skipped.
    for (const OdDbDictionary::Entry& e : dict->queryEntries()) {
      auto rec = OdDbXrecordPtr::cast(e.id.tryOpenObject());
      if (!rec) continue;
      OdLyLayerFilterPtr f = newFilter();
      f->m_name = e.name;
      f->m_storedIn = e.id;
      // Non-null object ids become the filter's layers; for group code 300 strings, the last one
      // is the expression.
      for (const OdResBuf& rb : rec->queryData()) {
        if (rb.kind() == OdResBuf::kObjectId && !rb.getObjectId().isNull()) f->m_layerIds.push_back(rb.getObjectId());
        else if (rb.kind() == OdResBuf::kString && rb.code() == 300) f->m_expression = rb.getString();
      }
      f->m_idFilter = !f->m_layerIds.empty();
      all->appendNestedFilter(f);
    }
  }
  root = all;
  current = all;
  return eOk;
}

// current is not used. The only change made to the drawing is removal: new filters, and edits to
// stored ones, are not written.
OdResult OdLyLayerFilterManager::storeFilterTree(OdLyLayerFilter* root, OdLyLayerFilter* /*current*/) {
  if (!m_db || !root) return eNullPtr;
  // What the tree still holds.
  std::vector<OdDbObjectId> kept;
  // Depth-first over the whole tree. Example: the root holds filters stored in X and Y, and the
  // caller removed Y; kept is {X}, so Y's entry goes below.
  std::vector<const OdLyLayerFilter*> stack{root};
  while (!stack.empty()) {
    const OdLyLayerFilter* f = stack.back();
    stack.pop_back();
    if (!f->m_storedIn.isNull()) kept.push_back(f->m_storedIn);
    for (const OdLyLayerFilterPtr& n : f->queryNestedFilters()) stack.push_back(n.get());
  }
  auto table = OdDbLayerTablePtr::cast(m_db->queryLayerTableId().tryOpenObject());
  if (!table) return eKeyNotFound;
  auto ext = OdDbDictionaryPtr::cast(table->queryExtensionDictionary().tryOpenObject());
  if (!ext) return eOk;
  for (const char16_t* dictName : kFilterDictionaries) {
    OdDbObjectId dictId = ext->getAt(OdString(dictName));
    auto dict = OdDbDictionaryPtr::cast(dictId.tryOpenObject());
    if (!dict) continue;
    // Entries are collected first, and the dictionary is opened for write only when some are gone;
    // if it cannot be opened, this throws.
    std::vector<OdDbDictionary::Entry> gone;
    for (const OdDbDictionary::Entry& e : dict->queryEntries())
      if (std::find(kept.begin(), kept.end(), e.id) == kept.end()) gone.push_back(e);
    if (gone.empty()) continue;
    auto writable = OdDbDictionaryPtr::cast(dictId.openObjectOrThrow(OdDb::kForWrite));
    for (const OdDbDictionary::Entry& e : gone) {
      // The entry leaves the dictionary even when its XRECORD cannot be opened for write to be
      // erased.
      writable->remove(e.name);
      if (OdDbObjectPtr rec = e.id.tryOpenObject(OdDb::kForWrite)) rec->erase(true);
    }
  }
  return eOk;
}
