/*
 * Keeps document windows as tabs in one or more groups laid out by a single QSplitter, all side by
 * side or all stacked. TabGroup is a QTabWidget that adds a colour strip per tab, a corner menu
 * listing its documents, and close buttons limited by the settings. TabGroupArea keeps its groups
 * in m_groups in the same order as the splitter and always keeps at least one. An event filter on
 * tab bars and windows, together with currentChanged, decides the active group, which receives
 * newly added windows. Destroying a window or emptying a group triggers takeWindow and
 * removeEmptyGroups.
 */
#include "TabGroups.h"

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zw {
namespace {

// A tab row that draws a colour strip under each tab when automatic colours are on.
class ColourTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;
  bool autoColors = true;

 protected:
  void paintEvent(QPaintEvent* e) override {
    QTabBar::paintEvent(e);
    if (!autoColors) return;
    QPainter p(this);
    // Colours repeat every seven tabs through i % 7, so tab 8 (index 7) reuses the first colour;
    // each strip is 3 px high and inset 2 px on both sides.
    static const QColor kColours[] = {{90, 140, 210}, {110, 180, 90}, {230, 160, 60}, {180, 110, 190},
                                      {90, 180, 180}, {210, 100, 100}, {160, 160, 80}};
    for (int i = 0; i < count(); ++i) {
      const QRect r = tabRect(i);
      p.fillRect(QRect(r.left() + 2, r.bottom() - 2, r.width() - 4, 3), kColours[i % 7]);
    }
  }
};

}  // namespace

TabGroup::TabGroup(QWidget* parent) : QTabWidget(parent) {
  setTabBar(new ColourTabBar(this));
  setDocumentMode(true);
  // With closeOnActiveTab only the current tab shows its close button, so each tab change must
  // re-evaluate visibility.
  connect(this, &QTabWidget::currentChanged, this, [this] { refreshCloseButtons(); });
  auto* menuButton = new QToolButton(this);
  menuButton->setAutoRaise(true);
  menuButton->setArrowType(Qt::DownArrow);
  menuButton->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(menuButton);
  menuButton->setMenu(menu);
  // The menu is rebuilt each time it opens so it lists the tabs as they are now; each action
  // captures the widget rather than the index, so it still selects the right window if tabs were
  // reordered in the meantime.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    menu->clear();
    for (int i = 0; i < count(); ++i) {
      QAction* a = menu->addAction(tabText(i));
      a->setCheckable(true);
      a->setChecked(i == currentIndex());
      QWidget* w = widget(i);
      connect(a, &QAction::triggered, this, [this, w] { setCurrentWidget(w); });
    }
  });
  setCornerWidget(menuButton, Qt::TopRightCorner);
}

void TabGroup::applySettings(const TabGroupSettings& s) {
  m_settings = s;
  setMovable(s.tabsMovable);
  // Every tab gets close buttons; refreshCloseButtons then hides them per setting.
  setTabsClosable(true);
  static_cast<ColourTabBar*>(tabBar())->autoColors = s.autoColors;
  if (QWidget* c = cornerWidget(Qt::TopRightCorner)) c->setVisible(s.documentMenu);
  if (!s.documentIcons)
    for (int i = 0; i < count(); ++i) setTabIcon(i, QIcon());
  refreshCloseButtons();
}

void TabGroup::refreshCloseButtons() {
  for (int i = 0; i < count(); ++i) {
    // Both sides are checked because the style decides which side holds the close button.
    for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
      if (QWidget* b = tabBar()->tabButton(i, side))
        b->setVisible(!m_settings.closeOnActiveTab || i == currentIndex());
  }
}

QList<QWidget*> TabGroup::windows() const {
  QList<QWidget*> out;
  for (int i = 0; i < count(); ++i) out.append(widget(i));
  return out;
}

TabGroupArea::TabGroupArea(QWidget* parent) : QWidget(parent) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  m_splitter = new QSplitter(Qt::Horizontal, this);
  m_splitter->setChildrenCollapsible(false);
  l->addWidget(m_splitter);
  // The area starts with one group, which activeGroup relies on.
  m_activeGroup = newGroup(0);
}

TabGroupArea::~TabGroupArea() {
  // windows die with the groups below; they must not call back into a half-gone area
  for (QWidget* w : windows()) disconnect(w, nullptr, this, nullptr);
  for (TabGroup* g : m_groups) disconnect(g, nullptr, this, nullptr);
}

void TabGroupArea::watchGroup(TabGroup* g) {
  g->tabBar()->installEventFilter(this);
  // A group that has just lost its last tab reports a change too; it must not become the active
  // group.
  connect(g, &QTabWidget::currentChanged, this, [this, g](int) {
    if (g->count() > 0) {
      m_activeGroup = g;
      emit activeWindowChanged(activeWindow());
    }
  });
  connect(g, &QTabWidget::tabCloseRequested, this, [this, g](int index) {
    QWidget* w = g->widget(index);
    if (!w) return;
    // A set closeRequested hook takes over completely; otherwise the window is deleted only if it
    // accepted close().
    if (closeRequested) closeRequested(w);
    else if (w->close()) w->deleteLater();
  });
}

TabGroup* TabGroupArea::newGroup(int at) {
  auto* g = new TabGroup(m_splitter);
  g->applySettings(m_settings);
  g->tabBar()->setVisible(m_enabled);
  m_splitter->insertWidget(at, g);
  // Inserting at the same index as the splitter keeps m_groups in visual order.
  m_groups.insert(at, g);
  watchGroup(g);
  return g;
}

void TabGroupArea::setSettings(const TabGroupSettings& s) {
  m_settings = s;
  for (TabGroup* g : m_groups) g->applySettings(s);
}

void TabGroupArea::setTabGroupsEnabled(bool enabled) {
  m_enabled = enabled;
  if (!enabled) {
    // without groups the windows share one area, the active one in front
    QWidget* active = activeWindow();
    mergeAllIntoFirst();
    if (active) activateWindow(active);
  }
  for (TabGroup* g : m_groups) g->tabBar()->setVisible(enabled);
}

void TabGroupArea::addWindow(QWidget* w, const QString& title) {
  TabGroup* g = activeGroup();
  const int i = g->addTab(w, title);
  if (!m_settings.documentIcons) g->setTabIcon(i, QIcon());
  w->installEventFilter(this);
  // Destroying the window drops its tab, removes a group that became empty, and emits
  // windowRemoved.
  connect(w, &QObject::destroyed, this, [this, w] { takeWindow(w); });
  g->setCurrentIndex(i);
  m_activeGroup = g;
  emit activeWindowChanged(w);
}

void TabGroupArea::removeWindow(QWidget* w) {
  if (!groupOf(w)) return;
  w->removeEventFilter(this);
  // Disconnecting first stops the destroyed hook from running takeWindow a second time later.
  disconnect(w, nullptr, this, nullptr);
  takeWindow(w);
  // out of the group's page stack, so a group that goes empty does not take it along
  w->hide();
  w->setParent(this);
}

TabGroup* TabGroupArea::groupOf(const QWidget* w) const {
  for (TabGroup* g : m_groups)
    if (g->indexOf(const_cast<QWidget*>(w)) >= 0) return g;
  return nullptr;
}

QList<QWidget*> TabGroupArea::windows() const {
  QList<QWidget*> out;
  for (TabGroup* g : m_groups) out += g->windows();
  return out;
}

TabGroup* TabGroupArea::activeGroup() const {
  // Falls back to the first group once the remembered one is deleted or dropped; m_groups is never
  // empty.
  if (m_activeGroup && m_groups.contains(m_activeGroup.data())) return m_activeGroup;
  return m_groups.first();
}

// Null when the active group has no tabs.
QWidget* TabGroupArea::activeWindow() const { return activeGroup()->currentWidget(); }

void TabGroupArea::activateWindow(QWidget* w) {
  TabGroup* g = groupOf(w);
  if (!g) return;
  m_activeGroup = g;
  g->setCurrentWidget(w);
  emit activeWindowChanged(w);
}

void TabGroupArea::setWindowTitleOf(QWidget* w, const QString& title) {
  if (TabGroup* g = groupOf(w)) g->setTabText(g->indexOf(w), title);
}

Qt::Orientation TabGroupArea::splitOrientation() const { return m_splitter->orientation(); }

bool TabGroupArea::moveActiveToNewGroup(bool vertical) {
  TabGroup* from = activeGroup();
  QWidget* w = from->currentWidget();
  // The source group must keep at least one tab, and splitting is refused while groups are
  // disabled.
  if (!w || from->count() < 2 || !m_enabled) return false;
  // A vertical split line puts the groups side by side, which is a horizontal splitter.
  const Qt::Orientation o = vertical ? Qt::Horizontal : Qt::Vertical;
  // all groups share one orientation
  if (m_groups.size() > 1 && o != m_splitter->orientation()) return false;
  m_splitter->setOrientation(o);
  const QString title = from->tabText(from->indexOf(w));
  from->removeTab(from->indexOf(w));
  TabGroup* to = newGroup(int(m_groups.indexOf(from)) + 1);
  to->setCurrentIndex(to->addTab(w, title));
  QList<int> sizes;
  // Equal weights give equal shares, e.g. three groups each get a third of the width.
  for (int i = 0; i < m_groups.size(); ++i) sizes << 1000;
  m_splitter->setSizes(sizes);
  m_activeGroup = to;
  emit activeWindowChanged(w);
  return true;
}

void TabGroupArea::moveGroup(TabGroup* from, TabGroup* to) {
  if (!from || !to || from == to) return;
  QWidget* current = from->currentWidget();
  // Always taking tab 0 keeps the tabs in their original order in the target.
  while (from->count() > 0) {
    QWidget* w = from->widget(0);
    const QString title = from->tabText(0);
    from->removeTab(0);
    to->addTab(w, title);
  }
  if (current) to->setCurrentWidget(current);
  if (m_activeGroup == from) m_activeGroup = to;
  removeEmptyGroups();
  emit activeWindowChanged(activeWindow());
}

void TabGroupArea::mergeAllIntoFirst() {
  while (m_groups.size() > 1) moveGroup(m_groups[1], m_groups[0]);
}

void TabGroupArea::removeEmptyGroups() {
  // Walking backwards keeps removeAt from shifting unvisited indices; the size check keeps the
  // last group even when it is empty.
  for (int i = int(m_groups.size()) - 1; i >= 0 && m_groups.size() > 1; --i) {
    TabGroup* g = m_groups[i];
    if (g->count() > 0) continue;
    m_groups.removeAt(i);
    g->hide();
    g->deleteLater();
    // Unparenting removes the group from the splitter at once rather than waiting for the deferred
    // delete.
    g->setParent(nullptr);
  }
}

void TabGroupArea::takeWindow(QWidget* w) {
  // QTabWidget drops a destroyed page by itself; only empty groups remain to tidy
  for (TabGroup* g : m_groups) {
    const int i = g->indexOf(w);
    if (i >= 0) g->removeTab(i);
  }
  removeEmptyGroups();
  emit windowRemoved(w);
  emit activeWindowChanged(activeWindow());
}

bool TabGroupArea::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
    for (TabGroup* g : m_groups) {
      if (o != g->tabBar()) continue;
      const auto* me = static_cast<QMouseEvent*>(e);
      const int index = g->tabBar()->tabAt(me->position().toPoint());
      // A changingActiveTab hook that returns true vetoes the switch, and consuming the press
      // stops the tab bar from changing tabs.
      if (index >= 0 && index != g->currentIndex() && changingActiveTab && changingActiveTab(g, index)) return true;
      m_activeGroup = g;
      emit activeWindowChanged(activeWindow());
    }
  }
  // FocusIn arrives from the windows filtered in addWindow; for a tab bar, groupOf finds no group,
  // so only windows reach this branch.
  if (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseButtonPress) {
    if (auto* w = qobject_cast<QWidget*>(o)) {
      if (TabGroup* g = groupOf(w); g && g != m_activeGroup) {
        m_activeGroup = g;
        emit activeWindowChanged(activeWindow());
      }
    }
  }
  return QWidget::eventFilter(o, e);
}

}  // namespace zw
