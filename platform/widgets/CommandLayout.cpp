/*
 * Builds Qt menus, menu bars and toolbars from a CommandLayoutDef, and answers queries over the
 * same item trees. Each label comes through LayoutContext::label and is split by parseLabel into
 * display text, mnemonic and accelerator. Each built action stores its command id in its data.
 * When the context has a binder, the action is bound so that triggering it runs the command and
 * CommandBinder::update() refreshes it. placedCommands and menuAccelerators recurse through
 * children the same way fillMenu does.
 */
#include "CommandLayout.h"

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QToolBar>

namespace zw {

// Linear search; with duplicate ids the first menu wins, and an unknown id gives null.
const MenuDef* CommandLayoutDef::menu(int id) const {
  for (const MenuDef& m : menus)
    if (m.id == id) return &m;
  return nullptr;
}

// Placed toolbars are searched before image strips, so a toolbar shadows a strip that has the same
// id.
const ToolbarDef* CommandLayoutDef::toolbar(int id) const {
  for (const ToolbarDef& t : toolbars)
    if (t.id == id) return &t;
  for (const ToolbarDef& t : imageStrips)
    if (t.id == id) return &t;
  return nullptr;
}

QString LayoutContext::label(const LayoutItem& item) const {
  // A nonzero stringId always wins over text; without a string callback it yields an empty label
  // rather than falling back to text.
  if (item.stringId != 0) return string ? string(item.stringId) : QString();
  return item.text;
}

// Adds to out rather than replacing it, so several calls into one set merge without duplicates;
// command 0 (separators, plain popups) is skipped.
void collectCommands(const std::vector<LayoutItem>& items, std::set<int>& out) {
  for (const LayoutItem& it : items) {
    if (it.command != 0) out.insert(it.command);
    collectCommands(it.children, out);
  }
}

// Walks the application menu, each category's panels, the tab row, quick access, the classic menus
// and the toolbars; image strips are left out.
std::set<int> placedCommands(const CommandLayoutDef& layout) {
  std::set<int> ids;
  const RibbonDef& r = layout.ribbon;
  collectCommands(r.app.items, ids);
  for (const RibbonCategoryDef& c : r.categories)
    for (const RibbonPanelDef& p : c.panels) collectCommands(p.items, ids);
  collectCommands(r.tabRow, ids);
  ids.insert(r.quickAccess.begin(), r.quickAccess.end());
  for (const MenuDef& m : layout.menus) collectCommands(m.items, ids);
  for (const ToolbarDef& t : layout.toolbars)
    for (int id : t.buttons)
      if (id != 0) ids.insert(id);
  return ids;
}

namespace {

// Popups are only descended into, never read for their own key; with duplicate keys the linear
// scan keeps the first item in menu order.
void collectAccelerators(const std::vector<LayoutItem>& items, const LayoutContext& ctx,
                         std::vector<std::pair<QKeySequence, int>>& out) {
  for (const LayoutItem& it : items) {
    if (it.kind == ItemKind::Popup) {
      collectAccelerators(it.children, ctx, out);
      continue;
    }
    if (it.command == 0) continue;
    // For example "&Open...\tCtrl+O" gives the accelerator "Ctrl+O", and QKeySequence::fromString
    // turns it into the Ctrl+O key.
    const QKeySequence key = parseLabel(ctx.label(it)).shortcut();
    if (key.isEmpty()) continue;
    if (std::none_of(out.begin(), out.end(), [&](const auto& k) { return k.first == key; })) out.emplace_back(key, it.command);
  }
}

}  // namespace

std::vector<std::pair<QKeySequence, int>> menuAccelerators(const CommandLayoutDef& layout, const LayoutContext& ctx) {
  std::vector<std::pair<QKeySequence, int>> keys;
  for (const MenuDef& m : layout.menus) collectAccelerators(m.items, ctx, keys);
  return keys;
}

// Separators, popups (recursively) and captions are handled specially; every other kind,
// ribbon-only kinds included, becomes a plain action.
void fillMenu(QMenu* menu, const std::vector<LayoutItem>& items, const LayoutContext& ctx) {
  for (const LayoutItem& it : items) {
    switch (it.kind) {
      case ItemKind::Separator: menu->addSeparator(); break;
      case ItemKind::Popup: {
        QMenu* sub = menu->addMenu(parseLabel(ctx.label(it)).text);
        fillMenu(sub, it.children, ctx);
        break;
      }
      case ItemKind::Label: menu->addSection(parseLabel(ctx.label(it)).plainText); break;
      default: {
        const ParsedLabel pl = parseLabel(ctx.label(it));
        // the accelerator is shown beside the text, as the resource writes it
        QAction* a = menu->addAction(pl.accelerator.isEmpty() ? pl.text : pl.text + QLatin1Char('\t') + pl.accelerator);
        // The id is stored even when it is 0, but only nonzero ids are bound to the binder.
        a->setData(it.command);
        if (ctx.binder && it.command != 0) ctx.binder->bindAction(a, it.command);
        break;
      }
    }
  }
}

// The new menu is a child of parent, which owns it; with a null parent the caller owns it.
QMenu* buildMenu(const MenuDef& def, QWidget* parent, const LayoutContext& ctx) {
  auto* m = new QMenu(parent);
  fillMenu(m, def.items, ctx);
  return m;
}

// Only top-level Popup items become bar menus; other kinds at the top level are ignored.
void fillMenuBar(QMenuBar* bar, const MenuDef& def, const LayoutContext& ctx) {
  for (const LayoutItem& it : def.items) {
    if (it.kind != ItemKind::Popup) continue;
    QMenu* m = bar->addMenu(parseLabel(ctx.label(it)).text);
    fillMenu(m, it.children, ctx);
  }
}

void fillToolBar(QToolBar* bar, const ToolbarDef& def, const LayoutContext& ctx) {
  // index counts buttons only, as toolbarImage expects: buttons {5, 0, 7} ask for images 0 and 1.
  int index = 0;
  for (int id : def.buttons) {
    if (id == 0) {
      bar->addSeparator();
      continue;
    }
    // The button has no text; it shows only its icon and the tooltip from commandTip.
    QAction* a = bar->addAction(QString());
    a->setData(id);
    if (ctx.toolbarImage) a->setIcon(QIcon(ctx.toolbarImage(def.id, index)));
    if (ctx.commandTip) a->setToolTip(ctx.commandTip(id));
    if (ctx.binder) ctx.binder->bindAction(a, id);
    ++index;
  }
}

}  // namespace zw
