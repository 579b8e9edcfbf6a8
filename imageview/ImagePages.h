#pragma once
// The decoded pictures the image views draw from: the pages of a raster file, each decoded
// once and kept (within a byte budget beside the page shown), and the picture of the PSD
// decoder. Every picture is in a 32-bit form, which paints fastest.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <map>
#include <memory>

struct CPsdBitmap;

class CImagePages {
 public:
  // Decoded pages kept beside the one asked for last, up to this many bytes.
  static constexpr qint64 kCacheBytes = qint64(256) << 20;

  // Decodes the first page of the bytes; false when they hold no picture this program
  // reads (the size is then 0 x 0).
  bool Load(QByteArray bytes);
  void Clear();
  // Pages of a TIFF file with several; 0 for other files (a GIF shows its first frame).
  int PageCount() const { return m_nPageCount; }
  // Size of the first page.
  QSize FirstSize() const { return m_firstSize; }
  // A page from 0, decoded on first use; null when it cannot be decoded.
  const QImage* Page(int page);

  // The 32-bit form of a decoded picture, converted in place where its form allows.
  static QImage Drawable(QImage img);
  // The picture at half its size (a side of 1 stays 1), each pixel the mean of the two by
  // two it replaces; in the same form for the 24- and 32-bit forms, else in 32 bits.
  static QImage HalfSize(const QImage& img);
  // The PSD decoder's 24-bit picture as a QImage over its own pixels (taken over, not
  // copied); null for an empty one.
  static QImage FromPsdBitmap(std::unique_ptr<CPsdBitmap> bitmap);

 private:
  void Trim(int keep);

  QByteArray m_bytes;  // the file, kept only while other pages may still be decoded
  std::map<int, QImage> m_pages;
  int m_nPageCount = 0;
  QSize m_firstSize{0, 0};
};
