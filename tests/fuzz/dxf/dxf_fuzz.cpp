// Any bytes: the reader either gives a database that can be walked, or an OdError.
#include <cstddef>
#include <cstdint>

#include "DxfReader.h"
#include "KitDump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    OdDbDatabasePtr db = odDxfReadDatabase(data, size);
    kitDumpJson(*db);
    // Walk what the vectorizer walks: every entity of every block, opened.
    auto bt = db->queryBlockTableId().openAs<OdDbBlockTable>();
    for (auto it = bt->createRecordIterator(); !it->isAtEnd(); it->advance()) {
      auto btr = OdSmartPtr<OdDbBlockTableRecord>::cast(it->openRecord());
      for (const OdDbObjectId& id : btr->queryEntityIds()) {
        OdDbObjectPtr e = id.tryOpenObject();
        if (auto ins = OdSmartPtr<OdDbBlockReference>::tryCast(e)) {
          for (const OdDbObjectId& a : ins->queryAttributeIds()) a.tryOpenObject();
          ins->queryBlockTransform();
        }
      }
    }
    auto lt = db->queryLayerTableId().openAs<OdDbLayerTable>();
    lt->computeLayerUsage();
    db->queryActiveViewportId();
  } catch (const OdError&) {
  }
  return 0;
}
