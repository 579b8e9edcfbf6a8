// Generated drawings painted at 1920 x 1080. A mixed drawing of 500,000 entities
// (lines, arcs, polylines, text, block references) on the bitmap device: the first
// paint (vectorizing into the graphics cache included), repaints after a pan and after
// a zoom step, and the memory the database and the cache take per entity. Then
// 100,000 entities on the screen device (smooth lines and text): the mixed drawing, and
// one of block references and text scattered in no spatial order, as real drawings
// hold them, each panned and zoomed at extents and zoomed in 20 times. Pans take the
// user's path: the device shifts the last picture and draws the strips coming into view.
// Then the first paint of a million entities, 10,000 references to one block of 100
// entities, and a small drawing whose blocks each insert the next twice, 40 deep.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <time.h>

#include "OdGsLayoutHelper.h"
#include "OdGsQtDevice.h"

namespace {

enum class Mix { kMixed, kBlocksAndText };

#ifdef KIT_RENDER_BASELINE
// The build of the commit before panning by shifts: the same calls, doing nothing.
void setPanning(OdGsQtDevice&, bool) {}
#else
void setPanning(OdGsQtDevice& d, bool on) { d.setPanning(on); }
#endif

int gBands = 0;  // the screen device's band threads (0: its own choice)
bool gIndex = true;  // whether redraws ask the spatial index (--no-index: test everything)

long rssKb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

struct Scene {
  OdDbDatabasePtr db;
  OdGiContextForDbDatabase ctx;
  OdSmartPtr<OdGsQtDevice> dev;
  OdGsLayoutHelperPtr helper;
  int entities = 0;
  long rssStart = 0, rssDb = 0, rssPainted = 0;
  double firstPaintMs = 0;
  std::size_t cacheBytes = 0;

  Scene(int count, Mix mix, bool screen) : entities(count) {
    ctx.addRef();
    rssStart = rssKb();
    db = OdDbDatabase::create();
    auto ms = db->queryModelSpaceId().openAs<OdDbBlockTableRecord>(OdDb::kForWrite);
    // A small block: a square with a cross.
    auto blk = OdDbBlockTableRecord::createObject();
    blk->changeName(OdString("MARK"));
    OdDbObjectId blkId = db->queryBlockTableId().openAs<OdDbBlockTable>(OdDb::kForWrite)->add(blk);
    {
      auto b = blkId.openAs<OdDbBlockTableRecord>(OdDb::kForWrite);
      auto sq = OdDbPolyline::createObject();
      sq->changeVertices({{{-1, -1}}, {{1, -1}}, {{1, 1}}, {{-1, 1}}});
      sq->changeClosed(true);
      b->appendOdDbEntity(sq);
      for (int k = 0; k < 2; ++k) {
        auto l = OdDbLine::createObject();
        l->changeStartPoint({-1, k ? 1.0 : -1.0, 0});
        l->changeEndPoint({1, k ? -1.0 : 1.0, 0});
        b->appendOdDbEntity(l);
      }
      if (mix == Mix::kBlocksAndText) {
        // Furniture-sized blocks: a circle and a label as well.
        auto c = OdDbCircle::createObject();
        c->changeRadius(0.6);
        b->appendOdDbEntity(c);
        auto t = OdDbText::createObject();
        t->changePosition({-0.8, -1.5, 0});
        t->changeHeight(0.3);
        t->changeTextString(OdString("DESK"));
        b->appendOdDbEntity(t);
      }
    }
    int side = int(std::sqrt(double(count)) * 1.0);
    std::uint32_t rnd = 12345;
    auto next = [&]() { rnd = rnd * 1664525u + 1013904223u; return rnd >> 8; };
    for (int i = 0; i < count; ++i) {
      int cell = i;
      if (mix == Mix::kBlocksAndText) cell = int(next() % std::uint32_t(side * side));  // no spatial order
      double x = (cell % side) * 10.0, y = (cell / side) * 10.0;
      OdSmartPtr<OdDbEntity> e;
      int kind = mix == Mix::kMixed ? i % 5 : (i % 2 ? 3 : 4);
      switch (kind) {
        case 0: {
          auto l = OdDbLine::createObject();
          l->changeStartPoint({x, y, 0});
          l->changeEndPoint({x + 8, y + 3, 0});
          e = l;
          break;
        }
        case 1: {
          auto a = OdDbArc::createObject();
          a->changeCenter({x + 4, y + 4, 0});
          a->changeRadius(3);
          a->changeStartAngle(0.3);
          a->changeEndAngle(2.8);
          e = a;
          break;
        }
        case 2: {
          auto p = OdDbPolyline::createObject();
          p->changeVertices({{{x, y}}, {{x + 6, y}}, {{x + 6, y + 6}, 0, 0, 0.4}, {{x, y + 6}}});
          e = p;
          break;
        }
        case 3: {
          auto t = OdDbText::createObject();
          t->changePosition({x, y + 2, 0});
          t->changeHeight(2);
          t->changeTextString(OdString("A-" + std::to_string(i % 1000)));
          e = t;
          break;
        }
        default: {
          auto r = OdDbBlockReference::createObject();
          r->changeBlockTableRecord(blkId);
          r->changePosition({x + 5, y + 5, 0});
          r->changeScaleFactors({2, 2, 1});
          r->changeRotation(0.1 * (i % 7));
          e = r;
          break;
        }
      }
      e->changeColor(OdCmColor::fromIndex(1 + (i / 5000) % 7));
      ms->appendOdDbEntity(e);
    }
    ms.release();
    rssDb = rssKb();
    ctx.attachDatabase(db.get());
    auto t0 = std::chrono::steady_clock::now();
    // The screen device draws smooth lines and text, into its own buffer as the view does.
    dev = OdSmartPtr<OdGsQtDevice>(new OdGsQtDevice(!screen));
    dev->setBandThreads(gBands);
#ifndef KIT_RENDER_BASELINE
    dev->setSpatialIndex(gIndex);
#endif
    helper = OdGsLayoutHelper::createForActiveLayout(dev, &ctx);
    helper->resizeOutput(OdGsDCRect(0, 1920, 1080, 0));
    helper->zoomExtents();
    helper->redrawViews();
    firstPaintMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    rssPainted = rssKb();
    cacheBytes = helper->queryGsModel()->memoryUsage();
  }
};

Scene& scene() {
  static Scene s(500'000, Mix::kMixed, false);
  return s;
}

void BM_FirstPaint(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) state.SetIterationTime(s.firstPaintMs / 1000.0);
  state.counters["entities"] = s.entities;
  state.counters["db_bytes_per_entity"] = double(s.rssDb - s.rssStart) * 1024 / s.entities;
  state.counters["cache_bytes_per_entity"] = double(s.cacheBytes) / s.entities;
  state.counters["total_bytes_per_entity"] = double(s.rssPainted - s.rssStart) * 1024 / s.entities;
  state.counters["drawn"] = double(s.dev->lastStats().primsDrawn);
  state.counters["dots"] = double(s.dev->lastStats().dots);
}
BENCHMARK(BM_FirstPaint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Drawn in bands on threads: the processor time of the slowest band, per redraw. On a
// busy machine the wall time waits for cores; this is what a redraw takes with them.
void bandCounter(benchmark::State& state, double totalMs) {
  if (totalMs > 0) state.counters["slowest_band_ms"] = totalMs / double(state.iterations());
}

// Processor time of all threads and the shortest wall time of one redraw: on a machine
// busy with other work, what the redraws cost and what one takes when it finds the cores free.
struct RedrawClock {
  double cpuMs = 0, minWallMs = 1e300;
  timespec c0{}, w0{};
  void start() {
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
    clock_gettime(CLOCK_MONOTONIC, &w0);
  }
  void stop() {
    timespec c1{}, w1{};
    clock_gettime(CLOCK_MONOTONIC, &w1);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
    cpuMs += ms(c0, c1);
    minWallMs = std::min(minWallMs, ms(w0, w1));
  }
  static double ms(const timespec& a, const timespec& b) {
    return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_nsec - a.tv_nsec) / 1e6;
  }
  void report(benchmark::State& state) const {
    state.counters["all_cpu_ms"] = cpuMs / double(state.iterations());
    state.counters["min_wall_ms"] = minWallMs;
  }
};

// Pans by 40 x 25 pixels to and fro, zoomed in by the factor.
void pan(benchmark::State& state, Scene& s, double zoom) {
  OdGsViewPtr v = s.helper->viewAtIndex(0);
  s.helper->zoomExtents();
  if (zoom != 1) v->zoomByFactor(zoom);
  int k = 0;
  double band = 0, strips = 0;
  setPanning(*s.dev, true);
  s.helper->redrawViews();
  RedrawClock clock;
  for (auto _ : state) {
    double px = v->queryPixelSize();
    double d = (k++ % 2) ? 1 : -1;
    v->moveCamera({d * 40 * px, d * 25 * px, 0});
    clock.start();
    s.helper->redrawViews();
    clock.stop();
    band += s.dev->lastStats().slowestBandMs;
#ifndef KIT_RENDER_BASELINE
    strips += double(s.dev->lastStats().stripPixels);
#endif
  }
  setPanning(*s.dev, false);
  bandCounter(state, band);
  clock.report(state);
  state.counters["strip_px"] = strips / double(state.iterations());
  state.counters["drawn"] = double(s.dev->lastStats().primsDrawn);
  state.counters["culled"] = double(s.dev->lastStats().primsCulled + s.dev->lastStats().chunksCulled);
  state.counters["groups_culled"] = double(s.dev->lastStats().groupsCulled);
  s.helper->zoomExtents();
}

// Wheel steps in and out, zoomed in by the factor.
void zoom(benchmark::State& state, Scene& s, double zoom) {
  OdGsViewPtr v = s.helper->viewAtIndex(0);
  s.helper->zoomExtents();
  if (zoom != 1) v->zoomByFactor(zoom);
  int k = 0;
  double band = 0;
  RedrawClock clock;
  for (auto _ : state) {
    v->zoomByFactor((k++ % 2) ? 0.9 : 1 / 0.9);
    clock.start();
    s.helper->redrawViews();
    clock.stop();
    band += s.dev->lastStats().slowestBandMs;
  }
  bandCounter(state, band);
  clock.report(state);
  s.helper->zoomExtents();
}

void BM_RepaintAfterPan(benchmark::State& state) { pan(state, scene(), 1); }
BENCHMARK(BM_RepaintAfterPan)->Unit(benchmark::kMillisecond);

void BM_RepaintAfterZoom(benchmark::State& state) { zoom(state, scene(), 1); }
BENCHMARK(BM_RepaintAfterZoom)->Unit(benchmark::kMillisecond);

void BM_RepaintZoomedIn(benchmark::State& state) { pan(state, scene(), 20); }
BENCHMARK(BM_RepaintZoomedIn)->Unit(benchmark::kMillisecond);

// 100,000 entities on the screen device, drawn in bands on threads.
Scene& screenMixed() {
  static Scene s(100'000, Mix::kMixed, true);
  return s;
}
Scene& screenBlocksText() {
  static Scene s(100'000, Mix::kBlocksAndText, true);
  return s;
}

void BM_Screen100k_Pan(benchmark::State& state) { pan(state, screenMixed(), 1); }
BENCHMARK(BM_Screen100k_Pan)->Unit(benchmark::kMillisecond);
void BM_Screen100k_Zoom(benchmark::State& state) { zoom(state, screenMixed(), 1); }
BENCHMARK(BM_Screen100k_Zoom)->Unit(benchmark::kMillisecond);
void BM_Screen100k_PanZoomed20x(benchmark::State& state) { pan(state, screenMixed(), 20); }
BENCHMARK(BM_Screen100k_PanZoomed20x)->Unit(benchmark::kMillisecond);

// The same without smoothing, for comparison in one run.
void BM_Screen100k_PanSharp(benchmark::State& state) {
  Scene& s = screenMixed();
  s.dev->propertyDictionary()->storeAt(OdString("Antialiasing"), OdRxObjectPtr(new OdRxVariantValue(false)));
  pan(state, s, 1);
  s.dev->propertyDictionary()->storeAt(OdString("Antialiasing"), OdRxObjectPtr(new OdRxVariantValue(true)));
}
BENCHMARK(BM_Screen100k_PanSharp)->Unit(benchmark::kMillisecond);

void BM_BlocksText_Pan(benchmark::State& state) { pan(state, screenBlocksText(), 1); }
BENCHMARK(BM_BlocksText_Pan)->Unit(benchmark::kMillisecond);
void BM_BlocksText_Zoom(benchmark::State& state) { zoom(state, screenBlocksText(), 1); }
BENCHMARK(BM_BlocksText_Zoom)->Unit(benchmark::kMillisecond);
void BM_BlocksText_PanZoomed20x(benchmark::State& state) { pan(state, screenBlocksText(), 20); }
BENCHMARK(BM_BlocksText_PanZoomed20x)->Unit(benchmark::kMillisecond);
void BM_BlocksText_ZoomZoomed20x(benchmark::State& state) { zoom(state, screenBlocksText(), 20); }
BENCHMARK(BM_BlocksText_ZoomZoomed20x)->Unit(benchmark::kMillisecond);

// A million entities of the mixed drawing on the screen device: reading done, the wait
// for the first picture (vectorizing into the graphics cache included).
void BM_FirstPaint1M(benchmark::State& state) {
  double ms = 0;
  std::size_t drawn = 0;
  {
    Scene s(1'000'000, Mix::kMixed, true);
    ms = s.firstPaintMs;
    drawn = s.dev->lastStats().primsDrawn;
  }
  for (auto _ : state) state.SetIterationTime(ms / 1000.0);
  state.counters["drawn"] = double(drawn);
}
BENCHMARK(BM_FirstPaint1M)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A drawing of block references alone, on the screen device at extents.
struct BlockScene {
  OdDbDatabasePtr db;
  OdGiContextForDbDatabase ctx;
  OdSmartPtr<OdGsQtDevice> dev;
  OdGsLayoutHelperPtr helper;

  void show() {
    ctx.addRef();
    ctx.attachDatabase(db.get());
    dev = OdSmartPtr<OdGsQtDevice>(new OdGsQtDevice(false));
    dev->setBandThreads(gBands);
    helper = OdGsLayoutHelper::createForActiveLayout(dev, &ctx);
    helper->resizeOutput(OdGsDCRect(0, 1920, 1080, 0));
    helper->zoomExtents();
  }
  // Regenerates and draws: what a new view or a layer change costs.
  void regenerate() {
    helper->invalidateAll();
    helper->redrawViews();
  }
};

OdDbObjectId addBlock(OdDbDatabase* db, const char* name) {
  auto blk = OdDbBlockTableRecord::createObject();
  blk->changeName(OdString(name));
  return db->queryBlockTableId().openAs<OdDbBlockTable>(OdDb::kForWrite)->add(blk);
}

// 10,000 references in a grid to one block of 100 entities (lines, circles, arcs, text).
BlockScene& blockRefs() {
  static BlockScene* s = [] {
    auto* b = new BlockScene;  // lives to the end: the views hold its context
    b->db = OdDbDatabase::create();
    OdDbObjectId blkId = addBlock(b->db.get(), "PART");
    {
      auto blk = blkId.openAs<OdDbBlockTableRecord>(OdDb::kForWrite);
      for (int k = 0; k < 100; ++k) {
        const double x = (k % 10) * 0.1, y = (k / 10) * 0.1;
        OdSmartPtr<OdDbEntity> e;
        switch (k % 4) {
          case 0: {
            auto l = OdDbLine::createObject();
            l->changeStartPoint({x, y, 0});
            l->changeEndPoint({x + 0.08, y + 0.05, 0});
            e = l;
            break;
          }
          case 1: {
            auto c = OdDbCircle::createObject();
            c->changeCenter({x + 0.04, y + 0.04, 0});
            c->changeRadius(0.03);
            e = c;
            break;
          }
          case 2: {
            auto a = OdDbArc::createObject();
            a->changeCenter({x + 0.04, y + 0.04, 0});
            a->changeRadius(0.035);
            a->changeStartAngle(0.2);
            a->changeEndAngle(2.5);
            e = a;
            break;
          }
          default: {
            auto t = OdDbText::createObject();
            t->changePosition({x, y, 0});
            t->changeHeight(0.02);
            t->changeTextString(OdString("P" + std::to_string(k)));
            e = t;
            break;
          }
        }
        blk->appendOdDbEntity(e);
      }
    }
    auto ms = b->db->queryModelSpaceId().openAs<OdDbBlockTableRecord>(OdDb::kForWrite);
    for (int i = 0; i < 10'000; ++i) {
      auto r = OdDbBlockReference::createObject();
      r->changeBlockTableRecord(blkId);
      r->changePosition({(i % 100) * 1.5, (i / 100) * 1.5, 0});
      r->changeColor(OdCmColor::fromIndex(1 + i % 7));
      ms->appendOdDbEntity(r);
    }
    ms.release();
    b->show();
    return b;
  }();
  return *s;
}

void BM_BlockRefs10k_Regen(benchmark::State& state) {
  BlockScene& s = blockRefs();
  for (auto _ : state) s.regenerate();
  state.counters["drawn"] = double(s.dev->lastStats().primsDrawn);
}
BENCHMARK(BM_BlockRefs10k_Regen)->Unit(benchmark::kMillisecond);

// The same drawn again from the graphics cache (a repaint at extents).
void BM_BlockRefs10k_Repaint(benchmark::State& state) {
  BlockScene& s = blockRefs();
  s.helper->redrawViews();
  for (auto _ : state) s.helper->redrawViews();
  state.counters["drawn"] = double(s.dev->lastStats().primsDrawn);
}
BENCHMARK(BM_BlockRefs10k_Repaint)->Unit(benchmark::kMillisecond);

#ifndef KIT_RENDER_BASELINE
// 40 blocks, each with a line and two references to the next: 2^40 references in a few
// kilobytes. The first picture stops at the regeneration's bound.
void BM_FanOutFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    BlockScene b;
    b.db = OdDbDatabase::create();
    std::vector<OdDbObjectId> ids;
    for (int k = 0; k < 40; ++k) ids.push_back(addBlock(b.db.get(), ("LEVEL" + std::to_string(k)).c_str()));
    for (int k = 0; k < 40; ++k) {
      auto blk = ids[std::size_t(k)].openAs<OdDbBlockTableRecord>(OdDb::kForWrite);
      auto l = OdDbLine::createObject();
      l->changeStartPoint({0, 0, 0});
      l->changeEndPoint({1, 1, 0});
      blk->appendOdDbEntity(l);
      if (k + 1 == 40) continue;
      for (int j = 0; j < 2; ++j) {
        auto r = OdDbBlockReference::createObject();
        r->changeBlockTableRecord(ids[std::size_t(k) + 1]);
        r->changePosition({j * 0.5, 0, 0});
        blk->appendOdDbEntity(r);
      }
    }
    {
      auto ms = b.db->queryModelSpaceId().openAs<OdDbBlockTableRecord>(OdDb::kForWrite);
      auto r = OdDbBlockReference::createObject();
      r->changeBlockTableRecord(ids[0]);
      ms->appendOdDbEntity(r);
    }
    b.show();
    b.helper->redrawViews();
    state.counters["drawn"] = double(b.dev->lastStats().primsDrawn);
  }
}
BENCHMARK(BM_FanOutFirstPaint)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

// The pictures of the screen drawings, smooth and sharp, at extents, a wheel step off,
// zoomed in 20 times and after a pan, as PNG files in dir: the same from two builds when
// their painting is the same. No timing.
int savePictures(const std::string& dir) {
  int saved = 0;
  for (int which = 0; which < 2; ++which) {
    Scene& s = which ? screenBlocksText() : screenMixed();
    OdGsViewPtr v = s.helper->viewAtIndex(0);
    for (bool smooth : {true, false}) {
      s.dev->propertyDictionary()->storeAt(OdString("Antialiasing"), OdRxObjectPtr(new OdRxVariantValue(smooth)));
      for (double zoom : {1.0, 0.9, 20.0, 18.0}) {
        for (bool panned : {false, true}) {
          s.helper->zoomExtents();
          if (zoom != 1) v->zoomByFactor(zoom);
          setPanning(*s.dev, panned);
          s.helper->redrawViews();
          if (panned) {
            const double px = v->queryPixelSize();
            v->moveCamera({40 * px, 25 * px, 0});
            s.helper->redrawViews();
            setPanning(*s.dev, false);
          }
          char name[160];
          std::snprintf(name, sizeof name, "%s/%s_%s_zoom%g%s.png", dir.c_str(), which ? "blocks_text" : "mixed",
                        smooth ? "smooth" : "sharp", zoom, panned ? "_panned" : "");
          if (!s.dev->image().save(QString::fromUtf8(name))) {
            std::fprintf(stderr, "cannot write %s\n", name);
            return 1;
          }
          ++saved;
        }
      }
    }
    s.dev->propertyDictionary()->storeAt(OdString("Antialiasing"), OdRxObjectPtr(new OdRxVariantValue(true)));
    s.helper->zoomExtents();
  }
  std::printf("%d pictures in %s\n", saved, dir.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --bands=N: at most N threads for the screen device (1: one, as before bands).
  // --no-index: redraws test every primitive, as before the spatial index.
  // --pictures=DIR: writes the screen drawings' pictures (savePictures) instead of timing.
  std::string pictures;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--pictures=", 11) == 0) {
      pictures = argv[i] + 11;
      for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
      --argc;
      --i;
    }
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--bands=", 8) == 0 || std::strcmp(argv[i], "--no-index") == 0) {
      if (argv[i][2] == 'n') gIndex = false;
      else gBands = std::atoi(argv[i] + 8);
      for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
      --argc;
      --i;
    }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (!pictures.empty()) return savePictures(pictures);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
