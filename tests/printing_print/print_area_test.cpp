// Each plot area a user can pick in page setup, printed on every layout of the sample
// drawings through the bitmap bands and straight onto the page, must put its ink where
// kitrender puts it when shown that same area, the area being worked out here from what the
// drawing stores: the view the layout was saved with (its target plus its centre), the
// extents kitrender finds, the drawing limits, and a window in the middle of the extents.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>

#include "ExHostAppServices.h"
#include "OdAbstractViewPE.h"
#include "OdDbLayout.h"
#include "OdDwgReader.h"
#include "print_tools.h"

namespace fs = std::filesystem;
using namespace printcheck;

namespace {

const fs::path kFixtures = ZARVIK_FIXTURES_DIR;
constexpr int kDpi = 100;  // an A3 sheet is still wider and taller than one band

std::string camera(double cx, double cy, double w, double h) {
  std::ostringstream o;
  o.precision(17);
  o << cx << ',' << cy << ",0,0,0,1,0,1,0," << w << ',' << h;
  return o.str();
}

struct Extents {
  bool ok = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// What kitrender finds the layout's extents to be.
Extents renderedExtents(const std::string& file, const std::string& layout, const QString& dir) {
  Extents e;
  Outcome r = run(kTools + "kitrender " + quote(file) + " -o " + quote((dir + "/ext.png").toStdString()) +
                  " --layout " + quote(layout) + " --size 64x64 --time");
  const auto at = r.output.find("extents ");
  if (r.exitCode == 0 && at != std::string::npos)
    e.ok = std::sscanf(r.output.c_str() + at, "extents %lf,%lf - %lf,%lf", &e.x0, &e.y0, &e.x1, &e.y1) == 4 &&
           e.x1 > e.x0 && e.y1 > e.y0;
  return e;
}

// The view a layout was saved with: the model's "*Active" record, or a sheet's own viewport.
bool savedView(OdDbDatabase* db, const std::string& layout, OdAbstractViewParams& view) {
  db->switchCurrentLayout(OdString(layout));
  auto btr = OdSmartPtr<OdDbBlockTableRecord>::cast(db->queryActiveSpaceBlockId().openObjectOrThrow());
  auto l = OdSmartPtr<OdDbLayout>::cast(btr->queryLayoutId().openObjectOrThrow());
  OdDbObjectId id;
  if (l->testModelType()) {
    auto vports = OdSmartPtr<OdDbViewportTable>::cast(db->queryViewportTableId().openObjectOrThrow());
    id = vports->queryActiveRecordId();
  } else {
    id = l->queryFirstViewportId();
  }
  if (id.isNull()) return false;  // a sheet never shown has no view of its own
  view = OdAbstractViewPE::readViewParameters(id.openObjectOrThrow().get());
  // The areas below are worked out for views straight down, not turned.
  return view.direction.normal().isEqualTo(OdGeVector3d(0, 0, 1), 1e-9) && view.twist == 0 && view.fieldWidth > 0 &&
         view.fieldHeight > 0 && !view.perspective;
}

class PrintAreas : public ::testing::TestWithParam<std::string> {};

TEST_P(PrintAreas, EachAreaPrintsWhereTheRendererShowsIt) {
  const fs::path file = kFixtures / GetParam();
  if (!fs::exists(file)) GTEST_SKIP() << "fixture missing: " << file;
  if (!havePdftoppm()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  odDwgRegisterReader();
  ExHostAppServices host;
  host.addRef();
  OdDbDatabasePtr db = host.readDrawingFile(OdString(file.string()));
  std::vector<std::string> layouts = layoutsOf(file.string());
  ASSERT_FALSE(layouts.empty());
  struct Run {
    std::string layout, what, args, camera;
    std::optional<WorldRect> within;  // a sheet's own printable part, where kitrender draws no shadow
  };
  std::vector<Run> runs;
  for (const std::string& layout : layouts) {
    const bool model = layout == "Model";
    OdAbstractViewParams v;
    const bool plan = savedView(db.get(), layout, v);
    std::optional<WorldRect> sheet;
    if (!model) {
      // The sheet as printed whole (its own plot area), to compare a view of it within.
      Outcome p = run(kTools + "kitprint " + quote(file.string()) + " -o " + quote(dir.filePath("sheet.pdf").toStdString()) +
                      " --layout " + quote(layout) + " --area layout --dpi 25 --info");
      PageInfo info = parseInfo(p.output);
      double t[11];
      if (info.ok && std::sscanf(info.camera.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf", &t[0], &t[1], &t[2],
                                 &t[3], &t[4], &t[5], &t[6], &t[7], &t[8], &t[9], &t[10]) == 11)
        sheet = WorldRect{t[0] - t[9] / 2, t[1] - t[10] / 2, t[0] + t[9] / 2, t[1] + t[10] / 2};
    }
    if (plan && (model || sheet)) {
      // The saved view: its centre is measured from its target.
      runs.push_back({layout, "display", " --area display",
                      camera(v.target.x + v.centre.x, v.target.y + v.centre.y, v.fieldWidth, v.fieldHeight), sheet});
    }
    // Extents, limits and a window are worked out below for a view seen from above: limits
    // and extents for a model space (kitrender's extents of a sheet take in its paper and
    // its shadow), a window for a sheet too, within its paper.
    if (!plan || (!model && !sheet)) continue;
    const Extents e = renderedExtents(file.string(), layout, dir.path());
    if (!e.ok) continue;
    const double w = e.x1 - e.x0, h = e.y1 - e.y0, cx = (e.x0 + e.x1) / 2, cy = (e.y0 + e.y1) / 2;
    if (model) {
      runs.push_back({layout, "extents", " --area extents", camera(cx, cy, w, h), {}});
      OdGePoint2d lo = db->queryLimitsMin(), hi = db->queryLimitsMax();
      if (hi.x > lo.x && hi.y > lo.y)
        runs.push_back({layout, "limits", " --area limits",
                        camera((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, hi.x - lo.x, hi.y - lo.y), {}});
    }
    // The middle of the extents, stored as the plot window is: from the saved view's target.
    char window[200];
    std::snprintf(window, sizeof window, " --window %.17g,%.17g,%.17g,%.17g", cx - w / 4 - v.target.x,
                  cy - h / 4 - v.target.y, cx + w / 4 - v.target.x, cy + h / 4 - v.target.y);
    runs.push_back({layout, "window", window, camera(cx, cy, w / 2, h / 2), sheet});
  }
  for (const Run& r : runs) {
    for (bool bands : {true, false}) {
      SCOPED_TRACE(r.layout + " " + r.what + (bands ? " bands" : " direct"));
      Compared c = printAndCompare(file.string(), r.layout, bands, r.args, dir.path(), kDpi, r.camera,
                                   r.within ? &*r.within : nullptr);
      ASSERT_TRUE(c.error.empty()) << c.error;
      std::printf("%s %s %s %s: ink %d/%d px, print covered %.2f%%, render covered %.2f%%\n", GetParam().c_str(),
                  r.layout.c_str(), r.what.c_str(), bands ? "bands" : "direct", c.printInk, c.renderInk,
                  100 * c.printInked, 100 * c.renderInked);
      // Not a blank page where the renderer shows the drawing, and the ink in the same places.
      if (c.renderInk > 50) EXPECT_GT(c.printInk, c.renderInk / 3);
      EXPECT_GT(c.printInked, 0.95);
      EXPECT_GT(c.renderInked, 0.95);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PrintAreas, ::testing::ValuesIn(sampleDrawings()), fixtureTestName);

}  // namespace
