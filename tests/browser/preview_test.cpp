/*
 * Tests the packed-DIB decoder that turns a drawing's preview bitmap into ARGB pixels, CPreviewDIB
 * on good, hostile and damaged input, and the thumbnail cell geometry and loader. dib8 builds a
 * valid 8-bit bitmap, and the hostile-field table overwrites one header field at a time, so each
 * case breaks a single rule. The cell tests work out the fitted sizes and offsets, then check the
 * pixels of the drawn cells. The loader test checks that a pass started with a hold count delivers
 * only that many jobs until Release, and that a new pass drops what the old one held.
 */
#include <QDirIterator>
#include <QImage>
#include <QtEndian>

#include "BrowserTestUtil.h"
#include "DibImage.h"
#include "FilesListCtrl.h"
#include <QPixmap>
#include <map>
#include "PreviewDIB.h"
#include "ThumbnailLoader.h"

namespace {

// A packed 8-bit bitmap of w x h with a grey-ramp palette; pixel (x, y) = x + y.
QByteArray dib8(int w, int h) {
  // A 40-byte header: size, width and height at 0, 4 and 8, planes at 12, and bit count at 14.
  // Compression at 16 stays 0, meaning uncompressed.
  QByteArray b(40, '\0');
  auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); };
  put32(0, 40);
  put32(4, quint32(w));
  put32(8, quint32(h));
  qToLittleEndian<quint16>(1, b.data() + 12);
  qToLittleEndian<quint16>(8, b.data() + 14);
  // 256 palette entries of four bytes each: blue, green and red equal to i, then a reserved zero.
  for (int i = 0; i < 256; ++i) b += QByteArray(3, char(i)) + QByteArray(1, char(0));
  // Rows are padded up to a multiple of four bytes: width 5 gives 8 and width 8 gives 8, so
  // dib8(8, 4) is 40 + 1024 + 32 = 1096 bytes.
  const int stride = (w + 3) / 4 * 4;
  // A positive height means the rows are stored bottom-up, so the first row written is y = h - 1.
  for (int y = h - 1; y >= 0; --y) {  // bottom row first
    QByteArray row(stride, '\0');
    for (int x = 0; x < w; ++x) row[x] = char(x + y);
    b += row;
  }
  return b;
}

bool decodes(const QByteArray& b, zdwg::DibPicture& pic) {
  return zdwg::decodePackedDib(reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size()), pic);
}

}  // namespace

TEST(PreviewBitmap, DecodesRowsBottomUpThroughThePalette) {
  zdwg::DibPicture pic;
  ASSERT_TRUE(decodes(dib8(5, 3), pic));
  EXPECT_EQ(pic.width, 5);
  EXPECT_EQ(pic.height, 3);
  // The decoded pixels run top row first, index y * width + x. Pixel (4, 2) holds 6, and palette
  // entry 6 is grey 6, giving 0xFF060606.
  EXPECT_EQ(pic.argb[0], 0xFF000000u);                 // (0, 0) = 0
  EXPECT_EQ(pic.argb[2 * 5 + 4], 0xFF060606u);         // (4, 2) = 6
}

TEST(PreviewBitmap, HostileFieldsAsATable) {
  const QByteArray good = dib8(8, 4);
  // Copies the good bitmap and overwrites one 4-byte or 2-byte little-endian field at the given
  // offset.
  auto with = [&](int at, quint32 v, int bytes = 4) {
    QByteArray b = good;
    if (bytes == 4) qToLittleEndian<quint32>(v, b.data() + at);
    else qToLittleEndian<quint16>(quint16(v), b.data() + at);
    return b;
  };
  struct Case { const char* name; QByteArray bytes; };
  // Some cases fail by size: height 5 needs 40 row bytes where only 32 exist, width 2000 widens
  // the stride past the data, 140 bytes cannot hold the 1024-byte palette, and 0x80000000 is the
  // most negative height, which cannot be negated. Compression 1 is run-length and 3 is bit
  // fields.
  const Case cases[] = {
      {"empty", QByteArray()},
      {"header cut", good.left(20)},
      {"header size past the data", with(0, 5000)},
      {"header size too small", with(0, 16)},
      {"header size huge", with(0, 0xFFFFFFF0u)},
      {"width zero", with(4, 0)},
      {"width negative", with(4, 0xFFFFFFF8u)},
      {"width huge", with(4, 0x7FFFFFFF)},
      {"height zero", with(8, 0)},
      {"height past the rows", with(8, 5)},
      {"height most negative", with(8, 0x80000000u)},
      {"planes", with(12, 2, 2)},
      {"bit depth 7", with(14, 7, 2)},
      {"bit depth 0", with(14, 0, 2)},
      {"width past the rows", with(4, 2000)},
      {"run-length compression", with(16, 1)},
      {"palette cut", good.left(40 + 100)},
      {"rows cut by one byte", good.left(good.size() - 1)},
      {"bit fields on 8 bits", with(16, 3)},
  };
  for (const Case& c : cases) {
    zdwg::DibPicture pic;
    std::string why;
    // Each rejection must leave the pixels empty and give a non-empty reason.
    EXPECT_FALSE(zdwg::decodePackedDib(reinterpret_cast<const std::uint8_t*>(c.bytes.constData()), std::size_t(c.bytes.size()), pic, &why)) << c.name;
    EXPECT_TRUE(pic.argb.empty()) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
    // the preview object gives no picture, so the folder list shows the placeholder
    CPreviewDIB preview;
    preview.m_bitmap = c.bytes;
    EXPECT_TRUE(preview.Picture().isNull()) << c.name;
  }
}

TEST(PreviewBitmap, BitFieldMasksAreChecked) {
  // 32 bits with bit fields after a 40-byte header
  QByteArray b(40 + 12 + 4, '\0');
  qToLittleEndian<quint32>(40, b.data());
  qToLittleEndian<quint32>(1, b.data() + 4);
  qToLittleEndian<quint32>(1, b.data() + 8);
  qToLittleEndian<quint16>(1, b.data() + 12);
  qToLittleEndian<quint16>(32, b.data() + 14);
  qToLittleEndian<quint32>(3, b.data() + 16);
  auto masks = [&](quint32 r, quint32 g, quint32 bl) {
    qToLittleEndian<quint32>(r, b.data() + 40);
    qToLittleEndian<quint32>(g, b.data() + 44);
    qToLittleEndian<quint32>(bl, b.data() + 48);
    qToLittleEndian<quint32>(0x00123456, b.data() + 52);
  };
  zdwg::DibPicture pic;
  masks(0xFF0000, 0xFF00, 0xFF);
  ASSERT_TRUE(decodes(b, pic));
  // The standard masks split 0x00123456 into red 0x12, green 0x34 and blue 0x56, and alpha is set
  // to 0xFF.
  EXPECT_EQ(pic.argb[0], 0xFF123456u);
  masks(0, 0xFF00, 0xFF);  // empty mask
  EXPECT_FALSE(decodes(b, pic));
  masks(0xF0F000, 0xFF00, 0xFF);  // holes in a mask
  EXPECT_FALSE(decodes(b, pic));
  // 50 bytes end inside the third mask.
  EXPECT_FALSE(decodes(b.left(50), pic));  // masks cut
}

TEST(PreviewBitmap, EveryFixtureDrawingWithAPreviewGivesAPicture) {
  BROWSER_FIXTURES_OR_SKIP();
  int pictures = 0, files = 0;
  QDirIterator it(fixturesDir() + "/drawings/dwg", {"*.dwg"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    CPreviewDIB preview;
    preview.Load(path);
    ++files;
    const QImage pic = preview.Picture();
    // A file with neither a bitmap nor a PNG preview is counted in files but expects no picture.
    if (preview.m_bitmap.isEmpty() && preview.m_png.isEmpty()) continue;
    EXPECT_FALSE(pic.isNull()) << path.toStdString();
    if (!pic.isNull()) {
      ++pictures;
      // the picture is not all one colour
      const QRgb first = pic.pixel(0, 0);
      bool varied = false;
      // Samples every third pixel in each direction and stops at the first one that differs from
      // pixel (0, 0).
      for (int y = 0; y < pic.height() && !varied; y += 3)
        for (int x = 0; x < pic.width() && !varied; x += 3) varied = pic.pixel(x, y) != first;
      EXPECT_TRUE(varied) << path.toStdString();
    }
  }
  EXPECT_GT(files, 50);
  EXPECT_GT(pictures, 50);
}

TEST(PreviewBitmap, DamagedDrawingsGiveThePlaceholderNotACrash) {
  BROWSER_FIXTURES_OR_SKIP();
  const QByteArray bytes = readAll(fixturesDir() + "/drawings/dwg/example_2000.dwg");
  ASSERT_GT(bytes.size(), 0x20);
  // The 32-bit value at 0x0D is the preview address, the same field the second case overwrites.
  // The other cases reach fields at offsets from it.
  const quint32 addr = qFromLittleEndian<quint32>(bytes.constData() + 0x0D);
  QTemporaryDir dir;
  struct Case { const char* name; std::function<void(QByteArray&)> damage; };
  const Case cases[] = {
      {"cut inside the preview", [&](QByteArray& b) { b.truncate(int(addr) + 40); }},
      {"preview address past the end", [&](QByteArray& b) { qToLittleEndian<quint32>(0x7FFFFFF0u, b.data() + 0x0D); }},
      {"image size past the section", [&](QByteArray& b) { qToLittleEndian<quint32>(0x7FFFFFF0u, b.data() + addr + 21 + 9 + 5); }},
      {"bitmap width huge", [&](QByteArray& b) {
         // Reads the bitmap's start from addr + 31, then writes a huge width 4 bytes past that
         // start.
         const quint32 start = qFromLittleEndian<quint32>(b.constData() + addr + 21 + 9 + 1);
         qToLittleEndian<quint32>(0x7FFFFFF0u, b.data() + start + 4);
       }},
      {"only the header", [&](QByteArray& b) { b.truncate(0x19); }},
  };
  for (const Case& c : cases) {
    QByteArray b = bytes;
    c.damage(b);
    const QString path = dir.filePath(QString::fromUtf8(c.name) + ".dwg");
    writeFile(path, b);
    CPreviewDIB preview;
    preview.Load(path);
    EXPECT_TRUE(preview.Picture().isNull()) << c.name;
  }
}

TEST(ThumbnailCells, FittingRulesAsATable) {
  struct Raster { QSize image, fitted; QPoint at; };
  // A raster is never enlarged: 50 x 30 stays as it is. 400 x 100 scales by 188/400 to 188 x 47,
  // placed at y = (120 - 47) / 2 = 36. 4000 x 3000 scales by 120/3000 to 160 x 120, placed at x =
  // 14.
  const Raster raster[] = {
      {{50, 30}, {50, 30}, {69, 45}}, {{400, 100}, {188, 47}, {0, 36}}, {{4000, 3000}, {160, 120}, {14, 0}},
  };
  for (const Raster& r : raster) {
    const QSize s = CThumbnailLoader::FitRaster(r.image, QSize(188, 120));
    EXPECT_EQ(s, r.fitted);
    EXPECT_EQ(QPoint((188 - s.width()) / 2, (120 - s.height()) / 2), r.at);
  }
  struct Preview { int w0, h0, cx, cy; QRect r; };
  // The preview is scaled by the smaller of the two ratios and never enlarged. For 50 x 400 in 100
  // x 100 the scale is 0.25, giving 12 x 100 at x = 44. For 300 x 200 in 100 x 40 the scale is
  // 0.2, giving 60 x 40 at x = 20.
  const Preview preview[] = {
      {100, 50, 200, 200, {50, 75, 100, 50}}, {400, 100, 200, 200, {0, 75, 200, 50}},
      {50, 400, 100, 100, {44, 0, 12, 100}},  {300, 200, 100, 40, {20, 0, 60, 40}},
  };
  for (const Preview& p : preview) EXPECT_EQ(FitPreviewRect(p.w0, p.h0, p.cx, p.cy), p.r);
}

TEST(ThumbnailCells, PreviewIsStretchedIntoTheTwoToneFrame) {
  QImage pic(10, 50, QImage::Format_RGB32);
  pic.fill(QColor(255, 0, 0));
  CPreviewDIB preview;
  preview.m_color = QColor(0, 0, 255);
  // An image of 182 x 100 at (3, 10) covers x from 3 to 184 and y from 10 to 109. The checks probe
  // both edges of that area and the blue background just outside it.
  const QImage cell = CreateThumbnailBitmap(pic, preview, 188, 120, 182, 100);
  ASSERT_EQ(cell.size(), QSize(188, 120));
  // stretched to exactly 182 x 100 at (3, 10), whatever the picture's own shape
  EXPECT_EQ(QColor(cell.pixel(3, 10)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(cell.pixel(184, 109)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(cell.pixel(2, 10)), QColor(0, 0, 255));
  EXPECT_EQ(QColor(cell.pixel(185, 109)), QColor(0, 0, 255));
  EXPECT_EQ(QColor(cell.pixel(3, 110)), QColor(0, 0, 255));
  // frame: dark grey top and left, light grey at the outer right and bottom
  EXPECT_EQ(QColor(cell.pixel(0, 0)), QColor(142, 142, 142));
  EXPECT_EQ(QColor(cell.pixel(186, 60)), QColor(142, 142, 142));
  EXPECT_EQ(QColor(cell.pixel(60, 118)), QColor(142, 142, 142));
  EXPECT_EQ(QColor(cell.pixel(187, 60)), QColor(193, 193, 193));
  EXPECT_EQ(QColor(cell.pixel(60, 119)), QColor(193, 193, 193));
  // a placeholder carries its text on the background
  preview.m_strText = QStringLiteral("无缩略图");
  // Counts the pixels inside the frame that differ from the background m_color. More than 20 means
  // text was drawn.
  const QImage none = CreateNoThumbnailBitmap(120, preview, 188);
  int textPixels = 0;
  for (int y = 2; y < 117; ++y)
    for (int x = 2; x < 185; ++x) textPixels += QColor(none.pixel(x, y)) != QColor(0, 0, 255);
  EXPECT_GT(textPixels, 20);
}

TEST(ThumbnailCells, FolderOfFixturesGetsPicturesAndPlaceholders) {
  BROWSER_FIXTURES_OR_SKIP();
  FakeHost host;
  QTemporaryDir dir;
  // a drawing with a preview, one without, a DXF, a JPEG, and a file that only ends like an image
  QFile::copy(fixturesDir() + "/drawings/dwg/example_2000.dwg", dir.filePath("with.dwg"));
  QFile::copy(fixturesDir() + "/drawings/dwg/2018/Line.dwg", dir.filePath("without.dwg"));
  writeFile(dir.filePath("plan.dxf"), "0\nEOF\n");
  QImage photo(400, 100, QImage::Format_RGB32);
  photo.fill(QColor(0, 200, 0));
  photo.save(dir.filePath("photo.jpg"));
  writeFile(dir.filePath("plandwg"), "not an image");
  CZarvikView view;
  view.BrowseFolder(dir.path());
  ASSERT_TRUE(waitForThumbnails(view));
  const CFilesModel* m = view.List()->Model();
  // All five files get a row and a cell, including the DXF and the file that only ends like an
  // image.
  ASSERT_EQ(m->rowCount(), 5);
  std::map<QString, QImage> cells;
  for (int r = 0; r < m->rowCount(); ++r) {
    EXPECT_TRUE(m->HasCell(r));
    cells[m->Record(r)->strName] = m->data(m->index(r, 0), Qt::DecorationRole).value<QPixmap>().toImage();
  }
  // type 3: cells of 188 x 120; the drawing's preview fills 182 x 100 at (3, 10)
  EXPECT_EQ(cells["with.dwg"].size(), QSize(188, 120));
  EXPECT_NE(cells["with.dwg"].pixel(94, 60), cells["without.dwg"].pixel(94, 60));
  EXPECT_EQ(QColor(cells["photo.jpg"].pixel(94, 60)).green() > 150, true);
  // The 400 x 100 photo fits to 188 x 47 at y = 36, so y = 10 lies on the white above it.
  EXPECT_EQ(QColor(cells["photo.jpg"].pixel(94, 10)), QColor(Qt::white));  // above the fitted 188 x 47
}

TEST(ThumbnailCells, HeldJobsWaitForTheReleaseAndEveryJobDeliversOnce) {
  QTemporaryDir dir;
  std::vector<ThumbnailJob> jobs;
  for (int i = 0; i < 40; ++i) {
    auto item = std::make_shared<FileItem>();
    item->strName = QString("p%1.png").arg(i);
    const QString path = dir.filePath(item->strName);
    QImage(4 + i, 3, QImage::Format_RGB32).save(path);
    jobs.push_back({item, path, false});
  }
  CThumbnailLoader loader;
  std::map<QString, int> seen;
  std::vector<QString> order;
  int finished = 0;
  QObject::connect(&loader, &CThumbnailLoader::thumbnailReady, [&](const ThumbnailResult& r) {
    ++seen[r.item->strName];
    order.push_back(r.item->strName);
    EXPECT_FALSE(r.picture.isNull()) << r.item->strName.toStdString();
  });
  QObject::connect(&loader, &CThumbnailLoader::passFinished, [&] { ++finished; });

  // A hold count of 3 lets only the first three jobs through, and the other 37 wait for Release.
  loader.Start(jobs, QSize(188, 120), 3);
  ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
  // The sleep and event processing give a worker time to deliver more if it would, so the size
  // check below means the rest really wait.
  QThread::msleep(50);
  QCoreApplication::processEvents();
  EXPECT_EQ(seen.size(), 3u);  // the rest wait
  EXPECT_EQ(loader.Pending(), 37);
  EXPECT_EQ(finished, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(seen.count(QString("p%1.png").arg(i)), 1u) << i;  // the first screen first

  loader.Release();
  // After Release, one passFinished arrives once every job has been delivered exactly once.
  ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
  EXPECT_EQ(seen.size(), 40u);
  for (const auto& [name, n] : seen) EXPECT_EQ(n, 1) << name.toStdString();
  EXPECT_EQ(loader.Pending(), 0);

  // A new pass drops what is held back by the old one.
  seen.clear();
  loader.Start(jobs, QSize(188, 120), 0);
  // The second Start replaces the held 40-job pass with a two-job one. The Release after it must
  // not bring back any of the first pass's jobs, so only two names are seen.
  loader.Start({jobs.begin(), jobs.begin() + 2}, QSize(188, 120));
  ASSERT_TRUE(waitUntil([&] { return finished == 2; }));
  loader.Release();
  QThread::msleep(50);
  QCoreApplication::processEvents();
  EXPECT_EQ(seen.size(), 2u);
}
