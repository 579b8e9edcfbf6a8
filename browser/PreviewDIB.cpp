/*
 * Reads the preview stored in a drawing file through an Od file stream and readPreviewImage,
 * keeping its header, bitmap and PNG bytes. Picture decodes the bitmap, or else the PNG, into a
 * QImage, and Draw fits it with FitPreviewRect. The free functions build the folder list's cells:
 * the background colour with the picture stretched in, or with the placeholder text, then the
 * two-tone frame. ColorFromRef and RefFromColor convert colours packed red-lowest.
 */
#include "PreviewDIB.h"

#include <QFileInfo>
#include <QImageReader>
#include <QBuffer>
#include <QPainter>

#include "DibImage.h"
#include "DwgPreview.h"
#include "OdError.h"
#include "OdStreamBuf.h"
#include "ZkFileName.h"

void CPreviewDIB::Load(const QString& path) {
  // Cleared first so that a skipped or failed load leaves no picture from an earlier file.
  m_header.clear();
  m_bitmap.clear();
  m_png.clear();
  // A case-insensitive check of the last four characters: "A.DWG" passes, "a.dwgx" does not.
  const QString tail = path.right(4).toLower();
  if (path.isEmpty() || (tail != QLatin1String(".dwg") && tail != QLatin1String(".dxf"))) return;
  // A pipe or device with a drawing's name would block the read.
  if (!ZkIsFile(path)) return;
  try {
    auto stream = OdFileStream::open(OdString(path.toStdU16String()));
    OdThumbnailImage img;
    readPreviewImage(stream.get(), img);
    m_header = QByteArray(reinterpret_cast<const char*>(img.header.data()), qsizetype(img.header.size()));
    m_bitmap = QByteArray(reinterpret_cast<const char*>(img.bmp.data()), qsizetype(img.bmp.size()));
    m_png = QByteArray(reinterpret_cast<const char*>(img.png.data()), qsizetype(img.png.size()));
  } catch (...) {
    // a damaged or unreadable file shows the placeholder
  }
}

QImage CPreviewDIB::Picture() const {
  // When a file stores both, the bitmap is used.
  if (!m_bitmap.isEmpty()) {
    zdwg::DibPicture pic;
    if (!zdwg::decodePackedDib(reinterpret_cast<const std::uint8_t*>(m_bitmap.constData()), std::size_t(m_bitmap.size()), pic))
      return {};
    QImage img(pic.width, pic.height, QImage::Format_RGB32);
    for (int y = 0; y < pic.height; ++y)
      std::memcpy(img.scanLine(y), pic.argb.data() + std::size_t(y) * std::size_t(pic.width), std::size_t(pic.width) * 4);
    return img;
  }
  if (!m_png.isEmpty()) {
    QBuffer buf;
    buf.setData(m_png);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, "png");
    const QSize s = reader.size();
    // The size comes from the PNG header before decoding, so a picture claiming sides beyond
    // kMaxDibSide is refused without decoding its pixels.
    if (!s.isValid() || s.isEmpty() || s.width() > zdwg::kMaxDibSide || s.height() > zdwg::kMaxDibSide) return {};
    return reader.read();
  }
  return {};
}

QRect FitPreviewRect(int w0, int h0, int cx, int cy) {
  if (w0 <= 0 || h0 <= 0 || cx <= 0 || cy <= 0) return {};
  // 64-bit so products such as w0 * h cannot overflow int.
  long long w, h;
  // The limited side is clamped first and the other scaled to match, then rescaled if it still
  // overflows. Example: 300x100 into 200x50 gives w 200, h 66; 66 exceeds 50, so w = 50*200/66 =
  // 151, h = 50, at left 24, top 0.
  if (h0 > w0) {
    h = std::min(h0, cy);
    w = (long long)w0 * h / h0;
    if (w > cx) {
      h = (long long)cx * h / w;
      w = cx;
    }
  } else {
    w = std::min(w0, cx);
    h = (long long)h0 * w / w0;
    if (h > cy) {
      w = (long long)cy * w / h;
      h = cy;
    }
  }
  const int left = int((cx - w) / 2), top = int((cy - h) / 2);
  return QRect(left, top, int(w), int(h));
}

int CPreviewDIB::Draw(QPainter* dc, int x, int y, int width, int height) {
  const QImage pic = Picture();
  if (pic.isNull() || !dc) return 0;
  const QRect r = FitPreviewRect(pic.width(), pic.height(), width, height).translated(x, y);
  if (r.isEmpty()) return 0;
  dc->drawImage(r, pic);
  // The drawn height is what the caller gets back.
  return r.height();
}

void DrawCellFrame(QImage& cell) {
  const int cw = cell.width(), ch = cell.height();
  QPainter p(&cell);
  p.setRenderHint(QPainter::Antialiasing, false);
  // the last point of each path is not drawn, as with lines of the platform's pens
  p.setPen(QColor(142, 142, 142));
  // The dark rectangle spans (0,0) to (cw-2,ch-2), leaving the last column and row for the light
  // edge.
  p.drawLine(0, 0, cw - 3, 0);
  p.drawLine(cw - 2, 0, cw - 2, ch - 3);
  p.drawLine(cw - 2, ch - 2, 1, ch - 2);
  p.drawLine(0, ch - 2, 0, 1);
  p.setPen(QColor(193, 193, 193));
  p.drawLine(cw - 1, 0, cw - 1, ch - 2);
  p.drawLine(cw - 1, ch - 1, 0, ch - 1);
}

QImage CreateThumbnailBitmap(const QImage& picture, const CPreviewDIB& preview, int cw, int ch, int tw, int th) {
  if (cw <= 0 || ch <= 0) return {};
  QImage cell(cw, ch, QImage::Format_RGB32);
  cell.fill(preview.m_color);
  if (!picture.isNull()) {
    QPainter p(&cell);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // stretched to the thumbnail size: the preview's own proportions are not kept
    p.drawImage(QRect((cw - tw) / 2, (ch - th) / 2, tw, th), picture);
  }
  DrawCellFrame(cell);
  return cell;
}

QImage CreateNoThumbnailBitmap(int ch, const CPreviewDIB& preview, int cw) {
  if (cw <= 0 || ch <= 0) return {};
  QImage cell(cw, ch, QImage::Format_RGB32);
  cell.fill(preview.m_color);
  {
    QPainter p(&cell);
    QFont f;
    f.setPixelSize(11);
    f.setWeight(QFont::Normal);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, cw, ch), Qt::AlignCenter | Qt::TextSingleLine, preview.m_strText);
  }
  DrawCellFrame(cell);
  return cell;
}

// The low byte is red, the next green, the third blue, and the top byte is ignored: 0x00FF8000
// gives red 0, green 128, blue 255.
QColor ColorFromRef(std::uint32_t ref) { return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF); }
std::uint32_t RefFromColor(const QColor& c) { return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16); }
