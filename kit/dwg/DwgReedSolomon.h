#pragma once
// The Reed-Solomon layer of 2007 files: (255, k) code words, k 239 (system pages) or 251
// (data pages), written and read back through the same field and generator.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zdwg {

// Corrects what the parity of each word allows and gives back the
// data bytes of `blocks` code words. Interleaved words share their bytes round-robin;
// otherwise the data blocks come first and the parity blocks after them.
// Not interleaved, the parity follows the data itself (dataLen bytes, the last block's
// padding not stored); 0 takes whole blocks.
// Returns the number of code words that could not be corrected (their data is kept as is).
int rsDecode(const std::uint8_t* src, std::size_t blocks, int k, bool interleaved, std::vector<std::uint8_t>& out,
             std::size_t dataLen = 0);

// Coding of `blocks` code words over data (blocks * k bytes, the part past dataLen taken
// as zeros). Interleaved, the words share their bytes round-robin (blocks * 255 bytes).
// Otherwise the data is stored as it is (dataLen bytes) and the parity of each word
// follows it.
void rsEncode(const std::uint8_t* data, std::size_t dataLen, std::size_t blocks, int k, bool interleaved,
              std::vector<std::uint8_t>& out);
// The parity of `blocks` words whose k data bytes are taken in turn from data (zeros past
// dataLen): 255 - k bytes a word, one word after the other, to parity.
void rsParity(const std::uint8_t* data, std::size_t dataLen, std::size_t blocks, int k, std::uint8_t* parity);

}  // namespace zdwg
