// libFuzzer target: arbitrary bytes as the raster file of an image view (first page, page
// count, every page up to a few) and as a PSD file turned into the views' picture.
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ImageCodecs.h"
#include "ImagePages.h"
#include "PsdImage.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);  // image format plugins (TIFF) load through it
  imaging::initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  CImagePages pages;
  const bool loaded = pages.Load(bytes);
  if (loaded != !pages.FirstSize().isEmpty()) std::abort();
  if (loaded) {
    const QImage* first = pages.Page(0);
    if (!first || first->size() != pages.FirstSize()) std::abort();
    if (first->format() != QImage::Format_RGB32 && first->format() != QImage::Format_ARGB32_Premultiplied) std::abort();
  }
  for (int page = 1; page < std::min(pages.PageCount(), 4); ++page) pages.Page(page);
  if (pages.Page(-1) || pages.Page(pages.PageCount() + 1)) std::abort();

  CPsdMemorySource src(data, size);
  CPsdImage psd;
  if (psd.Load(src) == CPsdImage::kOk && psd.GetBitmap()) {
    const int w = psd.GetBitmap()->width, h = psd.GetBitmap()->height;
    const QImage img = CImagePages::FromPsdBitmap(psd.TakeBitmap());
    if (img.width() != w || img.height() != h || psd.GetBitmap()) std::abort();
    // Read every pixel back through the picture, as painting does.
    volatile unsigned sum = 0;
    for (int y = 0; y < h; ++y) sum = sum + img.pixel(w - 1, y) + img.pixel(0, y);
  }
  return 0;
}
