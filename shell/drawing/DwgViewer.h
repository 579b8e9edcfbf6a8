#pragma once
// The drawing view: the kit's display device on the view's own widget, bound to
// the database's current layout, with a strip of layout tabs under it; zoom, pan,
// orbit, render modes and point picking. The view is also the kit's drawing
// context for its document's database.
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>

#include "OdGiContextForDbDatabase.h"
#include "ISyncedView.h"
#include "OdGsLayoutHelper.h"
#include "PlotStyleSetup.h"
#include "RegenEscape.h"
#include "ZkView.h"

class QTabBar;
class QPainter;
class QPrinter;
class CDwgPrinter;

class CDwgViewer : public ZkView, public OdGiContextForDbDatabase, public ISyncedView {
  Q_OBJECT
 public:
  explicit CDwgViewer(QWidget* parent = nullptr);
  ~CDwgViewer() override;

  // The framework owns the view: kit references do not count.
  void addRef() override {}
  void release() override {}
  int plotStyleType() const override { return QueryPlotStyleType(); }
  // Esc pressed during a long regeneration stops it.
  bool regenAbort() const override { return m_regenEscape.Pressed(); }

  // Lets drawing documents reach their views (device release, redraw, background).
  static void InstallDocumentHooks();

  void OnInitialUpdate() override;
  void OnActivateView(bool activate) override;
  void SetupDevice();
  void ReleaseDevice();
  void DrawViewportBorders(bool modelSpace, OdGsDevice* device);
  void SetupPlotStyles();
  int QueryPlotStyleType() const;
  void ApplyBackgroundColor();
  void RegenerateView();
  int OnLayoutTabChanged(int tab);
  void OnContextMenu(const QPoint& screenPoint);

  // Printing and print preview of the current layout (57607 print, 57608 without the
  // dialog, 57609 preview). The overrides: true from OnPreparePrinting goes on printing.
  bool OnPreparePrinting(QPrinter& printer);
  // false: the job ends (nothing to plot, or a kit error inside the page).
  bool OnPrint(QPrinter& printer, QPainter& painter, bool preview);
  void OnEndPrinting();
  void OnFilePrint(bool withDialog);
  void OnFilePrintPreview();

  // Navigation.
  void ZoomIn();
  void ZoomOut();
  void ZoomExtents();
  void StartWindowZoom();
  void StartPan();
  void OnRenderMode(int mode);
  void DollyByPixels(int dx, int dy);
  void ZoomToWindow(int x1, int y1, int x2, int y2);
  QRect QueryViewRectPixels(const OdGsView* view) const;
  OdGePoint3d ScreenToWorld(int x, int y) const;
  bool ProjectOntoUcsPlane(OdGePoint3d& point) const;
  OdGePoint3d WorldToEyePoint(const OdGePoint3d& p) const;
  void ShowClickCoordinates();
  // Lets the user drag a rectangle; false on Esc, a right press, a quit or when the view
  // goes meanwhile. Closing the document or the main window waits until the pick ends.
  bool PickDragPoints(OdGePoint3d& first, OdGePoint3d& second);
  void ReplaySyncedInput(unsigned msg, unsigned flags, int x, int y, int delta) override;
  void EchoCommandName(unsigned stringId);

  // Mouse handlers, in client pixels (live and replayed input).
  void OnLButtonDown(unsigned flags, QPoint point);
  void OnLButtonUp(unsigned flags, QPoint point);
  void OnMouseMove(unsigned flags, QPoint point);
  void OnMButtonDown(unsigned flags, QPoint point);
  void OnMButtonUp(unsigned flags, QPoint point);
  void OnRButtonDown(unsigned flags, QPoint point);
  void OnRButtonUp(unsigned flags, QPoint point);
  void OnMouseWheel(unsigned flags, int delta, QPoint point);

  OdGsLayoutHelper* Device() const { return m_pDevice.get(); }
  QTabBar* LayoutTabs() const { return m_wndLayoutTabs; }
  int ActiveTab() const { return m_nActiveTab; }
  bool IsPaperSpace() const { return m_bPaperSpace; }
  int Mode() const { return m_nMode; }

  // Members (see the class comment).
  bool m_bPaperSpace = false;
  int m_nMode = 6;
  int m_nSavedMode = 6;
  bool m_bRegenPending = true;
  bool m_bLeftDown = false;
  Qt::CursorShape m_hCursor = Qt::ArrowCursor;
  QPoint m_ptPress{-1, -1}, m_ptLast{-1, -1};
  bool m_bPicked = false;
  QPainter* m_hWindowDC = nullptr;  // the painter of the paint in progress
  QTabBar* m_wndLayoutTabs = nullptr;
  int m_nActiveTab = 0;
  bool m_bLiveInput = true;
  bool m_bMiddleDown = false, m_bRightDown = false;
  OdGsLayoutHelperPtr m_pDevice;
  std::unique_ptr<CDwgPrinter> m_pPrinter;  // holds the print device of a job in progress
  bool m_bPlotStylesForPlot = false, m_bPlotStylesForDisplay = false;

  static constexpr int kTabStripHeight = 23;
  static constexpr int kMaxTabs = 20;
  static constexpr ODCOLORREF kPaperSurround = 0xADAEAD;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  OdDbDatabase* DocDatabase() const;
  void SetModelSpaceShown(bool shown);
  void Redraw();
  void Forward(unsigned msg, unsigned flags, int x, int y, int delta);
  OdGsView* View0() const;
  void DrawRubberBand(QPoint a, QPoint b);
  void PlotStyleFlags(bool& forPlot, bool& forDisplay) const;

  QPoint m_ptBandA{-1, -1}, m_ptBandB{-1, -1};  // the band shown now (none when A is (-1, -1))
  ZkWheelSteps m_wheelSteps;
  CPlotStyleLoader m_plotStyles;
  bool m_bPrintMessageShown = false;  // one message per job
  bool m_bPicking = false;
  bool m_bPickCancelled = false;
  mutable CRegenEscape m_regenEscape;
  bool m_bInPaint = false;
  // Pans in progress shift the last picture (the device draws the strips coming in view);
  // true when that changed.
  bool SetPanning(bool on);
};
