// The BMP reader on ImageMagick, in a module of its own: the image layer loads it (and
// ImageMagick's libraries with it) when the first BMP picture is read, so that a run that
// reads none maps none of them.
#include <Magick++.h>

#include "BmpDecoder.h"
#include "BmpReader.h"

#include <mutex>

namespace imaging {

namespace {

void setUp() {
  static std::once_flag once;
  std::call_once(once, [] {
    Magick::InitializeMagick(nullptr);
    // Failures come back as exceptions; nothing is printed.
    MagickCore::SetErrorHandler(nullptr);
    MagickCore::SetWarningHandler(nullptr);
    // One thread (the program decodes on its own workers), bounded pixels and memory, and
    // never a pixel cache on disk.
    MagickCore::SetMagickResourceLimit(MagickCore::ThreadResource, 1);
    MagickCore::SetMagickResourceLimit(MagickCore::AreaResource, MagickCore::MagickSizeType(kMaxBmpPixels));
    MagickCore::SetMagickResourceLimit(MagickCore::WidthResource, 1u << 20);
    MagickCore::SetMagickResourceLimit(MagickCore::HeightResource, 1u << 20);
    MagickCore::SetMagickResourceLimit(MagickCore::MemoryResource, MagickCore::MagickSizeType(3) << 30);
    MagickCore::SetMagickResourceLimit(MagickCore::MapResource, MagickCore::MagickSizeType(3) << 30);
    MagickCore::SetMagickResourceLimit(MagickCore::DiskResource, 0);
  });
}

// The reader of BMP alone, whatever the bytes look like to ImageMagick's guessing.
bool readBmp(const QByteArray& bytes, Magick::Image& img, bool ping, QString* error) {
  if (bytes.size() < 2) {
    if (error) *error = QStringLiteral("not a BMP picture");
    return false;
  }
  setUp();
  try {
    img.quiet(true);  // warnings (a size field that disagrees with the file) are not failures
    img.magick("BMP");
    const Magick::Blob blob(bytes.constData(), std::size_t(bytes.size()));
    if (ping) img.ping(blob);
    else img.read(blob);
  } catch (const Magick::ErrorCorruptImage& e) {
    // A file that ends early still shows the rows it holds, as ImageMagick shows them.
    if (ping || img.columns() == 0 || img.rows() == 0) {
      if (error) *error = QString::fromLocal8Bit(e.what());
      return false;
    }
  } catch (const std::exception& e) {
    if (error) *error = QString::fromLocal8Bit(e.what());
    return false;
  }
  if (img.columns() == 0 || img.rows() == 0 || qint64(img.columns()) * qint64(img.rows()) > kMaxBmpPixels) {
    if (error) *error = QStringLiteral("no picture of a size this program shows");
    return false;
  }
  return true;
}

QSize magickSize(const QByteArray& bytes) {
  Magick::Image img;
  if (!readBmp(bytes, img, true, nullptr)) return {};
  return QSize(int(img.columns()), int(img.rows()));
}

QImage magickDecode(const QByteArray& bytes, QString* error) {
  Magick::Image img;
  if (!readBmp(bytes, img, false, error)) return {};
  const bool alpha = img.matte();
  QImage out(int(img.columns()), int(img.rows()), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (out.isNull()) {
    if (error) *error = QStringLiteral("out of memory");
    return {};
  }
  // 0xAARRGGBB words are B, G, R, A bytes in memory; rows of 32-bit pixels have no padding.
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
  try {
    img.write(0, 0, img.columns(), img.rows(), "BGRA", Magick::CharPixel, out.bits());
  } catch (const std::exception& e) {
    if (error) *error = QString::fromLocal8Bit(e.what());
    return {};
  }
  const Magick::Geometry density = img.density();
  if (img.resolutionUnits() == Magick::PixelsPerCentimeterResolution && density.width() > 0) {
    out.setDotsPerMeterX(int(density.width() * 100));
    out.setDotsPerMeterY(int(density.height() * 100));
  }
  return out;
}

}  // namespace

}  // namespace imaging

extern "C" __attribute__((visibility("default"))) const imaging::BmpReader* zarvikBmpReader() {
  static const imaging::BmpReader reader{&imaging::magickSize, &imaging::magickDecode};
  return &reader;
}
