#pragma once
// The image layer: decoding BMP, DIB, JPEG, GIF, PNG and TIFF by content, pages of multi-page
// files, thumbnails, and encoders found by MIME type. Built on Qt's image readers and writers,
// with ImageMagick's reader for BMP and giflib for GIF writing.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace imaging {

// Largest picture Qt's readers may allocate, in megabytes: room for a large scan
// (an A0 sheet at 600 dpi is about 2.2 GB at 32 bits), not for a hostile header.
constexpr int kAllocationLimitMB = 4096;
// Largest file that is read into memory whole.
constexpr qint64 kMaxFileBytes = qint64(2) << 30;

// Raises the readers' allocation limit and checks that every decoder (BMP, DIB, JPEG, GIF,
// PNG, TIFF) and every encoder of encoders() is there. Returns the names of missing ones.
QStringList initialize();
// The two halves: the limit (before any picture is read), and the check (which loads every
// image plugin of Qt's).
void setLimits();
QStringList missingCodecs();

// The format of image bytes judged by content, among the six this layer reads:
// "bmp" (BMP and DIB files), "jpeg", "gif", "png" or "tiff"; empty when none fits.
QByteArray detectFormat(const QByteArray& bytes);

struct ImageInfo {
  QByteArray format;  // empty: not an image this layer reads
  QSize size;         // of the first page; 0 x 0 when not decodable
  int pageCount = 0;  // pages (TIFF) or frames (GIF); 1 for other pictures, 0 when not decodable
};
// Size and page count, without decoding the pixels.
ImageInfo probe(const QByteArray& bytes);

// Decodes one page (from 0). A null image when the bytes cannot be decoded or there is no
// such page; error (when given) then says why.
QImage decode(const QByteArray& bytes, int page = 0, QString* error = nullptr);

// Reads a whole file into memory; fails (with a reason) on read errors and on files larger
// than kMaxFileBytes.
bool readFileBytes(const QString& path, QByteArray& out, QString* error = nullptr);
QImage decodeFile(const QString& path, int page = 0, QString* error = nullptr);

// The first page of a file scaled to exactly size; null when it cannot be decoded.
QImage thumbnail(const QString& path, QSize size);
// The first page of a file scaled to fit(its own size), decoded at that size where the
// format allows (JPEG), so that a large photo never lives in memory whole. Null when it
// cannot be decoded; original (when given) gets the page's own size or 0 x 0.
QImage thumbnail(const QString& path, const std::function<QSize(QSize)>& fit, QSize* original = nullptr);

struct ImageEncoder {
  QString mimeType;  // "image/bmp", ...
  QByteArray format;
};
// The encoders, in the order of the Save As formats: BMP, JPEG, GIF, PNG, TIFF.
const std::vector<ImageEncoder>& encoders();
// Index of the encoder whose MIME type equals mimeType exactly (case-sensitive); -1 if none.
int findEncoder(const QString& mimeType);

// Encodes a picture in memory with the encoder for mimeType.
bool encode(const QImage& image, const QString& mimeType, QByteArray& out, QString* error = nullptr);
// Writes bytes to path through a temporary file beside it, renamed into place on success,
// so that a failure leaves whatever was at path as it was.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);
// Writes a picture to path through a temporary file, so that a failure leaves no damaged file.
bool saveImage(const QImage& image, const QString& mimeType, const QString& path, QString* error = nullptr);

}  // namespace imaging
