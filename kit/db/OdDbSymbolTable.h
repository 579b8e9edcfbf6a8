#pragma once
// Symbol tables and their records: blocks, layers, linetypes, text styles,
// views, viewports, UCS, dimension styles, registered applications.
#include <map>
#include <vector>

#include "OdDbNameIndex.h"
#include "OdDbObject.h"

class OdDbSymbolTableRecord;
class OdDbSymbolTableIterator;
using OdDbSymbolTableIteratorPtr = OdSmartPtr<OdDbSymbolTableIterator>;

// A table: its records in table order (the order they were read or added).
class OdDbSymbolTable : public OdDbObject {
 public:
  const char* isA() const override { return "OdDbSymbolTable"; }
  // The record of that name (case ignored), erased ones only when asked; null when none.
  OdDbObjectId queryRecordId(const OdString& name, bool getErased = false) const;
  OdDbObjectId getAt(const OdString& name) const { return queryRecordId(name); }
  bool has(const OdString& name) const { return !queryRecordId(name).isNull(); }
  // Adds a record that is not yet in the database: gives it a handle, makes this
  // table its owner. Raises eDuplicateKey when a record of that name exists.
  OdDbObjectId add(const OdSmartPtr<OdDbSymbolTableRecord>& record);
  // For readers: appends the id of a record already in the database (no name check).
  void appendRecordId(const OdDbObjectId& id) { assertWriteEnabled(); m_records.push_back(id); }
  const std::vector<OdDbObjectId>& queryRecordIds() const { return m_records; }
  // Readers and the database: the ids to change in place (the name index is rebuilt).
  std::vector<OdDbObjectId>& dbRecordIds() {
    m_index.invalidate();
    return m_records;
  }
  void dbDropUnreadIds() override {
    std::erase_if(m_records, [](const OdDbObjectId& id) { return !id.isResident(); });
    m_index.invalidate();
  }
  // A record this table has indexed changed its name (the record calls it).
  void dbRecordRenamed(const OdDbSymbolTableRecord& record, const OdString& oldName);
  void dbInvalidateIndex() { m_index.invalidate(); }
  OdDbSymbolTableIteratorPtr createRecordIterator(bool atBeginning = true, bool skipErased = true) const;

 private:
  OdDbSymbolTableRecord* recordAt(std::size_t pos) const;
  void updateIndex() const;
  std::vector<OdDbObjectId> m_records;
  mutable OdDbNameIndex m_index;
};
using OdDbSymbolTablePtr = OdSmartPtr<OdDbSymbolTable>;

class OdDbSymbolTableIterator : public OdRxObject {
 public:
  OdDbSymbolTableIterator(std::vector<OdDbObjectId> ids, bool atBeginning, bool skipErased);
  void rewind() { m_pos = 0; skip(); }
  void start(bool atBeginning = true, bool skipErased = true);
  bool isAtEnd() const { return m_pos >= m_ids.size(); }
  bool done() const { return isAtEnd(); }
  void advance() { if (m_pos < m_ids.size()) { ++m_pos; skip(); } }
  void step() { advance(); }
  OdDbObjectId currentRecordId() const { return isAtEnd() ? OdDbObjectId() : m_ids[m_pos]; }
  // Opens the current record; raises eInvalidIndex at the end.
  OdSmartPtr<OdDbSymbolTableRecord> openRecord(OdDb::OpenMode mode = OdDb::kForRead) const;

 private:
  void skip();
  std::vector<OdDbObjectId> m_ids;
  std::size_t m_pos = 0;
  bool m_skipErased = true;
};

class OdDbSymbolTableRecord : public OdDbObject {
 public:
  const char* isA() const override { return "OdDbSymbolTableRecord"; }
  const OdString& queryName() const { return m_name; }
  OdString getName() const { return m_name; }
  void changeName(const OdString& name);
  // DXF group 70 bits other than the record's own: 16 xref dependent, 32 xref resolved, 64 referenced.
  ODDB_FIELD_D(int, Flags, m_flags, 0)
  ODDB_FIELD(OdDbObjectId, XrefBlockId, m_xrefBlockId)
  // The table whose name index holds this record (set by the table).
  void dbSetIndexedBy(OdDbStub* table) const { m_indexedBy.table = table; }

 protected:
  void dbSnapshotRestored() override;

 private:
  OdDbSymbolTable* indexingTable() const;
  OdString m_name;
  // Not copied: a snapshot is in no index, and a restored record stays in its table's.
  struct IndexLink {
    IndexLink() = default;
    IndexLink(const IndexLink&) {}
    IndexLink& operator=(const IndexLink&) { return *this; }
    OdDbStub* table = nullptr;
  };
  mutable IndexLink m_indexedBy;
};
using OdDbSymbolTableRecordPtr = OdSmartPtr<OdDbSymbolTableRecord>;

// ---------------------------------------------------------------------------
// Block table and records.

class OdDbBlockTable : public OdDbSymbolTable {
  ODDB_DECLARE_MEMBERS(OdDbBlockTable, "TABLE")
};

// The BLOCK and ENDBLK objects that open and close a block's entities in a file.
class OdDbBlockBegin : public OdDbObject {
  ODDB_DECLARE_MEMBERS(OdDbBlockBegin, "BLOCK")
 public:
  ODDB_FIELD(OdDbObjectId, LayerId, m_layerId)  // the layer the file gives the BLOCK line
  ODDB_FLAG(PaperSpace, m_paper, false)
  // The name a DWG file gives the BLOCK line: an anonymous block's number, or the true
  // name of a dynamic block's anonymous copy; empty when the block is not from a DWG.
  ODDB_FIELD(OdString, Name, m_name)
};
class OdDbBlockEnd : public OdDbObject {
  ODDB_DECLARE_MEMBERS(OdDbBlockEnd, "ENDBLK")
 public:
  ODDB_FIELD(OdDbObjectId, LayerId, m_layerId)
  ODDB_FLAG(PaperSpace, m_paper, false)
};

class OdDbBlockTableRecord : public OdDbSymbolTableRecord {
  ODDB_DECLARE_MEMBERS(OdDbBlockTableRecord, "BLOCK_RECORD")
 public:
  ODDB_FIELD(OdGePoint3d, Origin, m_origin)
  ODDB_FIELD(OdString, Comments, m_comments)  // description (DXF group 4)
  ODDB_FIELD(OdString, PathName, m_pathName)  // xref path (DXF group 1)
  // DXF group 70 of the BLOCK: 1 anonymous, 2 has attribute definitions, 4 xref, 8 xref overlay,
  // 16 externally dependent, 32 resolved xref, 64 referenced xref.
  ODDB_FIELD_D(int, BlockFlags, m_blockFlags, 0)
  bool testAnonymous() const { return (m_blockFlags & 1) != 0 || (!queryName().isEmpty() && queryName()[0] == u'*' && !testLayout()); }
  bool testLayout() const { return !m_layoutId.isNull(); }
  ODDB_FIELD(OdDbObjectId, LayoutId, m_layoutId)
  OdDbObjectId getLayoutId() const { return m_layoutId; }
  ODDB_FIELD_D(int, BlockInsertUnits, m_insUnits, 0)  // DXF group 70 of BLOCK_RECORD
  ODDB_FLAG(Explodable, m_explodable, true)
  ODDB_FLAG(BlockScaling, m_scaling, false)  // true: uniform scaling only
  ODDB_LIST(std::vector<std::uint8_t>, PreviewIcon, m_preview)  // DXF group 310
  ODDB_FIELD(OdDbObjectId, BlockBeginId, m_beginId)
  ODDB_FIELD(OdDbObjectId, BlockEndId, m_endId)
  // Block references of this block (DXF group 331 of BLOCK_RECORD / DWG inserts list).
  ODDB_LIST(std::vector<OdDbObjectId>, InsertIds, m_insertIds)

  // The entities owned by the block, in drawing order as read.
  const std::vector<OdDbObjectId>& queryEntityIds() const { return m_entities; }
  // For readers: appends the id of an entity already in the database whose owner is this block.
  void appendEntityId(const OdDbObjectId& id) { assertWriteEnabled(); m_entities.push_back(id); }
  // Adds an entity not yet in the database: a new handle, this block as owner, appended.
  OdDbObjectId appendOdDbEntity(const OdSmartPtr<class OdDbEntity>& entity);
  void dbDropUnreadIds() override { std::erase_if(m_entities, [](const OdDbObjectId& id) { return !id.isResident(); }); }

 private:
  std::vector<OdDbObjectId> m_entities;
};
using OdDbBlockTableRecordPtr = OdSmartPtr<OdDbBlockTableRecord>;

// ---------------------------------------------------------------------------
// Layers.

class OdDbLayerTable : public OdDbSymbolTable {
  ODDB_DECLARE_MEMBERS(OdDbLayerTable, "TABLE")
 public:
  // Marks each layer in use when an entity anywhere in the database (any block) is on it,
  // or when it is "0", "Defpoints" or the current layer; read back with testInUse.
  void computeLayerUsage();
};

class OdDbLayerTableRecord : public OdDbSymbolTableRecord {
  ODDB_DECLARE_MEMBERS(OdDbLayerTableRecord, "LAYER")
 public:
  ODDB_FLAG(Off, m_off, false)  // DXF: negative colour index
  ODDB_FLAG(Frozen, m_frozen, false)
  ODDB_FLAG(VPDFLT, m_frozenNewVp, false)  // frozen in new viewports
  ODDB_FLAG(Locked, m_locked, false)
  ODDB_FLAG(Plottable, m_plottable, true)
  ODDB_FLAG(Hidden, m_hidden, false)
  bool isOff() const { return m_off; }
  bool isFrozen() const { return m_frozen; }
  ODDB_FIELD_D(OdCmColor, Color, m_color, OdCmColor::fromIndex(7))
  int queryColorIndex() const { return m_color.queryColorIndex(); }
  ODDB_FIELD(OdDbObjectId, LinetypeId, m_linetypeId)
  ODDB_FIELD_D(int, Lineweight, m_lineweight, OdDb::kLnWtByLwDefault)
  ODDB_FIELD(OdDbObjectId, PlotStyleNameId, m_plotStyleId)
  ODDB_FIELD(OdDbObjectId, MaterialId, m_materialId)
  ODDB_FIELD(OdCmTransparency, Transparency, m_transparency)
  ODDB_FIELD(OdString, Description, m_description)
  // The plot style's name (the key of the plot-style-name dictionary entry), or "Normal".
  OdString queryPlotStyleName() const;
  // Set by OdDbLayerTable::computeLayerUsage.
  bool testInUse() const { return m_inUse; }
  void dbSetInUse(bool v) { m_inUse = v; }

 private:
  bool m_inUse = true;
};
using OdDbLayerTableRecordPtr = OdSmartPtr<OdDbLayerTableRecord>;

// ---------------------------------------------------------------------------
// Linetypes.

class OdDbLinetypeTable : public OdDbSymbolTable {
  ODDB_DECLARE_MEMBERS(OdDbLinetypeTable, "TABLE")
};

struct OdDbLinetypeDash {
  double length = 0;          // positive dash, negative gap, 0 dot (DXF 49)
  int complexType = 0;        // DXF 74: 1 absolute rotation, 2 text, 4 shape
  int shapeNumber = 0;        // DXF 75
  OdDbObjectId styleId;       // DXF 340: the text style holding the shape file or font
  double scale = 1.0;         // DXF 46
  double rotation = 0;        // DXF 50, radians
  OdGeVector2d offset;        // DXF 44, 45
  OdString text;              // DXF 9
  bool isShape() const { return (complexType & 4) != 0; }
  bool isText() const { return (complexType & 2) != 0; }
  bool isRotationAbsolute() const { return (complexType & 1) != 0; }
};

class OdDbLinetypeTableRecord : public OdDbSymbolTableRecord {
  ODDB_DECLARE_MEMBERS(OdDbLinetypeTableRecord, "LTYPE")
 public:
  ODDB_FIELD(OdString, Comments, m_comments)  // DXF 3
  ODDB_FIELD_D(int, Alignment, m_alignment, 'A')  // DXF 72
  ODDB_FIELD_D(double, PatternLength, m_patternLength, 0.0)  // DXF 40
  ODDB_FLAG(ScaledToFit, m_scaledToFit, false)
  ODDB_LIST(std::vector<OdDbLinetypeDash>, Dashes, m_dashes)
  int numDashes() const { return static_cast<int>(m_dashes.size()); }
  bool isByLayer() const { return queryName().iEquals(u"ByLayer"); }
  bool isByBlock() const { return queryName().iEquals(u"ByBlock"); }
};
using OdDbLinetypeTableRecordPtr = OdSmartPtr<OdDbLinetypeTableRecord>;

// ---------------------------------------------------------------------------
// Text styles.

class OdDbTextStyleTable : public OdDbSymbolTable {
  ODDB_DECLARE_MEMBERS(OdDbTextStyleTable, "TABLE")
};

class OdDbTextStyleTableRecord : public OdDbSymbolTableRecord {
  ODDB_DECLARE_MEMBERS(OdDbTextStyleTableRecord, "STYLE")
 public:
  // File names exactly as the drawing stores them (DXF 3 and 4); font substitution
  // happens where fonts are resolved, so these stay what the author wrote.
  ODDB_FIELD(OdString, FontFileName, m_font)
  ODDB_FIELD(OdString, BigFontFileName, m_bigFont)
  ODDB_FLAG(ShapeFile, m_shapeFile, false)  // DXF 70 bit 1: a shape file for complex linetypes
  ODDB_FLAG(Vertical, m_vertical, false)    // DXF 70 bit 4
  ODDB_FIELD_D(double, TextSize, m_textSize, 0.0)  // fixed height, 0 = not fixed
  ODDB_FIELD_D(double, XScale, m_xScale, 1.0)      // width factor
  ODDB_FIELD_D(double, ObliquingAngle, m_oblique, 0.0)  // radians
  ODDB_FIELD_D(int, TextGenerationFlags, m_genFlags, 0)  // 2 backwards, 4 upside down
  ODDB_FIELD_D(double, PriorSize, m_priorSize, 2.5)  // last height used
  // TrueType face from the ACAD extended data or the file (DWG R2007+): name, bold, italic, charset, pitch.
  ODDB_FIELD(OdString, Typeface, m_typeface)
  ODDB_FLAG(Bold, m_bold, false)
  ODDB_FLAG(Italic, m_italic, false)
  ODDB_FIELD_D(int, Charset, m_charset, 0)
  ODDB_FIELD_D(int, PitchAndFamily, m_pitch, 0)
  bool isShapeFile() const { return m_shapeFile; }
  // The database only: both names, whatever the open state.
  void dbSetFontNames(const OdString& font, const OdString& bigFont) { m_font = font; m_bigFont = bigFont; }
};
using OdDbTextStyleTableRecordPtr = OdSmartPtr<OdDbTextStyleTableRecord>;

// ---------------------------------------------------------------------------
// Views and viewport records share the abstract view data.

namespace OdDb {
enum OrthographicView { kNonOrthoView = 0, kTopView = 1, kBottomView = 2, kFrontView = 3, kBackView = 4, kLeftView = 5, kRightView = 6 };
enum RenderMode { k2DOptimized = 0, kWireframe = 1, kHiddenLine = 2, kFlatShaded = 3, kGouraudShaded = 4, kFlatShadedWithWireframe = 5, kGouraudShadedWithWireframe = 6 };
}  // namespace OdDb

// UCS data stored with a view, a viewport record or a viewport entity.
struct OdDbUcsData {
  OdGePoint3d origin;
  OdGeVector3d xAxis{1, 0, 0};
  OdGeVector3d yAxis{0, 1, 0};
  double elevation = 0;
  OdDbObjectId namedUcsId;  // DXF 345
  OdDbObjectId baseUcsId;   // DXF 346
  int orthoType = 0;        // DXF 79
  friend bool operator==(const OdDbUcsData&, const OdDbUcsData&) = default;
};

class OdDbAbstractViewTableRecord : public OdDbSymbolTableRecord {
 public:
  const char* isA() const override { return "OdDbAbstractViewTableRecord"; }
  ODDB_FIELD(OdGePoint2d, CenterPoint, m_center)  // in display coordinates (DXF 10/12)
  ODDB_FIELD_D(double, Height, m_height, 1.0)
  ODDB_FIELD_D(double, Width, m_width, 1.0)
  ODDB_FIELD_D(OdGeVector3d, ViewDirection, m_viewDir, OdGeVector3d(0, 0, 1))
  ODDB_FIELD(OdGePoint3d, Target, m_target)
  ODDB_FIELD_D(double, LensLength, m_lens, 50.0)
  ODDB_FIELD_D(double, FrontClipDistance, m_front, 0.0)
  ODDB_FIELD_D(double, BackClipDistance, m_back, 0.0)
  ODDB_FIELD_D(double, ViewTwist, m_twist, 0.0)
  ODDB_FIELD_D(int, ViewMode, m_viewMode, 0)  // DXF 71: 1 perspective, 2 front clip, 4 back clip, 16 front clip at eye
  bool testPerspective() const { return (m_viewMode & 1) != 0; }
  ODDB_FIELD_D(int, RenderMode, m_renderMode, 0)
  ODDB_FLAG(UcsAssociated, m_ucsAssociated, false)
  ODDB_FIELD(OdDbUcsData, Ucs, m_ucs)
  ODDB_FIELD(OdDbObjectId, BackgroundId, m_background)
  ODDB_FIELD(OdDbObjectId, VisualStyleId, m_visualStyle)
  ODDB_FIELD(OdDbObjectId, SunId, m_sun)
  ODDB_FLAG(DefaultLightingOn, m_defLighting, true)
  ODDB_FIELD_D(int, DefaultLightingType, m_defLightingType, 1)
  ODDB_FIELD_D(double, Brightness, m_brightness, 0.0)
  ODDB_FIELD_D(double, Contrast, m_contrast, 0.0)
  ODDB_FIELD(OdCmColor, AmbientColor, m_ambient)
  // The stored reference point of the view: its target.
  OdGePoint3d queryPoint3d() const { return m_target; }
};

class OdDbViewTable : public OdDbSymbolTable {
  ODDB_DECLARE_MEMBERS(OdDbViewTable, "TABLE")
};

class OdDbViewTableRecord : public OdDbAbstractViewTableRecord {
  ODDB_DECLARE_MEMBERS(OdDbViewTableRecord, "VIEW")
 public:
  ODDB_FLAG(PaperSpaceView, m_paperSpace, false)  // DXF 70 bit 1
  ODDB_FLAG(CameraPlottable, m_cameraPlottable, false)
  ODDB_FIELD(OdString, CategoryName, m_category)
  ODDB_FIELD(OdDbObjectId, LiveSectionId, m_liveSection)
  bool isPaperspaceView() const { return m_paperSpace; }
};
using OdDbViewTableRecordPtr = OdSmartPtr<OdDbViewTableRecord>;

class OdDbViewportTable : public OdDbSymbolTable {
  ODDB_DECLARE_MEMBERS(OdDbViewportTable, "TABLE")
 public:
  // The "*Active" record (the first of that name).
  OdDbObjectId queryActiveRecordId() const { return queryRecordId(u"*Active"); }
};

class OdDbViewportTableRecord : public OdDbAbstractViewTableRecord {
  ODDB_DECLARE_MEMBERS(OdDbViewportTableRecord, "VPORT")
 public:
  ODDB_FIELD(OdGePoint2d, LowerLeftCorner, m_ll)
  ODDB_FIELD_D(OdGePoint2d, UpperRightCorner, m_ur, OdGePoint2d(1, 1))
  ODDB_FIELD(OdGePoint2d, SnapBase, m_snapBase)
  ODDB_FIELD_D(OdGeVector2d, SnapIncrements, m_snapInc, OdGeVector2d(1, 1))
  ODDB_FIELD_D(OdGeVector2d, GridIncrements, m_gridInc, OdGeVector2d(1, 1))
  ODDB_FIELD_D(double, SnapAngle, m_snapAngle, 0.0)
  ODDB_FIELD_D(double, AspectRatio, m_aspect, 1.0)  // DXF 41
  ODDB_FIELD_D(int, CircleSides, m_circleSides, 1000)
  ODDB_FLAG(FastZoomsEnabled, m_fastZoom, true)
  ODDB_FIELD_D(int, UcsIconSetting, m_ucsIcon, 3)  // DXF 74
  ODDB_FLAG(SnapEnabled, m_snapOn, false)
  ODDB_FLAG(GridEnabled, m_gridOn, false)
  ODDB_FLAG(IsometricSnapEnabled, m_isoSnap, false)
  ODDB_FIELD_D(int, SnapPair, m_snapPair, 0)
  ODDB_FIELD_D(int, GridFlags, m_gridFlags, 0)
  ODDB_FIELD_D(int, GridMajor, m_gridMajor, 5)
  ODDB_FLAG(UcsPerViewport, m_ucsPerVp, false)
};
using OdDbViewportTableRecordPtr = OdSmartPtr<OdDbViewportTableRecord>;

// ---------------------------------------------------------------------------
// UCS, dimension styles, registered applications.

class OdDbUCSTable : public OdDbSymbolTable {
  ODDB_DECLARE_MEMBERS(OdDbUCSTable, "TABLE")
};

using OdDbUcsOrthoOrigins = std::vector<std::pair<int, OdGePoint3d>>;

class OdDbUCSTableRecord : public OdDbSymbolTableRecord {
  ODDB_DECLARE_MEMBERS(OdDbUCSTableRecord, "UCS")
 public:
  ODDB_FIELD(OdGePoint3d, Origin, m_origin)
  ODDB_FIELD_D(OdGeVector3d, XAxis, m_xAxis, OdGeVector3d(1, 0, 0))
  ODDB_FIELD_D(OdGeVector3d, YAxis, m_yAxis, OdGeVector3d(0, 1, 0))
  ODDB_FIELD_D(double, Elevation, m_elevation, 0.0)
  ODDB_FIELD_D(int, OrthoType, m_orthoType, 0)
  ODDB_FIELD(OdDbObjectId, BaseUcsId, m_baseUcs)
  // Origins for the orthographic views (DXF 71 type + 13 origin pairs).
  ODDB_LIST(OdDbUcsOrthoOrigins, OrthoOrigins, m_orthoOrigins)
};

class OdDbDimStyleTable : public OdDbSymbolTable {
  ODDB_DECLARE_MEMBERS(OdDbDimStyleTable, "TABLE")
};

// Dimension variables are kept by their DXF group code (the DXF reference's
// DIMSTYLE table lists them), so a DXF and a DWG reader store them alike. Object
// references (DIMTXSTY 340, DIMLDRBLK 341, DIMBLK 342, DIMBLK1 343, DIMBLK2 344,
// DIMLTYPE 345, DIMLTEX1 346, DIMLTEX2 347) are kept as OdDbObjectId values.
class OdDbDimStyleTableRecord : public OdDbSymbolTableRecord {
  ODDB_DECLARE_MEMBERS(OdDbDimStyleTableRecord, "DIMSTYLE")
 public:
  OdResBuf queryVariable(int dxfCode) const;
  void changeVariable(const OdResBuf& value) { assertWriteEnabled(); m_vars[value.code()] = value; }
  // Typed reads with the default of a metric-less drawing when the variable is absent.
  double queryDouble(int dxfCode, double dflt) const;
  int queryInt(int dxfCode, int dflt) const;
  OdDbObjectId queryId(int dxfCode) const;
  double dimscale() const { return queryDouble(40, 1.0); }
  double dimasz() const { return queryDouble(41, 0.18); }
  double dimtxt() const { return queryDouble(140, 0.18); }
  OdDbObjectId dimtxsty() const { return queryId(340); }

 private:
  std::map<int, OdResBuf> m_vars;
};

class OdDbRegAppTable : public OdDbSymbolTable {
  ODDB_DECLARE_MEMBERS(OdDbRegAppTable, "TABLE")
};
class OdDbRegAppTableRecord : public OdDbSymbolTableRecord {
  ODDB_DECLARE_MEMBERS(OdDbRegAppTableRecord, "APPID")
};

using OdDbBlockTablePtr = OdSmartPtr<OdDbBlockTable>;
using OdDbLayerTablePtr = OdSmartPtr<OdDbLayerTable>;
using OdDbLinetypeTablePtr = OdSmartPtr<OdDbLinetypeTable>;
using OdDbTextStyleTablePtr = OdSmartPtr<OdDbTextStyleTable>;
using OdDbViewTablePtr = OdSmartPtr<OdDbViewTable>;
using OdDbViewportTablePtr = OdSmartPtr<OdDbViewportTable>;
using OdDbUCSTablePtr = OdSmartPtr<OdDbUCSTable>;
using OdDbDimStyleTablePtr = OdSmartPtr<OdDbDimStyleTable>;
using OdDbRegAppTablePtr = OdSmartPtr<OdDbRegAppTable>;

// A TrueType style keeps its face name and its bold, italic, charset and pitch in the
// extended data of application "ACAD" (1000 face, 1071 flags); both readers take them from there.
void odDbTextStyleFontFromXData(OdDbTextStyleTableRecord& style, const OdResBufArray& xdata);
