/*
 * Checked setters for plot settings' shade-plot quality and DPI, and layout queries that read the
 * stored extents and pick the layout's main viewport from its block.
 */
#include "OdDbLayout.h"

#include "OdDbDatabase.h"

void OdDbPlotSettings::changeShadePlotQuality(int v) {
  assertWriteEnabled();
  if (v < kDraft || v > kCustom) throw OdError(eInvalidInput, "shade plot quality");
  m_shadeRes = v;
}

void OdDbPlotSettings::changeShadePlotDpi(int dpi) {
  assertWriteEnabled();
  // Quality must already be kCustom, so change quality before DPI; with kNormal, even 600 throws.
  if (m_shadeRes != kCustom || dpi < 100) throw OdError(eInvalidInput, "shade plot dpi");
  m_shadeDpi = dpi;
}

OdResult OdDbLayout::queryExtents(OdGeExtents3d& ext) const {
  // The default corners (1e20 above -1e20) mean no extents are stored.
  if (m_extMin.x > m_extMax.x || m_extMin.y > m_extMax.y || m_extMin.z > m_extMax.z) return eInvalidExtents;
  ext.set(m_extMin, m_extMax);
  return eOk;
}

OdDbObjectId OdDbLayout::queryFirstViewportId() const {
  if (!m_blockId.isValid()) return {};
  auto* btr = dynamic_cast<OdDbBlockTableRecord*>(m_blockId.stub()->object.get());
  if (!btr) return {};
  OdDbObjectId first;
  for (const OdDbObjectId& id : btr->queryEntityIds()) {
    if (!id.isValid()) continue;
    auto* vp = dynamic_cast<OdDbViewport*>(id.stub()->object.get());
    if (!vp) continue;
    // A viewport numbered 1 wins at once; otherwise the first viewport in block order, or a null
    // id.
    if (vp->queryNumber() == 1) return id;
    if (first.isNull()) first = id;
  }
  return first;
}
