// libFuzzer target: the CTB/STB reader on arbitrary bytes, and writing back
// whatever it reads (what we write must read again).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "OdPsPlotStyleServicesImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static OdPsPlotStyleServicesImplPtr services = odrxCreate<OdPsPlotStyleServicesImpl>();
  auto in = OdMemoryStream::createView(data, size);
  OdPsPlotStyleTablePtr table = services->readPlotStyleFile(in.get());  // must not throw
  if (!table) return 0;
  auto out = OdMemoryStream::createNew();
  try {
    services->writePlotStyleFile(out.get(), table.get());
  } catch (const OdError& e) {
    if (e.code() == eFileWriteError) return 0;  // a text past the size we accept on reading
    std::abort();
  }
  auto again = OdMemoryStream::createView(out->data(), std::size_t(out->length()));
  OdPsPlotStyleTablePtr back = services->readPlotStyleFile(again.get());
  if (!back || back->lineweightCount() != table->lineweightCount()) std::abort();
  // A colour block may name one style many times; named tables keep their count.
  if (!table->isAciTableAvailable() && back->plotStyleCount() != table->plotStyleCount()) std::abort();
  return 0;
}
