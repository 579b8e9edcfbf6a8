#pragma once
// The network-resources pane: a one-button toolbar (refresh) above the web view showing the
// online-service page of the host the profile names. The web view is made when the pane is
// first on screen (its tab brought forward), so that a run that never shows it starts no
// web engine.
#include <QWidget>

class QDockWidget;
class QToolBar;
class CWebExplorer;

class CNetResView : public QWidget {
  Q_OBJECT
 public:
  explicit CNetResView(QWidget* parent = nullptr);
  // Makes the web view (once) and loads the home page; shows "Create WebExplorer Error!"
  // when the view can not be made.
  void CreateBrowser();
  void NavigateHome();
  void OnRefresh();
  // The online-service page: the profile's "Options" "ServiceHost" and the page's path.
  static QUrl HomeUrl();

  CWebExplorer* m_wndBrowser = nullptr;
  QToolBar* m_wndToolBar = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override {}

 private:
  void CreateBrowserWhenSeen();
  bool m_bTried = false;
  QDockWidget* m_pDock = nullptr;
};
