// Reading ACIS text (SAT) and binary (SAB) data into records.
#include <charconv>
#include <cstring>

#include "OdGiAcis.h"

namespace {

// begin() refuses these type names, which stops both readers at the end-of-data marker.
bool endOfData(const std::string& type) {
  return type.rfind("End-of-", 0) == 0 || type.rfind("Begin-of-", 0) == 0;
}

// Adds tokens to the record being read, within the bound.
struct Builder {
  OdGiAcisData& d;
  const OdGiAcisOptions& o;
  // One counter for the whole input. Each record start and each token counts against o.maxTokens.
  std::size_t tokens = 0;
  bool inRecord = false;

  // The counter grows even on failure, so once over the limit every later call fails and
  // d.truncated is set.
  bool room() {
    if (++tokens <= o.maxTokens) return true;
    d.truncated = true;
    return false;
  }
  // Valid only after begin() has pushed a record. add() is only called while inRecord is set.
  OdGiAcisRecord& cur() { return d.records.back(); }
  bool begin(std::string type) {
    if (endOfData(type)) return false;
    if (!room()) return false;
    d.records.push_back({std::move(type), {}});
    inRecord = true;
    return true;
  }
  bool add(OdGiAcisToken::Kind k, double v = 0, std::string w = {}) {
    if (!room()) return false;
    cur().tokens.push_back({k, v, std::move(w)});
    return true;
  }
  // Only clears the flag, and the record stays in d.records.
  void end() { inRecord = false; }
};

// A leading '+' is stripped before from_chars. The whole text must be consumed, so "1.5x" is not a
// number.
bool isNumberText(std::string_view s, double& v) {
  if (s.empty()) return false;
  if (s.front() == '+') s.remove_prefix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

OdGiAcisData odgiReadSat(const std::vector<OdAnsiString>& lines, const OdGiAcisOptions& o) {
  OdGiAcisData d;
  // Fewer than three lines cannot hold a header, so the result has no records.
  if (lines.size() < 3) return d;
  {
    double v = 0;
    std::string_view first = lines[0].str();
    std::size_t sp = first.find(' ');
    // The version is the first space-separated field, kept only if it lies in [0, 1e6). For
    // example, "700 0 1 0" gives 700, and a line without a space is read whole.
    if (isNumberText(first.substr(0, sp), v) && v >= 0 && v < 1e6) d.version = static_cast<int>(v);
  }
  // The header (versions and counts, the product, units and tolerances) takes three lines
  // as written; copies may have lost empty ones or split them. The records begin with the
  // first line that starts with a type name, or with a record index and one.
  auto startsRecord = [](std::string_view l) {
    std::size_t k = 0;
    // Accepts an index prefix such as "-12 " before the letter. A line starting with a bare digit,
    // like a header line, does not start a record.
    if (k < l.size() && l[k] == '-') {
      ++k;
      while (k < l.size() && l[k] >= '0' && l[k] <= '9') ++k;
      while (k < l.size() && l[k] == ' ') ++k;
    }
    return k < l.size() && ((l[k] >= 'a' && l[k] <= 'z') || (l[k] >= 'A' && l[k] <= 'Z'));
  };
  std::size_t first = 1;
  while (first < lines.size() && first < 8 && !startsRecord(lines[first].str())) ++first;
  if (first >= 8) first = 3;
  std::string text;
  for (std::size_t i = first; i < lines.size(); ++i) {
    text += lines[i].str();
    // Joining with a space keeps a line break a token boundary.
    text += ' ';
  }
  Builder b{d, o};
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto blank = [&](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < n) {
    while (i < n && blank(text[i])) ++i;
    if (i >= n) break;
    char c = text[i];
    // '#' ends the current record. Tokens stop before it at 438, so "$3#" still yields a pointer.
    if (c == '#') {
      ++i;
      b.end();
      continue;
    }
    if (c == '@') {  // a string: @length, one blank, the characters
      std::size_t j = i + 1;
      std::size_t len = 0;
      while (j < n && text[j] >= '0' && text[j] <= '9' && len < n) len = len * 10 + std::size_t(text[j++] - '0');
      if (j < n) ++j;
      // The length is clamped to the remaining text. "@5 hello" yields "hello". Strings outside a
      // record are skipped.
      if (len > n - j) len = n - j;
      if (b.inRecord && !b.add(OdGiAcisToken::kWord, 0, text.substr(j, len))) break;
      i = j + len;
      continue;
    }
    std::size_t j = i;
    while (j < n && !blank(text[j]) && text[j] != '#') ++j;
    std::string_view tok(text.data() + i, j - i);
    i = j;
    if (!b.inRecord) {
      double v;
      if (isNumberText(tok, v)) continue;  // the record's index, when saved with indices
      if (!b.begin(std::string(tok))) break;
      continue;
    }
    bool ok;
    double v = 0;
    // For example "$12" becomes pointer 12 and "$-1" pointer -1, which Model::target later
    // rejects. Other numbers are kNum, and anything else is a word.
    if (tok == "{") ok = b.add(OdGiAcisToken::kOpen);
    else if (tok == "}") ok = b.add(OdGiAcisToken::kClose);
    else if (tok.size() > 1 && tok[0] == '$' && isNumberText(tok.substr(1), v)) ok = b.add(OdGiAcisToken::kPtr, v);
    else if (isNumberText(tok, v)) ok = b.add(OdGiAcisToken::kNum, v);
    else ok = b.add(OdGiAcisToken::kWord, 0, std::string(tok));
    // Reading stops entirely once the token limit is hit.
    if (!ok) break;
  }
  return d;
}

namespace {

// The binary form: a tag byte before each value.
enum SabTag : std::uint8_t {
  // These are the byte values read before each value; next() decides how many bytes follow each.
  kSabChar = 2, kSabShort = 3, kSabLong = 4, kSabFloat = 5, kSabDouble = 6, kSabStr1 = 7, kSabStr2 = 8, kSabStr4 = 9,
  kSabTrue = 10, kSabFalse = 11, kSabPtr = 12, kSabName = 13, kSabNamePart = 14, kSabOpen = 15, kSabClose = 16,
  kSabEnd = 17, kSabStr4b = 18, kSabPosition = 19, kSabVector = 20, kSabEnum = 21, kSabPoint2 = 22,
};

class SabReader {
 public:
  explicit SabReader(std::span<const std::uint8_t> b) : m_b(b) {}
  // Written as a subtraction from the remaining size so that m_at + n cannot overflow. Every read
  // below is guarded by it.
  bool has(std::size_t n) const { return n <= m_b.size() - m_at; }
  std::uint8_t u8() { return m_b[m_at++]; }
  template <class T>
  T take() {
    T v;
    std::memcpy(&v, m_b.data() + m_at, sizeof v);
    m_at += sizeof v;
    return v;
  }
  std::string str(std::size_t len) {
    std::string s(reinterpret_cast<const char*>(m_b.data() + m_at), len);
    m_at += len;
    return s;
  }
  std::size_t at() const { return m_at; }
  void seek(std::size_t p) { m_at = p; }

  // One value: false at the end of the bytes or on a tag not known.
  bool next(std::uint8_t& tag, double v[3], std::string& s) {
    if (!has(1)) return false;
    tag = u8();
    switch (tag) {
      // The byte is read as signed.
      case kSabChar: if (!has(1)) return false; v[0] = static_cast<std::int8_t>(u8()); return true;
      case kSabShort: if (!has(2)) return false; v[0] = take<std::int16_t>(); return true;
      // Pointers, longs and enums are all signed 32-bit values.
      case kSabLong: case kSabPtr: case kSabEnum: if (!has(4)) return false; v[0] = take<std::int32_t>(); return true;
      case kSabFloat: if (!has(4)) return false; v[0] = take<float>(); return true;
      case kSabDouble: if (!has(8)) return false; v[0] = take<double>(); return true;
      // Length is one byte, so at most 255 characters.
      case kSabStr1: case kSabName: case kSabNamePart: {
        if (!has(1)) return false;
        std::size_t len = u8();
        if (!has(len)) return false;
        s = str(len);
        return true;
      }
      case kSabStr2: {
        if (!has(2)) return false;
        std::size_t len = take<std::uint16_t>();
        if (!has(len)) return false;
        s = str(len);
        return true;
      }
      case kSabStr4: case kSabStr4b: {
        if (!has(4)) return false;
        std::size_t len = take<std::uint32_t>();
        if (!has(len)) return false;
        s = str(len);
        return true;
      }
      case kSabPosition: case kSabVector:
        if (!has(24)) return false;
        for (int k = 0; k < 3; ++k) v[k] = take<double>();
        return true;
      case kSabPoint2:
        if (!has(16)) return false;
        for (int k = 0; k < 2; ++k) v[k] = take<double>();
        return true;
      case kSabTrue: case kSabFalse: case kSabOpen: case kSabClose: case kSabEnd: return true;
      // An unknown tag ends the caller's loop. If bytes remain, the result is marked truncated.
      default: return false;
    }
  }

 private:
  std::span<const std::uint8_t> m_b;
  std::size_t m_at = 0;
};

}  // namespace

OdGiAcisData odgiReadSab(std::span<const std::uint8_t> bytes, const OdGiAcisOptions& o) {
  OdGiAcisData d;
  // Both signatures are fifteen characters long, matching the memcmp length.
  static const char kAcis[] = "ACIS BinaryFile", kAsm[] = "ASM BinaryFile4";
  if (bytes.size() < 31 || (std::memcmp(bytes.data(), kAcis, 15) != 0 && std::memcmp(bytes.data(), kAsm, 15) != 0))
    return d;
  SabReader r(bytes);
  r.seek(15);
  // The size check above ensures bytes 15 to 18 exist.
  d.version = r.take<std::int32_t>();
  r.seek(31);
  // The header's product, version and date texts, then its units and two tolerances.
  std::uint8_t tag;
  double v[3];
  std::string s;
  for (int k = 0; k < 6; ++k)
    if (!r.next(tag, v, s)) {
      // A header too short for its six values gives no records, marked truncated.
      d.truncated = true;
      return d;
    }
  Builder b{d, o};
  // Persists across iterations, because name parts arrive as separate values.
  std::string name;
  while (r.next(tag, v, s)) {
    if (!b.inRecord) {
      // The type name: parts joined by '-', the last one with its own tag.
      if (tag == kSabNamePart) {
        // For example, a part "ellipse" followed by a name "curve" gives the type "ellipse-curve".
        name += s;
        name += '-';
        continue;
      }
      if (tag != kSabName) continue;  // a record's index, when saved with indices
      name += s;
      // A refusal, either an end marker or the token limit, ends reading.
      if (!b.begin(std::move(name))) return d;
      name.clear();
      continue;
    }
    bool ok = true;
    switch (tag) {
      case kSabEnd: b.end(); break;
      case kSabOpen: ok = b.add(OdGiAcisToken::kOpen); break;
      case kSabClose: ok = b.add(OdGiAcisToken::kClose); break;
      case kSabPtr: ok = b.add(OdGiAcisToken::kPtr, v[0]); break;
      // T and F are the words isSense reads as reversed and forward.
      case kSabTrue: ok = b.add(OdGiAcisToken::kWord, 0, "T"); break;
      case kSabFalse: ok = b.add(OdGiAcisToken::kWord, 0, "F"); break;
      case kSabStr1: case kSabStr2: case kSabStr4: case kSabStr4b: case kSabName:
        ok = b.add(OdGiAcisToken::kWord, 0, std::move(s));
        break;
      // Inside a record a name part keeps its trailing '-', as in the type names.
      case kSabNamePart: ok = b.add(OdGiAcisToken::kWord, 0, s + '-'); break;
      case kSabPosition: case kSabVector:
        ok = b.add(OdGiAcisToken::kNum, v[0]) && b.add(OdGiAcisToken::kNum, v[1]) && b.add(OdGiAcisToken::kNum, v[2]);
        break;
      case kSabPoint2: ok = b.add(OdGiAcisToken::kNum, v[0]) && b.add(OdGiAcisToken::kNum, v[1]); break;
      // Chars, shorts, longs, enums, floats and doubles each become one number.
      default: ok = b.add(OdGiAcisToken::kNum, v[0]); break;
    }
    if (!ok) return d;
  }
  // Stopping on an unknown or incomplete value with bytes left marks the data truncated. Ending at
  // an end marker returns earlier without this flag.
  if (r.at() < bytes.size()) d.truncated = true;
  return d;
}
