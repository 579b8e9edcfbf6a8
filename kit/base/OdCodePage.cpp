/*
 * Maps drawing code-page ids to names, Windows numbers and iconv encodings through one table
 * indexed by the id, and converts text between those pages and UTF-16. Each conversion first tries
 * an all-ASCII shortcut. Otherwise it uses an iconv handle that is opened lazily per page and
 * direction and kept in a shared, mutex-guarded cache. Windows-1252 and undefined pages decode
 * through a built-in table instead of iconv. If iconv cannot open a page, decoding falls back to
 * that same table and encoding falls back to Latin-1 truncation. Escapes in drawing text are
 * decoded separately; the multibyte form goes through the same decoder.
 */
#include "OdCodePage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

// One row per code-page id: the name used by odCodePageName and odCodePageFromName, the encoding
// name passed to iconv_open, and the Windows number searched by odCodePageFromWindows (0 for
// none).
struct CpInfo {
  const char* name;
  const char* iconvName;
  int windows;
};

// Row order must follow OdCodePageId exactly, because every lookup indexes this array by the id.
// Several Windows numbers appear in two rows (932, 936, 949, 950, 1361), so odCodePageFromWindows
// settles those before its table search.
constexpr std::array<CpInfo, CP_CNT> kPages = {{
    {"UNDEFINED", "CP1252", 0},     {"ASCII", "CP1252", 20127},      {"ISO8859-1", "ISO-8859-1", 28591},
    {"ISO8859-2", "ISO-8859-2", 28592}, {"ISO8859-3", "ISO-8859-3", 28593}, {"ISO8859-4", "ISO-8859-4", 28594},
    {"ISO8859-5", "ISO-8859-5", 28595}, {"ISO8859-6", "ISO-8859-6", 28596}, {"ISO8859-7", "ISO-8859-7", 28597},
    {"ISO8859-8", "ISO-8859-8", 28598}, {"ISO8859-9", "ISO-8859-9", 28599}, {"DOS437", "CP437", 437},
    {"DOS850", "CP850", 850},       {"DOS852", "CP852", 852},        {"DOS855", "CP855", 855},
    {"DOS857", "CP857", 857},       {"DOS860", "CP860", 860},        {"DOS861", "CP861", 861},
    {"DOS863", "CP863", 863},       {"DOS864", "CP864", 864},        {"DOS865", "CP865", 865},
    {"DOS869", "CP869", 869},       {"DOS932", "CP932", 932},        {"MACINTOSH", "MACINTOSH", 10000},
    {"BIG5", "BIG5", 950},          {"KSC5601", "EUC-KR", 949},      {"JOHAB", "JOHAB", 1361},
    {"DOS866", "CP866", 866},       {"ANSI_1250", "CP1250", 1250},   {"ANSI_1251", "CP1251", 1251},
    {"ANSI_1252", "CP1252", 1252},  {"GB2312", "GBK", 936},          {"ANSI_1253", "CP1253", 1253},
    {"ANSI_1254", "CP1254", 1254},  {"ANSI_1255", "CP1255", 1255},   {"ANSI_1256", "CP1256", 1256},
    {"ANSI_1257", "CP1257", 1257},  {"ANSI_874", "CP874", 874},      {"ANSI_932", "CP932", 932},
    {"ANSI_936", "GBK", 936},       {"ANSI_949", "CP949", 949},      {"ANSI_950", "BIG5", 950},
    {"ANSI_1361", "JOHAB", 1361},   {"ANSI_1200", "UTF-16LE", 1200}, {"ANSI_1258", "CP1258", 1258},
}};

// Case-insensitive equality that folds only ASCII letters; other bytes must match exactly, and
// strings of different length never match.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

// One converter per code page and direction, opened on first use. The kit reads on
// one thread at a time per document, but folder thumbnails may not; guard with a mutex.
struct Converters {
  std::mutex mutex;
  // Indexed by code-page id. The value (iconv_t)-1, which iconv_open returns on failure, marks a
  // handle not opened yet, so a page whose open failed is tried again on its next use.
  iconv_t toUtf16[CP_CNT];
  iconv_t fromUtf16[CP_CNT];
  Converters() {
    for (auto& c : toUtf16) c = reinterpret_cast<iconv_t>(-1);
    for (auto& c : fromUtf16) c = reinterpret_cast<iconv_t>(-1);
  }
};
// Function-local static, built on first call, so one set of handles is shared by all callers in
// the process.
Converters& converters() {
  static Converters c;
  return c;
}

// Maps bytes below 0x80 and from 0xA0 up to the same code point (0xE9 becomes U+00E9); only the 32
// bytes from 0x80 to 0x9F are looked up in the table.
OdString decodeCp1252Fallback(std::string_view bytes) {
  static const char16_t k80[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                   0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::u16string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) out.push_back(c >= 0x80 && c < 0xA0 ? k80[c - 0x80] : char16_t(c));
  return OdString(std::move(out));
}

bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

// Negative or out-of-range ids give an empty string instead of indexing past the table.
const char* odCodePageName(OdCodePageId id) {
  if (id < 0 || id >= CP_CNT) return "";
  return kPages[id].name;
}

// After trimming, tries the table names, then two spellings of ISO 8859-1 the table lacks, then a
// Windows number with an optional CP or ANSI_ prefix. Example: " cp936\r" trims to "cp936",
// matches no name, loses "cp", parses 936 and ends as CP_ANSI_936.
OdCodePageId odCodePageFromName(std::string_view name) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '\r' || name.back() == '\t')) name.remove_suffix(1);
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  for (int i = 0; i < CP_CNT; ++i)
    if (iequals(name, kPages[i].name)) return static_cast<OdCodePageId>(i);
  if (iequals(name, "ISO8859_1") || iequals(name, "ISO-8859-1")) return CP_8859_1;
  std::string_view digits = name;
  if (digits.size() > 2 && (iequals(digits.substr(0, 2), "CP"))) digits.remove_prefix(2);
  if (digits.size() > 5 && iequals(digits.substr(0, 5), "ANSI_")) digits.remove_prefix(5);
  int n = 0;
  // At most six digits keeps n below 1,000,000, so it cannot overflow int; empty or non-digit text
  // gives CP_UNDEFINED.
  if (digits.empty() || digits.size() > 6) return CP_UNDEFINED;
  for (char c : digits) {
    if (c < '0' || c > '9') return CP_UNDEFINED;
    n = n * 10 + (c - '0');
  }
  return odCodePageFromWindows(n);
}

OdCodePageId odCodePageFromWindows(int number) {
  // Numbers shared by two table rows resolve here to the ANSI row: 949 gives CP_ANSI_949, not
  // CP_KSC5601.
  switch (number) {
    case 874: return CP_ANSI_874;
    case 932: return CP_ANSI_932;
    case 936: return CP_ANSI_936;
    case 949: return CP_ANSI_949;
    case 950: return CP_ANSI_950;
    case 1361: return CP_ANSI_1361;
    case 1200: return CP_ANSI_1200;
    default: break;
  }
  // 1250 to 1258 map by offset; the id of 1258 (44) does not follow that of 1257 (36), hence a
  // lookup array instead of arithmetic on the id.
  if (number >= 1250 && number <= 1258) {
    static const OdCodePageId k[] = {CP_ANSI_1250, CP_ANSI_1251, CP_ANSI_1252, CP_ANSI_1253, CP_ANSI_1254,
                                     CP_ANSI_1255, CP_ANSI_1256, CP_ANSI_1257, CP_ANSI_1258};
    return k[number - 1250];
  }
  // Other numbers take the first row with that Windows number, starting at 1 so that 0 never
  // yields CP_UNDEFINED; 437 gives CP_DOS437, 20127 gives CP_ASCII.
  for (int i = 1; i < CP_CNT; ++i)
    if (kPages[i].windows == number) return static_cast<OdCodePageId>(i);
  return CP_UNDEFINED;
}

bool odIsMultiByteCodePage(OdCodePageId id) {
  switch (id) {
    case CP_DOS932: case CP_BIG5: case CP_KSC5601: case CP_JOHAB: case CP_GB2312: case CP_ANSI_932:
    case CP_ANSI_936: case CP_ANSI_949: case CP_ANSI_950: case CP_ANSI_1361: case CP_ANSI_1200:
      return true;
    default:
      return false;
  }
}

OdString odDecodeCodePage(std::string_view bytes, OdCodePageId id) {
  // All-ASCII input, empty input included, maps byte for byte without the lock or iconv.
  if (isAscii(bytes)) return OdString::fromLatin1(bytes);
  // Negative, undefined, ASCII, out-of-range and 1252 ids use the built-in table and never touch
  // the converter cache.
  if (id <= CP_ASCII || id >= CP_CNT || id == CP_ANSI_1252) return decodeCp1252Fallback(bytes);
  Converters& cv = converters();
  // The lock covers the whole conversion because a shared iconv handle carries shift state between
  // calls.
  std::lock_guard<std::mutex> lock(cv.mutex);
  iconv_t& h = cv.toUtf16[id];
  if (h == reinterpret_cast<iconv_t>(-1)) {
    h = iconv_open("UTF-16LE", kPages[id].iconvName);
    if (h == reinterpret_cast<iconv_t>(-1)) return decodeCp1252Fallback(bytes);
  }
  // Clears shift state left by an earlier call on this handle.
  iconv(h, nullptr, nullptr, nullptr, nullptr);
  std::u16string out;
  // Starts with one UTF-16 unit per input byte plus 4 spare; if iconv needs more it reports E2BIG
  // below.
  out.resize(bytes.size() + 4);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* outp = reinterpret_cast<char*>(out.data());
  std::size_t outLeft = out.size() * 2;
  while (inLeft > 0) {
    std::size_t r = iconv(h, &in, &inLeft, &outp, &outLeft);
    // A result other than -1 means all remaining input was converted.
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      // The written byte count is saved across the resize, which may move the buffer, and the
      // output pointer is rebuilt from it.
      std::size_t used = out.size() * 2 - outLeft;
      out.resize(out.size() * 2);
      outp = reinterpret_cast<char*>(out.data()) + used;
      outLeft = out.size() * 2 - used;
      continue;
    }
    // Invalid or incomplete sequence: emit a replacement and skip one byte.
    if (outLeft < 2) {
      std::size_t used = out.size() * 2 - outLeft;
      out.resize(out.size() * 2 + 2);
      outp = reinterpret_cast<char*>(out.data()) + used;
      outLeft = out.size() * 2 - used;
    }
    char16_t rep = 0xFFFD;
    std::memcpy(outp, &rep, 2);
    outp += 2;
    outLeft -= 2;
    // Skipping one byte and resetting state means a stray byte yields exactly one U+FFFD and
    // conversion resumes at the following byte.
    ++in;
    --inLeft;
    iconv(h, nullptr, nullptr, nullptr, nullptr);
  }
  // outLeft counts bytes, so the written size is halved to get char16_t units.
  out.resize((out.size() * 2 - outLeft) / 2);
  return OdString(std::move(out));
}

std::string odEncodeCodePage(const OdString& text, OdCodePageId id) {
  const std::u16string& s = text.str();
  bool ascii = true;
  for (char16_t c : s)
    if (c >= 0x80) { ascii = false; break; }
  if (ascii) return std::string(s.begin(), s.end());
  // Undefined, ASCII and unknown ids encode as Windows-1252 through iconv, unlike decoding, which
  // uses the built-in table for them.
  if (id <= CP_ASCII || id >= CP_CNT) id = CP_ANSI_1252;
  Converters& cv = converters();
  std::lock_guard<std::mutex> lock(cv.mutex);
  iconv_t& h = cv.fromUtf16[id];
  if (h == reinterpret_cast<iconv_t>(-1)) {
    h = iconv_open(kPages[id].iconvName, "UTF-16LE");
    // Without a converter, units up to 0xFF become single Latin-1 bytes and anything higher
    // becomes '?'.
    if (h == reinterpret_cast<iconv_t>(-1)) {
      std::string out;
      for (char16_t c : s) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
      return out;
    }
  }
  std::string out;
  char buf[16];
  // Convert one UTF-16 unit (or surrogate pair) at a time so that an unmappable
  // character becomes '?' without losing the rest.
  for (std::size_t i = 0; i < s.size(); ++i) {
    char16_t unit[2] = {s[i], 0};
    std::size_t n = 2;
    // A high surrogate followed by another unit is converted together with it as one 4-byte input;
    // a high surrogate at the very end goes alone.
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size()) {
      unit[1] = s[++i];
      n = 4;
    }
    // For a pair, n is 4, so the pair never takes this ASCII shortcut.
    if (s[i] < 0x80 && n == 2) { out.push_back(static_cast<char>(s[i])); continue; }
    // Each character starts from the initial state, so a failure on one cannot disturb the next.
    iconv(h, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(unit);
    std::size_t inLeft = n;
    char* outp = buf;
    std::size_t outLeft = sizeof buf;
    // Any conversion error, including output larger than the 16-byte buffer, writes one '?' for
    // the whole unit or pair.
    if (iconv(h, &in, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) {
      out.push_back('?');
      continue;
    }
    // Flushes the bytes that return the converter to its initial state, so they are appended along
    // with the character's own bytes.
    iconv(h, nullptr, nullptr, &outp, &outLeft);
    out.append(buf, sizeof buf - outLeft);
  }
  return out;
}

// Value of one hex digit, either case; -1 for anything else.
static int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Returns the input unchanged when it has no backslash. Otherwise it scans once, replacing each
// well-formed escape and copying every other unit as it is, including the backslash of a malformed
// escape.
OdString odDecodeUnicodeEscapes(const OdString& text) {
  const std::u16string& s = text.str();
  if (s.find(u'\\') == std::u16string::npos) return text;
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // \U+XXXX takes 7 units; i += 6 plus the loop's ++i steps past them all. Example: \U+00B0
    // becomes the single unit 0x00B0.
    if (s[i] == u'\\' && i + 7 <= s.size() && (s[i + 1] == u'U' || s[i + 1] == u'u') &&
        s[i + 2] == u'+') {
      int v = 0;
      bool ok = true;
      for (int k = 0; ok && k < 4; ++k) {
        int h = hexValue(s[i + 3 + k]);
        if (h < 0) ok = false; else v = v * 16 + h;
      }
      if (ok) {
        out.push_back(static_cast<char16_t>(v));
        i += 6;
        continue;
      }
    }
    // \M+nXXXX takes 8 units; n picks the page from kMbcs (1 gives CP_ANSI_932, 5 gives
    // CP_ANSI_936), and the four hex digits are two bytes, high byte first. Example: \M+18140
    // decodes bytes 0x81 0x40 as CP_ANSI_932.
    if (s[i] == u'\\' && i + 8 <= s.size() && (s[i + 1] == u'M' || s[i + 1] == u'm') && s[i + 2] == u'+' &&
        s[i + 3] >= u'1' && s[i + 3] <= u'5') {
      static const OdCodePageId kMbcs[] = {CP_ANSI_932, CP_ANSI_950, CP_ANSI_949, CP_ANSI_1361, CP_ANSI_936};
      int v = 0;
      bool ok = true;
      for (int k = 0; ok && k < 4; ++k) {
        int h = hexValue(s[i + 4 + k]);
        if (h < 0) ok = false; else v = v * 16 + h;
      }
      if (ok) {
        char b[2] = {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
        // Going through odDecodeCodePage means a pair the page cannot decode turns into U+FFFD
        // units instead of failing.
        OdString d = odDecodeCodePage(std::string_view(b, 2), kMbcs[s[i + 3] - u'1']);
        out += d.str();
        i += 7;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return OdString(std::move(out));
}
