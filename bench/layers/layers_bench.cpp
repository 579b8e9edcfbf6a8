// Times, on a generated drawing of 10,000 layers with ten lines each (offscreen, 1920 x 1080):
// opening the layer manager (the dialog built, shown and its list painted), the drawing
// view's first paint, and one layer switched off in the dialog with the view regenerated
// and painted again. Prints one line per figure, in milliseconds.
#include <QApplication>
#include <QTableView>
#include <chrono>
#include <cstdio>

#include "DwgDoc.h"
#include "DwgViewer.h"
#include "LayerListModel.h"
#include "LayerManagerDlg.h"
#include "OdDbEntity.h"
#include "OdDbSymbolTable.h"
#include "StaticModules.h"
#include "ZarvikApp.h"

namespace {

// Ten thousand layers with ten lines each give 100,000 lines, the entity count printed at the end.
constexpr int kLayers = 10'000;
constexpr int kLinesPerLayer = 10;

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

class GeneratedDoc : public CDwgDoc {
 public:
  GeneratedDoc() {
    m_pDatabase = OdDbDatabase::create();
    auto table = m_pDatabase->queryLayerTableId().openAs<OdDbLayerTable>(OdDb::kForWrite);
    auto ms = m_pDatabase->queryModelSpaceId().openAs<OdDbBlockTableRecord>(OdDb::kForWrite);
    for (int i = 0; i < kLayers; ++i) {
      auto rec = OdDbLayerTableRecord::createObject();
      rec->changeName(OdString::format("图层-%05d", i));
      // Colour indices cycle through 1 to 254: layer 0 gets 1, layer 253 gets 254, and layer 254
      // starts again at 1.
      rec->changeColor(OdCmColor::fromIndex(1 + i % 254));
      rec->changeLinetypeId(m_pDatabase->queryLinetypeContinuousId());
      const OdDbObjectId id = table->add(rec);
      for (int k = 0; k < kLinesPerLayer; ++k) {
        auto line = OdDbLine::createObject();
        // Each layer owns a 10 by 10 cell of a 100 by 100 grid: layer 250 sits at x 500, y 20, and
        // its ten lines rise one unit apart from y 20 to y 29.
        const double x = (i % 100) * 10.0, y = (i / 100) * 10.0 + k;
        line->changeStartPoint({x, y, 0});
        line->changeEndPoint({x + 8, y + 0.5, 0});
        line->changeLayerId(id);
        ms->appendOdDbEntity(line);
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication is built, because Qt picks its platform plugin when the application
  // object is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  odrxInitStaticModuleMap(ZarvikStaticModules());
  CZarvikApp app;
  auto* doc = new GeneratedDoc;
  CDwgViewer view;
  doc->AddView(&view);
  view.resize(1920, 1080);
  view.show();

  // The first paint counts the initial update and a grab, which renders the widget into a pixmap
  // even offscreen.
  auto t0 = std::chrono::steady_clock::now();
  view.OnInitialUpdate();
  view.grab();
  const double firstPaint = msSince(t0);

  double open = 0, toggle = 0;
  // Three runs: each figure keeps the smallest time, and the first run seeds it.
  for (int run = 0; run < 3; ++run) {
    t0 = std::chrono::steady_clock::now();
    CLayerManagerDlg dlg(doc->ViewDatabase());
    dlg.show();
    dlg.layerList()->grab();
    const double o = msSince(t0);
    open = run ? std::min(open, o) : o;

    t0 = std::chrono::steady_clock::now();
    // Rows 1, 98 and 195 in the three runs, so each run changes a layer that the earlier runs left
    // alone.
    dlg.layerModel()->Toggle(1 + run * 97, CLayerListModel::kOn);
    view.RegenerateView();
    view.grab();
    const double t = msSince(t0);
    toggle = run ? std::min(toggle, t) : t;
    // The dialog is closed here and destroyed at the end of the loop body, so each run builds it
    // anew.
    dlg.reject();
  }
  std::printf("layers %d, entities %d\n", kLayers + 1, kLayers * kLinesPerLayer);
  std::printf("first paint of the drawing: %.1f ms\n", firstPaint);
  std::printf("layer manager opened and painted: %.1f ms (goal 500)\n", open);
  std::printf("layer switched off, view regenerated and painted: %.1f ms (goal: under the first paint)\n", toggle);
  view.close();
  return 0;
}
