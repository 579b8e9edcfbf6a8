/*
 * Files the paper-space VIEWPORT entity, reading or writing according to F::kReading. The centre,
 * width and height are present in every version. The view, snap, grid, UCS and shading data exist
 * only from R2000, with more fields from R2004 and R2007. The frozen-layer count is filed among
 * the data, while its handles come after it in the handle part.
 */
#pragma once
// Stored layout of the paper-space VIEWPORT entity. Before R2000 it keeps only its
// size here; what it shows is in its extended data.
#include "DwgFiler.h"
#include "OdDbEntity.h"

namespace zdwg {

template <class F>
void layout(F& f, OdDbViewport& v) {
  f.P3BD(DWG_P(v, CenterPoint));
  f.BD(DWG_P(v, Width));
  f.BD(DWG_P(v, Height));
  std::vector<OdDbObjectId> frozen = v.queryFrozenLayers();
  // On writing this is the layer count. On reading it is replaced by the filed count, which sizes
  // the handle list.
  int nFrozen = static_cast<int>(frozen.size());
  if (f.v2000()) {
    f.P3BD(DWG_P(v, ViewTarget));
    f.V3BD(DWG_P(v, ViewDirection));
    f.BD(DWG_P(v, TwistAngle));
    f.BD(DWG_P(v, ViewHeight));
    f.BD(DWG_P(v, LensLength));
    f.BD(DWG_P(v, FrontClipDistance));
    f.BD(DWG_P(v, BackClipDistance));
    f.BD(DWG_P(v, SnapAngle));
    f.P2RD(DWG_P(v, ViewCenter));
    f.P2RD(DWG_P(v, SnapBase));
    f.V2RD(DWG_P(v, SnapIncrement));
    f.V2RD(DWG_P(v, GridIncrement));
    f.BS(DWG_P(v, CircleSides));
    if (f.v2007()) f.BS(DWG_P(v, GridMajor));
    f.countHandlesBL(nFrozen);
    f.BL(DWG_P(v, StatusFlags));
    f.T(DWG_P(v, PlotStyleSheet));
    f.RC(DWG_P(v, RenderMode));
    f.B(DWG_PB(v, UcsIconVisible));
    f.B(DWG_PB(v, UcsPerViewport));
    f.P3BD(DWG_P(v, UcsOrigin));
    f.V3BD(DWG_P(v, UcsXAxis));
    f.V3BD(DWG_P(v, UcsYAxis));
    f.BD(DWG_P(v, Elevation));
    f.BS(DWG_P(v, UcsOrthoType));
    if (f.v2004()) f.BS(DWG_P(v, ShadePlot));
    if (f.v2007()) {
      // The R2007 lighting values are filed from locals and not kept. Writing stores on, type 1,
      // zeros and colour index 250.
      bool lightingOn = true;
      int lightingType = 1;
      double brightness = 0, contrast = 0;
      OdCmColor ambient = OdCmColor::fromIndex(250);
      f.B(lightingOn);
      f.RC(lightingType);
      f.BD(brightness);
      f.BD(contrast);
      f.CMC(ambient);
    }
  }
  std::uint64_t none = 0;
  if (f.r13_14()) f.Hv(none, kHardPtr);  // viewport entity header
  if (f.v2000()) {
    // Receives how many handles this layout files from here on. Example: two frozen layers in
    // R2007 give 2 + 3 + 4 = 9.
    skipSurplusHandles(f, std::uint64_t(std::max(nFrozen, 0)) + (f.is(DwgVer::R2000) ? 4 : 3) + (f.v2007() ? 4 : 0));
    frozen.resize(nFrozen);
    for (auto& id : frozen) f.H(id, kHardPtr);
    if constexpr (F::kReading) v.changeFrozenLayers(std::move(frozen));
    f.H(DWG_P(v, NonRectClipEntityId), kHardPtr);
    // R2000 alone has one extra handle here that is not kept.
    if (f.is(DwgVer::R2000)) f.Hv(none, kHardPtr);
    f.H(DWG_P(v, NamedUcsId), kHardPtr);
    f.H(DWG_P(v, BaseUcsId), kHardPtr);
  }
  if (f.v2007()) {
    f.H(DWG_P(v, BackgroundId), kHardPtr);
    f.H(DWG_P(v, VisualStyleId), kHardPtr);
    f.H(DWG_P(v, ShadePlotId), kHardPtr);
    // The sun handle is filed from a local and not kept.
    f.Hv(none, kHardPtr);  // sun
  }
}

}  // namespace zdwg
