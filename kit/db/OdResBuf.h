#pragma once
// One tagged value, as in extended data, XRECORDs and opaque objects: a DXF group
// code and a value whose kind follows from the code.
#include <cstdint>
#include <variant>
#include <vector>

#include "OdDbObjectId.h"
#include "OdGe.h"
#include "OdString.h"

class OdResBuf {
 public:
  enum Kind { kNone, kInt, kDouble, kString, kPoint, kBinary, kHandle, kObjectId };
  using Value = std::variant<std::monostate, std::int64_t, double, OdString, OdGePoint3d, std::vector<std::uint8_t>,
                             OdDbHandle, OdDbObjectId>;

  OdResBuf() = default;
  OdResBuf(int code, Value v) : m_code(code), m_value(std::move(v)) {}
  static OdResBuf makeInt(int code, std::int64_t v) { return {code, v}; }
  static OdResBuf makeDouble(int code, double v) { return {code, v}; }
  static OdResBuf makeString(int code, OdString v) { return {code, std::move(v)}; }
  static OdResBuf makePoint(int code, const OdGePoint3d& v) { return {code, v}; }
  static OdResBuf makeBinary(int code, std::vector<std::uint8_t> v) { return {code, std::move(v)}; }
  static OdResBuf makeHandle(int code, OdDbHandle v) { return {code, v}; }
  static OdResBuf makeObjectId(int code, OdDbObjectId v) { return {code, v}; }

  int code() const { return m_code; }
  void setRestype(int code) { m_code = code; }
  Kind kind() const { return static_cast<Kind>(m_value.index()); }
  const Value& value() const { return m_value; }
  void setValue(Value v) { m_value = std::move(v); }

  // Typed access: a value of another kind gives the default (0, empty).
  std::int64_t getInt() const { auto p = std::get_if<std::int64_t>(&m_value); return p ? *p : 0; }
  double getDouble() const { auto p = std::get_if<double>(&m_value); return p ? *p : 0.0; }
  OdString getString() const { auto p = std::get_if<OdString>(&m_value); return p ? *p : OdString(); }
  OdGePoint3d getPoint3d() const { auto p = std::get_if<OdGePoint3d>(&m_value); return p ? *p : OdGePoint3d(); }
  const std::vector<std::uint8_t>& getBinary() const;
  OdDbHandle getHandle() const;  // of a handle or of an id
  OdDbObjectId getObjectId() const { auto p = std::get_if<OdDbObjectId>(&m_value); return p ? *p : OdDbObjectId(); }

  // The kind of value a DXF group code carries (the DXF reference's code ranges).
  static Kind kindOfDxfCode(int code);

 private:
  int m_code = 0;
  Value m_value;
};
using OdResBufArray = std::vector<OdResBuf>;
