/*
 * Checks the dock and full screen helpers on a real shown main window. Window builds three panes
 * owned by the frame: two left panes tabbed together and one bottom pane. DockManager shows, hides
 * and auto-hides them; auto-hiding puts the pane behind a side-bar button. FullScreenManager hides
 * tool bars and panes on entry and, on leaving, restores which were visible and which tab was in
 * front.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMainWindow>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include "DockPanes.h"
#include "FullScreen.h"
#include "test_app.h"

namespace {

struct Window {
  // Declared first, so it is constructed before the widgets below and destroyed after them.
  AppGuard guard;
  QMainWindow frame;
  zw::DockManager* docks = new zw::DockManager(&frame);
  zw::DockPane* local = new zw::DockPane(QStringLiteral("本机图纸资源"), 134, &frame);
  zw::DockPane* net = new zw::DockPane(QStringLiteral("看图在线服务"), 133, &frame);
  zw::DockPane* cmd = new zw::DockPane(QStringLiteral("命令窗口"), 149, &frame);
  Window() {
    frame.setCentralWidget(new QWidget);
    for (auto* p : {local, net, cmd}) p->setWidget(new QWidget);
    docks->addPane(local, Qt::LeftDockWidgetArea);
    docks->addPane(net, Qt::LeftDockWidgetArea);
    docks->addPane(cmd, Qt::BottomDockWidgetArea);
    // Tabbing needs both panes already added to the same area.
    docks->attachAsTab(local, net);
    frame.resize(900, 600);
    // Shown so that isVisible in the tests reports the real on-screen state.
    frame.show();
  }
};

TEST(DockPanes, TabbedTogetherAndToggled) {
  Window w;
  EXPECT_TRUE(w.frame.tabifiedDockWidgets(w.local).contains(w.net));
  w.docks->showPane(w.cmd, false, false);
  EXPECT_FALSE(w.docks->isPaneVisible(w.cmd));
  w.docks->showPane(w.cmd, true, true);
  EXPECT_TRUE(w.docks->isPaneVisible(w.cmd));
}

TEST(DockPanes, AutoHideLeavesASideButtonThatSlidesThePaneOut) {
  Window w;
  w.docks->setAutoHide(w.cmd, true);
  EXPECT_TRUE(w.cmd->isAutoHidden());
  EXPECT_FALSE(w.cmd->isVisible());
  QToolBar* side = w.docks->sideBar(Qt::BottomDockWidgetArea);
  ASSERT_NE(side, nullptr);
  QToolButton* button = w.docks->sideButton(w.cmd);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("命令窗口"));
  // The same button toggles the pane out and back, so two clicks return it to hidden.
  button->click();  // slides out over the frame's bottom edge
  EXPECT_TRUE(w.cmd->isVisible());
  EXPECT_TRUE(w.cmd->isFloating());
  button->click();  // and back
  EXPECT_FALSE(w.cmd->isVisible());
  // pinned again: docked where it was, the side bar gone
  w.docks->setAutoHide(w.cmd, false);
  EXPECT_FALSE(w.cmd->isAutoHidden());
  EXPECT_TRUE(w.cmd->isVisible());
  EXPECT_FALSE(w.cmd->isFloating());
  EXPECT_EQ(w.frame.dockWidgetArea(w.cmd), Qt::BottomDockWidgetArea);
  EXPECT_FALSE(side->isVisible());
}

TEST(FullScreen, BarsHiddenAndBroughtBackAsTheyWere) {
  Window w;
  auto* tb = w.frame.addToolBar(QStringLiteral("t"));
  tb->show();
  w.docks->showPane(w.cmd, false, false);  // stays hidden after leaving
  w.local->raise();                         // and the front tab stays in front
  // Lets the hide and raise take effect before full screen records the state it must bring back.
  QCoreApplication::processEvents();
  zw::FullScreenManager fs(&w.frame);
  fs.enable(32776, QStringLiteral("全屏"), true);
  fs.toggle();
  EXPECT_TRUE(fs.isFullScreen());
  EXPECT_FALSE(tb->isVisible());
  EXPECT_FALSE(w.local->isVisible());
  EXPECT_TRUE(fs.leaveButton()->isVisible());
  EXPECT_EQ(fs.leaveButton()->text(), QStringLiteral("全屏"));
  fs.leaveButton()->click();
  EXPECT_FALSE(fs.isFullScreen());
  EXPECT_TRUE(tb->isVisible());
  EXPECT_TRUE(w.local->isVisible());
  EXPECT_FALSE(w.cmd->isVisible());
  // the tab row of the tabbed panes still has the local pane in front
  QTabBar* tabs = nullptr;
  // The left panes' tab row is found by being the visible bar with exactly two tabs.
  for (QTabBar* t : w.frame.findChildren<QTabBar*>())
    if (t->isVisible() && t->count() == 2) tabs = t;
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("本机图纸资源"));
  // Leaving full screen must also drop the window's full screen state, not only restore the bars.
  EXPECT_FALSE(w.frame.windowState() & Qt::WindowFullScreen);
}

}  // namespace
