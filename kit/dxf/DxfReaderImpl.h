#pragma once
// The DXF reader's state and helpers, shared by the files that read each part of a file.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "DxfShapes.h"
#include "DxfTokenizer.h"
#include "OdCodePage.h"
#include "OdStreamBuf.h"
#include "OdDbObjectTypes.h"
#include "OdDbUnderlay.h"

namespace dxfread {

constexpr double kDeg = OdPI / 180.0;
using Toks = std::vector<DxfToken>;

struct P3 {
  double v[3] = {0, 0, 0};
  bool set = false;
  OdGePoint3d pt() const { return {v[0], v[1], v[2]}; }
  OdGeVector3d vec() const { return {v[0], v[1], v[2]}; }
  OdGePoint2d pt2() const { return {v[0], v[1]}; }
  // Given and long enough to give a direction.
  bool nonZero() const { return set && vec().length() > 1e-12; }
};

// An extrusion that was given and is not zero becomes the entity's normal.
template <class E>
void applyNormal(E& e, const P3& n) {
  if (n.nonZero()) e.changeNormal(n.vec().normal());
}

// Common data of one object record, split from its own pairs.
struct Common {
  OdDbHandle handle;
  OdDbObjectId owner;
  OdDbObjectId xdict;
  std::vector<OdDbObjectId> reactors;
  OdResBufArray xdata;
};

inline OdDbObject* objectOfId(const OdDbObjectId& id) { return id.isResident() ? id.stub()->object.get() : nullptr; }

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
};
using NameCache = std::unordered_map<std::string, OdDbObjectId, NameHash, std::equal_to<>>;

inline std::string upperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

// What an entity record is, from its type name.
enum Kind {
  kUnknown, kLine, kPoint, kCircle, kArc, kEllipse, kRay, kXline, kLwPolyline, kPolyline, kVertex, kSeqEnd, kSpline,
  kText, kMText, kAttDef, kAttrib, kInsert, kDimension, kArcDim, kLargeRadialDim, kLeader, kTolerance, kMLine, kHatch,
  kSolid, kTrace, kFace, kShape, kViewport, kImage, kWipeout, kRegion, k3dSolid, kBody, kMLeader, kTable, kOle, kMesh,
  kProxy, kPdfUnderlay, kDwfUnderlay, kDgnUnderlay
};
Kind kindOf(std::string_view type);

class Reader {
 public:
  // releasable: the bytes are a read-only file mapping whose read parts may be given back.
  Reader(const std::uint8_t* data, std::size_t size, bool releasable)
      : m_tz(data, size), m_db(OdDbDatabase::createEmpty()), m_base(data), m_size(size), m_releasable(releasable) {
    // About one object per 120 bytes of a typical drawing.
    m_db->reserveObjects(size / 120);
  }
  OdDbDatabasePtr run();

  // The points of an entity record by their code's last digit (10..37 -> p[0..9]) and its
  // extrusion (210), gathered while the fill of its kind reads its other pairs.
  struct EntityPoints {
    explicit EntityPoints(const Reader& r) : reader(r) {}
    const Reader& reader;
    P3 p[10];
    P3 n;
    OdGeVector3d normalGiven{0, 0, 1};
    // Takes a coordinate or extrusion pair; false for any other.
    bool collect(const DxfToken& t);
    // The extrusion given, as a unit vector; else (0,0,1).
    OdGeVector3d normal();
  };
  using EntityFill = void (Reader::*)(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  using EntityChoice = OdDbEntityPtr (*)(const Reader& r, const Toks& rec);
  // One row per entity name: its kind, its class (the database's row of it, which makes the
  // entity), what chooses among classes where a record's flags do, and the step that fills it.
  struct EntityRow {
    std::string_view name;
    Kind kind;
    const OdDbObjectType* cls;
    EntityChoice choose;  // null: an entity of cls
    EntityFill fill;
  };
  // The row of an entity name; null for names read as unknown entities.
  static const EntityRow* entityRow(std::string_view type);
  using ObjectFill = void (Reader::*)(OdDbObject& obj, const Toks& body);
  struct ObjectRow {
    std::string_view name;
    const OdDbObjectType* cls;
    ObjectFill fill;
  };
  // The row of an object name; null for names read as unknown objects.
  static const ObjectRow* objectRow(std::string_view type);

 private:
  // --- tokens
  bool fetch(DxfToken& t) {
    if (m_hasPeek) {
      t = m_peek;
      m_hasPeek = false;
      return true;
    }
    while (m_tz.next(t))
      if (t.code != 999 && !dropBadNumber(t)) return true;
    return false;
  }
  bool dropBadNumber(DxfToken& t);
  void unget(const DxfToken& t) {
    m_peek = t;
    m_hasPeek = true;
  }
  bool readRecord(Toks& rec);
  [[noreturn]] void fail(const DxfToken& t, const std::string& what) const {
    throw OdError(eDxfSyntaxError, m_tz.where(t.where) + ": " + what);
  }
  [[noreturn]] void failCode(const DxfToken& t, const std::string& what) const {
    throw OdError(eInvalidDxfCode, m_tz.where(t.where) + ": " + what);
  }

  // --- values
  double num(const DxfToken& t) const;
  std::int64_t integer(const DxfToken& t) const;
  int int32(const DxfToken& t) const {
    std::int64_t v = integer(t);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      fail(t, "integer out of range for group code " + std::to_string(t.code));
    return static_cast<int>(v);
  }
  std::string_view raw(const DxfToken& t) const {
    if (t.kind != DxfToken::kText) fail(t, "text expected for group code " + std::to_string(t.code));
    return t.text;
  }
  OdString str(const DxfToken& t) const { return decode(raw(t)); }
  OdString decode(std::string_view s) const;
  OdDbHandle handle(const DxfToken& t) const;
  OdDbObjectId ref(const DxfToken& t) { return m_db->getOdDbObjectId(handle(t), true); }
  std::vector<std::uint8_t> bytes(const DxfToken& t) const;
  double angle(const DxfToken& t) const { return num(t) * kDeg; }
  static void setPt(P3& p, int axis, double v) {
    p.v[axis] = v;
    p.set = true;
  }
  // One coordinate of a point given as x/y/z codes ten apart (10/20/30, 110/120/130, 210/220/230).
  void setAxis(P3& p, const DxfToken& t) const { setPt(p, (t.code % 100) / 10 - 1, num(t)); }
  // One coordinate (0 x, 1 y, 2 z) of a 2D or 3D point or vector.
  template <class Pt>
  void setCoord(Pt& q, int axis, const DxfToken& t) const {
    if constexpr (requires { q.z; }) (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = num(t);
    else (axis == 0 ? q.x : q.y) = num(t);
  }
  // A point list given as x/y(/z) codes ten apart: x starts a point, y and z complete the last one.
  template <class Pt>
  void addCoord(std::vector<Pt>& pts, int axis, const DxfToken& t) const {
    if (axis == 0) {
      Pt q;
      q.x = num(t);
      pts.push_back(q);
    } else if (!pts.empty()) {
      setCoord(pts.back(), axis, t);
    }
  }
  // Binary chunks (310) of one block of data follow each other.
  void appendBytes(std::vector<std::uint8_t>& out, const DxfToken& t) const {
    auto b = bytes(t);
    out.insert(out.end(), b.begin(), b.end());
  }
  // A pair kept as it stands, typed by its group code.
  OdResBuf resBufOf(const DxfToken& t);
  // Reads the 102 group starting at rec[i] into c; returns the index of its last pair.
  std::size_t readGroup102(const Toks& rec, std::size_t i, Common& c);
  // Takes rec[i] into c if it is common object data: the handle, a 102 group, the owner
  // (before any subclass marker) or the extended data that ends the record. i is left
  // at the last pair used.
  bool takeCommon(const Toks& rec, std::size_t& i, Common& c, bool sawSubclass, int handleCode);

  // --- sections
  void readHeader();
  void applyHeader(const std::vector<std::pair<std::string, Toks>>& vars);
  void readClasses();
  void readTables();
  void readTable(const Toks& head);
  void readBlocks();
  void readEntities();
  void readObjects();
  void readThumbnail();
  void skipSection();

  // --- records
  void splitCommon(const Toks& rec, Common& c, Toks& body, int handleCode = 5);
  OdDbObjectId add(const OdDbObjectPtr& obj, Common& c);
  void readXData(const Toks& rec, std::size_t from, OdResBufArray& out);

  OdDbSymbolTableRecordPtr makeRecord(const std::string& table, const Toks& body);
  void fillLayer(OdDbLayerTableRecord& r, const Toks& body, const Common& c);
  void fillLinetype(OdDbLinetypeTableRecord& r, const Toks& body);
  void fillStyle(OdDbTextStyleTableRecord& r, const Toks& body, const Common& c);
  void fillView(OdDbAbstractViewTableRecord& r, const Toks& body, bool vport);
  void fillUcs(OdDbUCSTableRecord& r, const Toks& body);
  void fillDimStyle(OdDbDimStyleTableRecord& r, const Toks& body);

  // Entities: create and fill one from its record; null for records that are not entities.
  // Fills an entity from its record; the record's vector is reused for the entity's own pairs.
  OdDbEntityPtr readEntity(Toks& rec, Common& c, const std::string& type);
  // Reads entity records up to the record that ends the list (ENDSEC or ENDBLK), which is
  // handed back; block is the owner of top-level entities (null: decided by each entity).
  void readEntityList(OdDbObjectId block, Toks& endRecord, const char* endName);
  void syncTables();
  bool applyEntityCommon(OdDbEntity& e, const DxfToken& t);
  static const std::vector<EntityRow>& entityRows();
  void fillNothing(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillTextKind(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillMTextKind(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillDimensionKind(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillHatchKind(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillMLeaderKind(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillMeshKind(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillUnderlayKind(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillLine(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillPoint(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillArc(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillCircle(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillEllipse(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillRayOrXline(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillLwPolyline(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillPolyline(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillVertex(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillSpline(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillTable(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillInsert(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillLeader(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillTolerance(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillMLine(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillQuadFill(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillFace(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillShape(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillViewport(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillImage(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillOle(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillModeler(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);
  void fillProxy(OdDbEntity& e, int kind, const Toks& own, EntityPoints& pts);

  void fillText(OdDbText& e, const Toks& body, bool attrib);
  void fillMText(OdDbMText& e, const Toks& body, std::size_t from, std::size_t to);
  void fillHatch(OdDbHatch& e, const Toks& body);
  void fillDimension(OdDbDimension& e, const Toks& body);
  void fillMLeader(OdDbMLeader& e, const Toks& body);
  void fillMesh(OdDbSubDMesh& e, const Toks& body);
  void fillUnderlay(OdDbUnderlayReference& e, const Toks& body);
  void fillTableCells(OdDbTable& e, const Toks& own, std::size_t overridesAt, std::size_t from);

  OdDbObjectPtr readObject(const Toks& rec, Common& c, const std::string& type);
  // Objects: one row per name, its class and the step that fills it (none: nothing to fill).
  void fillDictionary(OdDbObject& obj, const Toks& body);
  void fillXrecord(OdDbObject& obj, const Toks& body);
  void fillGroup(OdDbObject& obj, const Toks& body);
  void fillMlineStyle(OdDbObject& obj, const Toks& body);
  void fillUnderlayDefinition(OdDbObject& obj, const Toks& body);
  void fillImageDef(OdDbObject& obj, const Toks& body);
  void fillImageDefReactor(OdDbObject& obj, const Toks& body);
  void fillRasterVariables(OdDbObject& obj, const Toks& body);
  void fillSortentsTable(OdDbObject& obj, const Toks& body);
  void fillMLeaderStyle(OdDbObject& obj, const Toks& body);
  void fillDictionaryVar(OdDbObject& obj, const Toks& body);
  void fillLayout(OdDbObject& obj, const Toks& body);
  void fillPlotSettings(OdDbPlotSettings& ps, const Toks& toks);

  // --- names
  OdDbObjectId layerByName(std::string_view rawName);
  OdDbObjectId recordByName(OdDbObjectId tableId, NameCache& cache, std::string_view rawName);
  OdDbObjectId blockByName(const OdString& name);
  OdDbObjectId ensureTable(OdDbObjectId& slot, const char* type);
  void resolvePending();
  void checkBlockCycles();

  void releaseConsumed();
  DxfTokenizer m_tz;
  DxfToken m_peek;
  bool m_hasPeek = false;
  OdDbDatabasePtr m_db;
  std::string m_version = "AC1009";
  bool m_utf8 = false;
  OdCodePageId m_cp = CP_ANSI_1252;
  OdDbDatabase::TableIds m_tables;
  NameCache m_layerCache, m_ltypeCache, m_styleCache, m_dimCache;
  std::unordered_map<std::string, OdString> m_classNames;  // DXF name -> C++ class name
  struct PendingName {
    OdDbObjectId object;
    OdString name;
    int what;  // 0 block of a block reference (INSERT, table), 1 block of a dimension
    OdDbObjectId block;  // resolved after reading
  };
  std::vector<PendingName> m_pendingBlocks;
  int m_valuesRepaired = 0;          // real numbers out of range or not numbers, left out
  int m_referencesSkipped = 0;       // block references that would insert their own block
  bool m_sawShape = false;  // shapes get their numbers from the shape files at the end
  OdString m_entityBlockName;  // the block an INSERT, table or DIMENSION names, set while filling it
  std::vector<std::pair<int, OdString>> m_headerNames;  // CLAYER, CELTYPE, TEXTSTYLE, DIMSTYLE, CMLSTYLE
  bool m_sawObjects = false;
  OdDbObjectId m_rootDict;
  const std::uint8_t* m_base;
  std::size_t m_size;
  bool m_releasable;
  std::size_t m_released = 0;
};

// Inlined: it runs for every pair of every entity.
[[gnu::always_inline]] inline bool Reader::takeCommon(const Toks& rec, std::size_t& i, Common& c, bool sawSubclass,
                                                      int handleCode) {
  const DxfToken& t = rec[i];
  if (t.code == handleCode) {
    c.handle = handle(t);
    return true;
  }
  if (t.code == 102) {
    i = readGroup102(rec, i, c);
    return true;
  }
  if (t.code == 330 && !sawSubclass && c.owner.isNull()) {
    c.owner = ref(t);
    return true;
  }
  if (t.code >= 1000) {
    readXData(rec, i, c.xdata);
    i = rec.size();
    return true;
  }
  return false;
}


}  // namespace dxfread
