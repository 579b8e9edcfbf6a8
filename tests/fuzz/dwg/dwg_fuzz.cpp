// Reads a DWG of one container family as far as it goes; the signature is forced so that
// mutations stay inside that family's code. Bad input must end in an OdError, never in a
// crash or a hang.
#include <cstdint>
#include <cstring>
#include <vector>

#include "OdDwgReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char sigs[] = DWG_FUZZ_SIGS;
  const std::size_t nSigs = (sizeof(sigs) - 1) / 6;
  if (size < 8) return 0;
  std::vector<std::uint8_t> buf(data, data + size);
  std::memcpy(buf.data(), sigs + 6 * (buf[6] % nSigs), 6);
  try {
    OdDwgReadReport rep;
    OdDbDatabasePtr db = odDwgReadDatabase(buf.data(), buf.size(), nullptr, &rep);
    // Xrecord data and a 2007 file's preview are kept packed until asked for: unpacked here too.
    (void)db->queryThumbnail().size();
    for (std::size_t i = 0; i < db->stubCount(); ++i)
      if (auto x = OdSmartPtr<OdDbXrecord>::tryCast(db->stubAt(i).openObject())) (void)x->queryData().size();
  } catch (const OdError&) {
  }
  return 0;
}
