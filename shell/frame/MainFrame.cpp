/*
 * Builds and runs the main window. It sets up the tab-group document area, and either a ribbon
 * with its status bar or a classic menu, toolbar and status bar, fixed once by the tool mode. It
 * adds a bulletin bar, three docking panes and shortcuts. Every bar reaches the frame through
 * Target, which calls QueryCommand and SendCommand on handlers registered by MapFrameCommands. A
 * 250 ms timer and each command run refresh the enabled and checked states. The frame also tracks
 * child frames, swaps the classic menu layout as documents come and go, replays input between tab
 * groups, and serves status, progress and command-line text.
 */
#include "MainFrame.h"

#include "FrameTimers.h"
#include "OptionsDlg.h"
#include "Themes.h"
#include "ISyncedView.h"
#include "RibbonLayerComboBox.h"
#include "LocalResView.h"
#include "NetResView.h"

#include <QAction>
#include <QApplication>
#include <QShortcut>
#include <algorithm>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "DockPanes.h"
#include "ElementStatusBar.h"
#include "FrameLayout.h"
#include "FullScreen.h"
#include "OutputWnd.h"
#include "ProfileValues.h"
#include "ResStrings.h"
#include "Ribbon.h"
#include "RibbonCustomizePage.h"
#include "TabGroups.h"
#include "AppSettings.h"
#include "ZkBusy.h"
#include "ZkChildFrame.h"
#include "ZkView.h"

// When set, Created asks it after each successful creation step. A false answer makes that step
// count as failed, so OnCreate returns -1.
std::function<bool(CMainFrame::CreateStep)> CMainFrame::s_createHook;

namespace {

constexpr int kStatusMessagePane = 120;     // ID_STATUS_MESSAGE_PANE
constexpr int kStatusCoordinatePane = 121;  // ID_STATUS_COORDINATE_PANE
constexpr int kStatusProgress = 183;        // ID_STATUS_PROGRESS
// The classic text pane, id 0, receives both status messages and cursor coordinates, since
// SetCoordinateText writes the same pane.
constexpr int kClassicIconPane = 102;
constexpr int kClassicTextPane = 0;
constexpr int kClassicProgressPane = 103;

CAppSettings* App() { return AppSettings(); }

}  // namespace

// The bars ask the frame's command route for every command they show.
class CMainFrame::Target : public zw::CommandTarget {
 public:
  explicit Target(CMainFrame* f) : m_f(f) {}
  // Any non-zero check value shows as checked. The command is always reported as handled.
  bool queryCommand(int id, zw::CommandUiState& st) override {
    const ZkCmdUI ui = m_f->QueryCommand(unsigned(id));
    st.enabled = ui.m_bEnabled;
    st.checked = ui.m_nCheck != 0;
    st.radio = ui.m_bRadio;
    return true;
  }
  // Refreshes every bound control at once, so toggles show their new state without waiting for the
  // 250 ms poll.
  bool runCommand(int id) override {
    const bool done = m_f->SendCommand(unsigned(id));
    m_f->UpdateFrameCommandUI();
    return done;
  }

 private:
  CMainFrame* m_f;
};

// The command target exists before any bar is built. The ribbon or classic choice is read here
// because OnCreate builds only one of the two interfaces.
CMainFrame::CMainFrame() {
  setObjectName(QStringLiteral("ZarvikViewerClass"));
  m_pTarget = new Target(this);
  m_binder.setTarget(m_pTarget);
  if (CAppSettings* app = App()) {
    app->m_nApplicationLook = ZkProfileValues::ReadApplicationLook(app->Profile());
    m_bRibbonMode = app->m_nToolMode == 0;
  }
  m_mdiTabParams = new zw::TabGroupSettings;
  // Makes the frame the global sink for synced view input. The destructor clears it again.
  ISyncedView::s_syncViews = [this](QWidget* source, unsigned msg, unsigned flags, int x, int y, int delta) {
    SyncViews(source, msg, flags, x, y, delta);
  };
  // Handlers are registered before LoadFrame, so the bars built in OnCreate find them.
  MapFrameCommands();
}

CMainFrame::~CMainFrame() {
  if (ISyncedView::s_syncViews) ISyncedView::s_syncViews = {};
  delete m_pTarget;
  delete m_mdiTabParams;
}

// For example, ok true with no hook gives true, while ok false gives false without calling the
// hook.
bool CMainFrame::Created(CreateStep step, bool ok) const { return ok && (!s_createHook || s_createHook(step)); }

bool CMainFrame::LoadFrame(unsigned resourceId) {
  if (!ZkFrameWnd::LoadFrame(resourceId)) return false;
  if (OnCreate() == -1) return false;
  // maximised; without a window manager the state alone would not size it
  if (QScreen* s = screen()) setGeometry(s->availableGeometry());
  setWindowState(windowState() | Qt::WindowMaximized);
  return true;
}

int CMainFrame::OnCreate() {
  // the document area: tab groups in the centre
  m_pTabArea = new zw::TabGroupArea(this);
  // Each creation step below either succeeds or makes the whole creation return -1.
  if (!Created(CreateStep::Frame, m_pTabArea != nullptr)) return -1;
  setCentralWidget(m_pTabArea);
  m_pDocks = new zw::DockManager(this);
  m_pFullScreen = new zw::FullScreenManager(this);

  // tab groups: close button on the active tab, no icons, automatic colours, a document
  // menu at the right edge, no swapping of tabs
  m_mdiTabParams->closeOnActiveTab = true;
  m_mdiTabParams->documentIcons = false;
  m_mdiTabParams->autoColors = true;
  m_mdiTabParams->documentMenu = true;
  m_mdiTabParams->tabsMovable = false;
  m_pTabArea->setSettings(*m_mdiTabParams);
  // f is null when the new active widget is not a child frame; the active child is still updated
  // then, to null.
  connect(m_pTabArea, &zw::TabGroupArea::activeWindowChanged, this, [this](QWidget* w) {
    auto* f = qobject_cast<ZkChildFrame*>(w);
    SetActiveChildFrame(f);
    // The folder list works with the home category; drawings and images with browsing.
    if (f) ActivateCategory(f->IsFolderListFrame() ? kHomeCategory : kBrowseCategory);
    // The last document's cursor position means nothing in this one.
    if (m_bRibbonMode) SetCoordinateText(QString());
    else SetStatusText(QString());
  });
  // The tab area gets true only when OnChangingActiveTab returns non-zero, which happens for the
  // first group while in full screen.
  m_pTabArea->changingActiveTab = [this](zw::TabGroup* g, int index) { return OnChangingActiveTab(g, index) != 0; };
  // Closing goes through the frame's CloseFrame, whose result is ignored here; widgets that are
  // not child frames are left alone.
  m_pTabArea->closeRequested = [](QWidget* w) {
    if (auto* f = qobject_cast<ZkChildFrame*>(w)) f->CloseFrame();
  };

  if (m_bRibbonMode) {
    // unlike the bars below, the ribbon's own creation was never checked; it is here
    m_wndRibbon = new zw::RibbonBar(this);
    if (!Created(CreateStep::RibbonBar, m_wndRibbon != nullptr)) return -1;
    setMenuWidget(m_wndRibbon);
    CreateRibbon();
    m_wndRibbonStatus = new zw::ElementStatusBar(this);
    if (!Created(CreateStep::RibbonStatusBar, m_wndRibbonStatus != nullptr)) return -1;
    setStatusBar(m_wndRibbonStatus);
    // Messages go to the main element, and coordinates go to a separate extended pane.
    m_wndRibbonStatus->addTextPane(kStatusMessagePane, LoadResString(122), zw::ElementStatusBar::Main);
    m_wndRibbonStatus->addTextPane(kStatusCoordinatePane, QString(), zw::ElementStatusBar::Extended);
  } else {
    m_wndClassicMenuBar = new QMenuBar(this);
    if (!Created(CreateStep::MenuBar, m_wndClassicMenuBar != nullptr)) return -1;
    m_wndClassicMenuBar->setFocusPolicy(Qt::NoFocus);
    setMenuBar(m_wndClassicMenuBar);
    // Starts on layout 128. PlaceChildFrame switches to 130 when a document is placed, and
    // UnplaceChildFrame switches back when the last one leaves.
    FillClassicMenu(128);

    m_wndClassicToolBar = new QToolBar(this);
    if (!Created(CreateStep::ToolBar, m_wndClassicToolBar != nullptr)) return -1;
    m_wndClassicToolBar->setObjectName(QStringLiteral("toolbar32821"));
    m_wndClassicToolBar->setIconSize(QSize(16, 16));
    m_wndClassicToolBar->setContentsMargins(1, 1, 1, 1);
    // High-colour images are the default when settings are missing. The toolbar layout follows
    // that choice, and a missing layout fails creation.
    const bool highColour = !App() || App()->m_bUseHighColorImages;
    const zw::ToolbarDef* tb = zres::frameLayout().toolbar(highColour ? 129 : 128);
    if (!Created(CreateStep::ToolBarResource, tb != nullptr)) return -1;
    zw::fillToolBar(m_wndClassicToolBar, *tb, MakeLayoutContext());
    m_wndClassicToolBar->setWindowTitle(LoadResString(158));
    // the customise button at the end of the toolbar
    auto* more = new QToolButton(m_wndClassicToolBar);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setArrowType(Qt::DownArrow);
    more->setAutoRaise(true);
    auto* moreMenu = new QMenu(more);
    QAction* customise = moreMenu->addAction(LoadResString(159));
    // Bound to command 126, so its enabled state follows the command route like the other bar
    // items.
    m_binder.bindAction(customise, 126);
    more->setMenu(moreMenu);
    m_wndClassicToolBar->addWidget(more);
    addToolBar(Qt::TopToolBarArea, m_wndClassicToolBar);

    m_wndClassicStatusBar = new zw::ElementStatusBar(this, 32820);
    if (!Created(CreateStep::StatusBar, m_wndClassicStatusBar != nullptr)) return -1;
    m_wndClassicStatusBar->setStyleSheet(QStringLiteral("QStatusBar::item{border:none;}"));
    setStatusBar(m_wndClassicStatusBar);
    m_bmpStatusIcon = zres::statusIcon();
    m_imlStatusAnimation = zres::statusAnimation();
    m_wndClassicStatusBar->addIconPane(kClassicIconPane, m_bmpStatusIcon, zw::ElementStatusBar::Main);
    m_wndClassicStatusBar->addTextPane(kClassicTextPane, LoadResString(122), zw::ElementStatusBar::Main, 0, true);
    m_wndClassicStatusBar->addTextPane(kClassicProgressPane, LoadResString(103), zw::ElementStatusBar::Extended, 100);
  }

  // both interfaces: auto-hide on every side, the bulletin bar, the panes
  m_pDocks->enableAutoHide(Qt::AllDockWidgetAreas);
  // A failure of the bulletin bar or of any pane stops creation.
  if (!CreateBulletinBar()) return -1;
  if (!CreateDockingPanes()) return -1;
  m_wndCommandPane->setAllowedAreas(Qt::BottomDockWidgetArea);
  m_pDocks->addPane(m_wndCommandPane, Qt::BottomDockWidgetArea);
  m_wndNetRes->setAllowedAreas(Qt::AllDockWidgetAreas);
  m_wndLocalRes->setAllowedAreas(Qt::AllDockWidgetAreas);
  m_pDocks->addPane(m_wndLocalRes, Qt::LeftDockWidgetArea);
  m_pDocks->addPane(m_wndNetRes, Qt::LeftDockWidgetArea);
  m_pDocks->attachAsTab(m_wndLocalRes, m_wndNetRes);
  // The left panes start 260 pixels wide. The command pane gets max(80, 5 line spacings + 36): a
  // spacing of 16 gives 116, and a spacing of 8 gives 76, raised to 80.
  resizeDocks({m_wndLocalRes}, {260}, Qt::Horizontal);
  // The command window shows at least three lines of history above its input line.
  resizeDocks({m_wndCommandPane}, {std::max(80, fontMetrics().lineSpacing() * 5 + 36)}, Qt::Vertical);

  // full screen on 32776 hides the menu bar too; its button runs the command
  m_pFullScreen->enable(32776, LoadResString(313), true);
  // The bulletin host is one of the bars full screen manages. Leaving by the manager's button runs
  // command 32776, so OnViewFullScreen's own steps run.
  m_pFullScreen->addBar(m_pBulletinHost);
  m_pFullScreen->leaveRequested = [this] { SendCommand(32776); };

  CreateAccelerators();
  m_pTimers = new CFrameTimers(this, m_wndBulletinBar);
  // the look the profile holds: nothing to write back
  if (CAppSettings* app = App()) ApplyApplicationLook(app->m_nApplicationLook, false);

  // Command states are polled every 250 ms while the frame is visible. The update right after
  // start gives the bars correct states at once.
  m_pUpdateTimer = new QTimer(this);
  m_pUpdateTimer->setInterval(250);
  connect(m_pUpdateTimer, &QTimer::timeout, this, [this] {
    if (isVisible()) UpdateFrameCommandUI();
  });
  m_pUpdateTimer->start();
  UpdateFrameCommandUI();
  return 0;
}

void CMainFrame::OnApplicationLook(int id) { ApplyApplicationLook(id, true); }

// With remember, a wait cursor brackets the work and the id is written to the profile. The startup
// call passes false and touches neither.
void CMainFrame::ApplyApplicationLook(int id, bool remember) {
  if (remember) QApplication::setOverrideCursor(Qt::WaitCursor);
  CAppSettings* app = App();
  if (app) app->m_nApplicationLook = id;
  const CTheme theme = ThemeFor(id);
  ApplyTheme(theme);
  if (m_wndRibbon) m_wndRibbon->setColors(theme.ribbonBar, theme.ribbonPanels, theme.ribbonText);
  // A widget with a style sheet keeps the palette it was polished with: polish the
  // classic status bar again, or its text keeps the old theme's colour.
  if (m_wndClassicStatusBar) {
    const QString sheet = m_wndClassicStatusBar->styleSheet();
    m_wndClassicStatusBar->setStyleSheet(QString());
    m_wndClassicStatusBar->setStyleSheet(sheet);
  }
  update();
  // Asks every child to repaint, so the whole frame shows the new theme together.
  for (QWidget* w : findChildren<QWidget*>()) w->update();
  if (!remember) return;
  if (app) ZkProfileValues::WriteApplicationLook(app->Profile(), id);
  QApplication::restoreOverrideCursor();
}

void CMainFrame::OnOptions() {
  // The options sheet gets the ribbon only in ribbon mode.
  COptionsPropSheet sheet(this, m_bRibbonMode ? m_wndRibbon : nullptr);
  sheet.exec();
}

// Keys come from the menu layout's accelerators, plus Ctrl+F4 for 57602, which MapFrameCommands
// maps to closing the active child frame.
void CMainFrame::CreateAccelerators() {
  auto keys = zw::menuAccelerators(zres::frameLayout(), MakeLayoutContext());
  keys.emplace_back(QKeySequence(Qt::CTRL | Qt::Key_F4), 57602);
  for (const auto& [key, id] : keys) {
    // The frame's window: the views and the command line inside it are covered, and an
    // edit field that takes the key itself (Ctrl+C in the command line) keeps it.
    auto* sc = new QShortcut(key, this);
    sc->setContext(Qt::WindowShortcut);
    connect(sc, &QShortcut::activated, this, [this, id = unsigned(id)] {
      // A disabled command still takes its key, but nothing is sent.
      if (QueryCommand(id).m_bEnabled) SendCommand(id);
    });
    // The QShortcut objects are children of the frame and are kept with their command ids.
    m_accelerators.emplace_back(sc, id);
  }
  // Esc leaves full screen (and only then is it the frame's).
  m_pLeaveFullScreen = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  m_pLeaveFullScreen->setContext(Qt::WindowShortcut);
  // Starts disabled, so Esc stays with the views and the command line. UpdateFrameCommandUI and
  // OnViewFullScreen enable it only while in full screen.
  m_pLeaveFullScreen->setEnabled(false);
  connect(m_pLeaveFullScreen, &QShortcut::activated, this, [this] {
    if (IsFullScreen()) SendCommand(32776);
  });
}

// Each menu, toolbar or ribbon build gets a fresh context. The menu callback builds submenus by
// calling this again.
zw::LayoutContext CMainFrame::MakeLayoutContext() {
  zw::LayoutContext ctx;
  ctx.binder = &m_binder;
  ctx.string = [](int id) { return LoadResString(unsigned(id)); };
  ctx.image = [](int strip, int index) { return zres::stripImage(strip, index); };
  ctx.toolbarImage = [](int toolbar, int index) { return zres::toolbarImage(toolbar, index); };
  ctx.menu = [this](int id, QWidget* parent) -> QMenu* {
    const zw::MenuDef* d = zres::frameLayout().menu(id);
    return d ? zw::buildMenu(*d, parent, MakeLayoutContext()) : nullptr;
  };
  // Searches menu layout 130 depth-first; the first item with this command and a non-empty label
  // wins. An unknown command gives an empty tip.
  ctx.commandTip = [](int command) -> QString {
    // the toolbar's tip is the command's menu text
    std::function<QString(const std::vector<zw::LayoutItem>&)> find = [&](const auto& items) -> QString {
      for (const zw::LayoutItem& it : items) {
        if (it.command == command && !it.text.isEmpty()) return zw::parseLabel(it.text).tipText();
        const QString s = find(it.children);
        if (!s.isEmpty()) return s;
      }
      return {};
    };
    const zw::MenuDef* m = zres::frameLayout().menu(130);
    return m ? find(m->items) : QString();
  };
  return ctx;
}

// Returns false only when no ribbon exists.
bool CMainFrame::CreateRibbon() {
  if (!m_wndRibbon) return false;
  const zw::RibbonDef& def = zres::frameLayout().ribbon;
  // the panel icon strip, 16 x 16 each
  m_imgPanelIcons = QPixmap(16 * zres::stripIconCount(def.panelStrip), 16);
  m_imgPanelIcons.fill(Qt::transparent);
  {
    QPainter p(&m_imgPanelIcons);
    for (int i = 0; i < zres::stripIconCount(def.panelStrip); ++i) p.drawPixmap(16 * i, 0, zres::stripImage(def.panelStrip, i));
  }
  // The factory runs for each custom item; m_pLayerCombo keeps the last combo made.
  zw::buildRibbon(m_wndRibbon, def, MakeLayoutContext(), [this](const zw::LayoutItem& it) -> QWidget* {
    // the layer list's place; its content is the layer list's own business
    auto* combo = new CMFCRibbonLayerComboBox;
    combo->setObjectName(QStringLiteral("layerCombo%1").arg(it.command));
    m_pLayerCombo = combo;
    // Each binder update enables the combo and makes it follow the active view, so the layer list
    // refreshes on every poll.
    m_binder.bindCustom(combo, it.command, [combo](const zw::CommandUiState& st) {
      combo->setEnabled(st.enabled);
      combo->FollowActiveView();
    });
    return combo;
  });
  // the quick access toolbar as the user last customised it
  const QList<int> defaults(def.quickAccess.begin(), def.quickAccess.end());
  // Only a stored set that differs from the layout's defaults is applied.
  if (const QList<int> stored = CRibbonCustomizePage::StoredQuickAccess(defaults); stored != defaults)
    m_wndRibbon->setQuickAccessCommands(stored);
  m_btnApplication = m_wndRibbon->applicationButton();
  // The recent files are set now and again on each press of the application button, so the menu
  // shows the current list.
  if (ZkApplication* app = ZkGetApp()) m_wndRibbon->applicationMenu()->setRecentFiles(app->GetRecentFileList());
  connect(m_wndRibbon->applicationMenu(), &zw::RibbonAppMenu::recentFileChosen, this, [](int i) {
    ZkApplication* app = ZkGetApp();
    // The index is checked against the list as it stands at the time of the choice.
    if (app && i < app->GetRecentFileList().size()) app->OpenDocumentFile(app->GetRecentFileList().at(i));
  });
  connect(m_btnApplication, &QAbstractButton::pressed, this, [this] {
    if (ZkApplication* app = ZkGetApp()) m_wndRibbon->applicationMenu()->setRecentFiles(app->GetRecentFileList());
  });
  return true;
}

// Does nothing without a classic menu bar (ribbon mode), when menuId is already shown, or when the
// layout has no such menu.
void CMainFrame::FillClassicMenu(int menuId) {
  if (!m_wndClassicMenuBar || m_nClassicMenu == menuId) return;
  const zw::MenuDef* def = zres::frameLayout().menu(menuId);
  if (!def) return;
  m_nClassicMenu = menuId;
  // The bar's clear() keeps the menus it took away: they go with the set they belong to
  // (later, as this may run from one of their own items).
  for (QAction* top : m_wndClassicMenuBar->actions())
    if (QMenu* old = top->menu()) old->deleteLater();
  m_wndClassicMenuBar->clear();
  zw::fillMenuBar(m_wndClassicMenuBar, *def, MakeLayoutContext());
  // menu items show the pictures the toolbars and the menu-image strip give their commands
  std::set<int> pictured;
  // Commands that have a button on toolbar 129 or 179 get their glyph as a menu icon.
  for (int t : {129, 179})
    if (const zw::ToolbarDef* tb = zres::frameLayout().toolbar(t)) pictured.insert(tb->buttons.begin(), tb->buttons.end());
  // (painted when their menu first opens)
  const QList<QMenu*> menus = m_wndClassicMenuBar->findChildren<QMenu*>();
  // findChildren also returns the old menus still awaiting deletion. The property makes sure each
  // menu gets the icon handler only once.
  for (QMenu* m : menus) {
    if (m->property("zwPictured").isValid()) continue;
    m->setProperty("zwPictured", true);
    // Single-shot: icons are added on the menu's first opening, and only to actions that still
    // have none.
    connect(m, &QMenu::aboutToShow, m, [m, pictured] {
      for (QAction* a : m->actions()) {
        const int id = a->data().toInt();
        if (id && pictured.count(id) && a->icon().isNull()) a->setIcon(QIcon(zw::glyphPixmap(zres::commandGlyph(id), 16, 16)));
      }
    }, Qt::SingleShotConnection);
  }
  for (QAction* top : m_wndClassicMenuBar->actions()) {
    QMenu* m = top->menu();
    if (!m) continue;
    // the window menu ends with the window manager
    if (zw::parseLabel(top->text()).mnemonic == QLatin1Char('W') && menuId == 130) {
      QAction* wm = m->addAction(zw::parseLabel(LoadResString(132)).text);
      m_binder.bindAction(wm, 131);
    }
    // the recent-file placeholder gives way to the recent files when there are any
    for (QAction* a : m->actions()) {
      if (a->data().toInt() != 57616) continue;
      // Rebuilt on every opening. Earlier recent entries go, the placeholder shows only when there
      // are no files, and new entries are inserted above it. Two files give &1 and &2 above the
      // hidden placeholder. The placeholder is the connection's context, so the handler goes with
      // it.
      connect(m, &QMenu::aboutToShow, a, [m, a] {
        for (QAction* old : m->actions())
          if (old->property("zwRecent").toBool()) old->deleteLater(), m->removeAction(old);
        ZkApplication* app = ZkGetApp();
        const QStringList files = app ? app->GetRecentFileList() : QStringList();
        a->setVisible(files.isEmpty());
        // numbered 1..N from the top, the most recent first
        for (int i = 0; i < int(files.size()); ++i) {
          auto* r = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]), m);
          r->setProperty("zwRecent", true);
          const QString path = files[i];
          connect(r, &QAction::triggered, m, [path] {
            if (ZkApplication* app = ZkGetApp()) app->OpenDocumentFile(path);
          });
          m->insertAction(a, r);
        }
      });
    }
  }
  // Bound states for the new actions are filled in at once.
  UpdateFrameCommandUI();
}

bool CMainFrame::CreateBulletinBar() {
  m_wndBulletinBar = new CAdvBar(this, 221);
  if (!Created(CreateStep::BulletinBar, m_wndBulletinBar != nullptr)) return false;
  // The button runs command 32817 through the binder, which MapFrameCommands routes to the timers'
  // FollowBulletin.
  m_wndBulletinBar->setButton(LoadResString(231), 32817, true, false);
  m_wndBulletinBar->setButtonToolTip(LoadResString(232));
  m_wndBulletinBar->setText(LoadResString(233), Qt::AlignLeft);
  m_wndBulletinBar->setImage(zres::bulletinImage(), true);
  m_wndBulletinBar->setImageToolTip(LoadResString(234), LoadResString(235));
  connect(m_wndBulletinBar, &zw::CaptionBar::buttonClicked, this, [this](int id) { m_binder.run(id); });
  // the bar spans the frame's width above the panes and the document area
  m_pBulletinHost = new QToolBar(this);
  m_pBulletinHost->setObjectName(QStringLiteral("bulletinBar221"));
  m_pBulletinHost->setMovable(false);
  m_pBulletinHost->setFloatable(false);
  // With its toggle action hidden, the host does not appear in the bars' context menu; command 221
  // alone shows or hides it.
  m_pBulletinHost->toggleViewAction()->setVisible(false);
  m_pBulletinHost->setContentsMargins(0, 0, 0, 0);
  m_pBulletinHost->layout()->setContentsMargins(0, 0, 0, 0);
  m_pBulletinHost->addWidget(m_wndBulletinBar);
  // The break gives the bulletin host a row of its own below the other top bars.
  addToolBarBreak(Qt::TopToolBarArea);
  addToolBar(Qt::TopToolBarArea, m_pBulletinHost);
  return true;
}

bool CMainFrame::CreateDockingPanes() {
  struct Spec {
    zw::DockPane** member;
    unsigned title;
    int id;
    CreateStep step;
    QSize size;
  };
  // One entry per pane: where to store it, its title string, id, creation step and starting size.
  const Spec specs[] = {
      {&m_wndLocalRes, 156, 134, CreateStep::LocalPane, {260, 400}},
      {&m_wndNetRes, 155, 133, CreateStep::NetPane, {260, 400}},
      {&m_wndCommandPane, 157, 149, CreateStep::CommandPane, {400, 80}},
  };
  for (const Spec& s : specs) {
    auto* pane = new zw::DockPane(LoadResString(s.title), s.id, this);
    // A failed step deletes its pane and stops; panes made earlier stay as they are.
    if (!Created(s.step, pane != nullptr)) {
      delete pane;
      return false;
    }
    // the command window fills its pane; the resource panes' content is set by their owner
    QWidget* page = nullptr;
    // The content is chosen by step, so the table order decides only the order of creation.
    if (s.step == CreateStep::CommandPane) {
      m_pCommandText = new COutputWnd(pane);
      // The output window's own hide request hides the pane through the dock manager.
      connect(m_pCommandText, &COutputWnd::hideRequested, this, [this] { m_pDocks->showPane(m_wndCommandPane, false, false); });
      page = m_pCommandText;
    } else if (s.step == CreateStep::LocalPane) {
      page = new CLocalResView(pane);
    } else {
      page = new CNetResView(pane);
    }
    page->resize(s.size);
    pane->setWidget(page);
    // Both the page and the pane get the size before OnCreate docks them.
    pane->resize(s.size);
    *s.member = pane;
  }
  SetPaneIcons();
  return true;
}

void CMainFrame::SetPaneIcons() {
  // The high-colour setting picks the icon set; icons are drawn at the style's small icon size.
  const bool hc = !App() || App()->m_bUseHighColorImages;
  const int size = style()->pixelMetric(QStyle::PM_SmallIconSize);
  if (m_wndNetRes) m_wndNetRes->setPaneIcon(zres::paneIcon(hc ? 162 : 161, size));
  if (m_wndLocalRes) m_wndLocalRes->setPaneIcon(zres::paneIcon(hc ? 164 : 163, size));
  if (m_wndCommandPane) m_wndCommandPane->setPaneIcon(zres::paneIcon(hc ? 166 : 165, size));
}

// ---------------------------------------------------------------- commands

void CMainFrame::MapFrameCommands() {
  // Command 57648 is handled with no action and shown always disabled.
  MapCommand(57648, [] {});
  MapUpdate(57648, [](ZkCmdUI* ui) { ui->Enable(false); });

  // Ids 210 to 218 each select a look; the radio mark sits on the id equal to the current look.
  MapCommandRange(210, 218, [this](unsigned id) { OnApplicationLook(int(id)); });
  MapCommand(220, [this] { OnOptions(); });
  MapUpdateRange(210, 218, [](ZkCmdUI* ui) {
    ui->Enable(true);
    ui->SetRadio(App() && App()->m_nApplicationLook == int(ui->m_nID));
  });

  MapCommand(221, [this] { OnViewBulletin(); });
  MapUpdate(221, [this](ZkCmdUI* ui) {
    ui->Enable(true);
    ui->SetCheck(IsBulletinBarVisible() ? 1 : 0);
  });

  MapCommand(32775, [this] { OnViewRibbonMinimize(); });
  MapUpdate(32775, [this](ZkCmdUI* ui) { ui->Enable(m_bRibbonMode); });

  MapCommand(32776, [this] { OnViewFullScreen(); });
  // Needs at least one frame that is not the folder list, because m_lstChildFrames leaves that
  // frame out.
  MapUpdate(32776, [this](ZkCmdUI* ui) { ui->Enable(m_lstChildFrames.size() >= 1); });

  // Only the command pane toggle asks the document area to lay itself out again.
  MapCommand(32772, [this] { TogglePane(m_wndCommandPane, true); });
  MapUpdate(32772, [this](ZkCmdUI* ui) {
    ui->Enable(true);
    if (m_wndCommandPane) ui->SetCheck(IsPaneVisible(m_wndCommandPane) ? 1 : 0);
  });
  MapCommand(32773, [this] { TogglePane(m_wndLocalRes, false); });
  MapUpdate(32773, [this](ZkCmdUI* ui) {
    ui->Enable(true);
    ui->SetCheck(m_wndLocalRes && IsPaneVisible(m_wndLocalRes) ? 1 : 0);
  });
  MapCommand(32774, [this] { TogglePane(m_wndNetRes, false); });
  MapUpdate(32774, [this](ZkCmdUI* ui) {
    ui->Enable(true);
    ui->SetCheck(m_wndNetRes && IsPaneVisible(m_wndNetRes) ? 1 : 0);
  });

  // Both split commands need two non-folder frames. The check marks the direction m_bSplitVertical
  // holds, and only while two or more groups exist.
  MapCommand(32805, [this] { OnWindowSplitHorz(); });
  MapUpdate(32805, [this](ZkCmdUI* ui) {
    ui->Enable(m_lstChildFrames.size() > 1);
    ui->SetCheck(m_bSplitVertical && TabGroupCount() > 1 ? 1 : 0);
  });
  MapCommand(32806, [this] { OnWindowSplitVert(); });
  MapUpdate(32806, [this](ZkCmdUI* ui) {
    ui->Enable(m_lstChildFrames.size() > 1);
    ui->SetCheck(!m_bSplitVertical && TabGroupCount() > 1 ? 1 : 0);
  });

  // Sync browsing is offered only with at least two tab groups.
  MapCommand(32807, [] {
    if (CAppSettings* app = App()) app->m_bSyncBrowsing = !app->m_bSyncBrowsing;
  });
  MapUpdate(32807, [this](ZkCmdUI* ui) {
    ui->Enable(TabGroupCount() >= 2);
    ui->SetCheck(App() && App()->m_bSyncBrowsing ? 1 : 0);
  });

  // m_pTimers is null until OnCreate, so these commands do nothing before then.
  for (unsigned page : {32781u, 32782u, 32783u}) MapCommand(page, [this, page] { if (m_pTimers) m_pTimers->OpenWebPage(int(page)); });
  MapCommand(32784, [this] { if (m_pTimers) m_pTimers->StartCompanion(true); });
  MapCommand(32817, [this] { if (m_pTimers) m_pTimers->FollowBulletin(); });

  MapCommand(59393, [this] { OnViewStatusBar(); });
  MapUpdate(59393, [this](ZkCmdUI* ui) {
    ui->Enable(true);
    // The check follows whichever status bar the mode built.
    QStatusBar* sb = m_bRibbonMode ? static_cast<QStatusBar*>(m_wndRibbonStatus) : m_wndClassicStatusBar;
    ui->SetCheck(sb && !sb->isHidden() ? 1 : 0);
  });

  MapCommand(131, [this] { OnWindowManager(); });

  // the framework's close and exit
  MapCommand(57602, [this] {
    if (ZkChildFrame* f = GetActiveChildFrame()) f->CloseFrame();
  });
  // Close is disabled when no child frame is active.
  MapUpdate(57602, [this](ZkCmdUI* ui) { ui->Enable(GetActiveChildFrame() != nullptr); });
  // Closing the main window goes through closeEvent below.
  MapCommand(57665, [this] { close(); });
}

void CMainFrame::UpdateFrameCommandUI() {
  m_binder.update();
  // The Esc shortcut belongs to the frame only while in full screen.
  if (m_pLeaveFullScreen) m_pLeaveFullScreen->setEnabled(IsFullScreen());
}

int CMainFrame::TabGroupCount() const { return m_pTabArea ? int(m_pTabArea->groups().size()) : 0; }

// With several groups, all are merged into the first. With one group of two or more windows, its
// last window becomes active and moves to a new group in the current direction: with tabs A, B, C,
// C moves out.
void CMainFrame::SplitStep() {
  const QList<zw::TabGroup*> groups = m_pTabArea->groups();
  if (groups.size() > 1) {
    for (int i = 1; i < groups.size(); ++i) m_pTabArea->moveGroup(groups[i], groups[0]);
    return;
  }
  // Two windows are enough: the folder list need not be one of them.
  zw::TabGroup* g = groups.value(0);
  if (!g || g->count() < 2) return;
  m_pTabArea->activateWindow(g->widget(g->count() - 1));
  m_pTabArea->moveActiveToNewGroup(m_bSplitVertical);
}

void CMainFrame::OnWindowSplitHorz() {
  // Already split the other way: merge first, then split anew. Already split this way: the single
  // SplitStep below merges, so the command toggles.
  if (!m_bSplitVertical && TabGroupCount() > 1) SplitStep();
  m_bSplitVertical = true;
  SplitStep();
}

void CMainFrame::OnWindowSplitVert() {
  if (m_bSplitVertical && TabGroupCount() > 1) SplitStep();
  m_bSplitVertical = false;
  SplitStep();
}

void CMainFrame::EnableTabGroups(bool enable) {
  // The settings are applied again before groups are enabled or disabled.
  m_pTabArea->setSettings(*m_mdiTabParams);
  m_pTabArea->setTabGroupsEnabled(enable);
}

bool CMainFrame::IsFullScreen() const { return m_pFullScreen && m_pFullScreen->isFullScreen(); }

void CMainFrame::OnViewFullScreen() {
  // The classic interface only toggles. The ribbon interface also restores a minimised ribbon on
  // entering, turns tab groups off while in full screen and brings the active child forward.
  if (!m_bRibbonMode) {
    m_pFullScreen->toggle();
    if (m_pLeaveFullScreen) m_pLeaveFullScreen->setEnabled(IsFullScreen());
    return;
  }
  const bool entering = !IsFullScreen();
  if (entering && m_wndRibbon->isMinimized()) m_wndRibbon->setMinimized(false);
  EnableTabGroups(!entering);
  if (entering)
    if (ZkChildFrame* f = GetActiveChildFrame()) m_pTabArea->activateWindow(f);
  m_pFullScreen->toggle();
  // After leaving, the document area is laid out again.
  if (!IsFullScreen()) centralWidget()->updateGeometry();
  if (m_pLeaveFullScreen) m_pLeaveFullScreen->setEnabled(IsFullScreen());
}

bool CMainFrame::IsBulletinBarVisible() const {
  // Shown only when both the bar and its host are not hidden.
  return m_wndBulletinBar && m_pBulletinHost && !m_pBulletinHost->isHidden() && !m_wndBulletinBar->isHidden();
}

void CMainFrame::OnViewBulletin() {
  if (!m_pBulletinHost) return;
  const bool show = !IsBulletinBarVisible();
  m_wndBulletinBar->setVisible(show);
  // Bar and host are shown or hidden together, which IsBulletinBarVisible relies on.
  m_pBulletinHost->setVisible(show);
}

void CMainFrame::OnViewRibbonMinimize() {
  if (m_wndRibbon) m_wndRibbon->toggleMinimized();
}

// isHidden counts only explicit hiding, so a pane inside a hidden window still counts as visible.
bool CMainFrame::IsPaneVisible(const zw::DockPane* pane) const { return pane && !pane->isHidden(); }

void CMainFrame::TogglePane(zw::DockPane* pane, bool relayout) {
  if (!pane) return;
  m_pDocks->showPane(pane, !IsPaneVisible(pane), true);
  if (relayout && centralWidget()) centralWidget()->updateGeometry();
}

void CMainFrame::OnViewStatusBar() {
  QStatusBar* sb = m_bRibbonMode ? static_cast<QStatusBar*>(m_wndRibbonStatus) : m_wndClassicStatusBar;
  // Flips the bar that the mode built.
  if (sb) sb->setVisible(sb->isHidden());
}

void CMainFrame::OnWindowManager() {
  // the window list: activate or close the chosen window
  QDialog dlg(this);
  dlg.setWindowTitle(zw::parseLabel(LoadResString(132)).plainText.remove(QStringLiteral("...")));
  auto* l = new QHBoxLayout(&dlg);
  auto* list = new QListWidget(&dlg);
  l->addWidget(list, 1);
  auto* buttons = new QVBoxLayout;
  l->addLayout(buttons);
  // Kept row for row with the list; QPointer turns a frame destroyed meanwhile into null.
  QList<QPointer<ZkChildFrame>> frames;
  for (ZkChildFrame* f : GetChildFrames()) {
    frames << f;
    list->addItem(f->GetFrameTitle());
    if (f == GetActiveChildFrame()) list->setCurrentRow(list->count() - 1);
  }
  auto* ok = new QPushButton(LoadResString(61480), &dlg);
  auto* activate = new QPushButton(LoadResString(61481), &dlg);
  auto* closeWindow = new QPushButton(LoadResString(61482), &dlg);
  ok->setDefault(true);
  for (QPushButton* b : {ok, activate, closeWindow}) buttons->addWidget(b);
  buttons->addStretch(1);
  auto chosen = [&]() -> ZkChildFrame* {
    const int row = list->currentRow();
    // No selection or a stale row gives null, so the buttons then do nothing to any frame.
    return row >= 0 && row < frames.size() ? frames[row].data() : nullptr;
  };
  connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
  connect(activate, &QPushButton::clicked, &dlg, [&] {
    if (ZkChildFrame* f = chosen()) ActivateChildFrame(f);
    dlg.accept();
  });
  // A double click acts as Activate.
  connect(list, &QListWidget::itemDoubleClicked, activate, &QPushButton::click);
  connect(closeWindow, &QPushButton::clicked, &dlg, [&] {
    const int row = list->currentRow();
    ZkChildFrame* f = chosen();
    // The row is removed only when the frame agreed to close, which keeps frames and list rows
    // aligned.
    if (f && f->CloseFrame()) {
      frames.removeAt(row);
      delete list->takeItem(row);
    }
  });
  dlg.exec();
}

// ---------------------------------------------------------------- child frames

void CMainFrame::PlaceChildFrame(ZkChildFrame* frame) {
  m_pTabArea->addWindow(frame, frame->GetFrameTitle());
  // FillClassicMenu does nothing when layout 130 is already shown.
  FillClassicMenu(130);
}

void CMainFrame::UnplaceChildFrame(ZkChildFrame* frame) {
  m_pTabArea->removeWindow(frame);
  // The leaving frame is skipped in the count, so this works whether or not GetChildFrames still
  // lists it.
  bool any = false;
  for (ZkChildFrame* f : GetChildFrames())
    if (f != frame) any = true;
  if (!any) FillClassicMenu(128);
}

void CMainFrame::ActivateChildFrame(ZkChildFrame* frame) {
  // The tab area is told first, then the base frame records the activation.
  if (frame && m_pTabArea) m_pTabArea->activateWindow(frame);
  ZkFrameWnd::ActivateChildFrame(frame);
}

void CMainFrame::UpdateFrameTitle() {
  ZkFrameWnd::UpdateFrameTitle();
  if (!m_pTabArea) return;
  // Tab captions are refreshed from each frame's title after the base has updated titles.
  for (QWidget* w : m_pTabArea->windows())
    if (auto* f = qobject_cast<ZkChildFrame*>(w)) m_pTabArea->setWindowTitleOf(f, f->GetFrameTitle());
}

ZkChildFrame* CMainFrame::FileListFrame() const { return m_pFileListFrame; }

void CMainFrame::UpdateChildFrameList() {
  // A folder-list frame is kept apart (the last one found, when several exist); the rest feed the
  // counts in the command updates.
  m_pFileListFrame = nullptr;
  m_lstChildFrames.clear();
  for (ZkChildFrame* f : GetChildFrames()) {
    if (f->IsFolderListFrame()) m_pFileListFrame = f;
    else m_lstChildFrames.append(f);
  }
}

// Hands the key to the free function of the same name.
bool CMainFrame::ForwardKeyToCommandLine(const QKeyEvent* e) { return ::ForwardKeyToCommandLine(e); }

void CMainFrame::OnAfterShellCommand() {
  // From the active window on, the first folder-list frame is brought forward and lists
  // the folder picked in the tree.
  ZkChildFrame* active = GetActiveChildFrame();
  if (!active) return;
  const std::vector<ZkChildFrame*> frames = GetChildFrames();
  // The search starts at the active frame itself. If that frame is not in the list, nothing is
  // activated.
  auto it = std::find(frames.begin(), frames.end(), active);
  for (; it != frames.end(); ++it) {
    if ((*it)->IsFolderListFrame()) {
      ActivateChildFrame(*it);
      (*it)->OnAfterShellCommand();
      return;
    }
  }
}

// Returns the active view of the last group whose current widget is a child frame, or null.
ZkView* CMainFrame::FindTabGroupActiveView() const {
  ZkView* result = nullptr;
  if (!m_pTabArea) return nullptr;
  for (zw::TabGroup* g : m_pTabArea->groups())
    if (auto* f = qobject_cast<ZkChildFrame*>(g->currentWidget())) result = f->GetActiveView();
  return result;
}

void CMainFrame::SyncViews(QWidget* source, unsigned msg, unsigned flags, int x, int y, int delta) {
  CAppSettings* app = App();
  // Does nothing unless sync browsing is on and at least two groups exist.
  if (!app || !app->m_bSyncBrowsing || !m_pTabArea || TabGroupCount() < 2) return;
  // Each group gives only its active view; the list is taken first, as a replay may change it.
  QList<QPointer<ZkView>> targets;
  for (zw::TabGroup* g : m_pTabArea->groups())
    if (auto* f = qobject_cast<ZkChildFrame*>(g->currentWidget()))
      if (ZkView* v = f->GetActiveView(); v && v != source) targets << v;
  // A view destroyed by an earlier replay reads as null, and the cast then skips it.
  for (const QPointer<ZkView>& v : targets)
    if (auto* follower = dynamic_cast<ISyncedView*>(v.data())) follower->ReplaySyncedInput(msg, flags, x, y, delta);
}

int CMainFrame::OnChangingActiveTab(zw::TabGroup* group, int) {
  if (!m_pTabArea || m_pTabArea->groups().isEmpty()) return 0;
  // Returns 1 only for the first group while in full screen.
  return group == m_pTabArea->groups().first() && IsFullScreen() ? 1 : 0;
}

// ---------------------------------------------------------------- services

bool CMainFrame::SetStatusText(const QString& text) {
  // Empty text shows the default string 122.
  const QString shown = text.isEmpty() ? LoadResString(122) : text;
  if (!m_bRibbonMode) {
    if (m_wndClassicStatusBar) {
      m_wndClassicStatusBar->setPaneText(kClassicTextPane, shown);
      if (!ZkInPaint()) m_wndClassicStatusBar->repaint();
    }
    // The classic bar returns at once without pumping events.
    return true;
  }
  if (m_wndRibbonStatus) {
    m_wndRibbonStatus->setPaneText(kStatusMessagePane, shown);
    if (!ZkInPaint()) m_wndRibbonStatus->repaint();
  }
  // Long work keeps the window alive here. Mouse clicks meanwhile are dropped; a quit (or
  // a close of the main window, which long work turns into one) stays asked for and makes
  // the work stop.
  return PumpPendingMessages();
}

// The classic bar shows coordinates in its shared text pane and does not repaint it at once.
// Always returns true.
bool CMainFrame::SetCoordinateText(const QString& text) {
  if (m_bRibbonMode) {
    if (m_wndRibbonStatus) {
      m_wndRibbonStatus->setPaneText(kStatusCoordinatePane, text);
      if (!ZkInPaint()) m_wndRibbonStatus->repaint();
    }
  } else if (m_wndClassicStatusBar) {
    m_wndClassicStatusBar->setPaneText(kClassicTextPane, text);
  }
  return true;
}

void CMainFrame::ShowProgress(bool show) {
  if (m_bRibbonMode) {
    if (!m_wndRibbonStatus) return;
    // Any old progress element is removed first. A new one needs at least 20 free pixels and is
    // min(free, 150) wide: 90 free gives 90, 300 free gives 150.
    m_wndRibbonStatus->removeElement(kStatusProgress);
    if (show) {
      const int free = m_wndRibbonStatus->freeWidth();
      if (free < 20) return;
      m_wndRibbonStatus->addProgress(kStatusProgress, std::min(free, 150), 22, zw::ElementStatusBar::Main);
    }
    m_wndRibbonStatus->repaint();
    return;
  }
  if (!m_wndClassicStatusBar) return;
  if (show) {
    // The classic bar shows progress by animating its icon pane.
    m_wndClassicStatusBar->playAnimation(kClassicIconPane, m_imlStatusAnimation, 500);
  } else {
    if (auto* p = m_wndClassicStatusBar->findChild<QProgressBar*>(QStringLiteral("classicProgress"))) p->hide();
    m_wndClassicStatusBar->repaint();
    // Hiding puts the still icon back after stopping the bar.
    m_wndClassicStatusBar->setPaneIcon(kClassicIconPane, m_bmpStatusIcon);
  }
}

void CMainFrame::SetProgressPos(int pos) {
  if (m_bRibbonMode) {
    // The ribbon ignores positions above 100. The classic bar creates its progress bar in the pane
    // on first use, fitted to the pane, with the value clamped: 130 shows 100, -5 shows 0.
    if (pos > 100 || !m_wndRibbonStatus) return;
    if (QProgressBar* p = m_wndRibbonStatus->progress(kStatusProgress)) p->setValue(pos);
    return;
  }
  if (!m_wndClassicStatusBar) return;
  QWidget* pane = m_wndClassicStatusBar->element(kClassicProgressPane);
  if (!pane) return;
  auto* p = pane->findChild<QProgressBar*>(QStringLiteral("classicProgress"));
  if (!p) {
    p = new QProgressBar(pane);
    p->setObjectName(QStringLiteral("classicProgress"));
    p->setRange(0, 100);
    p->setTextVisible(false);
  }
  p->setGeometry(pane->rect());
  p->show();
  p->setValue(std::clamp(pos, 0, 100));
}

void CMainFrame::OutputCommandText(const QString& text) {
  // History is kept even when no command window exists.
  m_history << text;
  if (m_pCommandText) m_pCommandText->AppendText(text);
}

QString CMainFrame::StatusText() const {
  if (m_bRibbonMode) return m_wndRibbonStatus ? m_wndRibbonStatus->paneText(kStatusMessagePane) : QString();
  return m_wndClassicStatusBar ? m_wndClassicStatusBar->paneText(kClassicTextPane) : QString();
}

bool CMainFrame::ProgressVisible() const {
  if (m_bRibbonMode) return m_wndRibbonStatus && m_wndRibbonStatus->progress(kStatusProgress);
  if (!m_wndClassicStatusBar) return false;
  auto* p = m_wndClassicStatusBar->findChild<QProgressBar*>(QStringLiteral("classicProgress"));
  // Counts as visible while the bar is shown or the icon pane is animating.
  return (p && !p->isHidden()) || m_wndClassicStatusBar->isAnimating(kClassicIconPane);
}

int CMainFrame::ProgressPos() const {
  QProgressBar* p = nullptr;
  if (m_bRibbonMode) p = m_wndRibbonStatus ? m_wndRibbonStatus->progress(kStatusProgress) : nullptr;
  else if (m_wndClassicStatusBar) p = m_wndClassicStatusBar->findChild<QProgressBar*>(QStringLiteral("classicProgress"));
  // Returns 0 when no progress bar exists.
  return p ? p->value() : 0;
}

void CMainFrame::ShowLocalResources() {
  if (m_wndLocalRes) m_pDocks->showPane(m_wndLocalRes, true, true);
  // Shows the local pane and also the bulletin bar when it is hidden.
  if (!IsBulletinBarVisible()) OnViewBulletin();
}

void CMainFrame::SetCommandPrompt(const QString& prompt) {
  if (m_pCommandText) m_pCommandText->SetPrompt(prompt);
}

void CMainFrame::ActivateCategory(int index) {
  // Only in ribbon mode, and only for a category whose tab is visible.
  if (!m_bRibbonMode || !m_wndRibbon || m_wndRibbon->categoryCount() == 0) return;
  if (zw::RibbonCategory* c = m_wndRibbon->category(index); c && c->isTabVisible()) m_wndRibbon->setActiveCategory(c);
}

void CMainFrame::closeEvent(QCloseEvent* e) {
  // a minimised ribbon is restored before the frame closes
  if (m_bRibbonMode && m_wndRibbon && m_wndRibbon->isMinimized()) m_wndRibbon->setMinimized(false);
  ZkFrameWnd::closeEvent(e);
}

QMenu* CMainFrame::createPopupMenu() {
  QMenu* m = ZkFrameWnd::createPopupMenu();
  if (!m) m = new QMenu(this);
  m->addSeparator();
  QAction* customise = m->addAction(LoadResString(159));
  // The added entry takes the state command 126 has at the moment the menu is built.
  customise->setEnabled(m_binder.state(126).enabled);
  connect(customise, &QAction::triggered, this, [this] { m_binder.run(126); });
  return m;
}

// ---------------------------------------------------------------- shared

CMainFrame* GetMainFrame() {
  ZkApplication* app = ZkGetApp();
  // Returns null without an application or when its main window is not a CMainFrame.
  return app ? qobject_cast<CMainFrame*>(app->GetMainWnd()) : nullptr;
}
