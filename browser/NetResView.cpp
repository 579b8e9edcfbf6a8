/*
 * Builds the network pane from a toolbar with a hand-drawn refresh icon and a web view that is
 * created late. showEvent and the dock's visibilityChanged both ask for creation through a queued
 * check. CreateBrowser runs once, guarded by m_bTried, and then loads the URL that HomeUrl builds
 * from the profile.
 */
#include "NetResView.h"

#include <QDockWidget>
#include <QPainter>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "Glyphs.h"
#include "ResStrings.h"
#include "WebExplorer.h"
#include "ZkApplication.h"
#include "ZkMessageBox.h"

namespace {
const char kDefaultServiceHost[] = "http://www.quorlan.com";

QIcon refreshIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor(30, 110, 40), 2));
  // Qt arc angles are in sixteenths of a degree, so the circle is left open between 340 and 60
  // degrees on the right side, where the arrowhead sits.
  p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 280 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 110, 40));
  p.drawPolygon(QPolygonF({QPointF(9, 0), QPointF(14, 3), QPointF(9, 6.5)}));
  return QIcon(pm);
}
}  // namespace

CNetResView::CNetResView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("networkResources"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_wndToolBar = new QToolBar(this);
  m_wndToolBar->setObjectName(QStringLiteral("netToolBar169"));
  m_wndToolBar->setIconSize(QSize(16, 16));
  m_wndToolBar->setMovable(false);
  m_wndToolBar->setFloatable(false);
  QAction* refresh = m_wndToolBar->addAction(refreshIcon(), QString());
  refresh->setObjectName(QStringLiteral("netRefresh135"));
  refresh->setToolTip(QString());
  connect(refresh, &QAction::triggered, this, &CNetResView::OnRefresh);
  layout->addWidget(m_wndToolBar);
  m_wndBrowser = new CWebExplorer(this);
  m_wndBrowser->setObjectName(QStringLiteral("DCWebExplorerCtrl"));
  layout->addWidget(m_wndBrowser, 1);
}

QUrl CNetResView::HomeUrl() {
  QString host = QString::fromLatin1(kDefaultServiceHost);
  // The profile value replaces the default when an application object exists.
  if (ZkApplication* app = ZkGetApp()) host = app->GetProfileString(QStringLiteral("Options"), QStringLiteral("ServiceHost"), host);
  while (host.endsWith(u'/')) host.chop(1);
  if (!host.contains(QLatin1String("://"))) host.prepend(QStringLiteral("http://"));
  return QUrl(host + LoadResString(280));
}

void CNetResView::CreateBrowser() {
  if (m_bTried) return;
  // It is set before the attempt, so a failed creation is reported once and never retried.
  m_bTried = true;
  if (!m_wndBrowser->Create()) {
    ZkMessageBoxId(41709, MB_OK);  // "Create WebExplorer Error!"
    return;
  }
  NavigateHome();
}

void CNetResView::NavigateHome() { m_wndBrowser->Navigate(HomeUrl()); }

void CNetResView::OnRefresh() { m_wndBrowser->Refresh(); }

void CNetResView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (m_bTried) return;
  // In a tab group the pane is shown with the group, though another tab may lie on top of
  // it; its dock says when its own tab comes forward.
  if (!m_pDock) {
    // Walks up the parents to the nearest dock. It is connected only when first found, since
    // m_pDock stays set afterwards.
    for (QWidget* w = parentWidget(); w && !m_pDock; w = w->parentWidget()) m_pDock = qobject_cast<QDockWidget*>(w);
    if (m_pDock)
      connect(m_pDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) CreateBrowserWhenSeen();
      });
  }
  // This also covers a pane shown without a dock, or with its tab already in front.
  CreateBrowserWhenSeen();
}

void CNetResView::CreateBrowserWhenSeen() {
  // Once the events of the moment are done (the frame's first show places the tabs), and
  // only if the pane is then on screen.
  QMetaObject::invokeMethod(this, [this] {
    // Rechecks m_bTried because several queued calls may be pending. A hidden pane or an empty
    // visible region means it is not on screen right now, so nothing is created.
    if (!m_bTried && isVisible() && !visibleRegion().isEmpty()) CreateBrowser();
  }, Qt::QueuedConnection);
}

void CNetResView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::Mid));
  // The same framing as the folder pane: one pixel outside the web view on every side.
  p.drawRect(m_wndBrowser->geometry().adjusted(-1, -1, 0, 0));
}
