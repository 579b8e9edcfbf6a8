#include "DwgPreviewRenderer.h"

#include <cstring>
#include <exception>

#include "DibImage.h"
#include "OdGsOffscreenRenderer.h"

std::vector<std::uint8_t> CDwgPreviewRenderer::Render(OdDbDatabase& db) const {
  try {
    OdGsOffscreenOptions o;
    o.width = kWidth;
    o.height = kHeight;
    const std::uint32_t ref = db.queryTileMode() ? m_crModelBackground : m_crPaperBackground;
    o.background = long(((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF));
    // Sharp lines keep the picture to the drawing's few colours, which the bitmap's
    // colour table then holds exactly.
    o.smooth = false;
    OdGsOffscreenRenderer renderer;
    const QImage img = renderer.render(&db, o).convertToFormat(QImage::Format_RGB32);
    if (img.width() != kWidth || img.height() != kHeight) return {};
    zdwg::DibPicture pic;
    pic.width = img.width();
    pic.height = img.height();
    pic.argb.resize(std::size_t(pic.width) * std::size_t(pic.height));
    for (int y = 0; y < pic.height; ++y)
      std::memcpy(pic.argb.data() + std::size_t(y) * std::size_t(pic.width), img.constScanLine(y), std::size_t(pic.width) * 4);
    return zdwg::encodePackedDib8(pic);
  } catch (const OdError&) {
  } catch (const std::exception&) {
  }
  // The writer then keeps the preview the drawing was read with.
  return {};
}
