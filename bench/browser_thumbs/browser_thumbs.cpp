// How fast the folder list shows a folder of 1,000 drawings (copies of the sample drawings)
// and a folder of 1,000 photos of 4,000 x 3,000 pixels, and its peak memory on the photos;
// ImageMagick's "convert -thumbnail" over the same photos, eight at a time, for comparison.
// Usage: browser_thumbs [--files N] [--work DIR] [--keep]
//   each measurement runs in a child process of its own (modes dwg, jpeg, magick), so that
//   the peak memory is the photo pass's alone.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <functional>

#include "BrowserHost.h"
#include "FilesListCtrl.h"
#include "ZarvikView.h"

namespace {

// Fixed answers for the browser's host: the getters return constants and every setter and action
// does nothing, so the view runs without the program window around it.
struct Host : CBrowserHost {
  int ThumbnailType() const override { return 3; }
  void SetThumbnailType(int) override {}
  std::uint32_t ThumbnailBackground() const override { return 0xFFFFFF; }
  void SetThumbnailBackground(std::uint32_t) override {}
  void OpenFile(const QString&) override {}
  void ActivateCategory(int) override {}
  void AfterShellCommand() override {}
  QString ProgramFolder() const override { return QDir::tempPath(); }
};

// Reads VmHWM, the resident-memory high-water mark the kernel reports in kB, from
// /proc/self/status; returns -1 if the file can't be opened or has no such line.
long peakKiB() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

// Polls done() while letting the event loop run for up to 5 ms per pass; returns false once more
// than ms milliseconds have gone by without done() turning true.
bool waitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Lists the folder in a view of the program window's size; prints the first screen's and
// the whole folder's times.
int measureView(const QString& folder, const char* what) {
  Host host;
  SetBrowserHost(&host);
  CZarvikView view;
  view.resize(1000, 650);
  view.show();
  // Handles the show events before the timer starts, so the first layout of the window is not
  // counted.
  QCoreApplication::processEvents();
  QElapsedTimer t;
  t.start();
  view.BrowseFolder(folder);
  // Time to list the folder's entries, before any thumbnail is awaited.
  const qint64 listed = t.elapsed();
  QCoreApplication::processEvents();  // lay out the first screen
  // Taken after the layout pass, so these are the rows the first screen really shows.
  const std::vector<int> first = view.List()->VisibleRows();
  // The first screen counts as done when every row visible at the start has its cell; 600000 ms
  // allows ten minutes.
  waitUntil([&] {
    for (int r : first)
      if (!view.List()->Model()->HasCell(r)) return false;
    return true;
  }, 600000);
  const qint64 firstScreen = t.elapsed();
  // Then waits until the view reports no thumbnails pending, measured from the same start as the
  // other two times.
  waitUntil([&] { return !view.ThumbnailsPending(); }, 600000);
  const qint64 all = t.elapsed();
  // peakKiB() / 1024 turns kB into MiB; a failed read (-1) prints as 0.
  std::printf("%s: %d files listed in %lld ms; first screen (%zu thumbnails) in %lld ms; all thumbnails in %lld ms; peak memory %ld MiB\n",
              what, view.List()->Model()->rowCount(), (long long)listed, first.size(), (long long)firstScreen,
              (long long)all, peakKiB() / 1024);
  // Clears the host before the local Host goes out of scope at return.
  SetBrowserHost(nullptr);
  return 0;
}

// Sorted so that the same sample feeds the same copy on every run.
QStringList sampleDrawings() {
  QStringList out;
  QDirIterator it(QStringLiteral(ZARVIK_FIXTURES_DIR "/drawings/dwg"), {QStringLiteral("*.dwg")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.next();
  out.sort();
  return out;
}

void makeDrawings(const QString& dir, int n) {
  const QStringList samples = sampleDrawings();
  QDir().mkpath(dir);
  // Samples are used in turn: with 3 samples, d0004 is a copy of the sample at index 1. With no
  // samples, no file is made.
  for (int i = 0; i < n && !samples.isEmpty(); ++i) {
    const QString target = QStringLiteral("%1/d%2.dwg").arg(dir).arg(i, 4, 10, QLatin1Char('0'));
    // Existing copies are kept, so a work folder left by --keep is reused rather than copied
    // again.
    if (!QFile::exists(target)) QFile::copy(samples[i % samples.size()], target);
  }
}

// Eight different photo-like pictures (smooth shading with fine texture), copied to n files.
void makePhotos(const QString& dir, int n) {
  QDir().mkpath(dir);
  QStringList originals;
  // The eight originals p0000 to p0007 are always made, even when n is below 8.
  for (int k = 0; k < 8; ++k) {
    const QString path = QStringLiteral("%1/p%2.jpg").arg(dir).arg(k, 4, 10, QLatin1Char('0'));
    originals << path;
    if (QFile::exists(path)) continue;
    QImage img(4000, 3000, QImage::Format_RGB32);
    // Seeded with k+1, so each original comes out the same on every run.
    QRandomGenerator rng(quint32(k + 1));
    for (int y = 0; y < img.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) {
        const int noise = int(rng.bounded(24u));
        // Bands across x and y with noise of 0 to 23 on red and green; for example x = 32, k = 1,
        // noise 5 gives red (2 + 30 + 5) & 255 = 37.
        line[x] = qRgb((x / 16 + k * 30 + noise) & 255, (y / 12 + noise) & 255, ((x + y) / 28 + k * 17) & 255);
      }
    }
    img.save(path, "JPEG", 85);
  }
  // Files from p0008 up are copies of the originals in turn, p0009 of p0001.
  for (int i = 8; i < n; ++i) {
    const QString target = QStringLiteral("%1/p%2.jpg").arg(dir).arg(i, 4, 10, QLatin1Char('0'));
    if (!QFile::exists(target)) QFile::copy(originals[i % 8], target);
  }
}

int runMagick(const QString& folder) {
  const QString out = folder + "-magick";
  // Starts from an empty output folder, so the count below holds only this pass's thumbnails.
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.setWorkingDirectory(folder);
  p.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                  QStringLiteral("ls | xargs -P8 -I{} convert {} -thumbnail 188x120 '%1/{}.png'").arg(out)});
  p.waitForFinished(-1);
  const qint64 ms = t.elapsed();
  const int made = int(QDir(out).entryList(QDir::Files).size());
  std::printf("magick: %d thumbnails by convert -thumbnail, 8 at a time, in %lld ms\n", made, (long long)ms);
  QDir(out).removeRecursively();
  // Exit code 1 if no thumbnail came out, for instance when convert could not be run.
  return made > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 1000;
  QString work = QDir::tempPath() + "/zarvik-bench-thumbs";
  bool keep = false;
  QString mode;
  for (int i = 1; i < argc; ++i) {
    // A flag that expects a value but is last on the line falls through to the usage message.
    if (!std::strcmp(argv[i], "--files") && i + 1 < argc) files = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--work") && i + 1 < argc) work = QString::fromLocal8Bit(argv[++i]);
    else if (!std::strcmp(argv[i], "--keep")) keep = true;
    else if (!std::strcmp(argv[i], "--mode") && i + 1 < argc) mode = QString::fromLatin1(argv[++i]);
    else {
      std::printf("usage: browser_thumbs [--files N] [--work DIR] [--keep]\n");
      // --help ends with 0; any other unknown argument ends with 2.
      return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
    }
  }
  // Set before QApplication is built, since that is when the platform is chosen; offscreen lets
  // the benchmark run without a display, while a value already set is left alone.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString dwg = work + "/dwg", jpeg = work + "/jpeg";
  // The child modes only measure; they rely on the parent having filled the work folder.
  if (mode == QLatin1String("dwg")) return measureView(dwg, "drawings");
  if (mode == QLatin1String("jpeg")) return measureView(jpeg, "photos");
  if (mode == QLatin1String("magick")) return runMagick(jpeg);

  std::printf("preparing %d drawings and %d photos of 4000 x 3000 in %s ...\n", files, files, qPrintable(work));
  std::fflush(stdout);
  makeDrawings(dwg, files);
  makePhotos(jpeg, files);
  int rc = 0;
  // Each measurement in its own process of this program, so the photo pass's peak memory isn't
  // raised by the drawing pass; the children's output goes straight to this console.
  for (const char* m : {"dwg", "jpeg", "magick"}) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Only --work and --mode are passed on; the children measure whatever the folders hold.
    child.start(QCoreApplication::applicationFilePath(), {"--work", work, "--mode", QString::fromLatin1(m)});
    child.waitForFinished(-1);
    // Exit codes are OR-ed, so any failing child makes the whole run fail.
    rc |= child.exitCode();
  }
  if (!keep) QDir(work).removeRecursively();
  return rc;
}
