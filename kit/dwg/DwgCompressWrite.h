#pragma once
// The writing side of DwgCompress.h: the two LZ77 variants and the Reed-Solomon coding,
// each producing what the matching reader function takes back.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zdwg {

// R2004+ compression of one page (back references never reach before src). Appends to
// out. An input of 1 to 3 bytes unpacks to 4 (zero-padded): a stream can not begin with a
// shorter literal run, and pages unpack to their full size anyway.
void compressR18(const std::uint8_t* src, std::size_t n, std::vector<std::uint8_t>& out);
// The same into room of compressR18Bound(n) bytes at out; gives the bytes written.
std::size_t compressR18Into(const std::uint8_t* src, std::size_t n, std::uint8_t* out);
std::size_t compressR18Bound(std::size_t n);

// R2007 compression of one page; appends to out.
void compressR21(const std::uint8_t* src, std::size_t n, std::vector<std::uint8_t>& out);

// Reed-Solomon (255, k) coding of `blocks` code words over data (blocks * k bytes, the
// part past dataLen taken as zeros), k 239 (system pages) or 251 (data pages).
// Interleaved, the words share their bytes round-robin (blocks * 255 bytes). Otherwise
// the data is stored as it is (dataLen bytes) and the parity of each word follows it.
// The parity of `blocks` words whose k data bytes are taken in turn from data (zeros past
// dataLen): 255 - k bytes a word, one word after the other, to parity.
void rsParity(const std::uint8_t* data, std::size_t dataLen, std::size_t blocks, int k, std::uint8_t* parity);

void rsEncode(const std::uint8_t* data, std::size_t dataLen, std::size_t blocks, int k, bool interleaved,
              std::vector<std::uint8_t>& out);

}  // namespace zdwg
