// The drawing view driven as a user drives it: synthesized mouse and wheel events on an
// offscreen widget, over databases built through the kit.
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QMouseEvent>
#include <QTabBar>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "DwgDoc.h"
#include "DwgViewer.h"
#include "OdDbPlotSettingsValidatorImpl.h"
#include "PageSetupDlg.h"
#include <QAbstractButton>
#include <QLineEdit>
#include "PrinterCatalogue.h"
#include "ResStrings.h"
#include <QPrinter>
#include "DwgPrinter.h"
#include "OdGsDxDevice.h"
#include "QtTestEnv.h"
#include "StaticModules.h"
#include "ZarvikApp.h"
#include "ZkDocument.h"
#include "ZkBusy.h"
#include "ZkString.h"
#include "ZkMessageBox.h"

namespace {

template <class T>
OdSmartPtr<T> open(const OdDbObjectId& id) {
  return id.openAs<T>(OdDb::kForWrite);
}

// A drawing document over a database built in the test.
class TestDwgDoc : public CDwgDoc {
 public:
  TestDwgDoc() { m_pDatabase = OdDbDatabase::create(); db = m_pDatabase; }
  OdDbDatabasePtr db;
};

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    odrxInitStaticModuleMap(ZarvikStaticModules());
    app = std::make_unique<CZarvikApp>();
    doc = new TestDwgDoc;
  }
  void TearDown() override {
    view.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.reset();
  }
  OdDbObjectId add(OdSmartPtr<OdDbEntity> e, OdDbObjectId block = {}) {
    if (block.isNull()) block = doc->db->queryModelSpaceId();
    return open<OdDbBlockTableRecord>(block)->appendOdDbEntity(e);
  }
  void line(OdGePoint3d a, OdGePoint3d b, int aci = 1) {
    auto l = OdDbLine::createObject();
    l->changeStartPoint(a);
    l->changeEndPoint(b);
    l->changeColor(OdCmColor::fromIndex(aci));
    add(l);
  }
  CDwgViewer& makeView(int w = 640, int h = 480) {
    view = std::make_unique<CDwgViewer>();
    doc->AddView(view.get());
    view->resize(w, h);
    view->show();
    view->OnInitialUpdate();
    return *view;
  }
  void mouse(QEvent::Type type, Qt::MouseButton button, QPoint p, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(p), QPointF(view->mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &e);
  }
  void drag(Qt::MouseButton button, QPoint from, QPoint to) {
    mouse(QEvent::MouseButtonPress, button, from, button);
    mouse(QEvent::MouseMove, Qt::NoButton, (from + to) / 2, button);
    mouse(QEvent::MouseMove, Qt::NoButton, to, button);
    mouse(QEvent::MouseButtonRelease, button, to, Qt::NoButton);
  }
  void wheel(QPoint p, QPoint angle) {
    QWheelEvent e(QPointF(p), QPointF(view->mapToGlobal(p)), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &e);
  }
  OdGsView* view0() const { return view->Device()->viewAtIndex(0).get(); }
  OdGePoint3d pixelOf(const OdGePoint3d& world) const { return view0()->worldToPixel(world); }

  std::unique_ptr<CZarvikApp> app;
  TestDwgDoc* doc = nullptr;  // deletes itself when its view goes
  std::unique_ptr<CDwgViewer> view;
};

TEST_F(ViewTest, SetUpShowsTheCurrentLayoutWithTabsAndColours) {
  line({0, 0, 0}, {100, 50, 0});
  app->m_crModelBackground = 0xFFFFFF;
  CDwgViewer& v = makeView();
  ASSERT_NE(v.Device(), nullptr);
  EXPECT_FALSE(v.IsPaperSpace());
  EXPECT_TRUE(doc->m_bModelSpaceShown);
  ASSERT_EQ(v.LayoutTabs()->count(), 2);
  EXPECT_EQ(v.LayoutTabs()->tabText(0), "Model");
  EXPECT_EQ(v.LayoutTabs()->tabText(1), "Layout1");
  EXPECT_EQ(v.ActiveTab(), 0);
  EXPECT_EQ(v.Device()->queryBackgroundColor(), 0xFFFFFFu);
  // White background: the palette for light backgrounds, entry 7 black.
  EXPECT_EQ(v.Device()->queryPalette()[7], 0u);

  // Picking the paper layout rebuilds the device there: grey around a sheet in the paper colour.
  v.LayoutTabs()->setCurrentIndex(1);
  EXPECT_EQ(v.ActiveTab(), 1);
  ASSERT_NE(v.Device(), nullptr);
  EXPECT_TRUE(v.IsPaperSpace());
  EXPECT_FALSE(doc->m_bModelSpaceShown);
  EXPECT_EQ(v.Device()->queryBackgroundColor(), CDwgViewer::kPaperSurround);
  EXPECT_EQ(v.Device()->queryPalette()[0], app->m_crPaperBackground);
  EXPECT_EQ(v.paletteBackground(), app->m_crPaperBackground);
}

TEST_F(ViewTest, TabPositionsFromTheFileAreBoundedAndGapsStayEmpty) {
  // Layout1 claims a far position, a second layout position 3 (a gap at 1 and 2).
  auto dict = open<OdDbDictionary>(doc->db->queryLayoutDictionaryId());
  open<OdDbLayout>(doc->db->findLayoutNamed(u"Layout1"))->changeTabOrder(1 << 30);
  auto extra = OdDbLayout::createObject();
  extra->changeLayoutName(u"Sheet3");
  extra->changeTabOrder(3);
  dict->setAt(u"Sheet3", extra);
  CDwgViewer& v = makeView();
  ASSERT_EQ(v.LayoutTabs()->count(), 4);
  EXPECT_EQ(v.LayoutTabs()->tabText(0), "Model");
  EXPECT_EQ(v.LayoutTabs()->tabText(1), "");
  EXPECT_EQ(v.LayoutTabs()->tabText(3), "Sheet3");
  // The empty tab names no layout: the strip goes back, the layout and device stay.
  OdGsLayoutHelper* before = v.Device();
  v.LayoutTabs()->setCurrentIndex(1);
  EXPECT_EQ(v.ActiveTab(), 0);
  EXPECT_EQ(v.LayoutTabs()->currentIndex(), 0);
  EXPECT_EQ(v.Device(), before);
  EXPECT_TRUE(doc->db->queryTileMode());
}

TEST_F(ViewTest, UnknownDisplayModuleReportsAndLeavesABlankView) {
  line({0, 0, 0}, {100, 50, 0});
  app->m_strDisplayDevice = u"Bogus.gs";
  ZkMessageBoxRecorder boxes(IDOK);
  CDwgViewer& v = makeView();
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].id, 363u);
  EXPECT_EQ(v.Device(), nullptr);
  // Paint, size, navigation and the wheel do nothing without a device.
  QImage img = v.grab().toImage();
  EXPECT_FALSE(img.isNull());
  v.ZoomIn();
  v.ZoomExtents();
  wheel({10, 10}, {0, 120});
  drag(Qt::LeftButton, {10, 10}, {100, 100});
  v.resize(300, 200);
  EXPECT_EQ(v.Device(), nullptr);
}

TEST_F(ViewTest, LeftDragPanMovesAWorldPointByTheDrag) {
  line({0, 0, 0}, {100, 50, 0});
  CDwgViewer& v = makeView();
  v.StartPan();
  EXPECT_EQ(v.Mode(), 1);
  OdGePoint3d world = v.ScreenToWorld(200, 150);
  drag(Qt::LeftButton, {200, 150}, {260, 110});
  OdGePoint3d px = pixelOf(world);
  EXPECT_NEAR(px.x, 260, 0.01);
  EXPECT_NEAR(px.y, 110, 0.01);
  // The middle button pans in any mode.
  v.StartWindowZoom();
  drag(Qt::MiddleButton, {260, 110}, {100, 300});
  px = pixelOf(world);
  EXPECT_NEAR(px.x, 100, 0.01);
  EXPECT_NEAR(px.y, 300, 0.01);
}

TEST_F(ViewTest, WheelZoomKeepsThePointUnderTheCursor) {
  line({0, 0, 0}, {100, 50, 0});
  CDwgViewer& v = makeView();
  struct Case {
    QPoint angle;
    int events;
    double factor;  // expected change of the field
  } cases[] = {
      {{0, 120}, 3, std::pow(0.9, 3)},   // forward zooms in by 1/0.9 a message
      {{0, -240}, 1, 1 / 0.9},           // a big delta is still one step
      {{0, 40}, 3, 0.9},                 // touchpad: three deltas of 40 make one step
      {{0, 40}, 2, 1.0},                 // ... two do not
      {{120, 0}, 2, 1.0},                // horizontal wheels are ignored
  };
  for (const Case& c : cases) {
    QPoint cursor(412, 133);
    OdGePoint3d world = v.ScreenToWorld(cursor.x(), cursor.y());
    double before = view0()->queryFieldWidth();
    for (int i = 0; i < c.events; ++i) wheel(cursor, c.angle);
    EXPECT_NEAR(view0()->queryFieldWidth() / before, c.factor, 1e-9) << c.angle.x() << "," << c.angle.y();
    OdGePoint3d px = pixelOf(world);
    EXPECT_NEAR(px.x, cursor.x(), 1.0);
    EXPECT_NEAR(px.y, cursor.y(), 1.0);
    wheel(cursor, {0, -40});  // a reversal drops any touchpad rest
  }
}

TEST_F(ViewTest, ZoomWindowDraggedEitherWayGivesTheSameView) {
  line({0, 0, 0}, {100, 50, 0});
  CDwgViewer& v = makeView();
  ASSERT_EQ(v.Mode(), 6);
  drag(Qt::LeftButton, {120, 90}, {320, 240});
  OdGePoint3d t1 = view0()->queryTarget();
  double w1 = view0()->queryFieldWidth(), h1 = view0()->queryFieldHeight();
  EXPECT_LT(w1, 1000);
  view.reset();
  doc = new TestDwgDoc;
  line({0, 0, 0}, {100, 50, 0});
  makeView();
  drag(Qt::LeftButton, {320, 240}, {120, 90});
  EXPECT_NEAR(view0()->queryTarget().x, t1.x, 1e-9);
  EXPECT_NEAR(view0()->queryTarget().y, t1.y, 1e-9);
  EXPECT_NEAR(view0()->queryFieldWidth(), w1, 1e-9);
  EXPECT_NEAR(view0()->queryFieldHeight(), h1, 1e-9);
  // A click without a drag changes nothing.
  drag(Qt::LeftButton, {200, 200}, {200, 200});
  EXPECT_NEAR(view0()->queryFieldWidth(), w1, 1e-9);
}

TEST_F(ViewTest, PaperZoomExtentsFollowsTheFallbackChain) {
  struct Case {
    const char* what;
    bool modelLine;
    bool storedExtents;
    int measurement;
    OdGePoint3d centre;
    double width, height;  // the box before the fit's margin
  } cases[] = {
      {"what the viewport shows", true, true, 1, {15, 10, 0}, 10, 0},
      {"the layout's stored extents", false, true, 1, {50, 25, 0}, 100, 50},
      {"a metric sheet", false, false, 1, {148.5, 105, 0}, 297, 210},
      {"an imperial sheet", false, false, 0, {5.5, 4.25, 0}, 11, 8.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view.reset();
    doc = new TestDwgDoc;
    if (c.modelLine) line({10, 10, 0}, {20, 10, 0});
    doc->db->editHeaderVars().measurement = c.measurement;
    doc->db->switchCurrentLayout(u"Layout1");
    OdDbObjectId paper = doc->db->queryPaperSpaceId();
    auto overall = OdDbViewport::createObject();
    overall->changeNumber(1);
    overall->changeCenterPoint({100, 100, 0});
    overall->changeWidth(400);
    overall->changeHeight(300);
    overall->changeViewCenter({100, 100});
    overall->changeViewHeight(300);
    add(overall, paper);
    auto vp = OdDbViewport::createObject();
    vp->changeNumber(2);
    vp->changeCenterPoint({100, 100, 0});
    vp->changeWidth(200);
    vp->changeHeight(100);
    vp->changeViewHeight(100);
    OdDbObjectId vpId = add(vp, paper);
    auto layout = open<OdDbLayout>(open<OdDbBlockTableRecord>(paper)->queryLayoutId());
    layout->changeLastActiveViewportId(vpId);
    if (c.storedExtents) {
      layout->changeExtentsMin({0, 0, 0});
      layout->changeExtentsMax({100, 50, 0});
    }
    CDwgViewer& v = makeView();
    ASSERT_TRUE(v.IsPaperSpace());
    v.ZoomExtents();
    OdGsViewPtr shown = v.Device()->queryGsView(vpId);
    ASSERT_TRUE(shown);
    EXPECT_NEAR(shown->queryTarget().x, c.centre.x, 1e-6);
    EXPECT_NEAR(shown->queryTarget().y, c.centre.y, 1e-6);
    EXPECT_NEAR(shown->queryFieldWidth(), c.width * 1.02, 1e-6);
    if (c.height > 0) EXPECT_NEAR(shown->queryFieldHeight(), c.height * 1.02, 1e-6);
    // The viewport record takes the fitted view.
    EXPECT_NEAR(open<OdDbViewport>(vpId)->queryViewTarget().x, c.centre.x, 1e-6);
  }
}

TEST_F(ViewTest, RenderModesNeedTheThreeDDeviceAndHiddenLinesHideBackEdges) {
  // A unit cube of six 3D faces with red edges.
  const OdGePoint3d P[8] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0},
                            {0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10}};
  const int F[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  for (auto& f : F) {
    auto face = OdDbFace::createObject();
    for (int i = 0; i < 4; ++i) face->changeVertexAt(i, P[f[i]]);
    face->changeColor(OdCmColor::fromIndex(1));
    add(face);
  }
  // Render-mode commands only for the exact name "WinDirectX.gs".
  for (const char16_t* name : {u"WinGDI.gs", u"windirectx.gs"}) {
    app->m_strDisplayDevice = name;
    CDwgViewer probe;
    ZkCmdUI ui(32824);
    probe.OnUpdateCmdMsg(&ui);
    EXPECT_FALSE(ui.m_bEnabled);
  }
  app->m_strDisplayDevice = u"WinDirectX.gs";
  CDwgViewer& v = makeView(400, 400);
  ZkCmdUI ui(32824);
  v.OnUpdateCmdMsg(&ui);
  EXPECT_TRUE(ui.m_bEnabled);
  EXPECT_EQ(ui.m_nCheck, 0);

  view0()->orbitCamera(0.5, 0.7);
  v.ZoomExtents();
  auto* dev = dynamic_cast<OdGsDxDevice*>(v.Device()->underlyingDevice().get());
  ASSERT_NE(dev, nullptr);
  // The corner farthest from the camera: its three edges are the back edges.
  OdGeVector3d toCamera = view0()->queryPosition() - view0()->queryTarget();
  int back = 0;
  for (int i = 1; i < 8; ++i)
    if (P[i].asVector().dotProduct(toCamera) < P[back].asVector().dotProduct(toCamera)) back = i;
  auto redNear = [&](const QImage& img, const OdGePoint3d& world) {
    OdGePoint3d p = pixelOf(world);
    int n = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        int x = int(p.x) + dx, y = int(p.y) + dy;
        // Smooth lines on screen: a mostly covered pixel of the red edge counts.
        QRgb c = img.rect().contains(x, y) ? img.pixel(x, y) : 0;
        if (qRed(c) >= 128 && qGreen(c) < 48 && qBlue(c) < 48) ++n;
      }
    return n;
  };
  std::vector<OdGePoint3d> backMids;
  for (int i = 0; i < 8; ++i) {
    OdGeVector3d d = P[i] - P[back];
    int axes = (d.x != 0) + (d.y != 0) + (d.z != 0);
    if (axes == 1) backMids.push_back(P[back] + d * 0.5);
  }
  ASSERT_EQ(backMids.size(), 3u);

  v.OnRenderMode(1);
  v.Device()->redrawViews();
  for (auto& m : backMids) EXPECT_GT(redNear(dev->image(), m), 0) << "wireframe shows back edges";
  v.OnRenderMode(2);
  ZkCmdUI checked(32824);
  v.OnUpdateCmdMsg(&checked);
  EXPECT_EQ(checked.m_nCheck, 1);
  v.Device()->redrawViews();
  for (auto& m : backMids) EXPECT_EQ(redNear(dev->image(), m), 0) << "hidden lines hide back edges";
  // The front corner's edges stay.
  int front = 0;
  for (int i = 1; i < 8; ++i)
    if (P[i].asVector().dotProduct(toCamera) > P[front].asVector().dotProduct(toCamera)) front = i;
  for (int i = 0; i < 8; ++i) {
    OdGeVector3d d = P[i] - P[front];
    if ((d.x != 0) + (d.y != 0) + (d.z != 0) == 1) EXPECT_GT(redNear(dev->image(), P[front] + d * 0.5), 0);
  }
  // Shaded: faces are filled in lit shades of red.
  v.OnRenderMode(6);
  v.Device()->redrawViews();
  OdGePoint3d mid = pixelOf(OdGePoint3d(5, 5, 5));
  QRgb c = dev->image().pixel(int(mid.x), int(mid.y));
  EXPECT_GT(qRed(c), 40);
  EXPECT_EQ(qGreen(c), 0);
  EXPECT_EQ(qBlue(c), 0);
}

}  // namespace

namespace {

TEST_F(ViewTest, ExtrudedCircleIsShadedAsACylinder) {
  auto c = OdDbCircle::createObject();
  c->changeRadius(5);
  c->changeThickness(10);
  c->changeColor(OdCmColor::fromIndex(1));
  add(c);
  app->m_strDisplayDevice = u"WinDirectX.gs";
  CDwgViewer& v = makeView(400, 400);
  view0()->orbitCamera(0.9, 0.3);
  v.ZoomExtents();
  auto* dev = dynamic_cast<OdGsDxDevice*>(v.Device()->underlyingDevice().get());
  ASSERT_NE(dev, nullptr);
  // Halfway up the side that faces the camera.
  OdGeVector3d toCamera = view0()->queryPosition() - view0()->queryTarget();
  OdGeVector3d side(toCamera.x, toCamera.y, 0);
  OdGePoint3d p = pixelOf(OdGePoint3d(0, 0, 5) + side.normal() * 5 * 0.8);
  v.OnRenderMode(0);
  v.Device()->redrawViews();
  EXPECT_EQ(dev->image().pixel(int(p.x), int(p.y)) & 0xFFFFFF, 0u) << "wireframe draws no surface";
  v.OnRenderMode(5);
  v.Device()->redrawViews();
  QRgb px = dev->image().pixel(int(p.x), int(p.y));
  EXPECT_GT(qRed(px), 40);
  EXPECT_EQ(qGreen(px), 0);
}

TEST_F(ViewTest, PickDragPointsEndsOnDragEscRightClickAndOutlivesCloseRequests) {
  line({0, 0, 0}, {100, 50, 0});
  CDwgViewer& v = makeView();
  OdGePoint3d a(-1, -1, -1), b(-1, -1, -1);
  // A drag gives its two corners as drawing points, and the mode comes back.
  QTimer::singleShot(0, [&] { drag(Qt::LeftButton, {100, 100}, {300, 200}); });
  ASSERT_TRUE(v.PickDragPoints(a, b));
  EXPECT_EQ(v.Mode(), 6);
  OdGePoint3d wa = v.WorldToEyePoint(v.ScreenToWorld(100, 100)), wb = v.WorldToEyePoint(v.ScreenToWorld(300, 200));
  EXPECT_NEAR(a.x, wa.x, 1e-9);
  EXPECT_NEAR(b.y, wb.y, 1e-9);
  // A click without a drag gives two equal points.
  QTimer::singleShot(0, [&] { drag(Qt::LeftButton, {150, 150}, {150, 150}); });
  ASSERT_TRUE(v.PickDragPoints(a, b));
  EXPECT_NEAR(a.x, b.x, 1e-12);
  // Esc and a right press end it without points.
  a = b = OdGePoint3d(7, 7, 7);
  QTimer::singleShot(0, [&] {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &esc);
  });
  EXPECT_FALSE(v.PickDragPoints(a, b));
  EXPECT_EQ(a.x, 7);
  QTimer::singleShot(0, [&] { mouse(QEvent::MouseButtonPress, Qt::RightButton, {50, 50}, Qt::RightButton); });
  EXPECT_FALSE(v.PickDragPoints(a, b));
  // Closing the document during a pick waits until the pick has ended.
  QPointer<ZkDocument> d(doc);
  QTimer::singleShot(0, [&] {
    ZkWhenNotBusy({doc}, [&] { doc->OnCloseDocument(); });
    EXPECT_TRUE(view);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &esc);
  });
  EXPECT_FALSE(v.PickDragPoints(a, b));
  EXPECT_FALSE(ZkIsBusy(doc));
}

// The page setup's window pick through the drawing view: the dialog steps aside while the
// user drags, the plot window becomes the dragged corners; a click without a drag has no
// area and is refused.
TEST_F(ViewTest, PageSetupWindowPickGoesThroughTheView) {
  line({0, 0, 0}, {100, 50, 0});
  CDwgViewer& v = makeView();
  doc->db->setHostServices(app.get());
  odDbSetPlotSettingsValidator(OdDbPlotSettingsValidatorPtr(new OdDbPlotSettingsValidatorImpl(std::make_shared<FakePrinterCatalogue>())));
  auto layout = doc->db->queryCurrentLayoutId().openAs<OdDbLayout>(OdDb::kForWrite);
  CPageSetupDlg dlg(layout.get(), [&](OdGePoint3d& a, OdGePoint3d& b) { return v.PickDragPoints(a, b); });
  ASSERT_TRUE(dlg.OnInitDialog());
  dlg.show();
  bool hiddenDuringPick = false;
  QTimer::singleShot(0, [&] {
    hiddenDuringPick = !dlg.isVisible();
    drag(Qt::LeftButton, {100, 100}, {300, 200});
  });
  dlg.findChild<QAbstractButton*>("1257")->click();
  EXPECT_TRUE(hiddenDuringPick);
  EXPECT_TRUE(dlg.isVisible());
  const OdGePoint3d wa = v.WorldToEyePoint(v.ScreenToWorld(100, 100)), wb = v.WorldToEyePoint(v.ScreenToWorld(300, 200));
  double x0, y0, x1, y1;
  layout->queryPlotWindow(x0, y0, x1, y1);
  EXPECT_NEAR(x0, std::min(wa.x, wb.x), 1e-9);
  EXPECT_NEAR(y0, std::min(wa.y, wb.y), 1e-9);
  EXPECT_NEAR(x1, std::max(wa.x, wb.x), 1e-9);
  EXPECT_NEAR(y1, std::max(wa.y, wb.y), 1e-9);
  EXPECT_EQ(dlg.findChild<QLineEdit*>("1279")->text(), QString::number(x1, 'g', 7));

  ZkMessageBoxRecorder rec;
  QTimer::singleShot(0, [&] { drag(Qt::LeftButton, {150, 150}, {150, 150}); });
  dlg.findChild<QAbstractButton*>("1257")->click();
  EXPECT_EQ(rec.Ids(), std::vector<unsigned>{41803});
  double same[4];
  layout->queryPlotWindow(same[0], same[1], same[2], same[3]);
  EXPECT_EQ((std::vector<double>(same, same + 4)), (std::vector<double>{x0, y0, x1, y1}));
  dlg.reject();
  odDbSetPlotSettingsValidator(nullptr);
}

TEST_F(ViewTest, InputIsForwardedOnceAndReplayedInAnotherView) {
  line({0, 0, 0}, {100, 50, 0});
  app->m_bSyncBrowsing = true;
  CDwgViewer& v = makeView();
  struct Sent {
    unsigned msg, flags;
    int x, y, delta;
  };
  std::vector<Sent> sent;
  CDwgViewer::s_syncViews = [&](QWidget*, unsigned msg, unsigned flags, int x, int y, int delta) {
    sent.push_back({msg, flags, x, y, delta});
  };
  // Forwarding needs a main window; without one nothing is sent.
  wheel({200, 100}, {0, 120});
  EXPECT_TRUE(sent.empty());
  // Replayed input does its work and is not sent on again.
  double before = view0()->queryFieldWidth();
  v.ReplaySyncedInput(ZK_WM_MOUSEWHEEL, 0, 200, 100, 120);
  v.ReplaySyncedInput(32800, 0, 0, 0, 0);
  EXPECT_NEAR(view0()->queryFieldWidth(), before * 0.9 / 2, 1e-9);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(v.m_bLiveInput);
  CDwgViewer::s_syncViews = nullptr;
}

}  // namespace

namespace {

TEST_F(ViewTest, PlotStylesFollowTheLayoutAndABrokenTableCountsAsMissing) {
  line({0, 0, 0}, {100, 50, 0});
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A readable colour-dependent table, and the same file cut short.
  auto services = OdSmartPtr<OdPsPlotStyleServices>::cast(odrxDynamicLinker().loadModuleByName(u"PlotStyleServices", false));
  OdPsPlotStyleTablePtr table = services->createEmptyTable();
  const QString good = dir.filePath("good.ctb"), cut = dir.filePath("cut.ctb");
  odWriteFileAtomically(toOdString(good), [&](OdStreamBuf& s) { services->writePlotStyleFile(&s, table.get()); });
  QFile in(good);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QByteArray bytes = in.readAll();
  ASSERT_GT(bytes.size(), 60);
  QFile out(cut);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes.left(bytes.size() / 2));
  out.close();

  doc->db->setHostServices(app.get());
  doc->db->editHeaderVars().pstylemode = true;
  auto model = open<OdDbLayout>(doc->db->findLayoutNamed(u"Model"));
  model->changeShowPlotStyles(true);
  model->changeStyleSheetName(toOdString(good));
  auto paper = open<OdDbLayout>(doc->db->findLayoutNamed(u"Layout1"));
  paper->changeShowPlotStyles(true);
  paper->changeStyleSheetName(toOdString(cut));
  model.release();
  paper.release();

  CDwgViewer& v = makeView();
  EXPECT_NE(v.plotStyleTable(), nullptr);
  EXPECT_EQ(v.QueryPlotStyleType(), 1);
  // The paper layout names the broken table: the view still comes up, without a table.
  v.LayoutTabs()->setCurrentIndex(1);
  ASSERT_NE(v.Device(), nullptr);
  EXPECT_TRUE(v.IsPaperSpace());
  EXPECT_EQ(v.plotStyleTable(), nullptr);
  // Back on the model layout its table is read again; named styles when PSTYLEMODE is off.
  v.LayoutTabs()->setCurrentIndex(0);
  EXPECT_NE(v.plotStyleTable(), nullptr);
  doc->db->editHeaderVars().pstylemode = false;
  EXPECT_EQ(v.QueryPlotStyleType(), 2);
  // Styles not shown: the type is 0 (and for plotting the plot flag counts instead).
  open<OdDbLayout>(doc->db->findLayoutNamed(u"Model"))->changeShowPlotStyles(false);
  EXPECT_EQ(v.QueryPlotStyleType(), 0);
  v.setPlotGeneration(true);
  EXPECT_EQ(v.QueryPlotStyleType(), 2);
  v.setPlotGeneration(false);
}

TEST_F(ViewTest, PrintCommandsPrintTheLayoutOrSayWhyNot) {
  line({0, 0, 0}, {100, 50, 0});
  CDwgViewer& v = makeView();
  for (unsigned id : {57607u, 57608u, 57609u}) {
    ZkCmdUI ui(id);
    EXPECT_TRUE(v.OnUpdateCmdMsg(&ui) || v.HasCommandHandler(id)) << id;
    if (id != 57609) EXPECT_TRUE(ui.m_bEnabled) << id;
  }
  std::vector<ZkMessageBoxCall> shown;
  ZkMessageBoxHook old = ZkSetMessageBoxHook([&](const ZkMessageBoxCall& c) {
    shown.push_back(c);
    return IDOK;
  });
  auto catalogue = std::make_shared<FakePrinterCatalogue>();
  catalogue->addPrinter({OdString(u"PDF"), {}, 0, true});
  auto previous = SetPrinterCatalogue(catalogue);
  QTemporaryDir dir;
  QPrinter& printer = *app->GetPrinter();
  printer.setOutputFileName(dir.filePath("quick.pdf"));
  // The model layout names no printer: the message, and no job.
  v.OnCmdMsg(57608);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, QStringLiteral("打印机或者绘图仪尚未设置，请在页面设置中设置打印相关参数！"));
  EXPECT_FALSE(QFile::exists(dir.filePath("quick.pdf")));
  // It names a printer that is not here.
  open<OdDbLayout>(doc->db->findLayoutNamed(u"Model"))->changeDeviceName(OdString(u"Plotter.pc3"));
  v.OnCmdMsg(57608);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text, QStringLiteral("Plotter.pc3: 打印参数不能使用，请在页面设置中设置打印相关参数！"));
  // It names the PDF printer: quick print writes the page without a dialog or a message.
  auto model = open<OdDbLayout>(doc->db->findLayoutNamed(u"Model"));
  model->changeDeviceName(OdString(u"PDF"));
  model->changePlotType(OdDbPlotSettings::kExtents);
  model.release();
  v.OnCmdMsg(57608);
  EXPECT_EQ(shown.size(), 2u) << (shown.size() > 2 ? shown[2].text.toStdString() : std::string());
  QFile pdf(dir.filePath("quick.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
  EXPECT_FALSE(v.isPlotGeneration());
  // A window of no size: "nothing to plot", and nothing printed.
  model = open<OdDbLayout>(doc->db->findLayoutNamed(u"Model"));
  model->changePlotType(OdDbPlotSettings::kWindow);
  model->changePlotWindowMin(OdGePoint2d(5, 5));
  model->changePlotWindowMax(OdGePoint2d(5, 5));
  model.release();
  printer.setOutputFileName(dir.filePath("empty.pdf"));
  v.OnCmdMsg(57608);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].text, LoadResString(41850));
  EXPECT_FALSE(QFile::exists(dir.filePath("empty.pdf")));
  SetPrinterCatalogue(previous);
  ZkSetMessageBoxHook(old);
}

TEST_F(ViewTest, PrintPreviewShowsThePageUprightAsLines) {
  line({0, 0, 0}, {100, 50, 0});
  CDwgViewer& v = makeView();
  auto catalogue = std::make_shared<FakePrinterCatalogue>();
  catalogue->addPrinter({OdString(u"PDF"), {}, 0, true});
  auto previous = SetPrinterCatalogue(catalogue);
  std::vector<ZkMessageBoxCall> shown;
  ZkMessageBoxHook old = ZkSetMessageBoxHook([&](const ZkMessageBoxCall& c) {
    shown.push_back(c);
    return IDOK;
  });
  // Plotted upside down: the sheet turns half round on paper, never in the preview.
  auto model = open<OdDbLayout>(doc->db->findLayoutNamed(u"Model"));
  model->changeDeviceName(OdString(u"PDF"));
  model->changePlotType(OdDbPlotSettings::kExtents);
  model->changeRotation(2);
  model.release();
  QString title;
  bool drawn = false;
  QTimer::singleShot(500, [&] {
    QWidget* dlg = QApplication::activeModalWidget();
    if (!dlg) return;
    title = dlg->windowTitle();
    // Upright (corners in order) and drawn by the 2D device, not a bitmap device.
    drawn = v.m_pPrinter && v.m_pPrinter->PrintDevice() &&
            !v.m_pPrinter->PrintDevice()->propertyDictionary()->containsKey(OdString("RasterImage")) &&
            v.m_pPrinter->LastPlan().outLeft < v.m_pPrinter->LastPlan().outRight;
    dlg->close();
  });
  v.OnCmdMsg(57609);
  EXPECT_EQ(title, QStringLiteral("打印预览"));
  EXPECT_TRUE(drawn);
  EXPECT_TRUE(shown.empty()) << (shown.empty() ? std::string() : shown[0].text.toStdString());
  EXPECT_FALSE(v.isPlotGeneration());
  SetPrinterCatalogue(previous);
  ZkSetMessageBoxHook(old);
}

}  // namespace
