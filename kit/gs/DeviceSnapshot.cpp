/*
 * Captures part of a device's picture as a bottom-up 24-bit raster for banded printing.
 * captureRasterImage reaches the Qt device, through a layout helper when there is one, resizes the
 * output and prepares the views, then renders the band and copies it row by row.
 */
#include "DeviceSnapshot.h"

#include <cstring>

#include "OdGsLayoutHelper.h"
#include "OdGsQtDevice.h"

// Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, padded to 16. Pixels start
// white.
OdGiRasterImage::OdGiRasterImage(int width, int height)
    : m_w(std::max(0, width)), m_h(std::max(0, height)), m_stride(((std::max(0, width) * 3) + 3) & ~3),
      m_bits(std::size_t(m_stride) * std::size_t(m_h), 0xFF) {}

void OdGiRasterImage::copyScanLines(void* dst, int firstLine, int count) const {
  if (!dst || firstLine < 0 || count <= 0) return;
  int last = std::min(m_h, firstLine + count);
  for (int l = firstLine; l < last; ++l)
    std::memcpy(static_cast<std::uint8_t*>(dst) + std::size_t(l - firstLine) * std::size_t(m_stride),
                m_bits.data() + std::size_t(l) * std::size_t(m_stride), std::size_t(m_stride));
}

DeviceSnapshot::DeviceSnapshot(const OdGsDevicePtr& device, const OdGsDCRect& outputRect)
    : m_device(device), m_output(outputRect) {}

OdGiRasterImagePtr DeviceSnapshot::captureRasterImage(const OdGsDCRect& band) {
  OdGsDevicePtr dev = m_device;
  if (auto helper = OdSmartPtr<OdGsLayoutHelper>::tryCast(dev)) dev = helper->underlyingDevice();
  auto qt = OdSmartPtr<OdGsQtDevice>::tryCast(dev);
  if (!qt) return {};
  long x0 = std::min(band.m_min.x, band.m_max.x), x1 = std::max(band.m_min.x, band.m_max.x);
  long y0 = std::min(band.m_min.y, band.m_max.y), y1 = std::max(band.m_min.y, band.m_max.y);
  long w = x1 - x0, h = y1 - y0;
  // Empty bands, and bands wider or taller than 32768 pixels, give a null image.
  if (w <= 0 || h <= 0 || w > 32768 || h > 32768) return {};
  // The output is resized before the views are prepared, so the band is rendered at the output's
  // size.
  m_device->resizeOutput(m_output);
  if (auto helper = OdSmartPtr<OdGsLayoutHelper>::tryCast(m_device)) helper->prepareViews();
  QImage img = qt->renderRegion(QRect(int(x0), int(y0), int(w), int(h)));
  OdGiRasterImagePtr out(new OdGiRasterImage(int(w), int(h)));
  for (int y = 0; y < int(h); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    std::uint8_t* d = out->scanLine(int(h) - 1 - y);  // bottom-up
    for (int x = 0; x < int(w); ++x) {
      d[3 * x] = std::uint8_t(qBlue(src[x]));
      d[3 * x + 1] = std::uint8_t(qGreen(src[x]));
      d[3 * x + 2] = std::uint8_t(qRed(src[x]));
    }
  }
  return out;
}
