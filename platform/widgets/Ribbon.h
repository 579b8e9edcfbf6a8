#pragma once
// A ribbon on Qt: application button and menu, categories of panels with large and small
// buttons, split and menu buttons, check boxes and widget slots, elements beside the
// category tabs, a quick access toolbar, keytips, and minimise/restore.
#include <QFrame>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "CommandLayout.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class QMenu;
class QPushButton;

namespace zw {

class RibbonBar;

class RibbonPanel : public QFrame {
  Q_OBJECT
 public:
  RibbonPanel(const QString& name, QWidget* parent = nullptr);
  QString name() const { return m_name; }
  void setIcon(const QPixmap& icon) { m_icon = icon; }
  QPixmap icon() const { return m_icon; }

  QToolButton* addLargeButton(const QString& label, const QPixmap& icon);
  QToolButton* addSmallButton(const QString& label, const QPixmap& icon);
  QCheckBox* addCheckBox(const QString& label);
  // A widget in a small row (three rows to a column), at the given width.
  void addWidget(QWidget* w, int width);
  void addSeparator();
  QList<QWidget*> elements() const { return m_elements; }

 private:
  void placeSmall(QWidget* w);
  QString m_name;
  QPixmap m_icon;
  QHBoxLayout* m_columns;
  QVBoxLayout* m_smallColumn = nullptr;
  int m_smallRows = 0;
  QList<QWidget*> m_elements;
};

class RibbonCategory : public QWidget {
  Q_OBJECT
 public:
  RibbonCategory(const QString& name, QWidget* parent = nullptr);
  QString name() const { return m_name; }  // as given, with "&"
  RibbonPanel* addPanel(const QString& name, const QPixmap& icon);
  QList<RibbonPanel*> panels() const { return m_panels; }
  bool isTabVisible() const { return m_tabVisible; }
  // A panel that does not fit shows as one button that pops it out.
  bool isPanelCollapsed(int index) const;
  QToolButton* collapseButton(int index) const { return m_collapseButtons.value(index); }
  void relayoutPanels();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class RibbonBar;
  void popOutPanel(RibbonPanel* panel, QToolButton* under);
  QString m_name;
  QList<RibbonPanel*> m_panels;
  QList<QToolButton*> m_collapseButtons;
  QHBoxLayout* m_layout;
  QFrame* m_popup = nullptr;
  RibbonPanel* m_popped = nullptr;
  bool m_tabVisible = true;
};

// The menu of the application button: commands on the left, the recent documents (or
// the sub-items of the hovered command) on the right, a row of buttons at the bottom.
class RibbonAppMenu : public QFrame {
  Q_OBJECT
 public:
  explicit RibbonAppMenu(QWidget* parent = nullptr);
  QToolButton* addCommand(const QString& label, const QPixmap& large);
  // Sub-items shown on the right while the command is hovered.
  void addSubLabel(QToolButton* owner, const QString& text);
  QToolButton* addSubCommand(QToolButton* owner, const QString& label, const QPixmap& large);
  void addSeparator();
  void setRecentList(const QString& title, int width);
  QToolButton* addBottomButton(const QString& label, const QPixmap& small);

  void setRecentFiles(const QStringList& paths);
  QList<QPushButton*> recentButtons() const { return m_recentButtons; }
  void popupBelow(QWidget* anchor);
  QWidget* subPanel(QToolButton* owner) const;

 signals:
  void recentFileChosen(int index);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QWidget* panelFor(QToolButton* owner);
  QVBoxLayout* m_left;
  QStackedWidget* m_right;
  QWidget* m_recentPage;
  QVBoxLayout* m_recentLayout;
  QLabel* m_recentTitle;
  QHBoxLayout* m_bottom;
  QStringList m_recent;
  QList<QPushButton*> m_recentButtons;
  QList<QToolButton*> m_commands;
  QList<QPair<QToolButton*, QWidget*>> m_subPanels;
};

class RibbonBar : public QWidget {
  Q_OBJECT
 public:
  explicit RibbonBar(QWidget* parent = nullptr);
  ~RibbonBar() override;
  // The colours of the bar (tabs row) and of the panels' area, as a theme gives them.
  void setColors(const QColor& bar, const QColor& panels, const QColor& text);

  void setBinder(CommandBinder* binder) { m_binder = binder; }
  CommandBinder* binder() const { return m_binder; }

  // Application button: picture, "\nf"-style text (its keytip) and tooltip.
  void setApplicationButton(const QPixmap& image, const QString& text, const QString& tooltip);
  QAbstractButton* applicationButton() const;
  RibbonAppMenu* applicationMenu() const { return m_appMenu; }

  RibbonCategory* addCategory(const QString& name);
  int categoryCount() const { return int(m_categories.size()); }
  RibbonCategory* category(int index) const;
  RibbonCategory* activeCategory() const;
  bool setActiveCategory(RibbonCategory* c);  // false when hidden or not ours

  // Elements at the right of the category tabs.
  QToolButton* addTabRowButton(const QString& label, const QPixmap& icon);

  // The quick access toolbar copies the first element of each command.
  void setQuickAccessCommands(const QList<int>& commands);
  QList<int> quickAccessCommands() const { return m_qatCommands; }
  QList<QToolButton*> quickAccessButtons() const { return m_qatButtons; }

  void setMinimized(bool minimized);
  bool isMinimized() const { return m_minimized; }
  void toggleMinimized() { setMinimized(!m_minimized); }
  bool isPanelAreaShown() const;

  // Elements for keytips and the quick access toolbar; category null: app menu, tab row.
  void registerElement(QWidget* w, int command, const QString& keytip, RibbonCategory* category, const QPixmap& smallIcon = {});
  QList<QWidget*> elementsFor(int command) const;

  // Keytips: Alt shows the first level; a letter goes down or runs; Escape goes up.
  void showKeytips();
  void hideKeytips();
  bool keytipsShown() const { return m_keytipLevel != KeytipOff; }
  QStringList visibleKeytips() const;
  bool pressKeytip(const QString& key);  // what typing does; true when consumed

  // The ribbon's commands run through the binder; a command closes a popped-out panel area.
  void commandFired();

 signals:
  void categoryActivated(int index);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  struct Element {
    QPointer<QWidget> widget;
    int command;
    QString keytip;
    RibbonCategory* category;
    QPixmap smallIcon;
  };
  enum KeytipLevel { KeytipOff, KeytipTop, KeytipCategory };
  void showLevel(KeytipLevel level);
  void clearKeytipLabels();
  void placeKeytip(QWidget* w, const QString& text);
  void showPanelPopup(bool show);

  CommandBinder* m_binder = nullptr;
  QAbstractButton* m_appButton;
  QString m_appKeytip;
  RibbonAppMenu* m_appMenu;
  QHBoxLayout* m_qatLayout;
  QTabBar* m_tabs;
  QHBoxLayout* m_tabRowLayout;
  QStackedWidget* m_stack;
  QList<RibbonCategory*> m_categories;
  QList<int> m_qatCommands;
  QList<QToolButton*> m_qatButtons;
  QList<Element> m_elements;
  QList<QPair<QWidget*, QString>> m_tabRowTips;
  bool m_minimized = false;
  bool m_popupShown = false;
  KeytipLevel m_keytipLevel = KeytipOff;
  bool m_altAlone = false;
  QString m_typed;
  QList<QPair<QString, std::function<void()>>> m_keytipActions;
  QList<QLabel*> m_keytipLabels;
};

// Builds ribbon content from the layout. `slotWidget` supplies the widget of a combo slot.
void buildRibbon(RibbonBar* ribbon, const RibbonDef& def, const LayoutContext& ctx,
                 const std::function<QWidget*(const LayoutItem&)>& slotWidget = {});

}  // namespace zw
