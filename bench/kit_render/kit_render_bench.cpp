// A generated drawing of 500,000 entities (lines, arcs, polylines, text, block
// references) painted at 1920 x 1080: the first paint (vectorizing into the
// graphics cache included), repaints after a pan and after a zoom step, and the
// memory the database and the cache take per entity.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "OdGsLayoutHelper.h"
#include "OdGsQtDevice.h"

namespace {

constexpr int kEntities = 500'000;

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
  long rssStart = 0, rssDb = 0, rssPainted = 0;
  double firstPaintMs = 0;
  std::size_t cacheBytes = 0;

  Scene() {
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
    }
    int side = 708;
    for (int i = 0; i < kEntities; ++i) {
      double x = (i % side) * 10.0, y = (i / side) * 10.0;
      OdSmartPtr<OdDbEntity> e;
      switch (i % 5) {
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
    dev = OdSmartPtr<OdGsQtDevice>(new OdGsQtDevice(true));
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
  static Scene s;
  return s;
}

void BM_FirstPaint(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) state.SetIterationTime(s.firstPaintMs / 1000.0);
  state.counters["entities"] = kEntities;
  state.counters["db_bytes_per_entity"] = double(s.rssDb - s.rssStart) * 1024 / kEntities;
  state.counters["cache_bytes_per_entity"] = double(s.cacheBytes) / kEntities;
  state.counters["total_bytes_per_entity"] = double(s.rssPainted - s.rssStart) * 1024 / kEntities;
  state.counters["drawn"] = double(s.dev->lastStats().primsDrawn);
  state.counters["dots"] = double(s.dev->lastStats().dots);
}
BENCHMARK(BM_FirstPaint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RepaintAfterPan(benchmark::State& state) {
  Scene& s = scene();
  OdGsViewPtr v = s.helper->viewAtIndex(0);
  s.helper->zoomExtents();
  int k = 0;
  for (auto _ : state) {
    double px = v->queryPixelSize();
    double d = (k++ % 2) ? 1 : -1;
    v->moveCamera({d * 40 * px, d * 25 * px, 0});
    s.helper->redrawViews();
  }
}
BENCHMARK(BM_RepaintAfterPan)->Unit(benchmark::kMillisecond);

void BM_RepaintAfterZoom(benchmark::State& state) {
  Scene& s = scene();
  OdGsViewPtr v = s.helper->viewAtIndex(0);
  s.helper->zoomExtents();
  int k = 0;
  for (auto _ : state) {
    // Wheel steps in and out around the extents view.
    v->zoomByFactor((k++ % 2) ? 0.9 : 1 / 0.9);
    s.helper->redrawViews();
  }
}
BENCHMARK(BM_RepaintAfterZoom)->Unit(benchmark::kMillisecond);

void BM_RepaintZoomedIn(benchmark::State& state) {
  Scene& s = scene();
  OdGsViewPtr v = s.helper->viewAtIndex(0);
  s.helper->zoomExtents();
  v->zoomByFactor(20);
  int k = 0;
  for (auto _ : state) {
    double px = v->queryPixelSize();
    v->moveCamera({((k++ % 2) ? 40 : -40) * px, 0, 0});
    s.helper->redrawViews();
  }
  s.helper->zoomExtents();
}
BENCHMARK(BM_RepaintZoomedIn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
