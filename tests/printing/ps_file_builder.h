/*
 * Builds plot-style file bytes and reads them back. A file is a 60-byte head followed by a zlib
 * stream; bytes 52–55 hold the uncompressed text length and bytes 56–59 the stream length, both
 * little-endian. file() can write lengths that differ from the real ones, so readers can be fed
 * inconsistent heads. textOf() undoes file() and insists both lengths match. stream() and
 * bytesOf() move bytes into and out of an in-memory OdStreamBuf.
 */
#pragma once
// Builds plot-style files byte by byte for the reader tests.
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "OdStreamBuf.h"

namespace psfile {

inline std::string compress(const std::string& text) {
  // compressBound is the worst-case output size, so compress2 cannot run out of room; it writes
  // the real length back into n, and the string is trimmed to it below.
  uLongf n = compressBound(uLong(text.size()));
  std::string out(n, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(text.data()),
                uLong(text.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("compress2");
  out.resize(n);
  return out;
}

inline void putU32(std::string& s, std::size_t at, std::uint32_t v) {
  // Writes least significant byte first: v = 0x01020304 puts 04 03 02 01 at at..at+3, which must
  // lie inside s.
  for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A file with a zero head, the given lengths (text and stream sizes unless given) and stream.
inline std::string file(const std::string& text, std::int64_t textSize = -1, std::int64_t packedSize = -1,
                        std::string packed = {}) {
  if (packed.empty()) packed = compress(text);
  std::string f(60, '\0');
  // A negative size means "use the real length". Any other value is written as given, truncated to
  // 32 bits.
  putU32(f, 52, std::uint32_t(textSize < 0 ? text.size() : std::uint64_t(textSize)));
  putU32(f, 56, std::uint32_t(packedSize < 0 ? packed.size() : std::uint64_t(packedSize)));
  return f + packed;
}

inline OdStreamBufPtr stream(const std::string& bytes) {
  return OdMemoryStream::createNew(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

inline std::string bytesOf(OdStreamBuf& s) {
  // Rewinds first, so the whole stream is returned whatever position the last write left.
  s.seek(0, OdDb::kSeekFromStart);
  auto v = s.readAll();
  return std::string(v.begin(), v.end());
}

// The text of a written file (whole stream, trailer checked).
inline std::string textOf(const std::string& file) {
  if (file.size() < 60) throw std::runtime_error("short");
  std::uint32_t u = 0, c = 0;
  for (int i = 0; i < 4; ++i) {
    u |= std::uint32_t(std::uint8_t(file[52 + i])) << (8 * i);
    c |= std::uint32_t(std::uint8_t(file[56 + i])) << (8 * i);
  }
  // The stored stream length must cover exactly every byte after the head; extra or missing bytes
  // throw.
  if (60 + std::uint64_t(c) != file.size()) throw std::runtime_error("compressed length");
  std::string out(u, '\0');
  uLongf n = u;
  // Fails if the stream is corrupt, inflates to more than u bytes (the buffer is only u long), or
  // to fewer than u.
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(file.data() + 60), c) != Z_OK ||
      n != u)
    throw std::runtime_error("uncompress");
  return out;
}

}  // namespace psfile
