#pragma once
// The classes of objects DWG files hold, one row each: the database class (whose own row,
// OdDbObjectTypes.h, says how files name it: fixed type number or class record, and the
// first version that holds it), the versions that give it a fixed number, and the layout
// its data runs through in both directions. The reader finds a row by the stored type, the
// writer by the object's class; adding a class is adding a row here and there.
#include <cstdint>
#include <string_view>

#include "DwgBits.h"
#include "OdDbObject.h"
#include "OdDbObjectTypes.h"

namespace zdwg {

class DwgInFiler;
class DwgOutFiler;
struct DwgOwned;
struct DwgWriteContext;
class DwgLazyData;

// What reading a class needs beyond its layout, done by the reader itself (it needs the
// object's common data or the reader's tables). Rows without one read through read().
enum class DwgReadAs : std::uint8_t {
  kLayout,
  kLayoutOrOpaque,  // data that does not fit the layout is kept as read
  kBlockBegin, kBlockEnd, kControl, kBlockRecord, kLayer, kLinetype, kAppId,
  kDictionary, kDictionaryWithDefault, kXrecord, kImageDefReactor,
  kTable, kMLeader, kMLeaderStyle, kProxy,
  kNothing,  // no counterpart in the database
};

struct DwgObjectType {
  // The class the row reads and writes (null: a number or name that is only read, such as
  // an older alias); the next five columns are its row's.
  const OdDbObjectType* cls;
  unsigned fixed;        // the type number objects of the class store; 0: a class record
  const char* dxf;       // the class record's name (also for fixed types that R14 keeps as classes)
  const char* cpp;       // the class record's C++ class name
  const char* app;       // the class record's application
  bool entity;
  DwgVer since;          // earlier versions cannot hold it
  DwgVer fixedFrom;      // a class record before this version (kNeverFixed: always one when written)
  std::uint8_t owns;     // entities it owns: 1 vertices, 2 attributes (see DwgOwned)
  DwgReadAs readAs;
  // A new object of the class with its layout read; owned takes the entities it owns.
  OdDbObjectPtr (*read)(DwgInFiler& f, DwgOwned& owned);
  // The object's data through its layout.
  void (*write)(OdDbObject& o, DwgWriteContext& ctx, DwgOutFiler& f, const DwgLazyData& data);
};

// A version past the last: "written as a class record in every version".
constexpr DwgVer kNeverFixed = static_cast<DwgVer>(100);

// The row of a stored fixed type (below 500) or class name; null when none.
const DwgObjectType* dwgObjectTypeOf(unsigned fixed);
const DwgObjectType* dwgObjectTypeNamed(std::string_view dxf);
// The row that writes an object's class, found through the class's own row; null for
// classes written otherwise (proxies, unknown objects) or not at all.
const DwgObjectType* dwgObjectTypeWriting(const OdDbObject& obj);

}  // namespace zdwg
