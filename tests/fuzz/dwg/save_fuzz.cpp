// fuzz_dwg_save: what a DXF reads into, written as DWG of each version and read back.
// A write may refuse with an OdError, but what it writes must read back without a
// dropped object: the writer never makes a file our own reader refuses. Entities a version
// cannot hold are drawn into proxy graphics as the applications do.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "DxfReader.h"
#include "OdDwgReader.h"
#include "OdDwgWriter.h"
#include "OdGiProxyRecorder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OdDbDatabasePtr db;
  try {
    db = odDxfReadDatabase(data, size);
  } catch (const OdError&) {
    return 0;
  }
  for (OdDb::DwgVersion v : {OdDb::vAC1024, OdDb::vAC1021, OdDb::vAC1018, OdDb::vAC1015, OdDb::vAC1014}) {
    auto out = OdMemoryStream::createNew();
    try {
      OdDwgWriteOptions options;
      options.proxyGraphics = [&db](const OdDbEntity& e) { return odgiRecordProxyGraphics(db.get(), e); };
      odDwgWriteDatabase(*db, *out, v, options);
    } catch (const OdError&) {
      continue;
    }
    const auto& bytes = out->buffer();
    OdDwgReadReport rep;
    try {
      odDwgReadDatabase(bytes.data(), bytes.size(), nullptr, &rep);
    } catch (const OdError&) {
      std::abort();  // a file we wrote that our reader refuses
    }
    if (rep.objectsDropped || rep.crcWarnings) std::abort();
  }
  return 0;
}
