#pragma once
// Stored layouts of underlays (PDF, DWF and DGN references) and their definitions.
#include "DwgFiler.h"
#include "OdDbUnderlay.h"

namespace zdwg {

template <class F>
void layout(F& f, OdDbUnderlayReference& u) {
  // The normal as three doubles in every version, the rotation before the scale.
  f.V3BD(DWG_P(u, Normal));
  f.P3BD(DWG_P(u, Position));
  f.BD(DWG_P(u, Rotation));
  f.V3BD(DWG_P(u, ScaleFactors));
  f.RC(DWG_P(u, Flags));
  f.RC(DWG_P(u, Contrast));
  f.RC(DWG_P(u, Fade));
  std::vector<OdGePoint2d> clip = u.queryClipBoundary();
  int n = static_cast<int>(clip.size());
  f.countBL(n, 128);
  clip.resize(static_cast<std::size_t>(n));
  for (auto& p : clip) f.P2RD(p);
  if constexpr (F::kReading) u.changeClipBoundary(std::move(clip));
  f.H(DWG_P(u, DefinitionId), kHardPtr);
}

template <class F>
void layout(F& f, OdDbUnderlayDefinition& d) {
  f.T(DWG_P(d, SourceFileName));
  f.T(DWG_P(d, ItemName));
}

}  // namespace zdwg
