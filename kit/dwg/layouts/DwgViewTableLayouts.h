#pragma once
// Stored layouts of VIEW and VPORT records and the view parameters they share.
#include "DwgFiler.h"
#include "layouts/DwgTableLayouts.h"

namespace zdwg {

// The run from the centre to the default lighting. mode is the view mode as the
// database keeps it (DXF 71); the file stores four bits of it here.
template <class F>
void layoutViewParams(F& f, OdDbAbstractViewTableRecord& v, int& mode) {
  f.P2RD(DWG_P(v, CenterPoint));
  f.P3BD(DWG_P(v, Target));
  f.V3BD(DWG_P(v, ViewDirection));
  f.BD(DWG_P(v, ViewTwist));
  f.BD(DWG_P(v, LensLength));
  f.BD(DWG_P(v, FrontClipDistance));
  f.BD(DWG_P(v, BackClipDistance));
  int vm = (mode & 1 ? 8 : 0) | (mode & 2 ? 4 : 0) | (mode & 4 ? 2 : 0) | (mode & 16 ? 0 : 1);
  f.Bits(vm, 4);
  if constexpr (F::kReading) mode = (vm & 8 ? 1 : 0) | (vm & 4 ? 2 : 0) | (vm & 2 ? 4 : 0) | (vm & 1 ? 0 : 16);
  if (f.v2000()) f.RC(DWG_P(v, RenderMode));
  if (f.v2007()) {
    f.B(DWG_PB(v, DefaultLightingOn));
    f.RC(DWG_P(v, DefaultLightingType));
    f.BD(DWG_P(v, Brightness));
    f.BD(DWG_P(v, Contrast));
    f.CMC(DWG_P(v, AmbientColor));
  }
}

// The UCS stored with views and viewport records (origin, axes, elevation, ortho type).
template <class F>
void layoutUcsData(F& f, OdDbUcsData& u) {
  f.P3BD(u.origin);
  f.V3BD(u.xAxis);
  f.V3BD(u.yAxis);
  f.BD(u.elevation);
  f.BS(u.orthoType);
}

// The handles views and viewport records share: one not kept, then from R2007 the
// background, visual style and sun.
template <class F>
void layoutViewHandles(F& f, OdDbAbstractViewTableRecord& v) {
  std::uint64_t xref = 0;
  f.Hv(xref, kHardPtr);
  if (f.v2007()) {
    f.H(DWG_P(v, BackgroundId), kHardPtr);
    f.H(DWG_P(v, VisualStyleId), kHardPtr);
    f.H(DWG_P(v, SunId), kHardOwner);
  }
}

template <class F>
void layout(F& f, OdDbViewTableRecord& v) {
  layoutRecordName(f, v);
  f.BD(DWG_P(v, Height));
  f.BD(DWG_P(v, Width));
  int mode = v.queryViewMode();
  layoutViewParams(f, v, mode);
  if constexpr (F::kReading) v.changeViewMode(mode);
  f.B(DWG_PB(v, PaperSpaceView));
  bool assoc = v.testUcsAssociated();
  OdDbUcsData u = v.queryUcs();
  if (f.v2000()) {
    f.B(assoc);
    if constexpr (F::kReading) v.changeUcsAssociated(assoc);
    if (assoc) layoutUcsData(f, u);
  }
  if (f.v2007()) f.B(DWG_PB(v, CameraPlottable));
  layoutViewHandles(f, v);
  if (f.v2000() && assoc) {
    f.H(u.baseUcsId, kHardPtr);
    f.H(u.namedUcsId, kHardPtr);
  }
  if constexpr (F::kReading)
    if (f.v2000() && assoc) v.changeUcs(u);
  if (f.v2007()) f.H(DWG_P(v, LiveSectionId), kSoftPtr);
}

template <class F>
void layout(F& f, OdDbViewportTableRecord& v) {
  layoutRecordName(f, v);
  // Stored: the height and the width (the aspect ratio times the height).
  double h = v.queryHeight(), ar = v.queryWidth();
  f.BD(h);
  f.BD(ar);
  if constexpr (F::kReading) {
    v.changeHeight(h);
    v.changeAspectRatio(h != 0 ? ar / h : 1.0);
    v.changeWidth(ar);
  }
  int mode = v.queryViewMode();
  layoutViewParams(f, v, mode);
  f.P2RD(DWG_P(v, LowerLeftCorner));
  f.P2RD(DWG_P(v, UpperRightCorner));
  bool ucsFollow = (mode & 8) != 0;
  f.B(ucsFollow);
  if constexpr (F::kReading) v.changeViewMode(mode | (ucsFollow ? 8 : 0));
  f.BS(DWG_P(v, CircleSides));
  f.B(DWG_PB(v, FastZoomsEnabled));
  f.Bits(DWG_P(v, UcsIconSetting), 2);
  f.B(DWG_PB(v, GridEnabled));
  f.V2RD(DWG_P(v, GridIncrements));
  f.B(DWG_PB(v, SnapEnabled));
  f.B(DWG_PB(v, IsometricSnapEnabled));
  f.BS(DWG_P(v, SnapPair));
  f.BD(DWG_P(v, SnapAngle));
  f.P2RD(DWG_P(v, SnapBase));
  f.V2RD(DWG_P(v, SnapIncrements));
  OdDbUcsData u = v.queryUcs();
  if (f.v2000()) {
    bool unknown = false;
    f.B(unknown);
    f.B(DWG_PB(v, UcsPerViewport));
    layoutUcsData(f, u);
    if constexpr (F::kReading) v.changeUcs(u);
  }
  if (f.v2007()) {
    f.BS(DWG_P(v, GridFlags));
    f.BS(DWG_P(v, GridMajor));
  }
  layoutViewHandles(f, v);
  if (f.v2000()) {
    f.H(u.namedUcsId, kHardPtr);
    f.H(u.baseUcsId, kHardPtr);
    if constexpr (F::kReading) v.changeUcs(u);
  }
}

}  // namespace zdwg
