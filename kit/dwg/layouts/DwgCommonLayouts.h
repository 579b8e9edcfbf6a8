#pragma once
// Stored layout of what every object and entity carries before its own data: the
// common data in the data stream and the common handles in the handle stream.
#include <vector>

#include "DwgFiler.h"

namespace zdwg {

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
