/*
 * Converts between a viewport's own view members and its "ACAD" extended-data items that follow
 * the 1000 "MVIEW" string. Reading moves a cursor forward only past an item with the expected
 * group code. After the first mismatch every later read fails, so values already applied stay and
 * the rest keep current settings or the given fallbacks. Writing emits the same items in the same
 * order, with fixed values for six settings the viewport does not hold and its frozen layers as
 * 1003 names.
 */
#include "OdDbLegacyViewport.h"

#include <cmath>

#include "OdDbSymbolTable.h"

void odDbApplyLegacyViewportData(OdDbViewport& vp, OdDbObject* layerTable) {
  const OdResBufArray xd = vp.queryXDataFor(u"ACAD");
  std::size_t i = 0;
  while (i < xd.size() && !(xd[i].code() == 1000 && xd[i].getString() == OdString(u"MVIEW"))) ++i;
  if (i == xd.size()) return;
  // Steps past the "MVIEW" item itself, so i points at its first value.
  ++i;
  // Takes the next value when it has the expected code; the first mismatch ends the data.
  bool ok = true;
  auto next = [&](int code) -> const OdResBuf* {
    if (!ok || i >= xd.size() || xd[i].code() != code) {
      ok = false;
      return nullptr;
    }
    return &xd[i++];
  };
  // Reads a 1040 real; a missing or mismatched item, or a NaN or infinite value, gives fallback,
  // and a mismatch also makes every later read give its fallback.
  auto dbl = [&](double fallback) {
    const OdResBuf* rb = next(1040);
    double v = rb ? rb->getDouble() : fallback;
    return std::isfinite(v) ? v : fallback;
  };
  // The opening 1002 brace and the 1070 version must be present; their values are not checked.
  if (!next(1002) || !next(1070)) return;
  const OdResBuf* target = next(1010);
  const OdResBuf* dir = next(1010);
  if (!target || !dir) return;
  const OdGePoint3d t = target->getPoint3d();
  const OdGePoint3d d = dir->getPoint3d();
  if (!t.isFinite() || !d.isFinite()) return;
  vp.changeViewTarget(t);
  OdGeVector3d dv = d.asVector();
  // A zero direction gives no view axis, so it falls back to looking down Z.
  vp.changeViewDirection(dv.isZeroLength() ? OdGeVector3d(0, 0, 1) : dv);
  vp.changeTwistAngle(dbl(0.0));
  // The current height is the fallback and only a positive value is applied, so zero or negative
  // keeps it.
  const double height = dbl(vp.queryViewHeight());
  if (height > 0) vp.changeViewHeight(height);
  const double cx = dbl(0.0), cy = dbl(0.0);
  // The centre is applied only when both coordinates were read, so a half-read centre never
  // becomes (0, 0).
  if (!ok) return;
  vp.changeViewCenter(OdGePoint2d(cx, cy));
  // From here fallbacks are applied too: a mismatch at the lens sets lens 50 and both clips 0
  // before the mode read ends the data.
  vp.changeLensLength(dbl(50.0));
  vp.changeFrontClipDistance(dbl(0.0));
  vp.changeBackClipDistance(dbl(0.0));
  const OdResBuf* mode = next(1070);
  if (!ok) return;
  // View mode bits: 1 perspective, 2 front clip, 4 back clip, 8 UCS follow, 16 front clip not at eye.
  vp.changeStatusFlags((vp.queryStatusFlags() & ~31) | int(mode->getInt() & 31));
  if (const OdResBuf* circle = next(1070)) vp.changeCircleSides(int(circle->getInt()));
  // These six 1070 values are read only to be skipped.
  for (int k = 0; k < 6 && ok; ++k) next(1070);  // fast zoom, UCS icon, snap, grid, snap style, isopair
  vp.changeSnapAngle(dbl(0.0));
  const double sbx = dbl(0.0), sby = dbl(0.0);
  const double ssx = dbl(1.0), ssy = dbl(1.0);
  const double gsx = dbl(1.0), gsy = dbl(1.0);
  if (!ok) return;
  vp.changeSnapBase(OdGePoint2d(sbx, sby));
  vp.changeSnapIncrement(OdGeVector2d(ssx, ssy));
  vp.changeGridIncrement(OdGeVector2d(gsx, gsy));
  next(1070);  // hidden in plot
  // Without the inner 1002 brace no frozen layers are read.
  if (!next(1002)) return;
  // Layers frozen in this viewport, by name.
  auto* layers = dynamic_cast<OdDbSymbolTable*>(layerTable);
  std::vector<OdDbObjectId> frozen;
  // Names not in the table, or naming erased records, are dropped; without a symbol table the
  // names are only skipped.
  while (i < xd.size() && xd[i].code() == 1003) {
    if (layers) {
      OdDbObjectId id = layers->getAt(xd[i].getString());
      if (id.isValid()) frozen.push_back(id);
    }
    ++i;
  }
  // Frozen layers already set on the viewport take precedence over the extended data.
  if (!frozen.empty() && vp.queryFrozenLayers().empty()) vp.changeFrozenLayers(std::move(frozen));
}


OdResBufArray odDbLegacyViewportData(const OdDbViewport& vp) {
  OdResBufArray x;
  auto add = [&](int code, auto value) { x.push_back(OdResBuf(code, std::move(value))); };
  add(1000, OdString(u"MVIEW"));
  add(1002, OdString(u"{"));
  // The version written is 16; the reader does not check it.
  add(1070, std::int64_t(16));
  add(1010, vp.queryViewTarget());
  const OdGeVector3d dir = vp.queryViewDirection();
  // The direction goes out as a 1010 point, as the reader expects.
  add(1010, OdGePoint3d(dir.x, dir.y, dir.z));
  add(1040, vp.queryTwistAngle());
  add(1040, vp.queryViewHeight());
  add(1040, vp.queryViewCenter().x);
  add(1040, vp.queryViewCenter().y);
  add(1040, vp.queryLensLength());
  add(1040, vp.queryFrontClipDistance());
  add(1040, vp.queryBackClipDistance());
  add(1070, std::int64_t(vp.queryStatusFlags() & 31));
  add(1070, std::int64_t(vp.queryCircleSides()));
  // Fast zoom, UCS icon, snap, grid, snap style, isopair: as files that hold no others give them.
  for (std::int64_t v : {1, 1, 0, 0, 0, 0}) add(1070, v);
  add(1040, vp.querySnapAngle());
  add(1040, vp.querySnapBase().x);
  add(1040, vp.querySnapBase().y);
  add(1040, vp.querySnapIncrement().x);
  add(1040, vp.querySnapIncrement().y);
  add(1040, vp.queryGridIncrement().x);
  add(1040, vp.queryGridIncrement().y);
  add(1070, std::int64_t(0));  // hidden in plot
  add(1002, OdString(u"{"));
  for (const OdDbObjectId& id : vp.queryFrozenLayers()) {
    // An id that does not open as a layer record writes no name.
    auto layer = OdSmartPtr<OdDbLayerTableRecord>::tryCast(id.openObject());
    if (layer) add(1003, layer->queryName());
  }
  // Closes the layer brace, then the one opened after "MVIEW".
  add(1002, OdString(u"}"));
  add(1002, OdString(u"}"));
  return x;
}
