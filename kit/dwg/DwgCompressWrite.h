#pragma once
// The writing side of DwgCompress.h: the two LZ77 variants, each producing what the
// matching reader function takes back.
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

}  // namespace zdwg
