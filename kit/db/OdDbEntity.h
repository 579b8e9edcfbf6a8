#pragma once
// Entities: the common data and every entity type the kit reads.
//
// Entities are plain data. Points are in world coordinates unless a comment says
// otherwise; "OCS" means the object coordinate system of the entity's normal
// (the arbitrary axis algorithm, OdGeMatrix3d::planeToWorld), as DXF and DWG
// store those entities. Angles are in radians.
#include <vector>

#include "OdDbObject.h"
#include "OdDbHatchData.h"
#include "OdDbTableCell.h"

class OdDbEntity : public OdDbObject {
 public:
  const char* isA() const override { return "OdDbEntity"; }
  // The small members first: they fill the bytes the object's own leave free.
  int queryVisibility() const { return m_visibility; }
  void changeVisibility(int v) { assertWriteEnabled(); m_visibility = static_cast<std::int8_t>(v); }
  bool testVisible() const { return m_visibility == OdDb::kVisible; }

 private:
  std::int8_t m_visibility = OdDb::kVisible;

 public:
  // Whether the entity belongs to paper space (DXF 67); owners tell as well.
  ODDB_FLAG(PaperSpace, m_paperSpace, false)
  // Kept in line: drawings give it to whole sets of entities.
  ODDB_FIELD(OdCmTransparency, Transparency, m_transparency)
  ODDB_FIELD(OdDbObjectId, LayerId, m_layerId)
  ODDB_FIELD(OdDbObjectId, LinetypeId, m_linetypeId)  // null or "ByLayer"'s id: by layer
  ODDB_FIELD(OdCmColor, Color, m_color)  // by layer unless set
  int queryColorIndex() const { return m_color.queryColorIndex(); }
  ODDB_FIELD_D(int, LineWeight, m_lineWeight, OdDb::kLnWtByLayer)
  ODDB_FIELD_D(int, PlotStyleNameType, m_plotStyleType, OdDb::kPlotStyleNameByLayer)
  // Rarely set data, kept out of line.
  const double& queryLinetypeScale() const { return m_rareEnt.get().ltScale; }
  void changeLinetypeScale(const double& v) { assertWriteEnabled(); m_rareEnt.set(&RareEntityData::ltScale, v); }
  const OdDbObjectId& queryPlotStyleNameId() const { return m_rareEnt.get().plotStyleId; }  // with kPlotStyleNameById
  void changePlotStyleNameId(const OdDbObjectId& v) { assertWriteEnabled(); m_rareEnt.set(&RareEntityData::plotStyleId, v); }
  const OdDbObjectId& queryMaterialId() const { return m_rareEnt.get().materialId; }
  void changeMaterialId(const OdDbObjectId& v) { assertWriteEnabled(); m_rareEnt.set(&RareEntityData::materialId, v); }
  const int& queryShadowFlags() const { return m_rareEnt.get().shadow; }
  void changeShadowFlags(const int& v) { assertWriteEnabled(); m_rareEnt.set(&RareEntityData::shadow, v); }
  const OdDbObjectId& queryVisualStyleId() const { return m_rareEnt.get().visualStyle; }
  void changeVisualStyleId(const OdDbObjectId& v) { assertWriteEnabled(); m_rareEnt.set(&RareEntityData::visualStyle, v); }
  // Proxy graphics stored with the entity (DXF 92/310), kept as read.
  const std::vector<std::uint8_t>& queryProxyGraphics() const { return m_rareEnt.get().graphics; }
  void changeProxyGraphics(std::vector<std::uint8_t> v) { assertWriteEnabled(); m_rareEnt.set(&RareEntityData::graphics, std::move(v)); }
  std::vector<std::uint8_t>& editProxyGraphics() { assertWriteEnabled(); return m_rareEnt.edit().graphics; }
  // The block record that owns the entity (its owner, when that is a block).
  OdDbObjectId queryBlockId() const { return queryOwnerId(); }
  // The layer's name for convenience (empty when the id is not bound).
  OdString queryLayerName() const;

 private:
  struct RareEntityData {
    double ltScale = 1.0;
    OdDbObjectId plotStyleId, materialId, visualStyle;
    int shadow = 0;
    std::vector<std::uint8_t> graphics;
  };
  OdDbRareData<RareEntityData> m_rareEnt;
};
using OdDbEntityPtr = OdSmartPtr<OdDbEntity>;

// Entities with a normal and a thickness in their own plane.
class OdDbCurve : public OdDbEntity {
 public:
  const char* isA() const override { return "OdDbCurve"; }
};

class OdDbLine : public OdDbCurve {
  ODDB_DECLARE_MEMBERS(OdDbLine, "LINE")
 public:
  ODDB_FIELD(OdGePoint3d, StartPoint, m_start)
  ODDB_FIELD(OdGePoint3d, EndPoint, m_end)
  // Most lines have neither: kept out of line.
  const double& queryThickness() const { return m_plane.get().thickness; }
  void changeThickness(const double& v) { assertWriteEnabled(); m_plane.set(&Plane::thickness, v); }
  const OdGeVector3d& queryNormal() const { return m_plane.get().normal; }
  void changeNormal(const OdGeVector3d& v) { assertWriteEnabled(); m_plane.set(&Plane::normal, v); }

 private:
  struct Plane {
    double thickness = 0.0;
    OdGeVector3d normal = OdGeVector3d(0, 0, 1);
  };
  OdDbRareData<Plane> m_plane;
};

class OdDbPoint : public OdDbEntity {
  ODDB_DECLARE_MEMBERS(OdDbPoint, "POINT")
 public:
  ODDB_FIELD(OdGePoint3d, Position, m_position)  // world
  ODDB_FIELD_D(double, Thickness, m_thickness, 0.0)
  ODDB_FIELD_D(OdGeVector3d, Normal, m_normal, OdGeVector3d(0, 0, 1))
  ODDB_FIELD_D(double, EcsRotation, m_ecsRotation, 0.0)  // DXF 50: x axis angle for PDMODE symbols
};

class OdDbCircle : public OdDbCurve {
  ODDB_DECLARE_MEMBERS(OdDbCircle, "CIRCLE")
 public:
  ODDB_FIELD(OdGePoint3d, Center, m_center)  // OCS, as DXF and DWG store it
  ODDB_FIELD_D(double, Radius, m_radius, 0.0)
  ODDB_FIELD_D(double, Thickness, m_thickness, 0.0)
  ODDB_FIELD_D(OdGeVector3d, Normal, m_normal, OdGeVector3d(0, 0, 1))
};

class OdDbArc : public OdDbCurve {
  ODDB_DECLARE_MEMBERS(OdDbArc, "ARC")
 public:
  ODDB_FIELD(OdGePoint3d, Center, m_center)  // OCS, as DXF and DWG store it
  ODDB_FIELD_D(double, Radius, m_radius, 0.0)
  ODDB_FIELD_D(double, StartAngle, m_startAngle, 0.0)  // in the OCS, counter-clockwise from its x axis
  ODDB_FIELD_D(double, EndAngle, m_endAngle, 0.0)
  ODDB_FIELD_D(double, Thickness, m_thickness, 0.0)
  ODDB_FIELD_D(OdGeVector3d, Normal, m_normal, OdGeVector3d(0, 0, 1))
};

class OdDbEllipse : public OdDbCurve {
  ODDB_DECLARE_MEMBERS(OdDbEllipse, "ELLIPSE")
 public:
  ODDB_FIELD(OdGePoint3d, Center, m_center)  // world
  ODDB_FIELD_D(OdGeVector3d, MajorAxis, m_majorAxis, OdGeVector3d(1, 0, 0))  // world, from the centre
  ODDB_FIELD_D(double, RadiusRatio, m_ratio, 1.0)
  ODDB_FIELD_D(double, StartParam, m_startParam, 0.0)
  ODDB_FIELD_D(double, EndParam, m_endParam, Od2PI)
  ODDB_FIELD_D(OdGeVector3d, Normal, m_normal, OdGeVector3d(0, 0, 1))
};

class OdDbRay : public OdDbCurve {
  ODDB_DECLARE_MEMBERS(OdDbRay, "RAY")
 public:
  ODDB_FIELD(OdGePoint3d, BasePoint, m_base)
  ODDB_FIELD_D(OdGeVector3d, UnitDir, m_dir, OdGeVector3d(1, 0, 0))
};

class OdDbXline : public OdDbCurve {
  ODDB_DECLARE_MEMBERS(OdDbXline, "XLINE")
 public:
  ODDB_FIELD(OdGePoint3d, BasePoint, m_base)
  ODDB_FIELD_D(OdGeVector3d, UnitDir, m_dir, OdGeVector3d(1, 0, 0))
};

struct OdDbLwVertex {
  OdGePoint2d point;  // OCS
  double startWidth = 0, endWidth = 0;
  double bulge = 0;
  int vertexId = 0;  // DXF 91
  friend bool operator==(const OdDbLwVertex&, const OdDbLwVertex&) = default;
};

class OdDbPolyline : public OdDbCurve {
  ODDB_DECLARE_MEMBERS(OdDbPolyline, "LWPOLYLINE")
 public:
  ODDB_LIST(std::vector<OdDbLwVertex>, Vertices, m_vertices)
  int numVerts() const { return static_cast<int>(m_vertices.size()); }
  ODDB_FLAG(Closed, m_closed, false)   // DXF 70 bit 1
  ODDB_FLAG(Plinegen, m_plinegen, false)  // DXF 70 bit 128
  ODDB_FIELD_D(double, ConstantWidth, m_constWidth, 0.0)  // DXF 43
  bool hasWidth() const;
  ODDB_FIELD_D(double, Elevation, m_elevation, 0.0)
  ODDB_FIELD_D(double, Thickness, m_thickness, 0.0)
  ODDB_FIELD_D(OdGeVector3d, Normal, m_normal, OdGeVector3d(0, 0, 1))
};

// ---------------------------------------------------------------------------
// The old POLYLINE with its VERTEX entities and SEQEND.

class OdDbSequenceEnd : public OdDbEntity {
  ODDB_DECLARE_MEMBERS(OdDbSequenceEnd, "SEQEND")
};

namespace OdDb {
enum Poly2dType { k2dSimplePoly = 0, k2dFitCurvePoly = 1, k2dQuadSplinePoly = 2, k2dCubicSplinePoly = 3 };
enum PolyMeshType { kSimpleMesh = 0, kQuadSurfaceMesh = 5, kCubicSurfaceMesh = 6, kBezierSurfaceMesh = 8 };
}  // namespace OdDb

// Everything a POLYLINE carries; the four kinds below add nothing but their kind.
class OdDbOldPolylineBase : public OdDbCurve {
 public:
  const char* dxfName() const override { return "POLYLINE"; }
  // DXF 70: 1 closed (M closed for meshes), 2 curve fit, 4 spline fit, 8 3D polyline,
  // 16 polygon mesh, 32 mesh closed in N, 64 polyface mesh, 128 linetype generation.
  ODDB_FIELD_D(int, PolylineFlags, m_flags, 0)
  bool testClosed() const { return (m_flags & 1) != 0; }
  ODDB_FIELD_D(double, DefaultStartWidth, m_startWidth, 0.0)
  ODDB_FIELD_D(double, DefaultEndWidth, m_endWidth, 0.0)
  ODDB_FIELD_D(double, Elevation, m_elevation, 0.0)  // DXF 30 of the 10 point (2D polylines)
  ODDB_FIELD_D(double, Thickness, m_thickness, 0.0)
  ODDB_FIELD_D(OdGeVector3d, Normal, m_normal, OdGeVector3d(0, 0, 1))
  ODDB_FIELD_D(int, MCount, m_mCount, 0)  // DXF 71: mesh M / polyface vertex count
  ODDB_FIELD_D(int, NCount, m_nCount, 0)  // DXF 72: mesh N / polyface face count
  ODDB_FIELD_D(int, MSurfaceDensity, m_mDensity, 0)  // DXF 73
  ODDB_FIELD_D(int, NSurfaceDensity, m_nDensity, 0)  // DXF 74
  ODDB_FIELD_D(int, CurveType, m_curveType, 0)       // DXF 75: 0, 5 quadratic, 6 cubic, 8 Bezier
  // The VERTEX entities in order and the closing SEQEND (owned by this entity).
  ODDB_LIST(std::vector<OdDbObjectId>, VertexIds, m_vertexIds)
  ODDB_FIELD(OdDbObjectId, SequenceEndId, m_seqEndId)
  void dbDropUnreadIds() override { std::erase_if(m_vertexIds, [](const OdDbObjectId& id) { return !id.isResident(); }); }
};
class OdDb2dPolyline : public OdDbOldPolylineBase {
  ODDB_DECLARE_BASE(OdDb2dPolyline)
};
class OdDb3dPolyline : public OdDbOldPolylineBase {
  ODDB_DECLARE_BASE(OdDb3dPolyline)
};
class OdDbPolyFaceMesh : public OdDbOldPolylineBase {
  ODDB_DECLARE_BASE(OdDbPolyFaceMesh)
};
class OdDbPolygonMesh : public OdDbOldPolylineBase {
  ODDB_DECLARE_BASE(OdDbPolygonMesh)
};

class OdDbVertex : public OdDbEntity {
 public:
  const char* dxfName() const override { return "VERTEX"; }
  ODDB_FIELD(OdGePoint3d, Position, m_position)  // OCS for 2D polylines, world otherwise
  ODDB_FIELD_D(double, StartWidth, m_startWidth, 0.0)
  ODDB_FIELD_D(double, EndWidth, m_endWidth, 0.0)
  ODDB_FIELD_D(double, Bulge, m_bulge, 0.0)
  // DXF 70: 1 extra vertex from curve fitting, 2 tangent defined, 8 spline vertex,
  // 16 spline frame control point, 32 3D polyline vertex, 64 mesh vertex, 128 polyface vertex.
  ODDB_FIELD_D(int, VertexFlags, m_flags, 0)
  ODDB_FIELD_D(double, TangentDirection, m_tangent, 0.0)  // DXF 50
  ODDB_FIELD_D(int, VertexIdentifier, m_vertexId, 0)      // DXF 91
  // Polyface face record: DXF 71..74, 1-based vertex indices, negative for an invisible edge.
  int queryFaceIndex(int i) const { return (i >= 0 && i < 4) ? m_face[i] : 0; }
  void changeFaceIndex(int i, int v) { assertWriteEnabled(); if (i >= 0 && i < 4) m_face[i] = v; }

 private:
  int m_face[4] = {0, 0, 0, 0};
};
class OdDb2dVertex : public OdDbVertex {
  ODDB_DECLARE_BASE(OdDb2dVertex)
};
class OdDb3dPolylineVertex : public OdDbVertex {
  ODDB_DECLARE_BASE(OdDb3dPolylineVertex)
};
class OdDbPolygonMeshVertex : public OdDbVertex {
  ODDB_DECLARE_BASE(OdDbPolygonMeshVertex)
};
class OdDbPolyFaceMeshVertex : public OdDbVertex {
  ODDB_DECLARE_BASE(OdDbPolyFaceMeshVertex)
};
class OdDbFaceRecord : public OdDbVertex {
  ODDB_DECLARE_BASE(OdDbFaceRecord)
};

// ---------------------------------------------------------------------------

class OdDbSpline : public OdDbCurve {
  ODDB_DECLARE_MEMBERS(OdDbSpline, "SPLINE")
 public:
  // DXF 70: 1 closed, 2 periodic, 4 rational, 8 planar, 16 linear; 1024 (and DWG) method flags kept.
  ODDB_FIELD_D(int, SplineFlags, m_flags, 0)
  bool testClosed() const { return (m_flags & 1) != 0; }
  bool testPeriodic() const { return (m_flags & 2) != 0; }
  bool testRational() const { return (m_flags & 4) != 0; }
  ODDB_FIELD_D(int, Degree, m_degree, 3)
  ODDB_LIST(std::vector<double>, Knots, m_knots)
  ODDB_LIST(std::vector<OdGePoint3d>, ControlPoints, m_ctrlPts)
  ODDB_LIST(std::vector<double>, Weights, m_weights)  // empty when not rational
  ODDB_LIST(std::vector<OdGePoint3d>, FitPoints, m_fitPts)
  ODDB_FIELD_D(double, KnotTolerance, m_knotTol, 1e-10)
  ODDB_FIELD_D(double, ControlPointTolerance, m_ctrlTol, 1e-10)
  ODDB_FIELD_D(double, FitTolerance, m_fitTol, 1e-10)
  ODDB_FIELD(OdGeVector3d, StartTangent, m_startTan)
  ODDB_FIELD(OdGeVector3d, EndTangent, m_endTan)
  ODDB_FIELD_D(OdGeVector3d, Normal, m_normal, OdGeVector3d(0, 0, 1))
  ODDB_FIELD_D(int, KnotParameterization, m_knotParam, 0)  // DWG scenario data
};

// ---------------------------------------------------------------------------
// Text.

namespace OdDb {
enum TextHorzMode { kTextLeft = 0, kTextCenter = 1, kTextRight = 2, kTextAlign = 3, kTextMid = 4, kTextFit = 5 };
enum TextVertMode { kTextBase = 0, kTextBottom = 1, kTextVertMid = 2, kTextTop = 3 };
}  // namespace OdDb

class OdDbText : public OdDbEntity {
  ODDB_DECLARE_MEMBERS(OdDbText, "TEXT")
 public:
  ODDB_FLAG(AlignmentPointSet, m_alignmentSet, false)   // DXF 11 present
  ODDB_FIELD_D(int, HorizontalMode, m_hMode, OdDb::kTextLeft)
  ODDB_FIELD_D(int, VerticalMode, m_vMode, OdDb::kTextBase)
  ODDB_FIELD(OdGePoint3d, Position, m_position)         // OCS (DXF 10)
  ODDB_FIELD(OdGePoint3d, AlignmentPoint, m_alignment)  // OCS (DXF 11)
  ODDB_FIELD_D(double, Height, m_height, 0.0)
  ODDB_FIELD_D(double, Rotation, m_rotation, 0.0)
  ODDB_FIELD(OdDbObjectId, TextStyleId, m_styleId)
  ODDB_FIELD(OdString, TextString, m_text)  // with %%-codes, \U+ decoded
  // Rarely set, kept out of line.
  const double& queryWidthFactor() const { return m_rareText.get().widthFactor; }
  void changeWidthFactor(const double& v) { assertWriteEnabled(); m_rareText.set(&RareTextData::widthFactor, v); }
  const double& queryOblique() const { return m_rareText.get().oblique; }
  void changeOblique(const double& v) { assertWriteEnabled(); m_rareText.set(&RareTextData::oblique, v); }
  // 2 mirrored in x, 4 mirrored in y
  const int& queryTextGenerationFlags() const { return m_rareText.get().genFlags; }
  void changeTextGenerationFlags(const int& v) { assertWriteEnabled(); m_rareText.set(&RareTextData::genFlags, v); }
  const double& queryThickness() const { return m_rareText.get().thickness; }
  void changeThickness(const double& v) { assertWriteEnabled(); m_rareText.set(&RareTextData::thickness, v); }
  const OdGeVector3d& queryNormal() const { return m_rareText.get().normal; }
  void changeNormal(const OdGeVector3d& v) { assertWriteEnabled(); m_rareText.set(&RareTextData::normal, v); }

 private:
  struct RareTextData {
    double widthFactor = 1.0, oblique = 0.0, thickness = 0.0;
    OdGeVector3d normal = OdGeVector3d(0, 0, 1);
    int genFlags = 0;
  };
  OdDbRareData<RareTextData> m_rareText;
};

class OdDbMText;
// The attribute data that attribute definitions and attributes share.
class OdDbAttributeBase : public OdDbText {
 public:
  ODDB_FIELD(OdString, Tag, m_tag)
  // DXF 70: 1 invisible, 2 constant, 4 verify, 8 preset.
  ODDB_FIELD_D(int, AttributeFlags, m_attFlags, 0)
  bool testInvisible() const { return (m_attFlags & 1) != 0; }
  bool testConstant() const { return (m_attFlags & 2) != 0; }
  ODDB_FIELD_D(int, FieldLength, m_fieldLength, 0)
  ODDB_FLAG(LockPositionInBlock, m_lockPosition, false)
  // A multiline attribute (R2018): its MTEXT data, kept as an MText entity not in the database.
  ODDB_FIELD(OdSmartPtr<OdDbMText>, MTextAttribute, m_mtext)
  bool isMTextAttribute() const { return !m_mtext.isNull(); }
};

class OdDbAttributeDefinition : public OdDbAttributeBase {
  ODDB_DECLARE_MEMBERS(OdDbAttributeDefinition, "ATTDEF")
 public:
  ODDB_FIELD(OdString, Prompt, m_prompt)
};

class OdDbAttribute : public OdDbAttributeBase {
  ODDB_DECLARE_MEMBERS(OdDbAttribute, "ATTRIB")
};

namespace OdDb {
enum AttachmentPoint {
  kTopLeft = 1, kTopCenter = 2, kTopRight = 3, kMiddleLeft = 4, kMiddleCenter = 5, kMiddleRight = 6,
  kBottomLeft = 7, kBottomCenter = 8, kBottomRight = 9
};
}

class OdDbMText : public OdDbEntity {
  ODDB_DECLARE_MEMBERS(OdDbMText, "MTEXT")
 public:
  ODDB_FIELD(OdGePoint3d, Location, m_location)  // world
  ODDB_FIELD_D(OdGeVector3d, Direction, m_direction, OdGeVector3d(1, 0, 0))  // world x axis of the text
  ODDB_FLAG(DirectionSet, m_directionSet, false)  // DXF 11 given (else Rotation applies)
  ODDB_FIELD_D(double, Rotation, m_rotation, 0.0)  // DXF 50
  ODDB_FIELD_D(OdGeVector3d, Normal, m_normal, OdGeVector3d(0, 0, 1))
  ODDB_FIELD_D(double, TextHeight, m_height, 0.0)
  ODDB_FIELD_D(double, Width, m_width, 0.0)        // reference rectangle width, 0 = no wrapping
  ODDB_FIELD_D(double, RectHeight, m_rectHeight, 0.0)  // DXF 46
  ODDB_FIELD_D(int, Attachment, m_attachment, OdDb::kTopLeft)
  ODDB_FIELD_D(int, FlowDirection, m_flowDirection, 1)  // DXF 72: 1 left to right, 3 top to bottom, 5 by style
  ODDB_FIELD(OdString, Contents, m_contents)  // with its formatting codes, \U+ decoded
  ODDB_FIELD(OdDbObjectId, TextStyleId, m_styleId)
  ODDB_FIELD_D(int, LineSpacingStyle, m_spacingStyle, 1)  // 1 at least, 2 exact
  ODDB_FIELD_D(double, LineSpacingFactor, m_spacingFactor, 1.0)
  ODDB_FIELD_D(int, BackgroundFlags, m_bgFlags, 0)  // DXF 90: 1 fill, 2 use background colour
  ODDB_FIELD_D(double, BackgroundScaleFactor, m_bgScale, 1.5)
  ODDB_FIELD(OdCmColor, BackgroundFillColor, m_bgColor)
  ODDB_FIELD_D(int, BackgroundTransparency, m_bgTransparency, 0)
  ODDB_FIELD_D(double, ActualHeight, m_actualHeight, 0.0)  // DXF 43, as stored
  ODDB_FIELD_D(double, ActualWidth, m_actualWidth, 0.0)    // DXF 42, as stored
  // Columns (DXF 75..79, 48, 49, 50 list).
  ODDB_FIELD_D(int, ColumnType, m_columnType, 0)
  ODDB_FIELD_D(double, ColumnWidth, m_columnWidth, 0.0)
  ODDB_FIELD_D(double, ColumnGutter, m_columnGutter, 0.0)
  ODDB_LIST(std::vector<double>, ColumnHeights, m_columnHeights)
};

class OdDbShape : public OdDbEntity {
  ODDB_DECLARE_MEMBERS(OdDbShape, "SHAPE")
 public:
  ODDB_FIELD(OdGePoint3d, Position, m_position)  // OCS
  ODDB_FIELD_D(double, Size, m_size, 1.0)
  ODDB_FIELD(OdString, Name, m_name)  // DXF 2
  ODDB_FIELD_D(int, ShapeNumber, m_number, 0)  // DWG stores the number
  ODDB_FIELD(OdDbObjectId, StyleId, m_styleId)  // the shape file's text style
  ODDB_FIELD_D(double, Rotation, m_rotation, 0.0)
  ODDB_FIELD_D(double, WidthFactor, m_widthFactor, 1.0)
  ODDB_FIELD_D(double, Oblique, m_oblique, 0.0)
  ODDB_FIELD_D(double, Thickness, m_thickness, 0.0)
  ODDB_FIELD_D(OdGeVector3d, Normal, m_normal, OdGeVector3d(0, 0, 1))
};

// ---------------------------------------------------------------------------
// Block references.

class OdDbBlockReference : public OdDbEntity {
  ODDB_DECLARE_MEMBERS(OdDbBlockReference, "INSERT")
 public:
  ODDB_FIELD(OdDbObjectId, BlockTableRecord, m_blockId)
  OdDbObjectId queryBlockTableRecordId() const { return m_blockId; }
  ODDB_FIELD(OdGePoint3d, Position, m_position)  // OCS
  ODDB_FIELD_D(OdGeVector3d, ScaleFactors, m_scale, OdGeVector3d(1, 1, 1))
  ODDB_FIELD_D(double, Rotation, m_rotation, 0.0)
  ODDB_FIELD_D(OdGeVector3d, Normal, m_normal, OdGeVector3d(0, 0, 1))
  // Attributes (owned by this entity) and the SEQEND that closes them.
  ODDB_LIST(std::vector<OdDbObjectId>, AttributeIds, m_attributeIds)
  ODDB_FIELD(OdDbObjectId, SequenceEndId, m_seqEndId)
  void dbDropUnreadIds() override { std::erase_if(m_attributeIds, [](const OdDbObjectId& id) { return !id.isResident(); }); }
  // Block to world: position, rotation, scale, OCS, and minus the block's origin.
  OdGeMatrix3d queryBlockTransform() const;
};

class OdDbMInsertBlock : public OdDbBlockReference {
  ODDB_DECLARE_MEMBERS(OdDbMInsertBlock, "INSERT")
 public:
  ODDB_FIELD_D(int, Columns, m_columns, 1)
  ODDB_FIELD_D(int, Rows, m_rows, 1)
  ODDB_FIELD_D(double, ColumnSpacing, m_colSpacing, 0.0)
  ODDB_FIELD_D(double, RowSpacing, m_rowSpacing, 0.0)
};

// A table draws through its anonymous block; its cells are kept for writing it again.
class OdDbTable : public OdDbBlockReference {
  ODDB_DECLARE_MEMBERS(OdDbTable, "ACAD_TABLE")
 public:
  ODDB_FIELD(OdDbObjectId, TableStyleId, m_styleId)
  ODDB_FIELD_D(int, NumRows, m_rows, 0)
  ODDB_FIELD_D(int, NumColumns, m_columns, 0)
  ODDB_LIST(std::vector<double>, RowHeights, m_rowHeights)
  ODDB_LIST(std::vector<double>, ColumnWidths, m_columnWidths)
  ODDB_FIELD_D(OdGeVector3d, HorizontalDirection, m_direction, OdGeVector3d(1, 0, 0))
  // DXF 90: 2|4 has a block, 0x10 flows down (set in every real file), 0x20 no title.
  ODDB_FIELD_D(int, TableFlags, m_tableFlags, 0x16)
  // The cells row by row, and the table's overrides; CellsKnown when they were read.
  ODDB_LIST(std::vector<OdDbTableCell>, Cells, m_cells)
  ODDB_FIELD(OdDbTableOverrides, Overrides, m_overrides)
  ODDB_FLAG(CellsKnown, m_cellsKnown, false)
  ODDB_LIST(OdResBufArray, TableData, m_data)  // the remaining pairs as read
  // The DWG object as read, written back unchanged in its own version.
  ODDB_LIST(std::vector<std::uint8_t>, RawData, m_rawData)
  ODDB_FIELD_D(std::int64_t, RawDataBits, m_rawBits, 0)
};

// ---------------------------------------------------------------------------
// Dimensions: the common data, then one class per kind. Every kind draws through
// its anonymous block (BlockId).

namespace OdDb {
enum DimType { kDimRotated = 0, kDimAligned = 1, kDimAngular = 2, kDimDiameter = 3, kDimRadius = 4, kDimAngular3Point = 5, kDimOrdinate = 6 };
}

class OdDbDimension : public OdDbEntity {
 public:
  const char* dxfName() const override { return "DIMENSION"; }
  ODDB_FIELD(OdDbObjectId, BlockId, m_blockId)  // DXF 2
  ODDB_FIELD(OdDbObjectId, DimensionStyle, m_styleId)  // DXF 3
  ODDB_FIELD(OdGePoint3d, DefinitionPoint, m_defPoint)  // DXF 10, world
  ODDB_FIELD(OdGePoint3d, TextPosition, m_textPosition)  // DXF 11, OCS
  ODDB_FIELD(OdGePoint3d, CloneInsertionPoint, m_insPoint)  // DXF 12
  // DXF 70 as stored: kind in the low bits, 32 block used by this dimension only,
  // 64 ordinate of type X, 128 user-positioned text.
  ODDB_FIELD_D(int, DimTypeFlags, m_typeFlags, 0)
  int queryDimType() const { return m_typeFlags & 7; }
  ODDB_FIELD_D(int, TextAttachment, m_attachment, OdDb::kMiddleCenter)  // DXF 71
  ODDB_FIELD_D(int, TextLineSpacingStyle, m_spacingStyle, 1)  // DXF 72
  ODDB_FIELD_D(double, TextLineSpacingFactor, m_spacingFactor, 1.0)  // DXF 41
  ODDB_FIELD_D(double, Measurement, m_measurement, 0.0)  // DXF 42, as stored (negative: not computed)
  ODDB_FIELD(OdString, DimensionText, m_text)  // DXF 1: "" measured, "<>" with the measurement, " " none
  ODDB_FIELD_D(double, TextRotation, m_textRotation, 0.0)  // DXF 53
  ODDB_FIELD_D(double, HorizontalRotation, m_horizRotation, 0.0)  // DXF 51
  ODDB_FIELD_D(OdGeVector3d, Normal, m_normal, OdGeVector3d(0, 0, 1))
  ODDB_FIELD_D(int, ClassVersion, m_version, 0)  // DXF 280
  ODDB_FLAG(Flipped1, m_flip1, false)  // arrow flips (DWG R2007+)
  ODDB_FLAG(Flipped2, m_flip2, false)
};
using OdDbDimensionPtr = OdSmartPtr<OdDbDimension>;

class OdDbAlignedDimension : public OdDbDimension {
  ODDB_DECLARE_BASE(OdDbAlignedDimension)
 public:
  ODDB_FIELD(OdGePoint3d, XLine1Point, m_xLine1)  // DXF 13
  ODDB_FIELD(OdGePoint3d, XLine2Point, m_xLine2)  // DXF 14
  OdGePoint3d queryDimLinePoint() const { return queryDefinitionPoint(); }
  ODDB_FIELD_D(double, Oblique, m_oblique, 0.0)  // DXF 52
};
class OdDbRotatedDimension : public OdDbDimension {
  ODDB_DECLARE_BASE(OdDbRotatedDimension)
 public:
  ODDB_FIELD(OdGePoint3d, XLine1Point, m_xLine1)
  ODDB_FIELD(OdGePoint3d, XLine2Point, m_xLine2)
  OdGePoint3d queryDimLinePoint() const { return queryDefinitionPoint(); }
  ODDB_FIELD_D(double, Oblique, m_oblique, 0.0)
  ODDB_FIELD_D(double, Rotation, m_rotation, 0.0)  // DXF 50
};
class OdDb2LineAngularDimension : public OdDbDimension {
  ODDB_DECLARE_BASE(OdDb2LineAngularDimension)
 public:
  ODDB_FIELD(OdGePoint3d, XLine1Start, m_p13)  // DXF 13
  ODDB_FIELD(OdGePoint3d, XLine1End, m_p14)    // DXF 14
  ODDB_FIELD(OdGePoint3d, XLine2Start, m_p15)  // DXF 15
  OdGePoint3d queryXLine2End() const { return queryDefinitionPoint(); }  // DXF 10
  ODDB_FIELD(OdGePoint3d, ArcPoint, m_p16)  // DXF 16, OCS
};
class OdDb3PointAngularDimension : public OdDbDimension {
  ODDB_DECLARE_BASE(OdDb3PointAngularDimension)
 public:
  ODDB_FIELD(OdGePoint3d, XLine1Point, m_p13)
  ODDB_FIELD(OdGePoint3d, XLine2Point, m_p14)
  ODDB_FIELD(OdGePoint3d, CenterPoint, m_p15)
  OdGePoint3d queryArcPoint() const { return queryDefinitionPoint(); }
};
class OdDbRadialDimension : public OdDbDimension {
  ODDB_DECLARE_BASE(OdDbRadialDimension)
 public:
  OdGePoint3d queryCenter() const { return queryDefinitionPoint(); }
  ODDB_FIELD(OdGePoint3d, ChordPoint, m_p15)  // DXF 15
  ODDB_FIELD_D(double, LeaderLength, m_leaderLength, 0.0)  // DXF 40
};
class OdDbDiametricDimension : public OdDbDimension {
  ODDB_DECLARE_BASE(OdDbDiametricDimension)
 public:
  ODDB_FIELD(OdGePoint3d, ChordPoint, m_p15)
  ODDB_FIELD_D(double, LeaderLength, m_leaderLength, 0.0)
};
class OdDbOrdinateDimension : public OdDbDimension {
  ODDB_DECLARE_BASE(OdDbOrdinateDimension)
 public:
  OdGePoint3d queryOrigin() const { return queryDefinitionPoint(); }
  ODDB_FIELD(OdGePoint3d, DefiningPoint, m_p13)  // DXF 13
  ODDB_FIELD(OdGePoint3d, LeaderEndPoint, m_p14)  // DXF 14
  bool testUsingXAxis() const { return (queryDimTypeFlags() & 64) != 0; }
};
class OdDbArcDimension : public OdDbDimension {
  ODDB_DECLARE_BASE(OdDbArcDimension)
 public:
  const char* dxfName() const override { return "ARC_DIMENSION"; }
  ODDB_FIELD(OdGePoint3d, XLine1Point, m_p13)
  ODDB_FIELD(OdGePoint3d, XLine2Point, m_p14)
  ODDB_FIELD(OdGePoint3d, CenterPoint, m_p15)
  ODDB_FIELD(OdGePoint3d, Leader1Point, m_p16)
  ODDB_FIELD(OdGePoint3d, Leader2Point, m_p17)
  ODDB_FIELD_D(double, ArcStartParam, m_start, 0.0)
  ODDB_FIELD_D(double, ArcEndParam, m_end, 0.0)
  ODDB_FLAG(Partial, m_partial, false)
  ODDB_FLAG(HasLeader, m_hasLeader, false)
  ODDB_FIELD_D(int, ArcSymbolType, m_symbol, 0)
};
class OdDbRadialDimensionLarge : public OdDbDimension {
  ODDB_DECLARE_BASE(OdDbRadialDimensionLarge)
 public:
  const char* dxfName() const override { return "LARGE_RADIAL_DIMENSION"; }
  OdGePoint3d queryCenter() const { return queryDefinitionPoint(); }
  ODDB_FIELD(OdGePoint3d, ChordPoint, m_p13)
  ODDB_FIELD(OdGePoint3d, OverrideCenter, m_p14)
  ODDB_FIELD(OdGePoint3d, JogPoint, m_p15)
  ODDB_FIELD_D(double, JogAngle, m_jogAngle, 0.0)
};

// ---------------------------------------------------------------------------

class OdDbLeader : public OdDbCurve {
  ODDB_DECLARE_MEMBERS(OdDbLeader, "LEADER")
 public:
  ODDB_LIST(std::vector<OdGePoint3d>, Vertices, m_vertices)  // world
  ODDB_FIELD(OdDbObjectId, DimensionStyle, m_styleId)
  ODDB_FLAG(HasArrowHead, m_arrow, true)   // DXF 71
  ODDB_FLAG(Splined, m_splined, false)     // DXF 72
  ODDB_FIELD_D(int, AnnotationType, m_annoType, 3)  // DXF 73: 0 text, 1 tolerance, 2 block, 3 none
  ODDB_FLAG(HookLineOnXDir, m_hookDir, true)  // DXF 74
  ODDB_FLAG(HasHookLine, m_hookLine, false)   // DXF 75
  ODDB_FIELD_D(double, TextHeight, m_textHeight, 0.0)  // DXF 40
  ODDB_FIELD_D(double, TextWidth, m_textWidth, 0.0)    // DXF 41
  ODDB_FIELD(OdCmColor, DimClrd, m_dimclrd)            // DXF 77
  // Kept as DWG files store them: the arrowhead type, DIMASZ and DIMGAP when the leader was
  // made (R13/R14 only), and the unnamed bits and number beside them.
  ODDB_FIELD_D(int, StoredArrowType, m_storedArrowType, 0)
  ODDB_FIELD_D(double, StoredArrowSize, m_storedArrowSize, 0.18)
  ODDB_FIELD_D(double, StoredGap, m_storedGap, 0.09)
  ODDB_FIELD_D(int, StoredBits, m_storedBits, 0)
  ODDB_FIELD_D(int, StoredNumber, m_storedNumber, 0)
  ODDB_FIELD(OdDbObjectId, AnnotationId, m_annotation)  // DXF 340
  ODDB_FIELD_D(OdGeVector3d, Normal, m_normal, OdGeVector3d(0, 0, 1))
  ODDB_FIELD_D(OdGeVector3d, HorizontalDirection, m_horizDir, OdGeVector3d(1, 0, 0))  // DXF 211
  ODDB_FIELD(OdGeVector3d, BlockOffset, m_blockOffset)       // DXF 212
  ODDB_FIELD(OdGeVector3d, AnnotationOffset, m_annoOffset)   // DXF 213
};

class OdDbFcf : public OdDbEntity {
  ODDB_DECLARE_MEMBERS(OdDbFcf, "TOLERANCE")
 public:
  ODDB_FIELD(OdDbObjectId, DimensionStyle, m_styleId)
  ODDB_FIELD(OdGePoint3d, Location, m_location)  // world
  ODDB_FIELD_D(OdGeVector3d, Direction, m_direction, OdGeVector3d(1, 0, 0))
  ODDB_FIELD_D(OdGeVector3d, Normal, m_normal, OdGeVector3d(0, 0, 1))
  ODDB_FIELD(OdString, Text, m_text)  // with its %%v and {\Fgdt;...} codes
};

struct OdDbMlineVertex {
  OdGePoint3d position;
  OdGeVector3d direction;  // of the segment that starts here
  OdGeVector3d miter;
  // Per element: segment parameters (DXF 41) and area fill parameters (DXF 42).
  std::vector<std::vector<double>> segmentParams;
  std::vector<std::vector<double>> fillParams;
};

class OdDbMline : public OdDbEntity {
  ODDB_DECLARE_MEMBERS(OdDbMline, "MLINE")
 public:
  ODDB_FIELD(OdDbObjectId, StyleId, m_styleId)  // DXF 340
  ODDB_FIELD(OdString, StyleName, m_styleName)  // DXF 2
  ODDB_FIELD_D(double, Scale, m_scale, 1.0)
  ODDB_FIELD_D(int, Justification, m_justification, 0)  // 0 top, 1 zero, 2 bottom
  ODDB_FIELD_D(int, MlineFlags, m_flags, 1)  // DXF 71: 1 has vertices, 2 closed, 4 no start caps, 8 no end caps
  ODDB_FIELD_D(int, NumElements, m_numElements, 0)
  ODDB_FIELD(OdGePoint3d, StartPoint, m_start)
  ODDB_FIELD_D(OdGeVector3d, Normal, m_normal, OdGeVector3d(0, 0, 1))
  ODDB_LIST(std::vector<OdDbMlineVertex>, Vertices, m_vertices)
};

// ---------------------------------------------------------------------------
// Hatches.

class OdDbHatch : public OdDbEntity {
  ODDB_DECLARE_MEMBERS(OdDbHatch, "HATCH")
 public:
  ODDB_FLAG(SolidFill, m_solid, false)  // DXF 70
  ODDB_FLAG(Associative, m_associative, false)  // DXF 71
  ODDB_FLAG(Gradient, m_gradient, false)  // gradient fill (below)
  ODDB_FIELD_D(int, HatchStyle, m_style, OdDbHatchEnum::kNormal)  // DXF 75
  ODDB_FIELD_D(int, PatternType, m_patternType, OdDbHatchEnum::kPreDefined)  // DXF 76
  ODDB_FIELD(OdString, PatternName, m_patternName)
  ODDB_LIST(std::vector<OdDbHatchLoop>, Loops, m_loops)  // OCS
  // The rest is kept out of line: most hatches are solid fills in the world's plane.
  const double& queryElevation() const { return m_rareHatch.get().elevation; }
  void changeElevation(const double& v) { assertWriteEnabled(); m_rareHatch.set(&RareHatchData::elevation, v); }
  const OdGeVector3d& queryNormal() const { return m_rareHatch.get().normal; }
  void changeNormal(const OdGeVector3d& v) { assertWriteEnabled(); m_rareHatch.set(&RareHatchData::normal, v); }
  bool testPatternDouble() const { return m_rareHatch.get().patternDouble; }  // DXF 77
  void changePatternDouble(bool v) { assertWriteEnabled(); m_rareHatch.set(&RareHatchData::patternDouble, v); }
  const double& queryPatternAngle() const { return m_rareHatch.get().patternAngle; }  // DXF 52
  void changePatternAngle(const double& v) { assertWriteEnabled(); m_rareHatch.set(&RareHatchData::patternAngle, v); }
  const double& queryPatternScale() const { return m_rareHatch.get().patternScale; }  // DXF 41
  void changePatternScale(const double& v) { assertWriteEnabled(); m_rareHatch.set(&RareHatchData::patternScale, v); }
  // As stored (scaled, rotated).
  const std::vector<OdDbHatchPatternLine>& queryPatternLines() const { return m_rareHatch.get().patternLines; }
  void changePatternLines(std::vector<OdDbHatchPatternLine> v) { assertWriteEnabled(); m_rareHatch.set(&RareHatchData::patternLines, std::move(v)); }
  std::vector<OdDbHatchPatternLine>& editPatternLines() { assertWriteEnabled(); return m_rareHatch.edit().patternLines; }
  const double& queryPixelSize() const { return m_rareHatch.get().pixelSize; }  // DXF 47
  void changePixelSize(const double& v) { assertWriteEnabled(); m_rareHatch.set(&RareHatchData::pixelSize, v); }
  const std::vector<OdGePoint2d>& querySeedPoints() const { return m_rareHatch.get().seeds; }
  void changeSeedPoints(std::vector<OdGePoint2d> v) { assertWriteEnabled(); m_rareHatch.set(&RareHatchData::seeds, std::move(v)); }
  std::vector<OdGePoint2d>& editSeedPoints() { assertWriteEnabled(); return m_rareHatch.edit().seeds; }
  // Gradient fill (DXF 450..470).
  const OdString& queryGradientName() const { return m_rareHatch.get().gradientName; }
  void changeGradientName(const OdString& v) { assertWriteEnabled(); m_rareHatch.set(&RareHatchData::gradientName, v); }
  const double& queryGradientAngle() const { return m_rareHatch.get().gradientAngle; }
  void changeGradientAngle(const double& v) { assertWriteEnabled(); m_rareHatch.set(&RareHatchData::gradientAngle, v); }
  const double& queryGradientShift() const { return m_rareHatch.get().gradientShift; }
  void changeGradientShift(const double& v) { assertWriteEnabled(); m_rareHatch.set(&RareHatchData::gradientShift, v); }
  bool testGradientOneColor() const { return m_rareHatch.get().oneColor; }
  void changeGradientOneColor(bool v) { assertWriteEnabled(); m_rareHatch.set(&RareHatchData::oneColor, v); }
  const double& queryShadeTintValue() const { return m_rareHatch.get().tint; }
  void changeShadeTintValue(const double& v) { assertWriteEnabled(); m_rareHatch.set(&RareHatchData::tint, v); }
  const std::vector<OdCmColor>& queryGradientColors() const { return m_rareHatch.get().colors; }
  void changeGradientColors(std::vector<OdCmColor> v) { assertWriteEnabled(); m_rareHatch.set(&RareHatchData::colors, std::move(v)); }
  const std::vector<double>& queryGradientValues() const { return m_rareHatch.get().values; }
  void changeGradientValues(std::vector<double> v) { assertWriteEnabled(); m_rareHatch.set(&RareHatchData::values, std::move(v)); }

 private:
  struct RareHatchData {
    double elevation = 0.0;
    OdGeVector3d normal = OdGeVector3d(0, 0, 1);
    bool patternDouble = false, oneColor = false;
    double patternAngle = 0.0, patternScale = 1.0, pixelSize = 0.0;
    std::vector<OdDbHatchPatternLine> patternLines;
    std::vector<OdGePoint2d> seeds;
    OdString gradientName;
    double gradientAngle = 0.0, gradientShift = 0.0, tint = 0.0;
    std::vector<OdCmColor> colors;
    std::vector<double> values;
  };
  OdDbRareData<RareHatchData> m_rareHatch;
};

// ---------------------------------------------------------------------------
// Planar fills and faces.

// What a solid and a trace both are: a filled quadrilateral with a thickness.
class OdDbQuadFill : public OdDbEntity {
 public:
  // Corners 0..3 in the OCS, in the file's order (the third and fourth cross over).
  OdGePoint3d queryPointAt(int i) const { return (i >= 0 && i < 4) ? m_pts[i] : OdGePoint3d(); }
  void changePointAt(int i, const OdGePoint3d& p) { assertWriteEnabled(); if (i >= 0 && i < 4) m_pts[i] = p; }
  ODDB_FIELD_D(double, Thickness, m_thickness, 0.0)
  ODDB_FIELD_D(OdGeVector3d, Normal, m_normal, OdGeVector3d(0, 0, 1))

 private:
  OdGePoint3d m_pts[4];
};

class OdDbSolid : public OdDbQuadFill {
  ODDB_DECLARE_MEMBERS(OdDbSolid, "SOLID")
};

class OdDbTrace : public OdDbQuadFill {
  ODDB_DECLARE_MEMBERS(OdDbTrace, "TRACE")
};

class OdDbFace : public OdDbEntity {
  ODDB_DECLARE_MEMBERS(OdDbFace, "3DFACE")
 public:
  OdGePoint3d queryVertexAt(int i) const { return (i >= 0 && i < 4) ? m_pts[i] : OdGePoint3d(); }
  void changeVertexAt(int i, const OdGePoint3d& p) { assertWriteEnabled(); if (i >= 0 && i < 4) m_pts[i] = p; }
  ODDB_FIELD_D(int, InvisibleEdgeFlags, m_invisible, 0)  // DXF 70: bit i hides edge i
  bool testEdgeVisibleAt(int i) const { return (m_invisible & (1 << i)) == 0; }

 private:
  OdGePoint3d m_pts[4];
};

// A subdivision mesh: the control mesh (drawn at level 0) and its subdivision settings.
class OdDbSubDMesh : public OdDbEntity {
  ODDB_DECLARE_MEMBERS(OdDbSubDMesh, "MESH")
 public:
  ODDB_FIELD_D(int, MeshVersion, m_version, 2)          // DXF 71
  ODDB_FLAG(BlendCrease, m_blendCrease, false)          // DXF 72
  ODDB_FIELD_D(int, SubDivisionLevel, m_level, 0)       // DXF 91
  ODDB_LIST(std::vector<OdGePoint3d>, Vertices, m_vertices)  // DXF 10
  // Each face as its vertex count followed by its vertex indices (DXF 93, then 90s).
  ODDB_LIST(std::vector<std::int32_t>, FaceList, m_faces)
  // Vertex index pairs of the edges (DXF 94, then 90s).
  ODDB_LIST(std::vector<std::int32_t>, EdgeList, m_edges)
  ODDB_LIST(std::vector<double>, Creases, m_creases)    // DXF 95, then 140s
};

// ---------------------------------------------------------------------------
// Paper-space viewports.

class OdDbViewport : public OdDbEntity {
  ODDB_DECLARE_MEMBERS(OdDbViewport, "VIEWPORT")
 public:
  ODDB_FIELD(OdGePoint3d, CenterPoint, m_center)  // paper space
  ODDB_FIELD_D(double, Width, m_width, 0.0)
  ODDB_FIELD_D(double, Height, m_height, 0.0)
  // DXF 69: 1 is the overall paper viewport of its layout; 0 off; -1 on but not active.
  ODDB_FIELD_D(int, Number, m_number, 0)
  ODDB_FIELD(OdGePoint3d, ViewTarget, m_target)
  ODDB_FIELD_D(OdGeVector3d, ViewDirection, m_viewDir, OdGeVector3d(0, 0, 1))
  ODDB_FIELD(OdGePoint2d, ViewCenter, m_viewCenter)  // display coordinates
  ODDB_FIELD_D(double, ViewHeight, m_viewHeight, 1.0)  // model units
  ODDB_FIELD_D(double, TwistAngle, m_twist, 0.0)
  ODDB_FIELD_D(double, LensLength, m_lens, 50.0)
  ODDB_FIELD_D(double, FrontClipDistance, m_front, 0.0)
  ODDB_FIELD_D(double, BackClipDistance, m_back, 0.0)
  ODDB_FIELD(OdGePoint2d, SnapBase, m_snapBase)
  ODDB_FIELD_D(OdGeVector2d, SnapIncrement, m_snapInc, OdGeVector2d(1, 1))
  ODDB_FIELD_D(OdGeVector2d, GridIncrement, m_gridInc, OdGeVector2d(1, 1))
  ODDB_FIELD_D(double, SnapAngle, m_snapAngle, 0.0)
  ODDB_FIELD_D(int, CircleSides, m_circleSides, 1000)
  // DXF 90: 1 perspective, 2 front clip, 4 back clip, 8 UCS follow, 16 front clip not at eye,
  // 32 UCS icon, 64 UCS icon at origin, 128 fast zoom, 256 snap, 512 grid, 1024 isometric snap,
  // 2048 hide plot, 16384 locked (the others as the DXF reference gives them), 65536 clipped by entity,
  // 131072 off (R2007+: viewport on is the absence of this bit and a number other than 0).
  ODDB_FIELD_D(int, StatusFlags, m_status, 0)
  bool testPerspective() const { return (m_status & 1) != 0; }
  bool testLocked() const { return (m_status & 16384) != 0; }
  bool testNonRectClip() const { return (m_status & 65536) != 0; }
  bool testOn() const { return m_number != 0 && (m_status & 131072) == 0; }
  ODDB_FIELD(OdDbObjectId, NonRectClipEntityId, m_clipEntity)  // DXF 340
  ODDB_LIST(std::vector<OdDbObjectId>, FrozenLayers, m_frozenLayers)  // DXF 331
  ODDB_FIELD(OdString, PlotStyleSheet, m_styleSheet)  // DXF 1
  ODDB_FIELD_D(int, RenderMode, m_renderMode, 0)
  ODDB_FLAG(UcsPerViewport, m_ucsPerVp, false)
  ODDB_FLAG(UcsIconVisible, m_ucsIcon, false)
  ODDB_FIELD(OdGePoint3d, UcsOrigin, m_ucsOrigin)
  ODDB_FIELD_D(OdGeVector3d, UcsXAxis, m_ucsX, OdGeVector3d(1, 0, 0))
  ODDB_FIELD_D(OdGeVector3d, UcsYAxis, m_ucsY, OdGeVector3d(0, 1, 0))
  ODDB_FIELD(OdDbObjectId, NamedUcsId, m_namedUcs)
  ODDB_FIELD(OdDbObjectId, BaseUcsId, m_baseUcs)
  ODDB_FIELD_D(int, UcsOrthoType, m_ucsOrtho, 0)
  ODDB_FIELD_D(double, Elevation, m_elevation, 0.0)
  ODDB_FIELD_D(int, ShadePlot, m_shadePlot, 0)  // DXF 170
  ODDB_FIELD(OdDbObjectId, ShadePlotId, m_shadePlotId)
  ODDB_FIELD_D(int, GridMajor, m_gridMajor, 5)
  ODDB_FIELD(OdDbObjectId, BackgroundId, m_background)
  ODDB_FIELD(OdDbObjectId, VisualStyleId, m_visualStyle)
  ODDB_FIELD_D(double, CustomScale, m_customScale, 1.0)  // DXF 73... R2000+: stored scale
  ODDB_FIELD_D(int, StandardScale, m_stdScale, 0)
  // The stored reference point of the view: its target.
  OdGePoint3d queryPoint3d() const { return m_target; }
};
using OdDbViewportPtr = OdSmartPtr<OdDbViewport>;

// ---------------------------------------------------------------------------
// Raster images and wipeouts.

class OdDbRasterImage : public OdDbEntity {
  ODDB_DECLARE_MEMBERS(OdDbRasterImage, "IMAGE")
 public:
  ODDB_FIELD_D(int, ClassVersion, m_version, 0)
  ODDB_FIELD(OdGePoint3d, Origin, m_origin)  // lower-left corner of the bottom-left pixel
  ODDB_FIELD_D(OdGeVector3d, UVector, m_u, OdGeVector3d(1, 0, 0))  // one pixel along a row
  ODDB_FIELD_D(OdGeVector3d, VVector, m_v, OdGeVector3d(0, 1, 0))  // one pixel up a column
  ODDB_FIELD(OdGeVector2d, ImageSize, m_size)  // pixels
  ODDB_FIELD(OdDbObjectId, ImageDefId, m_defId)
  ODDB_FIELD(OdDbObjectId, ReactorId, m_reactorId)
  // DXF 70: 1 show image, 2 show when not aligned, 4 use clip boundary, 8 transparency on.
  ODDB_FIELD_D(int, DisplayOptions, m_display, 1)
  ODDB_FLAG(ClipEnabled, m_clip, false)  // DXF 280
  ODDB_FIELD_D(int, Brightness, m_brightness, 50)
  ODDB_FIELD_D(int, Contrast, m_contrast, 50)
  ODDB_FIELD_D(int, Fade, m_fade, 0)
  ODDB_FIELD_D(int, ClipBoundaryType, m_clipType, 1)  // 1 rectangle, 2 polygon
  ODDB_LIST(std::vector<OdGePoint2d>, ClipBoundary, m_clipPts)  // pixel coordinates
  ODDB_FLAG(ClipInverted, m_clipInverted, false)  // DXF 290
};

class OdDbWipeout : public OdDbRasterImage {
  ODDB_DECLARE_MEMBERS(OdDbWipeout, "WIPEOUT")
};

class OdDbOle2Frame : public OdDbEntity {
  ODDB_DECLARE_MEMBERS(OdDbOle2Frame, "OLE2FRAME")
 public:
  ODDB_FIELD_D(int, OleVersion, m_version, 2)
  ODDB_FIELD(OdString, Description, m_description)  // DXF 3
  ODDB_FIELD_D(int, OleObjectType, m_type, 2)        // DXF 71: 1 link, 2 embedded, 3 static
  ODDB_FIELD_D(int, TileModeDescriptor, m_tileMode, 0)  // DXF 72: 0 model space, 1 paper space
  ODDB_FIELD(OdGePoint3d, UpperLeft, m_upperLeft)
  ODDB_FIELD(OdGePoint3d, LowerRight, m_lowerRight)
  ODDB_LIST(std::vector<std::uint8_t>, Data, m_data)  // DXF 310
};

// ---------------------------------------------------------------------------
// Modeler geometry: the ACIS data is kept as read.

class OdDbModelerGeometry : public OdDbEntity {
 public:
  ODDB_FIELD_D(int, ModelerVersion, m_version, 1)
  // SAT text lines (decoded from the DXF 1/3 groups), or SAB bytes (DWG 2013+, ACDSDATA).
  ODDB_LIST(std::vector<OdAnsiString>, SatLines, m_sat)
  ODDB_LIST(std::vector<std::uint8_t>, SabData, m_sab)
  ODDB_FIELD(OdString, Uid, m_uid)  // DXF 2 (ACDSDATA key)
  ODDB_FIELD(OdDbObjectId, HistoryId, m_history)
};
class OdDbRegion : public OdDbModelerGeometry {
  ODDB_DECLARE_MEMBERS(OdDbRegion, "REGION")
};
class OdDb3dSolid : public OdDbModelerGeometry {
  ODDB_DECLARE_MEMBERS(OdDb3dSolid, "3DSOLID")
};
class OdDbBody : public OdDbModelerGeometry {
  ODDB_DECLARE_MEMBERS(OdDbBody, "BODY")
};

// ---------------------------------------------------------------------------
// Multileaders: the drawn data of the context, the rest kept as read.

struct OdDbMLeaderLine {
  std::vector<OdGePoint3d> vertices;
  int index = 0;
};
struct OdDbMLeaderRoot {
  OdGePoint3d connectionPoint;  // DXF 10 in LEADER{
  OdGeVector3d direction{1, 0, 0};  // DXF 11
  double doglegLength = 0;      // DXF 40
  bool hasDogleg = true;
  std::vector<OdDbMLeaderLine> lines;
  int index = 0;
};

class OdDbMLeader : public OdDbEntity {
  ODDB_DECLARE_MEMBERS(OdDbMLeader, "MULTILEADER")
 public:
  ODDB_FIELD(OdDbObjectId, MLeaderStyleId, m_styleId)  // DXF 340
  ODDB_FIELD_D(int, ContentType, m_contentType, 2)    // DXF 172: 0 none, 1 block, 2 mtext, 3 tolerance
  ODDB_FIELD_D(int, LeaderLineType, m_lineType, 1)    // DXF 170: 0 invisible, 1 straight, 2 spline
  ODDB_FIELD(OdCmColor, LeaderLineColor, m_lineColor)
  ODDB_FIELD(OdDbObjectId, LeaderLineTypeId, m_lineTypeId)
  ODDB_FIELD_D(int, LeaderLineWeight, m_lineWeight, OdDb::kLnWtByBlock)
  ODDB_FIELD(OdDbObjectId, ArrowSymbolId, m_arrowId)
  ODDB_FIELD_D(double, ArrowSize, m_arrowSize, 0.18)
  ODDB_FIELD_D(double, LandingGap, m_landingGap, 0.09)
  ODDB_FIELD_D(double, DoglegLength, m_doglegLength, 0.36)
  ODDB_FLAG(EnableLanding, m_landing, true)
  ODDB_FLAG(EnableDogleg, m_dogleg, true)
  ODDB_FIELD_D(double, Scale, m_scale, 1.0)  // overall scale (DXF 40 of the context)
  ODDB_LIST(std::vector<OdDbMLeaderRoot>, Leaders, m_leaders)
  // Text content.
  ODDB_FIELD(OdString, TextContents, m_text)
  ODDB_FIELD(OdGePoint3d, TextLocation, m_textLocation)
  ODDB_FIELD_D(OdGeVector3d, TextDirection, m_textDirection, OdGeVector3d(1, 0, 0))
  ODDB_FIELD_D(double, TextRotation, m_textRotation, 0.0)
  ODDB_FIELD_D(double, TextHeight, m_textHeight, 0.18)
  ODDB_FIELD_D(double, TextWidth, m_textWidth, 0.0)
  ODDB_FIELD(OdDbObjectId, TextStyleId, m_textStyle)
  ODDB_FIELD(OdCmColor, TextColor, m_textColor)
  ODDB_FIELD_D(int, TextAttachment, m_textAttachment, OdDb::kTopLeft)
  ODDB_FIELD_D(double, TextLineSpacingFactor, m_textSpacing, 1.0)
  ODDB_FLAG(EnableFrameText, m_textFrame, false)  // DXF 292: a frame around the text
  // Block content.
  ODDB_FIELD(OdDbObjectId, BlockContentId, m_blockId)
  ODDB_FIELD(OdGePoint3d, BlockPosition, m_blockPosition)
  ODDB_FIELD_D(OdGeVector3d, BlockScale, m_blockScale, OdGeVector3d(1, 1, 1))
  ODDB_FIELD_D(double, BlockRotation, m_blockRotation, 0.0)
  ODDB_FIELD(OdCmColor, BlockColor, m_blockColor)
  ODDB_FIELD_D(OdGeVector3d, Normal, m_normal, OdGeVector3d(0, 0, 1))
  // Which of the properties above override the style's (DXF 90), and how text attaches
  // to the leaders.
  ODDB_FIELD_D(int, PropertyOverrideFlags, m_overrides, 0)
  ODDB_FIELD_D(int, TextLeftAttachment, m_leftAttach, 1)      // DXF 173
  ODDB_FIELD_D(int, TextRightAttachment, m_rightAttach, 1)    // DXF 95
  ODDB_FIELD_D(int, TextAngleType, m_angleType, 1)            // DXF 174
  ODDB_FIELD_D(int, TextAttachmentDirection, m_attachDir, 0)  // DXF 271: 0 horizontal, 1 vertical
  ODDB_FIELD_D(int, TextTopAttachment, m_topAttach, 9)        // DXF 273
  ODDB_FIELD_D(int, TextBottomAttachment, m_bottomAttach, 9)  // DXF 272
  ODDB_FIELD_D(int, BlockConnectionType, m_blockConnection, 0)  // DXF 176
  ODDB_FLAG(Annotative, m_annotative, false)                  // DXF 293
  // Kept as DWG files store them, written back as read: the context's content base point and
  // plane, the text's flow, background scale and word break, and the colours the entity
  // keeps beside the context's (when it has its own).
  ODDB_FIELD(OdGePoint3d, StoredContentBase, m_storedBase)
  ODDB_FIELD(OdGePoint3d, StoredPlaneOrigin, m_storedPlaneOrigin)
  ODDB_FIELD_D(OdGeVector3d, StoredPlaneXDirection, m_storedPlaneX, OdGeVector3d(1, 0, 0))
  ODDB_FIELD_D(OdGeVector3d, StoredPlaneYDirection, m_storedPlaneY, OdGeVector3d(0, 1, 0))
  ODDB_FLAG(StoredNormalReversed, m_storedNormalReversed, false)
  ODDB_FIELD_D(int, StoredTextFlow, m_storedFlow, 1)
  ODDB_FIELD_D(double, StoredBackgroundScale, m_storedFillScale, 1.5)
  ODDB_FLAG(StoredWordBreak, m_storedWordBreak, true)
  ODDB_FIELD_D(int, StoredAlignType, m_storedAlign, 0)
  ODDB_FIELD_D(int, StoredTextAlignment, m_storedTextAlignment, 0)
  ODDB_FIELD(OdCmColor, StoredFillColor, m_storedFill)
  ODDB_FIELD_D(int, StoredFillTransparency, m_storedFillTransparency, 0)
  ODDB_FLAG(StoredFillOn, m_storedFillOn, false)
  ODDB_FLAG(StoredMask, m_storedMask, false)
  ODDB_FLAG(HasOwnColors, m_hasOwnColors, false)
  ODDB_FIELD(OdCmColor, OwnTextColor, m_ownTextColor)
  ODDB_FIELD(OdCmColor, OwnBlockColor, m_ownBlockColor)
  ODDB_LIST(OdResBufArray, RawData, m_raw)  // everything as read, for what is not modelled above
};

// ---------------------------------------------------------------------------
// Proxies and entities of unknown classes.

class OdDbProxyEntity : public OdDbEntity {
  ODDB_DECLARE_MEMBERS(OdDbProxyEntity, "ACAD_PROXY_ENTITY")
 public:
  ODDB_FIELD_D(int, ProxyClassId, m_classId, 498)        // DXF 90
  ODDB_FIELD_D(int, ApplicationClassId, m_appClassId, 500)  // DXF 91
  ODDB_FIELD(OdString, OriginalClassName, m_originalClass)
  ODDB_FIELD_D(std::int64_t, DataBits, m_dataBits, 0)
  ODDB_LIST(std::vector<std::uint8_t>, Data, m_data)  // DXF 310 after the graphics
  ODDB_LIST(std::vector<OdDbObjectId>, ObjectIds, m_objectIds)  // DXF 330..360
  // The DWG object as read, written back unchanged in its own version.
  ODDB_LIST(std::vector<std::uint8_t>, RawData, m_rawData)
  ODDB_FIELD_D(std::int64_t, RawDataBits, m_rawBits, 0)
};

class OdDbUnknownEntity : public OdDbEntity {
  ODDB_DECLARE_BASE(OdDbUnknownEntity)
 public:
  const char* dxfName() const override { return m_dxfNameUtf8.c_str(); }
  OdString queryDxfName() const override { return OdString::fromUtf8(m_dxfNameUtf8); }
  void changeDxfName(const OdString& name) { assertWriteEnabled(); m_dxfNameUtf8 = name.toUtf8(); }
  ODDB_FIELD(OdString, ClassName, m_className)
  ODDB_LIST(OdResBufArray, DxfData, m_dxfData)
  ODDB_LIST(std::vector<std::uint8_t>, RawData, m_rawData)
  ODDB_FIELD_D(std::int64_t, RawDataBits, m_rawBits, 0)

 private:
  std::string m_dxfNameUtf8;
};
