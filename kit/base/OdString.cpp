/*
 * Implements OdString's conversions and text operations over its UTF-16 buffer. UTF-8 input is
 * decoded by appendUtf8, and toUtf8 encodes through appendCodePoint, with surrogate pairs carrying
 * code points above U+FFFF. Case-insensitive comparison, hashing and upper/lower casing all use
 * the two folding functions below, so iCompare and iHash agree. format renders printf-style output
 * into bytes with vformat, then decodes them as UTF-8.
 */
#include "OdString.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>

namespace {

// Decodes UTF-8; malformed sequences become U+FFFD so that no input can fail.
void appendUtf8(std::u16string& out, std::string_view in) {
  // Each lead byte sets how many continuation bytes follow and keeps its payload bits, and every
  // continuation byte adds 6 more bits.
  std::size_t i = 0, n = in.size();
  out.reserve(out.size() + n);
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
    else { out.push_back(0xFFFD); ++i; continue; }
    // The last continuation byte, at i + extra, must lie inside the input. On failure only one
    // byte is consumed, so the bytes after it are decoded again on their own.
    bool ok = i + extra < n;
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(in[i + k]);
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) { out.push_back(0xFFFD); ++i; continue; }
    i += extra + 1;
    // Code points above U+FFFF become a surrogate pair. For example, U+1F600 minus 0x10000 is
    // 0xF600, which gives 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
}

// Writes one code point as 1 to 4 UTF-8 bytes, chosen by its size. For example, U+00E9 becomes
// 0xC3 0xA9. toUtf8 never passes a value above 0x10FFFF.
void appendCodePoint(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Folds lowercase ASCII, Latin-1 (except the division sign), Greek (the final sigma stays as it
// is) and basic Cyrillic to uppercase. The Cyrillic block 0x450-0x45F maps down 80 to 0x400-0x40F.
// Any other unit is returned unchanged.
char16_t foldUpper(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;  // Latin-1 letters
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;  // Greek
  if (c >= 0x430 && c <= 0x44F) return c - 32;  // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

// The inverse mapping of foldUpper over the same ranges, skipping the multiplication sign and
// 0x3A2.
char16_t foldLower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

// ap is spent by the first vsnprintf, so the copy ap2 serves the second pass. For example, 600
// output bytes overflow the 512-byte buffer, so a string of 601 bytes is filled and then cut to
// 600 to drop the terminator. A formatting error gives an empty string.
std::string vformat(const char* fmt, va_list ap) {
  va_list ap2;
  va_copy(ap2, ap);
  char buf[512];
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  if (n < 0) { va_end(ap2); return {}; }
  if (static_cast<std::size_t>(n) < sizeof buf) { va_end(ap2); return std::string(buf, n); }
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), fmt, ap2);
  va_end(ap2);
  big.resize(n);
  return big;
}

}  // namespace

OdString::OdString(const char* utf8) {
  if (utf8) appendUtf8(m_s, utf8);
}

OdString::OdString(const std::string& utf8) { appendUtf8(m_s, utf8); }

OdString OdString::fromUtf8(std::string_view utf8) {
  OdString r;
  appendUtf8(r.m_s, utf8);
  return r;
}

OdString OdString::fromLatin1(std::string_view bytes) {
  OdString r;
  r.m_s.reserve(bytes.size());
  // The cast through unsigned char maps byte 0xE9 to U+00E9 rather than to a sign-extended value.
  for (char c : bytes) r.m_s.push_back(static_cast<unsigned char>(c));
  return r;
}

std::string OdString::toUtf8() const {
  std::string out;
  out.reserve(m_s.size());
  for (std::size_t i = 0; i < m_s.size(); ++i) {
    char32_t c = m_s[i];
    // A high surrogate followed by a low one is combined. For example, D83D DE00 gives 0x10000 +
    // (0x3D<<10) + 0x200 = 0x1F600. An unpaired surrogate is written as U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < m_s.size() && m_s[i + 1] >= 0xDC00 && m_s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (m_s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    appendCodePoint(out, c);
  }
  return out;
}

// Folded code units are compared by numeric value, not by locale. When one string is a prefix of
// the other, the shorter string sorts first. For example, "abc" against "ABD" gives -1.
int OdString::iCompare(const OdString& o) const noexcept {
  std::size_t n = std::min(m_s.size(), o.m_s.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t a = foldUpper(m_s[i]), b = foldUpper(o.m_s[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (m_s.size() == o.m_s.size()) return 0;
  return m_s.size() < o.m_s.size() ? -1 : 1;
}

std::size_t OdString::iHash() const noexcept {
  // Each folded unit is hashed as two bytes, low byte first. The final shift mixes high bits into
  // the low bits, which survive when size_t is narrower than 64 bits.
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the folded code units
  for (char16_t c : m_s) {
    char16_t f = foldUpper(c);
    h = (h ^ (f & 0xFF)) * 1099511628211ull;
    h = (h ^ (f >> 8)) * 1099511628211ull;
  }
  return static_cast<std::size_t>(h ^ (h >> 29));
}

OdString& OdString::makeUpper() {
  for (auto& c : m_s) c = foldUpper(c);
  return *this;
}

OdString& OdString::makeLower() {
  for (auto& c : m_s) c = foldLower(c);
  return *this;
}

OdString OdString::mid(std::size_t start, std::size_t count) const {
  // A start past the end gives an empty string instead of the exception substr would throw. substr
  // itself clamps count.
  if (start >= m_s.size()) return {};
  return OdString(m_s.substr(start, count));
}

OdString OdString::right(std::size_t count) const {
  if (count >= m_s.size()) return *this;
  return OdString(m_s.substr(m_s.size() - count));
}

int OdString::replace(char16_t from, char16_t to) {
  int n = 0;
  for (auto& c : m_s)
    if (c == from) { c = to; ++n; }
  return n;
}

int OdString::replace(const OdString& from, const OdString& to) {
  // An empty pattern would match at every position, so it replaces nothing.
  if (from.isEmpty()) return 0;
  int n = 0;
  std::size_t pos = 0;
  while ((pos = m_s.find(from.m_s, pos)) != npos) {
    m_s.replace(pos, from.m_s.size(), to.m_s);
    // Scanning resumes after the inserted text, so it is never rescanned. For example, "a" to "aa"
    // in "aa" gives "aaaa" with a count of 2.
    pos += to.m_s.size();
    ++n;
  }
  return n;
}

// Only space, tab, CR, LF and the ideographic space U+3000 count as white space.
static bool isSpace16(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000; }

OdString& OdString::trimLeft() {
  std::size_t i = 0;
  while (i < m_s.size() && isSpace16(m_s[i])) ++i;
  m_s.erase(0, i);
  return *this;
}

OdString& OdString::trimRight() {
  std::size_t n = m_s.size();
  while (n > 0 && isSpace16(m_s[n - 1])) --n;
  m_s.resize(n);
  return *this;
}

OdString OdString::format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  return fromUtf8(s);
}
