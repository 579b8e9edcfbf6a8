/*
 * Builds SHX font images in memory in three layouts (normal shape file, Unicode font and big font)
 * from lists of Def records, and loads them through createFontFromStream. Each builder writes the
 * signature text without a terminating NUL, then little-endian 16-bit counts and index entries,
 * then the definitions, each laid out by defBytes. RecordingSink stores every geometry call in a
 * vector for its kind and a letter in order, so tests can check both what was drawn and in which
 * sequence. Context hands that sink and a chosen drawing kind to drawing code.
 */
#pragma once
// Builders of small shape fonts and a sink that records what it is given.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OdShxFont.h"
#include "OdShxShapeInterpreter.h"

namespace shxtest {

using Bytes = std::vector<std::uint8_t>;

// The number goes only into the index; name and code form the body that defBytes lays out.
struct Def {
  std::uint16_t number;
  std::string name;
  Bytes code;  // byte code; the builders add the terminating 0
};

inline const char* kShapes10 = "AutoCAD-86 shapes 1.0\r\n\x1a";
inline const char* kShapes11 = "AutoCAD-86 shapes 1.1\r\n\x1a";
inline const char* kUnifont = "AutoCAD-86 unifont 1.0\r\n\x1a";
inline const char* kBigfont = "AutoCAD-86 bigfont 1.0\r\n\x1a";

// Writes the low byte first, so 0x1234 becomes 0x34, 0x12; bits above 16 are dropped.
inline void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
inline void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Lays out name, NUL, code, closing 0: name "A" with code {1, 2} gives 'A', 0, 1, 2, 0, five
// bytes.
inline Bytes defBytes(const Def& d) {
  Bytes b(d.name.begin(), d.name.end());
  b.push_back(0);
  b.insert(b.end(), d.code.begin(), d.code.end());
  b.push_back(0);
  return b;
}
// Font information as shape 0.
inline Def info(int above, int below, int modes = 0) {
  // Each value is cast to one byte, so 300 is stored as 44 and -1 as 255.
  return {0, "info", {static_cast<std::uint8_t>(above), static_cast<std::uint8_t>(below), static_cast<std::uint8_t>(modes)}};
}

// A normal shape file: header, index (number, length), definitions back to back.
inline Bytes normalFont(const std::vector<Def>& defs, const char* signature = kShapes10) {
  // Header is signature, two zero words, the definition count, then one (number, length) pair per
  // definition; each length counts the whole defBytes body, including name and both zeros.
  Bytes b(signature, signature + std::string(signature).size());
  put16(b, 0);
  put16(b, 0);
  put16(b, static_cast<unsigned>(defs.size()));
  std::vector<Bytes> bodies;
  for (const auto& d : defs) {
    bodies.push_back(defBytes(d));
    put16(b, d.number);
    put16(b, static_cast<unsigned>(bodies.back().size()));
  }
  for (const auto& body : bodies) b.insert(b.end(), body.begin(), body.end());
  return b;
}

// A Unicode shape font: count, then (number, length, definition) entries.
inline Bytes unicodeFont(const std::vector<Def>& defs) {
  Bytes b(kUnifont, kUnifont + std::string(kUnifont).size());
  put16(b, static_cast<unsigned>(defs.size()));
  for (const auto& d : defs) {
    Bytes body = defBytes(d);
    put16(b, d.number);
    put16(b, static_cast<unsigned>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
  }
  return b;
}

// Defaults to a single escape range 0x81 to 0xFE, a five-byte info record and no definitions.
struct BigFontSpec {
  BigFontSpec() { ranges.emplace_back(0x81, 0xFE); }
  std::vector<std::pair<std::uint16_t, std::uint16_t>> ranges;
  std::uint8_t info[5] = {8, 0, 0, 8, 0};
  std::vector<Def> defs;
};

// A big font: header word, N, R, ranges, index (number, length, file offset), data.
inline Bytes bigFont(const BigFontSpec& spec) {
  Bytes b(kBigfont, kBigfont + std::string(kBigfont).size());
  put16(b, 8);
  put16(b, static_cast<unsigned>(spec.defs.size()));
  put16(b, static_cast<unsigned>(spec.ranges.size()));
  for (auto [f, l] : spec.ranges) {
    put16(b, f);
    put16(b, l);
  }
  // Offsets are absolute file positions: the header so far (signature, three words, four bytes per
  // range) plus eight index bytes per definition.
  std::size_t dataStart = b.size() + 8 * spec.defs.size();
  // The info record sits before the first definition and gets no index entry, so the first offset
  // is dataStart + 9 (four name bytes plus five info bytes).
  Bytes data = {'b', 'i', 'g', 0};
  data.insert(data.end(), spec.info, spec.info + 5);
  std::vector<std::uint32_t> offsets;
  for (const auto& d : spec.defs) {
    offsets.push_back(static_cast<std::uint32_t>(dataStart + data.size()));
    Bytes body = defBytes(d);
    data.insert(data.end(), body.begin(), body.end());
  }
  for (std::size_t i = 0; i < spec.defs.size(); ++i) {
    put16(b, spec.defs[i].number);
    // Recomputes the same body as in the loop above, so the indexed length matches the bytes at
    // that offset.
    put16(b, static_cast<unsigned>(defBytes(spec.defs[i]).size()));
    put32(b, offsets[i]);
  }
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Wraps the bytes in a memory stream, lets the generic loader pick the font kind, then casts the
// result to the SHX font type.
inline OdShxFontPtr load(const Bytes& file) {
  auto stream = OdMemoryStream::createNew(file);
  OdFontPtr f = createFontFromStream(*stream);
  return OdShxFontPtr::cast(f);
}

// Records everything a font or the text services hand out.
struct RecordingSink : OdFontGeometrySink {
  std::vector<std::vector<OdGePoint3d>> polylines;
  struct Arc {
    OdGePoint3d s, m, e;
  };
  std::vector<Arc> arcs;
  std::vector<std::pair<OdGePoint3d, double>> circles;
  struct Ellipse {
    OdGePoint3d c;
    OdGeVector3d u, v;
    double t0, t1;
  };
  std::vector<Ellipse> ellipses;
  std::vector<char32_t> fallbacks;
  bool acceptFallback = false;
  std::vector<std::string> order;  // "p", "a", "c", "e" in call order

  void addPolyline(int n, const OdGePoint3d* p, const OdGeVector3d*, const OdGeVector3d*, long) override {
    polylines.emplace_back(p, p + n);
    order.push_back("p");
  }
  void addCircle(const OdGePoint3d& c, double r, const OdGeVector3d&, const OdGeVector3d*) override {
    circles.emplace_back(c, r);
    order.push_back("c");
  }
  void addArcThroughPoints(const OdGePoint3d& s, const OdGePoint3d& m, const OdGePoint3d& e) override {
    arcs.push_back({s, m, e});
    order.push_back("a");
  }
  void addEllipticArc(const OdGePoint3d& c, const OdGeVector3d& u, const OdGeVector3d& v, double t0,
                      double t1) override {
    ellipses.push_back({c, u, v, t0, t1});
    order.push_back("e");
  }
  // Logs every fallback request; only when acceptFallback is set does it report success and
  // advance by the requested character height.
  bool drawFallbackCharacter(const FallbackChar& ch, double& advanceX) override {
    fallbacks.push_back(ch.ch);
    if (acceptFallback) advanceX = ch.height;
    return acceptFallback;
  }
  // Resets to a default-constructed sink, which also clears acceptFallback back to false.
  void clear() { *this = RecordingSink(); }
};

// The sink is a member, so the pointer geometry() returns is valid only while this Context lives.
struct Context : OdFontDrawContext {
  int kind = 0;
  RecordingSink sink;
  int drawingKind() const override { return kind; }
  OdFontGeometrySink* geometry() override { return &sink; }
};

inline ::testing::AssertionResult near(const OdGePoint2d& a, const OdGePoint2d& b, double tol = 1e-9) {
  if (a.distanceTo(b) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y << ")";
}
// Compares only x and y; z is dropped by convert2d.
inline ::testing::AssertionResult near(const OdGePoint3d& a, const OdGePoint3d& b, double tol = 1e-9) {
  return near(a.convert2d(), b.convert2d(), tol);
}

}  // namespace shxtest
