// The real drawings, each list given a spatial index whatever its size, drawn zoomed in
// over several spots: the pictures are those of testing every primitive.
#include <gtest/gtest.h>

#include <filesystem>

#include "ExHostAppServices.h"
#include "OdGsLayoutHelper.h"
#include "OdGsQtDevice.h"
#include "OffscreenGuiApp.h"

namespace fs = std::filesystem;

namespace {

TEST(SpatialIndexFixtures, ZoomedInPicturesMatchTestingEverything) {
  const fs::path root = fs::path(ZARVIK_FIXTURES_DIR) / "drawings";
  if (!fs::is_directory(root)) GTEST_SKIP() << "no fixtures at " << root;
  ensureOffscreenGuiApp();
  ExHostAppServices host;
  int compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".dwg" && ext != ".dxf") continue;
    SCOPED_TRACE(entry.path().string());
    OdDbDatabasePtr db;
    try {
      db = host.readDrawingFile(OdString(entry.path().string()));
    } catch (const OdError&) {
      continue;  // files no reader takes are other tests' business
    }
    if (!db) continue;
    OdGiContextForDbDatabase ctx;
    ctx.addRef();
    ctx.attachDatabase(db.get());
    for (bool smooth : {false, true}) {
      OdSmartPtr<OdGsQtDevice> dev(new OdGsQtDevice(true));
      dev->propertyDictionary()->storeAt(OdString("Antialiasing"), OdRxObjectPtr(new OdRxVariantValue(smooth)));
      OdGsLayoutHelperPtr helper;
      try {
        helper = OdGsLayoutHelper::createForActiveLayout(dev, &ctx);
      } catch (const OdError&) {
        break;
      }
      helper->resizeOutput(OdGsDCRect(0, 500, 400, 0));
      helper->zoomExtents();
      helper->prepareViews();
      for (int k = 0; k < helper->countViews(); ++k) {
        OdGsViewPtr v = helper->viewAtIndex(k);
        for (auto& r : v->roots())
          if (r.model) {
            OdGiDisplayListPtr dl = r.model->displayList(r.key);
            dl->index.build(*dl, 0);
          }
        for (auto& u : v->underlays())
          if (u) u->index.build(*u, 0);
      }
      OdGsViewPtr view = helper->viewAtIndex(0);
      // Extents, then a quarter and a sixteenth of it over its corners and middle.
      const OdGePoint3d target = view->queryTarget();
      const double w = view->queryFieldWidth(), h = view->queryFieldHeight();
      const double spots[][3] = {{0, 0, 1},       {-0.3, -0.3, 4}, {0.3, 0.3, 4},  {0.3, -0.3, 4},
                                 {0, 0, 16},      {-0.4, 0.4, 16}, {0.1, 0.2, 64}};
      for (const auto& s : spots) {
        const OdGePoint3d spot = target + OdGeVector3d(s[0] * w, s[1] * h, 0);
        view->placeCamera(spot + (view->queryPosition() - view->queryTarget()), spot, view->queryUpVector(), w / s[2],
                          h / s[2]);
        dev->setSpatialIndex(false);
        helper->redrawViews();
        const QImage all = dev->image().copy();
        dev->setSpatialIndex(true);
        helper->redrawViews();
        EXPECT_TRUE(all == dev->image()) << "smooth " << smooth << " at " << s[0] << ", " << s[1] << " x" << s[2];
        ++compared;
      }
    }
  }
  if (!compared) GTEST_SKIP() << "no fixture drawn";
  std::printf("  %d pictures compared\n", compared);
}

}  // namespace
