// Installs the DWG reader behind readDrawingFile as soon as zk_dwg is linked.
#include "OdDwgReader.h"

namespace {
OdDbDatabasePtr readForHost(const std::uint8_t* data, std::size_t size, const OdString& path, ExHostAppServices* host,
                            const OdString& password) {
  (void)password;  // password-protected drawings are refused by the reader
  OdDbDatabasePtr db = odDwgReadDatabase(data, size, host);
  db->setFilename(path);
  return db;
}

const bool kRegistered = [] {
  odDbSetDwgReader(&readForHost);
  return true;
}();
}  // namespace

void odDwgRegisterReader() { odDbSetDwgReader(&readForHost); }
