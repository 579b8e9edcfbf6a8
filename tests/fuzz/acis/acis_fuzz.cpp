// Any bytes as the ACIS data of a solid: read as the binary form (with its mark put in
// front when the bytes lack it) and as text lines, then turned into edges, within bounds.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OdGiAcisOptions o;
  o.maxTokens = 200'000;
  o.maxPoints = 200'000;
  std::vector<std::uint8_t> sab(data, data + size);
  if (size < 15 || std::memcmp(data, "ACIS BinaryFile", 15) != 0)
    sab.insert(sab.begin(), {'A', 'C', 'I', 'S', ' ', 'B', 'i', 'n', 'a', 'r', 'y', 'F', 'i', 'l', 'e'});
  check(odgiAcisWireframe(odgiReadSab(sab, o), o));
  std::vector<OdAnsiString> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i)
    if (i == size || data[i] == '\n') {
      lines.emplace_back(reinterpret_cast<const char*>(data) + start, i - start);
      start = i + 1;
    }
  check(odgiAcisWireframe(odgiReadSat(lines, o), o));
  return 0;
}
