/*
 * Implements the behaviour the image views share, on top of the framework's view. Commands and Qt
 * mouse events are turned into the On... and Zoom handlers. Most handlers first forward the input
 * to synchronised views, then fit the placement if needed, change it and repaint; replayed input
 * runs the same handlers with m_bLiveInput false. Painting draws only the exposed part of the
 * picture, taking a halved level from a cache keyed by the picture's cache key when the drawing is
 * half size or smaller. Subclasses supply the picture, its size, the loaded flag and any tab strip
 * height.
 */
#include "ImageViewBase.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include "ImagePages.h"
#include "ImageSaveAs.h"
#include "ResStrings.h"
#include "StatusFunctions.h"
#include "ZkApplication.h"
#include "ZkDocument.h"
#include "ZkFrameWnd.h"

namespace {

ZkFrameWnd* mainFrame() {
  ZkApplication* app = ZkGetApp();
  return app ? app->GetMainWnd() : nullptr;
}

// The ribbon category brought forward for image views: "浏览".
constexpr int kBrowseCategory = 1;

}  // namespace

CImageViewBase::CImageViewBase(QWidget* parent) : ZkView(parent) {
  // Painting fills the margins itself: no erase, no flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // With mouse tracking, moves arrive with no button pressed too; OnMouseMove ignores them unless
  // the left button is down.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  setCursor(Qt::OpenHandCursor);
  MapCommand(32800, [this] { ZoomIn(); });
  MapCommand(32801, [this] { ZoomOut(); });
  MapCommand(32802, [this] { ZoomToFit(); });
  MapCommand(32813, [this] { ZoomActualSize(); });
  // Panning with the left button is always on.
  MapCommand(32799, [] {});
  // Always enabled and checked, so menus show panning as on.
  MapUpdate(32799, [](ZkCmdUI* ui) {
    ui->Enable(true);
    ui->SetCheck(1);
  });
}

CImageViewBase::~CImageViewBase() = default;

void CImageViewBase::OnActivateView(bool activate) {
  if (activate)
    if (ZkFrameWnd* f = mainFrame()) f->ActivateCategory(kBrowseCategory);
  ZkView::OnActivateView(activate);
}

void CImageViewBase::ShowOpeningStatus() {
  const QString title = GetDocument() ? GetDocument()->GetTitle() : QString();
  ShowStatusText(LoadResString(346).replace(QLatin1String("%s"), title));
}

void CImageViewBase::NotifyFrameList() {
  if (ZkFrameWnd* f = mainFrame()) f->UpdateChildFrameList();
}

QSize CImageViewBase::PlacementArea() const {
  // The height never goes negative when the view is shorter than the strip.
  return QSize(width(), std::max(0, height() - StripHeight()));
}

void CImageViewBase::Forward(unsigned msg, unsigned flags, int x, int y, int delta) {
  ISyncedView::Forward(this, m_bLiveInput, msg, flags, x, y, delta);
}

void CImageViewBase::EnsureFitted() {
  // A placement fitted once, even to size 0, is left alone; a zero drawn size cannot mark the
  // unfitted state.
  if (m_placement.IsFitted()) return;
  const QSize area = PlacementArea();
  m_placement.Fit(m_nImageWidth, m_nImageHeight, area.width(), area.height());
}

void CImageViewBase::Redraw() { repaint(); }

void CImageViewBase::WriteZoomResult(unsigned nameId) {
  QString line = LoadResString(352);
  line.replace(QLatin1String("%s"), LoadResString(nameId));
  // Each %d is replaced in turn, width then height; indexOf runs again because the first
  // replacement changed the string.
  line.replace(line.indexOf(QLatin1String("%d")), 2, QString::number(m_placement.m_nDrawWidth));
  line.replace(line.indexOf(QLatin1String("%d")), 2, QString::number(m_placement.m_nDrawHeight));
  WriteCommandHistory(line);
}

void CImageViewBase::ZoomIn() {
  Forward(32800, 0, 0, 0, 0);
  EnsureFitted();
  // A refused step is not treated specially: the view still redraws and reports the unchanged
  // size.
  m_placement.ZoomIn(m_nImageWidth, m_nImageHeight);
  Redraw();
  WriteZoomResult(324);
}

void CImageViewBase::ZoomOut() {
  Forward(32801, 0, 0, 0, 0);
  EnsureFitted();
  m_placement.ZoomOut();
  Redraw();
  WriteZoomResult(325);
}

void CImageViewBase::ZoomToFit() {
  Forward(32802, 0, 0, 0, 0);
  const QSize area = PlacementArea();
  // Unlike the zoom steps, fit and actual size place from scratch, with no EnsureFitted.
  m_placement.Fit(m_nImageWidth, m_nImageHeight, area.width(), area.height());
  Redraw();
  WriteZoomResult(326);
}

void CImageViewBase::ZoomActualSize() {
  Forward(32813, 0, 0, 0, 0);
  const QSize area = PlacementArea();
  m_placement.ActualSize(m_nImageWidth, m_nImageHeight, area.width(), area.height());
  Redraw();
  WriteZoomResult(345);
}

void CImageViewBase::WheelZoom(unsigned, int delta, QPoint) {
  // Forwarded as the zoom command ids, so synchronised views replay a command step rather than a
  // wheel event.
  Forward(delta > 0 ? 32800 : 32801, 0, 0, 0, 0);
  EnsureFitted();
  m_placement.WheelZoom(delta, m_nImageWidth, m_nImageHeight);
  Redraw();
}

void CImageViewBase::OnLButtonDown(unsigned flags, QPoint point) {
  Forward(ZK_WM_LBUTTONDOWN, flags, point.x(), point.y(), 0);
  m_bLeftButtonDown = true;
  // Only live input grabs the mouse, and the grab is skipped on the offscreen platform.
  if (m_bLiveInput && QGuiApplication::platformName() != QLatin1String("offscreen")) grabMouse();
  m_ptDragStart = m_ptDragLast = point;
  // The format string receives the point as two doubles.
  ShowCoordinateText(QString::asprintf(LoadResString(123).toUtf8().constData(), double(point.x()), double(point.y())));
}

void CImageViewBase::OnMouseMove(unsigned flags, QPoint point) {
  if ((flags & ZK_MK_LBUTTON) && m_bLeftButtonDown) {
    EnsureFitted();
    // The offsets move by the change since the last event, and the start follows the pointer, so
    // each move pans by its own step.
    m_placement.Pan(point.x() - m_ptDragStart.x(), point.y() - m_ptDragStart.y());
    m_ptDragStart = m_ptDragLast = point;
    Redraw();
  }
}

void CImageViewBase::OnLButtonUp(unsigned flags, QPoint point) {
  Forward(ZK_WM_LBUTTONUP, flags, point.x(), point.y(), 0);
  // No press has been seen since the view was created.
  if (m_ptDragStart == QPoint(-1, -1)) return;
  if (QWidget::mouseGrabber() == this) releaseMouse();
  // A release at the last move point changes nothing and writes no line; a release elsewhere pans
  // the rest of the way and writes its result line.
  if (point != m_ptDragStart) {
    if (m_bLeftButtonDown) {
      EnsureFitted();
      m_placement.Pan(point.x() - m_ptDragStart.x(), point.y() - m_ptDragStart.y());
    }
    Redraw();
    WriteZoomResult(327);
  }
}

void CImageViewBase::OnRButtonUp(unsigned, QPoint) { m_bLeftButtonDown = false; }

void CImageViewBase::OnContextMenu(const QPoint& screenPoint) {
  if (!m_bLiveInput) return;
  QMenu menu(this);
  auto add = [&](unsigned id, const char16_t* text) {
    QAction* a = menu.addAction(QString::fromUtf16(text));
    // The view's own state: the pan item carries its check mark.
    ZkCmdUI ui(id);
    // Only an item whose update handler set a check becomes checkable.
    if (OnUpdateCmdMsg(&ui) && ui.m_bCheckSet) {
      a->setCheckable(true);
      a->setChecked(ui.m_nCheck != 0);
    }
    connect(a, &QAction::triggered, this, [this, id] {
      // Sent through the main frame when there is one; otherwise the view handles the command
      // itself.
      if (ZkFrameWnd* f = mainFrame()) f->SendCommand(id);
      else OnCmdMsg(id);
    });
  };
  add(32799, u"平移显示(&P)");
  add(32800, u"放大显示(&I)");
  add(32801, u"缩小显示(&O)");
  menu.addSeparator();
  add(32813, u"原图大小(&R)");
  add(32802, u"全图显示(&A)");
  menu.exec(screenPoint);
}

bool CImageViewBase::SaveImageAs(const QString& mimeType, const QString& path) {
  const QImage* picture = CurrentPicture();
  // With no picture an empty image is passed, so WriteImage gives its empty-picture reason.
  return imagesave::WriteImageOrReport(picture ? *picture : QImage(), mimeType, path);
}

// ---------------------------------------------------------------- painting

void CImageViewBase::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const QRect client = rect();
  // Before the load has run, or without a document, only white is drawn.
  const QImage* picture = m_bLoaded && GetDocument() ? CurrentPicture() : nullptr;
  if (m_bLoaded) EnsureFitted();
  const CImagePlacement& pl = m_placement;
  // In the empty case the exposed area is filled white and, once loaded, the not-decodable text is
  // centred above any tab strip.
  if (!picture || picture->isNull() || pl.m_nDrawWidth <= 0 || pl.m_nDrawHeight <= 0) {
    p.fillRect(e->rect(), Qt::white);
    if (m_bLoaded) {
      p.setPen(QColor(96, 96, 96));
      p.drawText(QRect(QPoint(0, 0), PlacementArea()), Qt::AlignCenter | Qt::TextWordWrap, LoadResString(41600));
    }
    return;
  }
  const QRect target(pl.m_nOffsetX, pl.m_nOffsetY, pl.m_nDrawWidth, pl.m_nDrawHeight);
  // Margins white, only where the picture is not.
  for (const QRect& r : QRegion(e->rect()).subtracted(QRegion(target))) p.fillRect(r, Qt::white);
  const QRect visible = target & e->rect() & client;
  if (visible.isEmpty()) return;
  // Reductions by half or more draw from a smaller level of the picture.
  int level = 0;
  // For example, drawing a 4000-pixel-wide picture at 900 gives a scale of 0.225, which doubles to
  // 0.45 and then 0.9, so the level is 2: the 1000-wide quarter. Counting stops where a further
  // halving would reach zero pixels.
  for (double scale = std::min(double(pl.m_nDrawWidth) / picture->width(), double(pl.m_nDrawHeight) / picture->height());
       scale <= 0.5 && (picture->width() >> (level + 1)) > 0 && (picture->height() >> (level + 1)) > 0; scale *= 2)
    ++level;
  const QImage& source = Level(*picture, level);
  // Scale only the visible part: its source rectangle in picture pixels.
  const double sx = double(source.width()) / pl.m_nDrawWidth;
  const double sy = double(source.height()) / pl.m_nDrawHeight;
  const QRectF part((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy, visible.width() * sx,
                    visible.height() * sy);
  // A reduced level is drawn smoothly too: every one of its rows then counts.
  const bool smooth = level > 0 || (m_nImageWidth <= kSmoothLimit && m_nImageHeight <= kSmoothLimit);
  p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  // A picture with alpha is composited onto white, not onto what was painted before.
  if (picture->hasAlphaChannel()) p.fillRect(visible, Qt::white);
  p.drawImage(QRectF(visible), source, part);
}

const QImage& CImageViewBase::Level(const QImage& picture, int level) {
  // A different picture, told apart by its cache key, restarts the cache with the picture itself
  // as level 0.
  if (m_levels.empty() || m_nLevelsKey != picture.cacheKey()) {
    m_levels.assign(1, picture);
    m_nLevelsKey = picture.cacheKey();
  }
  // Missing levels are built in order, each halving the one before; for example, level 2 of 4000 x
  // 3000 makes 2000 x 1500 and then 1000 x 750.
  while (int(m_levels.size()) <= level) {
    QImage half = CImagePages::HalfSize(m_levels.back());
    m_levels.push_back(std::move(half));
  }
  return m_levels[std::size_t(level)];
}

// ---------------------------------------------------------------- Qt events

void CImageViewBase::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OnLButtonDown(ZkKeyFlags(e->buttons(), e->modifiers()), e->position().toPoint());
  // Any button takes focus so that keys reach the view; only the left button reaches
  // OnLButtonDown.
  setFocus(Qt::MouseFocusReason);
  e->accept();
}

void CImageViewBase::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  const unsigned f = ZkKeyFlags(e->buttons(), e->modifiers());
  if (e->button() == Qt::LeftButton) {
    OnLButtonUp(f, pt);
  } else if (e->button() == Qt::RightButton) {
    OnRButtonUp(f, pt);
    // The right button's menu opens here at the release, after OnRButtonUp.
    OnContextMenu(e->globalPosition().toPoint());
  }
  e->accept();
}

void CImageViewBase::mouseMoveEvent(QMouseEvent* e) {
  OnMouseMove(ZkKeyFlags(e->buttons(), e->modifiers()), e->position().toPoint());
  e->accept();
}

void CImageViewBase::wheelEvent(QWheelEvent* e) {
  e->accept();
  // Only a nonzero step from m_wheelSteps zooms.
  const int step = m_wheelSteps.Take(e);
  if (step != 0) WheelZoom(ZkKeyFlags(e->buttons(), e->modifiers()), step, e->position().toPoint());
}

void CImageViewBase::contextMenuEvent(QContextMenuEvent* e) {
  // The mouse's menu opens at the right button's release.
  if (e->reason() == QContextMenuEvent::Mouse) return;
  OnContextMenu(e->globalPos());
}

void CImageViewBase::resizeEvent(QResizeEvent* e) {
  ZkView::resizeEvent(e);
  const QSize area = PlacementArea();
  // Refits only while the first fit is untouched; before any fit, RefitFirst does nothing.
  m_placement.RefitFirst(m_nImageWidth, m_nImageHeight, area.width(), area.height());
}

void CImageViewBase::keyPressEvent(QKeyEvent* e) {
  // Keys that the main frame forwards to its command line stop here; all others go to the base
  // view.
  if (ZkFrameWnd* f = mainFrame())
    if (f->ForwardKeyToCommandLine(e)) return;
  ZkView::keyPressEvent(e);
}
