/*
 * Rewrites the space-separated text lines of a SAT file as the binary SAB form, so tests can read
 * the same records both ways. sabOf writes a fixed header, then turns each record line into tagged
 * values through SabWriter, which holds the growing byte buffer. Each value is a one-byte tag
 * followed by its bytes in host byte order. Conversion stops after the line whose name starts with
 * "End-".
 */
#pragma once
// SAT text lines written again in the binary form (SAB), tag by tag, for tests that read
// the same records both ways.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "OdString.h"

namespace kitrender_test {

// The same records in the binary form, tag by tag.
struct SabWriter {
  std::vector<std::uint8_t> b;
  void raw(const void* p, std::size_t n) { b.insert(b.end(), (const std::uint8_t*)p, (const std::uint8_t*)p + n); }
  void tag(std::uint8_t t) { b.push_back(t); }
  // The four value bytes are copied as they lie in memory, so the byte order is the host's.
  void i32(std::uint8_t t, std::int32_t v) { tag(t), raw(&v, 4); }
  void dbl(double v) { tag(6), raw(&v, 8); }
  // The length goes into a single byte, so each string must be under 256 bytes.
  void str(std::uint8_t t, const std::string& s) { tag(t), b.push_back(std::uint8_t(s.size())), raw(s.data(), s.size()); }
  // Splits a type name at dashes: "ref-vt-eye" is written as "ref" and "vt" with tag 14, then
  // "eye" with tag 13.
  void name(const std::string& type) {
    std::size_t from = 0, dash;
    while ((dash = type.find('-', from)) != std::string::npos) {
      str(14, type.substr(from, dash - from));
      from = dash + 1;
    }
    str(13, type.substr(from));
  }
};

inline std::vector<std::uint8_t> sabOf(const std::vector<OdAnsiString>& lines) {
  SabWriter w;
  w.raw("ACIS BinaryFile", 15);
  for (std::int32_t v : {700, 0, 1, 0}) w.raw(&v, 4);
  for (const char* s : {"Zarvik test", "ACIS 7.0 NT", "Thu Jan 01 00:00:00 2026"}) w.str(7, s);
  for (double d : {1.0, 1e-6, 1e-10}) w.dbl(d);
  // Records start at the fourth line; the first three text lines are not read.
  for (std::size_t i = 3; i < lines.size(); ++i) {
    std::string line = lines[i].str();
    std::vector<std::string> toks;
    // Splits on single spaces; empty tokens from repeated spaces are dropped.
    for (std::size_t p = 0; p < line.size();) {
      std::size_t q = line.find(' ', p);
      if (q == std::string::npos) q = line.size();
      if (q > p) toks.push_back(line.substr(p, q - p));
      p = q + 1;
    }
    w.name(toks[0]);
    // The end record's name is written, but nothing that follows it.
    if (toks[0].rfind("End-", 0) == 0) break;
    for (std::size_t k = 1; k < toks.size(); ++k) {
      const std::string& t = toks[k];
      char* end = nullptr;
      double v = std::strtod(t.c_str(), &end);
      // Tokens are tried in order. "$12" becomes a 4-byte integer under tag 12. "@" makes the next
      // token a string and skips it. A fully numeric token with no '.' or 'e', such as "7",
      // becomes an integer. "1.5" or "1e3" becomes a double. Anything else, such as "-", is a
      // string.
      if (t == "#") w.tag(17);
      else if (t == "{") w.tag(15);
      else if (t == "}") w.tag(16);
      else if (t[0] == '$') w.i32(12, std::atoi(t.c_str() + 1));
      else if (t[0] == '@') w.str(7, toks[++k]);
      else if (t == "forward") w.tag(11);
      else if (t == "reversed") w.tag(10);
      else if (end && *end == 0 && t.find_first_of(".e") == std::string::npos) w.i32(4, std::int32_t(v));
      else if (end && *end == 0) w.dbl(v);
      else w.str(7, t);
    }
  }
  return w.b;
}

}  // namespace kitrender_test
