// The image views on large pictures: open of a GIF of 10,000 frames and of a TIFF of 1,000
// pages against files of one frame, the page tab strip against Qt's tab bar filled one tab
// at a time; open and first paint of a 10,000 x 10,000 PNG and of
// a 100 MB PSD at 1920 x 1080, repaints after a zoom step and after a pan of the PNG,
// ImageMagick's "convert IN -resize 1920x1080 OUT.bmp" on the same files as the peer, and
// the peak memory of an open beyond the decoded picture (measured in a child process:
// image_view_bench --memory FILE).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTabBar>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "ImageCodecs.h"
#include "ImageDoc.h"
#include "ImagePSDDoc.h"
#include "ImagePSDViewer.h"
#include "ImageViewer.h"
#include "PageTabStrip.h"

namespace {

constexpr int kPngSide = 10000;
constexpr int kPsdSide = 5800;  // 3 x 5800^2 bytes of raw planes: about 100 MB
const QSize kScreen(1920, 1080);

long statusKb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return 0;
}

QString workDir() {
  const QString dir = QDir::tempPath() + "/zarvik_image_bench";
  QDir().mkpath(dir);
  return dir;
}

// A picture with detail everywhere, so the PNG is not trivially small.
QString bigPng() {
  const QString path = workDir() + "/big.png";
  if (QFile::exists(path)) return path;
  QImage img(kPngSide, kPngSide, QImage::Format_RGB32);
  for (int y = 0; y < kPngSide; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < kPngSide; ++x) row[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, ((x ^ y) * 5) & 255);
  }
  img.save(path, "png", 1);
  return path;
}

void putU16(QByteArray& b, int v) { b.append(char(v >> 8)).append(char(v & 255)); }
void putU32(QByteArray& b, quint32 v) { putU16(b, int(v >> 16)); putU16(b, int(v & 0xFFFF)); }

// An RGB PSD with raw composite planes.
QString bigPsd() {
  const QString path = workDir() + "/big.psd";
  if (QFile::exists(path)) return path;
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  QByteArray h("8BPS");
  putU16(h, 1);
  h.append(6, '\0');
  putU16(h, 3);
  putU32(h, kPsdSide);
  putU32(h, kPsdSide);
  putU16(h, 8);
  putU16(h, 3);
  putU32(h, 0);  // colour mode data
  putU32(h, 0);  // resources
  putU32(h, 0);  // layers and masks
  putU16(h, 0);  // raw
  f.write(h);
  QByteArray row(kPsdSide, '\0');
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < kPsdSide; ++y) {
      for (int x = 0; x < kPsdSide; ++x) row[x] = char((x * (c + 1) + y * (3 - c)) & 255);
      f.write(row);
    }
  return path;
}

// TIFF files of many pages and of one, made once by ImageMagick.
QString manyFrames(const char* name, int count) {
  const QString path = workDir() + "/" + name;
  if (QFile::exists(path)) return path;
  QProcess p;
  p.start(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("gradient:red-blue"),
                                      QStringLiteral("-duplicate"), QString::number(count - 1), path});
  if (!p.waitForFinished(600000) || p.exitCode() != 0) return {};
  return path;
}

// A GIF of many 64 x 48 frames, written here: each pixel one 8-bit code, a clear code
// before the table would widen them, so no compressor is needed.
QString manyFrameGif(const char* name, int count) {
  const QString path = workDir() + "/" + name;
  if (QFile::exists(path)) return path;
  const int w = 64, h = 48;
  QByteArray g("GIF89a");
  auto u16 = [&](int v) { g.append(char(v & 255)).append(char(v >> 8)); };
  u16(w), u16(h);
  g.append(char(0xF6)).append('\0').append('\0');  // a global table of 128 colours
  for (int i = 0; i < 128; ++i) g.append(char(i * 2)).append(char(255 - i * 2)).append(char(i));
  for (int f = 0; f < count; ++f) {
    g.append(char(0x2C)), u16(0), u16(0), u16(w), u16(h), g.append('\0');
    QByteArray codes;
    codes.append(char(128));  // clear
    for (int i = 0, run = 0; i < w * h; ++i) {
      if (run++ == 126) codes.append(char(128)), run = 1;
      codes.append(char((i / w + i % w + f) & 127));
    }
    codes.append(char(129));  // end of information
    g.append(char(7));        // minimum code size
    for (qsizetype at = 0; at < codes.size(); at += 255) {
      const qsizetype n = std::min<qsizetype>(255, codes.size() - at);
      g.append(char(n)).append(codes.mid(at, n));
    }
    g.append('\0');
  }
  g.append(char(0x3B));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(g) != g.size()) return {};
  return path;
}

// A view on a file at screen size, painted once into an offscreen picture.
template <class Doc, class View>
struct Opened {
  Doc* doc = new Doc;
  std::unique_ptr<View> view = std::make_unique<View>();
  QImage target{kScreen, QImage::Format_RGB32};
  explicit Opened(const QString& path) {
    doc->SetPathName(path, false);
    doc->AddView(view.get());
    view->resize(kScreen);
    view->OnInitialUpdate();
    paint();
  }
  void paint() {
    QPainter p(&target);
    view->render(&p);
  }
};

template <class Doc, class View>
void openAndPaint(benchmark::State& state, const QString& path) {
  for (auto _ : state) {
    Opened<Doc, View> o(path);
    benchmark::DoNotOptimize(o.target.constBits());
  }
}

void BM_OpenAndFirstPaint_Png(benchmark::State& state) { openAndPaint<CImageDoc, CImageViewer>(state, bigPng()); }
void BM_OpenAndFirstPaint_Psd(benchmark::State& state) { openAndPaint<CImagePSDDoc, CImagePSDViewer>(state, bigPsd()); }

// Opening a file of many frames or pages costs what opening its first does, plus a tab
// strip built in one pass (TIFF pages); a GIF shows its first frame.
void openFrames(benchmark::State& state, const char* name, int count) {
  const QString path = QString::fromLatin1(name).endsWith(QLatin1String(".gif")) ? manyFrameGif(name, count) : manyFrames(name, count);
  if (path.isEmpty()) {
    state.SkipWithError("ImageMagick's convert failed or is missing");
    return;
  }
  int tabs = 0;
  for (auto _ : state) {
    Opened<CImageDoc, CImageViewer> o(path);
    tabs = o.view->PageCount();
    benchmark::DoNotOptimize(o.target.constBits());
  }
  state.counters["pages_with_tabs"] = tabs;
}
// The tab strip alone: Qt's tab bar filled one tab at a time (as the view once did) against
// the page strip set in one step.
void BM_TabBar_QTabBarOneByOne(benchmark::State& state) {
  QWidget host;
  host.resize(kScreen);
  for (auto _ : state) {
    QTabBar bar(&host);
    for (int i = 0; i < state.range(0); ++i) bar.addTab(QString::number(i + 1));
    bar.setGeometry(0, kScreen.height() - 23, kScreen.width(), 23);
    bar.show();
    QCoreApplication::processEvents();
  }
}
void BM_TabBar_PageStripOnePass(benchmark::State& state) {
  QWidget host;
  host.resize(kScreen);
  for (auto _ : state) {
    CPageTabStrip strip(&host);
    strip.SetCount(int(state.range(0)));
    strip.setGeometry(0, kScreen.height() - 23, kScreen.width(), 23);
    strip.show();
    QCoreApplication::processEvents();
  }
}

void BM_Open_Gif_1Frame(benchmark::State& state) { openFrames(state, "one.gif", 1); }
void BM_Open_Gif_10000Frames(benchmark::State& state) { openFrames(state, "many.gif", 10000); }
void BM_Open_Tiff_1Page(benchmark::State& state) { openFrames(state, "one.tif", 1); }
void BM_Open_Tiff_1000Pages(benchmark::State& state) { openFrames(state, "many.tif", 1000); }

void peer(benchmark::State& state, const QString& path) {
  const QString out = workDir() + "/peer.bmp";
  for (auto _ : state) {
    QProcess p;
    p.start(QStringLiteral("convert"), {path, QStringLiteral("-resize"), QStringLiteral("1920x1080"), out});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
      state.SkipWithError("ImageMagick's convert failed or is missing");
      return;
    }
  }
}
void BM_Peer_ImageMagickResize_Png(benchmark::State& state) { peer(state, bigPng()); }
void BM_Peer_ImageMagickResize_Psd(benchmark::State& state) { peer(state, bigPsd()); }

Opened<CImageDoc, CImageViewer>& pngView() {
  static Opened<CImageDoc, CImageViewer> o(bigPng());
  return o;
}

void BM_Repaint_AfterZoomStep(benchmark::State& state) {
  auto& o = pngView();
  o.view->OnCmdMsg(32802);
  for (int i = 0; i < state.range(0); ++i) o.view->OnCmdMsg(32800);  // zoomed in that many steps
  bool in = true;
  for (auto _ : state) {
    o.view->OnCmdMsg(in ? 32800 : 32801);
    in = !in;
    o.paint();
  }
}

void BM_Repaint_AfterPan(benchmark::State& state) {
  auto& o = pngView();
  o.view->OnCmdMsg(32802);
  for (int i = 0; i < state.range(0); ++i) o.view->OnCmdMsg(32800);
  int step = 0;
  for (auto _ : state) {
    const int d = (step++ & 1) ? -37 : 37;
    o.view->OnLButtonDown(1, QPoint(500, 500));
    o.view->OnMouseMove(1, QPoint(500 + d, 500 + d));
    o.paint();
  }
}

// Child process: opens one file, paints once, prints the peak memory beyond the picture.
int measureMemory(const QString& path) {
  imaging::initialize();
  const long before = statusKb("VmRSS:");
  const bool psd = path.endsWith(QLatin1String(".psd"));
  long pictureBytes = 0;
  if (psd) {
    Opened<CImagePSDDoc, CImagePSDViewer> o(path);
    pictureBytes = long(o.view->CurrentPicture() ? o.view->CurrentPicture()->sizeInBytes() : 0);
  } else {
    Opened<CImageDoc, CImageViewer> o(path);
    pictureBytes = long(o.view->CurrentPicture() ? o.view->CurrentPicture()->sizeInBytes() : 0);
  }
  const long peak = statusKb("VmHWM:");
  std::printf("%ld %ld %ld\n", before, peak, pictureBytes / 1024);
  return 0;
}

void memory(benchmark::State& state, const QString& path, double pixels) {
  for (auto _ : state) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), path});
    p.waitForFinished(600000);
    const QStringList v = QString::fromUtf8(p.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
    if (v.size() != 3) {
      state.SkipWithError("the measuring child failed");
      return;
    }
    const double beyond = (v[1].toDouble() - v[0].toDouble() - v[2].toDouble()) * 1024.0;
    state.counters["picture_MB"] = v[2].toDouble() / 1024.0;
    state.counters["peak_beyond_picture_MB"] = beyond / (1024.0 * 1024.0);
    state.counters["beyond_bytes_per_pixel"] = beyond / pixels;
  }
}
void BM_PeakMemory_Png(benchmark::State& state) { memory(state, bigPng(), double(kPngSide) * kPngSide); }
void BM_PeakMemory_Psd(benchmark::State& state) { memory(state, bigPsd(), double(kPsdSide) * kPsdSide); }

}  // namespace

BENCHMARK(BM_OpenAndFirstPaint_Png)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Peer_ImageMagickResize_Png)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OpenAndFirstPaint_Psd)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Peer_ImageMagickResize_Psd)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TabBar_QTabBarOneByOne)->Arg(2)->Arg(100)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TabBar_PageStripOnePass)->Arg(2)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Open_Gif_1Frame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Open_Gif_10000Frames)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Open_Tiff_1Page)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Open_Tiff_1000Pages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Repaint_AfterZoomStep)->Arg(0)->Arg(8)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repaint_AfterPan)->Arg(0)->Arg(8)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory_Png)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory_Psd)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--memory") return measureMemory(QString::fromLocal8Bit(argv[2]));
  imaging::initialize();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
