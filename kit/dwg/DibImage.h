#pragma once
// Packed device-independent bitmaps, as drawing files store their previews: an information
// header, a colour table or bit masks, then the pixel rows. Every field is checked against
// the bytes given before a pixel is read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zdwg {

struct DibPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // top row first, 0xAARRGGBB, alpha always 0xFF
};

// Largest side accepted: previews are small, and this keeps a hostile header from asking
// for gigabytes even when the rows would fit a large section.
constexpr int kMaxDibSide = 16384;

// Decodes 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or with bit fields. False
// (with the reason in why) for anything cut, oversized or unsupported; out is then empty.
bool decodePackedDib(const std::uint8_t* p, std::size_t n, DibPicture& out, std::string* why = nullptr);

// Encodes a picture as drawing files store their previews: a 40-byte information header,
// a table of 256 colours and 8-bit rows from the bottom up. A picture of up to 256 colours
// keeps them exactly; one with more keeps its 256 most frequent and gives every other
// pixel the nearest of those. Empty for a picture without pixels or larger than
// kMaxDibSide, or whose pixels do not match its size.
std::vector<std::uint8_t> encodePackedDib8(const DibPicture& picture);

}  // namespace zdwg
