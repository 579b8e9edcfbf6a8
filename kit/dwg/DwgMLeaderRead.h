#pragma once
// Reading multileaders, whose stored layout real files disagree on, and their styles.
#include "DwgStreams.h"
#include "OdDbDatabase.h"

namespace zdwg {

// A multileader from its object's streams (after the common entity data): the forms its
// layout takes in real files are tried in turn and the first that uses up the data exactly
// is kept. Null when none fits; the streams are then as they were.
OdDbObjectPtr dwgReadMLeader(DwgStreams& st, OdDbDatabase& db);
// A multileader style, in the form its extended data names first (newForm), else the
// other. Null when neither fits.
OdDbObjectPtr dwgReadMLeaderStyle(DwgStreams& st, OdDbDatabase& db, bool newForm);

}  // namespace zdwg
