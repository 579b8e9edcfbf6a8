/*
 * Builds, once per process, a table with one row per database class, holding its DXF name, class
 * record, factory, kind bits, draw family, entity flag, DWG type number and first DWG version.
 * Templates work out the kind bits and the draw family from each class's bases at compile time,
 * and row() fills in the rest from the arguments given in makeRows. The table is only read after
 * it is built. Lookups go by class name through a hash map, and odDbObjectTypeOf adds two
 * per-thread caches keyed by the object's type_info, so repeated objects of one class skip the
 * name lookup.
 */
#include "OdDbObjectTypes.h"

#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "DwgTypes.h"
#include "OdDbDictionary.h"
#include "OdDbEntity.h"
#include "OdDbLayout.h"
#include "OdDbSymbolTable.h"
#include "OdDbUnderlay.h"

namespace {

using namespace zdwg;  // the fixed DWG type numbers

// Shorthand for the base-class test that every kind and draw rule uses; it is also true when B and
// T are the same class.
template <class B, class T>
constexpr bool is = std::is_base_of_v<B, T>;

// Gathers every kind bit whose base T derives from, so one class can carry several:
// OdDbDimStyleTable gets kSymbolTable (4) and kDimStyleTable (8), 12 in all, and a class that
// matches none gets 0.
template <class T>
constexpr unsigned kindsOf() {
  unsigned k = 0;
  if (is<OdDbEntity, T>) k |= OdDbKind::kEntity;
  if (is<OdDbUnknownObject, T> || is<OdDbUnknownEntity, T>) k |= OdDbKind::kUnknown;
  if (is<OdDbSymbolTable, T>) k |= OdDbKind::kSymbolTable;
  if (is<OdDbDimStyleTable, T>) k |= OdDbKind::kDimStyleTable;
  if (is<OdDbBlockBegin, T>) k |= OdDbKind::kBlockBegin;
  if (is<OdDbBlockEnd, T>) k |= OdDbKind::kBlockEnd;
  if (is<OdDbTable, T>) k |= OdDbKind::kTable;
  if (is<OdDbBlockTableRecord, T>) k |= OdDbKind::kBlockRecord;
  if (is<OdDbOldPolylineBase, T>) k |= OdDbKind::kOldPolyline;
  if (is<OdDbBlockReference, T>) k |= OdDbKind::kBlockReference;
  if (is<OdDbProxyEntity, T>) k |= OdDbKind::kProxyEntity;
  if (is<OdDbMLeaderStyle, T>) k |= OdDbKind::kMLeaderStyle;
  if (is<OdDbModelerGeometry, T>) k |= OdDbKind::kModeler;
  return k;
}

// The first family that takes the class, in the order the vectorizer has always asked.
template <class T>
constexpr OdDbDrawKind drawOf() {
  using D = OdDbDrawKind;
  // Tests run top to bottom and the first match returns, so a class that passes several takes the
  // earliest; a test for a derived family must stay above its base's test, or the base family
  // would take it.
  if (is<OdDbViewport, T>) return D::kViewport;
  if (is<OdDbLine, T>) return D::kLine;
  if (is<OdDbCircle, T>) return D::kCircle;
  if (is<OdDbArc, T>) return D::kArc;
  if (is<OdDbEllipse, T>) return D::kEllipse;
  if (is<OdDbPolyline, T>) return D::kLwPolyline;
  if (is<OdDbOldPolylineBase, T>) return D::kOldPolyline;
  if (is<OdDbSpline, T>) return D::kSpline;
  if (is<OdDbAttributeDefinition, T>) return D::kAttributeDefinition;
  if (is<OdDbText, T>) return D::kText;
  if (is<OdDbMText, T>) return D::kMText;
  if (is<OdDbDimension, T>) return D::kDimension;
  if (is<OdDbBlockReference, T>) return D::kBlockReference;
  if (is<OdDbHatch, T>) return D::kHatch;
  if (is<OdDbSolid, T>) return D::kSolid;
  if (is<OdDbTrace, T>) return D::kTrace;
  if (is<OdDbFace, T>) return D::kFace;
  if (is<OdDbPoint, T>) return D::kPoint;
  if (is<OdDbLeader, T>) return D::kLeader;
  if (is<OdDbMLeader, T>) return D::kMLeader;
  if (is<OdDbMline, T>) return D::kMline;
  if (is<OdDbRasterImage, T>) return D::kRasterImage;
  if (is<OdDbUnderlayReference, T>) return D::kUnderlay;
  if (is<OdDbFcf, T>) return D::kFcf;
  if (is<OdDbShape, T>) return D::kShape;
  if (is<OdDbOle2Frame, T>) return D::kOle;
  if (is<OdDbSubDMesh, T>) return D::kSubDMesh;
  if (is<OdDbRay, T>) return D::kRay;
  if (is<OdDbXline, T>) return D::kXline;
  if (is<OdDbModelerGeometry, T>) return D::kModeler;
  if (is<OdDbProxyEntity, T> || is<OdDbUnknownEntity, T>) return D::kProxy;
  return D::kNothing;
}

// Instantiated per class so that each row holds a plain function pointer as its factory.
template <class T>
OdDbObjectPtr create() {
  return T::createObject();
}

// The default application name for a class record; row() drops it when a row has no record.
constexpr const char* kDbx = "ObjectDBX Classes";

// A class's row; the DXF name is the one its objects give.
template <class T>
OdDbObjectType row(unsigned dwgType, const char* record = nullptr, const char* app = kDbx,
                   OdDb::DwgVersion since = OdDb::vAC1012) {
  const bool unknown = kindsOf<T>() & OdDbKind::kUnknown;
  // Builds one throwaway object of T just to read its DXF name, so T's factory must already work
  // while the table is being built; unknown classes skip this and keep a null name.
  const char* dxf = unknown ? nullptr : T::createObject()->dxfName();  // a literal of the class
  // BLOCK and ENDBLK objects do not derive from OdDbEntity, yet they are flagged as stored like
  // entities.
  const bool entity = is<OdDbEntity, T> || is<OdDbBlockBegin, T> || is<OdDbBlockEnd, T>;
  // The application is kept only alongside a record name, so rows without a record have both
  // fields null.
  return {T::desc(), dxf, record, record ? app : nullptr, &create<T>, kindsOf<T>(), drawOf<T>(), entity, dwgType, since};
}
// A class DWG files store with a class record.
template <class T>
OdDbObjectType named(const char* record, const char* app = kDbx, OdDb::DwgVersion since = OdDb::vAC1012) {
  // Type number 0 marks that files find the class through its record rather than through a fixed
  // number.
  return row<T>(0, record, app, since);
}

// Row order is the order that odDbObjectTypesBegin and End walk; a few classes, such as the
// lightweight polyline and hatch, carry both a fixed type number and a record name.
std::vector<OdDbObjectType> makeRows() {
  return {
      // Entities.
      row<OdDbText>(T_TEXT),
      row<OdDbAttribute>(T_ATTRIB),
      row<OdDbAttributeDefinition>(T_ATTDEF),
      row<OdDbSequenceEnd>(T_SEQEND),
      row<OdDbBlockReference>(T_INSERT),
      row<OdDbMInsertBlock>(T_MINSERT),
      named<OdDbTable>("AcDbTable"),
      row<OdDb2dVertex>(T_VERTEX2D),
      row<OdDb3dPolylineVertex>(T_VERTEX3D),
      row<OdDbPolygonMeshVertex>(T_VERTEXMESH),
      row<OdDbPolyFaceMeshVertex>(T_VERTEXPFACE),
      row<OdDbFaceRecord>(T_VERTEXPFACEFACE),
      row<OdDb2dPolyline>(T_POLYLINE2D),
      row<OdDb3dPolyline>(T_POLYLINE3D),
      row<OdDbPolyFaceMesh>(T_POLYLINEPFACE),
      row<OdDbPolygonMesh>(T_POLYLINEMESH),
      row<OdDbArc>(T_ARC),
      row<OdDbCircle>(T_CIRCLE),
      row<OdDbLine>(T_LINE),
      row<OdDbOrdinateDimension>(T_DIMORD),
      row<OdDbRotatedDimension>(T_DIMLIN),
      row<OdDbAlignedDimension>(T_DIMALIGN),
      row<OdDb3PointAngularDimension>(T_DIMANG3P),
      row<OdDb2LineAngularDimension>(T_DIMANG2L),
      row<OdDbRadialDimension>(T_DIMRAD),
      row<OdDbDiametricDimension>(T_DIMDIA),
      named<OdDbArcDimension>("AcDbArcDimension"),
      named<OdDbRadialDimensionLarge>("AcDbRadialDimensionLarge"),
      row<OdDbPoint>(T_POINT),
      row<OdDbFace>(T_3DFACE),
      row<OdDbSolid>(T_SOLID),
      row<OdDbTrace>(T_TRACE),
      row<OdDbShape>(T_SHAPE),
      row<OdDbViewport>(T_VIEWPORT),
      row<OdDbEllipse>(T_ELLIPSE),
      row<OdDbSpline>(T_SPLINE),
      row<OdDbRegion>(T_REGION),
      row<OdDb3dSolid>(T_3DSOLID),
      row<OdDbBody>(T_BODY),
      row<OdDbRay>(T_RAY),
      row<OdDbXline>(T_XLINE),
      row<OdDbMText>(T_MTEXT),
      row<OdDbLeader>(T_LEADER),
      row<OdDbFcf>(T_TOLERANCE),
      row<OdDbMline>(T_MLINE),
      row<OdDbOle2Frame>(T_OLE2FRAME),
      // R14 keeps these as classes.
      row<OdDbPolyline>(T_LWPOLYLINE, "AcDbPolyline"),
      row<OdDbHatch>(T_HATCH, "AcDbHatch"),
      named<OdDbWipeout>("AcDbWipeout", "WipeOut"),
      named<OdDbRasterImage>("AcDbRasterImage", "ISM"),
      named<OdDbPdfReference>("AcDbPdfReference"),
      named<OdDbDwfReference>("AcDbDwfReference"),
      named<OdDbDgnReference>("AcDbDgnReference"),
      // Meshes came with 2010; real 2004 files written by later programs hold them too.
      named<OdDbSubDMesh>("AcDbSubDMesh", kDbx, OdDb::vAC1018),
      named<OdDbMLeader>("AcDbMLeader", kDbx, OdDb::vAC1021),
      row<OdDbProxyEntity>(T_PROXYENTITY),
      row<OdDbUnknownEntity>(0),

      // Objects.
      row<OdDbBlockBegin>(T_BLOCK),
      row<OdDbBlockEnd>(T_ENDBLK),
      row<OdDbDictionary>(T_DICTIONARY),
      named<OdDbDictionaryWithDefault>("AcDbDictionaryWithDefault"),
      row<OdDbBlockTable>(T_BLOCKCTRL),
      row<OdDbLayerTable>(T_LAYERCTRL),
      row<OdDbTextStyleTable>(T_STYLECTRL),
      row<OdDbLinetypeTable>(T_LTYPECTRL),
      row<OdDbViewTable>(T_VIEWCTRL),
      row<OdDbUCSTable>(T_UCSCTRL),
      row<OdDbViewportTable>(T_VPORTCTRL),
      row<OdDbRegAppTable>(T_APPIDCTRL),
      row<OdDbDimStyleTable>(T_DIMSTYLECTRL),
      row<OdDbBlockTableRecord>(T_BLOCKHDR),
      row<OdDbLayerTableRecord>(T_LAYER),
      row<OdDbTextStyleTableRecord>(T_STYLE),
      row<OdDbLinetypeTableRecord>(T_LTYPE),
      row<OdDbViewTableRecord>(T_VIEW),
      row<OdDbUCSTableRecord>(T_UCS),
      row<OdDbViewportTableRecord>(T_VPORT),
      row<OdDbRegAppTableRecord>(T_APPID),
      row<OdDbDimStyleTableRecord>(T_DIMSTYLE),
      row<OdDbGroup>(T_GROUP),
      row<OdDbMlineStyle>(T_MLINESTYLE),
      row<OdDbXrecord>(T_XRECORD, "AcDbXrecord"),
      row<OdDbPlaceHolder>(T_PLACEHOLDER, "AcDbPlaceHolder"),
      row<OdDbLayout>(T_LAYOUT, "AcDbLayout"),
      named<OdDbPlotSettings>("AcDbPlotSettings"),
      named<OdDbRasterImageDefReactor>("AcDbRasterImageDefReactor", "ISM"),
      named<OdDbRasterImageDef>("AcDbRasterImageDef", "ISM"),
      named<OdDbRasterVariables>("AcDbRasterVariables", "ISM"),
      named<OdDbPdfDefinition>("AcDbPdfDefinition"),
      named<OdDbDwfDefinition>("AcDbDwfDefinition"),
      named<OdDbDgnDefinition>("AcDbDgnDefinition"),
      named<OdDbSortentsTable>("AcDbSortentsTable"),
      named<OdDbDictionaryVar>("AcDbDictionaryVar"),
      named<OdDbMLeaderStyle>("AcDbMLeaderStyle", kDbx, OdDb::vAC1021),
      row<OdDbUnknownObject>(0),
  };
}

// Member order matters: rows is filled before the constructor body runs, and byClass holds
// pointers into it, which stay valid because rows is never resized afterwards. If two rows shared
// a class name, emplace would keep the first.
struct Table {
  std::vector<OdDbObjectType> rows = makeRows();
  std::unordered_map<std::string_view, const OdDbObjectType*> byClass;
  Table() {
    for (const OdDbObjectType& t : rows) byClass.emplace(t.cls, &t);
  }
};
// A function-local static: it is built on the first call, the language makes that construction
// thread-safe, and later calls only read it.
const Table& table() {
  static const Table t;
  return t;
}

}  // namespace

const OdDbObjectType* odDbObjectTypesBegin() { return table().rows.data(); }
const OdDbObjectType* odDbObjectTypesEnd() { return table().rows.data() + table().rows.size(); }

// An exact, case-sensitive match on the isA() string.
const OdDbObjectType* odDbObjectTypeByClass(std::string_view cls) {
  const auto& byClass = table().byClass;
  auto it = byClass.find(cls);
  return it == byClass.end() ? nullptr : it->second;
}

const OdDbObjectType* odDbObjectTypeOf(const OdDbObject& obj) {
  // A few classes make up most drawings, interleaved: a small table by the address of the
  // class's type_info answers them without hashing. Plain data, zero at the start of each
  // thread.
  constexpr std::size_t kSlots = 16;
  struct Recent {
    const std::type_info* type;
    const OdDbObjectType* row;
  };
  // The slot is the type_info address with its low four bits dropped, modulo 16: address 0x1230
  // gives 0x123 = 291, which is slot 3. Two classes that map to one slot simply evict each other.
  thread_local Recent recent[kSlots];
  const std::type_info* type = &typeid(obj);
  Recent& r = recent[(reinterpret_cast<std::uintptr_t>(type) >> 4) % kSlots];
  // A hit needs the very same type_info address, so a slot filled by another class never answers
  // for this one.
  if (r.type == type) return r.row;
  // Behind it every class met, by the same address (hashing a pointer, not a name).
  thread_local std::unordered_map<const std::type_info*, const OdDbObjectType*> known;
  auto it = known.find(type);
  // A class met for the first time is resolved by name and stored, even when the row is null, so
  // each class name is looked up at most once per thread.
  if (it == known.end()) it = known.emplace(type, odDbObjectTypeByClass(obj.isA())).first;
  // The slot is refreshed after every miss, so the next object of this class hits.
  r = {type, it->second};
  return r.row;
}
