/*
 * Decodes and encodes pictures in memory through Qt's image readers and writers, choosing the
 * reader by the bytes' content rather than by a file name. detectFormat tries each entry of
 * kReadFormats with auto-detection off, and openReader uses its answer to set up a reader over a
 * caller-owned QBuffer. probe, decode and both thumbnails start from openReader and try the BMP
 * decoder first for "bmp", falling back to Qt's reader when that yields nothing. Paths go through
 * readFileBytes, which caps the size at kMaxFileBytes, and saves go through encode and then
 * writeFileAtomically. setLimits should run before any picture is read so that the raised
 * allocation limit applies.
 */
#include "ImageCodecs.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <unistd.h>

#include "BmpDecoder.h"
#include "GifWriter.h"
#include "OdError.h"
#include "OdStreamBuf.h"

namespace imaging {

namespace {

// The readers this layer uses, in the order they are tried. DIB files are BMP files.
const QByteArray kReadFormats[] = {"png", "jpeg", "gif", "bmp", "tiff"};

// Every error report goes through here, so any caller may pass a null error to ignore the reason.
void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

// Passes Qt's UTF-16 code units to the kit's string as they are, with the length counted in code
// units rather than characters.
OdString toOdString(const QString& s) {
  return OdString(reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size()));
}

}  // namespace

// DIB has its own row but shares the "bmp" reader, so one missing BMP plugin is reported twice, as
// "BMP decoder" and "DIB decoder". GIF is left out of the writer check because encode sends it to
// encodeGif rather than to a Qt writer. A missing encoder is named by its MIME type, as in
// "image/tiff encoder".
QStringList missingCodecs() {
  QStringList missing;
  const QList<QByteArray> readable = QImageReader::supportedImageFormats();
  const struct {
    const char* name;
    const char* format;
  } decoders[] = {{"BMP", "bmp"}, {"DIB", "bmp"}, {"JPEG", "jpeg"}, {"GIF", "gif"}, {"PNG", "png"}, {"TIFF", "tiff"}};
  for (const auto& d : decoders)
    if (!readable.contains(QByteArray(d.format))) missing << QStringLiteral("%1 decoder").arg(QLatin1String(d.name));
  const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
  for (const ImageEncoder& e : encoders())
    if (e.format != "gif" && !writable.contains(e.format)) missing << QStringLiteral("%1 encoder").arg(e.mimeType);
  return missing;
}

// The limit is static on QImageReader, so it holds for every reader in the process, including the
// ones made here.
void setLimits() { QImageReader::setAllocationLimit(kAllocationLimitMB); }

QStringList initialize() {
  setLimits();
  return missingCodecs();
}

QByteArray detectFormat(const QByteArray& bytes) {
  // Each format gets a fresh buffer and reader, since canRead may read ahead. Where several
  // handlers would accept the bytes, the first in kReadFormats wins. Empty bytes fail every
  // canRead and give an empty result.
  for (const QByteArray& format : kReadFormats) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);  // this handler or none
    if (reader.canRead()) return format;
  }
  return {};
}

namespace {

// A reader over the bytes with the handler their content asks for; false when none fits.
bool openReader(const QByteArray& bytes, QBuffer& buffer, QImageReader& reader, QString* error) {
  // The buffer and reader belong to the caller and must outlive the reading, because the reader
  // keeps a pointer to the buffer. Fixing the format with auto-detection off keeps the reader on
  // the handler that was detected.
  const QByteArray format = detectFormat(bytes);
  if (format.isEmpty()) {
    setError(error, QStringLiteral("not a BMP, JPEG, GIF, PNG or TIFF picture"));
    return false;
  }
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  reader.setDevice(&buffer);
  reader.setFormat(format);
  reader.setAutoDetectImageFormat(false);
  return true;
}

}  // namespace

ImageInfo probe(const QByteArray& bytes) {
  ImageInfo info;
  QBuffer buffer;
  QImageReader reader;
  if (!openReader(bytes, buffer, reader, nullptr)) return info;
  // For BMP, a size from bmpSize returns at once with one page. Otherwise Qt's size is used, and
  // decoding the first page supplies it when the header does not. A format that reads but yields
  // no size keeps its format, with 0 x 0 and no pages.
  info.format = reader.format();
  // BMP through ImageMagick; what it refuses, Qt's reader may still take.
  if (info.format == "bmp")
    if (const QSize size = bmpSize(bytes); size.isValid() && !size.isEmpty()) return {info.format, size, 1};
  QSize size = reader.size();
  if (!size.isValid()) {
    // Some handlers know the size only after decoding.
    QImage first = reader.read();
    size = first.isNull() ? QSize() : first.size();
    buffer.seek(0);
  }
  if (!size.isValid() || size.isEmpty()) return {info.format, QSize(0, 0), 0};
  info.size = size;
  // A second reader counts pages from the start, because the first may already have decoded a
  // frame. A count of 0 or -1 (unknown) becomes 1.
  QBuffer countBuffer;
  QImageReader counter;
  openReader(bytes, countBuffer, counter, nullptr);
  info.pageCount = std::max(counter.imageCount(), 1);
  return info;
}

QImage decode(const QByteArray& bytes, int page, QString* error) {
  QBuffer buffer;
  QImageReader reader;
  if (!openReader(bytes, buffer, reader, error)) return {};
  // A null result from decodeBmp falls through to Qt's reader for the same bytes.
  if (reader.format() == "bmp" && page == 0)
    if (QImage img = decodeBmp(bytes, error); !img.isNull()) return img;
  // Counting pages may walk the whole file: only when a later page is asked for.
  if (page < 0 || (page > 0 && reader.imageCount() > 0 && page >= reader.imageCount())) {
    // Example: page 3 of a two-page TIFF gives imageCount 2, and 3 >= 2 fails here. When the count
    // is 0 (unknown), this check is skipped and the stepping loop below decides.
    setError(error, QStringLiteral("no page %1").arg(page));
    return {};
  }
  // Example: for page 2, the loop reads frames 0 and 1, and the read after it returns frame 2.
  if (page > 0 && !reader.jumpToImage(page)) {
    // Readers that cannot jump step through the pages.
    for (int i = 0; i < page; ++i)
      if (reader.read().isNull()) {
        setError(error, QStringLiteral("no page %1").arg(page));
        return {};
      }
  }
  QImage img = reader.read();
  if (img.isNull()) setError(error, reader.errorString());
  return img;
}

bool readFileBytes(const QString& path, QByteArray& out, QString* error) {
  // The kit's open refuses FIFOs, devices and folders before they can block the read.
  int fd = -1;
  try {
    // Once QFile has opened with AutoCloseHandle, it owns fd. Only when that open fails is fd
    // closed here by hand.
    fd = odOpenRegularFileForRead(toOdString(path));
  } catch (const OdError& e) {
    setError(error, QString::fromUtf8(e.what()));
    return false;
  }
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    setError(error, file.errorString());
    return false;
  }
  const qint64 size = file.size();
  // This checks the size up front. reserve then uses it as a hint only, so a file that grows
  // simply reallocates.
  if (size > kMaxFileBytes) {
    setError(error, QStringLiteral("file too large"));
    return false;
  }
  // Read to the end rather than trust the size: the file may change while it is read.
  QByteArray data;
  data.reserve(qsizetype(size));
  char chunk[65536];
  for (;;) {
    qint64 n = file.read(chunk, sizeof chunk);
    if (n < 0) {
      setError(error, file.errorString());
      return false;
    }
    if (n == 0) break;
    // The cap is tested before appending, so data never exceeds kMaxFileBytes. A file of exactly
    // kMaxFileBytes is accepted.
    if (data.size() + n > kMaxFileBytes) {
      setError(error, QStringLiteral("file too large"));
      return false;
    }
    data.append(chunk, qsizetype(n));
  }
  out = std::move(data);
  return true;
}

QImage decodeFile(const QString& path, int page, QString* error) {
  QByteArray bytes;
  if (!readFileBytes(path, bytes, error)) return {};
  return decode(bytes, page, error);
}

// The aspect ratio is ignored. Example: a 4000 x 3000 photo asked at 100 x 100 comes out squashed
// to a square. decodeBmp does not see the scaled size, so a BMP is scaled afterwards.
QImage thumbnail(const QString& path, QSize size) {
  if (size.isEmpty()) return {};
  QByteArray bytes;
  if (!readFileBytes(path, bytes)) return {};
  QBuffer buffer;
  QImageReader reader;
  if (!openReader(bytes, buffer, reader, nullptr)) return {};
  // The reader scales while decoding where it can (JPEG), else smoothly afterwards.
  reader.setScaledSize(size);
  QImage img = reader.format() == "bmp" ? decodeBmp(bytes) : QImage();
  if (img.isNull()) img = reader.read();
  if (!img.isNull() && img.size() != size)
    img = img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return img;
}

QImage thumbnail(const QString& path, const std::function<QSize(QSize)>& fit, QSize* original) {
  // original is filled only after fit returns a non-empty size. When fit gives an empty size, the
  // result is null and original stays 0 x 0.
  if (original) *original = QSize(0, 0);
  QByteArray bytes;
  if (!readFileBytes(path, bytes)) return {};
  QBuffer buffer;
  QImageReader reader;
  if (!openReader(bytes, buffer, reader, nullptr)) return {};
  QSize own = reader.format() == "bmp" ? bmpSize(bytes) : QSize();
  const bool bmp = own.isValid();
  if (!bmp) own = reader.size();
  if (!own.isValid() || own.isEmpty()) return {};
  const QSize size = fit(own);
  if (size.isEmpty()) return {};
  if (original) *original = own;
  // A scaled size is set only when it differs, so a picture that already fits decodes at its own
  // size.
  if (size != own) reader.setScaledSize(size);
  QImage img = bmp ? decodeBmp(bytes) : QImage();
  if (img.isNull()) img = reader.read();
  if (!img.isNull() && img.size() != size) img = img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return img;
}

const std::vector<ImageEncoder>& encoders() {
  // The order here is the index that findEncoder returns and encoders()[index] relies on.
  static const std::vector<ImageEncoder> list = {
      {QStringLiteral("image/bmp"), "bmp"},   {QStringLiteral("image/jpeg"), "jpeg"},
      {QStringLiteral("image/gif"), "gif"},   {QStringLiteral("image/png"), "png"},
      {QStringLiteral("image/tiff"), "tiff"},
  };
  return list;
}

int findEncoder(const QString& mimeType) {
  const auto& list = encoders();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].mimeType.compare(mimeType, Qt::CaseSensitive) == 0) return int(i);
  return -1;
}

bool encode(const QImage& image, const QString& mimeType, QByteArray& out, QString* error) {
  // An unknown MIME type is reported before a null image is.
  const int index = findEncoder(mimeType);
  if (index < 0) {
    setError(error, QStringLiteral("no encoder for %1").arg(mimeType));
    return false;
  }
  if (image.isNull()) {
    setError(error, QStringLiteral("no picture"));
    return false;
  }
  const ImageEncoder& enc = encoders()[std::size_t(index)];
  if (enc.format == "gif") return encodeGif(image, out, error);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, enc.format);
  // JPEG holds no alpha; a transparent pixel shows what lies under it on white.
  QImage picture = image;
  // The source is converted to ARGB32, so each pixel reads as non-premultiplied QRgb whatever the
  // source format.
  if (enc.format == "jpeg" && image.hasAlphaChannel()) {
    picture = QImage(image.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The fresh RGB32 image does not carry the source's resolution, so it is copied across.
    picture.setDotsPerMeterX(image.dotsPerMeterX());
    picture.setDotsPerMeterY(image.dotsPerMeterY());
    QImage src = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < src.height(); ++y) {
      const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
      QRgb* d = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < src.width(); ++x) {
        int a = qAlpha(s[x]);
        // mix blends over white and rounds to the nearest value. Example: a = 128 and c = 0 give
        // (0 + 32385 + 127) / 255 = 127. a = 255 gives c back, and a = 0 gives 255.
        auto mix = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
        d[x] = qRgb(mix(qRed(s[x])), mix(qGreen(s[x])), mix(qBlue(s[x])));
      }
    }
  }
  if (!writer.write(picture)) {
    setError(error, writer.errorString());
    return false;
  }
  // out is assigned only on success, so any failure leaves it as it was.
  out = std::move(data);
  return true;
}

bool saveImage(const QImage& image, const QString& mimeType, const QString& path, QString* error) {
  QByteArray data;
  if (!encode(image, mimeType, data, error)) return false;
  return writeFileAtomically(path, data, error);
}

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error) {
  // Errors from the kit and standard exceptions alike become false with their message. The whole
  // buffer is written by one putBytes inside the callback.
  try {
    odWriteFileAtomically(toOdString(path), [&](OdStreamBuf& out) {
      out.putBytes(data.constData(), std::uint64_t(data.size()));
    });
  } catch (const OdError& e) {
    setError(error, QString::fromUtf8(e.what()));
    return false;
  } catch (const std::exception& e) {
    setError(error, QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

}  // namespace imaging
