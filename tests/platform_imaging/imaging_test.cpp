// The image layer: reading the sample images (checked against ImageMagick where it is installed),
// TIFF pages, thumbnails, the encoders and what they write.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <map>

#include "GifWriter.h"
#include "ImageCodecs.h"
#include "SpecialFiles.h"

namespace {

// Root of the sample images, fixed at build time; every relative path in this file, including
// those in kRefused, is taken against it.
const QString kImagesDir = QStringLiteral(ZARVIK_FIXTURES_DIR "/images");

// GTEST_SKIP returns from the enclosing function, so this macro must stand as a statement at the
// top of a test body, before any work that needs the fixtures.
#define REQUIRE_FIXTURES() \
  if (!QDir(kImagesDir).exists()) GTEST_SKIP() << "no fixtures at " << kImagesDir.toStdString()

// Qt's image plugins want an application object.
class QtEnvironment : public ::testing::Environment {
 public:
  // argc and argv are static because QGuiApplication keeps references to them for its whole life.
  // An application is created only when none exists yet, and imaging::initialize runs after that
  // because the codecs need one.
  void SetUp() override {
    static int argc = 1;
    static char name[] = "platform_imaging_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) m_app = new QGuiApplication(argc, argv);
    imaging::initialize();
  }
  // Deletes only what SetUp created; when another application already existed, m_app is still null
  // and the delete does nothing.
  void TearDown() override { delete m_app; }

 private:
  QGuiApplication* m_app = nullptr;
};
// gtest takes ownership of the environment, and registering it during static initialisation makes
// SetUp run before the first test.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A zero exit status from `convert -version` is taken to mean ImageMagick is usable. Each call
// starts a shell, and the tests call it once each rather than caching the answer.
bool haveImageMagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }

// Single quotes keep spaces and the `[n]` page suffix in one shell argument for ImageMagick.
std::string shellQuote(const QString& s) { return "'" + s.toStdString() + "'"; }

// Returns the command's whole standard output, or an empty string when the pipe cannot be opened
// or the command exits non-zero. Callers therefore read empty output as "no answer".
std::string run(const std::string& command) {
  std::string out;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  // Reads in 64 KiB chunks until fread returns 0 at end of stream.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  // A failing command throws away any partial output, so a half-written PPM is never decoded.
  if (::pclose(p) != 0) out.clear();
  return out;
}

// A picture as ImageMagick decodes it, put on white, 8 bits an RGB sample.
QImage imageMagickPicture(const QString& path, int page = 0) {
  // `path[page]` selects a page in ImageMagick's own syntax. Flattening on white with alpha off
  // and 8-bit depth puts transparent pixels on the same white background that onWhite uses.
  std::string ppm = run("convert " + shellQuote(path + QStringLiteral("[%1]").arg(page)) +
                        " -background white -flatten -alpha off -depth 8 ppm:- 2>/dev/null");
  QImage img;
  // On empty output loadFromData fails, the image stays null, and the conversion keeps it null, so
  // callers' isNull checks catch a missing reference.
  img.loadFromData(reinterpret_cast<const uchar*>(ppm.data()), int(ppm.size()), "PPM");
  return img.convertToFormat(QImage::Format_RGB888);
}

// Paints a decoded picture at the origin of a white RGB888 canvas of the same size. Ours and
// ImageMagick's output are then compared with transparency resolved the same way.
QImage onWhite(const QImage& img) {
  QImage out(img.size(), QImage::Format_RGB888);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, img);
  return out;
}

// Returns the largest per-channel difference and, if asked, the mean over width*height*3 samples.
// A size mismatch returns 1000, above any possible 255, so every tolerance check fails. Example:
// one pixel (10,20,30) against (12,20,25) gives differences 2, 0 and 5, so it returns 5 with a
// mean of 7/3.
int maxDifference(const QImage& a, const QImage& b, double* mean = nullptr) {
  if (a.size() != b.size()) return 1000;
  QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
  int worst = 0;
  double total = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int i = 0; i < x.width() * 3; ++i) {
      int d = std::abs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i]));
      worst = std::max(worst, d);
      total += d;
    }
  if (mean) *mean = total / (double(x.width()) * x.height() * 3);
  return worst;
}

// Lists every non-.txt file under the fixture tree. Sorting makes the order of checks, and of
// failures, the same on every filesystem.
QStringList sampleImages() {
  QStringList files;
  QDirIterator it(kImagesDir, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QString f = it.next();
    if (!f.endsWith(QLatin1String(".txt"))) files << f;
  }
  files.sort();
  return files;
}

// The broken samples, which are refused; every other sample is read (a BMP header of an
// unknown size is read as ImageMagick reads it).
const QStringList kRefused = {
    "bmp/bmpsuite_b/badbitcount.bmp", "bmp/bmpsuite_b/badpalettesize.bmp",
    "bmp/bmpsuite_b/badplanes.bmp",   "bmp/bmpsuite_b/badwidth.bmp",      "bmp/bmpsuite_b/reallybig.bmp",
    "png/pillow_broken.png",          "tiff/pillow_crash-2020-10-test.tif", "tiff/pillow_seek_too_large.tif",
};

}  // namespace

// initialize returns the names of missing codecs, so an empty list means all are present. It also
// raises Qt's reader allocation limit to kAllocationLimitMB.
TEST(ImagingCodecs, StartupCheckFindsEveryCodec) {
  EXPECT_TRUE(imaging::initialize().isEmpty()) << imaging::missingCodecs().join(", ").toStdString();
  EXPECT_EQ(QImageReader::allocationLimit(), imaging::kAllocationLimitMB);
}

// Encoder indices follow a fixed order: bmp 0, jpeg 1, gif 2, png 3, tiff 4. The match is exact,
// so a different letter case, an alias, a trailing space or an empty string all give -1.
TEST(ImagingCodecs, EncodersAreFoundByExactMimeType) {
  const std::map<QString, int> cases = {
      {"image/bmp", 0},  {"image/jpeg", 1}, {"image/gif", 2},  {"image/png", 3}, {"image/tiff", 4},
      {"image/PNG", -1}, {"image/jpg", -1}, {"image/tif", -1}, {"", -1},         {"image/png ", -1},
      {"image/x-icon", -1},
  };
  for (const auto& [mime, index] : cases) EXPECT_EQ(imaging::findEncoder(mime), index) << mime.toStdString();
  QByteArray out;
  // An unknown MIME type makes encode fail outright.
  EXPECT_FALSE(imaging::encode(QImage(4, 4, QImage::Format_RGB32), "image/webp", out));
}

// Each sample must either decode page 0, with probe agreeing on its size and counting at least one
// page, or be one of kRefused, giving a null image together with an error text.
TEST(ImagingRead, EverySampleIsReadOrRefusedCleanly) {
  REQUIRE_FIXTURES();
  const bool im = haveImageMagick();
  int read = 0;
  for (const QString& path : sampleImages()) {
    const QString rel = QDir(kImagesDir).relativeFilePath(path);
    SCOPED_TRACE(rel.toStdString());
    QByteArray bytes;
    ASSERT_TRUE(imaging::readFileBytes(path, bytes));
    QString error;
    QImage img = imaging::decode(bytes, 0, &error);
    // relativeFilePath uses '/' separators, so it compares directly with the entries of kRefused.
    if (kRefused.contains(rel)) {
      EXPECT_TRUE(img.isNull());
      EXPECT_FALSE(error.isEmpty());
      continue;
    }
    ASSERT_FALSE(img.isNull()) << error.toStdString();
    ++read;
    imaging::ImageInfo info = imaging::probe(bytes);
    EXPECT_EQ(info.size, img.size());
    EXPECT_GE(info.pageCount, 1);
    if (im) {
      // identify prints "w h" for page 0. When it fails, run returns empty, sscanf matches fewer
      // than two numbers, and the size check is skipped for that file.
      std::string size = run("identify -format '%w %h\\n' " + shellQuote(path + "[0]") + " 2>/dev/null");
      int w = 0, h = 0;
      if (std::sscanf(size.c_str(), "%d %d", &w, &h) == 2) EXPECT_EQ(img.size(), QSize(w, h));
    }
  }
  // The lower bound catches a fixture tree from which few images are actually read.
  EXPECT_GT(read, 50);
}

// Pictures whose decoding leaves no room for choice match ImageMagick's.
TEST(ImagingRead, PicturesMatchImageMagick) {
  REQUIRE_FIXTURES();
  if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  // tolerance is the largest per-channel difference allowed against ImageMagick's rendering.
  struct Case {
    const char* file;
    int tolerance;
  } cases[] = {
      {"bmp/bmpsuite_g/pal1.bmp", 0},
      {"bmp/bmpsuite_g/pal4rle.bmp", 0},
      {"bmp/bmpsuite_g/pal8.bmp", 0},
      {"bmp/bmpsuite_g/pal8os2.bmp", 0},
      {"bmp/bmpsuite_g/pal8topdown.bmp", 0},
      {"bmp/bmpsuite_g/rgb24.bmp", 0},
      {"bmp/bmpsuite_g/rgb32bf.bmp", 0},
      // Five-bit samples are widened differently (both ways are common): within one step.
      {"bmp/bmpsuite_g/rgb16-565.bmp", 7},
      // Put on white by each program's own blending: within rounding.
      {"png/pillow_i_trns.png", 1},
      {"png/pillow_mode_palette_alpha.png", 1},
      {"png/pillow_mode_16bit.png", 1},
      {"gif/pillow_chi.gif", 0},
      {"tiff/pillow_hopper2.tif", 0},
      {"tiff/pillow_multipage.tiff", 0},
      {"jpeg/pillow_hopper_16bit_qtables.jpg", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = kImagesDir + "/" + c.file;
    QImage ours = imaging::decodeFile(path);
    ASSERT_FALSE(ours.isNull());
    QImage ref = imageMagickPicture(path);
    ASSERT_FALSE(ref.isNull());
    // Our picture goes onto white first, because imageMagickPicture has already flattened its own.
    EXPECT_LE(maxDifference(onWhite(ours), ref), c.tolerance);
  }
}

// Page indices are zero-based: the index pages - 1 must decode and the index pages must give a
// null image, which pins the count exactly.
TEST(ImagingRead, TiffPagesAreCountedAndSelected) {
  REQUIRE_FIXTURES();
  struct Case {
    const char* file;
    int pages;
  } cases[] = {
      {"pillow_multipage.tiff", 3},    {"pillow_multipage-mmap.tiff", 3},
      {"pillow_g4-multi.tiff", 3},     {"pillow_compression.tif", 2},
      {"pillow_total-pages-zero.tif", 3}, {"pillow_hopper2.tif", 1},
      // Its page chain loops back: every page counts once.
      {"pillow_multipage_multiple_frame_loop.tiff", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    QByteArray bytes;
    ASSERT_TRUE(imaging::readFileBytes(kImagesDir + "/tiff/" + c.file, bytes));
    EXPECT_EQ(imaging::probe(bytes).pageCount, c.pages);
    EXPECT_FALSE(imaging::decode(bytes, c.pages - 1).isNull());
    EXPECT_TRUE(imaging::decode(bytes, c.pages).isNull());
  }
  // The third page of this file is larger than the first two, and drawn differently.
  const QString path = kImagesDir + "/tiff/pillow_multipage.tiff";
  // Index 2 is the third page; its 20x20 size differs from the 10x10 of page 1, so a decoder that
  // ignored the index would fail here.
  QImage third = imaging::decodeFile(path, 2);
  EXPECT_EQ(third.size(), QSize(20, 20));
  EXPECT_EQ(imaging::decodeFile(path, 1).size(), QSize(10, 10));
  if (haveImageMagick()) {
    // With ImageMagick present, both pages must match its rendering pixel for pixel.
    EXPECT_EQ(maxDifference(onWhite(third), imageMagickPicture(path, 2)), 0);
    EXPECT_EQ(maxDifference(onWhite(imaging::decodeFile(path, 1)), imageMagickPicture(path, 1)), 0);
  }
}

// The inputs are empty data, plain text, zeros, a BMP signature followed by junk, and a bare PNG
// signature. Each must give a null image, an error text and a page count of 0 from probe.
TEST(ImagingRead, NotAnImage) {
  for (const QByteArray& bytes : {QByteArray(), QByteArray("hello"), QByteArray(300, '\0'),
                                  QByteArray("BM") + QByteArray(60, '\xff'), QByteArray("\x89PNG\r\n\x1a\n", 8)}) {
    QString error;
    EXPECT_TRUE(imaging::decode(bytes, 0, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(imaging::probe(bytes).pageCount, 0);
  }
  QByteArray bytes;
  QString error;
  // A missing file fails at reading, with an error text. thumbnail has no error output and just
  // returns a null image.
  EXPECT_FALSE(imaging::readFileBytes("/nonexistent/x.png", bytes, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(imaging::thumbnail("/nonexistent/x.png", QSize(10, 10)).isNull());
}

// The inputs have different shapes, yet every thumbnail comes back at exactly the asked 188x47.
// They include a JPEG with a junk header and a multi-page TIFF.
TEST(ImagingRead, ThumbnailsHaveTheAskedSize) {
  REQUIRE_FIXTURES();
  for (const char* file : {"jpeg/pillow_junk_jpeg_header.jpg", "tiff/pillow_g4-multi.tiff", "png/pillow_tiny.png",
                           "gif/pillow_chi.gif", "bmp/bmpsuite_g/pal8.bmp"}) {
    SCOPED_TRACE(file);
    QImage t = imaging::thumbnail(kImagesDir + "/" + file, QSize(188, 47));
    ASSERT_FALSE(t.isNull());
    EXPECT_EQ(t.size(), QSize(188, 47));
  }
  EXPECT_TRUE(imaging::thumbnail(kImagesDir + "/png/pillow_broken.png", QSize(20, 20)).isNull());
  EXPECT_TRUE(imaging::thumbnail(kImagesDir + "/bmp/README_pillow_bmpsuite.txt", QSize(20, 20)).isNull());
}

// Pictures beyond Qt's own default limit (128 MB) are read: a large scan must open.
TEST(ImagingRead, LargePicturesAreNotRefused) {
  // 6000 x 6000 x 4 bytes is 144,000,000 bytes, above Qt's 128 MB default. It decodes only because
  // initialize raised the allocation limit.
  QImage big(6000, 6000, QImage::Format_ARGB32);
  ASSERT_FALSE(big.isNull());
  big.fill(qRgb(10, 20, 30));
  QByteArray png;
  ASSERT_TRUE(imaging::encode(big, "image/png", png));
  // Frees the source before decoding so that two copies are not held at once.
  big = QImage();
  QImage back = imaging::decode(png);
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.size(), QSize(6000, 6000));
  // Checks the last pixel, so a truncated decode shows up as a wrong colour there.
  EXPECT_EQ(back.pixel(5999, 5999), qRgb(10, 20, 30));
}

namespace {

// A picture with few colours (exact in GIF) and one with many.
QImage fewColours() {
  // Red takes x/8 in 0..7 (8 values), green y/6 in 0..6 (7 values) and blue (x+y)%3 (3 values).
  // That gives 8*7*3 = 168 colours, within a GIF palette of 256.
  QImage img(61, 37, QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb((x / 8) * 30, (y / 6) * 40, (x + y) % 3 * 100));
  return img;
}

// Red runs over all 256 values with x while green and blue vary with y, giving far more than 256
// colours.
QImage manyColours() {
  QImage img(256, 96, QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x, (y * 8 + x / 4) % 256, 255 - y * 2));
  return img;
}

// A photograph-like picture: smooth, with few hard edges.
QImage smoothColours() {
  // Every channel is a gradient. Red is 20..219, green 0..238, and blue 255 down to
  // 255-(199+119)/2 = 96.
  QImage img(200, 120, QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x + 20, y * 2, 255 - (x + y) / 2));
  return img;
}

}  // namespace

// Each encoder writes a file through saveImage. ImageMagick must then name its format, report its
// size, and decode pixels within tolerance: the lossless formats exactly, JPEG at most 12 per
// channel and 2.0 on average.
TEST(ImagingWrite, EveryFormatIsReadBackByAnIndependentDecoder) {
  if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* mime;
    const char* magick;  // the format ImageMagick names (BMP3 is a BMP)
    QImage picture;
    int tolerance;
    double meanTolerance;
  } cases[] = {{"image/bmp", "BMP", manyColours(), 0, 0},
               {"image/jpeg", "JPEG", smoothColours(), 12, 2.0},
               {"image/gif", "GIF", fewColours(), 0, 0},
               {"image/png", "PNG", manyColours(), 0, 0},
               {"image/tiff", "TIFF", manyColours(), 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mime);
    // The extension comes from the ImageMagick name in lower case, for example "out.jpeg".
    const QString path = dir.filePath(QStringLiteral("out.%1").arg(QString(c.magick).toLower()));
    QString error;
    ASSERT_TRUE(imaging::saveImage(c.picture, c.mime, path, &error)) << error.toStdString();
    std::string id = run("identify -format '%m %w %h' " + shellQuote(path) + " 2>/dev/null");
    // Only a prefix is compared, so a reported "BMP3" passes for "BMP".
    EXPECT_EQ(id.substr(0, std::strlen(c.magick)), c.magick) << id;
    // Everything from the first space on must read " width height".
    EXPECT_EQ(id.substr(id.find(' ')), QStringLiteral(" %1 %2").arg(c.picture.width()).arg(c.picture.height()).toStdString());
    double mean = 0;
    EXPECT_LE(maxDifference(c.picture, imageMagickPicture(path), &mean), c.tolerance);
    EXPECT_LE(mean, c.meanTolerance);
    // And by our own reader.
    EXPECT_EQ(imaging::decodeFile(path).size(), c.picture.size());
  }
  // Nothing but the five files is left in the folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5);
}

TEST(ImagingWrite, GifPaletteFitsThePicture) {
  // A smooth picture of thousands of colours comes back close to itself (ImageMagick's own
  // quantiser, without dithering, is off by 3.1 on average and 14 at most here).
  const QImage smooth = smoothColours();
  QByteArray gif;
  // The same smooth picture as in the ImageMagick comparison, here round-tripped through our own
  // encoder and decoder.
  ASSERT_TRUE(imaging::encode(smooth, "image/gif", gif));
  QImage back = imaging::decode(gif);
  ASSERT_EQ(back.size(), smooth.size());
  double mean = 0;
  EXPECT_LE(maxDifference(smooth, back, &mean), 16);
  EXPECT_LT(mean, 3.5);

  // A harder one, spread over most of the colour cube, still does far better than a fixed
  // palette of 6 x 7 x 6 evenly spaced colours.
  const QImage spread = manyColours();
  // With more colours than entries, median cut fills every one of the 256 asked for.
  EXPECT_EQ(imaging::medianCutPalette(spread, 256).size(), 256u);
  ASSERT_TRUE(imaging::encode(spread, "image/gif", gif));
  // The maximum is ignored; only the mean is compared with the fixed palette.
  maxDifference(spread, imaging::decode(gif), &mean);
  QImage fixed = spread;
  // Rounds v to the nearest of `steps` evenly spaced levels and scales it back. For v = 100 and 6
  // steps: (500+127)/255 = 2, then 2*255/5 = 102.
  auto level = [](int v, int steps) { return (v * (steps - 1) + 127) / 255 * 255 / (steps - 1); };
  for (int y = 0; y < fixed.height(); ++y)
    for (int x = 0; x < fixed.width(); ++x) {
      QRgb p = fixed.pixel(x, y);
      // 6 reds, 7 greens and 6 blues make 252 colours, which also fit a GIF palette.
      fixed.setPixel(x, y, qRgb(level(qRed(p), 6), level(qGreen(p), 7), level(qBlue(p), 6)));
    }
  double fixedMean = 0;
  maxDifference(spread, fixed, &fixedMean);
  // Median cut must reach less than 60% of the fixed palette's mean error.
  EXPECT_LT(mean, fixedMean * 0.6) << "median cut " << mean << ", fixed palette " << fixedMean;

  // Few colours are kept exactly.
  EXPECT_EQ(imaging::medianCutPalette(fewColours(), 256).size(), 8u * 7u * 3u);
  // Asking for zero colours gives an empty palette.
  EXPECT_EQ(imaging::medianCutPalette(QImage(3, 3, QImage::Format_RGB32), 0).size(), 0u);
}

TEST(ImagingWrite, GifKeepsTransparency) {
  // Left half opaque red, right half fully transparent.
  QImage img(20, 10, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 10; ++y) img.setPixel(x, y, qRgba(200, 30, 30, 255));
  QByteArray gif;
  ASSERT_TRUE(imaging::encode(img, "image/gif", gif));
  // Converted to ARGB32 so that alpha can be read whatever format the decoder returns.
  QImage back = imaging::decode(gif).convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(back.pixel(2, 2), qRgba(200, 30, 30, 255));
  EXPECT_EQ(qAlpha(back.pixel(15, 5)), 0);
}

// The target is given known contents, and then three saves must fail without touching it: an
// unknown type, a null image, and a GIF 70000 pixels wide, beyond the 16-bit width field GIF uses.
TEST(ImagingWrite, FailuresLeaveNoDamage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString target = dir.filePath("keep.png");
  {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old contents");
  }
  QString error;
  EXPECT_FALSE(imaging::saveImage(fewColours(), "image/x-unknown", target, &error));
  EXPECT_FALSE(imaging::saveImage(QImage(), "image/png", target, &error));
  EXPECT_FALSE(imaging::saveImage(QImage(70000, 1, QImage::Format_RGB32), "image/gif", target, &error));
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("old contents"));
  // Saving into a folder that does not exist fails with an error text. The file count staying at 1
  // shows that none of the failed saves left another file behind.
  EXPECT_FALSE(imaging::saveImage(fewColours(), "image/png", dir.filePath("missing/x.png"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

  // A successful save replaces the file whole.
  ASSERT_TRUE(imaging::saveImage(fewColours(), "image/png", target, &error));
  // The decoded size is that of the new picture, so the old bytes were replaced. A count of one
  // file shows nothing else is left beside it.
  EXPECT_EQ(imaging::decodeFile(target).size(), QSize(61, 37));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A FIFO named like an image, a directory and /dev/zero must all be refused quickly. Opening a
// FIFO for reading waits for a writer, and reading /dev/zero never ends.
TEST(Imaging, SpecialFilesAreRefusedWithoutBlocking) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::filesystem::path fifo = (dir.path() + "/x.png").toStdString();
  // Where FIFOs cannot be created, the test is skipped.
  if (!zktest::makeFifo(fifo)) GTEST_SKIP() << "no FIFOs here";
  for (const QString& path : {QString::fromStdString(fifo.string()), dir.path(), QStringLiteral("/dev/zero")}) {
    SCOPED_TRACE(path.toStdString());
    QString error;
    QImage decoded, thumb;
    EXPECT_TRUE(zktest::returnsWithin(
        [&] {
          decoded = imaging::decodeFile(path, 0, &error);
          thumb = imaging::thumbnail(path, QSize(16, 16));
        },
        fifo))
        << "the open blocked";
    EXPECT_TRUE(decoded.isNull());
    EXPECT_TRUE(thumb.isNull());
    // Only decodeFile reports an error text; thumbnail is checked through its null result.
    EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
  }
}
