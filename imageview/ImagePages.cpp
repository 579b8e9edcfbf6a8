/*
 * Holds the decoded pages of one raster file and converts pictures into drawable forms. Load
 * decodes page 0 at once; only for a TIFF with several pages does it keep the raw bytes so Page
 * can decode further pages on demand. Each newly decoded page runs Trim, which evicts cached pages
 * in ascending page order until the total is within the byte budget, skipping the page just asked
 * for. The static helpers serve the views: Drawable normalises formats, FromPsdBitmap wraps the
 * PSD decoder's pixels and HalfSize builds the reduced levels.
 */
#include "ImagePages.h"

#include <algorithm>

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
  QImage first = Drawable(imaging::decode(bytes, 0));
  // An undecodable first page leaves the cleared state: no pages and a size of 0 x 0.
  if (first.isNull()) return false;
  m_firstSize = first.size();
  m_pages[0] = std::move(first);
  // Pages of a TIFF file are shown one by one; a GIF shows its first frame, however many
  // follow (counting them would walk the whole file).
  if (imaging::detectFormat(bytes) == "tiff") {
    const int count = imaging::probe(bytes).pageCount;
    // A TIFF with one page does not keep its bytes, so Page never decodes again.
    if (count > 1) {
      m_nPageCount = count;
      m_bytes = std::move(bytes);
    }
  }
  return true;
}

const QImage* CImagePages::Page(int page) {
  auto it = m_pages.find(page);
  if (it == m_pages.end()) {
    // Without kept bytes only cached pages exist; an index outside 0 to count-1 gives null.
    if (m_bytes.isEmpty() || page < 0 || page >= m_nPageCount) return nullptr;
    // A failed decode is cached as a null image, so it is not retried and Page returns null for
    // it.
    it = m_pages.emplace(page, Drawable(imaging::decode(m_bytes, page))).first;
    Trim(page);
  }
  return it->second.isNull() ? nullptr : &it->second;
}

void CImagePages::Trim(int keep) {
  qint64 total = 0;
  for (const auto& entry : m_pages) total += entry.second.sizeInBytes();
  // Eviction runs from the lowest page number. For example, with pages 0, 1 and 2 of 100 MiB each
  // and page 2 just decoded, page 0 goes and 200 MiB stays.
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

QImage CImagePages::FromPsdBitmap(std::unique_ptr<CPsdBitmap> bmp) {
  // Rejects a bitmap whose buffer holds fewer than width x height x 3 bytes; for example, 10 x 10
  // needs 300.
  if (!bmp || bmp->width <= 0 || bmp->height <= 0 ||
      bmp->rgb.size() < std::size_t(bmp->width) * std::size_t(bmp->height) * 3)
    return {};
  CPsdBitmap* owned = bmp.release();
  QImage img(owned->rgb.data(), owned->width, owned->height, qsizetype(owned->width) * 3, QImage::Format_RGB888,
             [](void* p) { delete static_cast<CPsdBitmap*>(p); }, owned);
  if (img.isNull()) {
    // When no image was made over the bitmap, it is deleted here.
    delete owned;
    return img;
  }
  img.setDotsPerMeterX(owned->xPelsPerMeter);
  img.setDotsPerMeterY(owned->yPelsPerMeter);
  return img;
}

QImage CImagePages::HalfSize(const QImage& in) {
  if (in.isNull()) return {};
  const bool direct = in.format() == QImage::Format_RGB888 || in.format() == QImage::Format_RGB32 ||
                      in.format() == QImage::Format_ARGB32_Premultiplied;
  const QImage src = direct ? in : Drawable(in);
  const int bpp = src.depth() / 8;
  const int w = std::max(1, src.width() / 2), h = std::max(1, src.height() / 2);
  QImage out(w, h, src.format());
  if (out.isNull()) return out;
  // Every channel byte averages alone: right for premultiplied colour as well.
  const int dx = src.width() > 1 ? bpp : 0;
  for (int y = 0; y < h; ++y) {
    // A last odd row, or a source one row high, is paired with itself by the clamp.
    const uchar* r0 = src.constScanLine(std::min(2 * y, src.height() - 1));
    const uchar* r1 = src.constScanLine(std::min(2 * y + 1, src.height() - 1));
    uchar* d = out.scanLine(y);
    for (int x = 0; x < w; ++x) {
      const int o = 2 * x * bpp;
      // Adding 2 rounds the mean of four to the nearest value; for example, 1, 2, 2, 2 sums to 7,
      // giving 9 / 4 = 2.
      for (int c = 0; c < bpp; ++c) d[x * bpp + c] = uchar((r0[o + c] + r0[o + dx + c] + r1[o + c] + r1[o + dx + c] + 2) / 4);
    }
  }
  out.setDotsPerMeterX(src.dotsPerMeterX() / 2);
  out.setDotsPerMeterY(src.dotsPerMeterY() / 2);
  return out;
}
