/*
 * Feeds fuzz input to the DWG reader, discarding every OdError raised.
 */
#include "DwgRead.h"

#include "OdDwgReader.h"

namespace zdwg {

void fuzzReadDwg(const std::uint8_t* data, std::size_t size) {
  try {
    OdDwgReadReport rep;
    OdDbDatabasePtr db = odDwgReadDatabase(data, size, nullptr, &rep);
  } catch (const OdError&) {
  }
}

}  // namespace zdwg
