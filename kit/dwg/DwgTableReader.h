#pragma once
// Reading a table entity (ACAD_TABLE) from its streams.
#include "DwgStreams.h"
#include "OdDbEntity.h"

namespace zdwg {

// Reads the table's block reference and its cells (from the entity up to 2007, from its
// table content from 2010 on). Cells that do not decode leave the table with its block
// reference (and up to 2007 the grid's sizes) only, CellsKnown false.
void dwgReadTable(DwgStreams& st, OdDbDatabase& db, OdDbTable& t);

}  // namespace zdwg
