/*
 * Decodes a PSD file into a 24-bit RGB CPsdBitmap in one forward pass over a CPsdByteSource. Load
 * runs ReadHeader, ReadColorModeData, ReadImageResources, SkipLayerSection and ReadImageData in
 * that order, each reading where the last stopped, and maps an exception in any stage to that
 * stage's error code. ReadImageData checks the header's sizes against fixed limits and the bytes
 * left, decodes raw or PackBits planes into an interleaved sample buffer through PlaneWriter, and
 * SetPixelsByMode converts those samples to RGB by colour mode.
 */
#include "PsdImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The value of sample and colour-table bytes that the file never supplied.
constexpr std::uint8_t kFiller = 254;

// How many channels the colour conversion of a mode looks at (0: the picture stays white).
int usedChannels(int mode, int channels) {
  switch (mode) {
    case CPsdImage::kGrey:
    case CPsdImage::kDuotone:
    case CPsdImage::kIndexed:
      return 1;
    case CPsdImage::kRgb:
    case CPsdImage::kLab:
      return 3;
    case CPsdImage::kCmyk:
      return 4;
    case CPsdImage::kMultichannel:
      // Multichannel images with fewer than 3 channels keep no samples; those with 4 or more are
      // read as CMYK from their first four.
      return channels >= 3 ? std::min(channels, 4) : 0;
    default:
      return 0;
  }
}

int minimumChannels(int mode) {
  switch (mode) {
    case CPsdImage::kRgb:
    case CPsdImage::kLab:
      return 3;
    case CPsdImage::kCmyk:
      return 4;
    default:
      return 1;
  }
}

int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Writes bytes of one channel plane into the pixel-interleaved sample buffer.
struct PlaneWriter {
  std::uint8_t* dst;  // null: the plane is read and dropped
  int stored;         // channels kept per pixel
  int channel;
  int bps;

  void put(std::uint64_t offset, const std::uint8_t* bytes, std::size_t n) const {
    if (!dst) return;
    if (stored == 1) {
      std::memcpy(dst + offset, bytes, n);
      return;
    }
    // Example: stored 3, bps 2, channel 1, plane byte 5 is pixel 2, byte 1 of its sample, so the
    // dst index is 2 * 6 + 1 * 2 + 1 = 15.
    const std::uint64_t stride = std::uint64_t(stored) * bps;
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t o = offset + i;
      std::uint64_t pixel = o / bps;
      dst[pixel * stride + std::uint64_t(channel) * bps + o % bps] = bytes[i];
    }
  }
};

}  // namespace

void CPsdBitmap::setPixel(int x, int y, int r, int g, int b) {
  // rgb holds rows top to bottom at 3 bytes per pixel in red, green, blue order, each value
  // clamped to 0..255.
  std::uint8_t* p = rgb.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
  p[0] = std::uint8_t(clamp255(r));
  p[1] = std::uint8_t(clamp255(g));
  p[2] = std::uint8_t(clamp255(b));
}

void CPsdImage::Free() {
  m_bitmap.reset();
  m_colorModeData.clear();
  m_colorModeData.shrink_to_fit();
}

void CPsdImage::Reset() {
  Free();
  m_nChannels = -1;
  m_nHeight = -1;
  m_nWidth = -1;
  m_nDepth = -1;
  m_nMode = -1;
  m_nColorModeDataLength = -1;
  m_nIndexCount = -1;
  m_bResolutionRead = false;
  m_nHorizontalDpi = 0;
  m_nVerticalDpi = 0;
}

int CPsdImage::Load(const std::string& path) {
  CPsdFileSource file;
  if (!file.open(path)) {
    Reset();
    return kCantOpen;
  }
  return Load(file);  // the source closes the file on every path
}

int CPsdImage::Load(CPsdByteSource& source) {
  Reset();
  m_src = &source;
  // Detach clears m_src on every return or exception, so the source is never used after Load has
  // returned.
  struct Detach {
    CPsdByteSource*& s;
    ~Detach() { s = nullptr; }
  } detach{m_src};

  try {
    if (!ReadHeader()) return kBadHeader;
  } catch (...) {
    return kBadHeader;
  }
  try {
    ReadColorModeData();
  } catch (...) {
    return kBadColorModeData;
  }
  try {
    if (!ReadImageResources()) return kBadResources;
    SkipLayerSection();
  } catch (...) {
    return kBadResources;
  }
  // Each stage has its own try, so an exception maps to the code of the stage it came from; a
  // failed image stage also drops any part-built bitmap.
  try {
    return ReadImageData();
  } catch (...) {
    m_bitmap.reset();
    return kBadImageData;
  }
}

bool CPsdImage::ReadU8(std::uint8_t& v) { return m_src->read(&v, 1) == 1; }

bool CPsdImage::ReadU16(std::uint16_t& v) {
  std::uint8_t b[2];
  if (m_src->read(b, 2) != 2) return false;
  v = std::uint16_t((b[0] << 8) | b[1]);
  return true;
}

bool CPsdImage::ReadU32(std::uint32_t& v) {
  std::uint8_t b[4];
  if (m_src->read(b, 4) != 4) return false;
  v = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
  return true;
}

bool CPsdImage::ReadHeader() {
  std::uint8_t h[26];
  // The 26 header bytes are the signature, the version (which must be 1), six reserved zero bytes,
  // then channels, height, width, depth and mode.
  if (m_src->read(h, sizeof h) != sizeof h) return false;
  if (std::memcmp(h, "8BPS", 4) != 0) return false;
  if (h[4] != 0 || h[5] != 1) return false;
  for (int i = 6; i < 12; ++i)
    if (h[i] != 0) return false;
  auto u16 = [&](int o) { return std::uint16_t((h[o] << 8) | h[o + 1]); };
  auto u32 = [&](int o) {
    return (std::uint32_t(h[o]) << 24) | (std::uint32_t(h[o + 1]) << 16) | (std::uint32_t(h[o + 2]) << 8) | h[o + 3];
  };
  m_nChannels = std::int16_t(u16(12));
  // Height and width are read as signed values, so values of 2^31 and up turn negative and are
  // rejected in ReadImageData.
  m_nHeight = std::int32_t(u32(14));
  m_nWidth = std::int32_t(u32(18));
  m_nDepth = std::int16_t(u16(22));
  m_nMode = std::int16_t(u16(24));
  return true;
}

void CPsdImage::ReadColorModeData() {
  m_colorModeData.clear();
  std::uint32_t len;
  if (!ReadU32(len)) return;  // a length never read is not acted on
  // The declared length is kept even when fewer bytes are stored, and the indexed-colour check
  // later uses it.
  m_nColorModeDataLength = std::int32_t(len);
  if (m_nColorModeDataLength <= 0) return;
  // Keep only what the file holds; bytes past its end read as the filler.
  std::uint64_t n = std::min<std::uint64_t>(len, m_src->remaining());
  // The cap goes through bad_alloc so that Load reports kBadColorModeData.
  if (n > kMaxColorModeBytes) throw std::bad_alloc();
  m_colorModeData.resize(static_cast<std::size_t>(n), kFiller);
  m_colorModeData.resize(m_src->read(m_colorModeData.data(), m_colorModeData.size()));
}

std::uint8_t CPsdImage::ColorModeByte(std::size_t i) const {
  return i < m_colorModeData.size() ? m_colorModeData[i] : kFiller;
}

bool CPsdImage::ReadImageResources() {
  std::uint32_t lenField;
  if (!ReadU32(lenField)) return true;  // the file ended: no section to check
  // The length is taken as signed, so a declared length of 2^31 or more is negative and can never
  // match count.
  const std::int64_t L = std::int32_t(lenField);
  std::int64_t count = 0;
  // When the file ends right after the length, the section is valid only if it was declared empty.
  if (m_src->atEnd()) return count == L;

  while (count < L) {
    std::uint8_t sig[4];
    bool sigRead = m_src->read(sig, 4) == 4;
    // A block without the 8BIM signature consumes only its 4 signature bytes, and the loop goes on
    // with the next 4.
    if (sigRead) count += 4;
    if (sigRead && std::memcmp(sig, "8BIM", 4) == 0) {
      std::uint16_t id = 0;
      if (ReadU16(id)) count += 2;
      std::uint8_t nameLen = 0;
      if (ReadU8(nameLen)) {
        count += 1;
        count += std::int64_t(m_src->skip(nameLen));
        // The name is a length byte plus text, padded to an even total, so an even text length
        // takes one pad byte: length 4 gives 1 + 4 + 1 = 6.
        if (nameLen % 2 == 0) {
          std::uint8_t pad;
          if (ReadU8(pad)) count += 1;
        }
      }
      std::uint32_t sizeField = 0;
      if (ReadU32(sizeField)) count += 4;
      std::int64_t size = std::int32_t(sizeField);
      // Block data is padded to an even size, so 5 bytes of data take 6.
      if (size & 1) size += 1;
      if (size > 0) {
        // The fixed fields of the blocks the decoder looks at.
        int fields = 0;
        switch (id) {
          case 1000: fields = 10; break;
          case 1005: fields = 16; break;
          case 1007: fields = 14; break;
          case 1033:
          case 1036: fields = 28; break;
          case 1034: fields = 2; break;
          case 1037: fields = 4; break;
          case 1046: fields = 2; break;
          case 1047: fields = 2; break;
          default: break;
        }
        // Either of these two blocks, when smaller than its fixed fields, fails the whole section.
        if ((id == 1033 || id == 1036) && size < 28) return false;
        std::int64_t consumed = 0;
        if (fields > 0 && size >= fields) {
          std::uint8_t f[28];
          std::size_t got = 0;
          // Each field counts only when read whole; the fields here are 1, 2 or 4 bytes.
          auto field = [&](int n) -> bool {
            if (m_src->read(f + got, n) != std::size_t(n)) return false;
            got += n;
            count += n;
            consumed += n;
            return true;
          };
          auto be16 = [&](std::size_t o) { return int((f[o] << 8) | f[o + 1]); };
          switch (id) {
            case 1005:
              if (field(2) && field(4) && field(2) && field(2) && field(4) && field(2)) {
                // The values at byte 0 and byte 8 of the 16 bytes read become the horizontal and
                // vertical resolution.
                m_nHorizontalDpi = be16(0);
                m_nVerticalDpi = be16(8);
                m_bResolutionRead = true;
              }
              break;
            case 1000:
              for (int i = 0; i < 5 && field(2); ++i) {}
              break;
            case 1007:
              (void)(field(2) && field(2) && field(2) && field(2) && field(2) && field(2) && field(1) && field(1));
              break;
            case 1033:
            case 1036:
              for (int i = 0; i < 6 && field(4); ++i) {}
              // The last two 2-byte fields are read only when all six 4-byte fields were read.
              if (consumed == 24) (void)(field(2) && field(2));
              break;
            case 1037:
              field(4);
              break;
            case 1046:
              if (field(2)) m_nIndexCount = std::int16_t(be16(0));
              break;
            default:  // 1034, 1047
              field(2);
              break;
          }
        }
        // A block larger than its fields (or smaller, or not looked at) is passed by its size.
        if (size > consumed) count += std::int64_t(m_src->skip(std::uint64_t(size - consumed)));
      }
    }
    // A source at its end stops the loop, so a truncated section returns with count short of L.
    if (m_src->atEnd()) break;
  }
  return count == L;
}

void CPsdImage::SkipLayerSection() {
  std::uint32_t len;
  if (!ReadU32(len)) return;
  if (std::int32_t(len) > 0) m_src->skip(len);
}

bool CPsdImage::DecodeRaw(std::vector<std::uint8_t>& samples, int planes, int stored, std::uint64_t planeBytes,
                          int bps) {
  std::vector<std::uint8_t> chunk(std::size_t(std::min<std::uint64_t>(planeBytes, 1 << 16)) + 1);
  // Planes are read in file order. Planes from stored on are read and dropped through a null
  // writer, so each following plane starts at the right byte.
  for (int c = 0; c < planes; ++c) {
    PlaneWriter w{c < stored ? samples.data() : nullptr, stored, c, bps};
    for (std::uint64_t done = 0; done < planeBytes;) {
      std::size_t n = std::size_t(std::min<std::uint64_t>(planeBytes - done, chunk.size()));
      // A short read returns false; the plane bytes already written stay.
      if (m_src->read(chunk.data(), n) != n) return false;
      w.put(done, chunk.data(), n);
      done += n;
    }
  }
  return true;
}

bool CPsdImage::DecodePackBits(std::vector<std::uint8_t>& samples, int stored, std::uint64_t planeBytes, int bps) {
  // Input is taken through a local buffer: the image data is the last thing in the file.
  std::vector<std::uint8_t> in(1 << 16);
  std::size_t inPos = 0, inLen = 0;
  auto next = [&](std::uint8_t& b) -> bool {
    if (inPos == inLen) {
      inLen = m_src->read(in.data(), in.size());
      inPos = 0;
      if (inLen == 0) return false;
    }
    b = in[inPos++];
    return true;
  };

  std::uint8_t run[128];
  // Every channel is decoded, kept or not, because the row lengths were skipped and a dropped
  // plane's compressed length is known only by decoding it.
  for (int c = 0; c < m_nChannels; ++c) {
    PlaneWriter w{c < stored ? samples.data() : nullptr, stored, c, bps};
    std::uint64_t produced = 0;
    while (produced < planeBytes) {
      std::uint8_t h;
      if (!next(h)) return false;
      std::size_t n = 0;
      // A header byte h below 128 copies the next h + 1 bytes; above 128 it repeats one byte 257 -
      // h times (h = 254 gives 3); 128 gives nothing and is passed over.
      if (h < 128) {
        n = std::size_t(h) + 1;
        for (std::size_t i = 0; i < n; ++i) {
          if (!next(run[i])) {
            // Cut short by the end of the file: what was read is kept, but the plane is incomplete.
            n = i;
            w.put(produced, run, std::size_t(std::min<std::uint64_t>(n, planeBytes - produced)));
            return false;
          }
        }
      } else if (h > 128) {
        n = 257 - std::size_t(h);
        std::uint8_t v;
        if (!next(v)) return false;
        std::memset(run, v, n);
      }
      // A run that goes past the plane stops at its end.
      std::size_t k = std::size_t(std::min<std::uint64_t>(n, planeBytes - produced));
      w.put(produced, run, k);
      // Run bytes past the plane's end are dropped, and the next plane starts at the next header
      // byte.
      produced += k;
    }
  }
  return true;
}

int CPsdImage::ReadImageData() {
  std::uint16_t compWord;
  // Missing image data is not an error: Load returns kOk with no bitmap.
  if (m_src->atEnd() || !ReadU16(compWord)) return kOk;
  const std::int16_t compression = std::int16_t(compWord);
  if (compression == 2) return kZip;
  if (compression == 3) return kZipPredicted;
  if (compression != 0 && compression != 1) return kBadCompression;
  if (m_nDepth == 1) return kBitmapDepth;
  if (m_nDepth != 8 && m_nDepth != 16) return kBadDepth;

  // Everything below is sized from the header: check it before any allocation.
  const int channels = m_nChannels;
  if (channels < minimumChannels(m_nMode) || channels > kMaxChannels) return kBadImageData;
  // Zero widths and heights pass these checks, but CreateWhiteBitmap later refuses them with
  // kNoBitmap.
  if (m_nWidth < 0 || m_nHeight < 0) return kBadImageData;
  const int bps = m_nDepth / 8;
  const std::uint64_t pixels = std::uint64_t(m_nWidth) * std::uint64_t(m_nHeight);
  if (pixels > kMaxPixels) return kBadImageData;
  const std::uint64_t planeBytes = pixels * std::uint64_t(bps);
  const int stored = usedChannels(m_nMode, channels);
  const std::uint64_t sampleBytes = planeBytes * std::uint64_t(stored);
  if (sampleBytes > kMaxSampleBytes) return kBadImageData;

  // Data the file cannot hold means the file ends inside it: no picture.
  const std::uint64_t avail = m_src->remaining();
  int rawPlanes = 0;
  if (compression == 0) {
    // Raw CMYK takes every channel's plane from the file; other modes read only the planes they
    // keep, and at least one.
    rawPlanes = m_nMode == kCmyk ? channels : std::max(stored, 1);
    if (avail < planeBytes * std::uint64_t(rawPlanes)) return kOk;
  } else {
    // PackBits data starts with 2 bytes per row per channel of row lengths. Example: 1,000,000
    // plane bytes over all channels need at least (1,000,000 + 63) / 64 = 15,626 bytes after that
    // table.
    const std::uint64_t rowCounts = std::uint64_t(channels) * std::uint64_t(m_nHeight) * 2;
    const std::uint64_t total = planeBytes * std::uint64_t(channels);
    // A PackBits byte pair yields at most 128 bytes.
    if (avail < rowCounts || (total + 63) / 64 > avail - rowCounts) return kOk;
  }

  std::vector<std::uint8_t> samples(static_cast<std::size_t>(sampleBytes), kFiller);
  if (compression == 0) {
    // A decode that runs out of data leaves no bitmap but still returns kOk.
    if (!DecodeRaw(samples, rawPlanes, stored, planeBytes, bps)) return kOk;
  } else {
    const std::uint64_t rowCounts = std::uint64_t(channels) * std::uint64_t(m_nHeight) * 2;
    if (m_src->skip(rowCounts) != rowCounts) return kOk;
    if (!DecodePackBits(samples, stored, planeBytes, bps)) return kOk;
  }

  // Resolution is stored as pixels per metre, dpi * 10000 / 254, so 72 dpi gives 2834 in integer
  // arithmetic.
  int xRes = 3780, yRes = 3780;
  if (m_bResolutionRead) {
    xRes = m_nHorizontalDpi * 10000 / 254;
    yRes = m_nVerticalDpi * 10000 / 254;
  }
  // 8-bit RGB samples are the picture already: taken over, not copied, which halves the
  // memory a large file needs.
  if (m_nMode == kRgb && bps == 1 && stored == 3)
    return CreateWhiteBitmap(m_nWidth, m_nHeight, xRes, yRes, &samples) ? kOk : kNoBitmap;
  // Other layouts start from white, so a mode that SetPixelsByMode does not handle stays white.
  if (!CreateWhiteBitmap(m_nWidth, m_nHeight, xRes, yRes)) return kNoBitmap;
  SetPixelsByMode(samples, stored, bps);
  return kOk;
}

bool CPsdImage::CreateWhiteBitmap(int width, int height, int xPelsPerMeter, int yPelsPerMeter,
                                  std::vector<std::uint8_t>* pixels) {
  m_bitmap.reset();
  if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > kMaxPixels) return false;
  try {
    auto bmp = std::make_unique<CPsdBitmap>();
    bmp->width = width;
    bmp->height = height;
    bmp->xPelsPerMeter = xPelsPerMeter;
    bmp->yPelsPerMeter = yPelsPerMeter;
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 3;
    // The buffer is moved in only when it holds exactly width * height * 3 bytes; otherwise the
    // bitmap is filled white.
    if (pixels && pixels->size() == bytes) bmp->rgb = std::move(*pixels);
    else bmp->rgb.assign(bytes, 255);
    m_bitmap = std::move(bmp);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

CPsdImage::Rgb CPsdImage::CmykToRgb(double c, double m, double y, double k) {
  // ink is already inverted from the sample; each channel is 255 * (1 - (k + (1 - k) * ink)),
  // rounded, so ink 0 with k 0 gives 255 and ink 1 gives 0.
  auto comp = [k](double ink) { return int(std::floor((1.0 - (k + (1.0 - k) * ink)) * 255.0 + 0.5)); };
  return {comp(c), comp(m), comp(y)};
}

void CPsdImage::LabToXyz(double L, double a, double b, double& X, double& Y, double& Z) {
  // These are the inverse CIE L*a*b* formulas with white point X 95.047, Y 100, Z 108.883; cubes
  // at or below 0.008856 use the linear segment.
  double fy = (L + 16.0) / 116.0;
  double fx = a / 500.0 + fy;
  double fz = fy - b / 200.0;
  auto f = [](double t) {
    double t3 = t * t * t;
    return t3 > 0.008856 ? t3 : (t - 16.0 / 116.0) / 7.787;
  };
  X = 95.047 * f(fx);
  Y = 100.0 * f(fy);
  Z = 108.883 * f(fz);
}

CPsdImage::Rgb CPsdImage::XyzToRgb(double X, double Y, double Z) {
  double x = X / 100.0, y = Y / 100.0, z = Z / 100.0;
  // XYZ scaled to 0..1 becomes linear sRGB and then passes through the sRGB transfer curve; the
  // result is scaled by 256 and clamped later in setPixel.
  double r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
  double g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
  double b = 0.0557 * x - 0.2040 * y + 1.0570 * z;
  auto gamma = [](double v) {
    v = v > 0.0031308 ? 1.055 * std::pow(v, 1.0 / 2.4) - 0.055 : 12.92 * v;
    return int(256.0 * v);
  };
  return {gamma(r), gamma(g), gamma(b)};
}

void CPsdImage::SetPixelsByMode(const std::vector<std::uint8_t>& samples, int stored, int bps) {
  CPsdBitmap& bmp = *m_bitmap;
  const std::uint64_t pixels = std::uint64_t(bmp.width) * std::uint64_t(bmp.height);
  // D is the count of possible sample values, so sample / D lies in [0, 1).
  const double D = m_nDepth == 16 ? 65536.0 : 256.0;
  const std::size_t step = std::size_t(stored) * bps;
  auto sample = [&](std::uint64_t p, int c) -> unsigned {
    const std::uint8_t* s = samples.data() + p * step + std::size_t(c) * bps;
    return bps == 2 ? (unsigned(s[0]) << 8) | s[1] : s[0];
  };
  // high is the most significant byte of a sample, which grey, indexed and RGB use at either
  // depth.
  auto high = [&](std::uint64_t p, int c) -> int { return samples[p * step + std::size_t(c) * bps]; };
  auto ink = [&](std::uint64_t p, int c) { return 1.0 - sample(p, c) / D; };

  const int w = bmp.width;
  switch (m_nMode) {
    case kGrey:
    case kDuotone:
      for (std::uint64_t p = 0; p < pixels; ++p) {
        int v = high(p, 0);
        bmp.setPixel(int(p % w), int(p / w), v, v, v);
      }
      break;
    case kIndexed:
      // Only a 768-byte colour table with a positive index count is used; otherwise the picture
      // stays white. Red entries sit at v, green at 256 + v and blue at 512 + v, and bytes missing
      // from the file read as the filler.
      if (m_nColorModeDataLength != 768 || m_nIndexCount <= 0) break;
      for (std::uint64_t p = 0; p < pixels; ++p) {
        int v = high(p, 0);
        bmp.setPixel(int(p % w), int(p / w), ColorModeByte(v), ColorModeByte(256 + v), ColorModeByte(512 + v));
      }
      break;
    case kRgb:
      for (std::uint64_t p = 0; p < pixels; ++p)
        bmp.setPixel(int(p % w), int(p / w), high(p, 0), high(p, 1), high(p, 2));
      break;
    case kCmyk:
    case kMultichannel:
      // CMYK always keeps 4 channels; multichannel with 3 kept has no black, so k is 0.
      if (stored < 3) break;
      for (std::uint64_t p = 0; p < pixels; ++p) {
        double k = stored >= 4 ? ink(p, 3) : 0.0;
        Rgb c = CmykToRgb(ink(p, 0), ink(p, 1), ink(p, 2), k);
        bmp.setPixel(int(p % w), int(p / w), c.r, c.g, c.b);
      }
      break;
    case kLab:
      for (std::uint64_t p = 0; p < pixels; ++p) {
        // Example at 8 bits: an L sample of 255 gives int(99.6) = 99, and an a sample of 128 gives
        // 0.
        int L = int(sample(p, 0) * 100.0 / D);
        int a = int(sample(p, 1) * 256.0 / D - 128.0);
        int b = int(sample(p, 2) * 256.0 / D - 128.0);
        double X, Y, Z;
        LabToXyz(L, a, b, X, Y, Z);
        Rgb c = XyzToRgb(X, Y, Z);
        bmp.setPixel(int(p % w), int(p / w), c.r, c.g, c.b);
      }
      break;
    default:
      break;
  }
}
