#pragma once
// Dictionaries and the non-graphical objects they hold: XRECORDs, groups,
// multiline styles, raster image definitions, plot-style name placeholders.
#include <map>
#include <vector>

#include "OdDbNameIndex.h"
#include "OdDbObject.h"
#include "OdResBufPack.h"

class OdDbDictionaryIterator;
using OdDbDictionaryIteratorPtr = OdSmartPtr<OdDbDictionaryIterator>;

namespace OdDb {
enum DuplicateRecordCloning { kDrcNotApplicable = 0, kDrcIgnore = 1, kDrcReplace = 2, kDrcXrefMangleName = 3, kDrcMangleName = 4, kDrcUnmangleName = 5 };
}

// Entries in the order they were read or added; names compare without case.
class OdDbDictionary : public OdDbObject {
  ODDB_DECLARE_MEMBERS(OdDbDictionary, "DICTIONARY")
 public:
  struct Entry {
    OdString name;
    OdDbObjectId id;
  };
  OdDbObjectId getAt(const OdString& name) const;
  bool has(const OdString& name) const { return !getAt(name).isNull(); }
  bool has(const OdDbObjectId& id) const;
  OdString nameAt(const OdDbObjectId& id) const;
  // Adds or replaces the entry of that name. An object not yet in the database is
  // added to it (new handle) with this dictionary as owner.
  OdDbObjectId setAt(const OdString& name, const OdDbObjectPtr& object);
  // For readers: the entry for an id already known (possibly a forward reference).
  void setAtId(const OdString& name, const OdDbObjectId& id);
  bool remove(const OdString& name);
  int numEntries() const { return static_cast<int>(m_entries.size()); }
  const std::vector<Entry>& queryEntries() const { return m_entries; }
  void dbDropUnreadIds() override;
  OdDbDictionaryIteratorPtr createIterator() const;
  ODDB_FLAG(HardOwner, m_hardOwner, false)  // DXF 280
  ODDB_FIELD_D(int, MergeStyle, m_merge, OdDb::kDrcIgnore)  // DXF 281

 private:
  // The position of the first entry of that name (case ignored), npos when none.
  std::size_t find(const OdString& name) const;
  std::size_t findId(const OdDbObjectId& id) const;
  std::vector<Entry> m_entries;
  mutable OdDbNameIndex m_index;
  // Position of each id, built on the first lookup by id; empty when stale.
  struct IdIndex {
    IdIndex() = default;
    IdIndex(const IdIndex&) {}
    IdIndex& operator=(const IdIndex&) { map.clear(); return *this; }
    void clear() { map.clear(); }
    std::unordered_map<OdDbStub*, std::size_t> map;
  };
  mutable IdIndex m_idIndex;
};
using OdDbDictionaryPtr = OdSmartPtr<OdDbDictionary>;

class OdDbDictionaryIterator : public OdRxObject {
 public:
  explicit OdDbDictionaryIterator(std::vector<OdDbDictionary::Entry> entries);
  bool isAtEnd() const { return m_pos >= m_entries.size(); }
  bool done() const { return isAtEnd(); }
  void advance() { if (m_pos < m_entries.size()) ++m_pos; }
  bool next() { advance(); return !isAtEnd(); }
  OdString queryName() const { return isAtEnd() ? OdString() : m_entries[m_pos].name; }
  OdString name() const { return queryName(); }
  OdDbObjectId queryObjectId() const { return isAtEnd() ? OdDbObjectId() : m_entries[m_pos].id; }
  OdDbObjectId objectId() const { return queryObjectId(); }
  OdDbObjectPtr openObject(OdDb::OpenMode mode = OdDb::kForRead) const { return queryObjectId().tryOpenObject(mode); }

 private:
  std::vector<OdDbDictionary::Entry> m_entries;
  std::size_t m_pos = 0;
};

// A dictionary with a default entry (the plot-style-name dictionary).
class OdDbDictionaryWithDefault : public OdDbDictionary {
  ODDB_DECLARE_MEMBERS(OdDbDictionaryWithDefault, "ACDBDICTIONARYWDFLT")
 public:
  ODDB_FIELD(OdDbObjectId, DefaultId, m_default)
};

// The object a plot-style-name dictionary entry points at.
class OdDbPlaceHolder : public OdDbObject {
  ODDB_DECLARE_MEMBERS(OdDbPlaceHolder, "ACDBPLACEHOLDER")
};

class OdDbXrecord : public OdDbObject {
  ODDB_DECLARE_MEMBERS(OdDbXrecord, "XRECORD")
 public:
  const OdResBufArray& queryData() const { return m_data.get(); }
  void changeData(OdResBufArray v) { assertWriteEnabled(); m_data.set(std::move(v)); }
  OdResBufArray& editData() { assertWriteEnabled(); return m_data.edit(); }
  // For readers: the data packed, unpacked when first asked for (see OdResBufPack).
  void changePackedData(OdResBufPack v) { assertWriteEnabled(); m_data.setPacked(std::move(v)); }
  ODDB_FIELD_D(int, MergeStyle, m_merge, OdDb::kDrcIgnore)  // DXF 280

 private:
  OdResBufLazyArray m_data;
};

class OdDbGroup : public OdDbObject {
  ODDB_DECLARE_MEMBERS(OdDbGroup, "GROUP")
 public:
  ODDB_FIELD(OdString, Description, m_description)
  ODDB_FLAG(Unnamed, m_unnamed, false)     // DXF 70
  ODDB_FLAG(Selectable, m_selectable, true)  // DXF 71
  ODDB_LIST(std::vector<OdDbObjectId>, EntityIds, m_entities)
};

struct OdDbMlineStyleElement {
  double offset = 0;
  OdCmColor color;
  OdDbObjectId linetypeId;
  OdString linetypeName;  // DXF files name the linetype (group 6)
};

class OdDbMlineStyle : public OdDbObject {
  ODDB_DECLARE_MEMBERS(OdDbMlineStyle, "MLINESTYLE")
 public:
  ODDB_FIELD(OdString, Name, m_name)
  ODDB_FIELD(OdString, Description, m_description)
  // DXF 70: 1 fill on, 2 display miters, 16 start square, 32 start inner arcs, 64 start round,
  // 256 end square, 512 end inner arcs, 1024 end round.
  ODDB_FIELD_D(int, Flags, m_flags, 0)
  ODDB_FIELD(OdCmColor, FillColor, m_fillColor)
  ODDB_FIELD_D(double, StartAngle, m_startAngle, OdPI2)
  ODDB_FIELD_D(double, EndAngle, m_endAngle, OdPI2)
  ODDB_LIST(std::vector<OdDbMlineStyleElement>, Elements, m_elements)
};

// The style of multileaders: how their leaders, text and blocks look unless a
// multileader says otherwise (its name is its key in the multileader style dictionary).
class OdDbMLeaderStyle : public OdDbObject {
  ODDB_DECLARE_MEMBERS(OdDbMLeaderStyle, "MLEADERSTYLE")
 public:
  ODDB_FIELD_D(int, ContentType, m_contentType, 2)             // DXF 170: 0 none, 1 block, 2 mtext
  ODDB_FIELD_D(int, DrawMLeaderOrder, m_drawOrder, 0)          // DXF 171
  ODDB_FIELD_D(int, DrawLeaderOrder, m_leaderOrder, 0)         // DXF 172
  ODDB_FIELD_D(int, MaxLeaderPoints, m_maxPoints, 2)           // DXF 90
  ODDB_FIELD_D(double, FirstSegmentAngle, m_angle1, 0.0)       // DXF 40
  ODDB_FIELD_D(double, SecondSegmentAngle, m_angle2, 0.0)      // DXF 41
  ODDB_FIELD_D(int, LeaderLineType, m_lineType, 1)             // DXF 173
  ODDB_FIELD_D(OdCmColor, LeaderLineColor, m_lineColor, OdCmColor::fromIndex(0))  // DXF 91
  ODDB_FIELD(OdDbObjectId, LeaderLineTypeId, m_lineTypeId)     // DXF 340
  ODDB_FIELD_D(int, LeaderLineWeight, m_lineWeight, OdDb::kLnWtByBlock)  // DXF 92
  ODDB_FLAG(EnableLanding, m_landing, true)                    // DXF 290
  ODDB_FIELD_D(double, LandingGap, m_landingGap, 0.09)         // DXF 42
  ODDB_FLAG(EnableDogleg, m_dogleg, true)                      // DXF 291
  ODDB_FIELD_D(double, DoglegLength, m_doglegLength, 0.36)     // DXF 43
  ODDB_FIELD(OdString, Description, m_description)             // DXF 3
  ODDB_FIELD(OdDbObjectId, ArrowSymbolId, m_arrowId)           // DXF 341
  ODDB_FIELD_D(double, ArrowSize, m_arrowSize, 0.18)           // DXF 44
  ODDB_FIELD(OdString, DefaultMText, m_defaultText)            // DXF 300
  ODDB_FIELD(OdDbObjectId, TextStyleId, m_textStyle)           // DXF 342
  ODDB_FIELD_D(int, TextLeftAttachment, m_leftAttach, 1)       // DXF 174
  ODDB_FIELD_D(int, TextRightAttachment, m_rightAttach, 1)     // DXF 178
  ODDB_FIELD_D(int, TextAngleType, m_angleType, 1)             // DXF 175
  ODDB_FIELD_D(int, TextAlignmentType, m_alignType, 0)         // DXF 176
  ODDB_FIELD_D(OdCmColor, TextColor, m_textColor, OdCmColor::fromIndex(0))  // DXF 93
  ODDB_FIELD_D(double, TextHeight, m_textHeight, 0.18)         // DXF 45
  ODDB_FLAG(EnableFrameText, m_frame, false)                   // DXF 292
  ODDB_FLAG(TextAlignAlwaysLeft, m_alwaysLeft, false)          // DXF 297
  ODDB_FIELD_D(double, AlignSpace, m_alignSpace, 4.0)          // DXF 46
  ODDB_FIELD(OdDbObjectId, BlockId, m_block)                   // DXF 343
  ODDB_FIELD_D(OdCmColor, BlockColor, m_blockColor, OdCmColor::fromIndex(0))  // DXF 94
  ODDB_FIELD_D(OdGeVector3d, BlockScale, m_blockScale, OdGeVector3d(1, 1, 1))  // DXF 47, 49, 140
  ODDB_FLAG(EnableBlockScale, m_blockScaleOn, false)           // DXF 293
  ODDB_FIELD_D(double, BlockRotation, m_blockRotation, 0.0)    // DXF 141
  ODDB_FLAG(EnableBlockRotation, m_blockRotationOn, false)     // DXF 294
  ODDB_FIELD_D(int, BlockConnectionType, m_blockConnection, 0) // DXF 177
  ODDB_FIELD_D(double, Scale, m_scale, 1.0)                    // DXF 142
  ODDB_FLAG(PropertyChanged, m_changed, false)                 // DXF 295
  ODDB_FLAG(Annotative, m_annotative, false)                   // DXF 296
  ODDB_FIELD_D(double, BreakSize, m_breakSize, 0.125)          // DXF 143
  ODDB_FIELD_D(int, TextAttachmentDirection, m_attachDir, 0)   // DXF 271: 0 horizontal, 1 vertical
  ODDB_FIELD_D(int, TextTopAttachment, m_topAttach, 9)         // DXF 273
  ODDB_FIELD_D(int, TextBottomAttachment, m_bottomAttach, 9)   // DXF 272
  // The DWG object as read from a file of a version before the class had its place;
  // written back unchanged in that version.
  ODDB_LIST(std::vector<std::uint8_t>, RawData, m_rawData)
  ODDB_FIELD_D(std::int64_t, RawDataBits, m_rawBits, 0)
};

class OdDbRasterImageDef : public OdDbObject {
  ODDB_DECLARE_MEMBERS(OdDbRasterImageDef, "IMAGEDEF")
 public:
  ODDB_FIELD(OdString, SourceFileName, m_fileName)  // DXF 1, as stored
  ODDB_FIELD(OdGeVector2d, Size, m_size)             // image size in pixels
  ODDB_FIELD_D(OdGeVector2d, ResolutionMMPerPixel, m_pixelSize, OdGeVector2d(1, 1))  // default size of one pixel in units
  ODDB_FLAG(Loaded, m_loaded, true)
  ODDB_FIELD_D(int, ResolutionUnits, m_resUnits, 0)  // 0 none, 2 centimetres, 5 inches
  ODDB_FIELD_D(int, ClassVersion, m_version, 0)
};

class OdDbRasterImageDefReactor : public OdDbObject {
  ODDB_DECLARE_MEMBERS(OdDbRasterImageDefReactor, "IMAGEDEF_REACTOR")
 public:
  ODDB_FIELD_D(int, ClassVersion, m_version, 2)
  ODDB_FIELD(OdDbObjectId, ImageId, m_image)
};

class OdDbRasterVariables : public OdDbObject {
  ODDB_DECLARE_MEMBERS(OdDbRasterVariables, "RASTERVARIABLES")
 public:
  ODDB_FIELD_D(int, ClassVersion, m_version, 0)
  ODDB_FIELD_D(int, ImageFrame, m_frame, 1)
  ODDB_FIELD_D(int, ImageQuality, m_quality, 1)
  ODDB_FIELD_D(int, Units, m_units, 0)
};

using OdDbSortHandlePairs = std::vector<std::pair<OdDbObjectId, OdDbHandle>>;

// Draw order of the entities of one block (DXF 331 entity, 5 sort handle pairs).
class OdDbSortentsTable : public OdDbObject {
  ODDB_DECLARE_MEMBERS(OdDbSortentsTable, "SORTENTSTABLE")
 public:
  ODDB_FIELD(OdDbObjectId, BlockId, m_block)
  ODDB_LIST(OdDbSortHandlePairs, SortHandles, m_pairs)
};

// A DICTIONARYVAR: a named system variable kept in the drawing.
class OdDbDictionaryVar : public OdDbObject {
  ODDB_DECLARE_MEMBERS(OdDbDictionaryVar, "DICTIONARYVAR")
 public:
  ODDB_FIELD_D(int, SchemaVersion, m_schema, 0)
  ODDB_FIELD(OdString, Value, m_value)
};
