// The pictures the views draw from: halving for the reduced levels, and thin lines of a
// large picture staying visible when it is drawn much smaller.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>

#include "ImageCodecs.h"
#include "ImageDoc.h"
#include "ImagePages.h"
#include "ImageViewer.h"
#include "QtTestEnv.h"

namespace {

TEST(ImagePages, HalfSizeAveragesEachTwoByTwoInItsOwnForm) {
  struct Case {
    QImage::Format format;
    QSize size, half;
  };
  const Case cases[] = {
      {QImage::Format_RGB32, {4, 2}, {2, 1}},
      {QImage::Format_RGB888, {5, 3}, {2, 1}},  // odd sides: the last column and row are left out
      {QImage::Format_ARGB32_Premultiplied, {1, 4}, {1, 2}},
      {QImage::Format_Grayscale8, {2, 2}, {1, 1}},  // other forms come back in 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    QImage img(c.size, c.format);
    // Columns alternate 0 and 200 in red, rows 0 and 100 in green (grey: 0 and 200).
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const int v = (x & 1) * 200;
        img.setPixel(x, y, c.format == QImage::Format_Grayscale8 ? qRgb(v, v, v) : qRgb(v, (y & 1) * 100, 50));
      }
    const QImage half = CImagePages::HalfSize(img);
    ASSERT_EQ(half.size(), c.half);
    if (c.format != QImage::Format_Grayscale8) EXPECT_EQ(half.format(), c.format);
    const QRgb p = half.pixel(0, 0);
    if (c.format == QImage::Format_Grayscale8) {
      EXPECT_EQ(qRed(p), 100);
    } else if (c.size.width() == 1) {
      EXPECT_EQ(qRed(p), 0);
      EXPECT_EQ(qGreen(p), 50);
    } else {
      EXPECT_EQ(qRed(p), 100);
      EXPECT_EQ(qGreen(p), c.size.height() > 1 ? 50 : 0);
      EXPECT_EQ(qBlue(p), 50);
    }
  }
  EXPECT_TRUE(CImagePages::HalfSize(QImage()).isNull());
}

TEST(ImagePages, ThinLinesOfALargePictureStayVisibleWhenDrawnSmall) {
  imaging::initialize();
  QTemporaryDir dir;
  // A scanned page: white, with one-pixel black lines 37 pixels apart.
  QImage page(4000, 4000, QImage::Format_RGB32);
  page.fill(Qt::white);
  std::vector<int> lines;
  for (int y = 5; y < page.height(); y += 37) {
    lines.push_back(y);
    for (int x = 0; x < page.width(); ++x) page.setPixel(x, y, qRgb(0, 0, 0));
  }
  const QString path = dir.filePath("page.png");
  ASSERT_TRUE(page.save(path));
  auto* doc = new CImageDoc;
  doc->SetPathName(path, false);
  auto view = std::make_unique<CImageViewer>();
  doc->AddView(view.get());
  view->resize(400, 400);
  view->OnInitialUpdate();
  QImage shot(400, 400, QImage::Format_RGB32);
  {
    QPainter p(&shot);
    view->render(&p);
  }
  ASSERT_EQ(view->Placement().m_nDrawHeight, 400);
  // Each line darkens the row it falls on (or one beside it).
  int seen = 0;
  for (int y : lines) {
    const int row = y * 400 / 4000;
    bool dark = false;
    for (int r = std::max(0, row - 1); r <= std::min(399, row + 1); ++r) dark = dark || qGray(shot.pixel(200, r)) < 250;
    seen += dark;
  }
  EXPECT_GE(seen, int(lines.size()) * 9 / 10);
  view.reset();
}

}  // namespace
