#pragma once
// Which layers of a display list the devices leave out.
#include <cstdint>
#include <vector>

#include "OdGsDevice.h"

// Per layer key of dl: hideOwn marks layers off or frozen (for a primitive's own
// layer), hideOuter layers frozen (for the layer of the outermost block reference).
// Frozen counts globally and in the view.
inline void odGsHiddenLayers(const OdGiDisplayList& dl, const OdGsModel* model, const OdGsView& view,
                             std::vector<std::uint8_t>& hideOwn, std::vector<std::uint8_t>& hideOuter) {
  hideOwn.assign(dl.layerKeys.size(), 0);
  hideOuter.assign(dl.layerKeys.size(), 0);
  const auto& vpFrozen = view.frozenLayers();
  for (std::size_t i = 0; i < dl.layerKeys.size(); ++i) {
    std::uint8_t st = model ? model->layerState(dl.layerKeys[i]) : 0;
    bool frozen = (st & 2) || vpFrozen.count(dl.layerKeys[i]);
    hideOwn[i] = (st & 1) || frozen;
    hideOuter[i] = frozen;
  }
}

// Extents of what the view shows of dl: primitives on hidden layers are left out.
inline OdGeExtents3d odGsVisibleExtents(const OdGiDisplayList& dl, const OdGsModel* model, const OdGsView& view) {
  std::vector<std::uint8_t> hideOwn, hideOuter;
  odGsHiddenLayers(dl, model, view, hideOwn, hideOuter);
  return dl.extents(hideOwn, hideOuter);
}
