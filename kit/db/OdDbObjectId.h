#pragma once
// Object ids and handles. An id is a pointer to the database's stub for one
// handle, so ids compare by identity and stay valid for the database's life,
// even before the object itself is read (forward references) or after it is
// erased.
#include <cstdint>
#include <functional>
#include <string>

#include "OdRxObject.h"

class OdDbDatabase;
class OdDbObject;
using OdDbObjectPtr = OdSmartPtr<OdDbObject>;

namespace OdDb {
enum OpenMode { kNotOpen = -1, kForRead = 0, kForWrite = 1, kForNotify = 2 };
}

// A persistent object handle (64 bits, printed in hexadecimal).
class OdDbHandle {
 public:
  constexpr OdDbHandle() = default;
  constexpr OdDbHandle(std::uint64_t v) : m_v(v) {}
  constexpr std::uint64_t value() const noexcept { return m_v; }
  constexpr bool isNull() const noexcept { return m_v == 0; }
  constexpr operator std::uint64_t() const noexcept { return m_v; }
  std::string ascii() const;  // upper-case hexadecimal, "0" for null
  // Parses hexadecimal digits; false on anything else or more than 16 digits.
  static bool fromAscii(std::string_view hex, OdDbHandle& out);

 private:
  std::uint64_t m_v = 0;
};

struct OdDbStub;

class OdDbObjectId {
 public:
  constexpr OdDbObjectId() = default;
  explicit OdDbObjectId(OdDbStub* stub) : m_stub(stub) {}
  static const OdDbObjectId kNull;

  bool isNull() const noexcept { return m_stub == nullptr; }
  // Not null and bound to an object that is not erased.
  bool isValid() const noexcept;
  bool isErased() const noexcept;
  // Whether an object has been bound to the handle (a forward reference may still be empty).
  bool isResident() const noexcept;
  OdDbHandle queryHandle() const noexcept;
  OdDbHandle getHandle() const noexcept { return queryHandle(); }
  OdDbDatabase* queryDatabase() const noexcept;
  OdDbDatabase* database() const noexcept { return queryDatabase(); }
  bool sameObjectAs(const OdDbObjectId& o) const noexcept { return m_stub == o.m_stub; }

  // Opens the object. Opening for write records it for the running transactions
  // and undo. openObjectOrThrow raises eNullObjectId / eKeyNotFound (not read) /
  // eWasErased; tryOpenObject and openObject give null instead.
  OdDbObjectPtr openObjectOrThrow(OdDb::OpenMode mode = OdDb::kForRead, bool openErased = false) const;
  OdDbObjectPtr tryOpenObject(OdDb::OpenMode mode = OdDb::kForRead, bool openErased = false) const;
  OdDbObjectPtr openObject(OdDb::OpenMode mode = OdDb::kForRead, bool openErased = false) const;
  // Typed open: raises OdError_NotThatKindOfClass when the object is of another class.
  template <class T>
  OdSmartPtr<T> openAs(OdDb::OpenMode mode = OdDb::kForRead) const {
    return OdSmartPtr<T>::cast(openObjectOrThrow(mode));
  }

  OdDbStub* stub() const noexcept { return m_stub; }
  explicit operator bool() const noexcept { return m_stub != nullptr; }
  friend bool operator==(const OdDbObjectId& a, const OdDbObjectId& b) noexcept { return a.m_stub == b.m_stub; }
  friend bool operator!=(const OdDbObjectId& a, const OdDbObjectId& b) noexcept { return a.m_stub != b.m_stub; }
  // Orders by handle (ids of one database), so sorted output is stable between runs.
  friend bool operator<(const OdDbObjectId& a, const OdDbObjectId& b) noexcept;

 private:
  OdDbStub* m_stub = nullptr;
};

template <>
struct std::hash<OdDbObjectId> {
  std::size_t operator()(const OdDbObjectId& id) const noexcept { return std::hash<const void*>()(id.stub()); }
};
