#include "DwgLwPolyline.h"

#include "layouts/DwgPolylineLayouts.h"

namespace zdwg {

void dwgReadLwPolyline(const std::uint8_t* data, std::size_t size, DwgVer ver, OdDbPolyline& pl) {
  DwgStreams st;
  st.d = DwgBitReader(data, size, ver);
  DwgInFiler in(st);  // a polyline references no objects
  layout(in, pl);
}

}  // namespace zdwg
