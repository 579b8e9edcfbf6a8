#pragma once
// The drawing database.
//
// How a reader (DXF, DWG) fills a database:
//  1. OdDbDatabase::createEmpty() gives a database with no objects at all.
//  2. Handles: every reference read from the file becomes an id through
//     getOdDbObjectId(handle, true), which makes an empty stub when the object has
//     not been read yet (forward references are normal). Never keep raw handles.
//  3. Objects: create with Cls::createObject(), fill the fields through change...
//     (a new object is not open, so every change is allowed), set the owner with
//     setOwnerId(), then addOdDbObject(object, handle) binds it to the handle's
//     stub. A handle of 0 (files without handles) gives a fresh handle. A handle
//     that is already bound raises eDuplicateKey; the reader decides what to do.
//  4. Ownership lists are the reader's to fill, in file order: the tables'
//     appendRecordId, OdDbBlockTableRecord::appendEntityId for each top-level
//     entity, the POLYLINE's VertexIds/SequenceEndId, the INSERT's AttributeIds,
//     dictionaries' setAtId. A block's BLOCK and ENDBLK are objects of their own
//     (OdDbBlockBegin/End) referenced by the block record.
//  5. Tables and the named-objects dictionary: setTableIds() with the ids of the
//     table objects and setNamedObjectsDictionaryId(); header variables through
//     headerVars() (the typed members, plus every variable as read in extraVars).
//  6. completeTables() and completeSpaces() may be called early (a reader of old
//     files needs the block table and model/paper space before it reads entities);
//     finishLoading(signature) is called last: it sets the original file version,
//     adds what a drawing must have and the file lacked (tables, layer "0",
//     linetypes ByBlock/ByLayer/Continuous, text style "Standard", model and paper
//     space blocks, the layouts dictionary with "Model" and a paper layout for R12
//     and older files), links blocks and layouts both ways, drops ids of objects
//     never read from the ownership lists (other references to them stay and open
//     as null), fills CLAYER/CELTYPE/TEXTSTYLE when the file named none, and sets
//     the handle seed above every handle in use.
//  DWG files do not store a viewport entity's number (DXF 69): the DWG reader numbers
//  the VIEWPORT entities of each layout block in order from 1, as DXF files show them.
//  Readers stop on bad data with OdError, never with a partly filled database
//  handed out.
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "OdDbDictionary.h"
#include "OdDbEntity.h"
#include "OdDbLayout.h"
#include "OdDbObject.h"
#include "OdDbReadReport.h"
#include "OdDbWriteReport.h"
#include "OdDbSymbolTable.h"
#include "OdStreamBuf.h"

class ExHostAppServices;

// One stub per handle (see OdDbObjectId).
struct OdDbStub {
  OdDbDatabase* db = nullptr;
  std::uint64_t handle = 0;
  OdDbObjectPtr object;
};

// Handle to stub lookup (drawings hold millions of objects). Files number their objects
// from 1 up with few gaps: handles up to about twice the count are looked up directly in
// an array (8 bytes a handle); the rest, far above, by open addressing (16 bytes a slot).
class OdDbHandleMap {
 public:
  OdDbStub* find(std::uint64_t handle) const {
    return handle < m_dense.size() ? m_dense[static_cast<std::size_t>(handle)] : findSparse(handle);
  }
  void insert(std::uint64_t handle, OdDbStub* stub);
  std::size_t size() const { return m_count; }
  void reserve(std::size_t n);

 private:
  struct Slot {
    std::uint64_t handle = 0;
    OdDbStub* stub = nullptr;
  };
  OdDbStub* findSparse(std::uint64_t handle) const;
  void insertSparse(std::uint64_t handle, OdDbStub* stub);
  void growSparse();
  // The handles below which the direct array may reach: what it costs stays in
  // proportion to the objects held.
  std::uint64_t denseLimit() const { return 2 * (std::max(m_count, m_reserved) + 1) + 1024; }
  void growDense(std::uint64_t handle);
  std::vector<OdDbStub*> m_dense;
  std::vector<Slot> m_slots;
  std::size_t m_sparseCount = 0;
  std::size_t m_count = 0;
  std::size_t m_reserved = 0;
};

namespace OdDb {
// The kit's numbering of file versions; newer files have higher codes.
enum DwgVersion : int {
  kDHL_Unknown = 0,
  vAC1_2 = 1, vAC1_40 = 2, vAC1_50 = 3, vAC2_20 = 4, vAC2_10 = 5, vAC2_21 = 6, vAC2_22 = 7,
  vAC1001 = 8, vAC1002 = 9,  // R2.5
  vAC1003 = 10,  // R2.6
  vAC1004 = 11,  // R9
  vAC1006 = 13,  // R10
  vAC1009 = 16,  // R11, R12
  vAC1012 = 19,  // R13
  vAC1014 = 21,  // R14
  vAC1500 = 22,
  vAC1015 = 23,  // 2000
  vAC1018 = 25,  // 2004
  vAC1021 = 27,  // 2007
  vAC1024 = 29,  // 2010
  vAC1027 = 31,  // 2013
  vAC1032 = 33,  // 2018
  kDHL_CURRENT = vAC1032
};
enum SaveType { kDwg = 0, kDxf = 1, kDxb = 2 };
enum MeasurementValue { kEnglish = 0, kMetric = 1 };
}  // namespace OdDb

// Version code of a file signature ("AC1015" -> 23); unknown "AC1xxx" signatures
// above AC1032 get codes above 33 in order, anything else kDHL_Unknown.
OdDb::DwgVersion odDbVersionFromSignature(const std::string& signature);

// Header variables with typed members for the ones the kit uses; every variable
// read from a file is also kept in extraVars by name (without "$").
struct OdDbHeaderVars {
  OdString acadver = u"AC1032";
  OdString dwgCodePage = u"ANSI_1252";
  OdGePoint3d extMin{1e20, 1e20, 1e20}, extMax{-1e20, -1e20, -1e20};
  OdGePoint2d limMin{0, 0}, limMax{12, 9};
  OdGePoint3d insBase;
  OdGePoint3d pextMin{1e20, 1e20, 1e20}, pextMax{-1e20, -1e20, -1e20};
  OdGePoint2d plimMin{0, 0}, plimMax{12, 9};
  OdGePoint3d pinsBase;
  bool tileMode = true;
  OdDbObjectId clayer, celtype, textstyle, dimstyle, cmlstyle;
  OdCmColor cecolor;
  int celweight = OdDb::kLnWtByLayer;
  double ltscale = 1.0, celtscale = 1.0;
  bool psltscale = true;
  bool pstylemode = true;  // true: colour-dependent plot styles
  int measurement = OdDb::kEnglish;
  int insunits = 0;
  int pdmode = 0;
  double pdsize = 0.0;
  double textsize = 0.2;
  double dimscale = 1.0;
  int lunits = 2, luprec = 4, aunits = 0, auprec = 0;
  double angbase = 0;
  bool angdir = false;
  bool fillmode = true, qtextmode = false, mirrtext = false;
  int lwdisplay = 0;
  OdDbHandle handseed;
  // The UCS of model space and of paper space.
  OdGePoint3d ucsOrg;
  OdGeVector3d ucsXDir{1, 0, 0}, ucsYDir{0, 1, 0};
  OdDbObjectId ucsName;
  OdGePoint3d pucsOrg;
  OdGeVector3d pucsXDir{1, 0, 0}, pucsYDir{0, 1, 0};
  OdDbObjectId pucsName;
  double elevation = 0, pelevation = 0, thickness = 0;
  OdDbObjectId currentViewportId;  // the active paper-space VIEWPORT entity, when stored
  double tdcreate = 0, tdupdate = 0;  // Julian dates
  OdString fingerprintGuid, versionGuid;
  int maintenanceVersion = 0;
  std::map<OdString, OdResBufArray, OdStringLessNoCase> extraVars;
};

class OdDbDatabase : public OdRxObject {
 public:
  OdDbDatabase();
  ~OdDbDatabase() override;
  OdDbDatabase(const OdDbDatabase&) = delete;
  OdDbDatabase& operator=(const OdDbDatabase&) = delete;

  // A new drawing with the default content (layer 0, Standard styles, model and paper
  // space with their layouts); measurement 1 makes it metric.
  static OdSmartPtr<OdDbDatabase> create(bool defaultContent = true, int measurement = OdDb::kEnglish);
  // A database without any object, for readers (see above).
  static OdSmartPtr<OdDbDatabase> createEmpty();

  // --- objects and ids
  OdDbObjectId getOdDbObjectId(OdDbHandle handle, bool createIfNotFound = false);
  // Binds an object to the handle (0: a fresh one); the object's owner stays as set.
  OdDbObjectId addOdDbObject(const OdDbObjectPtr& object, OdDbHandle handle = OdDbHandle());
  OdDbObjectId addOdDbObject(const OdDbObjectPtr& object, const OdDbObjectId& ownerId, OdDbHandle handle);
  OdDbHandle queryHandseed() const { return m_nextHandle; }
  // Room for about n objects (readers that can estimate the count call it first).
  void reserveObjects(std::size_t n) { m_byHandle.reserve(n); }
  // Every stub whose object has been read, erased ones included, in handle order.
  std::vector<OdDbObjectId> queryAllObjectIds() const;
  // The stubs one by one in the order they were made, for walking ranges of them on
  // several threads: the id of stub i, null where its object has not been read.
  std::size_t stubCount() const { return m_stubs.size(); }
  OdDbObjectId stubAt(std::size_t i) const {
    const OdDbStub& s = m_stubs[i];
    return s.object ? OdDbObjectId(const_cast<OdDbStub*>(&s)) : OdDbObjectId();
  }
  // Objects bound and not erased.
  std::size_t numObjects() const;

  // --- tables and dictionaries
  OdDbObjectId queryBlockTableId() const { return m_blockTable; }
  OdDbObjectId queryLayerTableId() const { return m_layerTable; }
  OdDbObjectId queryLinetypeTableId() const { return m_linetypeTable; }
  OdDbObjectId queryTextStyleTableId() const { return m_textStyleTable; }
  OdDbObjectId queryViewTableId() const { return m_viewTable; }
  OdDbObjectId queryViewportTableId() const { return m_viewportTable; }
  OdDbObjectId queryUCSTableId() const { return m_ucsTable; }
  OdDbObjectId queryDimStyleTableId() const { return m_dimStyleTable; }
  OdDbObjectId queryRegAppTableId() const { return m_regAppTable; }
  OdDbObjectId queryNamedObjectsDictionaryId() const { return m_namedObjects; }
  // Entries of the named-objects dictionary ("ACAD_LAYOUT", "ACAD_PLOTSTYLENAME"); null when
  // absent.
  OdDbObjectId queryLayoutDictionaryId() const;
  OdDbObjectId queryPlotStyleNameDictionaryId() const;
  struct TableIds {
    OdDbObjectId block, layer, linetype, textStyle, view, viewport, ucs, dimStyle, regApp;
  };
  void setTableIds(const TableIds& ids);
  void setNamedObjectsDictionaryId(const OdDbObjectId& id) { m_namedObjects = id; }

  // --- special records
  OdDbObjectId queryModelSpaceId() const { return m_modelSpace; }
  OdDbObjectId queryPaperSpaceId() const { return m_paperSpace; }
  OdDbObjectId queryLayerZeroId() const;
  OdDbObjectId queryLinetypeByLayerId() const;
  OdDbObjectId queryLinetypeByBlockId() const;
  OdDbObjectId queryLinetypeContinuousId() const;
  // Model space when TILEMODE is on, else the current paper layout's block.
  OdDbObjectId queryActiveSpaceBlockId() const { return m_header.tileMode ? m_modelSpace : m_paperSpace; }
  // The current viewport: the "*Active" VPORT record in model space, the layout's
  // current VIEWPORT entity (its overall viewport when none is stored) in paper space.
  OdDbObjectId queryActiveViewportId() const;
  OdDbObjectId queryCurrentLayoutId() const;
  // Makes the layout of that name (case ignored) current: TILEMODE, and for a paper
  // layout its block becomes "*Paper_Space". Raises eKeyNotFound when there is none.
  void switchCurrentLayout(const OdString& layoutName);
  // Every layout in tab order.
  std::vector<OdDbObjectId> queryLayoutIds() const;
  OdDbObjectId findLayoutNamed(const OdString& name) const;

  // --- header variables
  const OdDbHeaderVars& headerVars() const { return m_header; }
  // For readers and for changes that need no undo.
  OdDbHeaderVars& editHeaderVars() { return m_header; }
  bool queryTileMode() const { return m_header.tileMode; }
  bool queryPlotStyleMode() const { return m_header.pstylemode; }
  int queryMeasurement() const { return m_header.measurement; }
  OdGePoint2d queryLimitsMin() const { return m_header.tileMode ? m_header.limMin : m_header.plimMin; }
  OdGePoint2d queryLimitsMax() const { return m_header.tileMode ? m_header.limMax : m_header.plimMax; }
  OdGePoint3d queryExtentsMin() const { return m_header.extMin; }
  OdGePoint3d queryExtentsMax() const { return m_header.extMax; }
  OdDbObjectId queryCurrentLayerId() const { return m_header.clayer; }
  // Makes the layer current (CLAYER); recorded for undo and transactions.
  void changeCurrentLayer(const OdDbObjectId& layerId);
  OdDbObjectId queryCurrentTextStyleId() const { return m_header.textstyle; }
  // $DWGCODEPAGE as a code page id.
  int queryCodePage() const;

  // --- file version
  OdDb::DwgVersion queryOriginalFileVersion() const { return m_originalVersion; }
  // The signature as read ("AC1015"), "" for a new drawing.
  const std::string& queryOriginalFileSignature() const { return m_originalSignature; }
  OdDb::SaveType queryOriginalFileType() const { return m_originalType; }
  void setOriginalFileType(OdDb::SaveType t) { m_originalType = t; }
  const OdString& queryFilename() const { return m_fileName; }
  void setFilename(const OdString& name) { m_fileName = name; }
  // Font substitution made after reading (a missing font replaced for display): the
  // author's names are noted here, and writeToStream writes them, not the replacements.
  void noteFontSubstitution(const OdDbObjectId& textStyleId, const OdString& authorFont, const OdString& authorBigFont);
  // Writes the drawing (the DWG writer comes with its own module; until then eNotImplemented).
  void writeToStream(OdStreamBuf* stream, OdDb::SaveType type, OdDb::DwgVersion version, bool savePreview = true,
                     int dxfPrecision = 16);
  // The host services the database was made by (may be null).
  ExHostAppServices* queryHostServices() const { return m_hostServices; }
  void setHostServices(ExHostAppServices* s) { m_hostServices = s; }
  // The preview stored in the file (BMP, WMF or PNG bytes as found), empty when none.
  std::vector<std::uint8_t>& editThumbnail();
  const std::vector<std::uint8_t>& queryThumbnail() const;
  // A preview kept in its stored form: `unpack` gives its bytes when the preview is first
  // asked for (once; an empty result is an empty preview). Replaces any preview held.
  void setThumbnailSource(std::function<std::vector<std::uint8_t>()> unpack);
  // What the reader dropped, repaired or doubted (all zero for a clean file or a new drawing).
  const OdDbReadReport& queryReadReport() const { return m_readReport; }
  void setReadReport(const OdDbReadReport& report) { m_readReport = report; }
  // What the last writeToStream left out or changed (empty until one succeeds).
  const OdDbWriteReport& queryWriteReport() const { return m_writeReport; }
  void setWriteReport(const OdDbWriteReport& report) { m_writeReport = report; }

  // --- reading (see the top of this file)
  void completeTables();
  void completeSpaces();
  void finishLoading(const std::string& signature);

  // --- transactions: abort restores every object opened for write since the
  // transaction began (and the header), erases objects added since, nested.
  void beginTransaction();
  void commitTransaction();
  void abortTransaction();
  int numActiveTransactions() const { return static_cast<int>(m_transactions.size()); }

  // --- undo: beginUndoRecording sets a mark and records changes from there on;
  // undoRecordedChanges undoes back to the newest mark and removes it (an outer
  // mark's changes stay); endUndoRecording removes the newest mark and keeps its
  // changes (they belong to the outer mark, if any).
  void beginUndoRecording();
  void undoRecordedChanges();
  void endUndoRecording();
  bool isUndoRecording() const { return !m_undoMarks.empty(); }

  // Counts opens for write, header changes, undos and aborts: views that show what the
  // database holds (the ribbon's layer list) compare it to know they are out of date.
  std::uint64_t queryModificationCount() const { return m_modificationCount; }

  // Used by OdDbObjectId and OdDbObject.
  OdDbObjectPtr dbOpen(OdDbStub* stub, OdDb::OpenMode mode, bool openErased, bool throwOnFail);
  void dbRecordWrite(OdDbStub* stub);
  void dbRecordHeaderChange();

 private:
  std::uint64_t m_modificationCount = 0;
  struct Record;
  struct Frame;
  void recordInto(Frame& f, OdDbStub* stub);
  void recordHeaderInto(Frame& f);
  void rollBack(Frame& f);
  void createDefaults(int measurement);
  void makeLayouts();
  void unifyModelSpace();

  std::deque<OdDbStub> m_stubs;
  OdDbHandleMap m_byHandle;
  std::uint64_t m_nextHandle = 1;
  OdDbObjectId m_blockTable, m_layerTable, m_linetypeTable, m_textStyleTable, m_viewTable, m_viewportTable,
      m_ucsTable, m_dimStyleTable, m_regAppTable, m_namedObjects, m_modelSpace, m_paperSpace;
  OdDbHeaderVars m_header;
  OdDb::DwgVersion m_originalVersion = OdDb::kDHL_CURRENT;
  std::string m_originalSignature;
  OdDb::SaveType m_originalType = OdDb::kDwg;
  OdString m_fileName;
  ExHostAppServices* m_hostServices = nullptr;
  // The preview, unpacked from its source (if any) when first asked for.
  struct Thumbnail {
    std::vector<std::uint8_t> bytes;
    std::function<std::vector<std::uint8_t>()> source;
    std::once_flag unpacked;
  };
  std::unique_ptr<Thumbnail> m_thumbnail = std::make_unique<Thumbnail>();
  Thumbnail& thumbnail() const;
  OdDbReadReport m_readReport;
  OdDbWriteReport m_writeReport;
  struct AuthorFonts {
    OdString font, bigFont;
  };
  std::map<OdDbStub*, AuthorFonts> m_authorFonts;
  std::vector<std::unique_ptr<Frame>> m_transactions;
  std::vector<std::unique_ptr<Frame>> m_undoMarks;
};
using OdDbDatabasePtr = OdSmartPtr<OdDbDatabase>;
