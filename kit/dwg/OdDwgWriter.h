#pragma once
// Writing a drawing database as a DWG file of R14, 2000, 2004, 2007 or 2010.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "OdDbDatabase.h"
#include "OdDbEntity.h"
#include "OdStreamBuf.h"

// What a write left out or changed.
struct OdDwgWriteReport {
  int objectsWritten = 0;
  // Objects the target version cannot hold (or that the kit cannot write), by class.
  std::map<std::string, int> leftOut;
  int leftOutCount() const {
    int n = 0;
    for (const auto& [name, count] : leftOut) n += count;
    return n;
  }
  // Entities the target version cannot hold as themselves, written as proxy entities
  // that draw them, by class.
  std::map<std::string, int> writtenAsProxy;
  // Tables written as references to the blocks that draw them.
  int tablesAsBlockReferences = 0;
  // Objects the writer added because the version needs them (control objects).
  int objectsAdded = 0;
};

struct OdDwgWriteOptions {
  // The preview: a packed device-independent bitmap (information header, colours,
  // rows). Empty: the one the drawing was read with, when it has a bitmap.
  std::vector<std::uint8_t> previewBitmap;
  bool savePreview = true;
  // The proxy graphics that draw an entity the version cannot hold and that has none of
  // its own (empty: none; the entity is then left out). Called on the writing thread.
  std::function<std::vector<std::uint8_t>(const OdDbEntity&)> proxyGraphics;
};

// Writes the drawing as DWG of the version (OdDb::vAC1014 .. vAC1024; the codes between
// name the same releases). Raises OdError: eNotSupportedDwgVersion for other versions;
// what the stream raises.
void odDwgWriteDatabase(OdDbDatabase& db, OdStreamBuf& out, OdDb::DwgVersion version, const OdDwgWriteOptions& options,
                        OdDwgWriteReport* report = nullptr);

// The file version a code writes ("AC1015"), or "" when it writes none.
std::string odDwgSignatureWritten(OdDb::DwgVersion version);

// Installs the writer behind OdDbDatabase::writeToStream. Linking zk_dwg does it already.
void odDwgRegisterWriter();
