#pragma once
// SHAPE entities of a DXF file name their shape (group 2); a DWG file stores its number
// and the text style of its shape file instead. Both are found by the name in the
// drawing's shape files, through the font services the host installed.
#include "OdDbDatabase.h"

// Gives each shape with a name and no number its number and shape-file style; shapes
// whose name no loaded shape file holds (or without font services) stay as they are.
void odDxfResolveShapeNumbers(OdDbDatabase& db);
