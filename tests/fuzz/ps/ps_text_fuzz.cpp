// libFuzzer target: the plot-style text parser on arbitrary text, and the
// writer on what it makes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "OdPsPlotStyleServicesImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static OdPsPlotStyleServicesImplPtr services = odrxCreate<OdPsPlotStyleServicesImpl>();
  OdPsPlotStyleTablePtr table = services->tableFromText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!table) return 0;
  std::string text = OdPsPlotStyleServicesImpl::plotStyleText(*table);
  // A table nobody changed writes back the very text it was read from.
  if (text != std::string_view(reinterpret_cast<const char*>(data), size)) std::abort();
  OdPsPlotStyleTablePtr back = services->tableFromText(text);
  if (!back || back->lineweightCount() != table->lineweightCount()) std::abort();
  if (!table->isAciTableAvailable() && back->plotStyleCount() != table->plotStyleCount()) std::abort();
  // Written text is a fixed point: writing what it reads gives it back.
  if (!table->isAciTableAvailable() && OdPsPlotStyleServicesImpl::plotStyleText(*back) != text) std::abort();
  return 0;
}
