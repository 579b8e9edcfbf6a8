#pragma once
// The fixture drawings every reader takes, one after the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ExHostAppServices.h"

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

}  // namespace kitrender_test
