#pragma once
// Layer filters: the tree the layer manager shows. The root ("全部") and "所有使用的图层"
// are made here and never stored; the drawing's own filters come from the dictionaries
// of the layer table's extension dictionary ("ACLYDICTIONARY", and "ACAD_LAYERFILTERS" of
// older drawings), one XRECORD each.
#include <vector>

#include "OdDbObjectId.h"
#include "OdRxObject.h"
#include "OdString.h"

class OdDbDatabase;
class OdLyLayerFilter;
using OdLyLayerFilterPtr = OdSmartPtr<OdLyLayerFilter>;

class OdLyLayerFilter : public OdRxObject {
 public:
  OdString queryName() const { return m_name; }
  // A group filter: an explicit list of layers rather than a rule.
  bool testIdFilter() const { return m_idFilter; }
  // Made by the kit (the root and the used-layers filter); such a filter is never deleted.
  bool testGenerated() const { return m_generated; }
  OdLyLayerFilter* queryParent() const { return m_parent; }
  const std::vector<OdLyLayerFilterPtr>& queryNestedFilters() const { return m_nested; }

  void appendNestedFilter(const OdLyLayerFilterPtr& filter);
  // Takes the filter (and its own nested filters) out of this one; false when it is not here.
  bool removeNestedFilter(OdLyLayerFilter* filter);

 private:
  friend class OdLyLayerFilterManager;
  OdString m_name, m_expression;
  bool m_idFilter = false;
  bool m_generated = false;
  OdLyLayerFilter* m_parent = nullptr;
  std::vector<OdLyLayerFilterPtr> m_nested;
  std::vector<OdDbObjectId> m_layerIds;
  OdDbObjectId m_storedIn;  // the XRECORD that holds it
};

class OdLyLayerFilterManager : public OdRxObject {
 public:
  static OdSmartPtr<OdLyLayerFilterManager> getForDatabase(OdDbDatabase* db);

  // The tree as the drawing holds it; eOk, or an error code (and no tree).
  OdResult loadFilterTree(OdLyLayerFilterPtr& root, OdLyLayerFilterPtr& current);
  // Stores the tree: a stored filter that is no longer in it is removed from the drawing
  // (through objects opened for write, so undo and transactions see it).
  OdResult storeFilterTree(OdLyLayerFilter* root, OdLyLayerFilter* current = nullptr);

 private:
  OdDbDatabase* m_db = nullptr;
};
using OdLyLayerFilterManagerPtr = OdSmartPtr<OdLyLayerFilterManager>;
