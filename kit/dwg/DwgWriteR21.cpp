// The container of 2007 files.
#include "DwgContainerParts.h"

namespace zdwg {

// Stand-in until the paged writer lands: the version is refused as unsupported.
std::vector<std::uint8_t> writeDwgR21Container(const DwgContainerInput& in, DwgContainerLayout*) {
  throw OdError(eNotSupportedDwgVersion, dwgSignature(in.version));
}

}  // namespace zdwg
