/*
 * Reads a table entity in two tries: a full read on a copy of the streams, then, if that throws, a
 * read with layout's last argument false from the untouched streams after the cells are cleared.
 */
#include "DwgTableReader.h"

#include "OdError.h"
#include "layouts/DwgTableContentLayouts.h"
#include "layouts/DwgTableEntityLayouts.h"

namespace zdwg {

void dwgReadTable(DwgStreams& st, OdDbDatabase& db, OdDbTable& t) {
  // A copy, so a failed read leaves st where it was for the second try.
  DwgStreams cells = st;
  try {
    DwgInFiler f(cells, db);
    if (f.v2010()) layoutTable2010(f, t);
    else layout(f, t, true);
    st = cells;
    return;
  } catch (const OdError&) {
    // Cleared so that nothing half read survives into the second read.
    t.changeCells({});
    t.changeOverrides({});
    t.changeCellsKnown(false);
    t.changeNumRows(0);
    t.changeNumColumns(0);
    t.changeRowHeights({});
    t.changeColumnWidths({});
  }
  DwgInFiler f(st, db);
  layout(f, t, false);
}

}  // namespace zdwg
