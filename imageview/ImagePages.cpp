#include "ImagePages.h"

#include "ImageCodecs.h"
#include "PsdImage.h"

void CImagePages::Clear() {
  m_bytes.clear();
  m_pages.clear();
  m_nPageCount = 0;
  m_firstSize = QSize(0, 0);
}

bool CImagePages::Load(QByteArray bytes) {
  Clear();
  const imaging::ImageInfo info = imaging::probe(bytes);
  QImage first = Drawable(imaging::decode(bytes, 0));
  if (first.isNull()) return false;
  m_firstSize = first.size();
  m_pages[0] = std::move(first);
  if ((info.format == "tiff" || info.format == "gif") && info.pageCount > 1) {
    m_nPageCount = info.pageCount;
    m_bytes = std::move(bytes);
  }
  return true;
}

const QImage* CImagePages::Page(int page) {
  auto it = m_pages.find(page);
  if (it == m_pages.end()) {
    if (m_bytes.isEmpty() || page < 0 || page >= m_nPageCount) return nullptr;
    it = m_pages.emplace(page, Drawable(imaging::decode(m_bytes, page))).first;
    Trim(page);
  }
  return it->second.isNull() ? nullptr : &it->second;
}

void CImagePages::Trim(int keep) {
  qint64 total = 0;
  for (const auto& entry : m_pages) total += entry.second.sizeInBytes();
  for (auto it = m_pages.begin(); it != m_pages.end() && total > kCacheBytes;) {
    if (it->first == keep) {
      ++it;
      continue;
    }
    total -= it->second.sizeInBytes();
    it = m_pages.erase(it);
  }
}

QImage CImagePages::Drawable(QImage img) {
  if (img.isNull()) return img;
  const QImage::Format want = img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  if (img.format() != want) img.convertTo(want);
  return img;
}

QImage CImagePages::FromPsdBitmap(const CPsdBitmap& bmp) {
  if (bmp.width <= 0 || bmp.height <= 0 ||
      bmp.rgb.size() < std::size_t(bmp.width) * std::size_t(bmp.height) * 3)
    return {};
  QImage img(bmp.width, bmp.height, QImage::Format_RGB32);
  if (img.isNull()) return img;
  for (int y = 0; y < bmp.height; ++y) {
    const std::uint8_t* s = bmp.scanLine(y);
    auto* d = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < bmp.width; ++x, s += 3) d[x] = qRgb(s[0], s[1], s[2]);
  }
  img.setDotsPerMeterX(bmp.xPelsPerMeter);
  img.setDotsPerMeterY(bmp.yPelsPerMeter);
  return img;
}
