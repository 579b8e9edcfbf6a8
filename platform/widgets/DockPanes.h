#pragma once
// Dockable panes with a title row of our own (icon, title, auto-hide pin, close), tabbing,
// toggling, and auto-hide: an auto-hidden pane leaves a button on a side bar of the frame
// and slides out over the frame while it is in use.
#include <QDockWidget>
#include <QHash>
#include <QPointer>

class QLabel;
class QMainWindow;
class QToolBar;
class QToolButton;

namespace zw {

class DockPane : public QDockWidget {
  Q_OBJECT
 public:
  DockPane(const QString& title, int id, QWidget* parent = nullptr);
  void setPaneIcon(const QPixmap& icon);
  QPixmap paneIcon() const { return m_icon; }
  bool isAutoHidden() const { return m_autoHidden; }

 signals:
  void autoHideToggled(bool autoHide);

 private:
  friend class DockManager;
  int m_id;
  QPixmap m_icon;
  QLabel* m_iconLabel;
  QToolButton* m_pin;
  bool m_autoHidden = false;
  Qt::DockWidgetArea m_homeArea = Qt::LeftDockWidgetArea;
};

class DockManager : public QObject {
  Q_OBJECT
 public:
  explicit DockManager(QMainWindow* frame);
  void enableAutoHide(Qt::DockWidgetAreas areas) { m_autoHideAreas = areas; }
  void addPane(DockPane* pane, Qt::DockWidgetArea area);
  // Puts `pane` as a tab beside `host`, shown and made the active tab.
  void attachAsTab(DockPane* host, DockPane* pane);
  void setAutoHide(DockPane* pane, bool autoHide);
  // Shows or hides; an auto-hidden pane slides out or back.
  void showPane(DockPane* pane, bool show, bool activate);
  bool isPaneVisible(const DockPane* pane) const;
  QList<DockPane*> panes() const { return m_panes; }
  QToolBar* sideBar(Qt::DockWidgetArea area) const { return m_sideBars.value(area); }
  QToolButton* sideButton(DockPane* pane) const { return m_sideButtons.value(pane); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QToolBar* ensureSideBar(Qt::DockWidgetArea area);
  void slideOut(DockPane* pane);
  void slideIn(DockPane* pane);
  QMainWindow* m_frame;
  QList<DockPane*> m_panes;
  QHash<int, QToolBar*> m_sideBars;
  QHash<DockPane*, QToolButton*> m_sideButtons;
  QPointer<DockPane> m_slidOut;
  Qt::DockWidgetAreas m_autoHideAreas = Qt::AllDockWidgetAreas;
};

}  // namespace zw
