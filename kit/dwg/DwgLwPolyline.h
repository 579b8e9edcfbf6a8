#pragma once
// A lightweight polyline stored in its DWG layout inside other data: the proxy graphics
// of custom entities keep their polylines so. Read here, for the vectorizer, through the
// same layout the DWG reader and writer use.
#include <cstddef>
#include <cstdint>

#include "DwgBits.h"
#include "OdDbEntity.h"

namespace zdwg {

// Reads the polyline stored in size bytes at data, in the layout of version ver, into pl.
// Throws OdError when the data does not hold one.
void dwgReadLwPolyline(const std::uint8_t* data, std::size_t size, DwgVer ver, OdDbPolyline& pl);

}  // namespace zdwg
