#pragma once
// Decoder of Photoshop files: turns the composite image stored at the end of a PSD
// file into a 24-bit RGB raster. Layers, masks, ZIP data and 1-bit images are not shown.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PsdByteSource.h"

// The decoded picture: 24-bit RGB, rows from the top, three bytes a pixel, no padding.
struct CPsdBitmap {
  int width = 0;
  int height = 0;
  int xPelsPerMeter = 0;
  int yPelsPerMeter = 0;
  std::vector<std::uint8_t> rgb;

  const std::uint8_t* scanLine(int y) const { return rgb.data() + std::size_t(y) * std::size_t(width) * 3; }
  void setPixel(int x, int y, int r, int g, int b);
};

class CPsdImage {
 public:
  // Result codes of Load (there is no -5).
  enum Result : int {
    kOk = 0,
    kCantOpen = -1,
    kBadHeader = -2,
    kBadColorModeData = -3,
    kBadResources = -4,
    kBadImageData = -6,
    kBitmapDepth = -7,
    kBadDepth = -8,
    kNoBitmap = -9,
    kZip = -10,
    kZipPredicted = -11,
    kBadCompression = -12,
  };
  // Colour modes of the header.
  enum Mode : int { kBitmap = 0, kGrey = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kMultichannel = 7, kDuotone = 8, kLab = 9 };

  // Fixed ceilings over what any file may make the decoder allocate.
  static constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 30;
  static constexpr std::uint64_t kMaxSampleBytes = std::uint64_t(1) << 33;
  static constexpr std::uint64_t kMaxColorModeBytes = std::uint64_t(1) << 26;
  static constexpr int kMaxChannels = 56;

  CPsdImage() = default;
  CPsdImage(const CPsdImage&) = delete;
  CPsdImage& operator=(const CPsdImage&) = delete;
  ~CPsdImage() { Free(); }

  // Decodes a file (UTF-8 path); returns 0 or a negative result code. A result of 0
  // does not promise a picture: draw only when GetBitmap() is not null.
  int Load(const std::string& path);
  // The same over any byte source (memory, for instance).
  int Load(CPsdByteSource& source);
  void Free();

  const CPsdBitmap* GetBitmap() const { return m_bitmap.get(); }
  // Hands the decoded picture over (the decoder keeps none afterwards).
  std::unique_ptr<CPsdBitmap> TakeBitmap() { return std::move(m_bitmap); }
  int GetChannels() const { return m_nChannels; }
  int GetHeight() const { return m_nHeight; }
  int GetWidth() const { return m_nWidth; }
  int GetDepth() const { return m_nDepth; }
  int GetMode() const { return m_nMode; }
  int GetIndexCount() const { return m_nIndexCount; }
  bool HasResolution() const { return m_bResolutionRead; }

  // The colour conversions of the decoder (ink and Lab values as the decoder computes them).
  struct Rgb {
    int r, g, b;
  };
  static Rgb CmykToRgb(double c, double m, double y, double k);
  static void LabToXyz(double L, double a, double b, double& X, double& Y, double& Z);
  static Rgb XyzToRgb(double X, double Y, double Z);

 private:
  void Reset();
  bool ReadHeader();
  void ReadColorModeData();
  bool ReadImageResources();
  void SkipLayerSection();
  int ReadImageData();
  // A white picture, or one made of the given pixels (taken over, already in its form).
  bool CreateWhiteBitmap(int width, int height, int xPelsPerMeter, int yPelsPerMeter,
                         std::vector<std::uint8_t>* pixels = nullptr);
  void SetPixelsByMode(const std::vector<std::uint8_t>& samples, int storedChannels, int bps);

  // Field readers: true only when the whole field was read.
  bool ReadU8(std::uint8_t& v);
  bool ReadU16(std::uint16_t& v);
  bool ReadU32(std::uint32_t& v);
  std::uint8_t ColorModeByte(std::size_t i) const;

  bool DecodeRaw(std::vector<std::uint8_t>& samples, int planes, int stored, std::uint64_t planeBytes, int bps);
  bool DecodePackBits(std::vector<std::uint8_t>& samples, int stored, std::uint64_t planeBytes, int bps);

  CPsdByteSource* m_src = nullptr;
  std::unique_ptr<CPsdBitmap> m_bitmap;
  std::int16_t m_nChannels = -1;
  std::int32_t m_nHeight = -1;
  std::int32_t m_nWidth = -1;
  std::int16_t m_nDepth = -1;
  std::int16_t m_nMode = -1;
  std::int32_t m_nColorModeDataLength = -1;
  std::vector<std::uint8_t> m_colorModeData;
  std::int16_t m_nIndexCount = -1;
  bool m_bResolutionRead = false;
  int m_nHorizontalDpi = 0;
  int m_nVerticalDpi = 0;
};
