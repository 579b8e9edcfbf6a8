#pragma once
// A database built through the kit's API, drawn through the layout helpers and the
// QPainter device exactly as the viewer draws them.
#include <QGuiApplication>
#include <QImage>
#include <memory>

#include "OdGsLayoutHelper.h"
#include "OdGsQtDevice.h"

namespace kitrender_test {

// Text needs Qt's font database.
struct App {
  int argc = 1;
  char name[8] = "test";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QGuiApplication> app;
  App() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
};
inline App& app() {
  static App a;
  return a;
}

template <class T>
OdSmartPtr<T> open(const OdDbObjectId& id) {
  return id.openAs<T>(OdDb::kForWrite);
}

struct Drawing {
  OdDbDatabasePtr db = OdDbDatabase::create();
  OdGiContextForDbDatabase ctx;
  OdSmartPtr<OdGsQtDevice> dev;
  OdGsLayoutHelperPtr helper;
  bool screen = false;  // the screen device (smooth lines and text) instead of the bitmap one

  Drawing() {
    app();
    ctx.addRef();  // lives on the stack
  }
  OdDbObjectId add(OdSmartPtr<OdDbEntity> e, OdDbObjectId block = {}) {
    if (block.isNull()) block = db->queryModelSpaceId();
    return open<OdDbBlockTableRecord>(block)->appendOdDbEntity(e);
  }
  OdDbObjectId line(OdGePoint3d a, OdGePoint3d b, int aci = 256, OdDbObjectId block = {}) {
    auto l = OdDbLine::createObject();
    l->changeStartPoint(a);
    l->changeEndPoint(b);
    if (aci != 256) l->changeColor(OdCmColor::fromIndex(aci));
    return add(l, block);
  }
  OdDbObjectId layer(const char* name, bool off) {
    auto l = OdDbLayerTableRecord::createObject();
    l->changeName(OdString(name));
    l->changeOff(off);
    return open<OdDbLayerTable>(db->queryLayerTableId())->add(l);
  }
  // Renders the current layout zoomed to extents.
  const QImage& render(int w, int h, ODCOLORREF bg = 0, bool zoom = true) {
    ctx.attachDatabase(db.get());
    dev = OdSmartPtr<OdGsQtDevice>(new OdGsQtDevice(!screen));
    helper = OdGsLayoutHelper::createForActiveLayout(dev, &ctx);
    helper->changeBackgroundColor(bg);
    helper->changePalette(paletteForBackground(bg), 256);
    helper->resizeOutput(OdGsDCRect(0, w, h, 0));
    if (zoom) helper->zoomExtents();
    helper->redrawViews();
    return dev->image();
  }
  QRgb at(int x, int y) const { return dev->image().pixel(x, y) & 0xFFFFFF; }
  int countNot(QRgb bg, QRect r = {}) const {
    const QImage& img = dev->image();
    if (r.isNull()) r = img.rect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) != bg) ++n;
    return n;
  }
};

// Something lit within one pixel of (x, y).
inline bool litNear(const Drawing& d, int x, int y, QRgb bg = 0) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int px = x + dx, py = y + dy;
      if (px >= 0 && py >= 0 && px < d.dev->image().width() && py < d.dev->image().height() && d.at(px, py) != bg)
        return true;
    }
  return false;
}

}  // namespace kitrender_test
