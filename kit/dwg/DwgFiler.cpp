#include "DwgFiler.h"

namespace zdwg {

DwgColor dwgColorOut(const OdCmColor& c) {
  DwgColor d;
  if (c.isByLayer()) {
    d.index = 256;
  } else if (c.isByBlock()) {
    d.index = 0;
  } else if (c.isByColor()) {
    d.hasRgb = true;
    d.rgb = c.queryTrueColorValue();
    d.index = static_cast<std::int16_t>(c.queryColorIndex());
    d.nearestKnown = c.queryNearestIndex() != 0;
  } else {
    d.index = static_cast<std::int16_t>(c.queryColorIndex());
  }
  // Most colours have no names: the empty strings are left as they are.
  if (!c.queryColorName().isEmpty()) d.colorName = c.queryColorName();
  if (!c.queryBookName().isEmpty()) d.bookName = c.queryBookName();
  return d;
}

int dwgLineweightIndex(int lw) {
  static const int kTable[24] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
  if (lw == OdDb::kLnWtByLayer) return 29;
  if (lw == OdDb::kLnWtByBlock) return 30;
  if (lw == OdDb::kLnWtByLwDefault) return 31;
  // The nearest stored weight not above it (the table is ascending).
  int best = 0;
  for (int i = 0; i < 24; ++i)
    if (kTable[i] <= lw) best = i;
  return best;
}

}  // namespace zdwg
