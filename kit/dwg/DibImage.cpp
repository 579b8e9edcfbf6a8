/*
 * Turns a packed device-independent bitmap into opaque ARGB pixels, top row first, and turns such
 * pixels back into an 8-bit packed bitmap. The decoder reads the header, then the masks or colour
 * table, advancing pos past each part only after checking it against n. It then maps every pixel
 * through the palette or the masks. The encoder ranks the colours by frequency to fill a 256-entry
 * table and writes header, table and bottom-up rows into one buffer sized in advance.
 */
#include "DibImage.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

namespace zdwg {
namespace {

// The top byte is widened before its shift so that a byte of 0x80 or more does not shift into an
// int's sign bit.
std::uint32_t u32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

bool fail(DibPicture& out, std::string* why, const char* reason) {
  out = DibPicture();
  if (why) *why = reason;
  return false;
}

// One channel of a bit-field pixel scaled to 8 bits; the mask is known contiguous and non-zero.
std::uint32_t channel(std::uint32_t v, std::uint32_t mask) {
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  std::uint32_t c = (v & mask) >> shift;
  if (bits >= 8) return c >> (bits - 8);
  // Example: a 5-bit channel of 16 gives 16 * 255 / 31 = 131, and 31 gives 255; a channel wider
  // than 8 bits keeps its top 8.
  return c * 255 / ((1u << bits) - 1);
}

// Shifting the run down to bit 0 and adding one leaves a single set bit only when the ones are
// unbroken: 0xF0 gives 0x10 and passes, 0xB0 gives 0xC and fails.
bool contiguous(std::uint32_t m) { return m && std::has_single_bit((m >> std::countr_zero(m)) + 1); }

}  // namespace

bool decodePackedDib(const std::uint8_t* p, std::size_t n, DibPicture& out, std::string* why) {
  out = DibPicture();
  // Twelve bytes cover the whole core header; a larger header is checked against n before its
  // later fields are read.
  if (!p || n < 12) return fail(out, why, "bitmap header cut");
  const std::uint32_t headerSize = u32(p);
  std::int64_t w = 0, h = 0;
  unsigned bpp = 0, compression = 0, paletteEntry = 4;
  std::uint32_t clrUsed = 0;
  if (headerSize == 12) {  // the old core header: 16-bit sizes, three-byte colours
    w = u16(p + 4);
    h = static_cast<std::int16_t>(u16(p + 6));
    if (u16(p + 8) != 1) return fail(out, why, "bitmap planes not 1");
    bpp = u16(p + 10);
    paletteEntry = 3;
  } else {
    if (headerSize < 40 || headerSize > 1024) return fail(out, why, "bitmap header size out of range");
    if (headerSize > n) return fail(out, why, "bitmap header past the data");
    w = static_cast<std::int32_t>(u32(p + 4));
    h = static_cast<std::int32_t>(u32(p + 8));
    if (u16(p + 12) != 1) return fail(out, why, "bitmap planes not 1");
    bpp = u16(p + 14);
    compression = u32(p + 16);
    clrUsed = u32(p + 32);
  }
  const bool topDown = h < 0;
  if (topDown) h = -h;
  if (w <= 0 || h <= 0) return fail(out, why, "bitmap width or height not positive");
  if (w > kMaxDibSide || h > kMaxDibSide) return fail(out, why, "bitmap too large");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return fail(out, why, "unsupported bit depth");
  if (compression != 0 && compression != 3) return fail(out, why, "unsupported compression");
  if (compression == 3 && bpp != 16 && bpp != 32) return fail(out, why, "bit fields need 16 or 32 bits");

  std::size_t pos = headerSize;
  std::uint32_t masks[3] = {0, 0, 0};
  if (bpp == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  if (bpp == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  if (compression == 3) {
    // masks follow a 40-byte header; larger headers hold them at the same place
    if (headerSize == 40) {
      // With a 40-byte header the three masks follow it and the pixels start 12 bytes later; pos
      // is still headerSize, at most n, so n - pos cannot wrap.
      if (n - pos < 12) return fail(out, why, "bit fields past the data");
      pos += 12;
    }
    for (int i = 0; i < 3; ++i) masks[i] = u32(p + 40 + 4 * i);
    for (std::uint32_t m : masks)
      if (!contiguous(m) || (bpp == 16 && m > 0xFFFF)) return fail(out, why, "bad bit field mask");
  }

  std::vector<std::uint32_t> palette;
  if (bpp <= 8) {
    const std::uint32_t full = 1u << bpp;
    // A colour count of zero or above 2^bpp means the full table, so an 8-bit image with 0 there
    // reads 256 entries; entries past count stay opaque black.
    const std::uint32_t count = (clrUsed > 0 && clrUsed <= full) ? clrUsed : full;
    if ((n - pos) / paletteEntry < count) return fail(out, why, "colour table past the data");
    palette.resize(full, 0xFF000000u);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* c = p + pos + i * paletteEntry;
      palette[i] = 0xFF000000u | (std::uint32_t(c[2]) << 16) | (std::uint32_t(c[1]) << 8) | c[0];
    }
    pos += std::size_t(count) * paletteEntry;
  }

  // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, rounded up to 256, so 32
  // bytes. pos > n is tested first so that n - pos cannot wrap.
  const std::uint64_t stride = ((std::uint64_t(w) * bpp + 31) / 32) * 4;
  if (pos > n || stride * std::uint64_t(h) > n - pos) return fail(out, why, "pixel rows past the data");

  out.width = int(w);
  out.height = int(h);
  out.argb.resize(std::size_t(w) * std::size_t(h));
  for (std::int64_t y = 0; y < h; ++y) {
    // Rows are stored bottom first unless the height was negative, so output row 0 then reads the
    // last stored row.
    const std::uint8_t* row = p + pos + stride * std::uint64_t(topDown ? y : h - 1 - y);
    std::uint32_t* dst = out.argb.data() + std::size_t(y) * std::size_t(w);
    for (std::int64_t x = 0; x < w; ++x) {
      std::uint32_t c = 0;
      switch (bpp) {
        // The leftmost pixel sits in a byte's top bit at 1 bit a pixel and in its top nibble at 4.
        case 1: c = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: c = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
        case 8: c = palette[row[x]]; break;
        case 24: c = 0xFF000000u | (std::uint32_t(row[3 * x + 2]) << 16) | (std::uint32_t(row[3 * x + 1]) << 8) | row[3 * x]; break;
        default: {
          // 16 and 32 bits go through the masks, either those given with bit fields or the 5-5-5
          // and 8-8-8 defaults; a 32-bit pixel's top byte is ignored.
          const std::uint32_t v = bpp == 16 ? u16(row + 2 * x) : u32(row + 4 * x);
          c = 0xFF000000u | (channel(v, masks[0]) << 16) | (channel(v, masks[1]) << 8) | channel(v, masks[2]);
        }
      }
      dst[x] = c;
    }
  }
  return true;
}

}  // namespace zdwg

namespace zdwg {
namespace {

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

int distance(std::uint32_t a, std::uint32_t b) {
  const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
  const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
  const int db = int(a & 0xFF) - int(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

}  // namespace

std::vector<std::uint8_t> encodePackedDib8(const DibPicture& pic) {
  const int w = pic.width, h = pic.height;
  if (w <= 0 || h <= 0 || w > kMaxDibSide || h > kMaxDibSide || pic.argb.size() != std::size_t(w) * std::size_t(h))
    return {};
  // The colours by how often they appear; the most frequent fill the table.
  std::unordered_map<std::uint32_t, std::size_t> counts;
  // Alpha is dropped before counting, so colours differing only in alpha share one entry.
  for (std::uint32_t c : pic.argb) ++counts[c & 0xFFFFFFu];
  std::vector<std::pair<std::uint32_t, std::size_t>> byCount(counts.begin(), counts.end());
  // Ties go by colour value, so the table does not depend on the hash map's order.
  std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  const std::size_t colours = std::min<std::size_t>(byCount.size(), 256);
  std::unordered_map<std::uint32_t, std::uint8_t> index;
  for (std::size_t i = 0; i < colours; ++i) index[byCount[i].first] = std::uint8_t(i);
  // Colours past the first 256 take the entry at the least squared RGB distance, the more frequent
  // one on a tie; 0x102030 against 0x112233 is 1 + 4 + 9 = 14.
  for (std::size_t i = colours; i < byCount.size(); ++i) {
    std::size_t best = 0;
    int bestDistance = distance(byCount[i].first, byCount[0].first);
    for (std::size_t j = 1; j < colours && bestDistance; ++j)
      if (int d = distance(byCount[i].first, byCount[j].first); d < bestDistance) best = j, bestDistance = d;
    index[byCount[i].first] = std::uint8_t(best);
  }

  const std::size_t stride = (std::size_t(w) + 3) & ~std::size_t(3);
  // The table always has 256 entries; those past the colours found, the compression and the
  // resolution fields stay zero from the buffer's fill.
  const std::size_t rowsAt = 40 + 256 * 4;
  std::vector<std::uint8_t> out(rowsAt + stride * std::size_t(h), 0);
  put32(out, 0, 40);
  put32(out, 4, std::uint32_t(w));
  put32(out, 8, std::uint32_t(h));  // positive: rows from the bottom up
  out[12] = 1;                      // planes
  out[14] = 8;                      // bits per pixel
  put32(out, 20, std::uint32_t(stride * std::size_t(h)));
  put32(out, 32, 256);  // colours in the table
  // Each colour is stored as 0x00RRGGBB, which put32 lays down low byte first.
  for (std::size_t i = 0; i < colours; ++i) put32(out, 40 + 4 * i, byCount[i].first);  // blue, green, red, 0
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* src = pic.argb.data() + std::size_t(y) * std::size_t(w);
    std::uint8_t* row = out.data() + rowsAt + stride * std::size_t(h - 1 - y);
    for (int x = 0; x < w; ++x) row[x] = index.at(src[x] & 0xFFFFFFu);
  }
  return out;
}

}  // namespace zdwg
