/*
 * Turns a DXF token stream into a database. readRecord groups tokens from one code 0 to the next,
 * and the value helpers num, integer, decode, handle and bytes convert single tokens, calling fail
 * on malformed input. run walks the sections in file order and dispatches to the section readers;
 * the version and code page read from HEADER decide how later strings decode. After the last
 * section, run completes tables and spaces, resolves pending block and header names, and cuts
 * block insertion loops. It then attaches a report of repaired values and skipped references.
 */
#include "DxfReader.h"

#include "DxfReaderImpl.h"

namespace dxfread {

// ---------------------------------------------------------------------------
// Values

namespace {
// Strips spaces and tabs at both ends and one leading '+', which std::from_chars does not accept.
std::string_view trimmedNumber(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  return s;
}

}  // namespace

// A real number that can not be had as one: "nan", "inf", or a number past the range
// (other writers put the largest number a little rounded up, 1.797693134862316E+308, for
// "none"). The group is left out, as if the file had not given it; a number too small to
// hold is zero.
bool Reader::dropBadNumber(DxfToken& t) {
  // Only groups stored as doubles are checked. True means the caller drops the pair, and each drop
  // is counted in m_valuesRepaired; a binary double is dropped only when it is not finite.
  if (dxfBinaryType(t.code) != DxfBinType::kDouble) return false;
  if (t.kind == DxfToken::kDouble) {
    if (std::isfinite(t.d)) return false;
    ++m_valuesRepaired;
    return true;
  }
  if (t.kind != DxfToken::kText) return false;
  // Only a word or a long exponent can be out of range; other numbers are left to num().
  bool suspect = t.text.size() > 300;
  for (std::size_t i = 0; i < t.text.size() && !suspect; ++i) {
    char c = t.text[i];
    if (c == 'e' || c == 'E') {
      std::size_t j = i + 1;
      if (j < t.text.size() && (t.text[j] == '+' || t.text[j] == '-')) ++j;
      std::size_t digits = 0;
      while (j + digits < t.text.size() && t.text[j + digits] >= '0' && t.text[j + digits] <= '9') ++digits;
      suspect = digits >= 3;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      suspect = true;
    }
  }
  if (!suspect) return false;
  std::string_view s = trimmedNumber(t.text);
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (p != s.data() + s.size() || s.empty()) return false;  // not a number at all: num() says so
  if (ec == std::errc() && std::isfinite(v)) return false;
  // An out-of-range result with a negative exponent, such as 1e-400, is rewritten as a binary zero
  // and kept. A positive overflow or a parsed nan is dropped.
  if (ec == std::errc::result_out_of_range) {
    std::size_t e = s.find_first_of("eE");
    if (e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-') {
      t.kind = DxfToken::kDouble;
      t.d = 0;
      return false;
    }
  }
  ++m_valuesRepaired;
  return true;
}

// Converts any token to a finite double. Binary doubles must be finite, integers are widened, and
// text must parse completely after trimming, so "12.5abc" or an empty value fails.
double Reader::num(const DxfToken& t) const {
  if (t.kind == DxfToken::kDouble) {
    if (!std::isfinite(t.d)) fail(t, "finite number expected for group code " + std::to_string(t.code));
    return t.d;
  }
  if (t.kind == DxfToken::kInt) return static_cast<double>(t.i);
  std::string_view s = trimmedNumber(t.text);
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty() || !std::isfinite(v))
    fail(t, "number expected for group code " + std::to_string(t.code) + ", found '" + std::string(t.text.substr(0, 40)) + "'");
  return v;
}

// Converts any token to a 64-bit integer. Doubles and text reals are truncated toward zero, and
// magnitudes above 9e18 fail, which keeps the cast inside the int64 range.
std::int64_t Reader::integer(const DxfToken& t) const {
  if (t.kind == DxfToken::kInt) return t.i;
  if (t.kind == DxfToken::kDouble) {
    if (!std::isfinite(t.d) || std::fabs(t.d) > 9e18) fail(t, "integer out of range");
    return static_cast<std::int64_t>(t.d);
  }
  std::string_view s = trimmedNumber(t.text);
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
  // Through num(), "3.0" gives 3 and "-2.7" gives -2, while text that is no number at all fails
  // inside num().
  if (std::fabs(d) > 9e18) fail(t, "integer out of range");
  return static_cast<std::int64_t>(d);
}

// Text with only bytes below 0x80 is read as Latin-1. Otherwise it is read as UTF-8 when
// readHeader set m_utf8, or else with the code page m_cp. \U+ and \M+ escapes are expanded only
// when one appears in the raw text.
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
    // The string is compacted in place, since out never passes i. "^J" (0x4A) becomes 0x4A - 0x40
    // = 0x0A, and a caret before anything outside 0x40 to 0x5F, or at the end, stays as it is.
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

// Trims spaces; an empty value is a null handle, and anything else must be accepted by
// OdDbHandle::fromAscii or fail is called.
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

// Binary tokens are copied as they are. Text loses its trailing spaces and must then hold an even
// count of hex digits, two per byte, so "0aFF" gives 0x0A, 0xFF.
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
  // A record is a code 0 token plus every token up to the next code 0, which is pushed back with
  // unget for the next call. The result is false only when not even a first token was left.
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

// Converts extended data from index i on. 1010 to 1019 start a point from x, and a later code 10
// or 20 above it sets y or z, so 1011, 1021 and 1031 build one point; a y or z with no matching
// point is dropped.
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

// Maps a token to a result buffer by the value kind of its code; point codes become single
// doubles, one per axis.
OdResBuf Reader::resBufOf(const DxfToken& t) {
  OdResBuf::Kind k = OdResBuf::kindOfDxfCode(t.code);
  if (k == OdResBuf::kDouble || k == OdResBuf::kPoint) return OdResBuf::makeDouble(t.code, num(t));
  if (k == OdResBuf::kInt) return OdResBuf::makeInt(t.code, integer(t));
  if (k == OdResBuf::kHandle) return OdResBuf::makeObjectId(t.code, ref(t));
  if (k == OdResBuf::kBinary) return OdResBuf::makeBinary(t.code, bytes(t));
  return OdResBuf::makeString(t.code, str(t));
}

// i must point at a 102 group, and a value not starting with "{" returns i unchanged. Otherwise
// the pairs up to the closing 102 are read: 330 is collected as reactors and 360 as the extension
// dictionary, but only inside those two named groups. The closing index is returned, or rec.size()
// when there is none.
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

// Index 0, the record type, is skipped. takeCommon claims the shared pairs, everything else goes
// to body in order, and sawSubclass tells takeCommon whether a 100 marker has already passed.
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

// Applies the owner, extended data, reactors and extension dictionary, moving them out of c. It
// then adds the object under the file's handle unless that handle already names a resident object.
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
  // Collects each variable's tokens under its upper-cased code 9 name until ENDSEC. Any other code
  // 0 fails, and values before the first name are ignored.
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
  // Strings are UTF-8 only for versions of exactly six characters that compare at or above AC1021,
  // so AC1018 gives false and AC1024 gives true.
  m_utf8 = m_version >= "AC1021" && m_version.size() == 6;
  applyHeader(vars);
}

void Reader::applyHeader(const std::vector<std::pair<std::string, Toks>>& vars) {
  // Converts each variable's tokens to result buffers, sets the known variables on the header, and
  // stores every variable, known or not, in extraVars.
  OdDbHeaderVars& h = m_db->editHeaderVars();
  for (const auto& [name, toks] : vars) {
    if (toks.empty()) continue;
    // Every variable is kept as read.
    OdResBufArray values;
    int ptBase = -1;
    for (const DxfToken& t : toks) {
      OdResBuf::Kind k = OdResBuf::kindOfDxfCode(t.code);
      if (k == OdResBuf::kPoint) {
        // Codes 10, 20 and 30 give axes 0, 1 and 2 with base 10, so one point is built from them.
        // A new point starts at an x, at a change of base, or at the first value.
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
    // values is never empty here, because toks is not and the first token always adds an entry.
    const OdResBuf& v0 = values.front();
    auto pt3 = [&] { return v0.getPoint3d(); };
    auto pt2 = [&] { return v0.getPoint3d().convert2d(); };
    auto dbl = [&] { return v0.kind() == OdResBuf::kInt ? double(v0.getInt()) : v0.getDouble(); };
    // in() truncates a real, so 2.9 gives 2, and dbl() widens an integer.
    auto in = [&] { return v0.kind() == OdResBuf::kDouble ? int(v0.getDouble()) : int(v0.getInt()); };
    // The current layer, linetype, text style and dimension style are kept as names in
    // m_headerNames, since their tables are read later; resolvePending turns them into ids.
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
  // Maps each class record's code 1 name to its code 2 name. A later record with the same name
  // replaces the earlier one, and a record without a 1 is ignored.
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

// Appends the bytes of every 310 pair to the database's thumbnail in order. Other pairs are
// ignored, and any code 0 other than ENDSEC fails.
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

// Discards tokens until a code 0 ENDSEC text; reaching end of file first throws.
void Reader::skipSection() {
  DxfToken t;
  for (;;) {
    if (!fetch(t)) throw OdError(eDxfSyntaxError, "end of file inside a section (expected ENDSEC)");
    if (t.code == 0 && t.kind == DxfToken::kText && t.text == "ENDSEC") return;
  }
}

// ---------------------------------------------------------------------------
// Names

OdDbObjectId Reader::recordByName(OdDbObjectId tableId, NameCache& cache, std::string_view rawName) {
  // The cache is keyed by the raw, undecoded name. Only found ids are stored, so a miss is looked
  // up in the table again next time.
  auto it = cache.find(rawName);
  if (it != cache.end()) return it->second;
  std::string key(rawName);
  OdDbObjectId id;
  // A table that is not resident, or is not a symbol table, gives a null id.
  if (tableId.isResident())
    if (auto* t = dynamic_cast<OdDbSymbolTable*>(tableId.stub()->object.get())) id = t->queryRecordId(decode(rawName));
  if (!id.isNull()) cache.emplace(std::move(key), id);
  return id;
}

OdDbObjectId Reader::layerByName(std::string_view rawName) {
  // An empty layer name means layer 0.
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
  // The result is null when there is no block table; the old $MODEL_SPACE and $PAPER_SPACE names
  // match in any case.
  if (!m_tables.block.isResident()) return {};
  OdString n = name;
  // Old names of the two spaces.
  if (n.iEquals(u"$MODEL_SPACE")) n = u"*Model_Space";
  else if (n.iEquals(u"$PAPER_SPACE")) n = u"*Paper_Space";
  return static_cast<OdDbSymbolTable*>(m_tables.block.stub()->object.get())->queryRecordId(n);
}

// ---------------------------------------------------------------------------
// After reading

static OdDbObjectId recordIn(const OdDbObjectId& tableId, const OdString& name) {
  auto* t = dynamic_cast<OdDbSymbolTable*>(objectOfId(tableId));
  return t ? t->queryRecordId(name) : OdDbObjectId();
}

// Sets the block of each pending reference from its name, leaving a hit that is not a block table
// record as null. It then turns the header's saved names into record ids, which are null when a
// name is absent.
void Reader::resolvePending() {
  // The block table's own index finds names; references to one block often follow one
  // another, so the last name found is kept.
  const OdString* lastName = nullptr;
  OdDbObjectId lastBlock;
  for (PendingName& p : m_pendingBlocks) {
    OdDbObjectId block;
    // lastName points into the previous entry, so only runs of equal names skip the lookup.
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
    // A what of 0 marks a block reference, and any other value a dimension.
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

// A block that inserts itself, directly or through others, cannot be drawn: the reference
// that closes such a loop is left out (erased), and the rest of the drawing stays.
void Reader::checkBlockCycles() {
  // Edges from each block to the blocks its references name (the pending list holds
  // every entity that names a block), with the naming entity.
  struct Edge {
    OdDbStub* block;
    OdDbObject* by;
  };
  // Keyed by the owner block of each naming entity; entities whose owner or block did not resolve
  // add no edge.
  std::unordered_map<OdDbStub*, std::vector<Edge>> edges;
  // The walk starts from the spaces, so that a loop is cut where it leaves what they draw.
  std::vector<OdDbStub*> starts;
  for (const OdDbObjectId& id : {m_db->queryModelSpaceId(), m_db->queryPaperSpaceId()})
    if (id.isResident()) starts.push_back(id.stub());
  for (const PendingName& p : m_pendingBlocks) {
    OdDbObject* o = objectOfId(p.object);
    if (!o) continue;
    OdDbObjectId owner = o->queryOwnerId();
    if (!owner.isResident() || !p.block.isResident()) continue;
    auto& out = edges[owner.stub()];
    // Each owning block is also a start, in order of first appearance, so blocks that no space
    // reaches are walked too.
    if (out.empty()) starts.push_back(owner.stub());
    out.push_back({p.block.stub(), o});
  }
  std::unordered_map<OdDbStub*, int> state;  // 1 on the path, 2 done
  struct Frame {
    OdDbStub* block;
    std::size_t next;
  };
  // Iterative depth-first walk with states 0 unseen, 1 on the current path and 2 finished. For
  // example, if A inserts B and B inserts A, starting at A the walk reaches B and finds A on the
  // path, so B's reference to A is erased and counted once.
  for (OdDbStub* start : starts) {
    if (state[start] == 2) continue;
    std::vector<Frame> stack{{start, 0}};
    state[start] = 1;
    while (!stack.empty()) {
      Frame& f = stack.back();
      auto it = edges.find(f.block);
      bool pushed = false;
      if (it != edges.end()) {
        // f.next is advanced before a child is pushed, so on return the walk goes on with the next
        // edge; f is not used after push_back.
        while (f.next < it->second.size()) {
          const Edge& e = it->second[f.next++];
          int& st = state[e.block];
          if (st == 1) {
            if (!e.by->isErased()) {
              e.by->dbSetErased(true);
              ++m_referencesSkipped;
            }
            continue;
          }
          // A finished block (state 2) is skipped, since its loops were cut when it was walked.
          if (st == 0) {
            st = 1;
            stack.push_back({e.block, 0});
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

// Reads sections in file order until EOF or the end of input. Each top-level token must be a code
// 0 SECTION or EOF followed by a code 2 name, and an unknown section is skipped.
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
      // Before blocks, the database gets the table ids and fills in any missing tables; before
      // entities, it does the same for the spaces. syncTables runs first in both cases, so lookups
      // in those sections find them.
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
  // resolvePending must come before checkBlockCycles, which walks the p.block ids it sets.
  resolvePending();
  checkBlockCycles();
  if (m_sawShape) odDxfResolveShapeNumbers(*m_db);
  m_db->setOriginalFileType(OdDb::kDxf);
  m_db->finishLoading(m_version);
  OdDbReadReport report;
  report.valuesRepaired = m_valuesRepaired;
  report.referencesSkipped = m_referencesSkipped;
  m_db->setReadReport(report);
  return m_db;
}

}  // namespace dxfread

using dxfread::Reader;

// Reads from a caller-owned buffer, which must stay valid through run(); name only becomes the
// database's file name.
OdDbDatabasePtr odDxfReadDatabase(const std::uint8_t* data, std::size_t size, const OdString& name) {
  Reader reader(data, size, false);
  OdDbDatabasePtr db = reader.run();
  db->setFilename(name);
  return db;
}

// The mapped file stays open for the whole read, because the reader works on its data.
OdDbDatabasePtr odDxfReadFile(const OdString& path) {
  OdMappedFile file;
  file.open(path);
  Reader reader(file.data(), file.size(), file.isMapped());
  OdDbDatabasePtr db = reader.run();
  db->setFilename(path);
  return db;
}
