#pragma once
// The one top-level window: a document area of MDI tab groups under either a ribbon or a
// classic menu bar and toolbar, with three dockable panes, a bulletin bar and a status bar.
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <set>
#include <functional>
#include <vector>

#include "AdvBar.h"
#include "CommandLayout.h"
#include "DrawingHost.h"
#include "Themes.h"
#include "ZkFrameWnd.h"

class QComboBox;
class COutputWnd;
class QMenuBar;
class QToolBar;
class QAbstractButton;
class QShortcut;
class CFrameTimers;
class ZkChildFrame;
class ZkView;

namespace zw {
class DockManager;
class DockPane;
class ElementStatusBar;
class FullScreenManager;
class RibbonBar;
class TabGroup;
class TabGroupArea;
struct TabGroupSettings;
}  // namespace zw

class CMainFrame : public ZkFrameWnd, public CDrawingHost, public CThemedWindow {
  Q_OBJECT
 public:
  // Bars and panes whose creation is checked; a test can make any of them fail.
  enum class CreateStep {
    Frame, RibbonBar, RibbonStatusBar, MenuBar, ToolBar, ToolBarResource, StatusBar, BulletinBar,
    LocalPane, NetPane, CommandPane
  };
  static std::function<bool(CreateStep)> s_createHook;

  CMainFrame();
  ~CMainFrame() override;

  // Loads the title and builds the frame; false when OnCreate returned -1.
  bool LoadFrame(unsigned resourceId) override;
  int OnCreate();

  bool IsRibbonMode() const { return m_bRibbonMode; }
  bool IsFullScreen() const override;
  bool IsBulletinBarVisible() const;
  bool IsPaneVisible(const zw::DockPane* pane) const;

  // Services to documents and views.
  bool SetStatusText(const QString& text) override;
  bool SetCoordinateText(const QString& text) override;
  void ShowProgress(bool show) override;
  void SetProgressPos(int pos) override;
  void OutputCommandText(const QString& text) override;
  void SetCommandPrompt(const QString& prompt) override;
  void ActivateCategory(int index) override;
  // What the services showed (read by tests).
  const QStringList& CommandHistory() const { return m_history; }
  QString StatusText() const;
  bool ProgressVisible() const;
  int ProgressPos() const;
  // Shows the local-resources pane (activated) and the bulletin bar.
  void ShowLocalResources();
  void UpdateChildFrameList() override;
  bool ForwardKeyToCommandLine(const QKeyEvent* e) override;
  int ChildFrameCount() const { return int(m_lstChildFrames.size()); }
  ZkChildFrame* FileListFrame() const;
  // Passes a folder picked in the folder tree on to the folder list's frame.
  void OnAfterShellCommand();
  void ActivateChildFrame(ZkChildFrame* frame) override;
  void UpdateFrameTitle() override;
  ZkView* FindTabGroupActiveView() const override;
  // Synchronised browsing: replays one view's input into the active view of every other
  // tab group that follows others (drawing and raster views; never the source).
  void SyncViews(QWidget* source, unsigned msg, unsigned flags, int x, int y, int delta);
  int OnChangingActiveTab(zw::TabGroup* group, int newIndex);

  // Construction steps.
  bool CreateRibbon();
  bool CreateBulletinBar();
  bool CreateDockingPanes();
  void SetPaneIcons();

  // Command handlers of the frame.
  void OnWindowSplitHorz();
  void OnWindowSplitVert();
  void OnViewFullScreen();
  void OnViewBulletin();
  void OnViewRibbonMinimize();
  void TogglePane(zw::DockPane* pane, bool relayout);
  void OnViewStatusBar();
  void OnWindowManager();
  // Applies a theme (210-218), redraws and remembers it.
  void OnApplicationLook(int id) override;
  // Applies a theme; remember: with the wait cursor, and written to the profile.
  void ApplyApplicationLook(int id, bool remember);
  void OnOptions();
  // Refreshes the enabled and checked state of every bar element.
  void UpdateFrameCommandUI();
  // The frame's keyboard accelerators: every key the command layout's menus name, and
  // Ctrl+F4 to close the active window; each runs its command when it is enabled.
  const std::vector<std::pair<QShortcut*, int>>& Accelerators() const { return m_accelerators; }
  // The splash, the companion, the bulletins and the web commands.
  CFrameTimers* Timers() const { return m_pTimers; }

  zw::TabGroupArea* TabArea() const { return m_pTabArea; }
  QMenuBar* ClassicMenuBar() const { return m_wndClassicMenuBar; }
  // The classic menu shown now: 128 with no document window, else 130.
  int ClassicMenuId() const { return m_nClassicMenu; }

  // Members, in the order of the frame's description.
  bool m_bSplitVertical = true;
  zw::DockPane* m_wndLocalRes = nullptr;
  zw::DockPane* m_wndNetRes = nullptr;
  QPointer<ZkChildFrame> m_pFileListFrame;
  QList<QPointer<ZkChildFrame>> m_lstChildFrames;
  QStringList m_arrBulletinText, m_arrBulletinUrl;
  int m_nBulletin = -1;
  zw::TabGroupSettings* m_mdiTabParams = nullptr;
  QPixmap m_bmpStatusIcon;
  QList<QPixmap> m_imlStatusAnimation;
  zw::RibbonBar* m_wndRibbon = nullptr;
  QAbstractButton* m_btnApplication = nullptr;
  QPixmap m_imgPanelIcons;
  zw::ElementStatusBar* m_wndRibbonStatus = nullptr;
  zw::DockPane* m_wndCommandPane = nullptr;
  CAdvBar* m_wndBulletinBar = nullptr;
  QComboBox* m_pLayerCombo = nullptr;
  QMenuBar* m_wndClassicMenuBar = nullptr;
  QToolBar* m_wndClassicToolBar = nullptr;
  zw::ElementStatusBar* m_wndClassicStatusBar = nullptr;

 protected:
  void PlaceChildFrame(ZkChildFrame* frame) override;
  void UnplaceChildFrame(ZkChildFrame* frame) override;

  void closeEvent(QCloseEvent* e) override;
  // The bars' and panes' context menu ends with the customise command.
  QMenu* createPopupMenu() override;

 private:
  class Target;
  bool Created(CreateStep step, bool ok) const;
  void CreateAccelerators();
  std::vector<std::pair<QShortcut*, int>> m_accelerators;
  QShortcut* m_pLeaveFullScreen = nullptr;
  CFrameTimers* m_pTimers = nullptr;
  void SplitStep();
  void MapFrameCommands();
  void FillClassicMenu(int menuId);
  void EnableTabGroups(bool enable);
  zw::LayoutContext MakeLayoutContext();
  int TabGroupCount() const;

  bool m_bRibbonMode = false;
  int m_nClassicMenu = 0;
  Target* m_pTarget = nullptr;
  zw::CommandBinder m_binder;
  zw::TabGroupArea* m_pTabArea = nullptr;
  zw::DockManager* m_pDocks = nullptr;
  zw::FullScreenManager* m_pFullScreen = nullptr;
  QToolBar* m_pBulletinHost = nullptr;
  QTimer* m_pUpdateTimer = nullptr;
  COutputWnd* m_pCommandText = nullptr;
  QStringList m_history;
};

// The application's main frame, or null.
CMainFrame* GetMainFrame();
