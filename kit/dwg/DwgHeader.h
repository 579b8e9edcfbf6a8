#pragma once
// Decoding of the header variables into the database.
#include <cstdint>

#include "DwgFile.h"
#include "OdDbDatabase.h"

namespace zdwg {

// Handles of the header that the object reader needs.
struct DwgHeaderHandles {
  std::uint64_t blockCtrl = 0, layerCtrl = 0, styleCtrl = 0, ltypeCtrl = 0, viewCtrl = 0, ucsCtrl = 0,
                vportCtrl = 0, appidCtrl = 0, dimstyleCtrl = 0, vpEntHdrCtrl = 0;
  std::uint64_t namedObjects = 0, groupDict = 0, mlstyleDict = 0, layoutDict = 0, plotSettingsDict = 0,
                plotStyleDict = 0;
  std::uint64_t paperSpace = 0, modelSpace = 0, ltByLayer = 0, ltByBlock = 0, ltContinuous = 0;
};

// Reads the header variables; raises OdError when the data runs out before the handles
// the drawing needs.
DwgHeaderHandles readDwgHeader(const DwgFile& file, OdDbDatabase& db);

// DWG lineweight index (0..31) to the lineweight in hundredths of a millimetre.
int dwgLineweight(int index);
// A colour as stored to the database's colour.
OdCmColor dwgColor(const DwgColor& c);

}  // namespace zdwg
