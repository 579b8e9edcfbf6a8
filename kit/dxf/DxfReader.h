#pragma once
// Reading text and binary DXF files (R2.6 to 2018) into a database.
#include <cstddef>
#include <cstdint>

#include "OdDbDatabase.h"

// Reads the DXF bytes into a new database; raises OdError (eDxfSyntaxError,
// eInvalidDxfCode, eInvalidDrawing...) naming the line or byte offset on bad data.
OdDbDatabasePtr odDxfReadDatabase(const std::uint8_t* data, std::size_t size, const OdString& name = OdString());
// The same for a file, read through a read-only mapping.
OdDbDatabasePtr odDxfReadFile(const OdString& path);
