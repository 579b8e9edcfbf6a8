/*
 * Entity helpers kept out of line: a layer's name looked up through its id, a test for any
 * non-zero polyline width, and an insert's block-to-world matrix.
 */
#include "OdDbEntity.h"

#include "OdDbDatabase.h"

static OdString recordName(const OdDbObjectId& id) {
  // An id whose object is not resident gives an empty name, so its stub is never read.
  if (!id.isResident()) return {};
  auto* rec = dynamic_cast<OdDbSymbolTableRecord*>(id.stub()->object.get());
  return rec ? rec->queryName() : OdString();
}

OdString OdDbEntity::queryLayerName() const { return recordName(m_layerId); }

bool OdDbPolyline::hasWidth() const {
  if (m_constWidth != 0) return true;
  for (const OdDbLwVertex& v : m_vertices)
    if (v.startWidth != 0 || v.endWidth != 0) return true;
  return false;
}

OdGeMatrix3d OdDbBlockReference::queryBlockTransform() const {
  OdGePoint3d origin;
  // When the block is not resident, the origin stays at zero.
  if (m_blockId.isResident())
    if (auto* btr = dynamic_cast<OdDbBlockTableRecord*>(m_blockId.stub()->object.get())) origin = btr->queryOrigin();
  // Factors apply right to left: subtract the block origin, scale, rotate about z, move to the
  // position, then go from OCS to world. With origin (1,0,0), scale 2 and position (5,0,0), block
  // point (1,0,0) lands at (5,0,0).
  OdGeMatrix3d m = OdGeMatrix3d::planeToWorld(m_normal) * OdGeMatrix3d::translation(m_position.asVector()) *
                   OdGeMatrix3d::rotation(m_rotation, OdGeVector3d::kZAxis) * OdGeMatrix3d::scaling(m_scale) *
                   OdGeMatrix3d::translation(-origin.asVector());
  return m;
}
