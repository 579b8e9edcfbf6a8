#pragma once
// Builds small Photoshop files in memory for the decoder tests.
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline void putU16(Bytes& b, unsigned v) {
  b.push_back(std::uint8_t(v >> 8));
  b.push_back(std::uint8_t(v));
}
inline void putU32(Bytes& b, std::uint32_t v) {
  putU16(b, v >> 16);
  putU16(b, v & 0xFFFF);
}
inline void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// An image resource block with an empty name; data is padded to even size.
inline Bytes resourceBlock(unsigned id, const Bytes& data, std::uint32_t sizeField, const char* sig = "8BIM") {
  Bytes b(sig, sig + 4);
  putU16(b, id);
  b.push_back(0);  // name length 0
  b.push_back(0);  // pad: the name field has even size
  putU32(b, sizeField);
  append(b, data);
  if (data.size() % 2) b.push_back(0);
  return b;
}
inline Bytes resourceBlock(unsigned id, const Bytes& data) { return resourceBlock(id, data, std::uint32_t(data.size())); }

inline Bytes resolutionBlock(unsigned hdpi, unsigned vdpi, std::size_t extra = 0) {
  Bytes d;
  putU32(d, std::uint32_t(hdpi) << 16);
  putU16(d, 1);
  putU16(d, 1);
  putU32(d, std::uint32_t(vdpi) << 16);
  putU16(d, 1);
  putU16(d, 1);
  d.resize(d.size() + extra, 0xAB);
  return resourceBlock(1005, d);
}

struct PsdSpec {
  unsigned channels = 3;
  std::uint32_t height = 2;
  std::uint32_t width = 2;
  unsigned depth = 8;
  unsigned mode = 3;
  unsigned version = 1;
  Bytes colorModeData;
  Bytes resources;  // the blocks; the section length is their size unless resourcesLength is set
  long long resourcesLength = -1;
  Bytes layers;
  int compression = 0;  // -1: the file ends before the compression word
  Bytes imageData;      // everything after the compression word
};

inline Bytes buildPsd(const PsdSpec& s) {
  Bytes b{'8', 'B', 'P', 'S'};
  putU16(b, s.version);
  b.resize(b.size() + 6, 0);
  putU16(b, s.channels);
  putU32(b, s.height);
  putU32(b, s.width);
  putU16(b, s.depth);
  putU16(b, s.mode);
  putU32(b, std::uint32_t(s.colorModeData.size()));
  append(b, s.colorModeData);
  putU32(b, s.resourcesLength >= 0 ? std::uint32_t(s.resourcesLength) : std::uint32_t(s.resources.size()));
  append(b, s.resources);
  putU32(b, std::uint32_t(s.layers.size()));
  append(b, s.layers);
  if (s.compression >= 0) putU16(b, unsigned(s.compression));
  append(b, s.imageData);
  return b;
}

// Raw planes: samples[c][p] (8-bit samples, or 16-bit written big-endian when depth is 16).
inline Bytes rawPlanes(const std::vector<std::vector<unsigned>>& planes, unsigned depth = 8) {
  Bytes b;
  for (const auto& plane : planes)
    for (unsigned v : plane) {
      if (depth == 16) putU16(b, v);
      else b.push_back(std::uint8_t(v));
    }
  return b;
}

// PackBits data of whole planes: row counts (channels x height, not used by the decoder), then
// each plane coded as literal runs of at most 128 bytes.
inline Bytes packBitsLiteral(const std::vector<Bytes>& planeBytes, unsigned height) {
  Bytes counts, data;
  for (const Bytes& plane : planeBytes) {
    for (unsigned r = 0; r < height; ++r) putU16(counts, 0);
    for (std::size_t i = 0; i < plane.size(); i += 128) {
      std::size_t n = std::min<std::size_t>(128, plane.size() - i);
      data.push_back(std::uint8_t(n - 1));
      data.insert(data.end(), plane.begin() + long(i), plane.begin() + long(i + n));
    }
  }
  append(counts, data);
  return counts;
}
