// The QPainter device on hand-made display lists: pixels, colours, culling.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <QPainter>

#include "OdGsQtDevice.h"

namespace {

struct Scene {
  OdSmartPtr<OdGsQtDevice> dev{new OdGsQtDevice(true)};
  OdGsViewPtr view;
  OdGiDisplayListPtr list = std::make_shared<OdGiDisplayList>();
  Scene(int w = 200, int h = 100) {
    dev->resizeOutput(OdGsDCRect(0, w, h, 0));
    view = dev->createView();
    dev->addView(view);
    // World x 0..200, y 0..100 on the pixels: one unit a pixel.
    view->placeCamera({100, 50, 10}, {100, 50, 0}, {0, 1, 0}, w, h);
  }
  void show() {
    list->finish();
    view->addUnderlay(list);
    dev->redrawViews();
  }
  QRgb at(int x, int y) const { return dev->image().pixel(x, y) & 0xFFFFFF; }
};

TEST(GsQtDevice, LineAndPaletteColours) {
  for (ODCOLORREF bg : {ODRGB(0, 0, 0), ODRGB(255, 255, 255)}) {
    Scene s;
    s.dev->changeBackgroundColor(bg);
    s.dev->changePalette(paletteForBackground(bg), 256);
    s.list->traits.color = OdGiColor::aci(1);
    OdGePoint3d h[2] = {{20, 30.5, 0}, {180, 30.5, 0}};
    s.list->addPolyline(h, 2, false);
    s.list->traits.color = OdGiColor::aci(7);
    OdGePoint3d v[2] = {{50.5, 60, 0}, {50.5, 95, 0}};
    s.list->addPolyline(v, 2, false);
    s.show();
    EXPECT_EQ(s.at(100, 100 - 31), 0xFF0000u);  // world y 30.5 lies in pixel row 69
    EXPECT_EQ(s.at(10, 69), bg == 0 ? 0u : 0xFFFFFFu);
    // Colour 7 follows the background: white on black, black on white.
    EXPECT_EQ(s.at(50, 100 - 80), bg == 0 ? 0xFFFFFFu : 0u);
  }
}

TEST(GsQtDevice, DashedLinetypeLeavesGaps) {
  Scene s;
  OdGiLinetype lt;
  lt.dashes = {10, -10};
  lt.patternLength = 20;
  s.list->traits.linetype = s.list->addLinetype(lt);
  OdGePoint3d h[2] = {{0, 50.5, 0}, {200, 50.5, 0}};
  s.list->addPolyline(h, 2, false);
  s.show();
  int on = 0, off = 0;
  for (int x = 0; x < 200; ++x) (s.at(x, 49) ? on : off)++;
  EXPECT_GT(on, 80);
  EXPECT_GT(off, 80);
  EXPECT_NE(s.at(5, 49), 0u);
  EXPECT_EQ(s.at(15, 49), 0u);
}

TEST(GsQtDevice, ViewClipRegionAndHiddenLayers) {
  Scene s;
  s.list->layerKeys = {1, 2};
  s.list->traits.layer = 1;
  OdGePoint3d h[2] = {{0, 50.5, 0}, {200, 50.5, 0}};
  s.list->addPolyline(h, 2, false);
  s.view->setViewportClipRegion({{{50, 0}, {150, 0}, {150, 100}, {50, 100}}});
  s.show();
  EXPECT_EQ(s.at(20, 49), 0u);
  EXPECT_NE(s.at(100, 49), 0u);
  // A view freezing layer key 2 hides the line.
  s.view->freezeLayers({2});
  s.dev->redrawViews();
  EXPECT_EQ(s.at(100, 49), 0u);
}

// Painting onto a painter that clips already (a printer's printable area): a view's own clip,
// its rectangle or its clip polygon, lies within that one and nothing lands outside it.
TEST(GsQtDevice, ViewClipsStayWithinThePaintersClip) {
  const QRect printable(40, 20, 120, 60);
  struct Case {
    const char* what;
    std::vector<std::vector<OdGePoint2d>> viewClip;  // window pixels
    QPoint inBoth, inPainterOnly;  // a lit pixel within both clips; one the view's clip leaves dark
  };
  const Case cases[] = {
      {"the view's rectangle", {}, {100, 49}, {-1, -1}},
      {"a clip polygon past the printable area", {{{0, 0}, {130, 0}, {130, 100}, {0, 100}}}, {100, 49}, {150, 49}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    s.dev->changeBackgroundColor(ODRGB(255, 255, 255));
    s.dev->changePalette(paletteForBackground(ODRGB(255, 255, 255)), 256);
    s.list->traits.color = OdGiColor::aci(1);
    for (double y : {10.5, 30.5, 50.5, 70.5, 90.5}) {
      OdGePoint3d h[2] = {{0, y, 0}, {200, y, 0}};
      s.list->addPolyline(h, 2, false);
    }
    s.view->setViewportClipRegion(c.viewClip);
    s.list->finish();
    s.view->addUnderlay(s.list);
    const QRgb paper = 0x123456u;
    QImage page(200, 100, QImage::Format_RGB32);
    page.fill(paper);
    {
      QPainter p(&page);
      p.setClipRect(printable);
      s.dev->paint(p);
    }
    int outside = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (!printable.contains(x, y) && (page.pixel(x, y) & 0xFFFFFF) != paper) ++outside;
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(page.pixel(c.inBoth) & 0xFFFFFF, 0xFF0000u);
    if (c.inPainterOnly.x() >= 0) EXPECT_EQ(page.pixel(c.inPainterOnly) & 0xFFFFFF, 0xFFFFFFu);
    // A painter without a clip of its own still gets the whole view.
    page.fill(paper);
    {
      QPainter p(&page);
      s.dev->paint(p);
    }
    EXPECT_EQ(page.pixel(10, 49) & 0xFFFFFF, 0xFF0000u);
  }
}

TEST(GsQtDevice, SubPixelGeometryBecomesDotsAndFarGeometryIsCulled) {
  Scene s;
  for (int i = 0; i < 10000; ++i) {
    double x = (i % 100) * 0.01, y = (i / 100) * 0.01;
    OdGePoint3d l[2] = {{x, y, 0}, {x + 0.001, y, 0}};
    s.list->addPolyline(l, 2, false);
  }
  for (int i = 0; i < 1000; ++i) {
    OdGePoint3d l[2] = {{1e6 + i, 0, 0}, {1e6 + i, 5, 0}};
    s.list->addPolyline(l, 2, false);
  }
  // Corrupt coordinates are dropped; far but sane ones are clipped before Qt sees them.
  OdGePoint3d huge[2] = {{-1e300, 50, 0}, {1e300, 50, 0}};
  s.list->addPolyline(huge, 2, false);
  OdGePoint3d far[2] = {{-1e14, 50, 0}, {1e14, 50, 0}};
  s.list->addPolyline(far, 2, false);
  OdGePoint3d bad[2] = {{NAN, 1, 0}, {5, 5, 0}};
  s.list->addPolyline(bad, 2, false);
  s.show();
  EXPECT_EQ(s.dev->lastStats().primsDrawn, 1u);
  EXPECT_GT(s.dev->lastStats().chunksCulled, 0u);
  EXPECT_GT(s.dev->lastStats().chunksDotted, 0u);
}

TEST(GsQtDevice, LargeListsDrawnInBandsOnThreadsLookTheSameAsDrawnWhole) {
  // Lines across the band edges, arcs, fills and text, on the screen device, smooth and sharp.
  for (bool smooth : {true, false}) {
    SCOPED_TRACE(smooth ? "smooth" : "sharp");
    QImage pictures[2];
    for (int threads : {1, 4}) {
      Scene s(900, 700);
      s.dev = new OdGsQtDevice(false);
      s.dev->propertyDictionary()->storeAt(OdString("Antialiasing"), OdRxObjectPtr(new OdRxVariantValue(smooth)));
      s.dev->resizeOutput(OdGsDCRect(0, 900, 700, 0));
      s.view = s.dev->createView();
      s.dev->addView(s.view);
      s.view->placeCamera({450, 350, 10}, {450, 350, 0}, {0, 1, 0}, 900, 700);
      s.dev->setBandThreads(threads);
      s.list->fonts.push_back(std::make_shared<OdGiBoxFont>());
      std::uint32_t r = 99;
      auto next = [&](int n) {
        r = r * 1664525u + 1013904223u;
        return double((r >> 8) % std::uint32_t(n));
      };
      for (int i = 0; i < 24000; ++i) {
        s.list->traits.color = OdGiColor::aci(1 + i % 7);
        const double x = next(900) + 0.3, y = next(700) + 0.7;
        switch (i % 4) {
          case 0: {
            OdGePoint3d l[2] = {{x, y, 0}, {x + next(200) - 100, y + next(300) - 150, 0}};
            s.list->addPolyline(l, 2, false);
            break;
          }
          case 1: s.list->addArc({x, y, 0}, {3 + next(20), 0, 0}, {0, 3 + next(20), 0}, 0.2, 2.9); break;
          case 2: {
            OdGePoint3d q[3] = {{x, y, 0}, {x + 9, y + 2, 0}, {x + 3, y + 8, 0}};
            s.list->addPolygon(q, 3);
            break;
          }
          default: {
            OdGiTextRun t;
            t.origin = {x, y, 0};
            t.xAxis = {6, 0, 0};
            t.yAxis = {0, 6, 0};
            t.chars = U"AB";
            t.width = 2;
            s.list->addText(t);
            break;
          }
        }
      }
      s.show();
      pictures[threads == 1 ? 0 : 1] = s.dev->image().copy();
    }
    ASSERT_FALSE(pictures[0].isNull());
    EXPECT_TRUE(pictures[0] == pictures[1]);
  }
}

// A banded picture fills its background strip by strip: nothing of the last picture stays,
// whatever the band edges, in either colour of the background.
TEST(GsQtDevice, BandedRedrawsLeaveNothingOfTheLastPicture) {
  auto denseList = [](double xSpread) {
    auto dl = std::make_shared<OdGiDisplayList>();
    std::uint32_t r = 7;
    auto next = [&](int n) {
      r = r * 1664525u + 1013904223u;
      return double((r >> 8) % std::uint32_t(n));
    };
    for (int i = 0; i < 30000; ++i) {
      dl->traits.color = OdGiColor::aci(1 + i % 7);
      const double x = next(int(xSpread)) + 0.5, y = next(700) + 0.5;
      OdGePoint3d q[3] = {{x, y, 0}, {x + 6, y + 1, 0}, {x + 2, y + 5, 0}};
      dl->addPolygon(q, 3);
    }
    dl->finish();
    return dl;
  };
  OdGiDisplayListPtr full = denseList(900), sparse = denseList(300);
  for (bool smooth : {true, false}) {
    SCOPED_TRACE(smooth ? "smooth" : "sharp");
    auto makeDevice = [&](int threads) {
      OdSmartPtr<OdGsQtDevice> dev = new OdGsQtDevice(true);
      dev->propertyDictionary()->storeAt(OdString("Antialiasing"), OdRxObjectPtr(new OdRxVariantValue(smooth)));
      dev->resizeOutput(OdGsDCRect(0, 900, 700, 0));
      dev->setBandThreads(threads);
      OdGsViewPtr view = dev->createView();
      dev->addView(view);
      view->placeCamera({450, 350, 10}, {450, 350, 0}, {0, 1, 0}, 900, 700);
      return std::make_pair(dev, view);
    };
    auto [dev, view] = makeDevice(6);
    view->addUnderlay(full);
    dev->redrawViews();
    // The same device on a sparse list (in a view of its own) and a new background; then a
    // fresh one drawing it whole.
    view->setVisible(false);
    OdGsViewPtr second = dev->createView();
    dev->addView(second);
    second->placeCamera({450, 350, 10}, {450, 350, 0}, {0, 1, 0}, 900, 700);
    second->addUnderlay(sparse);
    dev->changeBackgroundColor(ODRGB(20, 40, 60));
    dev->redrawViews();
    EXPECT_GT(dev->lastStats().slowestBandMs, 0.0);  // drawn in bands
    auto [whole, wholeView] = makeDevice(1);
    wholeView->addUnderlay(sparse);
    whole->changeBackgroundColor(ODRGB(20, 40, 60));
    whole->redrawViews();
    EXPECT_EQ(whole->lastStats().slowestBandMs, 0.0);
    EXPECT_EQ(dev->image().pixel(880, 10) & 0xFFFFFF, 0x14283Cu);
    EXPECT_TRUE(dev->image() == whole->image());
  }
}

// Bands on several threads draw the same glyphs at the same moment. Qt fills in a path's
// private caches the first time it draws it, so a glyph's path shared between bands was
// written by two threads at once: the stroker then ran forever now and then, freezing the
// view. Sharp text goes through Qt; many fresh devices (fresh glyph caches) with many threads
// starting on the same glyphs make the meeting likely (the old code hung about once in ten runs).
TEST(GsQtDevice, BandsDrawingTheSameGlyphsAtOnceFinish) {
  auto list = std::make_shared<OdGiDisplayList>();
  list->fonts.push_back(std::make_shared<OdGiBoxFont>());
  for (int i = 0; i < 20000; ++i) {  // enough for bands
    OdGiTextRun t;
    t.origin = {double(i % 100) * 12 + 1, double(i / 100) * 6 + 1, 0};
    t.xAxis = {3, 0, 0};
    t.yAxis = {0, 4, 0};
    t.chars = U"AB";
    t.width = 2;
    list->addText(t);
  }
  list->finish();
  std::atomic<int> done{0};
  std::thread watchdog([&] {
    for (int k = 0; k < 1200 && done.load() == 0; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (done.load() == 0) {
      std::fprintf(stderr, "banded redraws of text did not finish in two minutes\n");
      std::_Exit(1);
    }
  });
  QImage first;
  bool same = true;
  for (int k = 0; k < 150; ++k) {
    Scene s(1200, 1200);
    s.dev->setBandThreads(8);
    s.view->placeCamera({600, 600, 10}, {600, 600, 0}, {0, 1, 0}, 1200, 1200);
    s.view->addUnderlay(list);
    s.dev->redrawViews();
    if (k == 0) first = s.dev->image().copy();
    same = same && s.dev->image() == first;
  }
  done = 1;
  watchdog.join();
  EXPECT_TRUE(same);
}

TEST(GsQtDevice, ModuleMakesDevicesWithTheHostProperties) {
  odrxInitStaticModuleMap({{OdString("WinGDI.gs"), odgsWinGdiModuleEntry}});
  auto mod = OdSmartPtr<OdGsModule>::cast(odrxDynamicLinker().loadModuleByName(OdString("WinGDI.gs"), false));
  OdGsDevicePtr dev = mod->createScreenDevice();
  auto props = dev->propertyDictionary();
  for (const char* k : {"WindowHWND", "WindowHDC", "DoubleBufferEnabled", "EnableSoftwareHLR", "DiscardBackFaces"})
    EXPECT_TRUE(props->containsKey(OdString(k))) << k;
  EXPECT_FALSE(props->containsKey(OdString("RasterImage")));
  EXPECT_TRUE(mod->createBitmapDevice()->propertyDictionary()->containsKey(OdString("RasterImage")));
  EXPECT_THROW(props->storeAt(OdString("NoSuchProperty"), OdRxObjectPtr(new OdRxVariantValue(true))), OdError);
  EXPECT_THROW(dev->viewAtIndex(0), OdError);
}

}  // namespace
