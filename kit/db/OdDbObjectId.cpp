/*
 * Handle text conversion and the id queries, each going through the id's stub: a null stub reads
 * as no object, handle 0 and no database, while opening forwards to the stub's database with a
 * flag choosing whether failure throws.
 */
#include "OdDbObjectId.h"

#include <cstdio>

#include "OdDbDatabase.h"

const OdDbObjectId OdDbObjectId::kNull;

std::string OdDbHandle::ascii() const {
  char buf[24];
  // Upper-case hex without leading zeros, e.g. 255 gives "FF" and 0 gives "0"; 24 bytes hold any
  // 16 digits.
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(m_v));
  return buf;
}

bool OdDbHandle::fromAscii(std::string_view hex, OdDbHandle& out) {
  // More than 16 digits would overflow 64 bits; out changes only on success, e.g. "1a" gives 26.
  if (hex.empty() || hex.size() > 16) return false;
  std::uint64_t v = 0;
  for (char c : hex) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = (v << 4) | static_cast<std::uint64_t>(d);
  }
  out = OdDbHandle(v);
  return true;
}

// A stub with no object bound yet is neither valid nor erased.
bool OdDbObjectId::isValid() const noexcept { return m_stub && m_stub->object && !m_stub->object->isErased(); }
bool OdDbObjectId::isErased() const noexcept { return m_stub && m_stub->object && m_stub->object->isErased(); }
bool OdDbObjectId::isResident() const noexcept { return m_stub && m_stub->object; }
OdDbHandle OdDbObjectId::queryHandle() const noexcept { return m_stub ? OdDbHandle(m_stub->handle) : OdDbHandle(); }
OdDbDatabase* OdDbObjectId::queryDatabase() const noexcept { return m_stub ? m_stub->db : nullptr; }

OdDbObjectPtr OdDbObjectId::openObjectOrThrow(OdDb::OpenMode mode, bool openErased) const {
  if (!m_stub) throw OdError(eNullObjectId);
  return m_stub->db->dbOpen(m_stub, mode, openErased, true);
}

OdDbObjectPtr OdDbObjectId::tryOpenObject(OdDb::OpenMode mode, bool openErased) const {
  if (!m_stub) return {};
  return m_stub->db->dbOpen(m_stub, mode, openErased, false);
}

bool operator<(const OdDbObjectId& a, const OdDbObjectId& b) noexcept {
  // Null ids sort as handle 0; equal handles fall back to stub address, keeping the order strict.
  std::uint64_t ha = a.m_stub ? a.m_stub->handle : 0, hb = b.m_stub ? b.m_stub->handle : 0;
  if (ha != hb) return ha < hb;
  return a.m_stub < b.m_stub;
}

// Gives null rather than throwing.
OdDbObjectPtr OdDbObjectId::openObject(OdDb::OpenMode mode, bool openErased) const { return tryOpenObject(mode, openErased); }
