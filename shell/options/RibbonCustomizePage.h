#pragma once
// The options sheet's page that customises the ribbon: commands chosen from named
// categories are added to, removed from and ordered on the quick access toolbar.
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
namespace zw {
class RibbonBar;
}

class CRibbonCustomizePage : public QWidget {
  Q_OBJECT
 public:
  using Category = QPair<QString, QList<int>>;
  // ribbon: the ribbon whose toolbar is customised; categories: the lists the user chooses
  // commands from; defaults: the toolbar that Reset brings back.
  CRibbonCustomizePage(zw::RibbonBar* ribbon, const QList<Category>& categories, const QList<int>& defaults,
                       QWidget* parent = nullptr);

  // The toolbar as the page has it now; Apply gives it to the ribbon.
  QList<int> QuickAccessCommands() const;
  void Apply();

  // The toolbar kept between runs (the workspace's "QuickAccessToolbar"): the stored
  // commands that the layout places, else `defaults`.
  static void StoreQuickAccess(const QList<int>& commands);
  static QList<int> StoredQuickAccess(const QList<int>& defaults);

  // The name a command is listed under: its text in the document menu, else on the ribbon.
  static QString CommandName(zw::RibbonBar* ribbon, int command);

  QComboBox* categoryCombo() const { return m_category; }
  QListWidget* commandList() const { return m_commands; }
  QListWidget* toolbarList() const { return m_toolbar; }
  QPushButton* addButton() const { return m_add; }
  QPushButton* removeButton() const { return m_remove; }
  QToolButton* upButton() const { return m_up; }
  QToolButton* downButton() const { return m_down; }
  QPushButton* resetButton() const { return m_reset; }

 private:
  QListWidgetItem* makeItem(int command) const;
  void fillCommands(int category);
  void fillToolbar(const QList<int>& commands);
  void addChosen();
  void removeChosen();
  void moveChosen(int step);
  void updateButtons();

  zw::RibbonBar* m_ribbon;
  QList<Category> m_categories;
  QList<int> m_defaults;
  QComboBox* m_category;
  QListWidget* m_commands;
  QListWidget* m_toolbar;
  QPushButton* m_add;
  QPushButton* m_remove;
  QToolButton* m_up;
  QToolButton* m_down;
  QPushButton* m_reset;
};
