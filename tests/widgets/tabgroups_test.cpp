/*
 * Tests TabGroupArea, which arranges document windows in tab groups. The cases cover moving the
 * active window into a new group, the single split orientation, merging, cleanup when windows are
 * deleted or removed, a close button on the current tab only, and switching groups off. Area adds
 * n labelled windows to one area in order, so the last one added is active. counts() gives the tab
 * count of each group, in group order.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTabBar>

#include "TabGroups.h"
#include "test_app.h"

namespace {

// The guard comes first so the application exists before the area widget is built.
struct Area {
  AppGuard guard;
  zw::TabGroupArea area;
  QList<QWidget*> wins;
  explicit Area(int n) {
    testApp();
    area.resize(800, 600);
    for (int i = 0; i < n; ++i) {
      auto* w = new QLabel(QStringLiteral("w%1").arg(i));
      wins << w;
      area.addWindow(w, QStringLiteral("w%1").arg(i));
    }
  }
  QList<int> counts() const {
    QList<int> c;
    for (auto* g : area.groups()) c << g->count();
    return c;
  }
};

TEST(TabGroups, MoveActiveIntoNewGroupAndMergeBack) {
  Area a(3);
  ASSERT_EQ(a.area.activeWindow(), a.wins[2]);
  // true splits side by side; the moved window becomes current in the new second group and stays
  // active.
  ASSERT_TRUE(a.area.moveActiveToNewGroup(true));
  EXPECT_EQ(a.counts(), (QList<int>{2, 1}));
  EXPECT_EQ(a.area.splitOrientation(), Qt::Horizontal);  // side by side
  EXPECT_EQ(a.area.groups()[1]->currentWidget(), a.wins[2]);
  EXPECT_EQ(a.area.activeWindow(), a.wins[2]);
  // a second group with the other orientation is refused while split
  a.area.activateWindow(a.wins[0]);
  // Refused because the area is already split horizontally and false asks for a vertical split.
  EXPECT_FALSE(a.area.moveActiveToNewGroup(false));
  a.area.mergeAllIntoFirst();
  EXPECT_EQ(a.counts(), (QList<int>{3}));
  // Merging back restores the windows in their original order.
  EXPECT_EQ(a.area.windows(), a.wins);
  ASSERT_TRUE(a.area.moveActiveToNewGroup(false));
  EXPECT_EQ(a.area.splitOrientation(), Qt::Vertical);  // one above the other
}

TEST(TabGroups, ALoneWindowCannotLeaveItsGroup) {
  Area a(1);
  // Moving out the only window would leave its group empty, so the move is refused.
  EXPECT_FALSE(a.area.moveActiveToNewGroup(true));
  EXPECT_EQ(a.counts(), (QList<int>{1}));
}

TEST(TabGroups, DestroyedWindowLeavesAndEmptyGroupGoes) {
  Area a(2);
  ASSERT_TRUE(a.area.moveActiveToNewGroup(true));
  delete a.wins[1];
  EXPECT_EQ(a.counts(), (QList<int>{1}));
  // The group that held the deleted window is dropped, and the active window falls back to the
  // survivor.
  EXPECT_EQ(a.area.activeWindow(), a.wins[0]);
}

TEST(TabGroups, RemovedWindowOutlivesItsEmptiedGroup) {
  Area a(2);
  ASSERT_TRUE(a.area.moveActiveToNewGroup(true));
  QPointer<QWidget> moved = a.wins[1];
  a.area.removeWindow(moved);
  EXPECT_EQ(a.counts(), (QList<int>{1}));
  // Flushes pending deleteLater calls, so that if the window had been deleted along with its
  // emptied group, the QPointer would be null at the check below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(moved.isNull());  // the window is its owner's to delete
  EXPECT_FALSE(moved->isVisible());
  delete moved.data();
  // Deleting the removed window afterwards leaves the area untouched.
  EXPECT_EQ(a.counts(), (QList<int>{1}));
}

TEST(TabGroups, CloseButtonOnlyOnTheActiveTab) {
  Area a(3);
  a.area.show();
  auto* g = a.area.groups()[0];
  auto closeVisible = [&](int i) {
    QWidget* b = g->tabBar()->tabButton(i, QTabBar::RightSide);
    // The close button may sit on either side depending on the style, so both sides are tried.
    if (!b) b = g->tabBar()->tabButton(i, QTabBar::LeftSide);
    return b && b->isVisibleTo(g->tabBar());
  };
  EXPECT_TRUE(closeVisible(2));
  EXPECT_FALSE(closeVisible(0));
  g->setCurrentIndex(0);
  EXPECT_TRUE(closeVisible(0));
  EXPECT_FALSE(closeVisible(2));
}

TEST(TabGroups, GroupsOffMergeAndHideTabRow) {
  Area a(3);
  a.area.show();
  ASSERT_TRUE(a.area.moveActiveToNewGroup(true));
  a.area.setTabGroupsEnabled(false);
  EXPECT_EQ(a.counts(), (QList<int>{3}));
  EXPECT_EQ(a.area.activeWindow(), a.wins[2]);
  // With groups off, the single group shows no tab row, and a new group is refused.
  EXPECT_FALSE(a.area.groups()[0]->tabBar()->isVisible());
  EXPECT_FALSE(a.area.moveActiveToNewGroup(true));
  a.area.setTabGroupsEnabled(true);
  EXPECT_TRUE(a.area.groups()[0]->tabBar()->isVisible());
}

}  // namespace
