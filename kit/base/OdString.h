/*
 * Declares the kit's two string types. OdString stores UTF-16 code units, takes 8-bit input as
 * UTF-8, and offers case-folding comparison, searching, slicing and formatting. OdAnsiString is a
 * thin wrapper over a std::string of bytes and does no encoding conversion. OdStringLessNoCase and
 * iHash give case-insensitive keys for ordered and hashed containers. The std::hash specialisation
 * matches operator==, which is case-sensitive.
 */
#pragma once
// The kit's strings: OdString holds UTF-16 text, OdAnsiString 8-bit bytes.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class OdString {
 public:
  // Equal to std::u16string::npos, so results from find can be tested against either.
  static constexpr std::size_t npos = std::u16string::npos;

  OdString() = default;
  // A null pointer gives an empty string.
  OdString(const char16_t* s) : m_s(s ? s : u"") {}
  OdString(const char16_t* s, std::size_t n) : m_s(s, n) {}
  OdString(std::u16string s) : m_s(std::move(s)) {}
  OdString(std::u16string_view s) : m_s(s) {}
  // 8-bit text is taken as UTF-8 (plain ASCII being the common case).
  OdString(const char* utf8);
  // Decoded as UTF-8, like the const char* constructor. Malformed bytes become U+FFFD.
  OdString(const std::string& utf8);
  OdString(std::size_t count, char16_t ch) : m_s(count, ch) {}

  static OdString fromUtf8(std::string_view utf8);
  static OdString fromLatin1(std::string_view bytes);
  std::string toUtf8() const;

  const char16_t* c_str() const noexcept { return m_s.c_str(); }
  const std::u16string& str() const noexcept { return m_s; }
  std::u16string& str() noexcept { return m_s; }
  std::u16string_view view() const noexcept { return m_s; }
  // The size narrowed to int; length() gives the full size_t.
  int getLength() const noexcept { return static_cast<int>(m_s.size()); }
  std::size_t length() const noexcept { return m_s.size(); }
  bool isEmpty() const noexcept { return m_s.empty(); }
  bool empty() const noexcept { return m_s.empty(); }
  void clear() { m_s.clear(); }
  // Checked with at(), so an index past the end throws std::out_of_range. operator[] below does no
  // check.
  char16_t getAt(std::size_t i) const { return m_s.at(i); }
  char16_t operator[](std::size_t i) const { return m_s[i]; }
  void setAt(std::size_t i, char16_t c) { m_s.at(i) = c; }

  // Comparisons; iCompare ignores the case of Latin letters.
  int compare(const OdString& o) const noexcept { return m_s.compare(o.m_s); }
  // Case is folded only for the letter ranges handled in OdString.cpp. Other characters compare
  // exactly.
  int iCompare(const OdString& o) const noexcept;
  bool iEquals(const OdString& o) const noexcept { return iCompare(o) == 0; }
  // A hash that ignores case as iCompare does: names equal by iEquals hash alike.
  std::size_t iHash() const noexcept;

  // Changes the string in place and returns it for chaining. upper() and lower() work on a copy
  // instead.
  OdString& makeUpper();
  OdString& makeLower();
  OdString upper() const { OdString t(*this); return t.makeUpper(); }
  OdString lower() const { OdString t(*this); return t.makeLower(); }

  std::size_t find(char16_t ch, std::size_t start = 0) const noexcept { return m_s.find(ch, start); }
  std::size_t find(const OdString& s, std::size_t start = 0) const noexcept { return m_s.find(s.m_s, start); }
  // Position of the last match, or npos.
  std::size_t reverseFind(char16_t ch) const noexcept { return m_s.rfind(ch); }
  bool contains(const OdString& s) const noexcept { return m_s.find(s.m_s) != npos; }
  bool startsWith(const OdString& s) const noexcept { return m_s.starts_with(s.m_s); }
  bool endsWith(const OdString& s) const noexcept { return m_s.ends_with(s.m_s); }

  OdString mid(std::size_t start, std::size_t count = npos) const;
  OdString left(std::size_t count) const { return mid(0, count); }
  OdString right(std::size_t count) const;
  int replace(char16_t from, char16_t to);
  int replace(const OdString& from, const OdString& to);
  OdString& trimLeft();
  OdString& trimRight();
  // Trims the right end first, then the left, and returns the string.
  OdString& trim() { trimRight(); return trimLeft(); }

  // printf-style formatting; the format and any %s arguments are UTF-8.
  static OdString format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

  OdString& operator+=(const OdString& o) { m_s += o.m_s; return *this; }
  OdString& operator+=(char16_t c) { m_s += c; return *this; }
  friend OdString operator+(OdString a, const OdString& b) { a += b; return a; }
  // Exact, case-sensitive code-unit equality. Use iEquals to ignore case.
  friend bool operator==(const OdString& a, const OdString& b) noexcept { return a.m_s == b.m_s; }
  friend bool operator!=(const OdString& a, const OdString& b) noexcept { return a.m_s != b.m_s; }
  // Code-unit order, case-sensitive. Use OdStringLessNoCase for name-keyed maps.
  friend bool operator<(const OdString& a, const OdString& b) noexcept { return a.m_s < b.m_s; }

 private:
  std::u16string m_s;
};

// Case-insensitive ordering for maps keyed by names (layer names, section names...).
struct OdStringLessNoCase {
  // Orders strings by iCompare, so names equal by iEquals share one map key.
  bool operator()(const OdString& a, const OdString& b) const noexcept { return a.iCompare(b) < 0; }
};

template <>
struct std::hash<OdString> {
  // Hashes the raw code units, which matches case-sensitive operator==. Unordered containers keyed
  // case-insensitively need iHash with an iEquals comparison.
  std::size_t operator()(const OdString& s) const noexcept { return std::hash<std::u16string>()(s.str()); }
};

// Holds 8-bit bytes as given, with no decoding.
class OdAnsiString {
 public:
  OdAnsiString() = default;
  // A null pointer gives an empty string.
  OdAnsiString(const char* s) : m_s(s ? s : "") {}
  OdAnsiString(const char* s, std::size_t n) : m_s(s, n) {}
  OdAnsiString(std::string s) : m_s(std::move(s)) {}
  OdAnsiString(std::string_view s) : m_s(s) {}

  const char* c_str() const noexcept { return m_s.c_str(); }
  const std::string& str() const noexcept { return m_s; }
  std::string& str() noexcept { return m_s; }
  int getLength() const noexcept { return static_cast<int>(m_s.size()); }
  std::size_t length() const noexcept { return m_s.size(); }
  bool isEmpty() const noexcept { return m_s.empty(); }

  OdAnsiString& operator+=(const OdAnsiString& o) { m_s += o.m_s; return *this; }
  friend OdAnsiString operator+(OdAnsiString a, const OdAnsiString& b) { a += b; return a; }
  friend bool operator==(const OdAnsiString& a, const OdAnsiString& b) noexcept { return a.m_s == b.m_s; }
  friend bool operator!=(const OdAnsiString& a, const OdAnsiString& b) noexcept { return a.m_s != b.m_s; }
  friend bool operator<(const OdAnsiString& a, const OdAnsiString& b) noexcept { return a.m_s < b.m_s; }

 private:
  std::string m_s;
};
