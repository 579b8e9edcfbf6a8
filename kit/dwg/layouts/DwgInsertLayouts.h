#pragma once
// Stored layouts of block references: INSERT and MINSERT (and the head a table entity
// shares with them).
#include "DwgFiler.h"
#include "OdDbEntity.h"

namespace zdwg {

// Scale factors: three BDs before R2000, then a BB-coded form that leaves out the ones
// equal to 1 or to x.
template <class F, class R>
void layoutScaleFactors(F& f, R&& ref) {
  OdGeVector3d sc(1, 1, 1);
  if constexpr (!F::kReading) sc = dwgGet(ref);
  if (f.r13_14()) {
    f.BD(sc.x);
    f.BD(sc.y);
    f.BD(sc.z);
  } else {
    unsigned code = 0;
    if constexpr (!F::kReading) {
      if (sc.x == 1.0 && sc.y == 1.0 && sc.z == 1.0) code = 3;
      else if (sc.x == sc.y && sc.x == sc.z) code = 2;
      else if (sc.x == 1.0) code = 1;
    }
    f.BB(code);
    switch (code) {
      case 3: break;
      case 1:
        f.DD(sc.y, 1.0);
        f.DD(sc.z, 1.0);
        break;
      case 2:
        f.RD(sc.x);
        sc.y = sc.z = sc.x;
        break;
      default:
        f.RD(sc.x);
        f.DD(sc.y, sc.x);
        f.DD(sc.z, sc.x);
        break;
    }
  }
  if constexpr (F::kReading) dwgPut(ref, sc);
}

// Position, scale, rotation, normal and whether attributes follow (with their count
// from R2004 on).
template <class F>
void layoutInsertHead(F& f, OdDbBlockReference& r, bool& hasAtts, int& owned) {
  f.P3BD(DWG_P(r, Position));
  layoutScaleFactors(f, DWG_P(r, ScaleFactors));
  f.BD(DWG_P(r, Rotation));
  f.V3BD(DWG_P(r, Normal));
  f.B(hasAtts);
  if (f.v2004() && hasAtts) f.BL(owned);
}

template <class F>
void layoutInsert(F& f, OdDbBlockReference& r, OdDbMInsertBlock* mi, DwgOwned& atts) {
  bool hasAtts = !atts.items.empty();
  int owned = static_cast<int>(atts.items.size());
  layoutInsertHead(f, r, hasAtts, owned);
  if (mi) {
    f.BS(DWG_P(*mi, Columns));
    f.BS(DWG_P(*mi, Rows));
    f.BD(DWG_P(*mi, ColumnSpacing));
    f.BD(DWG_P(*mi, RowSpacing));
  }
  // The block, then the attributes (their first and last before 2004) and their end.
  skipSurplusHandles(f, 1 + (hasAtts ? (f.v2004() ? std::uint64_t(std::max(owned, 0)) : 2) + 1 : 0));
  f.H(DWG_P(r, BlockTableRecord), kHardPtr);
  if (hasAtts) layoutOwnedHandles(f, atts, owned);
  if constexpr (F::kReading)
    if (!hasAtts) atts = DwgOwned();
}
template <class F> void layout(F& f, OdDbBlockReference& r, DwgOwned& atts) { layoutInsert(f, r, nullptr, atts); }
template <class F> void layout(F& f, OdDbMInsertBlock& r, DwgOwned& atts) { layoutInsert(f, r, &r, atts); }

}  // namespace zdwg
