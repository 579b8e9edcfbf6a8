#pragma once
// MDI tab groups: the document area as a splitter of tab widgets. Windows live in tabs;
// the active window can move into a new group beside or below, and groups merge back.
#include <QPointer>
#include <QTabWidget>
#include <QWidget>
#include <functional>

class QSplitter;
class QTabBar;

namespace zw {

struct TabGroupSettings {
  bool closeOnActiveTab = true;  // a close button on the active tab only
  bool documentIcons = false;
  bool autoColors = true;        // each tab gets a colour strip of its own
  bool documentMenu = true;      // a menu of the group's windows at the right edge
  bool tabsMovable = false;
};

class TabGroup : public QTabWidget {
  Q_OBJECT
 public:
  explicit TabGroup(QWidget* parent = nullptr);
  void applySettings(const TabGroupSettings& s);
  QList<QWidget*> windows() const;

 private:
  void refreshCloseButtons();
  TabGroupSettings m_settings;
};

class TabGroupArea : public QWidget {
  Q_OBJECT
 public:
  explicit TabGroupArea(QWidget* parent = nullptr);
  ~TabGroupArea() override;

  void setSettings(const TabGroupSettings& s);
  TabGroupSettings settings() const { return m_settings; }
  // With groups off, one group shows without its tab row (full screen uses it).
  void setTabGroupsEnabled(bool enabled);
  bool tabGroupsEnabled() const { return m_enabled; }

  // Adds a window as a new tab of the active group and activates it.
  void addWindow(QWidget* w, const QString& title);
  // Takes a window out of its group (the window itself is left alone).
  void removeWindow(QWidget* w);
  QList<TabGroup*> groups() const { return m_groups; }
  TabGroup* groupOf(const QWidget* w) const;
  // Every window in group order, then tab order.
  QList<QWidget*> windows() const;

  QWidget* activeWindow() const;
  TabGroup* activeGroup() const;
  void activateWindow(QWidget* w);
  void setWindowTitleOf(QWidget* w, const QString& title);

  // Moves the active window into a new group after its own; `vertical` puts the groups
  // side by side (a vertical split line), else one above the other. False when not done.
  bool moveActiveToNewGroup(bool vertical);
  // Moves every window of `from` into `to` (the groups keep their order).
  void moveGroup(TabGroup* from, TabGroup* to);
  void mergeAllIntoFirst();
  Qt::Orientation splitOrientation() const;

  // Asked before a click changes a group's active tab; true refuses the change.
  std::function<bool(TabGroup* group, int newIndex)> changingActiveTab;
  // Asked when a tab's close button is pressed; default closes the window.
  std::function<void(QWidget* w)> closeRequested;

 signals:
  void activeWindowChanged(QWidget* w);
  void windowRemoved(QWidget* w);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  TabGroup* newGroup(int at);
  void removeEmptyGroups();
  void takeWindow(QWidget* w);
  void watchGroup(TabGroup* g);
  QSplitter* m_splitter;
  QList<TabGroup*> m_groups;
  QPointer<TabGroup> m_activeGroup;
  TabGroupSettings m_settings;
  bool m_enabled = true;
};

}  // namespace zw
