#include "DwgTableReader.h"

#include "OdError.h"
#include "layouts/DwgTableEntityLayouts.h"

namespace zdwg {

void dwgReadTable(DwgStreams& st, OdDbDatabase& db, OdDbTable& t) {
  if (st.d.version() < DwgVer::R2010) {
    DwgStreams cells = st;
    try {
      DwgInFiler f(cells, db);
      layout(f, t, true);
      st = cells;
      return;
    } catch (const OdError&) {
      t.changeCells({});
      t.changeOverrides({});
      t.changeCellsKnown(false);
    }
  }
  DwgInFiler f(st, db);
  layout(f, t, false);
}

}  // namespace zdwg
