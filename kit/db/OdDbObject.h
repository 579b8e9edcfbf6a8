#pragma once
// The base of every database object.
//
// Data members are read through query.../test... and changed through change...;
// a change on an object opened for read raises eNotOpenForWrite. An object that
// is not open (a reader filling it, or a new object not yet in a database) may be
// changed freely. Snapshots for transactions and undo copy the whole object, so
// every class keeps its data in plain members that copy.
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "OdCmColor.h"
#include "OdDbObjectId.h"
#include "OdResBuf.h"
#include "OdRxObject.h"

class OdDbObject;
using OdDbObjectPtr = OdSmartPtr<OdDbObject>;

// Declares the class name, the DXF type name and the copy operations for snapshots.
#define ODDB_DECLARE_MEMBERS(Cls, DxfName)                                                    \
 public:                                                                                     \
  const char* dxfName() const override { return DxfName; }                                   \
  ODDB_DECLARE_BASE(Cls)

#define ODDB_DECLARE_BASE(Cls)                                                                \
 public:                                                                                     \
  static const char* desc() { return #Cls; }                                                 \
  const char* isA() const override { return #Cls; }                                          \
  OdDbObjectPtr cloneSnapshot() const override { return OdDbObjectPtr(new Cls(*this)); }     \
  void restoreSnapshot(const OdDbObject& s) override {                                       \
    auto keep = saveOpenState();                                                             \
    *this = static_cast<const Cls&>(s);                                                      \
    restoreOpenState(keep);                                                                  \
  }                                                                                          \
  static OdSmartPtr<Cls> createObject() { return OdSmartPtr<Cls>(new Cls()); }              \
                                                                                             \
 private:

// A data member with its accessors: queryName / changeName.
#define ODDB_FIELD(Type, Name, member)                               \
 public:                                                            \
  const Type& query##Name() const { return member; }                \
  void change##Name(const Type& v) { assertWriteEnabled(); member = v; } \
  void change##Name(Type&& v) { assertWriteEnabled(); member = std::move(v); } \
                                                                    \
 private:                                                           \
  Type member{};                                                    \
                                                                    \
 public:

// The same for a member with a default value.
#define ODDB_FIELD_D(Type, Name, member, init)                       \
 public:                                                            \
  const Type& query##Name() const { return member; }                \
  void change##Name(const Type& v) { assertWriteEnabled(); member = v; } \
  void change##Name(Type&& v) { assertWriteEnabled(); member = std::move(v); } \
                                                                    \
 private:                                                           \
  Type member = init;                                               \
                                                                    \
 public:

// A container member: also editName() for changing it in place.
#define ODDB_LIST(Type, Name, member)                                \
 public:                                                            \
  const Type& query##Name() const { return member; }                \
  void change##Name(Type v) { assertWriteEnabled(); member = std::move(v); } \
  Type& edit##Name() { assertWriteEnabled(); return member; }       \
                                                                    \
 private:                                                           \
  Type member{};                                                    \
                                                                    \
 public:

// A boolean: testName / changeName.
#define ODDB_FLAG(Name, member, init)                                \
 public:                                                            \
  bool test##Name() const { return member; }                        \
  void change##Name(bool v) { assertWriteEnabled(); member = v; }   \
                                                                    \
 private:                                                           \
  bool member = init;                                               \
                                                                    \
 public:

// Data most objects do not have, kept out of line (and copied deeply) so that the
// common objects stay small.
template <class T>
class OdDbRareData {
 public:
  OdDbRareData() = default;
  OdDbRareData(const OdDbRareData& o) : m_p(o.m_p ? std::make_unique<T>(*o.m_p) : nullptr) {}
  OdDbRareData& operator=(const OdDbRareData& o) {
    if (this != &o) m_p = o.m_p ? std::make_unique<T>(*o.m_p) : nullptr;
    return *this;
  }
  const T& get() const {
    static const T empty{};
    return m_p ? *m_p : empty;
  }
  T& edit() {
    if (!m_p) m_p = std::make_unique<T>();
    return *m_p;
  }
  // Sets one member; while the block is absent, a value equal to the member's default
  // leaves it absent (readers set every field, most to their defaults). Plain values
  // count as equal only bit for bit: -0.0 is kept as read.
  template <class V, class U>
  void set(V T::*member, U&& v) {
    if (!m_p && same(get().*member, v)) return;
    edit().*member = std::forward<U>(v);
  }

 private:
  template <class V, class U>
  static bool same(const V& a, const U& b) {
    if constexpr (std::is_same_v<V, std::decay_t<U>> && std::is_trivially_copyable_v<V>)
      return std::memcmp(&a, &b, sizeof(V)) == 0;
    else
      return a == b;
  }
  std::unique_ptr<T> m_p;
};

class OdDbObject : public OdRxObject {
 public:
  OdDbObject() = default;
  OdDbObject(const OdDbObject&) = default;
  OdDbObject& operator=(const OdDbObject&) = default;
  ~OdDbObject() override = default;

  static const char* desc() { return "OdDbObject"; }
  const char* isA() const override { return "OdDbObject"; }
  // The DXF type name ("LINE", "LAYER", "DICTIONARY"...); opaque objects give the name they were read with.
  virtual const char* dxfName() const = 0;
  virtual OdString queryDxfName() const { return OdString(dxfName()); }
  // A copy of the whole object, and putting such a copy back (transactions, undo).
  virtual OdDbObjectPtr cloneSnapshot() const = 0;
  virtual void restoreSnapshot(const OdDbObject& snapshot) = 0;
  template <class T>
  bool isKindOf() const { return dynamic_cast<const T*>(this) != nullptr; }

  // Identity: set when the object is added to a database.
  OdDbObjectId queryObjectId() const { return m_id; }
  OdDbObjectId objectId() const { return m_id; }
  OdDbHandle queryHandle() const { return m_id.queryHandle(); }
  OdDbDatabase* queryDatabase() const { return m_id.queryDatabase(); }
  OdDbDatabase* database() const { return queryDatabase(); }
  bool isDbResident() const { return !m_id.isNull(); }
  OdDbObjectId queryOwnerId() const { return m_ownerId; }
  OdDbObjectId ownerId() const { return m_ownerId; }
  void setOwnerId(const OdDbObjectId& id) { assertWriteEnabled(); m_ownerId = id; }

  bool isErased() const { return m_erased; }
  // Erases (or un-erases) the object; erased objects stay in the database under their
  // handle, iterators skip them. Needs the object open for write.
  virtual void erase(bool erasing = true);

  // Open state.
  OdDb::OpenMode queryOpenMode() const { return static_cast<OdDb::OpenMode>(m_openMode); }
  // Raises eNotOpenForWrite when the object is open for read only.
  void assertWriteEnabled() const;

  // Extended data in DXF order: 1001 application name, then its 1000-1071 values.
  const OdResBufArray& queryXData() const { return m_rare.get().xdata; }
  void changeXData(OdResBufArray xdata) { assertWriteEnabled(); if (!xdata.empty() || !queryXData().empty()) m_rare.edit().xdata = std::move(xdata); }
  // The values of one application (without its 1001 item); empty when it has none.
  OdResBufArray queryXDataFor(const OdString& appName) const;

  OdDbObjectId queryExtensionDictionary() const { return m_rare.get().extDict; }
  void changeExtensionDictionary(const OdDbObjectId& id) { assertWriteEnabled(); m_rare.set(&Rare::extDict, id); }
  // Persistent reactors (DXF group 330 in {ACAD_REACTORS}).
  const std::vector<OdDbObjectId>& queryReactors() const { return m_rare.get().reactors; }
  void changeReactors(std::vector<OdDbObjectId> ids) { assertWriteEnabled(); m_rare.set(&Rare::reactors, std::move(ids)); }

  // Reference counting: when only the database's reference remains, the object is closed.
  void release() override;

  // Used by the database only.
  void dbBind(const OdDbObjectId& id) { m_id = id; }
  void dbSetOpenMode(OdDb::OpenMode m) { m_openMode = static_cast<std::int8_t>(m); }
  void dbSetErased(bool e) { m_erased = e; }
  // Drops ids of objects that were never read from the lists this object owns
  // (the database calls it when a reader finishes).
  virtual void dbDropUnreadIds() {}

 protected:
  struct OpenState {
    OdDbObjectId id;
    OdDb::OpenMode mode;
  };
  OpenState saveOpenState() const { return {m_id, queryOpenMode()}; }
  void restoreOpenState(const OpenState& s) {
    m_id = s.id;
    dbSetOpenMode(s.mode);
    dbSnapshotRestored();
  }
  // Called when restoreSnapshot has put a snapshot back.
  virtual void dbSnapshotRestored() {}

 private:
  struct Rare {
    OdDbObjectId extDict;
    std::vector<OdDbObjectId> reactors;
    OdResBufArray xdata;
  };
  OdDbObjectId m_id;
  OdDbObjectId m_ownerId;
  OdDbRareData<Rare> m_rare;
  // A byte each: entities put their own small members right behind them.
  std::int8_t m_openMode = OdDb::kNotOpen;
  bool m_erased = false;
};

// An object of a class the kit does not understand, kept as read: its DXF pairs
// (DXF files) and/or its raw data (DWG files), so that nothing is lost.
class OdDbUnknownObject : public OdDbObject {
  ODDB_DECLARE_BASE(OdDbUnknownObject)
 public:
  const char* dxfName() const override { return m_dxfNameUtf8.c_str(); }
  OdString queryDxfName() const override { return OdString::fromUtf8(m_dxfNameUtf8); }
  void changeDxfName(const OdString& name) { assertWriteEnabled(); m_dxfNameUtf8 = name.toUtf8(); }
  ODDB_FIELD(OdString, ClassName, m_className)  // C++ class name (DWG classes section / DXF subclass)
  ODDB_FIELD(OdString, AppName, m_appName)
  ODDB_LIST(OdResBufArray, DxfData, m_dxfData)  // the pairs after the common ones, as read
  ODDB_LIST(std::vector<std::uint8_t>, RawData, m_rawData)  // DWG object data as read
  ODDB_FIELD_D(std::int64_t, RawDataBits, m_rawBits, 0)

 private:
  std::string m_dxfNameUtf8;
};
