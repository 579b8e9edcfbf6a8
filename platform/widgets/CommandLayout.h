#pragma once
#include <QKeySequence>
// The command layout as data: one description from which the ribbon, the classic menus and
// the toolbars are built, so the three cannot drift apart.
#include <QString>
#include <functional>
#include <set>
#include <vector>

#include "CommandUi.h"

class QMenu;
class QMenuBar;
class QPixmap;
class QToolBar;
class QWidget;

namespace zw {

enum class ItemKind {
  Command,      // menu item or ribbon button
  Separator,
  Popup,        // sub-menu (children)
  Label,        // a caption inside a menu
  CheckBox,     // ribbon check box
  SplitButton,  // ribbon button with a menu from its arrow
  MenuButton,   // ribbon button that only opens a menu
  RecentList,   // application menu's recent documents
  BottomButton, // application menu's bottom row
  ComboSlot     // a place for a widget of the frame's own (the layer list)
};

struct LayoutItem {
  ItemKind kind = ItemKind::Command;
  int command = 0;
  int stringId = 0;   // label from the string table; 0 uses `text`
  QString text;       // label as written in a menu resource
  int smallImage = -1;
  int largeImage = -1;
  int menuId = 0;     // split and menu buttons: the menu under the arrow
  int width = 0;      // recent list and combo slot
  bool descriptionAlwaysShown = false;
  bool menuRightAligned = false;
  QString keys;       // access letters of the application menu's elements
  int tooltipString = 0;
  int descriptionString = 0;
  std::vector<LayoutItem> children;
};

struct RibbonPanelDef {
  int nameString = 0;
  int icon = -1;  // index in the panel icon strip
  std::vector<LayoutItem> items;
};

struct RibbonCategoryDef {
  int nameString = 0;
  int smallStrip = 0;  // strip ids passed to LayoutContext::image
  int largeStrip = 0;
  std::vector<RibbonPanelDef> panels;
};

struct AppMenuDef {
  int buttonImage = 0;  // the application button's picture
  QString buttonText;   // "\nf"
  int tooltipString = 0;
  int nameString = 0;
  int smallStrip = 0;
  int largeStrip = 0;
  std::vector<LayoutItem> items;
};

struct RibbonDef {
  int panelStrip = 0;  // icons of panels and tab-row buttons (16 x 16)
  AppMenuDef app;
  std::vector<RibbonCategoryDef> categories;
  std::vector<LayoutItem> tabRow;  // smallImage: index in the panel strip
  std::vector<int> quickAccess;
};

struct MenuDef {
  int id = 0;
  std::vector<LayoutItem> items;  // a bar's top level: Popup items
};

struct ToolbarDef {
  int id = 0;
  std::vector<int> buttons;  // 0: separator
};

struct CommandLayoutDef {
  RibbonDef ribbon;
  std::vector<MenuDef> menus;
  std::vector<ToolbarDef> toolbars;
  // Strips that only lend their pictures to menu items; nothing is placed from them.
  std::vector<ToolbarDef> imageStrips;
  const MenuDef* menu(int id) const;
  const ToolbarDef* toolbar(int id) const;
};

// What the builders need from their host.
struct LayoutContext {
  CommandBinder* binder = nullptr;
  std::function<QString(int stringId)> string;
  std::function<QPixmap(int strip, int index)> image;
  // Toolbar button images: the image of the n-th button (separators not counted).
  std::function<QPixmap(int toolbarId, int buttonIndex)> toolbarImage;
  // Menus for split and menu buttons; null when the id has none.
  std::function<QMenu*(int menuId, QWidget* parent)> menu;
  // Tooltip of a toolbar button; empty leaves none.
  std::function<QString(int command)> commandTip;
  QString label(const LayoutItem& item) const;
};

// Every command id an item list places (children included).
void collectCommands(const std::vector<LayoutItem>& items, std::set<int>& out);
std::set<int> placedCommands(const CommandLayoutDef& layout);
// Every key a menu item names after its text ("打开(&O)...\tCtrl+O"), with its command, in
// menu order; a key named twice keeps its first command.
std::vector<std::pair<QKeySequence, int>> menuAccelerators(const CommandLayoutDef& layout, const LayoutContext& ctx);

// Menus and toolbars bound to the binder of the context.
void fillMenu(QMenu* menu, const std::vector<LayoutItem>& items, const LayoutContext& ctx);
QMenu* buildMenu(const MenuDef& def, QWidget* parent, const LayoutContext& ctx);
void fillMenuBar(QMenuBar* bar, const MenuDef& def, const LayoutContext& ctx);
void fillToolBar(QToolBar* bar, const ToolbarDef& def, const LayoutContext& ctx);

}  // namespace zw
