#pragma once
// Reading a device's picture back in pieces, for printing in bands: a snapshot of
// a device renders any rectangle of its output as a 24-bit raster image.
#include <cstdint>
#include <vector>

#include "OdGsDevice.h"

// A raster image of 24-bit pixels (blue, green, red), scan lines from the bottom up,
// each padded to a multiple of 4 bytes, as a bottom-up device-independent bitmap holds them.
class OdGiRasterImage : public OdRxObject {
 public:
  OdGiRasterImage(int width, int height);
  int pixelWidth() const { return m_w; }
  int pixelHeight() const { return m_h; }
  int scanLineSize() const { return m_stride; }
  // Copies count scan lines from firstLine (0 is the bottom line); lines past the image are left alone.
  void copyScanLines(void* dst, int firstLine, int count) const;
  std::uint8_t* scanLine(int line) { return m_bits.data() + std::size_t(line) * std::size_t(m_stride); }

 private:
  int m_w, m_h, m_stride;
  std::vector<std::uint8_t> m_bits;
};
using OdGiRasterImagePtr = OdSmartPtr<OdGiRasterImage>;

class DeviceSnapshot {
 public:
  // The device (a "WinGDI.gs" device) and the output rectangle it renders into.
  DeviceSnapshot(const OdGsDevicePtr& device, const OdGsDCRect& outputRect);
  // The device's picture inside a rectangle of output pixels (corners in any order);
  // null for an empty rectangle or a device that cannot be read back.
  OdGiRasterImagePtr captureRasterImage(const OdGsDCRect& band);

 private:
  OdGsDevicePtr m_device;
  OdGsDCRect m_output;
};
