#include "DwgHeader.h"

#include "layouts/DwgHeaderLayout.h"

#include "DwgStreams.h"

namespace zdwg {

int dwgLineweight(int index) {
  static const int kTable[24] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
  if (index >= 0 && index < 24) return kTable[index];
  if (index == 29) return OdDb::kLnWtByLayer;
  if (index == 30) return OdDb::kLnWtByBlock;
  if (index == 31) return OdDb::kLnWtByLwDefault;
  return OdDb::kLnWtByLayer;
}

OdCmColor dwgColor(const DwgColor& c) {
  OdCmColor col;
  if (c.hasRgb) {
    col = OdCmColor::fromRgb((c.rgb >> 16) & 0xFF, (c.rgb >> 8) & 0xFF, c.rgb & 0xFF);
    // The palette entry stored beside it, for copies that keep it as the file had it.
    if (c.index > 0 && c.index < 256) col.changeNearestIndex(c.index);
  } else if (c.index == 257) {
    col = OdCmColor::fromIndex(257);  // none
  } else if (c.index < 0 || c.index > 256) {
    col = OdCmColor::fromIndex(256);
  } else {
    col = OdCmColor::fromIndex(c.index);  // 0 by block, 256 by layer
  }
  if (!c.colorName.isEmpty() || !c.bookName.isEmpty()) col.changeNames(c.colorName, c.bookName);
  return col;
}

DwgHeaderHandles readDwgHeader(const DwgFile& file, OdDbDatabase& db) {
  const auto& data = file.headerData();
  const DwgVer v = file.version();
  DwgStreams st;
  st.d = DwgBitReader(data.data(), data.size(), v);
  st.d.setCodePage(file.codePage());
  st.h = st.d;
  if (v >= DwgVer::R2007) {
    // The size in bits of data and strings, counted from the start of the data (this
    // size included); the handles follow them.
    std::uint32_t bits = static_cast<std::uint32_t>(st.d.readRL());
    std::uint64_t end = bits;
    if (end > st.d.endBit()) dwgFail("header bit size past its data");
    st.setupStrings(end);
    st.h.setBitPos(end);
    st.splitHandles = true;
  }
  OdDbHeaderVars& hv = db.editHeaderVars();
  DwgInFiler f(st, db);
  DwgHeaderHandles out;
  layoutHeader(f, hv, out);
  hv.maintenanceVersion = file.maintVersion();
  if (file.measurement() >= 0) {
    hv.measurement = file.measurement();
    hv.extraVars[OdString("MEASUREMENT")] = {OdResBuf::makeInt(70, hv.measurement)};
  }
  hv.dwgCodePage = OdString(odCodePageName(file.codePage()));
  return out;
}

}  // namespace zdwg
