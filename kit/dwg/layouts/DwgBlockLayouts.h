#pragma once
// Stored layouts of block records with their BLOCK and ENDBLK entities, and of the
// table control objects.
#include "DwgBlockNames.h"
#include "DwgFiler.h"
#include "layouts/DwgTableLayouts.h"

namespace zdwg {

// A table control object: its records, then (block and linetype tables) two more that
// the count leaves out (model and paper space; ByLayer and ByBlock).
struct DwgControl {
  std::vector<std::uint64_t> entries;
  int extra = 0;
  bool dimStyles = false;
};

template <class F>
void layout(F& f, DwgControl& c) {
  int n = static_cast<int>(c.entries.size()) - c.extra;
  f.countHandlesBL(n);
  // The dimension style table keeps a few more owned handles from R2000 on.
  int more = 0;
  if (c.dimStyles && f.v2000()) f.RC(more);
  if constexpr (F::kReading) {
    for (int i = 0; i < n + c.extra; ++i) {
      std::uint64_t h = 0;
      f.Hv(h, kSoftOwner);
      if (h) c.entries.push_back(h);
    }
    for (int i = 0; i < more && f.streams().h.bitsLeft() >= 8; ++i) {
      std::uint64_t h = 0;
      f.Hv(h, kHardOwner);
    }
  } else {
    for (auto& h : c.entries) f.Hv(h, kSoftOwner);
  }
}

template <class F>
void layout(F& f, OdDbBlockTableRecord& b, DwgOwned& owned) {
  layoutRecordName(f, b, dwgStoredBlockName(b.queryName()));
  int flags = b.queryBlockFlags();
  bool anonymous = flags & 1, hasAtts = flags & 2, isXref = flags & 4, overlaid = flags & 8, loaded = false;
  f.B(anonymous);
  f.B(hasAtts);
  f.B(isXref);
  f.B(overlaid);
  if (f.v2000()) f.B(loaded);
  int count = static_cast<int>(owned.items.size());
  if (f.v2004() && !isXref && !overlaid) f.BL(count);
  f.P3BD(DWG_P(b, Origin));
  f.T(DWG_P(b, PathName));
  std::vector<OdDbObjectId> inserts = b.queryInsertIds();
  int nInserts = static_cast<int>(inserts.size());
  if (f.v2000()) {
    // One non-zero byte for each reference to the block, then a zero.
    if constexpr (F::kReading) {
      nInserts = 0;
      for (;;) {
        int more = 0;
        f.RC(more);
        if (!more) break;
        if (++nInserts > 1000000) dwgFail("too many block inserts");
      }
    } else {
      int one = 1, zero = 0;
      for (int i = 0; i < nInserts; ++i) f.RC(one);
      f.RC(zero);
    }
    f.T(DWG_P(b, Comments));
    std::vector<std::uint8_t> preview = b.queryPreviewIcon();
    int psize = static_cast<int>(preview.size());
    f.countBL(psize, 8);
    f.bytes(preview, static_cast<std::size_t>(psize));
    if constexpr (F::kReading) b.changePreviewIcon(std::move(preview));
  }
  if (f.v2007()) {
    f.BS(DWG_P(b, BlockInsertUnits));
    f.B(DWG_PB(b, Explodable));
    int scaling = b.testBlockScaling() ? 1 : 0;
    f.RC(scaling);
    if constexpr (F::kReading) b.changeBlockScaling(scaling != 0);
  }
  if constexpr (F::kReading)
    b.changeBlockFlags((b.queryFlags() & 16 ? 16 : 0) | (anonymous ? 1 : 0) | (hasAtts ? 2 : 0) | (isXref ? 4 : 0) |
                       (overlaid ? 8 : 0));
  std::uint64_t xref = 0;
  f.Hv(xref, kHardPtr);
  f.H(DWG_P(b, BlockBeginId), kHardOwner);
  if (!f.v2004()) {
    if (!isXref && !overlaid) {
      f.Hv(owned.first, kSoftPtr);
      f.Hv(owned.last, kSoftPtr);
    }
  } else {
    f.checkHandles(static_cast<std::uint64_t>(count));
    owned.items.resize(static_cast<std::size_t>(count));
    for (auto& h : owned.items) f.Hv(h, kHardOwner);
  }
  f.H(DWG_P(b, BlockEndId), kHardOwner);
  if (f.v2000()) {
    f.checkHandles(static_cast<std::uint64_t>(nInserts));
    inserts.resize(static_cast<std::size_t>(nInserts));
    for (auto& id : inserts) f.H(id, kSoftPtr);
    if constexpr (F::kReading) b.changeInsertIds(std::move(inserts));
    f.H(DWG_P(b, LayoutId), kHardPtr);
  }
}

// BLOCK names its block (see dwgBlockLineName); ENDBLK has no data of its own.
template <class F>
void layout(F& f, OdDbBlockBegin&, OdString& name) {
  f.T(name);
}

}  // namespace zdwg
