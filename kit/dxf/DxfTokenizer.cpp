/*
 * Splits DXF bytes into group-code/value pairs without copying them. The constructor decides
 * between the binary and text forms once: a matching 22-byte sentinel means binary, and otherwise
 * a UTF-8 byte-order mark is skipped. After that, next sends every call to the text or binary
 * reader. String values are views into the caller's buffer, so the buffer must outlive every
 * token. Malformed input raises OdError through syntax, with the line number or byte offset taken
 * from where.
 */
#include "DxfTokenizer.h"

#include <charconv>
#include <cstring>

#include "OdError.h"

namespace {
const char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";  // followed by a NUL: 22 bytes

[[noreturn]] void syntax(const std::string& where, const std::string& what) {
  throw OdError(eDxfSyntaxError, where + ": " + what);
}

std::string printable(std::string_view s) {
  std::string out;
  // Control characters and DEL become '?', and the text is cut to 40 characters. A 50-character
  // value therefore shows its first 40 characters followed by "...", which keeps each error
  // message on one line.
  for (char c : s.substr(0, 40)) out += (static_cast<unsigned char>(c) < 32 || c == 127) ? '?' : c;
  if (s.size() > 40) out += "...";
  return out;
}
}  // namespace

// Any code not in these ranges is read as a NUL-terminated string. That includes negative codes,
// 0–9, 999 and 1000–1003. For example, 1070 gives a 2-byte integer and 1071 gives a 4-byte one.
DxfBinType dxfBinaryType(int c) {
  if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) || (c >= 460 && c <= 469) ||
      (c >= 1010 && c <= 1059))
    return DxfBinType::kDouble;
  if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 289) || (c >= 370 && c <= 389) ||
      (c >= 400 && c <= 409) || (c >= 1060 && c <= 1070))
    return DxfBinType::kInt16;
  if ((c >= 90 && c <= 99) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459) || c == 1071) return DxfBinType::kInt32;
  if (c >= 160 && c <= 169) return DxfBinType::kInt64;
  if (c >= 290 && c <= 299) return DxfBinType::kBool;
  if ((c >= 310 && c <= 319) || c == 1004) return DxfBinType::kChunk;
  return DxfBinType::kString;
}

DxfTokenizer::DxfTokenizer(const std::uint8_t* data, std::size_t size)
    : m_p(reinterpret_cast<const char*>(data)), m_end(reinterpret_cast<const char*>(data) + size), m_begin(m_p) {
  // m_begin stays at the start of the data, so binary offsets count the sentinel's 22 bytes.
  if (size >= 22 && std::memcmp(data, kSentinel, 22) == 0) {
    m_binary = true;
    m_p += 22;
    // Group code 0 of the first "SECTION": two zero bytes with 2-byte codes, one before R14.
    m_shortCodes = size >= 24 && data[22] == 0 && data[23] != 0;
  } else if (size >= 3 && static_cast<unsigned char>(m_p[0]) == 0xEF && static_cast<unsigned char>(m_p[1]) == 0xBB &&
             static_cast<unsigned char>(m_p[2]) == 0xBF) {
    // Skipping the mark leaves m_line at 1, so line numbers still match the file.
    m_p += 3;
  }
}

std::string DxfTokenizer::where(std::size_t w) const {
  return (m_binary ? "offset " : "line ") + std::to_string(w);
}

bool DxfTokenizer::next(DxfToken& tok) { return m_binary ? nextBinary(tok) : nextText(tok); }

bool DxfTokenizer::nextText(DxfToken& tok) {
  // Skip blank lines between pairs (some writers end files with them).
  for (;;) {
    if (m_p >= m_end) return false;
    const char* q = m_p;
    while (q < m_end && (*q == ' ' || *q == '\t' || *q == '\r')) ++q;
    if (q < m_end && *q == '\n') {
      m_p = q + 1;
      ++m_line;
      continue;
    }
    // A file that ends in blanks with no final newline ends cleanly here rather than with an
    // error.
    if (q >= m_end) return false;
    break;
  }
  // This is the line of the group code; both reading paths below then advance m_line twice per
  // pair.
  tok.where = m_line;
  // The common case: blanks, a short number, blanks, the end of the line.
  {
    const char* q = m_p;
    while (q < m_end && *q == ' ') ++q;
    bool neg = q < m_end && *q == '-';
    if (neg) ++q;
    const char* digits = q;
    int code = 0;
    while (q < m_end && *q >= '0' && *q <= '9' && q - digits < 6) code = code * 10 + (*q++ - '0');
    if (q > digits) {
      while (q < m_end && (*q == ' ' || *q == '\r')) ++q;
      if (q < m_end && *q == '\n') {
        m_p = q + 1;
        ++m_line;
        // Only one trailing CR is dropped. Other blanks are kept because they can belong to a
        // string value.
        const char* vnl = static_cast<const char*>(std::memchr(m_p, '\n', m_end - m_p));
        const char* ve = vnl ? vnl : m_end;
        if (ve > m_p && ve[-1] == '\r') --ve;
        tok.code = neg ? -code : code;
        tok.kind = DxfToken::kText;
        tok.text = std::string_view(m_p, ve - m_p);
        // The last value may have no newline after it.
        m_p = vnl ? vnl + 1 : m_end;
        ++m_line;
        return true;
      }
    }
  }
  const char* nl = static_cast<const char*>(std::memchr(m_p, '\n', m_end - m_p));
  const char* lineEnd = nl ? nl : m_end;
  const char* a = m_p;
  const char* b = lineEnd;
  while (a < b && (*a == ' ' || *a == '\t')) ++a;
  while (b > a && (b[-1] == '\r' || b[-1] == ' ' || b[-1] == '\t')) --b;
  int code = 0;
  // from_chars accepts a leading '-' but not '+'. A number outside int's range sets ec, so it is
  // reported as a bad group code.
  auto [ptr, ec] = std::from_chars(a, b, code);
  if (ec != std::errc() || ptr != b || a == b)
    syntax(where(m_line), "group code expected, found '" + printable(std::string_view(a, b - a)) + "'");
  if (!nl) syntax(where(m_line), "value expected after group code " + std::to_string(code) + ", found end of file");
  m_p = nl + 1;
  ++m_line;
  if (m_p > m_end) syntax(where(m_line), "value expected");
  const char* vnl = static_cast<const char*>(std::memchr(m_p, '\n', m_end - m_p));
  const char* vEnd = vnl ? vnl : m_end;
  const char* ve = vEnd;
  if (ve > m_p && ve[-1] == '\r') --ve;
  tok.code = code;
  tok.kind = DxfToken::kText;
  tok.text = std::string_view(m_p, ve - m_p);
  m_p = vnl ? vnl + 1 : m_end;
  ++m_line;
  return true;
}

bool DxfTokenizer::nextBinary(DxfToken& tok) {
  if (m_p >= m_end) return false;
  // The offset is counted from the start of the buffer, including the sentinel.
  tok.where = static_cast<std::size_t>(m_p - m_begin);
  auto need = [&](std::size_t n, const char* what) {
    if (static_cast<std::size_t>(m_end - m_p) < n)
      syntax(where(static_cast<std::size_t>(m_p - m_begin)), std::string(what) + " expected, found end of file");
  };
  // An integer as wide as v's type, in the host's (little-endian) order.
  auto takeInt = [&](auto v, const char* what) {
    need(sizeof v, what);
    std::memcpy(&v, m_p, sizeof v);
    tok.kind = DxfToken::kInt;
    // The value is sign-extended from v's width, so an int16 stored as FF FF gives -1.
    tok.i = v;
    m_p += sizeof v;
  };
  int code;
  if (m_shortCodes) {
    need(1, "group code");
    // A byte of 255 escapes to a 2-byte little-endian code that follows it. For example, FF E8 03
    // reads as code 1000.
    code = static_cast<unsigned char>(*m_p++);
    if (code == 255) {
      need(2, "extended group code");
      code = static_cast<unsigned char>(m_p[0]) | (static_cast<unsigned char>(m_p[1]) << 8);
      m_p += 2;
    }
  } else {
    need(2, "group code");
    // Codes are read signed, so the bytes FF FF give code -1.
    code = static_cast<std::int16_t>(static_cast<unsigned char>(m_p[0]) | (static_cast<unsigned char>(m_p[1]) << 8));
    m_p += 2;
  }
  tok.code = code;
  switch (dxfBinaryType(code)) {
    case DxfBinType::kString: {
      const char* z = static_cast<const char*>(std::memchr(m_p, 0, m_end - m_p));
      if (!z) syntax(where(tok.where), "string for group code " + std::to_string(code) + " runs to the end of the file");
      tok.kind = DxfToken::kText;
      tok.text = std::string_view(m_p, z - m_p);
      m_p = z + 1;
      break;
    }
    case DxfBinType::kDouble:
      need(8, "8-byte number");
      tok.kind = DxfToken::kDouble;
      std::memcpy(&tok.d, m_p, 8);  // little-endian hosts
      m_p += 8;
      break;
    case DxfBinType::kInt16: takeInt(std::int16_t{}, "2-byte integer"); break;
    case DxfBinType::kInt32: takeInt(std::int32_t{}, "4-byte integer"); break;
    case DxfBinType::kInt64: takeInt(std::int64_t{}, "8-byte integer"); break;
    case DxfBinType::kBool:
      need(1, "flag byte");
      tok.kind = DxfToken::kInt;
      // The byte is kept as it is, not reduced to 0 or 1.
      tok.i = static_cast<unsigned char>(*m_p++);
      break;
    case DxfBinType::kChunk: {
      need(1, "chunk length");
      // The length is one unsigned byte, so a single chunk carries at most 255 bytes.
      std::size_t n = static_cast<unsigned char>(*m_p++);
      need(n, "chunk data");
      tok.kind = DxfToken::kBinary;
      tok.text = std::string_view(m_p, n);
      m_p += n;
      break;
    }
  }
  return true;
}
