#pragma once
// Encoding one database object as a stored DWG object: type, handle, extended data,
// common data, its class's layout, and the three streams put together as the version
// has them.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "DwgContainerWriter.h"
#include "DwgDataItems.h"
#include "DwgFiler.h"
#include "DwgHandleTable.h"
#include "OdDbDatabase.h"
#include "OdDbObjectTypes.h"
#include "layouts/DwgCommonLayouts.h"

namespace zdwg {

// An encoded object, as the container takes it.
using DwgEncodedObject = DwgObjectBits;

// A class the file declares.
struct DwgClassDef {
  int number = 0;
  std::string dxfName, cppName, appName;
  bool entity = false;
  int proxyFlags = 0;
  int instances = 0;
};

// What the whole file's writing knows and every object needs.
struct DwgWriteContext {
  DwgVer ver = DwgVer::R2000;
  OdCodePageId codePage = CP_ANSI_1252;
  OdDbDatabase* db = nullptr;
  const DwgHandleMap* handleMap = nullptr;
  std::uint64_t modelSpace = 0, paperSpace = 0, ltByLayer = 0, ltByBlock = 0, ltContinuous = 0;
  // R13-R2000: each entity's neighbours in the list that holds it.
  struct Links { std::uint64_t prev = 0, next = 0; };
  DwgHandleTable<Links> links;
  // Registered application names (upper case) to their record handles, for extended data.
  std::unordered_map<std::u16string, std::uint64_t> appHandles;
  // Layer names (upper case) to handles, for extended data layer references.
  std::unordered_map<std::u16string, std::uint64_t> layerHandles;
  // The class number of each class DXF name the file declares.
  std::map<std::string, int> classNumbers;
  // The names of block records by handle, for their BLOCK entities (objects are encoded
  // on several threads, which must not open other objects).
  std::unordered_map<std::uint64_t, OdString> blockNames;
};

// The data context (extended data, xrecords) of the object being written, made the first
// time it is needed (most objects have neither).
class DwgLazyData {
 public:
  DwgLazyData(DwgWriteContext& ctx, DwgOutFiler& f) : m_ctx(ctx), m_f(f) {}
  const DwgDataContext& get() const;

 private:
  DwgWriteContext& m_ctx;
  DwgOutFiler& m_f;
  mutable std::optional<DwgDataContext> m_data;
};

// The stored type of an object: a fixed type number, or a class by DXF name. Zero and
// an empty name: the version cannot hold the object.
struct DwgTypeInfo {
  unsigned fixed = 0;
  std::string className, cppName, appName = "ObjectDBX Classes";
  bool entity = false;
  int proxyFlags = 0;
};
// The record stays valid for the program's life.
const DwgTypeInfo& dwgTypeOf(const OdDbObject& obj, DwgVer ver);
// The same for an object whose kind (dwgKindOf) the caller has found already.
const DwgTypeInfo& dwgTypeOf(const OdDbObject& obj, DwgVer ver, unsigned kind);

// What the writer asks of an object's class: its row's kinds (OdDbKind bits). Classes
// whose objects may hold their bits as read:
constexpr unsigned kKindMayKeepRaw = OdDbKind::kUnknown | OdDbKind::kTable | OdDbKind::kProxyEntity | OdDbKind::kMLeaderStyle;
unsigned dwgKindOf(const OdDbObject& obj);
// Whether a table is written with its cells: when they were read and their stored form
// is known (R14 and 2000 files saved by later programs hold tables too); other tables
// are written as references to the blocks that draw them.
bool dwgWritesTableCells(const OdDbObject& obj, DwgVer ver);
bool dwgWritesTableCells(const OdDbObject& obj, DwgVer ver, unsigned kind);

// Whether a solid, region or body is written without its shape: its data is binary, which
// versions before 2004 cannot hold.
bool dwgWritesModelerEmpty(const OdDbObject& obj, DwgVer ver, unsigned kind);

// An entity written as a proxy entity (the version cannot hold it as itself): the number
// of the class it stands for (0: none declared) and the graphics that draw it.
struct DwgProxyWrite {
  int classId = 0;
  const std::vector<std::uint8_t>* graphics = nullptr;
};

// Encodes one object; false when the version cannot hold it. Objects may be encoded on
// several threads at once: ctx is only read.
// With an arena, the bytes are appended to it and out.keptSize says how many (the caller
// points out.kept at them once the arena stops growing); without, they go to out.data.
// With proxy, the entity is written as a proxy entity drawn by proxy->graphics; with
// type, the object's type is that (dwgTypeOf, found by the caller already).
bool dwgEncodeObject(const OdDbObject& obj, DwgWriteContext& ctx, DwgEncodedObject& out,
                     std::vector<std::uint8_t>* arena = nullptr);
// The same for an object whose kind (dwgKindOf) the caller has found already.
bool dwgEncodeObject(const OdDbObject& obj, unsigned kind, DwgWriteContext& ctx, DwgEncodedObject& out,
                     std::vector<std::uint8_t>* arena, const DwgProxyWrite* proxy = nullptr,
                     const DwgTypeInfo* type = nullptr);
// Encodes a table control object for its records (the handles of the extra two of
// block and linetype tables last).
DwgEncodedObject dwgEncodeControl(unsigned type, std::uint64_t handle, std::uint64_t owner,
                                  const std::vector<std::uint64_t>& entries, int extra, DwgWriteContext& ctx);

// Puts the three streams of one object (or of the header variables) together in st.d as
// the version stores them; sizeAt is where the RL bit size goes (R2000-R2007 objects,
// R13-R14 entities), or none. Returns the size of the handle stream in bits.
std::uint64_t dwgAssembleStreams(DwgOutStreams& st, std::int64_t sizeAt);

// The R2007+ string stream of an object or section, its size and presence flag.
void dwgWriteStringStream(DwgBitWriter& to, const DwgBitWriter& strings);

}  // namespace zdwg
