// BMP pictures of every header form and pixel layout, checked pixel by pixel against
// ImageMagick's reading: the fixture suite's good files and small files made here for the
// forms it lacks (bit fields of other widths, V4/V5 headers with alpha, OS/2 2.x headers,
// RLE with skipped pixels).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "BmpDecoder.h"
#include "ImageCodecs.h"

namespace {

const QString kBmpDir = QStringLiteral(ZARVIK_FIXTURES_DIR "/images/bmp");

bool haveConvert() { return std::system("convert -version >/dev/null 2>&1") == 0; }

// ImageMagick's picture of a file as 8-bit RGBA; null when it refuses the file.
QImage convertPicture(const QString& path) {
  const std::string quoted = "'" + path.toStdString() + "[0]'";
  int w = 0, h = 0;
  std::FILE* p = ::popen(("identify -format '%w %h' " + quoted + " 2>/dev/null").c_str(), "r");
  if (!p || std::fscanf(p, "%d %d", &w, &h) != 2) w = h = 0;
  if (p) ::pclose(p);
  if (w <= 0 || h <= 0) return {};
  QImage img(w, h, QImage::Format_RGBA8888);
  p = ::popen(("convert " + quoted + " -depth 8 rgba:- 2>/dev/null").c_str(), "r");
  if (!p) return {};
  const std::size_t got = std::fread(img.bits(), 1, std::size_t(img.sizeInBytes()), p);
  ::pclose(p);
  if (got != std::size_t(img.sizeInBytes())) return {};
  return img.convertToFormat(QImage::Format_ARGB32);
}

// Pixels that differ by more than tolerance in a sample (colour where a pixel is not wholly
// transparent, and alpha), and the first.
int differences(const QImage& ours, const QImage& ref, QString* first, int tolerance = 0) {
  if (ours.size() != ref.size()) return -1;
  const QImage a = ours.convertToFormat(QImage::Format_ARGB32);
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = ref.pixel(x, y);
      auto near = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
      const bool same = near(qAlpha(p), qAlpha(q)) &&
                        (qAlpha(p) == 0 || (near(qRed(p), qRed(q)) && near(qGreen(p), qGreen(q)) && near(qBlue(p), qBlue(q))));
      if (!same && n++ == 0 && first) *first = QStringLiteral("%1,%2: %3 vs %4").arg(x).arg(y).arg(p, 8, 16).arg(q, 8, 16);
    }
  return n;
}

// A BMP file around an information header and pixel bytes.
struct BmpMaker {
  QByteArray info;    // the header, starting with its size
  QByteArray extra;   // masks or palette after it
  QByteArray pixels;
  QByteArray file() const {
    QByteArray f(14, '\0');
    f[0] = 'B', f[1] = 'M';
    const quint32 offset = quint32(14 + info.size() + extra.size());
    qToLittleEndian<quint32>(offset + quint32(pixels.size()), f.data() + 2);
    qToLittleEndian<quint32>(offset, f.data() + 10);
    return f + info + extra + pixels;
  }
};

void put32(QByteArray& b, int at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }
void put16(QByteArray& b, int at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); }

QByteArray header(int size, int w, int h, int bpp, int compression) {
  QByteArray b(size, '\0');
  put32(b, 0, quint32(size));
  put32(b, 4, quint32(w));
  put32(b, 8, quint32(h));
  put16(b, 12, 1);
  put16(b, 14, quint16(bpp));
  put32(b, 16, quint32(compression));
  return b;
}

// 32-bit pixels from a function of x and y (rows bottom up).
QByteArray pixels32(int w, int h, const std::function<quint32(int, int)>& f) {
  QByteArray p(w * h * 4, '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) put32(p, ((h - 1 - y) * w + x) * 4, f(x, y));
  return p;
}

struct Made {
  const char* name;
  QByteArray bytes;
  int tolerance = 0;  // samples wider than 8 bits are narrowed with rounding either way
};

std::vector<Made> madeFiles() {
  std::vector<Made> out;
  const int w = 13, h = 7;
  {  // 32 bits, ten-bit masks
    BmpMaker m;
    m.info = header(40, w, h, 32, 3);
    m.extra.resize(12);
    put32(m.extra, 0, 0x3FF00000), put32(m.extra, 4, 0x000FFC00), put32(m.extra, 8, 0x000003FF);
    m.pixels = pixels32(w, h, [](int x, int y) { return quint32(x * 78) << 20 | quint32(y * 140) << 10 | quint32((x + y) * 50); });
    out.push_back({"bitfields 10-10-10", m.file(), 1});
  }
  {  // V5 header with an alpha mask
    BmpMaker m;
    m.info = header(124, w, h, 32, 3);
    put32(m.info, 40, 0x00FF0000), put32(m.info, 44, 0x0000FF00), put32(m.info, 48, 0x000000FF), put32(m.info, 52, 0xFF000000);
    put32(m.info, 56, 0x73524742);  // sRGB
    m.pixels = pixels32(w, h, [](int x, int y) { return quint32(x * 19) << 24 | quint32(200) << 16 | quint32(y * 30) << 8 | 90u; });
    out.push_back({"V5 with alpha", m.file()});
  }
  {  // V4 header, 16 bits, four bits each of alpha, red, green and blue
    BmpMaker m;
    m.info = header(108, w, h, 16, 3);
    put32(m.info, 40, 0x0F00), put32(m.info, 44, 0x00F0), put32(m.info, 48, 0x000F), put32(m.info, 52, 0xF000);
    const int stride = (w * 2 + 3) / 4 * 4;
    m.pixels = QByteArray(stride * h, '\0');
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) put16(m.pixels, (h - 1 - y) * stride + x * 2, quint16((x % 16) << 12 | (y * 2) << 8 | (x % 16) << 4 | 7));
    out.push_back({"V4 16-bit with alpha", m.file()});
  }
  {  // OS/2 2.x header (64 bytes), 24 bits
    BmpMaker m;
    m.info = header(64, w, h, 24, 0);
    const int stride = (w * 3 + 3) / 4 * 4;
    m.pixels = QByteArray(stride * h, '\0');
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        char* px = m.pixels.data() + (h - 1 - y) * stride + x * 3;
        px[0] = char(x * 19), px[1] = char(y * 36), px[2] = char(255 - x * 10);
      }
    out.push_back({"OS/2 2.x", m.file()});
  }
  {  // RLE8 with a delta jump and an early end of line: the pixels passed over
    BmpMaker m;
    m.info = header(40, 10, 4, 8, 1);
    put32(m.info, 32, 3);
    m.extra.resize(12);
    put32(m.extra, 0, 0x000000FF), put32(m.extra, 4, 0x0000FF00), put32(m.extra, 8, 0x00FF0000);
    m.pixels = QByteArray::fromHex(
        "0501"        // five of colour 1, bottom row
        "00020201"    // delta: two right, one up
        "0302"        // three of colour 2
        "0000"        // end of line
        "0a00"        // a full row of colour 0
        "0000"
        "0001"        // end of picture before the top row
        "0000");      // padding to a whole word
    out.push_back({"RLE8 with skipped pixels", m.file()});
  }
  return out;
}

}  // namespace

TEST(BmpRead, EveryGoodSuiteFileIsAsImageMagickShowsIt) {
  if (!QDir(kBmpDir).exists()) GTEST_SKIP() << "no fixtures at " << kBmpDir.toStdString();
  if (!haveConvert()) GTEST_SKIP() << "ImageMagick is not installed";
  int checked = 0;
  QDirIterator it(kBmpDir + "/bmpsuite_g", {"*.bmp"}, QDir::Files);
  while (it.hasNext()) {
    const QString path = it.next();
    SCOPED_TRACE(path.toStdString());
    const QImage ref = convertPicture(path);
    ASSERT_FALSE(ref.isNull());
    QString error;
    const QImage ours = imaging::decodeFile(path, 0, &error);
    ASSERT_FALSE(ours.isNull()) << error.toStdString();
    QString first;
    EXPECT_EQ(differences(ours, ref, &first), 0) << first.toStdString();
    ++checked;
  }
  EXPECT_GE(checked, 20);
}

TEST(BmpRead, FormsQtLeavesOutAreAsImageMagickShowsThem) {
  if (!haveConvert()) GTEST_SKIP() << "ImageMagick is not installed";
  QTemporaryDir dir;
  for (const Made& m : madeFiles()) {
    SCOPED_TRACE(m.name);
    const QString path = dir.filePath("made.bmp");
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(m.bytes);
    }
    const QImage ref = convertPicture(path);
    ASSERT_FALSE(ref.isNull());
    QString error;
    const QImage ours = imaging::decode(m.bytes, 0, &error);
    ASSERT_FALSE(ours.isNull()) << error.toStdString();
    QString first;
    EXPECT_EQ(differences(ours, ref, &first, m.tolerance), 0) << first.toStdString();
    // the size comes without decoding, the page count is one
    const imaging::ImageInfo info = imaging::probe(m.bytes);
    EXPECT_EQ(info.format, "bmp");
    EXPECT_EQ(info.size, ours.size());
    EXPECT_EQ(info.pageCount, 1);
  }
}

TEST(BmpRead, WhatIsNoBmpIsRefusedWithAReason) {
  const QByteArray good = madeFiles().front().bytes;
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  QByteArray huge = good;
  put32(huge, 14 + 4, 0x7FFFFFF);  // a width past every limit
  QByteArray headerOnly = good.left(30);
  const Case cases[] = {{"empty", {}}, {"two bytes", "BM"}, {"PostScript", "%!PS-Adobe-3.0\n"}, {"huge", huge},
                        {"header cut", headerOnly}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString error;
    EXPECT_TRUE(imaging::decodeBmp(c.bytes, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
  }
}
