#pragma once
// The classes of the drawing database, one row each: the class, the DXF name of its
// records, how a new object of it is made, what it is a kind of, how it draws, and how
// DWG files store it (fixed type number or class record, first version). The DWG reader
// and writer and the DXF reader keep their own rows (layouts, fill steps) beside these
// and find them through the class; nothing else names a class's records or makes one.
#include <cstdint>
#include <string_view>

#include "OdDbDatabase.h"
#include "OdDbObject.h"

// What a class is a kind of, as bits: found from the class, never by casting objects.
namespace OdDbKind {
enum : unsigned {
  kEntity = 1u << 0,         // OdDbEntity
  kUnknown = 1u << 1,        // OdDbUnknownObject or OdDbUnknownEntity: kept as raw bits
  kSymbolTable = 1u << 2,
  kDimStyleTable = 1u << 3,
  kBlockBegin = 1u << 4,
  kBlockEnd = 1u << 5,
  kTable = 1u << 6,          // OdDbTable
  kBlockRecord = 1u << 7,    // OdDbBlockTableRecord
  kOldPolyline = 1u << 8,    // OdDbOldPolylineBase
  kBlockReference = 1u << 9,
  kProxyEntity = 1u << 10,   // OdDbProxyEntity
  kMLeaderStyle = 1u << 11,  // OdDbMLeaderStyle
  kModeler = 1u << 12,       // OdDbModelerGeometry
};
}  // namespace OdDbKind

// How an entity of the class draws: one family each, the most derived that applies
// (attribute definitions before texts, tables and multiple inserts as block references).
enum class OdDbDrawKind : std::uint8_t {
  kNothing, kViewport, kLine, kCircle, kArc, kEllipse, kLwPolyline, kOldPolyline, kSpline, kAttributeDefinition,
  kText, kMText, kDimension, kBlockReference, kHatch, kSolid, kTrace, kFace, kPoint, kLeader, kMLeader, kMline,
  kRasterImage, kUnderlay, kFcf, kShape, kOle, kSubDMesh, kRay, kXline, kModeler, kProxy,
};

struct OdDbObjectType {
  const char* cls;        // the C++ class (its isA())
  const char* dxf;        // the DXF name of its records; null where each object has its own (unknown objects)
  const char* record;     // the class record's C++ name in DWG and DXF class lists; null: files declare none
  const char* app;        // the class record's application
  OdDbObjectPtr (*create)();
  unsigned kinds;         // OdDbKind bits
  OdDbDrawKind draw;
  bool entity;            // stored as an entity (BLOCK and ENDBLK lines too)
  unsigned dwgType;       // the fixed type number DWG files store it under; 0: a class record
  OdDb::DwgVersion since; // earlier DWG versions cannot hold it
};

// Every class, one row each.
const OdDbObjectType* odDbObjectTypesBegin();
const OdDbObjectType* odDbObjectTypesEnd();
// The row of a class by its C++ name (isA()); null when the database has no such class.
const OdDbObjectType* odDbObjectTypeByClass(std::string_view cls);
// The row of an object's class, found once per class and then from a small cache.
const OdDbObjectType* odDbObjectTypeOf(const OdDbObject& obj);
// The row of a class named in code.
template <class T>
const OdDbObjectType& odDbObjectType() {
  static const OdDbObjectType* row = odDbObjectTypeByClass(T::desc());
  return *row;
}
