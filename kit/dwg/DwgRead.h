#pragma once
// Reading whole DWG files.
#include <cstddef>
#include <cstdint>

namespace zdwg {
// Reads a DWG held in memory as far as it goes and drops every OdError: the entry point
// of the fuzz targets (bad input must end in an error, never in a crash or a hang).
void fuzzReadDwg(const std::uint8_t* data, std::size_t size);
}  // namespace zdwg
