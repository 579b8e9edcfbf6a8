/*
 * Builds a ribbon from the shared frame layout in a 780-pixel window and checks its structure and
 * behaviour. The tests cover categories and panels, the custom layer combo slot, the quick access
 * bar, menu buttons, keytip navigation by call and by key event, minimising, the application menu,
 * and panel collapsing at narrow widths. Built is the fixture each test constructs: its Target
 * accepts every command but one and logs what runs. The binder between them sets enabled states
 * once, after building.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "FrameLayout.h"
#include "Ribbon.h"
#include "test_app.h"

namespace {

// Every command handled except those in `unhandled`.
class Target : public zw::CommandTarget {
 public:
  // 57648 is the one id reported unhandled, so the binder disables whatever is bound to it.
  QSet<int> unhandled{57648};
  QList<int> ran;
  bool queryCommand(int id, zw::CommandUiState&) override { return !unhandled.contains(id); }
  bool runCommand(int id) override {
    ran << id;
    return true;
  }
};

// Members are built in declaration order: the guard creates the application before the window
// exists, and target precedes binder, which keeps a pointer to it.
struct Built {
  AppGuard guard;
  Target target;
  zw::CommandBinder binder{&target};
  QWidget window;
  zw::RibbonBar* ribbon;
  QComboBox* layers = nullptr;
  zw::LayoutContext ctx;
  Built() {
    testApp();
    ribbon = new zw::RibbonBar(&window);
    ctx.binder = &binder;
    ctx.string = [](int id) { return QStringLiteral("S%1").arg(id); };
    // The labels the tests check come from this switch; every other id falls back to "S" plus the
    // number, so 286 gives "S286".
    ctx.string = [](int id) {
      switch (id) {
        case 274: return QStringLiteral("主页(&H)");
        case 319: return QStringLiteral("浏览(&V)");
        case 276: return QStringLiteral("粘贴\nV");
        case 329: return QStringLiteral("设置图形背景颜色");
        case 313: return QStringLiteral("全屏");
        default: return QStringLiteral("S%1").arg(id);
      }
    };
    ctx.image = [](int strip, int index) { return zres::stripImage(strip, index); };
    // Submenus are built from the same layout with this fixture's context, which is why the lambda
    // captures this.
    ctx.menu = [this](int id, QWidget* parent) -> QMenu* {
      const zw::MenuDef* d = zres::frameLayout().menu(id);
      return d ? zw::buildMenu(*d, parent, ctx) : nullptr;
    };
    // The callback supplies the widget for the layout's custom item; keeping the pointer lets
    // tests find the layer combo among panel elements.
    zw::buildRibbon(ribbon, zres::frameLayout().ribbon, ctx, [this](const zw::LayoutItem&) {
      layers = new QComboBox;
      return layers;
    });
    window.resize(780, 200);
    ribbon->resize(780, 160);
    window.show();
    // Enabled states are applied only now, after every element has been bound.
    binder.update();
  }
  // Text of a button element, or empty for any other widget such as the combo.
  QString text(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    return QString();
  }
};

TEST(Ribbon, CategoriesPanelsAndTheLayerSlot) {
  Built b;
  ASSERT_EQ(b.ribbon->categoryCount(), 2);
  // Category names keep the raw label, '&' included.
  EXPECT_EQ(b.ribbon->category(0)->name(), QStringLiteral("主页(&H)"));
  EXPECT_EQ(b.ribbon->category(1)->name(), QStringLiteral("浏览(&V)"));
  EXPECT_EQ(b.ribbon->category(0)->panels().size(), 5);
  EXPECT_EQ(b.ribbon->category(1)->panels().size(), 3);
  // the layer list sits between the background button and full screen, 350 wide
  const QList<QWidget*> tools = b.ribbon->category(1)->panels()[0]->elements();
  ASSERT_EQ(tools.size(), 4);
  EXPECT_EQ(b.text(tools[1]), QStringLiteral("设置图形背景颜色"));
  EXPECT_EQ(tools[2], b.layers);
  EXPECT_EQ(b.layers->width(), 350);
  EXPECT_EQ(b.text(tools[3]), QStringLiteral("全屏"));
  // check boxes for the status bar and the bulletin bar
  EXPECT_EQ(b.ribbon->elementsFor(59393).size(), 1);
  EXPECT_TRUE(qobject_cast<QCheckBox*>(b.ribbon->elementsFor(221).value(0)));
}

TEST(Ribbon, QuickAccessToolbarInOrderAndRunsCommands) {
  Built b;
  EXPECT_EQ(b.ribbon->quickAccessCommands(), (QList<int>{57601, 57604, 57605, 57609}));
  ASSERT_EQ(b.ribbon->quickAccessButtons().size(), 4);
  for (QToolButton* q : b.ribbon->quickAccessButtons()) EXPECT_FALSE(q->icon().isNull());
  // Clicking the fourth button runs 57609 and nothing else.
  b.ribbon->quickAccessButtons()[3]->click();
  EXPECT_EQ(b.target.ran, QList<int>{57609});
}

TEST(Ribbon, WindowButtonMenuHoldsOnlyTheDisabledNewWindow) {
  Built b;
  // value(0) yields null when nothing is bound to 131, which the next assertion catches.
  auto* window = qobject_cast<QToolButton*>(b.ribbon->elementsFor(131).value(0));
  ASSERT_TRUE(window && window->menu());
  EXPECT_EQ(window->popupMode(), QToolButton::MenuButtonPopup);
  const QList<QAction*> acts = window->menu()->actions();
  ASSERT_EQ(acts.size(), 1);
  // The single action carries 57648 in its data, the id Target leaves unhandled, so the binder has
  // disabled it.
  EXPECT_EQ(acts[0]->data().toInt(), 57648);
  EXPECT_FALSE(acts[0]->isEnabled());
}

TEST(Ribbon, ThemeMenuOpensRightAlignedWithFourStyles) {
  Built b;
  QToolButton* skins = nullptr;
  // The right-aligned property marks the button; if several carried it, the last one found would
  // be kept.
  for (QToolButton* t : b.ribbon->findChildren<QToolButton*>())
    if (t->property("zwMenuRightAligned").toBool()) skins = t;
  ASSERT_NE(skins, nullptr);
  EXPECT_EQ(skins->text(), QStringLiteral("S286"));
  // The popup menu is reached through a dynamic property rather than through QToolButton::menu().
  auto* menu = qobject_cast<QMenu*>(skins->property("zwMenu").value<QObject*>());
  ASSERT_NE(menu, nullptr);
  QList<int> ids;
  for (QAction* a : menu->actions()) ids << a->data().toInt();
  EXPECT_EQ(ids, (QList<int>{215, 216, 217, 218}));
  skins->click();
  ASSERT_TRUE(menu->isVisible());
  const QPoint rightEdge = skins->mapToGlobal(QPoint(skins->width(), skins->height()));
  // QRect::right() is one less than the outer edge, so +1 gives the menu's right edge, which must
  // be within 2 pixels of the button's bottom-right corner in global coordinates.
  EXPECT_NEAR(menu->geometry().right() + 1, rightEdge.x(), 2);
  // Closes the popup so it does not stay open past the test.
  menu->hide();
}

TEST(Ribbon, KeytipsGoDownIntoACategoryAndRun) {
  Built b;
  b.ribbon->showKeytips();
  const QStringList top = b.ribbon->visibleKeytips();
  // All eight keys must be shown at the top level; a missing one is streamed into the failure
  // message.
  for (const char* k : {"F", "H", "V", "1", "2", "3", "4", "O"}) EXPECT_TRUE(top.contains(QString::fromLatin1(k))) << k;
  // Matching ignores case: "v" selects keytip V and moves to category 1, while keytip mode stays
  // on.
  EXPECT_TRUE(b.ribbon->pressKeytip(QStringLiteral("v")));
  EXPECT_EQ(b.ribbon->activeCategory(), b.ribbon->category(1));
  EXPECT_TRUE(b.ribbon->keytipsShown());
  b.ribbon->hideKeytips();
  // Hiding and showing again restarts at the top level, where H is found.
  b.ribbon->showKeytips();
  b.ribbon->pressKeytip(QStringLiteral("H"));
  EXPECT_EQ(b.ribbon->activeCategory(), b.ribbon->category(0));
  EXPECT_TRUE(b.ribbon->visibleKeytips().contains(QStringLiteral("V")));  // "粘贴\nV"
  b.ribbon->pressKeytip(QStringLiteral("V"));
  // Pressing a command's keytip runs it once and ends keytip mode.
  EXPECT_EQ(b.target.ran, QList<int>{32787});
  EXPECT_FALSE(b.ribbon->keytipsShown());
}

TEST(Ribbon, AltAloneShowsKeytipsAndEscapeGoesBackUp) {
  Built b;
  // Events are sent straight to the ribbon, so no focus or window activation is needed.
  auto key = [&](QEvent::Type type, int k, const QString& text = QString()) {
    QKeyEvent e(type, k, Qt::NoModifier, text);
    QApplication::sendEvent(b.ribbon, &e);
  };
  key(QEvent::KeyPress, Qt::Key_Alt);
  // Only the release of an Alt that was pressed on its own turns keytips on.
  key(QEvent::KeyRelease, Qt::Key_Alt);
  ASSERT_TRUE(b.ribbon->keytipsShown());
  key(QEvent::KeyPress, Qt::Key_V, QStringLiteral("v"));
  EXPECT_EQ(b.ribbon->activeCategory(), b.ribbon->category(1));
  // The first Escape steps back from the category to the top level instead of closing.
  key(QEvent::KeyPress, Qt::Key_Escape);
  EXPECT_TRUE(b.ribbon->visibleKeytips().contains(QStringLiteral("H")));  // back at the top level
  key(QEvent::KeyPress, Qt::Key_Escape);
  EXPECT_FALSE(b.ribbon->keytipsShown());
  // Alt used with another key is a shortcut, not a keytip request
  key(QEvent::KeyPress, Qt::Key_Alt);
  key(QEvent::KeyPress, Qt::Key_F, QStringLiteral("f"));
  key(QEvent::KeyRelease, Qt::Key_Alt);
  EXPECT_FALSE(b.ribbon->keytipsShown());
}

TEST(Ribbon, MinimiseHidesPanelsAndATabClickPopsThemOut) {
  Built b;
  EXPECT_TRUE(b.ribbon->isPanelAreaShown());
  b.ribbon->setMinimized(true);
  EXPECT_FALSE(b.ribbon->isPanelAreaShown());
  auto* tabs = b.ribbon->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  // Emitting the tab bar's click signal on a minimised ribbon shows the panel area for that tab.
  emit tabs->tabBarClicked(1);
  EXPECT_TRUE(b.ribbon->isPanelAreaShown());
  b.ribbon->commandFired();  // running a command folds them again
  EXPECT_FALSE(b.ribbon->isPanelAreaShown());
  b.ribbon->setMinimized(false);
  EXPECT_TRUE(b.ribbon->isPanelAreaShown());
}

TEST(Ribbon, ApplicationMenuRecentFilesAndPrintSubItems) {
  Built b;
  zw::RibbonAppMenu* m = b.ribbon->applicationMenu();
  // Two paths give two recent buttons, indexed in the order they were passed.
  m->setRecentFiles({QStringLiteral("/d/a.dwg"), QStringLiteral("/d/b.png")});
  int chosen = -1;
  QObject::connect(m, &zw::RibbonAppMenu::recentFileChosen, [&](int i) { chosen = i; });
  ASSERT_EQ(m->recentButtons().size(), 2);
  // The signal carries the button's index, 1 for the second.
  m->recentButtons()[1]->click();
  EXPECT_EQ(chosen, 1);
  // print has a panel of its sub-items: a label and three commands
  QToolButton* print = qobject_cast<QToolButton*>(b.ribbon->elementsFor(57607).value(0));
  ASSERT_NE(print, nullptr);
  ASSERT_NE(m->subPanel(print), nullptr);
  EXPECT_EQ(m->subPanel(print)->findChildren<QToolButton*>().size(), 3);
  // The print element's keytip is kept as a dynamic property.
  EXPECT_EQ(print->property("zwKeytip").toString(), QStringLiteral("P"));
}

}  // namespace

TEST(Ribbon, NarrowWindowsCollapsePanelsInsteadOfCuttingLabels) {
  Built b;
  zw::RibbonCategory* browse = b.ribbon->category(1);
  b.ribbon->setActiveCategory(browse);
  // Labels count as whole when every visible text-under-icon tool button in a visible panel is at
  // least as wide as its text's advance; other button styles and hidden panels are not checked.
  auto labelsWhole = [&] {
    for (zw::RibbonPanel* p : browse->panels()) {
      if (!p->isVisible()) continue;
      for (QWidget* w : p->elements())
        if (auto* t = qobject_cast<QToolButton*>(w); t && t->isVisible() && t->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
          if (t->width() < t->fontMetrics().horizontalAdvance(t->text())) return false;
    }
    return true;
  };
  int collapsedAt[3] = {};
  // Widths shrink step by step, so collapsed panels accumulate.
  const int widths[3] = {1400, 1024, 640};
  for (int i = 0; i < 3; ++i) {
    b.window.resize(widths[i], 200);
    b.ribbon->resize(widths[i], 160);
    // Events are flushed before relayoutPanels so the new size has arrived, and again after it so
    // the resulting geometry is in place before measuring.
    QApplication::processEvents();
    browse->relayoutPanels();
    QApplication::processEvents();
    EXPECT_TRUE(labelsWhole()) << widths[i];
    // Each bool from isPanelCollapsed adds 0 or 1, counting the collapsed panels at this width.
    for (int k = 0; k < browse->panels().size(); ++k) collapsedAt[i] += browse->isPanelCollapsed(k);
  }
  EXPECT_EQ(collapsedAt[0], 0);
  EXPECT_GE(collapsedAt[2], 1);
  // Narrowing the window never expands a panel that had already collapsed.
  EXPECT_GE(collapsedAt[2], collapsedAt[1]);
  // The wide layer list gave up width before any panel collapsed.
  ASSERT_NE(b.layers, nullptr);
  EXPECT_LT(b.layers->width(), 350);
  // A collapsed panel pops out under its button and comes back.
  const int last = int(browse->panels().size()) - 1;
  // After the loop the ribbon is 640 wide, and the last panel must be among those collapsed there.
  ASSERT_TRUE(browse->isPanelCollapsed(last));
  browse->collapseButton(last)->click();
  EXPECT_TRUE(browse->panels()[last]->isVisible());
  // Hiding the popup window gives the panel back to its category and leaves it collapsed.
  browse->panels()[last]->window()->hide();
  EXPECT_EQ(browse->panels()[last]->parentWidget(), browse);
  EXPECT_TRUE(browse->isPanelCollapsed(last));
}
