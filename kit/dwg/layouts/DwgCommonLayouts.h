#pragma once
// Stored layout of what every object and entity carries before its own data: the
// common data in the data stream and the common handles in the handle stream.
#include <vector>

#include "DwgFiler.h"

namespace zdwg {

// Extended data of one application as stored: the handle of its application record and
// its items encoded.
struct DwgEedApp {
  std::uint64_t app = 0;
  std::vector<std::uint8_t> bytes;
};

// What frames every stored object before its common data: its type, its size in bits
// where the version keeps it there, its handle, its extended data and, for entities, the
// graphics that draw it.
struct DwgObjectFrame {
  unsigned type = 0;
  std::uint64_t handle = 0;
  std::uint64_t bitSize = 0;  // reading: where the data ends (from 2010 on the caller knows it)
  std::int64_t sizeAt = -1;   // writing: where the bit size goes, filled in once it is known
  std::vector<DwgEedApp> eed;
  bool entity = false;
  std::vector<std::uint8_t> graphics;                      // reading
  const std::vector<std::uint8_t>* graphicsOut = nullptr;  // writing (null: none)
};

// isEntity(type) tells a reader whether objects of the type read are entities (a writer
// knows, in o.entity).
template <class F, class IsEntity>
void layoutFrame(F& f, DwgObjectFrame& o, IsEntity isEntity) {
  f.OT(o.type);
  if (f.v2000() && !f.v2010()) f.objectSize(o.bitSize, o.sizeAt);
  f.Hraw(o.handle, 0);
  // Each application's size, record and items; a zero size ends them.
  for (std::size_t i = 0;; ++i) {
    std::uint16_t size = i < o.eed.size() ? static_cast<std::uint16_t>(o.eed[i].bytes.size()) : 0;
    f.BS(size);
    if (!size) break;
    if constexpr (F::kReading) o.eed.emplace_back();
    f.Hraw(o.eed[i].app, kHardPtr);
    f.bytes(o.eed[i].bytes, size);
  }
  if constexpr (F::kReading) o.entity = isEntity(o.type);
  if (o.entity) {
    static const std::vector<std::uint8_t> kNone;
    auto& g = [&]() -> auto& {
      if constexpr (F::kReading) return o.graphics;
      else return o.graphicsOut ? *o.graphicsOut : kNone;
    }();
    bool present = !g.empty();
    f.B(present);
    if (present) {
      std::uint64_t size = g.size();
      if (f.v2010()) {
        f.BLL(size);
      } else {
        std::uint32_t size32 = static_cast<std::uint32_t>(size);
        f.RL(size32);
        size = size32;
      }
      f.bytes(g, static_cast<std::size_t>(size));
    }
  }
  if (f.r13_14()) f.objectSize(o.bitSize, o.sizeAt);
}

// The common data of one object as stored.
struct DwgCommon {
  std::uint64_t handle = 0;
  bool entity = false;
  int numReactors = 0;
  bool xdicMissing = false;
  unsigned entmode = 0;  // 0 owner given, 1 paper space, 2 model space
  bool isByLayerLt = false, noLinks = true;
  DwgColor color;
  double ltScale = 1;
  unsigned ltFlags = 0, psFlags = 0, matFlags = 0;
  int shadow = 0;
  bool fullVs = false, faceVs = false, edgeVs = false;
  int invisible = 0;
  int lweight = 29;
  std::uint64_t owner = 0, xdic = 0, layer = 0, ltype = 0, prev = 0, next = 0, plotStyle = 0, material = 0;
  std::uint64_t colorBook = 0, fullVsId = 0, faceVsId = 0, edgeVsId = 0;
  std::vector<std::uint64_t> reactors;
};

template <class F>
void layoutCommon(F& f, DwgCommon& o) {
  if (o.entity) {
    f.BB(o.entmode);
    f.BL(o.numReactors);
    if (f.v2004()) f.B(o.xdicMissing);
    bool unknown = false;
    if (f.v2013()) f.B(unknown);
    if (f.r13_14()) f.B(o.isByLayerLt);
    if (!f.v2004()) f.B(o.noLinks);
    else o.noLinks = true;
    f.ENC(o.color);
    f.BD(o.ltScale);
    if (f.v2000()) {
      f.BB(o.ltFlags);
      f.BB(o.psFlags);
    }
    if (f.v2007()) {
      f.BB(o.matFlags);
      f.RC(o.shadow);
    }
    if (f.v2010()) {
      f.B(o.fullVs);
      f.B(o.faceVs);
      f.B(o.edgeVs);
    }
    f.BS(o.invisible);
    if (f.v2000()) f.RC(o.lweight);
  } else {
    f.BL(o.numReactors);
    if (f.v2004()) f.B(o.xdicMissing);
    bool unknown = false;
    if (f.v2013()) f.B(unknown);
  }
  if (o.numReactors < 0 || o.numReactors > 100000) dwgFail("bad reactor count");
}

template <class F>
void layoutCommonHandles(F& f, DwgCommon& o) {
  if (!o.entity || o.entmode == 0) f.Hv(o.owner, kSoftPtr);
  f.checkHandles(static_cast<std::uint64_t>(o.numReactors));
  o.reactors.resize(static_cast<std::size_t>(o.numReactors));
  for (auto& r : o.reactors) f.Hv(r, kSoftPtr);
  if (!o.xdicMissing) f.Hv(o.xdic, kHardOwner);
  if (!o.entity) return;
  if (f.r13_14()) {
    f.Hv(o.layer, kHardPtr);
    if (!o.isByLayerLt) f.Hv(o.ltype, kHardPtr);
  }
  if (!f.v2004() && !o.noLinks) {
    f.Hv(o.prev, kSoftPtr);
    f.Hv(o.next, kSoftPtr);
  }
  if (f.v2004() && o.color.hasBookHandle) f.Hv(o.colorBook, kHardPtr);
  if (f.v2000()) {
    f.Hv(o.layer, kHardPtr);
    if (o.ltFlags == 3) f.Hv(o.ltype, kHardPtr);
  }
  if (f.v2007() && o.matFlags == 3) f.Hv(o.material, kHardPtr);
  if (f.v2000() && o.psFlags == 3) f.Hv(o.plotStyle, kHardPtr);
  if (f.v2010()) {
    if (o.fullVs) f.Hv(o.fullVsId, kHardPtr);
    if (o.faceVs) f.Hv(o.faceVsId, kHardPtr);
    if (o.edgeVs) f.Hv(o.edgeVsId, kHardPtr);
  }
}

}  // namespace zdwg
