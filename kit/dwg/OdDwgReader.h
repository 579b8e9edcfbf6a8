#pragma once
// Reading DWG files (R13 to 2018) into a drawing database.
#include <cstddef>
#include <cstdint>

#include "ExHostAppServices.h"
#include "OdDbDatabase.h"

using OdDwgReadReport = OdDbReadReport;

// Reads a DWG held in memory. Raises OdError: eNotSupportedDwgVersion (AC1009 and older,
// newer than AC1032), eDwgFileIsEncrypted (password protected), eBadDwgHeader or
// eDwgObjectImproperlyRead (damaged container). Objects that fail to decode are
// dropped and counted in the report; the drawing still opens. The database keeps a copy
// of the report (OdDbDatabase::queryReadReport).
OdDbDatabasePtr odDwgReadDatabase(const std::uint8_t* data, std::size_t size, ExHostAppServices* host = nullptr,
                                  OdDwgReadReport* report = nullptr);

// Installs the reader behind ExHostAppServices::readDrawingFile. Linking zk_dwg does it
// already; calling it again is harmless.
void odDwgRegisterReader();
