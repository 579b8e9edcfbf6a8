#include "DwgRead.h"

#include "DwgFile.h"

namespace zdwg {

void fuzzReadDwg(const std::uint8_t* data, std::size_t size) {
  try {
    DwgFile f;
    f.open(data, size);
    for (const DwgObjectLoc& o : f.objectMap()) {
      try {
        f.objectAt(o.offset);
      } catch (const OdError&) {
      }
    }
  } catch (const OdError&) {
  }
}

}  // namespace zdwg
