#pragma once
// Stored layout of the fields a proxy entity keeps before its class's own data: the
// class it stands for, the drawing format it was saved in and where its data came from.
#include "DwgFiler.h"

namespace zdwg {

struct DwgProxyHead {
  int classId = 0;        // the number of the class the proxy stands for (DXF 91)
  int drawingFormat = 0;  // version | maintenance version << 16 (DXF 95), before 2018
  int version = 0, maintenance = 0;  // 2018 on (DXF 71, 97)
  bool fromDxf = false;   // DXF 70: the data is DXF's
};

template <class F>
void layout(F& f, DwgProxyHead& p) {
  if (!f.v2000()) return;
  f.BL(p.classId);
  if (f.v2018()) {
    f.BL(p.version);
    f.BL(p.maintenance);
  } else {
    f.BL(p.drawingFormat);
  }
  f.B(p.fromDxf);
}

}  // namespace zdwg
