#include "DxfReader.h"

#include <sys/mman.h>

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

namespace {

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

OdDbObject* objectOfId(const OdDbObjectId& id) { return id.isResident() ? id.stub()->object.get() : nullptr; }

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
};
using NameCache = std::unordered_map<std::string, OdDbObjectId, NameHash, std::equal_to<>>;

std::string upperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

class Reader {
 public:
  // releasable: the bytes are a read-only file mapping whose read parts may be given back.
  Reader(const std::uint8_t* data, std::size_t size, bool releasable)
      : m_tz(data, size), m_db(OdDbDatabase::createEmpty()), m_base(data), m_size(size), m_releasable(releasable) {
    // About one object per 120 bytes of a typical drawing.
    m_db->reserveObjects(size / 120);
  }
  OdDbDatabasePtr run();

 private:
  // --- tokens
  bool fetch(DxfToken& t) {
    if (m_hasPeek) {
      t = m_peek;
      m_hasPeek = false;
      return true;
    }
    while (m_tz.next(t))
      if (t.code != 999) return true;
    return false;
  }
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
  void fillEntity(OdDbEntity& e, int kind, const Toks& own);

  void fillText(OdDbText& e, const Toks& body, bool attrib);
  void fillMText(OdDbMText& e, const Toks& body, std::size_t from, std::size_t to);
  void fillHatch(OdDbHatch& e, const Toks& body);
  void fillDimension(OdDbDimension& e, const Toks& body);
  void fillMLeader(OdDbMLeader& e, const Toks& body);
  void fillMesh(OdDbSubDMesh& e, const Toks& body);

  OdDbObjectPtr readObject(const Toks& rec, Common& c, const std::string& type);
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

// ---------------------------------------------------------------------------
// Values

double Reader::num(const DxfToken& t) const {
  if (t.kind == DxfToken::kDouble) {
    if (!std::isfinite(t.d)) fail(t, "finite number expected for group code " + std::to_string(t.code));
    return t.d;
  }
  if (t.kind == DxfToken::kInt) return static_cast<double>(t.i);
  std::string_view s = t.text;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty() || !std::isfinite(v))
    fail(t, "number expected for group code " + std::to_string(t.code) + ", found '" + std::string(t.text.substr(0, 40)) + "'");
  return v;
}

std::int64_t Reader::integer(const DxfToken& t) const {
  if (t.kind == DxfToken::kInt) return t.i;
  if (t.kind == DxfToken::kDouble) {
    if (!std::isfinite(t.d) || std::fabs(t.d) > 9e18) fail(t, "integer out of range");
    return static_cast<std::int64_t>(t.d);
  }
  std::string_view s = t.text;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // Short plain integers, the usual case, without the general parser.
  if (!s.empty() && s.size() <= 9) {
    std::size_t k = s[0] == '-' ? 1 : 0;
    std::int64_t acc = 0;
    bool ok = k < s.size();
    for (std::size_t j = k; j < s.size(); ++j) {
      if (s[j] < '0' || s[j] > '9') { ok = false; break; }
      acc = acc * 10 + (s[j] - '0');
    }
    if (ok) return k ? -acc : acc;
  }
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec == std::errc() && p == s.data() + s.size() && !s.empty()) return v;
  // Some writers put a real number where an integer belongs.
  double d = num(t);
  if (std::fabs(d) > 9e18) fail(t, "integer out of range");
  return static_cast<std::int64_t>(d);
}

OdString Reader::decode(std::string_view s) const {
  bool ascii = true;
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
  OdString r = ascii ? OdString::fromLatin1(s) : (m_utf8 ? OdString::fromUtf8(s) : odDecodeCodePage(s, m_cp));
  if (s.find('\\') != std::string_view::npos &&
      (s.find("\\U+") != std::string_view::npos || s.find("\\u+") != std::string_view::npos ||
       s.find("\\M+") != std::string_view::npos || s.find("\\m+") != std::string_view::npos))
    r = odDecodeUnicodeEscapes(r);
  // Control characters are written as a caret and a letter ("^J" is a line feed), a caret
  // itself as "^ ".
  if (s.find('^') != std::string_view::npos) {
    std::u16string& u = r.str();
    std::size_t out = 0;
    for (std::size_t i = 0; i < u.size(); ++i) {
      char16_t c = u[i];
      if (c == u'^' && i + 1 < u.size()) {
        char16_t n = u[i + 1];
        if (n == u' ') { u[out++] = u'^'; ++i; continue; }
        if (n >= 0x40 && n <= 0x5F) { u[out++] = static_cast<char16_t>(n - 0x40); ++i; continue; }
      }
      u[out++] = c;
    }
    u.resize(out);
  }
  return r;
}

OdDbHandle Reader::handle(const DxfToken& t) const {
  std::string_view s = raw(t);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty()) return {};
  OdDbHandle h;
  if (!OdDbHandle::fromAscii(s, h))
    fail(t, "handle expected for group code " + std::to_string(t.code) + ", found '" + std::string(s.substr(0, 40)) + "'");
  return h;
}

std::vector<std::uint8_t> Reader::bytes(const DxfToken& t) const {
  if (t.kind == DxfToken::kBinary) return {t.text.begin(), t.text.end()};
  std::string_view s = raw(t);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.size() % 2) fail(t, "hexadecimal pairs expected for group code " + std::to_string(t.code));
  std::vector<std::uint8_t> out(s.size() / 2);
  auto hex = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    fail(t, "hexadecimal digit expected for group code " + std::to_string(t.code));
  };
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(hex(s[2 * i]) * 16 + hex(s[2 * i + 1]));
  return out;
}

// ---------------------------------------------------------------------------
// Records

bool Reader::readRecord(Toks& rec) {
  rec.clear();
  // Tokens are read straight into the record.
  if (!fetch(rec.emplace_back())) {
    rec.clear();
    return false;
  }
  if (rec[0].code != 0) failCode(rec[0], "group code 0 expected, found " + std::to_string(rec[0].code));
  for (;;) {
    DxfToken& t = rec.emplace_back();
    if (!fetch(t)) {
      rec.pop_back();
      break;
    }
    if (t.code == 0) {
      unget(t);
      rec.pop_back();
      break;
    }
  }
  return true;
}

void Reader::readXData(const Toks& rec, std::size_t i, OdResBufArray& out) {
  for (; i < rec.size(); ++i) {
    const DxfToken& t = rec[i];
    int c = t.code;
    if (c < 1000) continue;  // stray pairs after extended data are ignored
    if (c == 1004) out.push_back(OdResBuf::makeBinary(c, bytes(t)));
    else if (c == 1005) out.push_back(OdResBuf::makeHandle(c, handle(t)));
    else if (c >= 1000 && c <= 1009) out.push_back(OdResBuf::makeString(c, str(t)));
    else if (c >= 1010 && c <= 1019) out.push_back(OdResBuf::makePoint(c, OdGePoint3d(num(t), 0, 0)));
    else if (c >= 1020 && c <= 1039) {
      if (!out.empty() && out.back().code() == c - (c >= 1030 ? 20 : 10) && out.back().kind() == OdResBuf::kPoint) {
        OdGePoint3d p = out.back().getPoint3d();
        (c >= 1030 ? p.z : p.y) = num(t);
        out.back().setValue(p);
      }
    } else if (c >= 1040 && c <= 1059) out.push_back(OdResBuf::makeDouble(c, num(t)));
    else if (c >= 1060 && c <= 1071) out.push_back(OdResBuf::makeInt(c, integer(t)));
    else out.push_back(OdResBuf::makeString(c, str(t)));
  }
}

OdResBuf Reader::resBufOf(const DxfToken& t) {
  OdResBuf::Kind k = OdResBuf::kindOfDxfCode(t.code);
  if (k == OdResBuf::kDouble || k == OdResBuf::kPoint) return OdResBuf::makeDouble(t.code, num(t));
  if (k == OdResBuf::kInt) return OdResBuf::makeInt(t.code, integer(t));
  if (k == OdResBuf::kHandle) return OdResBuf::makeObjectId(t.code, ref(t));
  if (k == OdResBuf::kBinary) return OdResBuf::makeBinary(t.code, bytes(t));
  return OdResBuf::makeString(t.code, str(t));
}

std::size_t Reader::readGroup102(const Toks& rec, std::size_t i, Common& c) {
  std::string_view v = raw(rec[i]);
  if (v.empty() || v.front() != '{') return i;
  bool reactors = v == "{ACAD_REACTORS", xdict = v == "{ACAD_XDICTIONARY";
  for (++i; i < rec.size(); ++i) {
    const DxfToken& g = rec[i];
    if (g.code == 102) break;  // the closing "}"
    if (reactors && g.code == 330) c.reactors.push_back(ref(g));
    else if (xdict && g.code == 360) c.xdict = ref(g);
  }
  return i;
}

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

void Reader::splitCommon(const Toks& rec, Common& c, Toks& body, int handleCode) {
  body.clear();
  bool sawSubclass = false;
  for (std::size_t i = 1; i < rec.size(); ++i) {
    if (takeCommon(rec, i, c, sawSubclass, handleCode)) continue;
    const DxfToken& t = rec[i];
    if (t.code == 100) sawSubclass = true;
    body.push_back(t);
  }
}

OdDbObjectId Reader::add(const OdDbObjectPtr& obj, Common& c) {
  if (!c.owner.isNull()) obj->setOwnerId(c.owner);
  if (!c.xdata.empty()) obj->changeXData(std::move(c.xdata));
  if (!c.reactors.empty()) obj->changeReactors(std::move(c.reactors));
  if (!c.xdict.isNull()) obj->changeExtensionDictionary(c.xdict);
  if (!c.handle.isNull()) {
    OdDbObjectId id = m_db->getOdDbObjectId(c.handle, true);
    if (!id.isResident()) return m_db->addOdDbObject(obj, c.handle);
    // A handle used twice: the second object gets a fresh one.
  }
  return m_db->addOdDbObject(obj);
}

// ---------------------------------------------------------------------------
// Header

void Reader::readHeader() {
  std::vector<std::pair<std::string, Toks>> vars;
  DxfToken t;
  for (;;) {
    if (!fetch(t)) throw OdError(eDxfSyntaxError, "end of file inside the HEADER section (expected ENDSEC)");
    if (t.code == 0) {
      if (raw(t) == "ENDSEC") break;
      fail(t, "ENDSEC expected, found '" + std::string(t.text.substr(0, 40)) + "'");
    }
    if (t.code == 9) {
      vars.emplace_back(upperAscii(raw(t)), Toks());
      continue;
    }
    if (vars.empty()) continue;  // values before the first variable name
    vars.back().second.push_back(t);
  }
  // The version and code page decide how every string is decoded.
  for (auto& [name, toks] : vars) {
    if (toks.empty()) continue;
    if (name == "$ACADVER") m_version = std::string(raw(toks[0]));
    else if (name == "$DWGCODEPAGE") {
      OdCodePageId cp = odCodePageFromName(std::string(raw(toks[0])));
      if (cp != CP_UNDEFINED) m_cp = cp;
    }
  }
  m_utf8 = m_version >= "AC1021" && m_version.size() == 6;
  applyHeader(vars);
}

void Reader::applyHeader(const std::vector<std::pair<std::string, Toks>>& vars) {
  OdDbHeaderVars& h = m_db->editHeaderVars();
  for (const auto& [name, toks] : vars) {
    if (toks.empty()) continue;
    // Every variable is kept as read.
    OdResBufArray values;
    int ptBase = -1;
    for (const DxfToken& t : toks) {
      OdResBuf::Kind k = OdResBuf::kindOfDxfCode(t.code);
      if (k == OdResBuf::kPoint) {
        int axis = (t.code % 100) / 10 - 1;
        int base = t.code - axis * 10;
        if (axis == 0 || base != ptBase || values.empty()) {
          values.push_back(OdResBuf::makePoint(base, OdGePoint3d()));
          ptBase = base;
        }
        OdGePoint3d p = values.back().getPoint3d();
        (axis <= 0 ? p.x : axis == 1 ? p.y : p.z) = num(t);
        values.back().setValue(p);
      } else {
        ptBase = -1;
        if (k == OdResBuf::kDouble) values.push_back(OdResBuf::makeDouble(t.code, num(t)));
        else if (k == OdResBuf::kInt) values.push_back(OdResBuf::makeInt(t.code, integer(t)));
        else if (k == OdResBuf::kHandle) values.push_back(OdResBuf::makeHandle(t.code, handle(t)));
        else if (k == OdResBuf::kBinary) values.push_back(OdResBuf::makeBinary(t.code, bytes(t)));
        else values.push_back(OdResBuf::makeString(t.code, str(t)));
      }
    }
    std::string key = name.size() > 1 && name[0] == '$' ? name.substr(1) : name;
    const OdResBuf& v0 = values.front();
    auto pt3 = [&] { return v0.getPoint3d(); };
    auto pt2 = [&] { return v0.getPoint3d().convert2d(); };
    auto dbl = [&] { return v0.kind() == OdResBuf::kInt ? double(v0.getInt()) : v0.getDouble(); };
    auto in = [&] { return v0.kind() == OdResBuf::kDouble ? int(v0.getDouble()) : int(v0.getInt()); };
    if (key == "ACADVER") h.acadver = v0.getString();
    else if (key == "ACADMAINTVER") h.maintenanceVersion = in();
    else if (key == "DWGCODEPAGE") h.dwgCodePage = v0.getString();
    else if (key == "EXTMIN") h.extMin = pt3();
    else if (key == "EXTMAX") h.extMax = pt3();
    else if (key == "LIMMIN") h.limMin = pt2();
    else if (key == "LIMMAX") h.limMax = pt2();
    else if (key == "INSBASE") h.insBase = pt3();
    else if (key == "PEXTMIN") h.pextMin = pt3();
    else if (key == "PEXTMAX") h.pextMax = pt3();
    else if (key == "PLIMMIN") h.plimMin = pt2();
    else if (key == "PLIMMAX") h.plimMax = pt2();
    else if (key == "PINSBASE") h.pinsBase = pt3();
    else if (key == "TILEMODE") h.tileMode = in() != 0;
    else if (key == "CLAYER") m_headerNames.emplace_back(0, v0.getString());
    else if (key == "CELTYPE") m_headerNames.emplace_back(1, v0.getString());
    else if (key == "TEXTSTYLE") m_headerNames.emplace_back(2, v0.getString());
    else if (key == "DIMSTYLE") m_headerNames.emplace_back(3, v0.getString());
    else if (key == "CECOLOR") h.cecolor = OdCmColor::fromIndex(in());
    else if (key == "CELWEIGHT") h.celweight = in();
    else if (key == "LTSCALE") h.ltscale = dbl();
    else if (key == "CELTSCALE") h.celtscale = dbl();
    else if (key == "PSLTSCALE") h.psltscale = in() != 0;
    else if (key == "PSTYLEMODE") h.pstylemode = in() != 0;
    else if (key == "MEASUREMENT") h.measurement = in();
    else if (key == "INSUNITS") h.insunits = in();
    else if (key == "PDMODE") h.pdmode = in();
    else if (key == "PDSIZE") h.pdsize = dbl();
    else if (key == "TEXTSIZE") h.textsize = dbl();
    else if (key == "DIMSCALE") h.dimscale = dbl();
    else if (key == "LUNITS") h.lunits = in();
    else if (key == "LUPREC") h.luprec = in();
    else if (key == "AUNITS") h.aunits = in();
    else if (key == "AUPREC") h.auprec = in();
    else if (key == "ANGBASE") h.angbase = dbl() * kDeg;
    else if (key == "ANGDIR") h.angdir = in() != 0;
    else if (key == "FILLMODE") h.fillmode = in() != 0;
    else if (key == "QTEXTMODE") h.qtextmode = in() != 0;
    else if (key == "MIRRTEXT") h.mirrtext = in() != 0;
    else if (key == "LWDISPLAY") h.lwdisplay = in();
    else if (key == "HANDSEED") h.handseed = v0.getHandle();
    else if (key == "UCSORG") h.ucsOrg = pt3();
    else if (key == "UCSXDIR") h.ucsXDir = pt3().asVector();
    else if (key == "UCSYDIR") h.ucsYDir = pt3().asVector();
    else if (key == "PUCSORG") h.pucsOrg = pt3();
    else if (key == "PUCSXDIR") h.pucsXDir = pt3().asVector();
    else if (key == "PUCSYDIR") h.pucsYDir = pt3().asVector();
    else if (key == "ELEVATION") h.elevation = dbl();
    else if (key == "PELEVATION") h.pelevation = dbl();
    else if (key == "THICKNESS") h.thickness = dbl();
    else if (key == "TDCREATE") h.tdcreate = dbl();
    else if (key == "TDUPDATE") h.tdupdate = dbl();
    else if (key == "FINGERPRINTGUID") h.fingerprintGuid = v0.getString();
    else if (key == "VERSIONGUID") h.versionGuid = v0.getString();
    h.extraVars[OdString::fromUtf8(key)] = std::move(values);
  }
}

// ---------------------------------------------------------------------------
// Classes, thumbnail, unknown sections

void Reader::readClasses() {
  Toks rec;
  for (;;) {
    if (!readRecord(rec)) throw OdError(eDxfSyntaxError, "end of file inside the CLASSES section (expected ENDSEC)");
    std::string_view type = raw(rec[0]);
    if (type == "ENDSEC") return;
    std::string dxfName;
    OdString cls;
    for (const DxfToken& t : rec) {
      if (t.code == 1) dxfName = std::string(raw(t));
      else if (t.code == 2) cls = str(t);
    }
    if (!dxfName.empty()) m_classNames[dxfName] = cls;
  }
}

void Reader::readThumbnail() {
  DxfToken t;
  std::vector<std::uint8_t>& thumb = m_db->editThumbnail();
  for (;;) {
    if (!fetch(t)) throw OdError(eDxfSyntaxError, "end of file inside the THUMBNAILIMAGE section (expected ENDSEC)");
    if (t.code == 0) {
      if (t.kind == DxfToken::kText && t.text == "ENDSEC") return;
      fail(t, "ENDSEC expected");
    }
    if (t.code == 310) {
      auto b = bytes(t);
      thumb.insert(thumb.end(), b.begin(), b.end());
    }
  }
}

void Reader::skipSection() {
  DxfToken t;
  for (;;) {
    if (!fetch(t)) throw OdError(eDxfSyntaxError, "end of file inside a section (expected ENDSEC)");
    if (t.code == 0 && t.kind == DxfToken::kText && t.text == "ENDSEC") return;
  }
}

// ---------------------------------------------------------------------------
// Tables

OdDbObjectId Reader::ensureTable(OdDbObjectId& slot, const char* type) {
  if (slot.isResident()) return slot;
  std::string t = type;
  OdDbObjectPtr table;
  if (t == "BLOCK_RECORD") table = OdDbBlockTable::createObject();
  else if (t == "LAYER") table = OdDbLayerTable::createObject();
  else if (t == "LTYPE") table = OdDbLinetypeTable::createObject();
  else if (t == "STYLE") table = OdDbTextStyleTable::createObject();
  else if (t == "VIEW") table = OdDbViewTable::createObject();
  else if (t == "VPORT") table = OdDbViewportTable::createObject();
  else if (t == "UCS") table = OdDbUCSTable::createObject();
  else if (t == "DIMSTYLE") table = OdDbDimStyleTable::createObject();
  else table = OdDbRegAppTable::createObject();
  slot = m_db->addOdDbObject(table);
  m_db->setTableIds(m_tables);
  return slot;
}

static OdDbObjectId* tableSlot(OdDbDatabase::TableIds& ids, const std::string& type) {
  if (type == "BLOCK_RECORD") return &ids.block;
  if (type == "LAYER") return &ids.layer;
  if (type == "LTYPE") return &ids.linetype;
  if (type == "STYLE") return &ids.textStyle;
  if (type == "VIEW") return &ids.view;
  if (type == "VPORT") return &ids.viewport;
  if (type == "UCS") return &ids.ucs;
  if (type == "DIMSTYLE") return &ids.dimStyle;
  if (type == "APPID") return &ids.regApp;
  return nullptr;
}

void Reader::readTables() {
  Toks rec;
  for (;;) {
    if (!readRecord(rec)) throw OdError(eDxfSyntaxError, "end of file inside the TABLES section (expected ENDSEC)");
    std::string_view type = raw(rec[0]);
    if (type == "ENDSEC") break;
    if (type == "TABLE") readTable(rec);
    else fail(rec[0], "TABLE or ENDSEC expected, found '" + std::string(type.substr(0, 40)) + "'");
  }
  m_db->setTableIds(m_tables);
}

void Reader::readTable(const Toks& head) {
  std::string type;
  Common c;
  Toks body;
  splitCommon(head, c, body);
  for (const DxfToken& t : body)
    if (t.code == 2) { type = upperAscii(raw(t)); break; }
  OdDbObjectId* slot = tableSlot(m_tables, type);
  if (slot && !slot->isResident()) {
    OdDbObjectPtr table;
    if (type == "BLOCK_RECORD") table = OdDbBlockTable::createObject();
    else if (type == "LAYER") table = OdDbLayerTable::createObject();
    else if (type == "LTYPE") table = OdDbLinetypeTable::createObject();
    else if (type == "STYLE") table = OdDbTextStyleTable::createObject();
    else if (type == "VIEW") table = OdDbViewTable::createObject();
    else if (type == "VPORT") table = OdDbViewportTable::createObject();
    else if (type == "UCS") table = OdDbUCSTable::createObject();
    else if (type == "DIMSTYLE") table = OdDbDimStyleTable::createObject();
    else table = OdDbRegAppTable::createObject();
    *slot = add(table, c);
    m_db->setTableIds(m_tables);
  }
  Toks rec;
  for (;;) {
    if (!readRecord(rec)) throw OdError(eDxfSyntaxError, "end of file inside table " + type + " (expected ENDTAB)");
    std::string_view rt = raw(rec[0]);
    if (rt == "ENDTAB") return;
    if (rt == "ENDSEC") fail(rec[0], "ENDTAB expected before ENDSEC");
    if (!slot) continue;  // a table the kit does not know
    std::string recType = upperAscii(rt);
    if (recType != type) continue;  // a record of another kind has no place in this table
    Common rc;
    splitCommon(rec, rc, body, recType == "DIMSTYLE" ? 105 : 5);
    OdDbSymbolTableRecordPtr r = makeRecord(recType, body);
    if (!r) continue;
    if (auto* layer = dynamic_cast<OdDbLayerTableRecord*>(r.get())) fillLayer(*layer, body, rc);
    else if (auto* lt = dynamic_cast<OdDbLinetypeTableRecord*>(r.get())) fillLinetype(*lt, body);
    else if (auto* st = dynamic_cast<OdDbTextStyleTableRecord*>(r.get())) fillStyle(*st, body, rc);
    else if (auto* vp = dynamic_cast<OdDbViewportTableRecord*>(r.get())) fillView(*vp, body, true);
    else if (auto* v = dynamic_cast<OdDbViewTableRecord*>(r.get())) fillView(*v, body, false);
    else if (auto* u = dynamic_cast<OdDbUCSTableRecord*>(r.get())) fillUcs(*u, body);
    else if (auto* d = dynamic_cast<OdDbDimStyleTableRecord*>(r.get())) fillDimStyle(*d, body);
    if (rc.owner.isNull()) rc.owner = *slot;
    OdDbObjectId id = add(r, rc);
    auto* table = static_cast<OdDbSymbolTable*>(slot->stub()->object.get());
    // A record whose table owner is another object still belongs here: it was read in this table.
    table->appendRecordId(id);
    if (r->queryOwnerId() != *slot) r->setOwnerId(*slot);
  }
}

OdDbSymbolTableRecordPtr Reader::makeRecord(const std::string& type, const Toks& body) {
  OdDbSymbolTableRecordPtr r;
  if (type == "LAYER") r = OdDbLayerTableRecord::createObject();
  else if (type == "LTYPE") r = OdDbLinetypeTableRecord::createObject();
  else if (type == "STYLE") r = OdDbTextStyleTableRecord::createObject();
  else if (type == "VIEW") r = OdDbViewTableRecord::createObject();
  else if (type == "VPORT") r = OdDbViewportTableRecord::createObject();
  else if (type == "UCS") r = OdDbUCSTableRecord::createObject();
  else if (type == "DIMSTYLE") r = OdDbDimStyleTableRecord::createObject();
  else if (type == "APPID") r = OdDbRegAppTableRecord::createObject();
  else if (type == "BLOCK_RECORD") r = OdDbBlockTableRecord::createObject();
  else return {};
  std::string sub;
  for (const DxfToken& t : body) {
    if (t.code == 100) { sub = std::string(raw(t)); continue; }
    if (t.code == 2 && (sub.empty() || sub == "AcDbSymbolTableRecord" || sub.find("TableRecord") != std::string::npos ||
                        sub == "AcDbRegAppTableRecord")) {
      if (r->queryName().isEmpty()) r->changeName(str(t));
    } else if (t.code == 70 && type != "BLOCK_RECORD") {
      r->changeFlags(int32(t) & ~0x0F);
    }
  }
  if (auto* btr = dynamic_cast<OdDbBlockTableRecord*>(r.get())) {
    std::vector<std::uint8_t> preview;
    for (const DxfToken& t : body) {
      switch (t.code) {
        case 340: btr->changeLayoutId(ref(t)); break;
        case 70: btr->changeBlockInsertUnits(int32(t)); break;
        case 280: btr->changeExplodable(integer(t) != 0); break;
        case 281: btr->changeBlockScaling(integer(t) != 0); break;
        case 310: appendBytes(preview, t); break;
        case 331: btr->editInsertIds().push_back(ref(t)); break;
        default: break;
      }
    }
    if (!preview.empty()) btr->changePreviewIcon(std::move(preview));
  }
  return r;
}

void Reader::fillLayer(OdDbLayerTableRecord& r, const Toks& body, const Common& c) {
  for (const DxfToken& t : body) {
    switch (t.code) {
      case 70: {
        int f = int32(t);
        r.changeFrozen(f & 1);
        r.changeVPDFLT(f & 2);
        r.changeLocked(f & 4);
        break;
      }
      case 62: {
        int aci = int32(t);
        r.changeOff(aci < 0);
        OdCmColor col = OdCmColor::fromIndex(aci < 0 ? -aci : (aci == 0 ? 7 : aci));
        if (r.queryColor().isByColor()) {  // a true colour came first
          OdCmColor keep = r.queryColor();
          keep.changeNearestIndex(col.queryColorIndex());
          r.changeColor(keep);
        } else {
          r.changeColor(col);
        }
        break;
      }
      case 420: {
        int idx = r.queryColor().queryColorIndex();
        OdCmColor col = OdCmColor::fromTrueColorValue(static_cast<std::uint32_t>(integer(t)));
        col.changeNearestIndex(idx);
        r.changeColor(col);
        break;
      }
      case 6: r.changeLinetypeId(recordByName(m_tables.linetype, m_ltypeCache, raw(t))); break;
      case 290: r.changePlottable(integer(t) != 0); break;
      case 370: r.changeLineweight(int32(t)); break;
      case 390: r.changePlotStyleNameId(ref(t)); break;
      case 347: r.changeMaterialId(ref(t)); break;
      default: break;
    }
  }
  OdResBufArray desc = r.queryXDataFor(u"AcAecLayerStandard");
  (void)c;
  for (std::size_t i = 0; i < c.xdata.size(); ++i) {
    const OdResBuf& rb = c.xdata[i];
    if (rb.code() == 1001 && rb.getString() == OdString(u"AcAecLayerStandard")) {
      // The second string is the description.
      int n = 0;
      for (std::size_t k = i + 1; k < c.xdata.size() && c.xdata[k].code() != 1001; ++k)
        if (c.xdata[k].code() == 1000 && ++n == 2) r.changeDescription(c.xdata[k].getString());
    } else if (rb.code() == 1001 && rb.getString() == OdString(u"AcCmTransparency")) {
      for (std::size_t k = i + 1; k < c.xdata.size() && c.xdata[k].code() != 1001; ++k)
        if (c.xdata[k].code() == 1071) r.changeTransparency({static_cast<std::uint32_t>(c.xdata[k].getInt())});
    }
  }
}

void Reader::fillLinetype(OdDbLinetypeTableRecord& r, const Toks& body) {
  std::vector<OdDbLinetypeDash> dashes;
  for (const DxfToken& t : body) {
    switch (t.code) {
      case 3: r.changeComments(str(t)); break;
      case 72: r.changeAlignment(int32(t)); break;
      case 40: r.changePatternLength(num(t)); break;
      case 49: dashes.emplace_back(); dashes.back().length = num(t); break;
      default:
        if (dashes.empty()) break;
        switch (t.code) {
          case 74: dashes.back().complexType = int32(t); break;
          case 75: dashes.back().shapeNumber = int32(t); break;
          case 340: dashes.back().styleId = ref(t); break;
          case 46: dashes.back().scale = num(t); break;
          case 50: dashes.back().rotation = num(t) * kDeg; break;
          case 44: dashes.back().offset.x = num(t); break;
          case 45: dashes.back().offset.y = num(t); break;
          case 9: dashes.back().text = str(t); break;
          default: break;
        }
    }
  }
  r.changeDashes(std::move(dashes));
}

void Reader::fillStyle(OdDbTextStyleTableRecord& r, const Toks& body, const Common& c) {
  for (const DxfToken& t : body) {
    switch (t.code) {
      case 70: {
        int f = int32(t);
        r.changeShapeFile(f & 1);
        r.changeVertical(f & 4);
        break;
      }
      case 40: r.changeTextSize(num(t)); break;
      case 41: r.changeXScale(num(t)); break;
      case 50: r.changeObliquingAngle(angle(t)); break;
      case 71: r.changeTextGenerationFlags(int32(t)); break;
      case 42: r.changePriorSize(num(t)); break;
      case 3: r.changeFontFileName(str(t)); break;
      case 4: r.changeBigFontFileName(str(t)); break;
      default: break;
    }
  }
  odDbTextStyleFontFromXData(r, c.xdata);
}

void Reader::fillView(OdDbAbstractViewTableRecord& r, const Toks& body, bool vport) {
  P3 p[10];
  P3 ucsOrg, ucsX, ucsY;
  OdDbUcsData ucs = r.queryUcs();
  auto* vp = vport ? static_cast<OdDbViewportTableRecord*>(&r) : nullptr;
  auto* view = vport ? nullptr : static_cast<OdDbViewTableRecord*>(&r);
  for (const DxfToken& t : body) {
    int c = t.code;
    if (c >= 10 && c <= 39) { setAxis(p[c % 10], t); continue; }
    if (c >= 110 && c <= 139) {
      P3& q = c % 10 == 0 ? ucsOrg : c % 10 == 1 ? ucsX : ucsY;
      setAxis(q, t);
      continue;
    }
    switch (c) {
      case 40: r.changeHeight(num(t)); break;
      case 41: if (vport) vp->changeAspectRatio(num(t)); else r.changeWidth(num(t)); break;
      case 42: r.changeLensLength(num(t)); break;
      case 43: r.changeFrontClipDistance(num(t)); break;
      case 44: r.changeBackClipDistance(num(t)); break;
      case 50: if (vport) vp->changeSnapAngle(angle(t)); else r.changeViewTwist(angle(t)); break;
      case 51: r.changeViewTwist(angle(t)); break;
      case 70: if (view) view->changePaperSpaceView(integer(t) & 1); break;
      case 71: r.changeViewMode(int32(t)); break;
      case 72: if (vport) vp->changeCircleSides(int32(t)); break;
      case 73: if (vport) vp->changeFastZoomsEnabled(integer(t) != 0); break;
      case 74: if (vport) vp->changeUcsIconSetting(int32(t)); break;
      case 75: if (vport) vp->changeSnapEnabled(integer(t) != 0); break;
      case 76: if (vport) vp->changeGridEnabled(integer(t) != 0); break;
      case 77: if (vport) vp->changeIsometricSnapEnabled(integer(t) != 0); break;
      case 78: if (vport) vp->changeSnapPair(int32(t)); break;
      case 79: ucs.orthoType = int32(t); break;
      case 146: ucs.elevation = num(t); break;
      case 281: r.changeRenderMode(int32(t)); break;
      case 65: if (vport) vp->changeUcsPerViewport(integer(t) != 0); break;
      case 345: ucs.namedUcsId = ref(t); break;
      case 346: ucs.baseUcsId = ref(t); break;
      case 60: if (vport) vp->changeGridFlags(int32(t)); break;
      case 61: if (vport) vp->changeGridMajor(int32(t)); break;
      case 292: r.changeDefaultLightingOn(integer(t) != 0); break;
      case 282: r.changeDefaultLightingType(int32(t)); break;
      case 141: r.changeBrightness(num(t)); break;
      case 142: r.changeContrast(num(t)); break;
      case 63: r.changeAmbientColor(OdCmColor::fromIndex(int32(t))); break;
      case 332: r.changeBackgroundId(ref(t)); break;
      case 348: r.changeVisualStyleId(ref(t)); break;
      case 361: r.changeSunId(ref(t)); break;
      default: break;
    }
    if (view && c == 72) view->changeUcsAssociated(integer(t) != 0);
    if (view && c == 73) view->changeCameraPlottable(integer(t) != 0);
  }
  if (vport) {
    if (p[0].set) vp->changeLowerLeftCorner(p[0].pt2());
    if (p[1].set) vp->changeUpperRightCorner(p[1].pt2());
    if (p[2].set) r.changeCenterPoint(p[2].pt2());
    if (p[3].set) vp->changeSnapBase(p[3].pt2());
    if (p[4].set) vp->changeSnapIncrements({p[4].v[0], p[4].v[1]});
    if (p[5].set) vp->changeGridIncrements({p[5].v[0], p[5].v[1]});
    if (p[6].set) r.changeViewDirection(p[6].vec());
    if (p[7].set) r.changeTarget(p[7].pt());
    // The width of a viewport record follows from its height and aspect ratio.
    r.changeWidth(r.queryHeight() * vp->queryAspectRatio());
  } else {
    if (p[0].set) r.changeCenterPoint(p[0].pt2());
    if (p[1].set) r.changeViewDirection(p[1].vec());
    if (p[2].set) r.changeTarget(p[2].pt());
  }
  if (ucsOrg.set) ucs.origin = ucsOrg.pt();
  if (ucsX.set) ucs.xAxis = ucsX.vec();
  if (ucsY.set) ucs.yAxis = ucsY.vec();
  r.changeUcs(ucs);
}

void Reader::fillUcs(OdDbUCSTableRecord& r, const Toks& body) {
  P3 p[4];
  OdDbUcsOrthoOrigins origins;
  for (const DxfToken& t : body) {
    int c = t.code;
    if (c >= 10 && c <= 39 && c % 10 <= 3) {
      if (c % 10 == 3) {
        if (c == 13) origins.emplace_back(0, OdGePoint3d());
        if (!origins.empty()) (c == 13 ? origins.back().second.x : c == 23 ? origins.back().second.y : origins.back().second.z) = num(t);
        continue;
      }
      setAxis(p[c % 10], t);
      continue;
    }
    switch (c) {
      case 79: r.changeOrthoType(int32(t)); break;
      case 146: r.changeElevation(num(t)); break;
      case 346: r.changeBaseUcsId(ref(t)); break;
      case 71: if (!origins.empty()) origins.back().first = int32(t); break;
      default: break;
    }
  }
  if (p[0].set) r.changeOrigin(p[0].pt());
  if (p[1].set) r.changeXAxis(p[1].vec());
  if (p[2].set) r.changeYAxis(p[2].vec());
  r.changeOrthoOrigins(std::move(origins));
}

void Reader::fillDimStyle(OdDbDimStyleTableRecord& r, const Toks& body) {
  for (const DxfToken& t : body) {
    int c = t.code;
    if (c == 2 || c == 70 || c == 100 || c == 105) continue;
    OdResBuf::Kind k = OdResBuf::kindOfDxfCode(c);
    if (c >= 340 && c <= 349) r.changeVariable(OdResBuf::makeObjectId(c, ref(t)));
    else if (c == 5 || c == 6 || c == 7) {
      // Old files name the arrow blocks and text style (DIMBLK 5, DIMBLK1 6, DIMBLK2 7); kept by name.
      r.changeVariable(OdResBuf::makeString(c, str(t)));
    } else if (k == OdResBuf::kDouble) r.changeVariable(OdResBuf::makeDouble(c, num(t)));
    else if (k == OdResBuf::kInt) r.changeVariable(OdResBuf::makeInt(c, integer(t)));
    else if (k == OdResBuf::kString) r.changeVariable(OdResBuf::makeString(c, str(t)));
  }
}

// ---------------------------------------------------------------------------
// Names

OdDbObjectId Reader::recordByName(OdDbObjectId tableId, NameCache& cache, std::string_view rawName) {
  auto it = cache.find(rawName);
  if (it != cache.end()) return it->second;
  std::string key(rawName);
  OdDbObjectId id;
  if (tableId.isResident())
    if (auto* t = dynamic_cast<OdDbSymbolTable*>(tableId.stub()->object.get())) id = t->queryRecordId(decode(rawName));
  if (!id.isNull()) cache.emplace(std::move(key), id);
  return id;
}

OdDbObjectId Reader::layerByName(std::string_view rawName) {
  if (rawName.empty()) rawName = "0";
  OdDbObjectId id = recordByName(m_tables.layer, m_layerCache, rawName);
  if (!id.isNull()) return id;
  // Entities may name layers the table lacks: the layer is made, as CAD programs do.
  OdDbObjectId tableId = ensureTable(m_tables.layer, "LAYER");
  auto rec = OdDbLayerTableRecord::createObject();
  rec->changeName(decode(rawName));
  rec->setOwnerId(tableId);
  id = m_db->addOdDbObject(rec);
  static_cast<OdDbSymbolTable*>(tableId.stub()->object.get())->appendRecordId(id);
  m_layerCache.emplace(std::string(rawName), id);
  return id;
}

OdDbObjectId Reader::blockByName(const OdString& name) {
  if (!m_tables.block.isResident()) return {};
  OdString n = name;
  // Old names of the two spaces.
  if (n.iEquals(u"$MODEL_SPACE")) n = u"*Model_Space";
  else if (n.iEquals(u"$PAPER_SPACE")) n = u"*Paper_Space";
  return static_cast<OdDbSymbolTable*>(m_tables.block.stub()->object.get())->queryRecordId(n);
}

// ---------------------------------------------------------------------------
// Entities

bool Reader::applyEntityCommon(OdDbEntity& e, const DxfToken& t) {
  switch (t.code) {
    case 8: e.changeLayerId(layerByName(raw(t))); return true;
    case 6: {
      std::string_view n = raw(t);
      e.changeLinetypeId(recordByName(m_tables.linetype, m_ltypeCache, n));
      return true;
    }
    case 62: {
      int aci = int32(t);
      if (e.queryColor().isByColor()) {
        OdCmColor keep = e.queryColor();
        keep.changeNearestIndex(aci);
        e.changeColor(keep);
      } else {
        e.changeColor(OdCmColor::fromIndex(aci));
      }
      return true;
    }
    case 420: {
      OdCmColor col = OdCmColor::fromTrueColorValue(static_cast<std::uint32_t>(integer(t)));
      if (e.queryColor().isByACI()) col.changeNearestIndex(e.queryColor().queryColorIndex());
      e.changeColor(col);
      return true;
    }
    case 430: {
      OdCmColor col = e.queryColor();
      OdString full = str(t);
      std::size_t dollar = full.find(u'$');
      if (dollar != OdString::npos) col.changeNames(full.mid(dollar + 1), full.left(dollar));
      else col.changeNames(full, OdString());
      e.changeColor(col);
      return true;
    }
    case 370: e.changeLineWeight(int32(t)); return true;
    case 48: e.changeLinetypeScale(num(t)); return true;
    case 60: e.changeVisibility(integer(t) ? OdDb::kInvisible : OdDb::kVisible); return true;
    case 67: e.changePaperSpace(integer(t) != 0); return true;
    case 390:
      e.changePlotStyleNameId(ref(t));
      e.changePlotStyleNameType(OdDb::kPlotStyleNameById);
      return true;
    case 380: e.changePlotStyleNameType(int32(t)); return true;
    case 440: e.changeTransparency({static_cast<std::uint32_t>(integer(t))}); return true;
    case 347: e.changeMaterialId(ref(t)); return true;
    case 284: e.changeShadowFlags(int32(t)); return true;
    case 348: e.changeVisualStyleId(ref(t)); return true;
    case 92: case 160: return true;  // size of the proxy graphics that follow
    case 310: appendBytes(e.editProxyGraphics(), t); return true;
    default: return false;
  }
}

namespace {
enum Kind {
  kUnknown, kLine, kPoint, kCircle, kArc, kEllipse, kRay, kXline, kLwPolyline, kPolyline, kVertex, kSeqEnd, kSpline,
  kText, kMText, kAttDef, kAttrib, kInsert, kDimension, kArcDim, kLargeRadialDim, kLeader, kTolerance, kMLine, kHatch,
  kSolid, kTrace, kFace, kShape, kViewport, kImage, kWipeout, kRegion, k3dSolid, kBody, kMLeader, kTable, kOle, kMesh,
  kProxy
};

Kind kindOf(std::string_view type) {
  static const std::pair<std::string_view, Kind> kinds[] = {
      {"LINE", kLine}, {"3DLINE", kLine}, {"POINT", kPoint}, {"CIRCLE", kCircle}, {"ARC", kArc},
      {"ELLIPSE", kEllipse}, {"RAY", kRay}, {"XLINE", kXline}, {"LWPOLYLINE", kLwPolyline},
      {"POLYLINE", kPolyline}, {"VERTEX", kVertex}, {"SEQEND", kSeqEnd}, {"SPLINE", kSpline}, {"TEXT", kText},
      {"MTEXT", kMText}, {"ATTDEF", kAttDef}, {"ATTRIB", kAttrib}, {"INSERT", kInsert},
      {"DIMENSION", kDimension}, {"ARC_DIMENSION", kArcDim}, {"LARGE_RADIAL_DIMENSION", kLargeRadialDim},
      {"LEADER", kLeader}, {"TOLERANCE", kTolerance}, {"MLINE", kMLine}, {"HATCH", kHatch}, {"SOLID", kSolid},
      {"TRACE", kTrace}, {"3DFACE", kFace}, {"SHAPE", kShape}, {"VIEWPORT", kViewport}, {"IMAGE", kImage},
      {"WIPEOUT", kWipeout}, {"REGION", kRegion}, {"3DSOLID", k3dSolid}, {"BODY", kBody},
      {"MULTILEADER", kMLeader}, {"MLEADER", kMLeader}, {"ACAD_TABLE", kTable}, {"OLE2FRAME", kOle},
      {"ACAD_PROXY_ENTITY", kProxy}, {"MESH", kMesh}};
  for (const auto& [name, kind] : kinds)
    if (name.size() == type.size() && name[0] == type[0] && name == type) return kind;
  return kUnknown;
}

int polylineKind(int flags) {
  if (flags & 64) return 3;  // polyface
  if (flags & 16) return 2;  // mesh
  if (flags & 8) return 1;   // 3D
  return 0;
}
}  // namespace

OdDbEntityPtr Reader::readEntity(Toks& rec, Common& c, const std::string& type) {
  const Toks& body = rec;  // only looked into for codes below 1000 that no group of the common part uses
  OdDbEntityPtr e;
  auto find = [&](int code) -> const DxfToken* {
    for (const DxfToken& t : body)
      if (t.code == code) return &t;
    return nullptr;
  };
  Kind kind = kindOf(type);
  switch (kind) {
    case kLine: e = OdDbLine::createObject(); break;
    case kPoint: e = OdDbPoint::createObject(); break;
    case kCircle: e = OdDbCircle::createObject(); break;
    case kArc: e = OdDbArc::createObject(); break;
    case kEllipse: e = OdDbEllipse::createObject(); break;
    case kRay: e = OdDbRay::createObject(); break;
    case kXline: e = OdDbXline::createObject(); break;
    case kLwPolyline: e = OdDbPolyline::createObject(); break;
    case kPolyline: {
      const DxfToken* f = find(70);
      switch (polylineKind(f ? int32(*f) : 0)) {
        case 1: e = OdDb3dPolyline::createObject(); break;
        case 2: e = OdDbPolygonMesh::createObject(); break;
        case 3: e = OdDbPolyFaceMesh::createObject(); break;
        default: e = OdDb2dPolyline::createObject(); break;
      }
      break;
    }
    case kVertex: {
      const DxfToken* f = find(70);
      int flags = f ? int32(*f) : 0;
      if ((flags & 128) && !(flags & 64)) e = OdDbFaceRecord::createObject();
      else if (flags & 128) e = OdDbPolyFaceMeshVertex::createObject();
      else if (flags & 64) e = OdDbPolygonMeshVertex::createObject();
      else if (flags & 32) e = OdDb3dPolylineVertex::createObject();
      else e = OdDb2dVertex::createObject();
      break;
    }
    case kSeqEnd: e = OdDbSequenceEnd::createObject(); break;
    case kSpline: e = OdDbSpline::createObject(); break;
    case kText: e = OdDbText::createObject(); break;
    case kMText: e = OdDbMText::createObject(); break;
    case kAttDef: e = OdDbAttributeDefinition::createObject(); break;
    case kAttrib: e = OdDbAttribute::createObject(); break;
    case kInsert: {
      const DxfToken* cols = find(70);
      const DxfToken* rows = find(71);
      if ((cols && integer(*cols) > 1) || (rows && integer(*rows) > 1)) e = OdDbMInsertBlock::createObject();
      else e = OdDbBlockReference::createObject();
      break;
    }
    case kDimension: {
      const DxfToken* f = find(70);
      switch (f ? int32(*f) & 7 : 0) {
        case 0: e = OdDbRotatedDimension::createObject(); break;
        case 1: e = OdDbAlignedDimension::createObject(); break;
        case 2: e = OdDb2LineAngularDimension::createObject(); break;
        case 3: e = OdDbDiametricDimension::createObject(); break;
        case 4: e = OdDbRadialDimension::createObject(); break;
        case 5: e = OdDb3PointAngularDimension::createObject(); break;
        default: e = OdDbOrdinateDimension::createObject(); break;
      }
      break;
    }
    case kArcDim: e = OdDbArcDimension::createObject(); break;
    case kLargeRadialDim: e = OdDbRadialDimensionLarge::createObject(); break;
    case kLeader: e = OdDbLeader::createObject(); break;
    case kTolerance: e = OdDbFcf::createObject(); break;
    case kMLine: e = OdDbMline::createObject(); break;
    case kHatch: e = OdDbHatch::createObject(); break;
    case kSolid: e = OdDbSolid::createObject(); break;
    case kTrace: e = OdDbTrace::createObject(); break;
    case kFace: e = OdDbFace::createObject(); break;
    case kShape: e = OdDbShape::createObject(); break;
    case kViewport: e = OdDbViewport::createObject(); break;
    case kImage: e = OdDbRasterImage::createObject(); break;
    case kWipeout: e = OdDbWipeout::createObject(); break;
    case kRegion: e = OdDbRegion::createObject(); break;
    case k3dSolid: e = OdDb3dSolid::createObject(); break;
    case kBody: e = OdDbBody::createObject(); break;
    case kMLeader: e = OdDbMLeader::createObject(); break;
    case kTable: e = OdDbTable::createObject(); break;
    case kOle: e = OdDbOle2Frame::createObject(); break;
    case kProxy: e = OdDbProxyEntity::createObject(); break;
    case kMesh: e = OdDbSubDMesh::createObject(); break;
    case kUnknown: {
      auto u = OdDbUnknownEntity::createObject();
      u->changeDxfName(OdString::fromUtf8(type));
      auto it = m_classNames.find(type);
      if (it != m_classNames.end()) u->changeClassName(it->second);
      e = u;
      break;
    }
  }

  // Common data first (before the entity's own subclass), the rest is the entity's.
  // The entity's own pairs are moved to the front of the record as they are met
  // (never ahead of the pair being read).
  std::size_t w = 0;
  std::string_view sub;
  bool opaque = kind == kUnknown;
  bool sawSubclass = false;
  // One pass: the object's common pairs, the entity's common pairs (before its own
  // subclass), extended data at the end; the rest is the entity's.
  for (std::size_t i = 1; i < rec.size(); ++i) {
    if (takeCommon(rec, i, c, sawSubclass, 5)) continue;
    const DxfToken& t = rec[i];
    if (t.code == 100) {
      sawSubclass = true;
      sub = raw(t);
    }
    bool commonPart = sub.empty() || sub == "AcDbEntity";
    if (commonPart && t.code != 100 && (sub == "AcDbEntity" || (t.code != 92 && t.code != 310 && t.code != 160)) &&
        applyEntityCommon(*e, t))
      continue;
    if (w != i) rec[w] = t;
    ++w;
  }
  rec.resize(w);
  const Toks& own = rec;
  if (opaque) {
    auto* u = static_cast<OdDbUnknownEntity*>(e.get());
    OdResBufArray data;
    for (const DxfToken& t : own) data.push_back(resBufOf(t));
    u->changeDxfData(std::move(data));
    return e;
  }
  fillEntity(*e, kind, own);
  return e;
}

void Reader::fillEntity(OdDbEntity& ent, int kind, const Toks& own) {
  // Points by their code's last digit (10..39 -> p[0..9]), 210 extrusion as n.
  P3 p[10];
  P3 n;
  auto collect = [&](const DxfToken& t) -> bool {
    int c = t.code;
    // 38 and 39 are elevation and thickness, not coordinates.
    if (c >= 10 && c <= 37) { setAxis(p[c % 10], t); return true; }
    if (c == 210 || c == 220 || c == 230) { setAxis(n, t); return true; }
    return false;
  };
  OdGeVector3d normal = OdGeVector3d(0, 0, 1);
  auto normalOf = [&]() {
    if (n.nonZero()) normal = n.vec().normal();
    return normal;
  };
  // Points stored in the entity's OCS that the kit keeps in world coordinates.
  auto ocsToWorld = [&](const OdGePoint3d& q) {
    OdGeVector3d nv = normalOf();
    if (nv.isEqualTo(OdGeVector3d(0, 0, 1))) return q;
    return OdGeMatrix3d::planeToWorld(nv) * q;
  };

  if (kind == kLine) {
    auto* e = static_cast<OdDbLine*>(&ent);
    for (const DxfToken& t : own)
      if (!collect(t) && t.code == 39) e->changeThickness(num(t));
    e->changeStartPoint(p[0].pt());
    e->changeEndPoint(p[1].pt());
    e->changeNormal(normalOf());
  } else if (kind == kPoint) {
    auto* e = static_cast<OdDbPoint*>(&ent);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
      if (t.code == 39) e->changeThickness(num(t));
      else if (t.code == 50) e->changeEcsRotation(angle(t));
    }
    e->changePosition(p[0].pt());
    e->changeNormal(normalOf());
  } else if (kind == kArc) {
    auto* e = static_cast<OdDbArc*>(&ent);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
      if (t.code == 39) e->changeThickness(num(t));
      else if (t.code == 40) e->changeRadius(num(t));
      else if (t.code == 50) e->changeStartAngle(angle(t));
      else if (t.code == 51) e->changeEndAngle(angle(t));
    }
    e->changeNormal(normalOf());
    e->changeCenter(ocsToWorld(p[0].pt()));
  } else if (kind == kCircle) {
    auto* e = static_cast<OdDbCircle*>(&ent);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
      if (t.code == 39) e->changeThickness(num(t));
      else if (t.code == 40) e->changeRadius(num(t));
    }
    e->changeNormal(normalOf());
    e->changeCenter(ocsToWorld(p[0].pt()));
  } else if (kind == kEllipse) {
    auto* e = static_cast<OdDbEllipse*>(&ent);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
      if (t.code == 40) e->changeRadiusRatio(num(t));
      else if (t.code == 41) e->changeStartParam(num(t));
      else if (t.code == 42) e->changeEndParam(num(t));
    }
    e->changeCenter(p[0].pt());
    e->changeMajorAxis(p[1].vec());
    e->changeNormal(normalOf());
  } else if (kind == kRay || kind == kXline) {
    auto fill = [&](auto* e) {
      for (const DxfToken& t : own) collect(t);
      e->changeBasePoint(p[0].pt());
      e->changeUnitDir(p[1].vec());
    };
    if (kind == kRay) fill(static_cast<OdDbRay*>(&ent));
    else fill(static_cast<OdDbXline*>(&ent));
  } else if (kind == kLwPolyline) {
    auto* e = static_cast<OdDbPolyline*>(&ent);
    std::vector<OdDbLwVertex> verts;
    std::size_t n10 = 0;
    for (const DxfToken& t : own) n10 += t.code == 10;
    verts.reserve(n10);
    for (const DxfToken& t : own) {
      switch (t.code) {
        case 10: verts.emplace_back(); verts.back().point.x = num(t); break;
        case 20: if (!verts.empty()) verts.back().point.y = num(t); break;
        case 40: if (!verts.empty()) verts.back().startWidth = num(t); break;
        case 41: if (!verts.empty()) verts.back().endWidth = num(t); break;
        case 42: if (!verts.empty()) verts.back().bulge = num(t); break;
        case 91: if (!verts.empty()) verts.back().vertexId = int32(t); break;
        case 70: { int f = int32(t); e->changeClosed(f & 1); e->changePlinegen(f & 128); break; }
        case 43: e->changeConstantWidth(num(t)); break;
        case 38: e->changeElevation(num(t)); break;
        case 39: e->changeThickness(num(t)); break;
        default: collect(t); break;
      }
    }
    e->changeVertices(std::move(verts));
    e->changeNormal(normalOf());
  } else if (kind == kPolyline) {
    auto* e = static_cast<OdDbOldPolylineBase*>(&ent);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
      switch (t.code) {
        case 70: e->changePolylineFlags(int32(t)); break;
        case 40: e->changeDefaultStartWidth(num(t)); break;
        case 41: e->changeDefaultEndWidth(num(t)); break;
        case 39: e->changeThickness(num(t)); break;
        case 71: e->changeMCount(int32(t)); break;
        case 72: e->changeNCount(int32(t)); break;
        case 73: e->changeMSurfaceDensity(int32(t)); break;
        case 74: e->changeNSurfaceDensity(int32(t)); break;
        case 75: e->changeCurveType(int32(t)); break;
        default: break;
      }
    }
    e->changeElevation(p[0].v[2]);
    e->changeNormal(normalOf());
  } else if (kind == kVertex) {
    auto* e = static_cast<OdDbVertex*>(&ent);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
      switch (t.code) {
        case 40: e->changeStartWidth(num(t)); break;
        case 41: e->changeEndWidth(num(t)); break;
        case 42: e->changeBulge(num(t)); break;
        case 70: e->changeVertexFlags(int32(t)); break;
        case 50: e->changeTangentDirection(angle(t)); break;
        case 91: e->changeVertexIdentifier(int32(t)); break;
        case 71: case 72: case 73: case 74: e->changeFaceIndex(t.code - 71, int32(t)); break;
        default: break;
      }
    }
    e->changePosition(p[0].pt());
  } else if (kind == kSeqEnd) {
  } else if (kind == kSpline) {
    auto* e = static_cast<OdDbSpline*>(&ent);
    std::vector<double> knots, weights;
    std::vector<OdGePoint3d> ctrl, fit;
    for (const DxfToken& t : own) {
      switch (t.code) {
        case 70: e->changeSplineFlags(int32(t)); break;
        case 71: e->changeDegree(int32(t)); break;
        case 42: e->changeKnotTolerance(num(t)); break;
        case 43: e->changeControlPointTolerance(num(t)); break;
        case 44: e->changeFitTolerance(num(t)); break;
        case 40: knots.push_back(num(t)); break;
        case 41: weights.push_back(num(t)); break;
        case 10: case 20: case 30: addCoord(ctrl, t.code / 10 - 1, t); break;
        case 11: case 21: case 31: addCoord(fit, t.code / 10 - 1, t); break;
        default: collect(t); break;
      }
    }
    e->changeKnots(std::move(knots));
    e->changeWeights(std::move(weights));
    e->changeControlPoints(std::move(ctrl));
    e->changeFitPoints(std::move(fit));
    if (p[2].set) e->changeStartTangent(p[2].vec());
    if (p[3].set) e->changeEndTangent(p[3].vec());
    e->changeNormal(normalOf());
  } else if (kind == kText || kind == kAttDef || kind == kAttrib) {
    auto* e = static_cast<OdDbText*>(&ent);
    fillText(*e, own, kind == kAttrib || kind == kAttDef);
  } else if (kind == kMText) {
    auto* e = static_cast<OdDbMText*>(&ent);
    fillMText(*e, own, 0, own.size());
  } else if (kind == kTable) {
    auto* e = static_cast<OdDbTable*>(&ent);
    OdResBufArray data;
    std::vector<double> rows, cols;
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
      switch (t.code) {
        case 2: m_entityBlockName = str(t); break;
        case 342: e->changeTableStyleId(ref(t)); break;
        case 91: e->changeNumRows(int32(t)); break;
        case 92: e->changeNumColumns(int32(t)); break;
        case 141: rows.push_back(num(t)); break;
        case 142: cols.push_back(num(t)); break;
        default: data.push_back(resBufOf(t)); break;
      }
    }
    e->changePosition(p[0].pt());
    if (p[1].set) e->changeHorizontalDirection(p[1].vec());
    e->changeRowHeights(std::move(rows));
    e->changeColumnWidths(std::move(cols));
    e->changeTableData(std::move(data));
    e->changeNormal(normalOf());
  } else if (kind == kInsert) {
    auto* e = static_cast<OdDbBlockReference*>(&ent);
    OdGeVector3d scale(1, 1, 1);
    auto* mi = dynamic_cast<OdDbMInsertBlock*>(e);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
      switch (t.code) {
        case 2: m_entityBlockName = str(t); break;
        case 41: scale.x = num(t); break;
        case 42: scale.y = num(t); break;
        case 43: scale.z = num(t); break;
        case 50: e->changeRotation(angle(t)); break;
        case 70: if (mi) mi->changeColumns(int32(t)); break;
        case 71: if (mi) mi->changeRows(int32(t)); break;
        case 44: if (mi) mi->changeColumnSpacing(num(t)); break;
        case 45: if (mi) mi->changeRowSpacing(num(t)); break;
        default: break;
      }
    }
    e->changeScaleFactors(scale);
    e->changePosition(p[0].pt());
    e->changeNormal(normalOf());
  } else if (kind == kDimension || kind == kArcDim || kind == kLargeRadialDim) {
    auto* e = static_cast<OdDbDimension*>(&ent);
    fillDimension(*e, own);
  } else if (kind == kLeader) {
    auto* e = static_cast<OdDbLeader*>(&ent);
    std::vector<OdGePoint3d> verts;
    P3 hd, bo, ao;
    for (const DxfToken& t : own) {
      switch (t.code) {
        case 10: case 20: case 30: addCoord(verts, t.code / 10 - 1, t); break;
        case 3: e->changeDimensionStyle(recordByName(m_tables.dimStyle, m_dimCache, raw(t))); break;
        case 71: e->changeHasArrowHead(integer(t) != 0); break;
        case 72: e->changeSplined(integer(t) != 0); break;
        case 73: e->changeAnnotationType(int32(t)); break;
        case 74: e->changeHookLineOnXDir(integer(t) != 0); break;
        case 75: e->changeHasHookLine(integer(t) != 0); break;
        case 40: e->changeTextHeight(num(t)); break;
        case 41: e->changeTextWidth(num(t)); break;
        case 77: e->changeDimClrd(OdCmColor::fromIndex(int32(t))); break;
        case 340: e->changeAnnotationId(ref(t)); break;
        case 211: case 221: case 231: setAxis(hd, t); break;
        case 212: case 222: case 232: setAxis(bo, t); break;
        case 213: case 223: case 233: setAxis(ao, t); break;
        default: collect(t); break;
      }
    }
    e->changeVertices(std::move(verts));
    if (hd.set) e->changeHorizontalDirection(hd.vec());
    if (bo.set) e->changeBlockOffset(bo.vec());
    if (ao.set) e->changeAnnotationOffset(ao.vec());
    e->changeNormal(normalOf());
  } else if (kind == kTolerance) {
    auto* e = static_cast<OdDbFcf*>(&ent);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
      if (t.code == 3) e->changeDimensionStyle(recordByName(m_tables.dimStyle, m_dimCache, raw(t)));
      else if (t.code == 1) e->changeText(str(t));
    }
    e->changeLocation(p[0].pt());
    if (p[1].set) e->changeDirection(p[1].vec());
    e->changeNormal(normalOf());
  } else if (kind == kMLine) {
    auto* e = static_cast<OdDbMline*>(&ent);
    std::vector<OdDbMlineVertex> verts;
    P3 start;
    for (const DxfToken& t : own) {
      int c = t.code;
      switch (c) {
        case 2: e->changeStyleName(str(t)); break;
        case 340: e->changeStyleId(ref(t)); break;
        case 40: e->changeScale(num(t)); break;
        case 70: e->changeJustification(int32(t)); break;
        case 71: e->changeMlineFlags(int32(t)); break;
        case 73: e->changeNumElements(int32(t)); break;
        case 10: case 20: case 30: setAxis(start, t); break;
        case 11: verts.emplace_back(); [[fallthrough]];  // x of a vertex starts it
        case 21: case 31: if (!verts.empty()) setCoord(verts.back().position, c / 10 - 1, t); break;
        case 12: case 22: case 32: if (!verts.empty()) setCoord(verts.back().direction, c / 10 - 1, t); break;
        case 13: case 23: case 33: if (!verts.empty()) setCoord(verts.back().miter, c / 10 - 1, t); break;
        case 74: if (!verts.empty()) verts.back().segmentParams.emplace_back(); break;
        case 41: if (!verts.empty() && !verts.back().segmentParams.empty()) verts.back().segmentParams.back().push_back(num(t)); break;
        case 75: if (!verts.empty()) verts.back().fillParams.emplace_back(); break;
        case 42: if (!verts.empty() && !verts.back().fillParams.empty()) verts.back().fillParams.back().push_back(num(t)); break;
        default: collect(t); break;
      }
    }
    e->changeStartPoint(start.pt());
    e->changeVertices(std::move(verts));
    e->changeNormal(normalOf());
  } else if (kind == kHatch) {
    auto* e = static_cast<OdDbHatch*>(&ent);
    fillHatch(*e, own);
  } else if (kind == kSolid || kind == kTrace) {
    auto* e = static_cast<OdDbQuadFill*>(&ent);
    for (const DxfToken& t : own)
      if (!collect(t) && t.code == 39) e->changeThickness(num(t));
    for (int k = 0; k < 4; ++k) e->changePointAt(k, p[k].pt());
    // A solid given with three corners repeats the third.
    if (kind == kSolid && !p[3].set) e->changePointAt(3, p[2].pt());
    e->changeNormal(normalOf());
  } else if (kind == kFace) {
    auto* e = static_cast<OdDbFace*>(&ent);
    for (const DxfToken& t : own)
      if (!collect(t) && t.code == 70) e->changeInvisibleEdgeFlags(int32(t));
    for (int k = 0; k < 4; ++k) e->changeVertexAt(k, p[k].pt());
    if (!p[3].set) e->changeVertexAt(3, p[2].pt());
  } else if (kind == kShape) {
    m_sawShape = true;
    auto* e = static_cast<OdDbShape*>(&ent);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
      switch (t.code) {
        case 40: e->changeSize(num(t)); break;
        case 2: e->changeName(str(t)); break;
        case 50: e->changeRotation(angle(t)); break;
        case 41: e->changeWidthFactor(num(t)); break;
        case 51: e->changeOblique(angle(t)); break;
        case 39: e->changeThickness(num(t)); break;
        default: break;
      }
    }
    e->changePosition(p[0].pt());
    e->changeNormal(normalOf());
  } else if (kind == kViewport) {
    auto* e = static_cast<OdDbViewport*>(&ent);
    P3 uo, ux, uy;
    std::vector<OdDbObjectId> frozen;
    for (const DxfToken& t : own) {
      int c = t.code;
      if (c >= 10 && c <= 39) { setAxis(p[c % 10], t); continue; }
      switch (c) {
        case 40: e->changeWidth(num(t)); break;
        case 41: e->changeHeight(num(t)); break;
        case 68: if (integer(t) == 0) e->changeStatusFlags(e->queryStatusFlags() | 131072); break;
        case 69: e->changeNumber(int32(t)); break;
        case 42: e->changeLensLength(num(t)); break;
        case 43: e->changeFrontClipDistance(num(t)); break;
        case 44: e->changeBackClipDistance(num(t)); break;
        case 45: e->changeViewHeight(num(t)); break;
        case 50: e->changeSnapAngle(angle(t)); break;
        case 51: e->changeTwistAngle(angle(t)); break;
        case 72: e->changeCircleSides(int32(t)); break;
        case 331: frozen.push_back(ref(t)); break;
        case 90: e->changeStatusFlags(int32(t) | (e->queryStatusFlags() & 131072)); break;
        case 340: e->changeNonRectClipEntityId(ref(t)); break;
        case 1: e->changePlotStyleSheet(str(t)); break;
        case 281: e->changeRenderMode(int32(t)); break;
        case 71: e->changeUcsPerViewport(integer(t) != 0); break;
        case 74: e->changeUcsIconVisible(integer(t) != 0); break;
        case 110: case 120: case 130: setAxis(uo, t); break;
        case 111: case 121: case 131: setAxis(ux, t); break;
        case 112: case 122: case 132: setAxis(uy, t); break;
        case 345: e->changeNamedUcsId(ref(t)); break;
        case 346: e->changeBaseUcsId(ref(t)); break;
        case 79: e->changeUcsOrthoType(int32(t)); break;
        case 146: e->changeElevation(num(t)); break;
        case 170: e->changeShadePlot(int32(t)); break;
        case 333: e->changeShadePlotId(ref(t)); break;
        case 61: e->changeGridMajor(int32(t)); break;
        case 332: e->changeBackgroundId(ref(t)); break;
        case 348: e->changeVisualStyleId(ref(t)); break;
        case 73: e->changeStandardScale(int32(t)); break;
        case 75: e->changeStandardScale(int32(t)); break;
        default: break;
      }
    }
    e->changeCenterPoint(p[0].pt());
    if (p[2].set) e->changeViewCenter(p[2].pt2());
    if (p[3].set) e->changeSnapBase(p[3].pt2());
    if (p[4].set) e->changeSnapIncrement({p[4].v[0], p[4].v[1]});
    if (p[5].set) e->changeGridIncrement({p[5].v[0], p[5].v[1]});
    if (p[6].set) e->changeViewDirection(p[6].vec());
    if (p[7].set) e->changeViewTarget(p[7].pt());
    if (uo.set) e->changeUcsOrigin(uo.pt());
    if (ux.set) e->changeUcsXAxis(ux.vec());
    if (uy.set) e->changeUcsYAxis(uy.vec());
    e->changeFrozenLayers(std::move(frozen));
  } else if (kind == kImage || kind == kWipeout) {
    auto* e = static_cast<OdDbRasterImage*>(&ent);
    std::vector<OdGePoint2d> clip;
    for (const DxfToken& t : own) {
      int c = t.code;
      if (c == 14 || c == 24) { addCoord(clip, c / 10 - 1, t); continue; }
      if (collect(t)) continue;
      switch (c) {
        case 90: e->changeClassVersion(int32(t)); break;
        case 340: e->changeImageDefId(ref(t)); break;
        case 360: e->changeReactorId(ref(t)); break;
        case 70: e->changeDisplayOptions(int32(t)); break;
        case 280: e->changeClipEnabled(integer(t) != 0); break;
        case 281: e->changeBrightness(int32(t)); break;
        case 282: e->changeContrast(int32(t)); break;
        case 283: e->changeFade(int32(t)); break;
        case 71: e->changeClipBoundaryType(int32(t)); break;
        case 290: e->changeClipInverted(integer(t) != 0); break;
        default: break;
      }
    }
    e->changeOrigin(p[0].pt());
    e->changeUVector(p[1].vec());
    e->changeVVector(p[2].vec());
    e->changeImageSize({p[3].v[0], p[3].v[1]});
    e->changeClipBoundary(std::move(clip));
  } else if (kind == kOle) {
    auto* e = static_cast<OdDbOle2Frame*>(&ent);
    std::vector<std::uint8_t> data;
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
      switch (t.code) {
        case 70: e->changeOleVersion(int32(t)); break;
        case 3: e->changeDescription(str(t)); break;
        case 71: e->changeOleObjectType(int32(t)); break;
        case 72: e->changeTileModeDescriptor(int32(t)); break;
        case 310: appendBytes(data, t); break;
        default: break;
      }
    }
    e->changeUpperLeft(p[0].pt());
    e->changeLowerRight(p[1].pt());
    e->changeData(std::move(data));
  } else if (kind == kRegion || kind == k3dSolid || kind == kBody) {
    auto* e = static_cast<OdDbModelerGeometry*>(&ent);
    std::vector<OdAnsiString> lines;
    std::vector<std::uint8_t> sab;
    for (const DxfToken& t : own) {
      switch (t.code) {
        case 70: e->changeModelerVersion(int32(t)); break;
        case 1: case 3: {
          // SAT text is stored with each printable character c as 159 - c.
          std::string_view s = raw(t);
          std::string line(s.size(), ' ');
          for (std::size_t k = 0; k < s.size(); ++k) {
            unsigned char ch = static_cast<unsigned char>(s[k]);
            line[k] = (ch == ' ') ? ' ' : static_cast<char>(159 - ch);
          }
          if (t.code == 3 && !lines.empty()) lines.back().str() += line;
          else lines.emplace_back(std::move(line));
          break;
        }
        case 2: e->changeUid(str(t)); break;
        case 350: e->changeHistoryId(ref(t)); break;
        case 310: appendBytes(sab, t); break;
        default: break;
      }
    }
    e->changeSatLines(std::move(lines));
    e->changeSabData(std::move(sab));
  } else if (kind == kMLeader) {
    auto* e = static_cast<OdDbMLeader*>(&ent);
    fillMLeader(*e, own);
  } else if (kind == kMesh) {
    fillMesh(static_cast<OdDbSubDMesh&>(ent), own);
  } else if (kind == kProxy) {
    auto* e = static_cast<OdDbProxyEntity*>(&ent);
    std::vector<std::uint8_t> graphics, data;
    std::vector<OdDbObjectId> ids;
    int phase = 0;  // 0 before the graphics size, 1 graphics, 2 data
    for (const DxfToken& t : own) {
      switch (t.code) {
        case 90: e->changeProxyClassId(int32(t)); break;
        case 91: e->changeApplicationClassId(int32(t)); break;
        case 92: case 160: phase = 1; break;
        case 93: case 161: phase = 2; break;
        case 310: appendBytes(phase == 2 ? data : graphics, t); break;
        case 330: case 340: case 350: case 360: ids.push_back(ref(t)); break;
        case 1: e->changeOriginalClassName(str(t)); break;
        default: break;
      }
    }
    if (!graphics.empty()) e->changeProxyGraphics(std::move(graphics));
    e->changeData(std::move(data));
    e->changeObjectIds(std::move(ids));
  }
}

void Reader::fillText(OdDbText& e, const Toks& own, bool attrib) {
  P3 p[2], n;
  auto* def = dynamic_cast<OdDbAttributeDefinition*>(&e);
  auto* att = dynamic_cast<OdDbAttributeBase*>(&e);  // a definition or an attribute
  std::string_view sub;
  std::size_t embedded = own.size();
  int seen280 = 0;
  for (std::size_t i = 0; i < own.size(); ++i) {
    const DxfToken& t = own[i];
    int c = t.code;
    if (c == 101) {  // an embedded MTEXT of a multiline attribute follows
      embedded = i + 1;
      break;
    }
    if (c == 100) { sub = raw(t); continue; }
    if (c == 10 || c == 20 || c == 30) { setAxis(p[0], t); continue; }
    if (c == 11 || c == 21 || c == 31) { setAxis(p[1], t); continue; }
    if (c == 210 || c == 220 || c == 230) { setAxis(n, t); continue; }
    switch (c) {
      case 1: e.changeTextString(str(t)); break;
      case 40: e.changeHeight(num(t)); break;
      case 50: e.changeRotation(angle(t)); break;
      case 41: e.changeWidthFactor(num(t)); break;
      case 51: e.changeOblique(angle(t)); break;
      case 7: e.changeTextStyleId(recordByName(m_tables.textStyle, m_styleCache, raw(t))); break;
      case 71: e.changeTextGenerationFlags(int32(t)); break;
      case 72: e.changeHorizontalMode(int32(t)); break;
      case 39: e.changeThickness(num(t)); break;
      case 73:
        if (!attrib) e.changeVerticalMode(int32(t));
        else if (att) att->changeFieldLength(int32(t));
        break;
      case 74: if (attrib) e.changeVerticalMode(int32(t)); break;
      case 2: if (att) att->changeTag(str(t)); break;
      case 3: if (def) def->changePrompt(str(t)); break;
      case 70: if (att) att->changeAttributeFlags(int32(t)); break;
      case 280:
        // The attribute part has a version first (2010 and later) and then the lock flag.
        if (attrib && (sub == "AcDbAttribute" || sub == "AcDbAttributeDefinition")) {
          ++seen280;
          bool lock = integer(t) != 0;
          if (seen280 >= 1 && att) att->changeLockPositionInBlock(lock);
        }
        break;
      default: break;
    }
  }
  e.changePosition(p[0].pt());
  if (p[1].set) {
    e.changeAlignmentPoint(p[1].pt());
    e.changeAlignmentPointSet(true);
  }
  applyNormal(e, n);
  if (embedded < own.size()) {
    auto mt = OdDbMText::createObject();
    fillMText(*mt, own, embedded, own.size());
    if (att) att->changeMTextAttribute(mt);
  }
}

void Reader::fillMText(OdDbMText& e, const Toks& own, std::size_t from, std::size_t to) {
  P3 loc, dir, n;
  OdString text;
  std::vector<double> heights;
  bool embedded = from > 0;
  for (std::size_t i = from; i < to; ++i) {
    const DxfToken& t = own[i];
    int c = t.code;
    if (c == 10 || c == 20 || c == 30) { setAxis(loc, t); continue; }
    if (c == 11 || c == 21 || c == 31) { setAxis(dir, t); continue; }
    if (c == 210 || c == 220 || c == 230) { setAxis(n, t); continue; }
    switch (c) {
      case 1: case 3: text += str(t); break;
      case 40: e.changeTextHeight(num(t)); break;
      case 41: e.changeWidth(num(t)); break;
      case 46: if (!embedded) e.changeRectHeight(num(t)); break;
      case 71: e.changeAttachment(int32(t)); break;
      case 72: e.changeFlowDirection(int32(t)); break;
      case 7: e.changeTextStyleId(recordByName(m_tables.textStyle, m_styleCache, raw(t))); break;
      case 50: e.changeRotation(num(t)); break;  // radians in MTEXT
      case 73: e.changeLineSpacingStyle(int32(t)); break;
      case 44: e.changeLineSpacingFactor(num(t)); break;
      case 90: e.changeBackgroundFlags(int32(t)); break;
      case 45: e.changeBackgroundScaleFactor(num(t)); break;
      case 63: e.changeBackgroundFillColor(OdCmColor::fromIndex(int32(t))); break;
      case 421: {
        OdCmColor col = OdCmColor::fromTrueColorValue(static_cast<std::uint32_t>(integer(t)));
        e.changeBackgroundFillColor(col);
        break;
      }
      case 441: e.changeBackgroundTransparency(int32(t)); break;
      case 42: e.changeActualWidth(num(t)); break;
      case 43: e.changeActualHeight(num(t)); break;
      case 75: e.changeColumnType(int32(t)); break;
      case 48: e.changeColumnWidth(num(t)); break;
      case 49: e.changeColumnGutter(num(t)); break;
      default: break;
    }
  }
  e.changeContents(text);
  applyNormal(e, n);
  e.changeLocation(loc.pt());
  if (dir.nonZero()) {
    e.changeDirection(dir.vec().normal());
    e.changeDirectionSet(true);
  } else {
    // The rotation is about the normal, from the OCS x axis.
    OdGeMatrix3d m = OdGeMatrix3d::planeToWorld(e.queryNormal());
    OdGeVector3d x = m * OdGeVector3d(std::cos(e.queryRotation()), std::sin(e.queryRotation()), 0);
    e.changeDirection(x);
  }
  e.changeColumnHeights(std::move(heights));
}

void Reader::fillHatch(OdDbHatch& e, const Toks& own) {
  std::size_t i = 0, end = own.size();
  auto at = [&](int code) { return i < end && own[i].code == code; };
  P3 elev, n;
  std::vector<OdDbHatchLoop> loops;
  std::vector<OdDbHatchPatternLine> lines;
  std::vector<OdGePoint2d> seeds;
  std::vector<OdCmColor> gcolors;
  std::vector<double> gvalues;
  // Counts read from the file only bound loops by what is really there.
  auto readEdge = [&](OdDbHatchLoop& loop) {
    OdDbHatchEdge edge;
    edge.type = int32(own[i]);
    ++i;
    for (; i < end; ++i) {
      const DxfToken& t = own[i];
      int c = t.code;
      if (c == 72 || c == 92 || c == 97 || c == 75 || c == 76) break;  // next edge, loop, or the end of this loop
      switch (edge.type) {
        case OdDbHatchEdge::kLine:
          if (c == 10 || c == 20) setCoord(edge.start, c / 10 - 1, t);
          else if (c == 11 || c == 21) setCoord(edge.end, c / 10 - 1, t);
          break;
        case OdDbHatchEdge::kCircArc:
        case OdDbHatchEdge::kEllArc:
          if (c == 10 || c == 20) setCoord(edge.center, c / 10 - 1, t);
          else if (c == 11 || c == 21) setCoord(edge.majorAxis, c / 10 - 1, t);
          else if (c == 40) { if (edge.type == OdDbHatchEdge::kCircArc) edge.radius = num(t); else edge.minorRatio = num(t); }
          else if (c == 50) edge.startAngle = angle(t);
          else if (c == 51) edge.endAngle = angle(t);
          else if (c == 73) edge.counterClockwise = integer(t) != 0;
          break;
        case OdDbHatchEdge::kSpline:
          if (c == 94) edge.degree = int32(t);
          else if (c == 73) edge.rational = integer(t) != 0;
          else if (c == 74) edge.periodic = integer(t) != 0;
          else if (c == 40) edge.knots.push_back(num(t));
          else if (c == 10 || c == 20) addCoord(edge.controlPoints, c / 10 - 1, t);
          else if (c == 42) edge.weights.push_back(num(t));
          else if (c == 11 || c == 21) addCoord(edge.fitPoints, c / 10 - 1, t);
          else if (c == 12 || c == 22) setCoord(edge.startTangent, c / 10 - 1, t);
          else if (c == 13 || c == 23) setCoord(edge.endTangent, c / 10 - 1, t);
          break;
        default: break;
      }
    }
    loop.edges.push_back(std::move(edge));
  };
  for (; i < end;) {
    const DxfToken& t = own[i];
    int c = t.code;
    if (c == 92) {  // a boundary loop
      OdDbHatchLoop loop;
      loop.type = int32(t);
      ++i;
      if (loop.isPolyline()) {
        bool hasBulge = false;
        for (; i < end; ++i) {
          const DxfToken& u = own[i];
          if (u.code == 72) hasBulge = integer(u) != 0;
          else if (u.code == 73) loop.closed = integer(u) != 0;
          else if (u.code == 93) {}
          else if (u.code == 10) { loop.vertices.emplace_back(num(u), 0); if (hasBulge) loop.bulges.push_back(0); }
          else if (u.code == 20) { if (!loop.vertices.empty()) loop.vertices.back().y = num(u); }
          else if (u.code == 42) { if (!loop.bulges.empty()) loop.bulges.back() = num(u); }
          else break;
        }
      } else {
        if (at(93)) ++i;
        while (at(72)) readEdge(loop);
      }
      if (at(97)) {
        ++i;
        while (at(330)) { loop.sourceIds.push_back(ref(own[i])); ++i; }
      }
      loops.push_back(std::move(loop));
      continue;
    }
    if (c == 53) {  // a pattern line
      OdDbHatchPatternLine line;
      line.angle = angle(t);
      for (++i; i < end; ++i) {
        const DxfToken& u = own[i];
        if (u.code == 43) line.basePoint.x = num(u);
        else if (u.code == 44) line.basePoint.y = num(u);
        else if (u.code == 45) line.offset.x = num(u);
        else if (u.code == 46) line.offset.y = num(u);
        else if (u.code == 79) {}
        else if (u.code == 49) line.dashes.push_back(num(u));
        else break;
      }
      lines.push_back(std::move(line));
      continue;
    }
    if (c == 98) {  // seed points
      for (++i; i < end; ++i) {
        const DxfToken& u = own[i];
        if (u.code == 10 || u.code == 20) addCoord(seeds, u.code / 10 - 1, u);
        else break;
      }
      continue;
    }
    switch (c) {
      case 10: case 20: case 30: setAxis(elev, t); break;
      case 210: case 220: case 230: setAxis(n, t); break;
      case 2: e.changePatternName(str(t)); break;
      case 70: e.changeSolidFill(integer(t) != 0); break;
      case 71: e.changeAssociative(integer(t) != 0); break;
      case 75: e.changeHatchStyle(int32(t)); break;
      case 76: e.changePatternType(int32(t)); break;
      case 52: e.changePatternAngle(angle(t)); break;
      case 41: e.changePatternScale(num(t)); break;
      case 77: e.changePatternDouble(integer(t) != 0); break;
      case 47: e.changePixelSize(num(t)); break;
      case 450: e.changeGradient(integer(t) != 0); break;
      case 452: e.changeGradientOneColor(integer(t) != 0); break;
      case 460: e.changeGradientAngle(num(t)); break;
      case 461: e.changeGradientShift(num(t)); break;
      case 462: e.changeShadeTintValue(num(t)); break;
      case 463: gvalues.push_back(num(t)); break;
      case 470: e.changeGradientName(str(t)); break;
      case 63: gcolors.push_back(OdCmColor::fromIndex(int32(t))); break;
      case 421: {
        OdCmColor col = OdCmColor::fromTrueColorValue(static_cast<std::uint32_t>(integer(t)));
        if (!gcolors.empty() && gcolors.back().isByACI()) {
          col.changeNearestIndex(gcolors.back().queryColorIndex());
          gcolors.back() = col;
        } else {
          gcolors.push_back(col);
        }
        break;
      }
      default: break;
    }
    ++i;
  }
  e.changeElevation(elev.v[2]);
  applyNormal(e, n);
  e.changeLoops(std::move(loops));
  e.changePatternLines(std::move(lines));
  e.changeSeedPoints(std::move(seeds));
  e.changeGradientColors(std::move(gcolors));
  e.changeGradientValues(std::move(gvalues));
}

void Reader::fillDimension(OdDbDimension& e, const Toks& own) {
  P3 p[10], n;
  double rot = 0, oblique = 0, leader = 0, jog = 0, arcStart = 0, arcEnd = 0;
  bool partial = false, hasLeader = false;
  int symbol = 0;
  for (const DxfToken& t : own) {
    int c = t.code;
    if (c >= 10 && c <= 39) { setAxis(p[c % 10], t); continue; }
    if (c == 210 || c == 220 || c == 230) { setAxis(n, t); continue; }
    switch (c) {
      case 2: m_entityBlockName = str(t); break;
      case 3: e.changeDimensionStyle(recordByName(m_tables.dimStyle, m_dimCache, raw(t))); break;
      case 70: e.changeDimTypeFlags(int32(t)); break;
      case 71: e.changeTextAttachment(int32(t)); break;
      case 72: e.changeTextLineSpacingStyle(int32(t)); break;
      case 41: e.changeTextLineSpacingFactor(num(t)); break;
      case 42: e.changeMeasurement(num(t)); break;
      case 1: e.changeDimensionText(str(t)); break;
      case 53: e.changeTextRotation(angle(t)); break;
      case 51: e.changeHorizontalRotation(angle(t)); break;
      case 280: e.changeClassVersion(int32(t)); break;
      case 50: rot = angle(t); jog = rot; break;
      case 52: oblique = angle(t); break;
      case 40: leader = num(t); arcStart = num(t); break;
      case 74: symbol = int32(t); break;
      case 75: hasLeader = integer(t) != 0; break;
      case 76: partial = integer(t) != 0; break;
      default: break;
    }
    if (c == 41) arcEnd = num(t);
  }
  e.changeDefinitionPoint(p[0].pt());
  e.changeTextPosition(p[1].pt());
  e.changeCloneInsertionPoint(p[2].pt());
  applyNormal(e, n);
  if (auto* d = dynamic_cast<OdDbRotatedDimension*>(&e)) {
    d->changeXLine1Point(p[3].pt()); d->changeXLine2Point(p[4].pt()); d->changeRotation(rot); d->changeOblique(oblique);
  } else if (auto* d = dynamic_cast<OdDbAlignedDimension*>(&e)) {
    d->changeXLine1Point(p[3].pt()); d->changeXLine2Point(p[4].pt()); d->changeOblique(oblique);
  } else if (auto* d = dynamic_cast<OdDb2LineAngularDimension*>(&e)) {
    d->changeXLine1Start(p[3].pt()); d->changeXLine1End(p[4].pt()); d->changeXLine2Start(p[5].pt()); d->changeArcPoint(p[6].pt());
  } else if (auto* d = dynamic_cast<OdDb3PointAngularDimension*>(&e)) {
    d->changeXLine1Point(p[3].pt()); d->changeXLine2Point(p[4].pt()); d->changeCenterPoint(p[5].pt());
  } else if (auto* d = dynamic_cast<OdDbRadialDimension*>(&e)) {
    d->changeChordPoint(p[5].pt()); d->changeLeaderLength(leader);
  } else if (auto* d = dynamic_cast<OdDbDiametricDimension*>(&e)) {
    d->changeChordPoint(p[5].pt()); d->changeLeaderLength(leader);
  } else if (auto* d = dynamic_cast<OdDbOrdinateDimension*>(&e)) {
    d->changeDefiningPoint(p[3].pt()); d->changeLeaderEndPoint(p[4].pt());
  } else if (auto* d = dynamic_cast<OdDbArcDimension*>(&e)) {
    d->changeXLine1Point(p[3].pt()); d->changeXLine2Point(p[4].pt()); d->changeCenterPoint(p[5].pt());
    d->changeLeader1Point(p[6].pt()); d->changeLeader2Point(p[7].pt());
    d->changeArcStartParam(arcStart); d->changeArcEndParam(arcEnd);
    d->changePartial(partial); d->changeHasLeader(hasLeader); d->changeArcSymbolType(symbol);
  } else if (auto* d = dynamic_cast<OdDbRadialDimensionLarge*>(&e)) {
    d->changeChordPoint(p[3].pt()); d->changeOverrideCenter(p[4].pt()); d->changeJogPoint(p[5].pt()); d->changeJogAngle(jog);
  }
}

void Reader::fillMLeader(OdDbMLeader& e, const Toks& own) {
  OdResBufArray rawData;
  std::vector<OdDbMLeaderRoot> roots;
  int depth = 0;  // 1 in CONTEXT_DATA, 2 in LEADER, 3 in LEADER_LINE
  P3 textLoc, textDir, blockPos, blockScale, n;
  for (const DxfToken& t : own) {
    int c = t.code;
    rawData.push_back(resBufOf(t));
    if (c == 300) { depth = 1; continue; }
    if (c == 302) { depth = 2; roots.emplace_back(); continue; }
    if (c == 304 && depth >= 2) {
      std::string_view v = raw(t);
      if (v == "LEADER_LINE{") {
        depth = 3;
        if (!roots.empty()) roots.back().lines.emplace_back();
        continue;
      }
    }
    if (c == 305) { depth = 2; continue; }
    if (c == 303) { depth = 1; continue; }
    if (c == 301) { depth = 0; continue; }
    if (depth == 3 && !roots.empty() && !roots.back().lines.empty()) {
      auto& line = roots.back().lines.back();
      if (c == 10 || c == 20 || c == 30) addCoord(line.vertices, c / 10 - 1, t);
      else if (c == 91) line.index = int32(t);
      continue;
    }
    if (depth == 2 && !roots.empty()) {
      auto& root = roots.back();
      if (c == 10 || c == 20 || c == 30) setCoord(root.connectionPoint, c / 10 - 1, t);
      else if (c == 11 || c == 21 || c == 31) setCoord(root.direction, c / 10 - 1, t);
      else if (c == 40) root.doglegLength = num(t);
      else if (c == 291) root.hasDogleg = integer(t) != 0;
      else if (c == 90) root.index = int32(t);
      continue;
    }
    if (depth == 1) {
      switch (c) {
        case 40: e.changeScale(num(t)); break;
        case 41: e.changeTextHeight(num(t)); break;
        case 140: e.changeArrowSize(num(t)); break;
        case 145: e.changeLandingGap(num(t)); break;
        case 304: e.changeTextContents(str(t)); break;
        case 340: e.changeTextStyleId(ref(t)); break;
        case 12: case 22: case 32: setAxis(textLoc, t); break;
        case 13: case 23: case 33: setAxis(textDir, t); break;
        case 42: e.changeTextRotation(num(t)); break;
        case 43: e.changeTextWidth(num(t)); break;
        case 45: e.changeTextLineSpacingFactor(num(t)); break;
        case 171: e.changeTextAttachment(int32(t)); break;
        case 341: e.changeBlockContentId(ref(t)); break;
        case 15: case 25: case 35: setAxis(blockPos, t); break;
        case 16: case 26: case 36: setAxis(blockScale, t); break;
        case 46: e.changeBlockRotation(num(t)); break;
        case 11: case 21: case 31: setAxis(n, t); break;
        default: break;
      }
      continue;
    }
    switch (c) {
      case 340: e.changeMLeaderStyleId(ref(t)); break;
      case 170: e.changeLeaderLineType(int32(t)); break;
      case 91: e.changeLeaderLineColor(OdCmColor::fromIndex(256)); break;
      case 341: e.changeLeaderLineTypeId(ref(t)); break;
      case 171: e.changeLeaderLineWeight(int32(t)); break;
      case 290: e.changeEnableLanding(integer(t) != 0); break;
      case 291: e.changeEnableDogleg(integer(t) != 0); break;
      case 41: e.changeDoglegLength(num(t)); break;
      case 342: e.changeArrowSymbolId(ref(t)); break;
      case 172: e.changeContentType(int32(t)); break;
      case 292: e.changeEnableFrameText(integer(t) != 0); break;
      case 344: if (e.queryBlockContentId().isNull()) e.changeBlockContentId(ref(t)); break;
      default: break;
    }
  }
  e.changeTextLocation(textLoc.pt());
  if (textDir.set) e.changeTextDirection(textDir.vec());
  e.changeBlockPosition(blockPos.pt());
  if (blockScale.set) e.changeBlockScale(blockScale.vec());
  applyNormal(e, n);
  e.changeLeaders(std::move(roots));
  e.changeRawData(std::move(rawData));
}

void Reader::fillMesh(OdDbSubDMesh& e, const Toks& own) {
  // The lists follow their counts: 92 vertices (10), 93 face list (90), 94 edges (90 pairs),
  // 95 creases (140). A count larger than what follows only shortens the list.
  std::vector<OdGePoint3d> vertices;
  std::vector<std::int32_t> faces, edges;
  std::vector<double> creases;
  int list = 0;  // 0 none, 1 faces, 2 edges
  for (const DxfToken& t : own) {
    switch (t.code) {
      case 71: e.changeMeshVersion(int32(t)); break;
      case 72: e.changeBlendCrease(integer(t) != 0); break;
      case 91: e.changeSubDivisionLevel(int32(t)); break;
      case 92: list = 0; break;
      case 10: case 20: case 30: addCoord(vertices, t.code / 10 - 1, t); break;
      case 93: list = 1; break;
      case 94: list = 2; break;
      case 95: list = 0; break;
      case 90:
        if (list == 1) faces.push_back(int32(t));
        else if (list == 2) edges.push_back(int32(t));
        break;
      case 140: creases.push_back(num(t)); break;
      default: break;
    }
  }
  e.changeVertices(std::move(vertices));
  e.changeFaceList(std::move(faces));
  e.changeEdgeList(std::move(edges));
  e.changeCreases(std::move(creases));
}

// ---------------------------------------------------------------------------
// Entity lists, blocks

void Reader::syncTables() {
  m_tables.block = m_db->queryBlockTableId();
  m_tables.layer = m_db->queryLayerTableId();
  m_tables.linetype = m_db->queryLinetypeTableId();
  m_tables.textStyle = m_db->queryTextStyleTableId();
  m_tables.view = m_db->queryViewTableId();
  m_tables.viewport = m_db->queryViewportTableId();
  m_tables.ucs = m_db->queryUCSTableId();
  m_tables.dimStyle = m_db->queryDimStyleTableId();
  m_tables.regApp = m_db->queryRegAppTableId();
}

// Entities keep nothing that points into the file: the pages read so far can be
// given back, so a large file does not stay in memory beside its database.
void Reader::releaseConsumed() {
  if (!m_releasable || !m_hasPeek || m_peek.text.data() == nullptr) return;
  const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(m_peek.text.data());
  if (p < m_base || p > m_base + m_size) return;
  std::size_t upTo = static_cast<std::size_t>(p - m_base);
  upTo = upTo > 64 ? upTo - 64 : 0;  // the group code line before the value
  const std::size_t page = 4096, chunk = 8u << 20;
  upTo -= upTo % page;
  if (upTo < m_released + chunk) return;
  ::madvise(const_cast<std::uint8_t*>(m_base) + m_released, upTo - m_released, MADV_DONTNEED);
  m_released = upTo;
}

void Reader::readEntityList(OdDbObjectId block, Toks& rec, const char* endName) {
  OdDbObjectPtr parent;  // the POLYLINE or INSERT whose VERTEX / ATTRIB records follow
  OdDbObjectId parentId;
  Kind parentKind = kUnknown;
  for (;;) {
    releaseConsumed();
    if (!readRecord(rec))
      throw OdError(eDxfSyntaxError, std::string("end of file inside an entity list (expected ") + endName + ")");
    std::string type = upperAscii(raw(rec[0]));
    Kind kind = kindOf(type);
    if (kind == kUnknown && (type == "ENDSEC" || type == "ENDBLK" || type == "BLOCK" || type == "EOF")) {
      if (type != endName) fail(rec[0], std::string(endName) + " expected, found " + type);
      return;
    }
    Common c;
    bool wantsAttribs = false;
    if (kind == kInsert)
      for (const DxfToken& t : rec)
        if (t.code == 66 && integer(t) != 0) wantsAttribs = true;
    OdDbEntityPtr e = readEntity(rec, c, type);
    OdString blockName = std::move(m_entityBlockName);
    m_entityBlockName = OdString();

    bool isChild = kind == kVertex || kind == kSeqEnd || kind == kAttrib;
    if (isChild) {
      auto* poly = parent && parentKind == kPolyline ? static_cast<OdDbOldPolylineBase*>(parent.get()) : nullptr;
      auto* insert = parent && parentKind == kInsert ? static_cast<OdDbBlockReference*>(parent.get()) : nullptr;
      // A stray VERTEX, ATTRIB or SEQEND belongs to nothing: dropped.
      if (kind == kVertex && !poly) continue;
      if (kind == kAttrib && !insert) continue;
      if (!poly && !insert) continue;
      c.owner = parentId;
      OdDbObjectId id = add(e, c);
      if (kind == kVertex) poly->editVertexIds().push_back(id);
      else if (kind == kAttrib) insert->editAttributeIds().push_back(id);
      else {
        if (poly) poly->changeSequenceEndId(id);
        else insert->changeSequenceEndId(id);
        parent.release();
        parentId = OdDbObjectId();
      }
      continue;
    }
    parent.release();
    parentId = OdDbObjectId();

    // The ENTITIES section holds model space and the current paper layout: an entity without
    // the paper-space flag is in model space whatever its owner handle says.
    OdDbObjectId owner = block;
    if (owner.isNull()) {
      if (!e->testPaperSpace()) owner = m_db->queryModelSpaceId();
      else if (c.owner.isResident() && dynamic_cast<OdDbBlockTableRecord*>(c.owner.stub()->object.get())) owner = c.owner;
      else owner = m_db->queryPaperSpaceId();
    }
    c.owner = owner;
    if (e->queryLayerId().isNull()) e->changeLayerId(layerByName("0"));
    OdDbObjectId id = add(e, c);
    static_cast<OdDbBlockTableRecord*>(owner.stub()->object.get())->appendEntityId(id);
    if (!blockName.isEmpty())
      m_pendingBlocks.push_back({id, std::move(blockName), kind == kDimension || kind == kArcDim || kind == kLargeRadialDim ? 1 : 0, {}});
    if (kind == kPolyline || (kind == kInsert && wantsAttribs)) {
      parent = e;
      parentId = id;
      parentKind = kind;
    }
  }
}

void Reader::readBlocks() {
  Toks rec;
  auto* bt = static_cast<OdDbSymbolTable*>(m_tables.block.stub()->object.get());
  for (;;) {
    if (!readRecord(rec)) throw OdError(eDxfSyntaxError, "end of file inside the BLOCKS section (expected ENDSEC)");
    std::string_view type = raw(rec[0]);
    if (type == "ENDSEC") return;
    if (type != "BLOCK") fail(rec[0], "BLOCK or ENDSEC expected, found '" + std::string(type.substr(0, 40)) + "'");
    Common c;
    Toks body;
    splitCommon(rec, c, body);
    OdString name;
    P3 base;
    int flags = 0;
    OdString path, desc;
    OdDbObjectId layer;
    bool paper = false;
    for (const DxfToken& t : body) {
      switch (t.code) {
        case 2: name = str(t); break;
        case 3: if (name.isEmpty()) name = str(t); break;
        case 70: flags = int32(t); break;
        case 10: case 20: case 30: setAxis(base, t); break;
        case 1: path = str(t); break;
        case 4: desc = str(t); break;
        case 8: layer = layerByName(raw(t)); break;
        case 67: paper = integer(t) != 0; break;
        default: break;
      }
    }
    if (name.isEmpty()) fail(rec[0], "block without a name");
    // The block record: the one the BLOCK names as owner, else the one of that name, else a new one.
    OdDbObjectId btrId;
    if (c.owner.isResident() && dynamic_cast<OdDbBlockTableRecord*>(c.owner.stub()->object.get())) btrId = c.owner;
    if (btrId.isNull()) btrId = blockByName(name);
    OdDbBlockTableRecord* btr;
    if (btrId.isNull()) {
      OdString n = name;
      if (n.iEquals(u"$MODEL_SPACE")) n = u"*Model_Space";
      else if (n.iEquals(u"$PAPER_SPACE")) n = u"*Paper_Space";
      auto rec2 = OdDbBlockTableRecord::createObject();
      rec2->changeName(n);
      rec2->setOwnerId(m_tables.block);
      btrId = m_db->addOdDbObject(rec2);
      bt->appendRecordId(btrId);
    }
    btr = dynamic_cast<OdDbBlockTableRecord*>(btrId.stub()->object.get());
    if (!btr) fail(rec[0], "block record expected for block '" + name.toUtf8() + "'");
    if (!btr->queryBlockBeginId().isNull() && btr->queryBlockBeginId().isResident()) {
      // The same block twice: the second definition is read into a block of its own.
      auto rec2 = OdDbBlockTableRecord::createObject();
      rec2->changeName(name);
      rec2->setOwnerId(m_tables.block);
      btrId = m_db->addOdDbObject(rec2);
      bt->appendRecordId(btrId);
      btr = rec2.get();
    }
    // The BLOCK's name wins over a different one in its record (converters leave "*U" names there).
    if (!btr->queryName().iEquals(name)) {
      OdString n = name;
      if (n.iEquals(u"$MODEL_SPACE")) n = u"*Model_Space";
      else if (n.iEquals(u"$PAPER_SPACE")) n = u"*Paper_Space";
      btr->changeName(n);
    }
    btr->changeOrigin(base.pt());
    btr->changeBlockFlags(flags);
    btr->changePathName(path);
    btr->changeComments(desc);
    auto begin = OdDbBlockBegin::createObject();
    begin->changeLayerId(layer.isNull() ? layerByName("0") : layer);
    begin->changePaperSpace(paper);
    c.owner = btrId;
    btr->changeBlockBeginId(add(begin, c));

    Toks endRec;
    readEntityList(btrId, endRec, "ENDBLK");
    Common ec;
    Toks ebody;
    splitCommon(endRec, ec, ebody);
    auto end = OdDbBlockEnd::createObject();
    end->changeLayerId(layerByName("0"));
    for (const DxfToken& t : ebody) {
      if (t.code == 8) end->changeLayerId(layerByName(raw(t)));
      else if (t.code == 67) end->changePaperSpace(integer(t) != 0);
    }
    ec.owner = btrId;
    btr->changeBlockEndId(add(end, ec));
  }
}

void Reader::readEntities() {
  Toks endRec;
  readEntityList(OdDbObjectId(), endRec, "ENDSEC");
}

// ---------------------------------------------------------------------------
// Objects

OdDbObjectPtr Reader::readObject(const Toks& rec, Common& c, const std::string& type) {
  Toks body;
  splitCommon(rec, c, body);
  auto opaque = [&]() -> OdDbObjectPtr {
    auto u = OdDbUnknownObject::createObject();
    u->changeDxfName(OdString::fromUtf8(type));
    auto it = m_classNames.find(type);
    if (it != m_classNames.end()) u->changeClassName(it->second);
    OdResBufArray data;
    for (const DxfToken& t : body) data.push_back(resBufOf(t));
    u->changeDxfData(std::move(data));
    return u;
  };
  if (type == "DICTIONARY" || type == "ACDBDICTIONARYWDFLT") {
    OdSmartPtr<OdDbDictionary> d;
    OdSmartPtr<OdDbDictionaryWithDefault> wd;
    if (type == "DICTIONARY") d = OdDbDictionary::createObject();
    else { wd = OdDbDictionaryWithDefault::createObject(); d = wd; }
    OdString key;
    bool haveKey = false;
    for (const DxfToken& t : body) {
      switch (t.code) {
        case 280: d->changeHardOwner(integer(t) != 0); break;
        case 281: d->changeMergeStyle(int32(t)); break;
        case 3: key = str(t); haveKey = true; break;
        case 350: case 360:
          if (haveKey) d->setAtId(key, ref(t));
          haveKey = false;
          break;
        case 340: if (wd) wd->changeDefaultId(ref(t)); break;
        default: break;
      }
    }
    return d;
  }
  if (type == "ACDBPLACEHOLDER") return OdDbPlaceHolder::createObject();
  if (type == "XRECORD") {
    auto x = OdDbXrecord::createObject();
    OdResBufArray data;
    bool inData = false;
    for (const DxfToken& t : body) {
      if (t.code == 100) { inData = raw(t) == "AcDbXrecord"; continue; }
      if (t.code == 280 && data.empty()) { x->changeMergeStyle(int32(t)); continue; }
      if (!inData && t.code == 280) continue;
      OdResBuf::Kind k = OdResBuf::kindOfDxfCode(t.code);
      if (k == OdResBuf::kPoint) {
        int axis = (t.code % 100) / 10 - 1;
        int base = t.code - axis * 10;
        if (axis == 0 || data.empty() || data.back().code() != base || data.back().kind() != OdResBuf::kPoint)
          data.push_back(OdResBuf::makePoint(base, OdGePoint3d()));
        OdGePoint3d p = data.back().getPoint3d();
        (axis <= 0 ? p.x : axis == 1 ? p.y : p.z) = num(t);
        data.back().setValue(p);
      } else {
        data.push_back(resBufOf(t));
      }
    }
    x->changeData(std::move(data));
    return x;
  }
  if (type == "GROUP") {
    auto g = OdDbGroup::createObject();
    std::vector<OdDbObjectId> ids;
    for (const DxfToken& t : body) {
      if (t.code == 300) g->changeDescription(str(t));
      else if (t.code == 70) g->changeUnnamed(integer(t) != 0);
      else if (t.code == 71) g->changeSelectable(integer(t) != 0);
      else if (t.code == 340) ids.push_back(ref(t));
    }
    g->changeEntityIds(std::move(ids));
    return g;
  }
  if (type == "MLINESTYLE") {
    auto m = OdDbMlineStyle::createObject();
    std::vector<OdDbMlineStyleElement> els;
    for (const DxfToken& t : body) {
      switch (t.code) {
        case 2: m->changeName(str(t)); break;
        case 70: m->changeFlags(int32(t)); break;
        case 3: m->changeDescription(str(t)); break;
        case 51: m->changeStartAngle(angle(t)); break;
        case 52: m->changeEndAngle(angle(t)); break;
        case 49: els.emplace_back(); els.back().offset = num(t); break;
        case 62:
          if (els.empty()) m->changeFillColor(OdCmColor::fromIndex(int32(t)));
          else els.back().color = OdCmColor::fromIndex(int32(t));
          break;
        case 6:
          if (!els.empty()) {
            els.back().linetypeName = str(t);
            els.back().linetypeId = recordByName(m_tables.linetype, m_ltypeCache, raw(t));
          }
          break;
        default: break;
      }
    }
    m->changeElements(std::move(els));
    return m;
  }
  if (type == "IMAGEDEF") {
    auto d = OdDbRasterImageDef::createObject();
    P3 p[2];
    for (const DxfToken& t : body) {
      switch (t.code) {
        case 90: d->changeClassVersion(int32(t)); break;
        case 1: d->changeSourceFileName(str(t)); break;
        case 10: case 20: setAxis(p[0], t); break;
        case 11: case 21: setAxis(p[1], t); break;
        case 280: d->changeLoaded(integer(t) != 0); break;
        case 281: d->changeResolutionUnits(int32(t)); break;
        default: break;
      }
    }
    d->changeSize({p[0].v[0], p[0].v[1]});
    if (p[1].set) d->changeResolutionMMPerPixel({p[1].v[0], p[1].v[1]});
    return d;
  }
  if (type == "IMAGEDEF_REACTOR") {
    auto r = OdDbRasterImageDefReactor::createObject();
    for (const DxfToken& t : body) {
      if (t.code == 90) r->changeClassVersion(int32(t));
      else if (t.code == 330) r->changeImageId(ref(t));
    }
    return r;
  }
  if (type == "RASTERVARIABLES") {
    auto r = OdDbRasterVariables::createObject();
    for (const DxfToken& t : body) {
      if (t.code == 90) r->changeClassVersion(int32(t));
      else if (t.code == 70) r->changeImageFrame(int32(t));
      else if (t.code == 71) r->changeImageQuality(int32(t));
      else if (t.code == 72) r->changeUnits(int32(t));
    }
    return r;
  }
  if (type == "SORTENTSTABLE") {
    auto s = OdDbSortentsTable::createObject();
    OdDbSortHandlePairs pairs;
    OdDbObjectId pending;
    for (const DxfToken& t : body) {
      if (t.code == 330) s->changeBlockId(ref(t));
      else if (t.code == 331) pending = ref(t);
      else if (t.code == 5) pairs.emplace_back(pending, handle(t));
    }
    s->changeSortHandles(std::move(pairs));
    return s;
  }
  if (type == "DICTIONARYVAR") {
    auto v = OdDbDictionaryVar::createObject();
    for (const DxfToken& t : body) {
      if (t.code == 280) v->changeSchemaVersion(int32(t));
      else if (t.code == 1) v->changeValue(str(t));
    }
    return v;
  }
  if (type == "PLOTSETTINGS" || type == "LAYOUT") {
    OdSmartPtr<OdDbPlotSettings> ps;
    OdSmartPtr<OdDbLayout> layout;
    if (type == "LAYOUT") { layout = OdDbLayout::createObject(); ps = layout; }
    else ps = OdDbPlotSettings::createObject();
    Toks plot, lay;
    std::string_view sub;
    for (const DxfToken& t : body) {
      if (t.code == 100) { sub = raw(t); continue; }
      (sub == "AcDbLayout" ? lay : plot).push_back(t);
    }
    fillPlotSettings(*ps, plot);
    if (layout) {
      P3 p[8], uo, ux, uy;
      for (const DxfToken& t : lay) {
        int c = t.code;
        if (c >= 10 && c <= 39 && c % 10 <= 7) { setAxis(p[c % 10], t); continue; }
        switch (c) {
          case 1: layout->changeLayoutName(str(t)); break;
          case 70: layout->changeLayoutFlags(int32(t)); break;
          case 71: layout->changeTabOrder(int32(t)); break;
          case 146: layout->changeElevation(num(t)); break;
          case 76: layout->changeUcsOrthoType(int32(t)); break;
          case 330: layout->changeBlockTableRecordId(ref(t)); break;
          case 331: layout->changeLastActiveViewportId(ref(t)); break;
          case 345: layout->changeNamedUcsId(ref(t)); break;
          case 346: layout->changeBaseUcsId(ref(t)); break;
          default: break;
        }
      }
      if (p[0].set) layout->changeLimitsMin(p[0].pt2());
      if (p[1].set) layout->changeLimitsMax(p[1].pt2());
      if (p[2].set) layout->changeInsertionBase(p[2].pt());
      if (p[4].set) layout->changeExtentsMin(p[4].pt());
      if (p[5].set) layout->changeExtentsMax(p[5].pt());
      if (p[3].set) layout->changeUcsOrigin(p[3].pt());
      if (p[6].set) layout->changeUcsXAxis(p[6].vec());
      if (p[7].set) layout->changeUcsYAxis(p[7].vec());
    }
    return ps;
  }
  return opaque();
}

void Reader::fillPlotSettings(OdDbPlotSettings& ps, const Toks& toks) {
  int res = OdDbPlotSettings::kNormal, dpi = 300;
  for (const DxfToken& t : toks) {
    switch (t.code) {
      case 1: ps.changePlotSettingsName(str(t)); break;
      case 2: ps.changeDeviceName(str(t)); break;
      case 4: ps.changePaperSizeName(str(t)); break;
      case 6: ps.changePlotViewName(str(t)); break;
      case 7: ps.changeStyleSheetName(str(t)); break;
      case 40: ps.changeLeftMargin(num(t)); break;
      case 41: ps.changeBottomMargin(num(t)); break;
      case 42: ps.changeRightMargin(num(t)); break;
      case 43: ps.changeTopMargin(num(t)); break;
      case 44: ps.changePaperSize({num(t), ps.queryPaperSize().y}); break;
      case 45: ps.changePaperSize({ps.queryPaperSize().x, num(t)}); break;
      case 46: ps.changePlotOrigin({num(t), ps.queryPlotOrigin().y}); break;
      case 47: ps.changePlotOrigin({ps.queryPlotOrigin().x, num(t)}); break;
      case 48: ps.changePlotWindowMin({num(t), ps.queryPlotWindowMin().y}); break;
      case 49: ps.changePlotWindowMin({ps.queryPlotWindowMin().x, num(t)}); break;
      case 140: ps.changePlotWindowMax({num(t), ps.queryPlotWindowMax().y}); break;
      case 141: ps.changePlotWindowMax({ps.queryPlotWindowMax().x, num(t)}); break;
      case 142: ps.changeCustomPrintScaleNumerator(num(t)); break;
      case 143: ps.changeCustomPrintScaleDenominator(num(t)); break;
      case 70: ps.changePlotSettingsFlags(int32(t)); break;
      case 72: ps.changePaperUnits(int32(t)); break;
      case 73: ps.changeRotation(int32(t)); break;
      case 74: ps.changePlotType(int32(t)); break;
      case 75: ps.changeStandardScaleType(int32(t)); break;
      case 76: ps.changeShadePlotMode(int32(t)); break;
      case 77: res = int32(t); break;
      case 78: dpi = int32(t); break;
      case 147: ps.changeStandardScaleValue(num(t)); break;
      case 148: ps.changePaperImageOriginX(num(t)); break;
      case 149: ps.changePaperImageOriginY(num(t)); break;
      case 333: ps.changeShadePlotId(ref(t)); break;
      default: break;
    }
  }
  ps.dbSetShadePlotQuality(res, dpi);
}

void Reader::readObjects() {
  m_sawObjects = true;
  Toks rec;
  bool first = true;
  for (;;) {
    if (!readRecord(rec)) throw OdError(eDxfSyntaxError, "end of file inside the OBJECTS section (expected ENDSEC)");
    std::string type = upperAscii(raw(rec[0]));
    if (type == "ENDSEC") return;
    Common c;
    OdDbObjectPtr obj = readObject(rec, c, type);
    OdDbObjectId id = add(obj, c);
    if (first && dynamic_cast<OdDbDictionary*>(obj.get())) m_rootDict = id;
    first = false;
  }
}

// ---------------------------------------------------------------------------
// After reading

static OdDbObjectId recordIn(const OdDbObjectId& tableId, const OdString& name) {
  auto* t = dynamic_cast<OdDbSymbolTable*>(objectOfId(tableId));
  return t ? t->queryRecordId(name) : OdDbObjectId();
}

void Reader::resolvePending() {
  // The block table's own index finds names; references to one block often follow one
  // another, so the last name found is kept.
  const OdString* lastName = nullptr;
  OdDbObjectId lastBlock;
  for (PendingName& p : m_pendingBlocks) {
    OdDbObjectId block;
    if (lastName && *lastName == p.name) {
      block = lastBlock;
    } else {
      block = blockByName(p.name);
      if (block.isResident() && !dynamic_cast<OdDbBlockTableRecord*>(block.stub()->object.get())) block = OdDbObjectId();
      lastName = &p.name;
      lastBlock = block;
    }
    p.block = block;
    OdDbObject* o = p.object.stub()->object.get();
    if (p.what == 0) static_cast<OdDbBlockReference*>(o)->changeBlockTableRecord(block);
    else static_cast<OdDbDimension*>(o)->changeBlockId(block);
  }
  OdDbHeaderVars& h = m_db->editHeaderVars();
  for (const auto& [which, name] : m_headerNames) {
    switch (which) {
      case 0: h.clayer = recordIn(m_tables.layer, name); break;
      case 1: h.celtype = recordIn(m_tables.linetype, name); break;
      case 2: h.textstyle = recordIn(m_tables.textStyle, name); break;
      case 3: h.dimstyle = recordIn(m_tables.dimStyle, name); break;
      default: break;
    }
  }
}

// A block that inserts itself, directly or through others, cannot be drawn.
void Reader::checkBlockCycles() {
  // Edges from each block to the blocks its references name (the pending list holds
  // every entity that names a block).
  std::unordered_map<OdDbStub*, std::vector<OdDbStub*>> edges;
  for (const PendingName& p : m_pendingBlocks) {
    OdDbObject* o = objectOfId(p.object);
    if (!o) continue;
    OdDbObjectId owner = o->queryOwnerId();
    if (owner.isResident() && p.block.isResident()) edges[owner.stub()].push_back(p.block.stub());
  }
  std::unordered_map<OdDbStub*, int> state;  // 1 on the path, 2 done
  struct Frame {
    OdDbStub* block;
    std::size_t next;
  };
  for (const auto& [start, unused] : edges) {
    if (state[start] == 2) continue;
    std::vector<Frame> stack{{start, 0}};
    state[start] = 1;
    while (!stack.empty()) {
      Frame& f = stack.back();
      auto it = edges.find(f.block);
      bool pushed = false;
      if (it != edges.end()) {
        while (f.next < it->second.size()) {
          OdDbStub* target = it->second[f.next++];
          int& st = state[target];
          if (st == 1) {
            auto* tb = dynamic_cast<OdDbBlockTableRecord*>(target->object.get());
            throw OdError(eInvalidDrawing,
                          "block '" + (tb ? tb->queryName().toUtf8() : std::string("?")) + "' references itself");
          }
          if (st == 0) {
            st = 1;
            stack.push_back({target, 0});
            pushed = true;
            break;
          }
        }
      }
      if (!pushed) {
        state[stack.back().block] = 2;
        stack.pop_back();
      }
    }
  }
}

OdDbDatabasePtr Reader::run() {
  DxfToken t;
  bool sawSection = false;
  bool sawEof = false;
  while (fetch(t)) {
    if (t.code != 0) failCode(t, "group code 0 expected, found " + std::to_string(t.code));
    std::string_view v = raw(t);
    if (v == "EOF") { sawEof = true; break; }
    if (v != "SECTION") fail(t, "SECTION or EOF expected, found '" + std::string(v.substr(0, 40)) + "'");
    DxfToken nameTok;
    if (!fetch(nameTok)) throw OdError(eDxfSyntaxError, "end of file after SECTION (expected a section name)");
    if (nameTok.code != 2) failCode(nameTok, "group code 2 (section name) expected, found " + std::to_string(nameTok.code));
    std::string name = upperAscii(raw(nameTok));
    sawSection = true;
    if (name == "HEADER") readHeader();
    else if (name == "CLASSES") readClasses();
    else if (name == "TABLES") readTables();
    else if (name == "BLOCKS") {
      m_db->setTableIds(m_tables);
      m_db->completeTables();
      syncTables();
      readBlocks();
    } else if (name == "ENTITIES") {
      m_db->setTableIds(m_tables);
      m_db->completeSpaces();
      syncTables();
      readEntities();
    } else if (name == "OBJECTS") readObjects();
    else if (name == "THUMBNAILIMAGE") readThumbnail();
    else skipSection();
  }
  if (!sawSection) throw OdError(eDxfSyntaxError, "no SECTION found: not a DXF file or an empty one");
  (void)sawEof;  // files that end after their last ENDSEC are accepted
  m_db->setTableIds(m_tables);
  if (!m_rootDict.isNull()) m_db->setNamedObjectsDictionaryId(m_rootDict);
  m_db->completeSpaces();
  syncTables();
  resolvePending();
  checkBlockCycles();
  if (m_sawShape) odDxfResolveShapeNumbers(*m_db);
  m_db->setOriginalFileType(OdDb::kDxf);
  m_db->finishLoading(m_version);
  return m_db;
}

}  // namespace

OdDbDatabasePtr odDxfReadDatabase(const std::uint8_t* data, std::size_t size, const OdString& name) {
  Reader reader(data, size, false);
  OdDbDatabasePtr db = reader.run();
  db->setFilename(name);
  return db;
}

OdDbDatabasePtr odDxfReadFile(const OdString& path) {
  OdMappedFile file;
  file.open(path);
  Reader reader(file.data(), file.size(), file.isMapped());
  OdDbDatabasePtr db = reader.run();
  db->setFilename(path);
  return db;
}
