#pragma once
// Writing a drawing database as a DWG file of R14, 2000, 2004, 2007 or 2010.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "OdDbDatabase.h"
#include "OdDbEntity.h"
#include "OdDbWriteReport.h"
#include "OdStreamBuf.h"

// What a write left out or changed.
using OdDwgWriteReport = OdDbWriteReport;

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
