// The real drawings, each list given a spatial index whatever its size, drawn zoomed in
// over several spots: the pictures are those of testing every primitive.
#include <gtest/gtest.h>

#include "FixtureDrawings.h"
#include "OdGsLayoutHelper.h"
#include "OdGsQtDevice.h"
#include "OffscreenGuiApp.h"

namespace {

using kitrender_test::forEachFixtureDrawing;

// For each fixture drawing, each antialiasing setting and each zoom spot, the view is drawn twice:
// once with the spatial index off, which tests every primitive, and once with it on. The two
// images must be identical pixel for pixel.
TEST(SpatialIndexFixtures, ZoomedInPicturesMatchTestingEverything) {
  ensureOffscreenGuiApp();
  int compared = 0;
  const bool any = forEachFixtureDrawing([&](const OdDbDatabasePtr& db) {
    OdGiContextForDbDatabase ctx;
    // The context lives on the stack; the extra reference keeps a smart pointer's release from
    // deleting it.
    ctx.addRef();
    ctx.attachDatabase(db.get());
    for (bool smooth : {false, true}) {
      OdSmartPtr<OdGsQtDevice> dev(new OdGsQtDevice(true));
      dev->propertyDictionary()->storeAt(OdString("Antialiasing"), OdRxObjectPtr(new OdRxVariantValue(smooth)));
      OdGsLayoutHelperPtr helper;
      try {
        helper = OdGsLayoutHelper::createForActiveLayout(dev, &ctx);
      } catch (const OdError&) {
        // A drawing whose active layout cannot be set up is dropped for both settings, since break
        // leaves the smooth loop.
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
            // Every root's list and every underlay is indexed before any redraw, so the indexed
            // pass finds an index on each of them.
            dl->index.build(*dl, 0);
          }
        for (auto& u : v->underlays())
          if (u) u->index.build(*u, 0);
      }
      OdGsViewPtr view = helper->viewAtIndex(0);
      // Extents, then a quarter and a sixteenth of it over its corners and middle.
      const OdGePoint3d target = view->queryTarget();
      const double w = view->queryFieldWidth(), h = view->queryFieldHeight();
      // Each spot is {x offset, y offset, zoom}. The offsets are fractions of the extents' field
      // width and height from the target, and the zoom divides the field. For example, {0.3, -0.3,
      // 4} centres on target + (0.3w, -0.3h) with a w/4 by h/4 field.
      const double spots[][3] = {{0, 0, 1},       {-0.3, -0.3, 4}, {0.3, 0.3, 4},  {0.3, -0.3, 4},
                                 {0, 0, 16},      {-0.4, 0.4, 16}, {0.1, 0.2, 64}};
      for (const auto& s : spots) {
        const OdGePoint3d spot = target + OdGeVector3d(s[0] * w, s[1] * h, 0);
        // The eye-to-target vector is kept, so only the pan and the field change. w and h stay
        // those of the extents, so each spot is scaled from the extents, not from the spot before.
        view->placeCamera(spot + (view->queryPosition() - view->queryTarget()), spot, view->queryUpVector(), w / s[2],
                          h / s[2]);
        dev->setSpatialIndex(false);
        helper->redrawViews();
        // The image is copied because the next redraw overwrites the device's image.
        const QImage all = dev->image().copy();
        dev->setSpatialIndex(true);
        helper->redrawViews();
        EXPECT_TRUE(all == dev->image()) << "smooth " << smooth << " at " << s[0] << ", " << s[1] << " x" << s[2];
        ++compared;
      }
    }
  });
  if (!any) GTEST_SKIP() << "no fixtures at " << ZARVIK_FIXTURES_DIR;
  if (!compared) GTEST_SKIP() << "no fixture drawn";
  std::printf("  %d pictures compared\n", compared);
}

}  // namespace
