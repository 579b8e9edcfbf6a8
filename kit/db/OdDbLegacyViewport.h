#pragma once
// Before 2000, a paper-space viewport keeps what it shows in its "ACAD" extended data
// ("MVIEW" followed by the view values in a fixed order); the entity itself holds only its
// centre and size. Reading applies that data to the viewport (without it the viewport would
// show the wrong part of model space); writing such a version makes it from the viewport.
#include "OdDbEntity.h"
#include "OdResBuf.h"

// Applies the "MVIEW" data of the viewport's "ACAD" extended data; layerTable finds the
// layers frozen in the viewport by name.
void odDbApplyLegacyViewportData(OdDbViewport& vp, OdDbObject* layerTable);

// The "MVIEW" items (from the 1000 "MVIEW" on) that describe the viewport, in that order.
OdResBufArray odDbLegacyViewportData(const OdDbViewport& vp);
