#pragma once
// The two LZ77 variants of DWG files.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zdwg {

// R2004+ compression. Fills up to outSize bytes into out (appended); fails with
// eDwgObjectImproperlyRead on a stream that runs out or points outside the output.
// With exact false, out may end shorter than outSize (the stream's own length).
void decompressR18(const std::uint8_t* src, std::size_t srcSize, std::vector<std::uint8_t>& out, std::size_t outSize,
                   bool exact = true);

// R2007 compression; out receives up to outSize bytes (fails when it would exceed them).
void decompressR21(const std::uint8_t* src, std::size_t srcSize, std::uint8_t* out, std::size_t outSize);

}  // namespace zdwg
