#pragma once
// Underlays: a page of a PDF file, a sheet of a DWF file or a model of a DGN file shown
// under the drawing, and the definition object that names the file. Several underlays
// may share one definition.
#include <vector>

#include "OdDbEntity.h"

class OdDbUnderlayDefinition : public OdDbObject {
 public:
  ODDB_FIELD(OdString, SourceFileName, m_file)  // DXF 1, as stored (may be relative, with "\")
  ODDB_FIELD(OdString, ItemName, m_item)        // DXF 2: the page number of a PDF, a sheet, a model
};
class OdDbPdfDefinition : public OdDbUnderlayDefinition {
  ODDB_DECLARE_MEMBERS(OdDbPdfDefinition, "PDFDEFINITION")
};
class OdDbDwfDefinition : public OdDbUnderlayDefinition {
  ODDB_DECLARE_MEMBERS(OdDbDwfDefinition, "DWFDEFINITION")
};
class OdDbDgnDefinition : public OdDbUnderlayDefinition {
  ODDB_DECLARE_MEMBERS(OdDbDgnDefinition, "DGNDEFINITION")
};

// The underlay's own coordinates are the file's: for a PDF page, inches from its lower-left
// corner. They are scaled, turned by the rotation about the position and placed in the
// plane of the normal; position and clip boundary are in that plane's coordinates (OCS).
class OdDbUnderlayReference : public OdDbEntity {
 public:
  enum Flags { kClipOn = 1, kUnderlayOn = 2, kMonochrome = 4, kAdjustForBackground = 8, kClipInverted = 16 };
  ODDB_FIELD(OdDbObjectId, DefinitionId, m_def)   // DXF 340
  ODDB_FIELD(OdGePoint3d, Position, m_position)   // DXF 10, OCS
  ODDB_FIELD_D(OdGeVector3d, ScaleFactors, m_scale, OdGeVector3d(1, 1, 1))  // DXF 41..43
  ODDB_FIELD_D(double, Rotation, m_rotation, 0.0)  // DXF 50
  ODDB_FIELD_D(OdGeVector3d, Normal, m_normal, OdGeVector3d(0, 0, 1))
  ODDB_FIELD_D(int, Flags, m_flags, kUnderlayOn)  // DXF 280
  ODDB_FIELD_D(int, Contrast, m_contrast, 100)    // DXF 281: 20..100
  ODDB_FIELD_D(int, Fade, m_fade, 0)              // DXF 282: 0..80
  // DXF 11: two points are the corners of a rectangle, more a polygon; in the underlay's
  // own coordinates.
  ODDB_LIST(std::vector<OdGePoint2d>, ClipBoundary, m_clip)
  bool testOn() const { return (m_flags & kUnderlayOn) != 0; }
  bool testClipped() const { return (m_flags & kClipOn) != 0 && m_clip.size() >= 2; }
};
class OdDbPdfReference : public OdDbUnderlayReference {
  ODDB_DECLARE_MEMBERS(OdDbPdfReference, "PDFUNDERLAY")
};
class OdDbDwfReference : public OdDbUnderlayReference {
  ODDB_DECLARE_MEMBERS(OdDbDwfReference, "DWFUNDERLAY")
};
class OdDbDgnReference : public OdDbUnderlayReference {
  ODDB_DECLARE_MEMBERS(OdDbDgnReference, "DGNUNDERLAY")
};
