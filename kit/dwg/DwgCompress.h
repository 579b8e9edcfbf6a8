#pragma once
// The two LZ77 variants of DWG files and the Reed-Solomon layer of R2007 files.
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

// Reed-Solomon (255, k) code words: corrects what the parity allows and gives back the
// data bytes of `blocks` code words. Interleaved words share their bytes round-robin;
// otherwise the data blocks come first and the parity blocks after them.
// Not interleaved, the parity follows the data itself (dataLen bytes, the last block's
// padding not stored); 0 takes whole blocks.
// Returns the number of code words that could not be corrected (their data is kept as is).
int rsDecode(const std::uint8_t* src, std::size_t blocks, int k, bool interleaved, std::vector<std::uint8_t>& out,
             std::size_t dataLen = 0);

}  // namespace zdwg
