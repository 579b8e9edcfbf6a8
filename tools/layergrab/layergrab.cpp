// Grabs the layer manager and the dropped ribbon layer list on a drawing into PNGs, for
// looking at them without a display.
// Usage: layergrab DRAWING DIALOG.png [LIST.png]
#include <QAbstractItemView>
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "DwgDoc.h"
#include "DwgViewer.h"
#include "LayerManagerDlg.h"
#include "RibbonLayerComboBox.h"
#include "StaticModules.h"
#include "ZarvikApp.h"
#include "ZkString.h"

namespace {

// Gives CDwgDoc the database that main has already read by assigning its m_pDatabase, so a viewer
// can be attached to the drawing directly.
class FileDoc : public CDwgDoc {
 public:
  explicit FileDoc(OdDbDatabasePtr db) { m_pDatabase = std::move(db); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: layergrab DRAWING DIALOG.png [LIST.png]\n");
    return 2;
  }
  QApplication qapp(argc, argv);
  odrxInitStaticModuleMap(ZarvikStaticModules());
  CZarvikApp app;
  OdDbDatabasePtr db;
  try {
    db = app.readDrawingFile(toOdString(QString::fromLocal8Bit(argv[1])));
  } catch (const OdError& e) {
    std::fprintf(stderr, "layergrab: %s\n", e.what());
    return 1;
  }
  auto* doc = new FileDoc(db);
  CDwgViewer view;
  doc->AddView(&view);
  view.resize(640, 480);
  view.show();
  // OnInitialUpdate comes after AddView and show, so the view has its document and size when it
  // sets up. FillLayerListFrom later reads the layers through this view.
  view.OnInitialUpdate();
  CLayerManagerDlg dlg(db.get());
  dlg.show();
  CMFCRibbonLayerComboBox list;
  list.resize(350, 24);
  list.show();
  list.FillLayerListFrom(&view);
  int rc = 0;
  // The 200 ms wait lets the widgets lay out and paint before the grab. The list popup opens only
  // after the dialog is saved, and it gets its own 200 ms before its grab. Either failed save sets
  // rc to 1.
  QTimer::singleShot(200, [&] {
    if (!dlg.grab().save(QString::fromLocal8Bit(argv[2]))) rc = 1;
    if (argc > 3) {
      // The qualified call runs QComboBox's own showPopup rather than any version the ribbon combo
      // box defines.
      list.QComboBox::showPopup();
      QTimer::singleShot(200, [&] {
        // The popup list sits in its own top-level window, so that window is grabbed rather than
        // the combo box.
        if (!list.view()->window()->grab().save(QString::fromLocal8Bit(argv[3]))) rc = 1;
        qapp.quit();
      });
    } else {
      qapp.quit();
    }
  });
  qapp.exec();
  dlg.reject();
  return rc;
}
