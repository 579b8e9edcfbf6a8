/*
 * Implements dock panes with their own title row, and a manager that docks and tabs them and moves
 * them in and out of auto-hide. The pane's pin only emits autoHideToggled; DockManager decides
 * what happens. The manager tracks each pane's home area and creates one side toolbar per area on
 * demand, with one button per auto-hidden pane. Pressing that button floats the pane over the
 * matching edge of the central widget. At most one pane is slid out at a time, and an
 * application-wide event filter sends it back on a press anywhere else.
 */
#include "DockPanes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace zw {
namespace {

// Draws a 12x12 pin: upright for a pinned (docked) pane, sideways for an auto-hidden one; callers
// pass !autoHide.
QPixmap pinPixmap(bool pinned) {
  QPixmap pm(12, 12);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(50, 60, 90), 1.2));
  if (pinned) {
    p.drawRect(QRectF(4, 1.5, 4, 6));
    p.drawLine(QPointF(2, 7.5), QPointF(10, 7.5));
    p.drawLine(QPointF(6, 7.5), QPointF(6, 11));
  } else {
    p.drawRect(QRectF(1.5, 4, 6, 4));
    p.drawLine(QPointF(7.5, 2), QPointF(7.5, 10));
    p.drawLine(QPointF(7.5, 6), QPointF(11, 6));
  }
  return pm;
}

// Left and any other area, including NoDockWidgetArea, map to the left toolbar area.
Qt::ToolBarArea toolBarAreaFor(Qt::DockWidgetArea a) {
  switch (a) {
    case Qt::RightDockWidgetArea: return Qt::RightToolBarArea;
    case Qt::TopDockWidgetArea: return Qt::TopToolBarArea;
    case Qt::BottomDockWidgetArea: return Qt::BottomToolBarArea;
    default: return Qt::LeftToolBarArea;
  }
}

}  // namespace

DockPane::DockPane(const QString& title, int id, QWidget* parent) : QDockWidget(title, parent), m_id(id) {
  // Id 3 gives "pane3"; QMainWindow::saveState and restoreState identify dock widgets by object
  // name.
  setObjectName(QStringLiteral("pane%1").arg(id));
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  auto* bar = new QWidget(this);
  auto* l = new QHBoxLayout(bar);
  l->setContentsMargins(4, 2, 2, 2);
  l->setSpacing(4);
  m_iconLabel = new QLabel(bar);
  // Both labels let mouse presses through to the title row widget itself.
  m_iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  l->addWidget(m_iconLabel);
  auto* titleLabel = new QLabel(title, bar);
  titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(this, &QWidget::windowTitleChanged, titleLabel, &QLabel::setText);
  l->addWidget(titleLabel, 1);
  m_pin = new QToolButton(bar);
  m_pin->setAutoRaise(true);
  m_pin->setIcon(QIcon(pinPixmap(true)));
  m_pin->setObjectName(QStringLiteral("autoHidePin"));
  // The pin never changes the state itself; it asks for the opposite of the current one, and the
  // manager may refuse.
  connect(m_pin, &QToolButton::clicked, this, [this] { emit autoHideToggled(!m_autoHidden); });
  l->addWidget(m_pin);
  auto* close = new QToolButton(bar);
  close->setAutoRaise(true);
  close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close->setIconSize(QSize(10, 10));
  // Closing only hides the pane, so it can be shown again.
  connect(close, &QToolButton::clicked, this, &QWidget::hide);
  l->addWidget(close);
  setTitleBarWidget(bar);
}

void DockPane::setPaneIcon(const QPixmap& icon) {
  m_icon = icon;
  m_iconLabel->setPixmap(icon);
  setWindowIcon(QIcon(icon));
}

DockManager::DockManager(QMainWindow* frame) : QObject(frame), m_frame(frame) {
  // Installed on the application so presses in any window, floating panes included, reach
  // eventFilter.
  qApp->installEventFilter(this);
}

void DockManager::addPane(DockPane* pane, Qt::DockWidgetArea area) {
  // The home area tells later re-docking and sliding which edge the pane belongs to.
  pane->m_homeArea = area;
  m_frame->addDockWidget(area, pane);
  m_panes.append(pane);
  connect(pane, &DockPane::autoHideToggled, this, [this, pane](bool on) { setAutoHide(pane, on); });
  // Floating reports NoDockWidgetArea, which is ignored so that the last docked side is kept.
  connect(pane, &QDockWidget::dockLocationChanged, this, [pane](Qt::DockWidgetArea a) {
    if (a != Qt::NoDockWidgetArea) pane->m_homeArea = a;
  });
}

void DockManager::attachAsTab(DockPane* host, DockPane* pane) {
  // Tabifying alone does not select the new tab; show and raise make it the active one.
  m_frame->tabifyDockWidget(host, pane);
  pane->show();
  pane->raise();
}

// One bar per area, cached by int(area); Qt::RightDockWidgetArea (0x2) gives "autoHideBar2". Its
// toggle action is hidden, so the bar cannot be switched off from the toolbar list.
QToolBar* DockManager::ensureSideBar(Qt::DockWidgetArea area) {
  if (QToolBar* b = m_sideBars.value(area)) return b;
  auto* b = new QToolBar(m_frame);
  b->setObjectName(QStringLiteral("autoHideBar%1").arg(int(area)));
  b->setMovable(false);
  b->setFloatable(false);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->toggleViewAction()->setVisible(false);
  m_frame->addToolBar(toolBarAreaFor(area), b);
  m_sideBars.insert(area, b);
  return b;
}

void DockManager::setAutoHide(DockPane* pane, bool autoHide) {
  // Asking for the current state is a no-op.
  if (pane->m_autoHidden == autoHide) return;
  // A floating pane has no dock area, so its last home is used instead.
  const Qt::DockWidgetArea area = pane->isFloating() ? pane->m_homeArea : m_frame->dockWidgetArea(pane);
  // An area outside m_autoHideAreas refuses auto-hide, leaving both the state and the pin icon
  // unchanged.
  if (autoHide && !(m_autoHideAreas & area)) return;
  pane->m_autoHidden = autoHide;
  pane->m_pin->setIcon(QIcon(pinPixmap(!autoHide)));
  if (autoHide) {
    pane->m_homeArea = area;
    QToolBar* bar = ensureSideBar(area);
    auto* b = new QToolButton(bar);
    // The button copies the pane's title and icon as they are at this moment.
    b->setText(pane->windowTitle());
    b->setIcon(QIcon(pane->paneIcon()));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(b);
    bar->show();
    m_sideButtons.insert(pane, b);
    connect(b, &QToolButton::clicked, this, [this, pane] {
      // Pressing the side button toggles: it slides the pane back if it is out, otherwise slides
      // it out.
      if (m_slidOut == pane) slideIn(pane);
      else slideOut(pane);
    });
    pane->hide();
  } else {
    // Clearing the slid-out pointer keeps the filter and the button from acting on a pane that is
    // docked again.
    if (m_slidOut == pane) m_slidOut = nullptr;
    if (QToolButton* b = m_sideButtons.take(pane)) {
      QToolBar* bar = qobject_cast<QToolBar*>(b->parentWidget());
      b->deleteLater();
      // The button is deleted later and still counts, so a count of at most 1 means this was the
      // bar's last button.
      if (bar && bar->actions().size() <= 1) bar->hide();
    }
    // The pane leaves its floating slide-out form and is docked again at its home area.
    pane->setFloating(false);
    m_frame->addDockWidget(pane->m_homeArea, pane);
    pane->show();
  }
}

void DockManager::slideOut(DockPane* pane) {
  // Sliding a second pane out first sends the previous one back.
  if (m_slidOut && m_slidOut != pane) slideIn(m_slidOut);
  // the pane floats over the frame's edge, at its docked size
  const QRect client = m_frame->centralWidget() ? QRect(m_frame->centralWidget()->mapToGlobal(QPoint(0, 0)),
                                                        m_frame->centralWidget()->size())
                                                : m_frame->geometry();
  pane->setFloating(true);
  // The floated size is at least 200x120: a 150x300 pane homed left gets a 200-wide strip as tall
  // as the central widget.
  QSize size = pane->size().expandedTo(QSize(200, 120));
  QRect r;
  switch (pane->m_homeArea) {
    case Qt::RightDockWidgetArea: r = QRect(client.right() - size.width(), client.top(), size.width(), client.height()); break;
    case Qt::TopDockWidgetArea: r = QRect(client.left(), client.top(), client.width(), size.height()); break;
    case Qt::BottomDockWidgetArea: r = QRect(client.left(), client.bottom() - size.height(), client.width(), size.height()); break;
    default: r = QRect(client.left(), client.top(), size.width(), client.height()); break;
  }
  // A floating pane is a top-level window, so the rectangle is in global coordinates, which is why
  // the client area was mapped to global.
  pane->setGeometry(r);
  pane->show();
  pane->raise();
  pane->activateWindow();
  // m_slidOut is a QPointer, so it becomes null by itself if the pane is destroyed.
  m_slidOut = pane;
}

void DockManager::slideIn(DockPane* pane) {
  // Sliding back only hides the pane; it stays floating until auto-hide is turned off.
  pane->hide();
  if (m_slidOut == pane) m_slidOut = nullptr;
}

void DockManager::showPane(DockPane* pane, bool show, bool activate) {
  // An auto-hidden pane is shown by sliding it out rather than by docking it.
  if (pane->m_autoHidden) {
    if (show) slideOut(pane);
    else slideIn(pane);
    return;
  }
  pane->setVisible(show);
  if (show && activate) {
    pane->raise();
    if (pane->widget()) pane->widget()->setFocus();
  }
}

// For an auto-hidden pane this is true only while it is slid out.
bool DockManager::isPaneVisible(const DockPane* pane) const { return pane->isVisible(); }

bool DockManager::eventFilter(QObject* o, QEvent* e) {
  // a click outside a slid-out pane sends it back
  if (m_slidOut && e->type() == QEvent::MouseButtonPress) {
    auto* w = qobject_cast<QWidget*>(o);
    // Presses on the slid-out pane or on anything inside it are ignored.
    if (w && w != m_slidOut && !m_slidOut->isAncestorOf(w)) {
      bool onSideButton = false;
      // Presses on a side button are left to that button's own toggle, so the filter and the click
      // do not act twice.
      for (QToolButton* b : m_sideButtons)
        if (b == w) onSideButton = true;
      if (!onSideButton) {
        DockPane* p = m_slidOut;
        // Deferred to the next event loop turn so the press is delivered first; the check inside
        // drops the request if another pane has since slid out.
        QTimer::singleShot(0, this, [this, p] {
          if (p && m_slidOut == p) slideIn(p);
        });
      }
    }
  }
  // The filter never consumes an event.
  return QObject::eventFilter(o, e);
}

}  // namespace zw
