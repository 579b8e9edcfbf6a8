/*
 * A Qt view that shows a drawing database through a graphics device, with a strip of layout tabs
 * along its bottom, zoom, pan and orbit navigation, and a two-point pick. OnInitialUpdate attaches
 * the document's database, fills the tab strip and calls SetupDevice, which loads the display
 * module named in the settings, wraps a screen device in a helper for the active layout and sets
 * its palette and background; a tab switch or a background change tears that device down and
 * builds it again. The mouse handlers share m_nMode (1 pan, 6 window zoom, 8 pick), the press and
 * last points, and the band corners, where an x below zero means no band; paintEvent either
 * redraws through the device or lays the band over the last picture. Each navigation step first
 * passes itself to ISyncedView::Forward, and ReplaySyncedInput runs the same handlers with
 * m_bLiveInput cleared. PickDragPoints runs a nested event loop until a left release in mode 8 or
 * a cancel ends it.
 */
#include "DwgViewer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>
#include <vector>

#include "DwgDoc.h"
#include "DwgPrinter.h"
#include "DrawingHost.h"
#include "OdAbstractViewPE.h"
#include "OdGiVectorizer.h"
#include "OdGsQtDevice.h"
#include "OdModules.h"
#include "ResStrings.h"
#include "StatusFunctions.h"
#include "AppSettings.h"
#include "ZkBusy.h"
#include "ZkChildFrame.h"
#include "ZkDocument.h"
#include "ZkFrameWnd.h"
#include "ZkMessageBox.h"
#include "ZkString.h"

namespace {

// Falls back to the WinGDI module name when there is no settings object; the same name picks the
// module in SetupDevice and decides whether the render-mode commands are enabled.
OdString displayDeviceName() {
  CAppSettings* app = AppSettings();
  return app ? app->m_strDisplayDevice : OdString(u"WinGDI.gs");
}
// The settings' model-space background, or 0 when there are no settings.
ODCOLORREF modelBackground() {
  CAppSettings* app = AppSettings();
  return app ? app->m_crModelBackground : 0;
}
// The settings' paper background, or 0xFFFFFF when there are no settings.
ODCOLORREF paperBackground() {
  CAppSettings* app = AppSettings();
  return app ? app->m_crPaperBackground : 0xFFFFFF;
}

// Half up: floor, plus one when the fraction is at least one half.
long roundHalfUp(double v) { return long(std::floor(v + 0.5)); }

// A busy wait cursor for the duration of a scope.
struct WaitCursor {
  // The override cursor is pushed on Qt's cursor stack and popped in the destructor, so nested
  // WaitCursor scopes balance.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Returns an empty pointer at once for an invalid id; otherwise the opened object goes through
// tryCast. Every caller tests the result before use.
template <class T>
OdSmartPtr<T> openAs(const OdDbObjectId& id, OdDb::OpenMode mode = OdDb::kForRead) {
  if (!id.isValid()) return {};
  return OdSmartPtr<T>::tryCast(id.openObject(mode));
}

}  // namespace

// InstallDocumentHooks runs first, so document-wide callbacks reach this view. The command maps
// tie menu ids to navigation, printing and render modes, and the update maps enable and check
// those commands.
CDwgViewer::CDwgViewer(QWidget* parent) : ZkView(parent) {
  InstallDocumentHooks();
  // The device paints every pixel: nothing is erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  MapCommand(32800, [this] { ZoomIn(); });
  MapCommand(32801, [this] { ZoomOut(); });
  MapCommand(32802, [this] { ZoomExtents(); });
  MapCommand(32798, [this] { StartWindowZoom(); });
  MapCommand(32799, [this] { StartPan(); });
  MapCommand(57607, [this] { OnFilePrint(true); });
  MapCommand(57608, [this] { OnFilePrint(false); });
  MapCommand(57609, [this] { OnFilePrintPreview(); });
  // Printing is offered only while a database is attached.
  for (unsigned id : {57607u, 57608u}) MapUpdate(id, [this](ZkCmdUI* ui) { ui->Enable(queryDatabase() != nullptr); });
  for (unsigned id : {32800u, 32801u, 32802u}) MapUpdate(id, [](ZkCmdUI* ui) { ui->Enable(true); });
  // Window zoom shows as checked while m_nMode is 6, and pan while it is 1.
  MapUpdate(32798, [this](ZkCmdUI* ui) { ui->Enable(true); ui->SetCheck(m_nMode == 6); });
  MapUpdate(32799, [this](ZkCmdUI* ui) { ui->Enable(true); ui->SetCheck(m_nMode == 1); });
  // Each pair ties a menu id to the render-mode number that OnRenderMode sets and the update
  // handler compares with queryRenderMode.
  const std::pair<unsigned, int> modes[] = {{32822, 0}, {32823, 1}, {32824, 2}, {32827, 5}, {32828, 6}};
  for (auto [id, mode] : modes) {
    // A plain copy of the mode, captured by value into both lambdas below.
    int m = mode;
    MapCommand(id, [this, m] { OnRenderMode(m); });
    MapUpdate(id, [this, m](ZkCmdUI* ui) {
      // Only the 3D device draws the other modes; the name is compared exactly.
      ui->Enable(displayDeviceName() == OdString(u"WinDirectX.gs"));
      OdGsView* v = View0();
      ui->SetCheck(v && int(v->queryRenderMode()) == m);
    });
  }
}

CDwgViewer::~CDwgViewer() {
  // A pick in progress ends; its loop finds the view gone.
  m_bPickCancelled = true;
  // ReleaseDevice drops the device and ends any printing before the view goes.
  ReleaseDevice();
  m_hWindowDC = nullptr;
  ShowStatusText(QString());
}

// Null when the document is not a CDwgDoc.
OdDbDatabase* CDwgViewer::DocDatabase() const {
  auto* d = qobject_cast<CDwgDoc*>(GetDocument());
  return d ? d->ViewDatabase() : nullptr;
}

void CDwgViewer::SetModelSpaceShown(bool shown) {
  if (auto* d = qobject_cast<CDwgDoc*>(GetDocument())) d->SetModelSpaceShown(shown);
}

// The hooks are static on CDwgDoc. Each one visits only those views of the given document that are
// CDwgViewer objects, and every constructed viewer sets the same hooks again.
void CDwgViewer::InstallDocumentHooks() {
  auto each = [](CDwgDoc& doc, const std::function<void(CDwgViewer&)>& f) {
    const auto views = doc.GetViews();
    for (ZkView* v : views)
      if (auto* dv = qobject_cast<CDwgViewer*>(v)) f(*dv);
  };
  CDwgDoc::s_releaseViewDevices = [each](CDwgDoc& doc) { each(doc, [](CDwgViewer& v) { v.ReleaseDevice(); }); };
  CDwgDoc::s_redrawViews = [each](CDwgDoc& doc) { each(doc, [](CDwgViewer& v) { v.RegenerateView(); }); };
  CDwgDoc::s_applyBackground = [each](CDwgDoc& doc, std::uint32_t) {
    each(doc, [](CDwgViewer& v) { v.ApplyBackgroundColor(); });
  };
}

// The device's first view, or null when there is no device or it has no views. Most navigation
// acts on this view only.
OdGsView* CDwgViewer::View0() const {
  if (!m_pDevice || m_pDevice->countViews() == 0) return nullptr;
  return m_pDevice->viewAtIndex(0).get();
}

// repaint paints at once, not later as update would, so callers see the new picture before they go
// on.
void CDwgViewer::Redraw() { repaint(); }

// --- set-up

void CDwgViewer::OnInitialUpdate() {
  // Any earlier strip is deleted first, so a second initial update does not stack two strips.
  WaitCursor wait;
  ZkView::OnInitialUpdate();
  QRect client = rect();
  delete m_wndLayoutTabs;
  m_wndLayoutTabs = new QTabBar(this);
  m_wndLayoutTabs->setObjectName(QStringLiteral("LayoutTabs"));
  m_wndLayoutTabs->setShape(QTabBar::RoundedSouth);
  m_wndLayoutTabs->setDrawBase(false);
  m_wndLayoutTabs->setExpanding(false);
  m_wndLayoutTabs->setTabsClosable(false);
  m_wndLayoutTabs->setMovable(false);
  m_wndLayoutTabs->setFocusPolicy(Qt::NoFocus);
  // The strip paints its whole width: the device may not draw beneath it (after zoom extents).
  m_wndLayoutTabs->setAutoFillBackground(true);
  // The strip covers the bottom kTabStripHeight rows, since QRect's bottom() is inclusive; on a
  // 600-pixel-high client with a 24-pixel strip it starts at y = 576.
  m_wndLayoutTabs->setGeometry(client.left(), client.bottom() + 1 - kTabStripHeight, client.width(), kTabStripHeight);
  m_wndLayoutTabs->show();
  connect(m_wndLayoutTabs, &QTabBar::currentChanged, this, [this](int i) { OnLayoutTabChanged(i); });
  // A click on the strip's current tab still switches when no tab matched the layout.
  connect(m_wndLayoutTabs, &QTabBar::tabBarClicked, this, [this](int i) {
    if (i >= 0) OnLayoutTabChanged(i);
  });
  m_hCursor = Qt::CrossCursor;
  setCursor(m_hCursor);

  // Any OdError while attaching or building the device shows message 363 and leaves the tabs
  // empty; without a device, paintEvent fills the view with the model background.
  try {
    attachDatabase(DocDatabase());
    enableGsModel(true);
    SetupDevice();
    OdDbDatabase* db = DocDatabase();
    if (db) {
      // Tab i shows the layout whose tab position is i; positions beyond the strip are
      // not listed (the position is read from the file).
      std::vector<OdString> names;
      // Stays -1 when no layout owns the active space block, and then no tab is selected.
      int current = -1;
      if (auto dict = openAs<OdDbDictionary>(db->queryLayoutDictionaryId())) {
        for (auto it = dict->createIterator(); !it->done(); it->next()) {
          auto layout = openAs<OdDbLayout>(it->objectId());
          if (!layout) continue;
          int p = layout->queryTabOrder();
          if (p < 0 || p >= kMaxTabs) continue;
          // The list grows to the highest tab position plus one. Gaps keep a default OdString and
          // still get a tab, so positions 0 and 2 give three tabs.
          if (names.size() < std::size_t(p) + 1) names.resize(std::size_t(p) + 1);
          names[std::size_t(p)] = layout->queryLayoutName();
          // The layout whose block record is the active space becomes the current tab.
          if (layout->queryBlockTableRecordId() == db->queryActiveSpaceBlockId()) current = p;
        }
      }
      {
        // With signals blocked, adding tabs cannot fire currentChanged and switch layouts halfway
        // through.
        QSignalBlocker block(m_wndLayoutTabs);
        for (std::size_t i = 0; i < names.size() && i < std::size_t(kMaxTabs); ++i)
          m_wndLayoutTabs->addTab(toQString(names[i]));
      }
      // m_nActiveTab is set before setCurrentIndex, which is not blocked. The currentChanged it
      // emits finds the tab already active, so OnLayoutTabChanged returns without switching.
      m_nActiveTab = current;
      m_wndLayoutTabs->setCurrentIndex(current);
    }
  } catch (const OdError&) {
    ZkMessageBoxId(363);
  }
  // The progress bar is hidden and the frame list refreshed even after a failure above.
  if (ZkFrameWnd* frame = DrawingHostFrame()) {
    frame->ShowProgress(false);
    frame->UpdateChildFrameList();
  }
  ShowStatusText(QString());
}

// Throws OdError when the module makes no device; every caller in this file catches it. The status
// text stays set until the first paint after setup clears it.
void CDwgViewer::SetupDevice() {
  ShowStatusTextId(360);
  // The next paint shows the regenerating status and then clears it.
  m_bRegenPending = true;
  m_hWindowDC = nullptr;
  QRect client = rect();
  OdRxModulePtr module = odrxDynamicLinker().loadModuleByName(displayDeviceName(), false);
  auto gs = OdSmartPtr<OdGsModule>::cast(module);
  OdGsDevicePtr device = gs->createScreenDevice();
  if (!device) throw OdError(eNullPtr, "the display module made no device");
  OdRxDictionaryPtr props = device->propertyDictionary();
  if (props) {
    // Only properties that the device already lists are stored; any others are skipped.
    auto put = [&](const char* name, OdRxObject* value) {
      if (props->containsKey(OdString(name))) props->storeAt(OdString(name), OdRxObjectPtr(value));
    };
    // The widget is passed as the window. The drawing surface starts out null, and paintEvent puts
    // in its painter for each redraw.
    put("WindowHWND", new OdRxVariantValue(static_cast<void*>(this)));
    put("WindowHDC", new OdRxVariantValue(static_cast<void*>(m_hWindowDC)));
    put("DoubleBufferEnabled", new OdRxVariantValue(true));
    put("EnableSoftwareHLR", new OdRxVariantValue(false));
    put("DiscardBackFaces", new OdRxVariantValue(true));
  }
  enableGsModel(true);
  OdGsLayoutHelperPtr helper = OdGsLayoutHelper::createForActiveLayout(device, this);
  m_pDevice = helper;
  OdDbDatabase* db = queryDatabase();
  m_bPaperSpace = db && !db->queryTileMode();
  // Model space uses the model background and its palette as they are.
  if (!m_bPaperSpace) {
    ODCOLORREF c = modelBackground();
    m_pDevice->changeBackgroundColor(c);
    m_pDevice->changePalette(paletteForBackground(c), 256);
    SetModelSpaceShown(true);
  } else {
    // In paper space, palette entry 0 becomes the paper colour, and the device background is
    // kPaperSurround, so the sheet and what lies around it differ.
    ODCOLORREF c = paperBackground();
    std::vector<ODCOLORREF> pal(paletteForBackground(c), paletteForBackground(c) + 256);
    pal[0] = c;
    m_pDevice->changePalette(pal.data(), 256);
    m_pDevice->changeBackgroundColor(kPaperSurround);
    setPaletteBackground(c);
    SetModelSpaceShown(false);
  }
  // In model space every view gets a border; in paper space the first view is skipped.
  DrawViewportBorders(!m_bPaperSpace, m_pDevice.get());
  // A resize event made up here sizes the device output to the client before the first draw.
  QResizeEvent re(client.size(), client.size());
  resizeEvent(&re);
  SetupPlotStyles();
  Redraw();
}

// release drops this view's reference to the layout helper; printing ends too when a printer is
// attached.
void CDwgViewer::ReleaseDevice() {
  ShowStatusTextId(237);
  if (m_pDevice) m_pDevice.release();
  if (m_pPrinter) m_pPrinter->EndPrinting();
}

void CDwgViewer::DrawViewportBorders(bool modelSpace, OdGsDevice* device) {
  // Borders are drawn only when the device has more than one view. They use palette entry 7 for
  // the model background and are one pixel wide.
  if (!device || device->countViews() <= 1) return;
  ODCOLORREF border = paletteForBackground(modelBackground())[7];
  for (int i = modelSpace ? 0 : 1; i < device->countViews(); ++i) {
    OdGsViewPtr v = device->viewAtIndex(i);
    v->showViewportBorder(true);
    v->changeViewportBorderProps(border, 1);
  }
}

void CDwgViewer::PlotStyleFlags(bool& forPlot, bool& forDisplay) const {
  odLayoutPlotStyleFlags(queryDatabase(), forPlot, forDisplay);
}

void CDwgViewer::SetupPlotStyles() {
  // The flags are read first, since m_plotStyles.Setup is given this view and runs after them.
  PlotStyleFlags(m_bPlotStylesForPlot, m_bPlotStylesForDisplay);
  m_plotStyles.Setup(*this);
}

int CDwgViewer::QueryPlotStyleType() const { return odPlotStyleTypeFor(queryDatabase(), isPlotGeneration()); }

// --- paint, size, layouts, colours

void CDwgViewer::paintEvent(QPaintEvent*) {
  // Events let through while a regeneration looks for Esc do not paint this view again.
  if (m_bInPaint) return;
  // Without a device, the whole client is filled with the model background.
  QPainter p(this);
  if (!m_pDevice) {
    p.fillRect(rect(), QColor(ODGETRED(modelBackground()), ODGETGREEN(modelBackground()), ODGETBLUE(modelBackground())));
    return;
  }
  // Read before drawing, because the flag is cleared only at the end of the paint.
  bool regen = m_bRegenPending;
  if (regen) ShowStatusTextId(236);
  OdGsDevicePtr under = m_pDevice->underlyingDevice();
  auto* qtDev = dynamic_cast<OdGsQtDevice*>(under.get());
  // A band drag in window-zoom or pick mode, with a band already started.
  bool dragging = m_bLeftDown && (m_nMode == 6 || m_nMode == 8) && m_ptBandA.x() >= 0;
  try {
    // The top-left corner is the smaller coordinate on each axis, because resizeEvent gives the
    // output rectangle bottom before top.
    if (dragging && qtDev && under->isValid() && !qtDev->image().isNull()) {
      // Only the band changed: the last picture is still good.
      OdGsDCRect r = under->queryOutputRect();
      p.drawImage(QPoint(int(std::min(r.m_min.x, r.m_max.x)), int(std::min(r.m_min.y, r.m_max.y))), qtDev->image());
    } else {
      // The painter is the device's drawing surface only while redrawViews runs. It is set back to
      // null afterwards, so the device keeps no pointer to a painter that is gone.
      m_hWindowDC = &p;
      OdRxDictionaryPtr props = m_pDevice->propertyDictionary();
      if (props && props->containsKey(u"WindowHDC")) props->storeAt(u"WindowHDC", OdRxObjectPtr(new OdRxVariantValue(static_cast<void*>(&p))));
      // m_bInPaint stops re-entrant paints while the regeneration lets events through. Both it and
      // the escape watch are reset below, after the try, even when an OdError ends the redraw.
      m_bInPaint = true;
      m_regenEscape.Begin();
      m_pDevice->redrawViews();
      if (props && props->containsKey(u"WindowHDC")) props->storeAt(u"WindowHDC", OdRxObjectPtr(new OdRxVariantValue(static_cast<void*>(nullptr))));
      m_hWindowDC = nullptr;
    }
  } catch (const OdError&) {
    m_hWindowDC = nullptr;
  }
  m_bInPaint = false;
  m_regenEscape.End();
  // A regeneration that stopped early shows what it drew and says why.
  if (OdGsModelPtr model = m_pDevice->queryGsModel()) {
    // takeStop reports why the last regeneration stopped. A bound stop and a cancel each write
    // their own message to the command history.
    const OdGiDisplayList::Stop stop = model->takeStop();
    if (stop == OdGiDisplayList::Stop::kBound) WriteCommandHistory(LoadResString(41470));
    if (stop == OdGiDisplayList::Stop::kCancelled) WriteCommandHistory(LoadResString(41471));
  }
  // The band is drawn with XOR, so drawing it again restores the picture. Each edge pixel is
  // filled only once, because a second pass would cancel it. From (10,10) to (20,12), the rows at
  // 10 and 12 are drawn, and the sides only at row 11.
  if (m_ptBandA.x() >= 0) {
    // The inverted outline of the band, one pixel wide.
    QPoint a = m_ptBandA, b = m_ptBandB;
    int x1 = std::min(a.x(), b.x()), x2 = std::max(a.x(), b.x()), y1 = std::min(a.y(), b.y()), y2 = std::max(a.y(), b.y());
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QColor white(255, 255, 255);
    p.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y1)), white);
    // A band one row high draws a single line; the sides need at least one row between the top and
    // the bottom.
    if (y2 > y1) p.fillRect(QRect(QPoint(x1, y2), QPoint(x2, y2)), white);
    if (y2 - y1 > 1) {
      p.fillRect(QRect(QPoint(x1, y1 + 1), QPoint(x1, y2 - 1)), white);
      if (x2 > x1) p.fillRect(QRect(QPoint(x2, y1 + 1), QPoint(x2, y2 - 1)), white);
    }
  }
  if (regen) ShowStatusText(QString());
  m_bRegenPending = false;
}

void CDwgViewer::resizeEvent(QResizeEvent* e) {
  // The strip is moved even with no device; a client with zero width or height is not passed to
  // the device.
  ZkView::resizeEvent(e);
  QRect client = rect();
  if (m_wndLayoutTabs)
    m_wndLayoutTabs->setGeometry(client.left(), client.bottom() + 1 - kTabStripHeight, client.width(), kTabStripHeight);
  if (!m_pDevice || client.width() == 0 || client.height() == 0) return;
  // The strip overlaps the bottom of the device output.
  m_pDevice->resizeOutput(OdGsDCRect(client.left(), client.right() + 1, client.bottom() + 1, client.top()));
}

// Always returns 0. Picking the tab that is already shown does nothing. The layout is switched by
// the tab's text.
int CDwgViewer::OnLayoutTabChanged(int tab) {
  if (tab == m_nActiveTab || !m_wndLayoutTabs) return 0;
  WaitCursor wait;
  OdDbDatabase* db = queryDatabase();
  try {
    if (!db) throw OdError(eNullPtr, "no database");
    db->switchCurrentLayout(toOdString(m_wndLayoutTabs->tabText(tab)));
  } catch (const OdError&) {
    // Nothing changed: the strip goes back to the tab that is shown.
    QSignalBlocker block(m_wndLayoutTabs);
    // Without an earlier active tab, the strip stays on the tab that was clicked.
    if (m_nActiveTab >= 0) m_wndLayoutTabs->setCurrentIndex(m_nActiveTab);
    return 0;
  }
  m_nActiveTab = tab;
  // A new layout needs a new device, since SetupDevice builds the helper for the active layout.
  ReleaseDevice();
  try {
    SetupDevice();
  } catch (const OdError&) {
    // With setup failed, the view has no device, and the next paint fills it with the background
    // colour.
    m_pDevice.release();
    update();
  }
  return 0;
}

// A model-layout helper gets its palette and background changed in place. Any other helper, which
// here means paper space, is rebuilt so that SetupDevice sets the paper colours. Errors are
// ignored, and the view is redrawn either way.
void CDwgViewer::ApplyBackgroundColor() {
  try {
    if (auto* model = dynamic_cast<OdGsModelLayoutHelper*>(m_pDevice.get())) {
      ODCOLORREF c = modelBackground();
      std::vector<ODCOLORREF> pal(paletteForBackground(c), paletteForBackground(c) + 256);
      pal[0] = c;
      model->changePalette(pal.data(), 256);
      m_bPaperSpace = false;
      model->changeBackgroundColor(c);
      setPaletteBackground(c);
    } else {
      ReleaseDevice();
      SetupDevice();
    }
  } catch (const OdError&) {
  }
  Redraw();
}

// Marks every view as invalid, and the first view again in the graphics model, so the next paint
// regenerates rather than reusing cached geometry.
void CDwgViewer::RegenerateView() {
  if (m_pDevice) {
    m_pDevice->invalidateAll();
    if (OdGsModelPtr model = m_pDevice->queryGsModel()) model->invalidateView(View0());
  }
  Redraw();
}

void CDwgViewer::OnActivateView(bool activate) {
  // On activation, the frame switches to the browse category.
  if (activate)
    if (ZkFrameWnd* frame = DrawingHostFrame()) frame->ActivateCategory(CDrawingHost::kBrowseCategory);
  ZkView::OnActivateView(activate);
}

void CDwgViewer::OnContextMenu(const QPoint& screenPoint) {
  // Replayed input opens no menu. Each item sends its id through OnCmdMsg, the same ids the
  // constructor maps.
  if (!m_bLiveInput) return;
  QMenu menu(this);
  auto add = [&](unsigned id, const char16_t* text) {
    QAction* a = menu.addAction(QString::fromUtf16(text));
    connect(a, &QAction::triggered, this, [this, id] { OnCmdMsg(id); });
  };
  add(32798, u"开窗显示(&W)");
  add(32799, u"平移视图(&P)");
  menu.addSeparator();
  add(32800, u"放大显示(&I)");
  add(32801, u"缩小显示(&O)");
  add(32802, u"全图显示(&E)");
  menu.exec(screenPoint);
}

void CDwgViewer::contextMenuEvent(QContextMenuEvent* e) {
  // The mouse's menu opens at the right button's release (after an orbit as well).
  if (e->reason() == QContextMenuEvent::Mouse) return;
  OnContextMenu(e->globalPos());
}

void CDwgViewer::keyPressEvent(QKeyEvent* e) {
  // During a pick, Esc only sets the flag; the pick loop's timer notices it and ends the loop.
  if (m_bPicking && e->key() == Qt::Key_Escape) {
    m_bPickCancelled = true;
    return;
  }
  // Typed characters go to the main frame's command line.
  ZkApplication* app = ZkGetApp();
  if (ZkFrameWnd* frame = app ? app->GetMainWnd() : nullptr)
    if (frame->ForwardKeyToCommandLine(e)) return;
  ZkView::keyPressEvent(e);
}

// --- navigation

void CDwgViewer::Forward(unsigned msg, unsigned flags, int x, int y, int delta) {
  // m_bLiveInput is false while ReplaySyncedInput runs, so forwarded steps carry whether they are
  // live or replayed.
  ISyncedView::Forward(this, m_bLiveInput, msg, flags, x, y, delta);
}

void CDwgViewer::EchoCommandName(unsigned stringId) {
  // Resource 355 has its %s replaced by the named command's string.
  WriteCommandHistory(LoadResString(355).replace(QLatin1String("%s"), LoadResString(stringId)));
}

void CDwgViewer::ZoomIn() {
  // Forwarded before the view check, so the command goes on even when this view has nothing to
  // zoom.
  Forward(32800, 0, 0, 0, 0);
  OdGsView* v = View0();
  if (!v) return;
  v->zoomByFactor(2.0);
  Redraw();
  EchoCommandName(324);
}

void CDwgViewer::ZoomOut() {
  Forward(32801, 0, 0, 0, 0);
  OdGsView* v = View0();
  if (!v) return;
  v->zoomByFactor(0.5);
  Redraw();
  EchoCommandName(325);
}

void CDwgViewer::StartWindowZoom() {
  Forward(32798, 0, 0, 0, 0);
  if (!m_pDevice) return;
  // Mode 6: the next left drag draws a band, and its release zooms to it.
  m_nMode = 6;
  m_hCursor = Qt::CrossCursor;
  setCursor(m_hCursor);
  EchoCommandName(323);
}

void CDwgViewer::StartPan() {
  Forward(32799, 0, 0, 0, 0);
  if (!m_pDevice) return;
  // Mode 1: a left drag pans.
  m_nMode = 1;
  m_hCursor = Qt::OpenHandCursor;
  setCursor(m_hCursor);
  EchoCommandName(327);
}

void CDwgViewer::ZoomExtents() {
  Forward(32802, 0, 0, 0, 0);
  if (!m_pDevice || !View0()) return;
  // The next paint shows the regenerating status.
  m_bRegenPending = true;
  QRect client = rect();
  // The output is shrunk by the strip's height, so the extents fit above the strip; the next
  // resize gives the device the full client again.
  m_pDevice->resizeOutput(
      OdGsDCRect(client.left(), client.right() + 1, client.bottom() + 1 - kTabStripHeight, client.top()));
  OdDbDatabase* db = queryDatabase();
  if (!m_bPaperSpace || !db) {
    // Model space, or no database, zooms the first view to its own extents.
    OdAbstractViewPE::zoomToExtents(View0());
  } else {
    OdDbObjectId vpId = db->queryActiveViewportId();
    // The active viewport is opened for write, because its view parameters are written back at the
    // end.
    OdDbObjectPtr vp = vpId.isValid() ? vpId.openObject(OdDb::kForWrite) : OdDbObjectPtr();
    OdGsViewPtr view = vp ? m_pDevice->queryGsView(vpId) : OdGsViewPtr();
    if (!view) view = m_pDevice->viewAtIndex(0);
    OdGeBoundBlock3d box;
    bool good = OdAbstractViewPE::computeViewExtents(view.get(), box);
    auto* dbvp = dynamic_cast<OdDbViewport*>(vp.get());
    // For viewport number 1, a box with no width or no height counts as no extents.
    if (good && dbvp && dbvp->queryNumber() == 1)
      good = box.maxPoint().x > box.minPoint().x && box.maxPoint().y > box.minPoint().y;
    const OdGeMatrix3d viewing = view->queryViewingMatrix();
    // Turns world extents into the view's eye frame through its viewing matrix.
    auto eyeBoxOf = [&](const OdGeExtents3d& world) {
      OdGeExtents3d e = world.transformed(viewing);
      OdGeBoundBlock3d b;
      b.set(e.minPoint(), e.maxPoint());
      return b;
    };
    // First fallback: the extents of the layout that owns the paper space block.
    if (!good) {
      auto paper = openAs<OdDbBlockTableRecord>(db->queryPaperSpaceId());
      auto layout = paper ? openAs<OdDbLayout>(paper->queryLayoutId()) : OdSmartPtr<OdDbLayout>();
      OdGeExtents3d ext;
      if (layout && layout->queryExtents(ext) == eOk) {
        box = eyeBoxOf(ext);
        good = !box.minPoint().isEqualTo(box.maxPoint(), 1e-10);
      }
    }
    // Last fallback: a sheet from the origin to 297 by 210 when the measurement value is 1, or to
    // 11 by 8.5 otherwise.
    if (!good) {
      OdGeExtents3d sheet;
      sheet.addPoint(OdGePoint3d(0, 0, 0));
      sheet.addPoint(db->queryMeasurement() == 1 ? OdGePoint3d(297, 210, 0) : OdGePoint3d(11, 8.5, 0));
      box = eyeBoxOf(sheet);
    }
    OdAbstractViewPE::zoomToExtents(view.get(), &box);
    // The zoomed view's parameters are copied into the viewport record, so the drawing keeps them.
    if (vp) OdAbstractViewPE::copyViewParameters(vp.get(), view.get());
  }
  Redraw();
  EchoCommandName(326);
}

void CDwgViewer::OnRenderMode(int mode) {
  OdGsView* v = View0();
  if (!v) return;
  // The picture is redrawn only when the view actually took the mode, so a mode the device refuses
  // leaves it as it was.
  if (int(v->queryRenderMode()) != mode) v->changeRenderMode(mode);
  if (int(v->queryRenderMode()) == mode) {
    ShowStatusTextId(236);
    Redraw();
    ShowStatusText(QString());
  }
}

void CDwgViewer::DollyByPixels(int dx, int dy) {
  OdGsView* v = View0();
  if (!v) return;
  // A pixel offset taken through the inverse of screen times projection becomes an eye-space
  // vector. The camera moves against it, so the drawing follows the pointer.
  OdGeMatrix3d toEye = (v->queryScreenMatrix() * v->queryProjectionMatrix()).inverse();
  v->moveCamera(toEye * OdGeVector3d(-dx, -dy, 0));
}

QRect CDwgViewer::QueryViewRectPixels(const OdGsView* view) const {
  if (!view) return {};
  double l, t, r, b;
  view->queryViewportPixels(l, t, r, b);
  // Each corner is rounded half up before the rectangle is built.
  return QRect(QPoint(int(roundHalfUp(l)), int(roundHalfUp(t))), QPoint(int(roundHalfUp(r)), int(roundHalfUp(b))));
}

void CDwgViewer::ZoomToWindow(int x1, int y1, int x2, int y2) {
  OdGsView* v = View0();
  // A band with no width or height is ignored.
  if (!v || x1 == x2 || y1 == y2) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  QRect r = QueryViewRectPixels(v);
  // QRect's right and bottom are one less than the corners it was made from.
  int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
  // Centres the band first, then zooms by the smaller ratio, so all of it stays in sight. A band
  // from (100,100) to (300,250) in a view about 800 by 600 moves by about (200,125) and zooms by
  // about 4.
  DollyByPixels((left + right) / 2 - (x1 + x2) / 2, (top + bottom) / 2 - (y1 + y2) / 2);
  double factor = std::min(double(right - left) / double(x2 - x1), double(bottom - top) / double(y2 - y1));
  // An infinite or non-positive factor is not applied.
  if (std::isfinite(factor) && factor > 0) v->zoomByFactor(factor);
}

OdGePoint3d CDwgViewer::ScreenToWorld(int x, int y) const {
  OdGsView* v = View0();
  if (!v) return {};
  OdGeMatrix3d screen = v->queryScreenMatrix();
  OdGePoint3d p(x, y, 0);
  // In perspective, the screen matrix's depth term is put in before the inverse is applied.
  if (v->testPerspective()) p.z = screen.entry[2][3];
  p = (screen * v->queryProjectionMatrix()).inverse() * p;
  // Depth is dropped in eye space, so the point lies on the view plane before it goes to world
  // coordinates.
  p.z = 0;
  return OdAbstractViewPE::queryEyeToWorldMatrix(v) * p;
}

// Moves the point along the view direction onto the viewport's UCS plane. It returns false,
// leaving the point unchanged, when there is no viewport record, the axes are degenerate, or the
// direction nearly lies in the plane. With the plane z = 0, direction (0,0,-1) and point (3,4,5),
// t = -5 / -1 = 5, which gives (3,4,0).
bool CDwgViewer::ProjectOntoUcsPlane(OdGePoint3d& point) const {
  OdGsView* v = View0();
  if (!v) return false;
  OdDbObjectId vpId = odgiIdOfKey(v->queryClientViewInfo().viewportObjectId);
  OdDbObjectPtr vp = vpId.isValid() ? vpId.openObject(OdDb::kForRead) : OdDbObjectPtr();
  if (!vp) return false;
  OdGePoint3d origin;
  OdGeVector3d xAxis, yAxis;
  OdDbAbstractViewportData::queryUcs(vp.get(), origin, xAxis, yAxis);
  OdGeVector3d n = xAxis.crossProduct(yAxis);
  OdGeVector3d dir = OdAbstractViewPE::readViewParameters(v).direction;
  double len = n.length();
  if (len < 1e-12 || dir.isZeroLength(1e-12)) return false;
  n = n / len;
  double denom = n.dotProduct(dir);
  if (std::fabs(denom) < 1e-10 * dir.length()) return false;
  double t = n.dotProduct(origin - point) / denom;
  point = point + dir * t;
  return true;
}

OdGePoint3d CDwgViewer::WorldToEyePoint(const OdGePoint3d& p) const {
  OdGsView* v = View0();
  // Without a view, the point comes back unchanged; otherwise its depth is dropped.
  if (!v) return p;
  // In the frame of the viewport record the view is printed through.
  OdDbDatabase* db = queryDatabase();
  OdDbObjectPtr record = db ? db->queryActiveViewportId().openObject() : OdDbObjectPtr();
  OdGePoint3d e = CDwgPrinter::PlotWindowFrame(record.get(), *v) * p;
  e.z = 0;
  return e;
}

void CDwgViewer::ShowClickCoordinates() {
  if (!View0()) return;
  OdGePoint3d p = ScreenToWorld(m_ptLast.x(), m_ptLast.y());
  OdDbDatabase* db = queryDatabase();
  // Only in model space (tile mode on) is the point moved onto the UCS plane.
  if (db && db->queryTileMode()) ProjectOntoUcsPlane(p);
  // Resource 123 is the format string, given x and then y.
  ShowCoordinateText(QString::asprintf(LoadResString(123).toUtf8().constData(), p.x, p.y));
}

void CDwgViewer::DrawRubberBand(QPoint a, QPoint b) {
  m_ptBandA = a;
  m_ptBandB = b;
  // Painted at once; while the drag lasts, paintEvent reuses the last image under the band.
  repaint();
}

// --- mouse

void CDwgViewer::OnLButtonDown(unsigned flags, QPoint point) {
  // Each handler forwards its input first, before any state changes.
  Forward(ZK_WM_LBUTTONDOWN, flags, point.x(), point.y(), 0);
  m_bLeftDown = true;
  // Offscreen runs have no pointer to grab.
  if (m_bLiveInput && QGuiApplication::platformName() != QLatin1String("offscreen")) grabMouse();
  // The press and last points both start at the click; drags measure from them.
  m_ptPress = m_ptLast = point;
  try {
    // A failure to show coordinates does not undo the press.
    ShowClickCoordinates();
  } catch (const OdError&) {
  }
}

void CDwgViewer::OnMouseMove(unsigned flags, QPoint point) {
  Forward(ZK_WM_MOUSEMOVE, flags, point.x(), point.y(), 0);
  // The cursor is set again on every move.
  setCursor(m_hCursor);
  if (!m_pDevice) return;
  if (m_bLeftDown) {
    // Each move pans only by the step since the last point, because the press point then moves up
    // to the current one.
    if (m_nMode == 1) {
      SetPanning(true);
      DollyByPixels(point.x() - m_ptPress.x(), point.y() - m_ptPress.y());
      m_ptPress = m_ptLast = point;
      update();
    } else if ((m_nMode == 6 || m_nMode == 8) && point != m_ptLast) {
      m_ptLast = point;
      DrawRubberBand(m_ptPress, point);
    }
  } else if (m_bMiddleDown) {
    SetPanning(true);
    DollyByPixels(point.x() - m_ptPress.x(), point.y() - m_ptPress.y());
    m_ptPress = m_ptLast = point;
    update();
  } else if (m_bRightDown) {
    // A right drag orbits the camera; 100 pixels of movement give 1.0 to orbitCamera.
    if (OdGsView* v = View0()) v->orbitCamera((m_ptPress.y() - point.y()) / 100.0, (m_ptPress.x() - point.x()) / 100.0);
    m_ptPress = m_ptLast = point;
    update();
  }
}

void CDwgViewer::OnLButtonUp(unsigned flags, QPoint point) {
  Forward(ZK_WM_LBUTTONUP, flags, point.x(), point.y(), 0);
  // A press point of (-1,-1) ends the release here, with nothing changed.
  if (m_ptPress == QPoint(-1, -1)) return;
  if (QWidget::mouseGrabber() == this) releaseMouse();
  // The band is cleared before the mode acts, so the redraw below shows no band.
  bool hadBand = m_ptBandA.x() >= 0;
  m_ptBandA = m_ptBandB = QPoint(-1, -1);
  if (m_bLeftDown && m_pDevice) {
    if (m_nMode == 1) {
      SetPanning(false);
      DollyByPixels(point.x() - m_ptPress.x(), point.y() - m_ptPress.y());
      Redraw();
    } else if (m_nMode == 6) {
      ZoomToWindow(m_ptPress.x(), m_ptPress.y(), point.x(), point.y());
      Redraw();
    } else if (m_nMode == 8) {
      // In pick mode, the release point becomes the second pick point, and m_bPicked lets the pick
      // loop end.
      m_ptLast = point;
      m_bPicked = true;
      Redraw();
    } else if (hadBand) {
      update();
    }
  } else if (hadBand) {
    update();
  }
  m_bLeftDown = false;
}

void CDwgViewer::OnMButtonDown(unsigned flags, QPoint point) {
  Forward(ZK_WM_MBUTTONDOWN, flags, point.x(), point.y(), 0);
  m_ptPress = m_ptLast = point;
  m_bMiddleDown = true;
}

void CDwgViewer::OnMButtonUp(unsigned flags, QPoint point) {
  Forward(ZK_WM_MBUTTONUP, flags, point.x(), point.y(), 0);
  m_bMiddleDown = false;
  // The pan rests: the whole picture again.
  if (SetPanning(false)) update();
}

bool CDwgViewer::SetPanning(bool on) {
  // Only the Qt device has a panning state. The result is true only when the state changed.
  auto* dev = dynamic_cast<OdGsQtDevice*>(m_pDevice ? m_pDevice->underlyingDevice().get() : nullptr);
  if (!dev || dev->isPanning() == on) return false;
  dev->setPanning(on);
  return true;
}

void CDwgViewer::OnRButtonDown(unsigned flags, QPoint point) {
  Forward(ZK_WM_RBUTTONDOWN, flags, point.x(), point.y(), 0);
  // A right press cancels a running pick, drops any left drag and its band, and starts orbit
  // tracking.
  if (m_bPicking) m_bPickCancelled = true;
  m_ptPress = m_ptLast = point;
  if (m_bLeftDown && QWidget::mouseGrabber() == this) releaseMouse();
  if (m_ptBandA.x() >= 0) {
    m_ptBandA = m_ptBandB = QPoint(-1, -1);
    update();
  }
  m_bLeftDown = false;
  m_bRightDown = true;
}

void CDwgViewer::OnRButtonUp(unsigned flags, QPoint point) {
  Forward(ZK_WM_RBUTTONUP, flags, point.x(), point.y(), 0);
  // Both drags end, the left one as well in case it was still set.
  m_bLeftDown = false;
  m_bRightDown = false;
}

void CDwgViewer::OnMouseWheel(unsigned flags, int delta, QPoint point) {
  Forward(ZK_WM_MOUSEWHEEL, flags, point.x(), point.y(), delta);
  OdGsView* v = View0();
  // Wheel input outside the client is ignored.
  if (!v || !rect().contains(point)) return;
  // About the centre of the view's pixel rectangle (a projected camera position has no
  // place on the screen in a perspective view).
  double l, t, r, b;
  v->queryViewportPixels(l, t, r, b);
  // The zoom is about the pointer: the pointer's point is moved to the centre, zoomed by 1/0.9 up
  // or 0.9 down, and moved back. Only the sign of delta counts.
  QPoint centre(int(roundHalfUp((l + r) / 2)), int(roundHalfUp((t + b) / 2)));
  QPoint d = point - centre;
  DollyByPixels(-d.x(), -d.y());
  v->zoomByFactor(delta > 0 ? 1.0 / 0.9 : 0.9);
  DollyByPixels(d.x(), d.y());
  Redraw();
}

void CDwgViewer::mousePressEvent(QMouseEvent* e) {
  QPoint pt = e->position().toPoint();
  unsigned f = ZkKeyFlags(e->buttons(), e->modifiers());
  try {
    if (e->button() == Qt::LeftButton) OnLButtonDown(f, pt);
    else if (e->button() == Qt::MiddleButton) OnMButtonDown(f, pt);
    else if (e->button() == Qt::RightButton) OnRButtonDown(f, pt);
  } catch (const OdError&) {
    // A failed handler releases the grab, so the mouse is not left captured.
    if (QWidget::mouseGrabber() == this) releaseMouse();
  }
  // Focus follows the click, so Esc and typed keys reach keyPressEvent.
  setFocus(Qt::MouseFocusReason);
  e->accept();
}

void CDwgViewer::mouseReleaseEvent(QMouseEvent* e) {
  QPoint pt = e->position().toPoint();
  unsigned f = ZkKeyFlags(e->buttons(), e->modifiers());
  try {
    if (e->button() == Qt::LeftButton) OnLButtonUp(f, pt);
    else if (e->button() == Qt::MiddleButton) OnMButtonUp(f, pt);
    else if (e->button() == Qt::RightButton) {
      OnRButtonUp(f, pt);
      // The context menu opens on the right release unless a pick is running.
      if (!m_bPicking) OnContextMenu(e->globalPosition().toPoint());
    }
  } catch (const OdError&) {
    if (QWidget::mouseGrabber() == this) releaseMouse();
  }
  e->accept();
}

void CDwgViewer::mouseMoveEvent(QMouseEvent* e) {
  try {
    OnMouseMove(ZkKeyFlags(e->buttons(), e->modifiers()), e->position().toPoint());
  } catch (const OdError&) {
  }
  e->accept();
}

void CDwgViewer::wheelEvent(QWheelEvent* e) {
  e->accept();
  // A step of 0 from m_wheelSteps means nothing to act on yet.
  const int step = m_wheelSteps.Take(e);
  if (step == 0) return;
  try {
    OnMouseWheel(ZkKeyFlags(e->buttons(), e->modifiers()), step, e->position().toPoint());
  } catch (const OdError&) {
  }
}

// --- synchronised replay

void CDwgViewer::ReplaySyncedInput(unsigned msg, unsigned flags, int x, int y, int delta) {
  // With m_bLiveInput false, the handlers grab no mouse and open no menu, and Forward passes the
  // input on as replayed. It is set back after any OdError.
  m_bLiveInput = false;
  try {
    QPoint pt(x, y);
    switch (msg) {
      case ZK_WM_MOUSEMOVE: OnMouseMove(flags, pt); break;
      case ZK_WM_LBUTTONDOWN: OnLButtonDown(flags, pt); break;
      case ZK_WM_LBUTTONUP: OnLButtonUp(flags, pt); break;
      case ZK_WM_RBUTTONDOWN: OnRButtonDown(flags, pt); break;
      case ZK_WM_RBUTTONUP: OnRButtonUp(flags, pt); break;
      case ZK_WM_MBUTTONDOWN: OnMButtonDown(flags, pt); break;
      case ZK_WM_MBUTTONUP: OnMButtonUp(flags, pt); break;
      case ZK_WM_MOUSEWHEEL: OnMouseWheel(flags, delta, pt); break;
      // The same command ids that the constructor maps.
      case 32798: StartWindowZoom(); break;
      case 32799: StartPan(); break;
      case 32800: ZoomIn(); break;
      case 32801: ZoomOut(); break;
      case 32802: ZoomExtents(); break;
      default: break;
    }
  } catch (const OdError&) {
  }
  m_bLiveInput = true;
}

// --- two-point pick

namespace {
// Ends a pick on Esc or a right press anywhere in the program, as the pick's own
// loop would see them.
class PickFilter : public QObject {
 public:
  // Keeps a reference to a flag owned by the pick, not to the view.
  explicit PickFilter(bool& cancel) : m_cancel(cancel) {}
  // Esc is consumed and goes no further. A right press is only flagged and still reaches its
  // widget, so OnRButtonDown also runs.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
      m_cancel = true;
      return true;
    }
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
      m_cancel = true;
    }
    return false;
  }

 private:
  bool& m_cancel;
};
}  // namespace

// Returns false at once if a pick is already running. Otherwise mode 8 is set, the current mode is
// saved, and the nested loop runs until a left release, a cancel, the view's deletion or a quit
// request.
bool CDwgViewer::PickDragPoints(OdGePoint3d& first, OdGePoint3d& second) {
  if (m_bPicking) return false;
  m_hCursor = Qt::CrossCursor;
  setCursor(m_hCursor);
  m_nSavedMode = m_nMode;
  m_nMode = 8;
  m_bPicked = false;
  m_bPickCancelled = false;
  m_bPicking = true;

  // Notices when the view is deleted during the nested loop.
  QPointer<CDwgViewer> self(this);
  bool cancelled = false;
  {
    // The document, its frame and the main window stay while the pick runs; closing any
    // of them is put off until it ends.
    std::vector<QObject*> busy{this};
    if (GetDocument()) busy.push_back(GetDocument());
    if (ZkChildFrame* f = GetParentFrame()) busy.push_back(f);
    if (ZkFrameWnd* mf = DrawingHostFrame()) busy.push_back(mf);
    // The guard's scope covers the loop, so deferred closes happen only after the pick.
    ZkBusyGuard guard(busy);
    // The filter has a flag of its own: it must not reach into a view that is gone.
    bool cancelledByFilter = false;
    PickFilter filter(cancelledByFilter);
    qApp->installEventFilter(&filter);
    QEventLoop loop;
    QTimer poll;
    // Waits for events; the timer notices the ends that arrive without one for the view.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (!self || self->m_bPicked || self->m_bPickCancelled || cancelledByFilter || ZkQuitRequested()) loop.quit();
    });
    // Checks every 20 ms.
    poll.start(20);
    loop.exec();
    qApp->removeEventFilter(&filter);
    // Cancelled unless the view still exists and a pick point was recorded, with no filter cancel
    // and no quit request.
    cancelled = !self || !self->m_bPicked || cancelledByFilter || ZkQuitRequested();
  }
  // A deleted view's members are not touched.
  if (!self) return false;
  m_bPicking = false;
  m_nMode = m_nSavedMode;
  // The pick ends any left drag, and the mouse grab with it.
  if (m_bLeftDown) {
    if (QWidget::mouseGrabber() == this) releaseMouse();
    m_bLeftDown = false;
  }
  if (m_ptBandA.x() >= 0) {
    m_ptBandA = m_ptBandB = QPoint(-1, -1);
    update();
  }
  if (cancelled) return false;
  OdDbDatabase* db = queryDatabase();
  // Tile mode on means model space, where pick points are put into the eye frame.
  bool model = db && db->queryTileMode();
  auto toPoint = [&](QPoint px) {
    OdGePoint3d p = ScreenToWorld(px.x(), px.y());
    ProjectOntoUcsPlane(p);
    if (model) p = WorldToEyePoint(p);
    return p;
  };
  // The press and release pixels both pass through ScreenToWorld, onto the UCS plane, and in model
  // space into the eye frame.
  first = toPoint(m_ptPress);
  second = toPoint(m_ptLast);
  return true;
}
