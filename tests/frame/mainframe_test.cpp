#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>

#include "ChildFrame.h"
#include "DockPanes.h"
#include "ElementStatusBar.h"
#include "FrameLayout.h"
#include "MainFrame.h"
#include "OutputWnd.h"
#include "ResStrings.h"
#include "Ribbon.h"
#include "TabGroups.h"
#include "ZkBusy.h"
#include "StandInDocuments.h"
#include "ZarvikFrame.h"
#include "ZarvikApp.h"
#include "frame_test_app.h"

namespace {

using Step = CMainFrame::CreateStep;

// An application object in the wanted interface mode and a frame built on it.
struct Frame {
  AppGuard guard;
  CZarvikApp app;
  CMainFrame* frame = nullptr;
  QList<ZkChildFrame*> children;

  explicit Frame(int toolMode) {
    app.m_nToolMode = toolMode;
    frame = new CMainFrame;
    app.SetMainWnd(frame);
    ok = frame->LoadFrame(128);
    maximised = frame->windowState() & Qt::WindowMaximized;
    frame->resize(1000, 700);
  }
  ~Frame() {
    CMainFrame::s_createHook = nullptr;
    app.SetMainWnd(nullptr);
    delete frame;
  }
  // The folder list first, then drawings.
  void open(int drawings, bool withFileList = true) {
    if (withFileList) add(LoadResString(307));
    for (int i = 0; i < drawings; ++i) add(QStringLiteral("drawing%1.dwg").arg(i));
    frame->UpdateChildFrameList();
    frame->UpdateFrameCommandUI();
  }
  void add(const QString& title) {
    ZkChildFrame* f = title == LoadResString(307) ? static_cast<ZkChildFrame*>(new CZarvikFrame)
                                                   : new CChildFrame;
    f->SetFrameTitle(title);
    frame->AddChildFrame(f);
    children << f;
  }
  ZkCmdUI ui(unsigned id) const { return frame->QueryCommand(id); }
  QList<int> groups() const {
    QList<int> c;
    for (zw::TabGroup* g : frame->TabArea()->groups()) c << g->count();
    return c;
  }
  bool ok = false;
  bool maximised = false;
};

TEST(MainFrame, SplitStepsAsPressSequences) {
  struct Case {
    const char* name;
    int drawings;
    bool fileList;
    QList<unsigned> presses;
    QList<int> groups;
    Qt::Orientation orientation;  // of a split result
    int checked;                  // command with the check mark afterwards, 0: none
  };
  const Case cases[] = {
      {"32805 splits the last tab beside", 2, true, {32805}, {2, 1}, Qt::Horizontal, 32805},
      {"32805 again merges", 2, true, {32805, 32805}, {3}, Qt::Horizontal, 0},
      {"then 32806 re-splits below", 2, true, {32805, 32805, 32806}, {2, 1}, Qt::Vertical, 32806},
      {"32806 while split beside re-splits below", 2, true, {32805, 32806}, {2, 1}, Qt::Vertical, 32806},
      {"two drawings alone split too", 2, false, {32805}, {1, 1}, Qt::Horizontal, 32805},
      {"two drawings alone merge again", 2, false, {32805, 32805}, {2}, Qt::Horizontal, 0},
      {"two drawings alone re-split below", 2, false, {32805, 32806}, {1, 1}, Qt::Vertical, 32806},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame f(0);
    ASSERT_TRUE(f.ok);
    f.open(c.drawings, c.fileList);
    for (unsigned id : c.presses) {
      ASSERT_TRUE(f.ui(id).m_bEnabled);
      f.frame->SendCommand(id);
    }
    EXPECT_EQ(f.groups(), c.groups);
    if (c.groups.size() > 1) {
      EXPECT_EQ(f.frame->TabArea()->splitOrientation(), c.orientation);
      // the moved window is the last tab, now alone in the new group
      EXPECT_EQ(f.frame->TabArea()->groups()[1]->widget(0), f.children.last());
    }
    EXPECT_EQ(f.ui(32805).m_nCheck, c.checked == 32805 ? 1 : 0);
    EXPECT_EQ(f.ui(32806).m_nCheck, c.checked == 32806 ? 1 : 0);
  }
}

// Started with two drawings and no folder list, the split buttons of the ribbon and of the
// classic toolbar split and merge as they show.
TEST(MainFrame, SplitButtonsClickedWithTwoDrawingsOpen) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode == 0 ? "ribbon" : "classic");
    Frame f(mode);
    ASSERT_TRUE(f.ok);
    f.frame->show();
    f.open(2, false);
    auto button = [&](int id) -> QAbstractButton* {
      if (mode == 0) return qobject_cast<QAbstractButton*>(f.frame->m_wndRibbon->elementsFor(id).value(0));
      for (QAction* a : f.frame->m_wndClassicToolBar->actions())
        if (a->data().toInt() == id) return qobject_cast<QAbstractButton*>(f.frame->m_wndClassicToolBar->widgetForAction(a));
      return nullptr;
    };
    struct Press {
      int id;
      QList<int> groups;
      bool horzChecked, vertChecked;
    };
    for (const Press& p : {Press{32805, {1, 1}, true, false}, Press{32806, {1, 1}, false, true},
                           Press{32806, {2}, false, false}}) {
      SCOPED_TRACE(p.id);
      QAbstractButton* b = button(p.id);
      ASSERT_NE(b, nullptr);
      ASSERT_TRUE(b->isEnabled());
      QTest::mouseClick(b, Qt::LeftButton);
      f.frame->UpdateFrameCommandUI();
      EXPECT_EQ(f.groups(), p.groups);
      EXPECT_EQ(button(32805)->isChecked(), p.horzChecked);
      EXPECT_EQ(button(32806)->isChecked(), p.vertChecked);
    }
  }
}

TEST(MainFrame, UpdateRules) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode == 0 ? "ribbon" : "classic");
    Frame f(mode);
    ASSERT_TRUE(f.ok);
    struct Row {
      int drawings;
      bool split, fullScreen;
    };
    int open = 0;
    for (const Row& r : {Row{0, false, false}, Row{1, false, true}, Row{2, true, true}}) {
      while (open < r.drawings) {
        f.add(QStringLiteral("d%1").arg(open++));
      }
      f.frame->UpdateChildFrameList();
      EXPECT_EQ(f.ui(32805).m_bEnabled, r.split) << r.drawings;
      EXPECT_EQ(f.ui(32806).m_bEnabled, r.split) << r.drawings;
      EXPECT_EQ(f.ui(32776).m_bEnabled, r.fullScreen) << r.drawings;
      EXPECT_FALSE(f.ui(57648).m_bEnabled);
      EXPECT_EQ(f.ui(32775).m_bEnabled, mode == 0);
    }
    // the folder list alone does not count
    Frame g(mode);
    g.open(0, true);
    EXPECT_FALSE(g.ui(32776).m_bEnabled);
  }
}

TEST(MainFrame, NewWindowDisabledInMenusAndRibbon) {
  Frame ribbon(0);
  auto* win = qobject_cast<QToolButton*>(ribbon.frame->m_wndRibbon->elementsFor(131).value(0));
  ASSERT_TRUE(win && win->menu());
  ribbon.frame->UpdateFrameCommandUI();
  EXPECT_FALSE(win->menu()->actions().value(0)->isEnabled());

  Frame classic(1);
  classic.open(1);
  ASSERT_EQ(classic.frame->ClassicMenuId(), 130);
  bool found = false;
  for (QMenu* m : classic.frame->ClassicMenuBar()->findChildren<QMenu*>())
    for (QAction* a : m->actions())
      if (a->data().toInt() == 57648) {
        found = true;
        EXPECT_FALSE(a->isEnabled());
      }
  EXPECT_TRUE(found);
}

TEST(MainFrame, FullScreenInRibbonMode) {
  Frame f(0);
  ASSERT_TRUE(f.ok);
  f.frame->show();
  f.open(2);
  f.frame->SendCommand(32805);
  ASSERT_EQ(f.groups(), (QList<int>{2, 1}));
  f.frame->m_wndRibbon->setMinimized(true);
  f.frame->ActivateChildFrame(f.children[1]);

  f.frame->SendCommand(32776);
  EXPECT_TRUE(f.frame->IsFullScreen());
  EXPECT_FALSE(f.frame->m_wndRibbon->isMinimized());  // restored first
  EXPECT_FALSE(f.frame->TabArea()->tabGroupsEnabled());
  EXPECT_EQ(f.groups(), (QList<int>{3}));
  EXPECT_EQ(f.frame->GetActiveChildFrame(), f.children[1]);
  EXPECT_FALSE(f.frame->m_wndRibbon->isVisible());
  EXPECT_FALSE(CanCloseDocumentFrame());
  // the first group's tabs do not change while in full screen
  EXPECT_EQ(f.frame->OnChangingActiveTab(f.frame->TabArea()->groups()[0], 0), 1);

  f.frame->SendCommand(32776);
  EXPECT_FALSE(f.frame->IsFullScreen());
  EXPECT_TRUE(f.frame->TabArea()->tabGroupsEnabled());
  EXPECT_TRUE(f.frame->m_wndRibbon->isVisible());
  EXPECT_TRUE(f.frame->IsBulletinBarVisible());
  EXPECT_TRUE(CanCloseDocumentFrame());
  EXPECT_EQ(f.frame->OnChangingActiveTab(f.frame->TabArea()->groups()[0], 0), 0);
}

TEST(MainFrame, FullScreenInClassicModeOnlyToggles) {
  Frame f(1);
  f.frame->show();
  f.open(3);
  f.frame->SendCommand(32805);
  f.frame->SendCommand(32776);
  EXPECT_TRUE(f.frame->IsFullScreen());
  EXPECT_FALSE(f.frame->ClassicMenuBar()->isVisible());  // the menu bar hides too
  EXPECT_FALSE(f.frame->m_wndClassicToolBar->isVisible());
  EXPECT_EQ(f.groups(), (QList<int>{3, 1}));  // the tab groups stay
  EXPECT_FALSE(CanCloseDocumentFrame());
  f.frame->SendCommand(32776);
  EXPECT_TRUE(f.frame->ClassicMenuBar()->isVisible());
  EXPECT_TRUE(f.frame->m_wndClassicToolBar->isVisible());
  EXPECT_TRUE(CanCloseDocumentFrame());
}

TEST(MainFrame, CreationFailuresReturnMinusOne) {
  const QList<Step> ribbonSteps = {Step::Frame, Step::RibbonBar, Step::RibbonStatusBar, Step::BulletinBar,
                                   Step::LocalPane, Step::NetPane, Step::CommandPane};
  const QList<Step> classicSteps = {Step::Frame, Step::MenuBar, Step::ToolBar, Step::ToolBarResource,
                                    Step::StatusBar, Step::BulletinBar, Step::LocalPane, Step::NetPane,
                                    Step::CommandPane};
  for (int mode : {0, 1}) {
    for (Step failing : mode == 0 ? ribbonSteps : classicSteps) {
      SCOPED_TRACE(int(failing));
      AppGuard g;
      CZarvikApp app;
      app.m_nToolMode = mode;
      CMainFrame::s_createHook = [failing](Step s) { return s != failing; };
      CMainFrame frame;
      EXPECT_EQ(frame.OnCreate(), -1);
      CMainFrame::s_createHook = nullptr;
    }
  }
  AppGuard g;
  CZarvikApp app;
  CMainFrame frame;
  EXPECT_EQ(frame.OnCreate(), 0);
}

TEST(MainFrame, TogglesOfPanesBulletinBarAndRibbon) {
  Frame f(0);
  f.frame->show();
  struct Toggle {
    unsigned id;
    std::function<bool()> shown;
  };
  const Toggle toggles[] = {
      {221, [&] { return f.frame->IsBulletinBarVisible(); }},
      {32772, [&] { return f.frame->IsPaneVisible(f.frame->m_wndCommandPane); }},
      {32773, [&] { return f.frame->IsPaneVisible(f.frame->m_wndLocalRes); }},
      {32774, [&] { return f.frame->IsPaneVisible(f.frame->m_wndNetRes); }},
  };
  for (const Toggle& t : toggles) {
    SCOPED_TRACE(t.id);
    EXPECT_TRUE(t.shown());
    EXPECT_EQ(f.ui(t.id).m_nCheck, 1);
    f.frame->SendCommand(t.id);
    EXPECT_FALSE(t.shown());
    EXPECT_EQ(f.ui(t.id).m_nCheck, 0);
    f.frame->SendCommand(t.id);
    EXPECT_TRUE(t.shown());
  }
  f.frame->SendCommand(32775);
  EXPECT_TRUE(f.frame->m_wndRibbon->isMinimized());
  f.frame->close();  // closing restores a minimised ribbon first
  EXPECT_FALSE(f.frame->m_wndRibbon->isMinimized());
}

TEST(MainFrame, ClassicBarsAndPanes) {
  Frame f(1);
  ASSERT_TRUE(f.ok);
  EXPECT_TRUE(f.maximised);
  f.frame->show();
  // the status bar: the 11 x 10 icon alone in pane 0, pane 2 100 wide
  zw::ElementStatusBar* sb = f.frame->m_wndClassicStatusBar;
  auto* icon = qobject_cast<QLabel*>(sb->element(102));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->pixmap().size(), QSize(11, 10));
  EXPECT_TRUE(icon->text().isEmpty());
  EXPECT_EQ(sb->element(103)->width(), 100);
  // high-colour toolbar: with the display modes
  QList<int> ids;
  for (QAction* a : f.frame->m_wndClassicToolBar->actions()) ids << a->data().toInt();
  EXPECT_TRUE(ids.contains(32827));
  EXPECT_EQ(f.frame->m_wndClassicToolBar->windowTitle(), QStringLiteral("标准"));
  // menu 128 while no document window exists, 130 with one
  EXPECT_EQ(f.frame->ClassicMenuId(), 128);
  f.open(1);
  EXPECT_EQ(f.frame->ClassicMenuId(), 130);
  // status and coordinate texts share pane 1
  f.frame->SetStatusText(QString());
  EXPECT_EQ(sb->paneText(0), QStringLiteral("就绪"));
  f.frame->SetCoordinateText(QStringLiteral("1, 2"));
  EXPECT_EQ(sb->paneText(0), QStringLiteral("1, 2"));
  // the network pane is a tab beside the local pane, and the active one
  EXPECT_TRUE(f.frame->tabifiedDockWidgets(f.frame->m_wndLocalRes).contains(f.frame->m_wndNetRes));
  EXPECT_EQ(f.frame->dockWidgetArea(f.frame->m_wndCommandPane), Qt::BottomDockWidgetArea);
  EXPECT_EQ(f.frame->m_wndCommandPane->allowedAreas(), Qt::BottomDockWidgetArea);
}

TEST(MainFrame, ServicesReachStatusBarAndCommandWindow) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode == 0 ? "ribbon" : "classic");
    Frame f(mode);
    f.frame->show();
    f.frame->SetStatusText(QStringLiteral("x"));
    EXPECT_EQ(f.frame->StatusText(), QStringLiteral("x"));
    EXPECT_TRUE(f.frame->SetStatusText(QString()));
    EXPECT_EQ(f.frame->StatusText(), QStringLiteral("就绪"));
    f.frame->ShowProgress(true);
    EXPECT_TRUE(f.frame->ProgressVisible());
    f.frame->SetProgressPos(40);
    EXPECT_EQ(f.frame->ProgressPos(), 40);
    f.frame->SetProgressPos(101);  // ignored with the ribbon, 100 in classic mode
    EXPECT_EQ(f.frame->ProgressPos(), mode == 0 ? 40 : 100);
    if (mode == 1) {
      f.frame->SetProgressPos(-5);
      EXPECT_EQ(f.frame->ProgressPos(), 0);
    }
    f.frame->ShowProgress(false);
    EXPECT_FALSE(f.frame->ProgressVisible());
    f.frame->OutputCommandText(QStringLiteral("打开文件<a.dwg>"));
    COutputWnd* cmd = f.frame->findChild<COutputWnd*>();
    ASSERT_NE(cmd, nullptr);
    EXPECT_TRUE(cmd->HistoryLines().contains(QStringLiteral("打开文件<a.dwg>")));
    EXPECT_EQ(f.frame->CommandHistory().last(), QStringLiteral("打开文件<a.dwg>"));
  }
}

// The status text stands out from the bar in every theme the user switches to, in both
// interfaces: the darkest and the lightest pixels of the text pane differ well.
TEST(MainFrame, StatusTextReadableInEveryTheme) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode == 0 ? "ribbon" : "classic");
    Frame f(mode);
    f.frame->show();
    for (unsigned theme : {215u, 216u, 217u, 218u, 216u, 210u}) {
      SCOPED_TRACE(theme);
      f.frame->SendCommand(theme);
      zw::ElementStatusBar* sb = mode == 0 ? f.frame->m_wndRibbonStatus : f.frame->m_wndClassicStatusBar;
      QWidget* pane = sb->element(mode == 0 ? 120 : 0);
      ASSERT_NE(pane, nullptr);
      const QImage img = pane->grab().toImage();
      int lo = 255, hi = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
          const int l = img.pixelColor(x, y).lightness();
          lo = std::min(lo, l), hi = std::max(hi, l);
        }
      EXPECT_GT(hi - lo, 120);
    }
  }
}

// The classic File menu lists the recent files numbered 1..N from the top, the most
// recent first, as the user opens it.
TEST(MainFrame, ClassicRecentFilesNumberedFromTheTop) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  Frame f(1);
  f.frame->show();
  f.app.LoadStdProfileSettings(6);
  for (const char* name : {"/d/a.dwg", "/d/b.dwg", "/d/c.dwg"}) f.app.AddToRecentFileList(name);
  f.open(1);  // the document menu, which holds the list
  QAction* file = f.frame->m_wndClassicMenuBar->actions().value(0);
  ASSERT_TRUE(file && file->menu());
  QTest::mouseClick(f.frame->m_wndClassicMenuBar, Qt::LeftButton, {},
                    f.frame->m_wndClassicMenuBar->actionGeometry(file).center());
  QStringList recent;
  for (QAction* a : file->menu()->actions())
    if (a->property("zwRecent").toBool()) recent << a->text();
  EXPECT_EQ(recent, (QStringList{"&1 /d/c.dwg", "&2 /d/b.dwg", "&3 /d/a.dwg"}));
  file->menu()->close();
}

// Each switch between the menu sets (no document, documents) leaves only the menus shown.
TEST(MainFrame, SwitchingMenuSetsLeavesNoOldMenusBehind) {
  Frame f(1);
  auto menus = [&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return f.frame->ClassicMenuBar()->findChildren<QMenu*>().size();
  };
  const qsizetype empty = menus();
  f.add(QStringLiteral("a.dwg"));
  ASSERT_EQ(f.frame->ClassicMenuId(), 130);
  const qsizetype withDocument = menus();
  for (int round = 0; round < 3; ++round) {
    f.frame->RemoveChildFrame(f.children.back());
    ASSERT_EQ(f.frame->ClassicMenuId(), 128);
    EXPECT_EQ(menus(), empty) << round;
    f.frame->AddChildFrame(f.children.back());
    ASSERT_EQ(f.frame->ClassicMenuId(), 130);
    EXPECT_EQ(menus(), withDocument) << round;
  }
}

// Menu items show the pictures of their commands when their menu opens, in both menu sets.
TEST(MainFrame, ClassicMenuItemsShowTheirCommandsPicturesWhenOpened) {
  Frame f(1);
  f.frame->show();
  for (int documents : {0, 1}) {
    if (documents) f.open(1);
    QAction* file = f.frame->m_wndClassicMenuBar->actions().value(0);
    ASSERT_TRUE(file && file->menu());
    QTest::mouseClick(f.frame->m_wndClassicMenuBar, Qt::LeftButton, {},
                      f.frame->m_wndClassicMenuBar->actionGeometry(file).center());
    int pictured = 0;
    for (QAction* a : file->menu()->actions())
      if (a->data().toInt() == 57601) {  // Open, a toolbar command
        EXPECT_FALSE(a->icon().isNull()) << documents;
        ++pictured;
      }
    EXPECT_EQ(pictured, 1) << documents;
    file->menu()->close();
  }
}

// Closing the main window asks its run to end; the next application object in the process
// starts clean: its status service does not report a quit, and the end of the loop the
// close posted does not end a loop of the new run.
TEST(MainFrame, ClosingTheMainWindowEndsOnlyItsOwnRun) {
  {
    Frame f(0);
    f.frame->show();
    f.frame->close();
    EXPECT_TRUE(ZkQuitRequested());
  }
  EXPECT_FALSE(ZkQuitRequested());
  Frame g(0);
  g.frame->show();
  EXPECT_TRUE(g.frame->SetStatusText(QString()));
  QEventLoop loop;
  QTimer::singleShot(100, &loop, [&loop] { loop.exit(7); });
  EXPECT_EQ(loop.exec(), 7);
}

// Every command the layout places is handled by the frame or the application, handled by
// a document or view of the subsystem that owns it, or deliberately left without a handler
// (then it shows disabled).
TEST(CommandLayout, EveryPlacedCommandIsAccountedFor) {
  const std::set<int> placed = zw::placedCommands(zres::frameLayout());
  const std::set<int> documentsAndViews = {
      // folder list view
      32780, 32779, 32785, 32786, 32787, 32788, 32791, 32792, 32793, 32794, 32795, 32796, 32797, 32818,
      // drawing and image views and documents, printing
      32798, 32799, 32800, 32801, 32802, 32813, 32822, 32823, 32824, 32827, 32828, 32803, 32804, 57604,
      57605, 57607, 57608, 57609, 321,
      // frame commands of the web pages, updater and bulletins, and the options sheet
      32781, 32782, 32783, 32784, 32817, 220,
      // the application's print setup, about and open
      57606, 57664, 57601};
  const std::set<int> withoutHandler = {32777, 32829, 57616};
  Frame f(0);
  std::set<int> frameHandled;
  for (int id : placed)
    if (f.frame->HasCommandHandler(unsigned(id))) frameHandled.insert(id);
  for (int id : placed) {
    const int owners = int(frameHandled.count(id)) + int(documentsAndViews.count(id)) + int(withoutHandler.count(id));
    EXPECT_GE(owners, 1) << "command " << id << " has no owner";
    EXPECT_FALSE(frameHandled.count(id) && withoutHandler.count(id)) << id;
  }
  for (int id : withoutHandler) {
    EXPECT_TRUE(placed.count(id)) << id;
    EXPECT_FALSE(f.ui(unsigned(id)).m_bEnabled) << id;
  }
  // in the built classic menus those commands show disabled
  Frame c(1);
  c.open(1);
  c.frame->UpdateFrameCommandUI();
  for (QMenu* m : c.frame->ClassicMenuBar()->findChildren<QMenu*>())
    for (QAction* a : m->actions())
      if (withoutHandler.count(a->data().toInt()) && a->isVisible()) EXPECT_FALSE(a->isEnabled()) << a->data().toInt();
  // the frame's own commands
  for (int id : {57648, 210, 215, 218, 221, 32772, 32773, 32774, 32775, 32776, 32805, 32806, 32807, 59393, 131, 57602, 57665})
    EXPECT_TRUE(f.frame->HasCommandHandler(unsigned(id))) << id;
}

}  // namespace
