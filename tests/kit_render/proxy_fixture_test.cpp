// Entities of custom classes in the sample drawings: drawn from their proxy graphics,
// where an independent decoder (python3-ezdxf) puts them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "OffscreenGuiApp.h"
#include "ExHostAppServices.h"
#include "OdGiProxyGraphics.h"
#include "OdGiVectorizer.h"
#include "OdGsLayoutHelper.h"
#include "OdGsQtDevice.h"

namespace fs = std::filesystem;

namespace {

fs::path drawings() { return fs::path(ZARVIK_FIXTURES_DIR) / "drawings"; }

// An entity counts as custom when it was read as a proxy or as an unknown entity.
bool isCustom(const OdDbEntity* e) {
  return dynamic_cast<const OdDbProxyEntity*>(e) || dynamic_cast<const OdDbUnknownEntity*>(e);
}

template <class F>
void forEachEntity(OdDbDatabase* db, F f) {
  // Objects are read straight from the id stubs, without opening them.
  const auto* bt = dynamic_cast<const OdDbBlockTable*>(db->queryBlockTableId().stub()->object.get());
  // Visits the entities of every block table record, so block definitions are visited as well as
  // the spaces. Invalid ids and records or objects of other types are skipped.
  for (const OdDbObjectId& bid : bt->queryRecordIds()) {
    const auto* btr = dynamic_cast<const OdDbBlockTableRecord*>(bid.isValid() ? bid.stub()->object.get() : nullptr);
    if (!btr) continue;
    for (const OdDbObjectId& id : btr->queryEntityIds())
      if (const auto* e = dynamic_cast<const OdDbEntity*>(id.isValid() ? id.stub()->object.get() : nullptr)) f(id, e);
  }
}

// Model space drawn as the viewer draws it, black background.
struct Picture {
  OdGiContextForDbDatabase ctx;
  OdSmartPtr<OdGsQtDevice> dev;
  OdGsLayoutHelperPtr helper;
  // The context is on the stack; the extra reference keeps smart pointers from deleting it.
  Picture() { ctx.addRef(); }
  // Zoomed to the points given.
  void render(OdDbDatabase* db, int w, int h, const std::vector<OdGePoint3d>& focus) {
    ensureOffscreenGuiApp();
    ctx.attachDatabase(db);
    dev = OdSmartPtr<OdGsQtDevice>(new OdGsQtDevice(true));
    helper = OdGsLayoutHelper::createForActiveLayout(dev, &ctx);
    helper->changeBackgroundColor(0);
    helper->changePalette(paletteForBackground(0), 256);
    helper->resizeOutput(OdGsDCRect(0, w, h, 0));
    // Zooming to extents first gives the view its viewing matrix, which the focus box below is
    // built with.
    helper->zoomExtents();
    OdGsViewPtr view = helper->viewAtIndex(0);
    OdGeExtents3d box;
    const OdGeMatrix3d toEye = view->queryViewingMatrix();
    for (const OdGePoint3d& p : focus) box.addPoint(toEye * p);
    OdGeVector3d margin = (box.maxPoint() - box.minPoint()) * 0.05;
    // The box is in eye coordinates, with a 5 % margin on each side. For example, points spanning
    // 100 by 40 get a margin of 5 by 2.
    view->zoomToBox(box.minPoint() - margin, box.maxPoint() + margin);
    helper->redrawViews();
  }
  // Reports whether any pixel in the (2r+1) by (2r+1) square around (x, y) is not black, with
  // alpha masked off. Pixels outside the image are ignored.
  bool inkNear(int x, int y, int r) const {
    const QImage& img = dev->image();
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx)
        if (img.rect().contains(x + dx, y + dy) && (img.pixel(x + dx, y + dy) & 0xFFFFFF) != 0) return true;
    return false;
  }
};

// Points on what ezdxf draws for the proxies of a DXF file; empty with a reason when it cannot say.
std::vector<OdGePoint3d> ezdxfPoints(const fs::path& dxf, std::string& why) {
  // Stderr is discarded; the script's standard output is read as whitespace-separated x y pairs.
  std::string cmd = "/usr/bin/python3 " + std::string(ZARVIK_SOURCE_DIR) + "/tests/kit_render/ezdxf_proxy_points.py '" +
                    dxf.string() + "' 2>/dev/null";
  std::vector<OdGePoint3d> pts;
  FILE* p = popen(cmd.c_str(), "r");
  // The comma expression records the reason and returns the still-empty list.
  if (!p) return why = "no python3", pts;
  double x, y;
  while (std::fscanf(p, "%lf %lf", &x, &y) == 2) pts.emplace_back(x, y, 0);
  int rc = pclose(p);
  // Exit status 3 from the script is taken to mean ezdxf is missing. Any other outcome with no
  // points gets the generic reason; points read before a failure are kept.
  if (WIFEXITED(rc) && WEXITSTATUS(rc) == 3) why = "/usr/bin/python3 has no ezdxf";
  else if (pts.empty()) why = "ezdxf found nothing in " + dxf.string();
  return pts;
}

// Share of the points with ink within two pixels.
double coverage(const Picture& pic, const std::vector<OdGePoint3d>& pts) {
  // Each point is projected to the pixel grid and rounded, then counted as hit if there is ink
  // within two pixels. An empty point list yields 0.
  OdGsViewPtr view = pic.helper->viewAtIndex(0);
  int hit = 0;
  for (const OdGePoint3d& p : pts) {
    OdGePoint3d s = view->worldToPixel(p);
    hit += pic.inkNear(int(std::lround(s.x)), int(std::lround(s.y)), 2);
  }
  return pts.empty() ? 0 : double(hit) / double(pts.size());
}

TEST(ProxyFixtures, CustomClassEntitiesShowWhereAnIndependentDecoderDrawsThem) {
  struct Case {
    const char* oracle;                  // the DXF that ezdxf decodes
    std::vector<const char*> drawings;   // the drawings that must show the same
    int customEntities;                  // at least this many of them
  };
  const Case cases[] = {
      {"dxf/custom_objects_2013.dxf", {"dxf/custom_objects_2013.dxf", "dwg/custom_objects_2013.dwg"}, 20},
      {"dxf/example_r14.dxf", {"dxf/example_r14.dxf"}, 1},
  };
  ExHostAppServices host;
  for (const Case& c : cases) {
    const fs::path oracle = drawings() / c.oracle;
    // GTEST_SKIP returns from the whole test, so one missing file also skips the cases after it.
    if (!fs::exists(oracle)) GTEST_SKIP() << "no " << oracle;
    std::string why;
    std::vector<OdGePoint3d> pts = ezdxfPoints(oracle, why);
    if (pts.empty()) GTEST_SKIP() << why;
    for (const char* name : c.drawings) {
      SCOPED_TRACE(name);
      const fs::path file = drawings() / name;
      if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
      OdDbDatabasePtr db = host.readDrawingFile(OdString(file.string()));
      ASSERT_TRUE(db);
      Picture pic;
      // Both renders zoom to the oracle's points, so the two coverages are measured over the same
      // pixels.
      pic.render(db.get(), 1600, 1200, pts);
      const double drawn = coverage(pic, pts);
      std::printf("  %s: %.1f %% of %zu points drawn", name, drawn * 100, pts.size());
      EXPECT_GT(drawn, 0.97) << pts.size() << " points";
      // Without the custom-class entities most of those places are empty: the points are theirs.
      int hidden = 0;
      forEachEntity(db.get(), [&](const OdDbObjectId& id, const OdDbEntity* e) {
        // Custom entities are made invisible in the database itself, so the second picture draws
        // the same drawing without them.
        if (isCustom(e)) id.openAs<OdDbEntity>(OdDb::kForWrite)->changeVisibility(OdDb::kInvisible), ++hidden;
      });
      EXPECT_GE(hidden, c.customEntities);
      Picture bare;
      bare.render(db.get(), 1600, 1200, pts);
      const double bareShare = coverage(bare, pts);
      std::printf(", %.1f %% without them\n", bareShare * 100);
      // Coverage must drop by more than 40 points of share. For example, 0.99 drawn requires under
      // 0.59 without them.
      EXPECT_LT(bareShare, drawn - 0.4);
    }
  }
}

// Every custom-class entity with graphics in the sample drawings draws something,
// and its graphics decode to the end.
TEST(ProxyFixtures, EveryCustomClassEntityWithGraphicsDraws) {
  if (!fs::is_directory(drawings())) GTEST_SKIP() << "no fixtures at " << drawings();
  ExHostAppServices host;
  std::map<std::string, int> drawn;
  std::map<std::string, std::set<std::string>> classes;
  int total = 0;
  for (const auto& f : fs::recursive_directory_iterator(drawings())) {
    std::string ext = f.path().extension().string();
    if (!f.is_regular_file() || (ext != ".dwg" && ext != ".dxf")) continue;
    OdDbDatabasePtr db;
    try {
      db = host.readDrawingFile(OdString(f.path().string()));
    } catch (const OdError&) {
      // A file the reader refuses is skipped.
      continue;  // the readers' own tests cover files they refuse
    }
    // One vectorizer, with no font resolver, serves every entity of a file.
    OdGiVectorizer v(db.get(), nullptr);
    forEachEntity(db.get(), [&](const OdDbObjectId&, const OdDbEntity* e) {
      if (!isCustom(e) || e->queryProxyGraphics().empty()) return;
      // The sink discards every decoded primitive, so only the decoder's result counts matter.
      struct Null : OdGiProxySink {
        void traits(const OdGiProxyTraits&) override {}
        void polyline(std::vector<OdGePoint3d>, bool) override {}
        void polygon(std::vector<std::vector<OdGePoint3d>>) override {}
        void arc(const OdGePoint3d&, const OdGeVector3d&, const OdGeVector3d&, double, double) override {}
        void face(std::vector<OdGePoint3d>) override {}
        void text(const OdGiProxyText&) override {}
        void xline(const OdGePoint3d&, const OdGeVector3d&, bool) override {}
        void lwpolyline(const OdDbPolyline&, const OdGeMatrix3d&) override {}
      } null;
      OdGiProxyDecodeResult res = odgiDecodeProxyGraphics(e->queryProxyGraphics(), null);
      // Graphics that decode to no commands count neither as drawn nor in the total.
      if (res.commands == 0) return;  // a header and nothing more
      EXPECT_FALSE(res.truncated) << f.path() << " " << e->queryDxfName().toUtf8();
      OdGiDisplayList dl;
      v.vectorizeEntity(e, dl);
      ++total;
      const std::string rel = fs::relative(f.path(), drawings()).string();
      // Counts are kept per file path relative to the fixture root, and only for entities that
      // produced primitives.
      if (!dl.prims.empty()) ++drawn[rel];
      const auto* u = dynamic_cast<const OdDbUnknownEntity*>(e);
      // The class recorded is the DXF name for unknown entities and the original class name for
      // proxies.
      classes[rel].insert(u ? u->queryDxfName().toUtf8() : dynamic_cast<const OdDbProxyEntity*>(e)->queryOriginalClassName().toUtf8());
      EXPECT_FALSE(dl.prims.empty()) << f.path() << " " << e->queryDxfName().toUtf8();
    });
  }
  // Only files with at least one drawn entity have an entry in drawn, so only they are printed.
  for (auto& [file, n] : drawn) {
    std::string names;
    for (auto& c : classes[file]) names += " " + (c.empty() ? std::string("?") : c);
    std::printf("  %s: %d custom-class entities drawn (%s )\n", file.c_str(), n, names.c_str());
  }
  // The fixed fixtures must each reach their minimum, and there must be more than 40 entities with
  // graphics across all files.
  EXPECT_GE(drawn["dwg/custom_objects_2013.dwg"], 20);
  EXPECT_GE(drawn["dxf/custom_objects_2013.dxf"], 20);
  EXPECT_GE(drawn["dxf/example_r14.dxf"], 1);
  EXPECT_GT(total, 40);
}

}  // namespace
