#pragma once
// The fixture drawings every reader takes, one after the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ExHostAppServices.h"
#include "OdDbDatabase.h"
#include "OdDbSymbolTable.h"

namespace kitrender_test {

// Calls fn with each DWG and DXF drawing under the fixtures (files no reader takes are other
// tests' business); false when there are no fixtures.
inline bool forEachFixtureDrawing(const std::function<void(const OdDbDatabasePtr&)>& fn) {
  const std::filesystem::path root = std::filesystem::path(ZARVIK_FIXTURES_DIR) / "drawings";
  if (!std::filesystem::is_directory(root)) return false;
  ExHostAppServices host;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".dwg" && ext != ".dxf") continue;
    SCOPED_TRACE(entry.path().string());
    OdDbDatabasePtr db;
    try {
      db = host.readDrawingFile(OdString(entry.path().string()));
    } catch (const OdError&) {
      continue;
    }
    if (db) fn(db);
  }
  return true;
}

// Calls fn with model space and every paper space of each fixture drawing; false when there
// are no fixtures.
inline bool forEachFixtureSpace(const std::function<void(const OdDbDatabasePtr&, const OdDbObjectId&)>& fn) {
  return forEachFixtureDrawing([&](const OdDbDatabasePtr& db) {
    auto table = db->queryBlockTableId().openAs<OdDbBlockTable>(OdDb::kForRead);
    for (const OdDbObjectId& id : table->queryRecordIds()) {
      const auto* btr = dynamic_cast<const OdDbBlockTableRecord*>(id.stub()->object.get());
      if (!btr || (id != db->queryModelSpaceId() && !btr->testLayout())) continue;
      fn(db, id);
    }
  });
}

}  // namespace kitrender_test
