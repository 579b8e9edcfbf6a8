#pragma once
// Reading a table entity (ACAD_TABLE) from its streams.
#include "DwgStreams.h"
#include "OdDbEntity.h"

namespace zdwg {

// Reads the table's block reference and, up to 2007, its cells. Cells that do not
// decode leave the table with its block reference and grid sizes only (CellsKnown false).
void dwgReadTable(DwgStreams& st, OdDbDatabase& db, OdDbTable& t);

}  // namespace zdwg
