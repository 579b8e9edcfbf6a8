// Any bytes as the ACIS data of a solid: read as the binary form (with its mark put in
// front when the bytes lack it) and as text lines, then turned into edges and faces, within
// bounds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "OdGiAcis.h"

namespace {

void check(const OdGiAcisWire& w) {
  for (const auto& a : w.arcs)
    if (!(a.t0 < a.t1)) __builtin_trap();
  for (const auto& p : w.polylines)
    if (p.size() < 2) __builtin_trap();
}

void check(const OdGiAcisSurfaces& s) {
  for (const auto& f : s.facets) {
    if (f.n < 3 || f.n > 4 || f.face < 1 || int(f.face) > s.faces) __builtin_trap();
    for (int k = 0; k < f.n; ++k)
      if (!std::isfinite(f.p[k].x) || !std::isfinite(f.p[k].y) || !std::isfinite(f.p[k].z)) __builtin_trap();
  }
}

void shapes(const OdGiAcisData& d, const OdGiAcisOptions& o) {
  check(odgiAcisWireframe(d, o));
  check(odgiAcisFaces(d, o));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OdGiAcisOptions o;
  o.maxTokens = 200'000;
  o.maxPoints = 200'000;
  std::vector<std::uint8_t> sab(data, data + size);
  if (size < 15 || std::memcmp(data, "ACIS BinaryFile", 15) != 0)
    sab.insert(sab.begin(), {'A', 'C', 'I', 'S', ' ', 'B', 'i', 'n', 'a', 'r', 'y', 'F', 'i', 'l', 'e'});
  shapes(odgiReadSab(sab, o), o);
  std::vector<OdAnsiString> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i)
    if (i == size || data[i] == '\n') {
      lines.emplace_back(reinterpret_cast<const char*>(data) + start, i - start);
      start = i + 1;
    }
  shapes(odgiReadSat(lines, o), o);
  return 0;
}
