/*
 * Builds the quick access customise page. A category combo fills a list of commands; Add, Remove
 * and the arrows edit a second list that is the toolbar being built. Each item carries its command
 * id under kCommandRole. The page starts from the ribbon's current quick access commands and
 * changes nothing until Apply sets them on the ribbon. Names come from the frame layout's menus
 * and the ribbon's buttons, and the static helpers store and read the list in the profile as
 * comma-separated ids.
 */
#include "RibbonCustomizePage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>

#include "CommandLayout.h"
#include "FrameLayout.h"
#include "Glyphs.h"
#include "ResStrings.h"
#include "Ribbon.h"
#include "ZkApplication.h"

namespace {

// The role under which every list item stores its command id.
constexpr int kCommandRole = Qt::UserRole + 1;
// The menu whose labels CommandName tries first.
constexpr int kDocumentMenu = 130;

// Depth-first: skips separators and entries with neither text nor a string id, and returns the
// first match in order, a parent before its children.
const zw::LayoutItem* findItem(const std::vector<zw::LayoutItem>& items, int command) {
  for (const zw::LayoutItem& it : items) {
    if (it.kind != zw::ItemKind::Separator && it.command == command && (!it.text.isEmpty() || it.stringId)) return &it;
    if (const zw::LayoutItem* child = findItem(it.children, command)) return child;
  }
  return nullptr;
}

QString labelText(const zw::LayoutItem& item) {
  // A string id, when set, wins over the item's inline text.
  const QString raw = item.stringId ? LoadResString(unsigned(item.stringId)) : item.text;
  // A string-table label may carry its tooltip after a line break.
  return zw::parseLabel(raw.section(QLatin1Char('\n'), 0, 0)).tipText();
}

}  // namespace

// Tries the document menu, then the ribbon's buttons for the command (their label, then their
// tooltip), then every menu; empty when none gives a name.
QString CRibbonCustomizePage::CommandName(zw::RibbonBar* ribbon, int command) {
  const zw::CommandLayoutDef& layout = zres::frameLayout();
  if (const zw::MenuDef* menu = layout.menu(kDocumentMenu))
    if (const zw::LayoutItem* it = findItem(menu->items, command))
      if (const QString t = labelText(*it); !t.isEmpty()) return t;
  if (ribbon)
    for (QWidget* w : ribbon->elementsFor(command))
      if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        const QString t = zw::parseLabel(b->text()).tipText().simplified();
        if (!t.isEmpty()) return t;
        // A button with an empty label but a tooltip returns the tooltip as it is, without
        // parseLabel.
        if (!b->toolTip().isEmpty()) return b->toolTip();
      }
  for (const zw::MenuDef& menu : layout.menus)
    if (const zw::LayoutItem* it = findItem(menu.items, command))
      if (const QString t = labelText(*it); !t.isEmpty()) return t;
  return {};
}

void CRibbonCustomizePage::StoreQuickAccess(const QList<int>& commands) {
  ZkApplication* app = ZkGetApp();
  // Without an application nothing is written.
  if (!app) return;
  QStringList ids;
  for (int id : commands) ids << QString::number(id);
  // An empty list is stored as an empty string, which StoredQuickAccess reads back as an empty
  // toolbar, not as the defaults.
  app->WriteProfileString(QStringLiteral("Workspace"), QStringLiteral("QuickAccessToolbar"), ids.join(u','));
}

QList<int> CRibbonCustomizePage::StoredQuickAccess(const QList<int>& defaults) {
  ZkApplication* app = ZkGetApp();
  const QString none = QStringLiteral("-");  // never stored: ids are numbers
  const QString stored = app ? app->GetProfileString(QStringLiteral("Workspace"), QStringLiteral("QuickAccessToolbar"), none) : none;
  // Only a missing entry gives the defaults.
  if (stored == none) return defaults;
  const std::set<int> placed = zw::placedCommands(zres::frameLayout());
  QList<int> ids;
  // Keeps the stored order, dropping parts that are not numbers, commands not placed in the frame
  // layout, and repeats: "4,x,4,9" gives [4, 9] when both are placed.
  for (const QString& part : stored.split(u',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const int id = part.trimmed().toInt(&ok);
    if (ok && placed.count(id) && !ids.contains(id)) ids << id;
  }
  return ids;
}

CRibbonCustomizePage::CRibbonCustomizePage(zw::RibbonBar* ribbon, const QList<Category>& categories,
                                           const QList<int>& defaults, QWidget* parent)
    : QWidget(parent), m_ribbon(ribbon), m_categories(categories), m_defaults(defaults) {
  auto* box = new QVBoxLayout(this);
  box->addWidget(new QLabel(LoadResString(61490), this));
  auto* grid = new QGridLayout;
  auto* chooseLabel = new QLabel(LoadResString(61491), this);
  m_category = new QComboBox(this);
  // Combo index i selects m_categories[i].
  for (const Category& c : m_categories) m_category->addItem(c.first);
  chooseLabel->setBuddy(m_category);
  grid->addWidget(chooseLabel, 0, 0);
  grid->addWidget(m_category, 1, 0);
  m_commands = new QListWidget(this);
  grid->addWidget(m_commands, 2, 0);

  auto* middle = new QVBoxLayout;
  middle->addStretch(1);
  m_add = new QPushButton(LoadResString(61492), this);
  m_remove = new QPushButton(LoadResString(61493), this);
  middle->addWidget(m_add);
  middle->addWidget(m_remove);
  middle->addStretch(1);
  grid->addLayout(middle, 2, 1);

  auto* toolbarLabel = new QLabel(LoadResString(61494), this);
  grid->addWidget(toolbarLabel, 0, 2, 2, 1, Qt::AlignBottom);
  m_toolbar = new QListWidget(this);
  toolbarLabel->setBuddy(m_toolbar);
  grid->addWidget(m_toolbar, 2, 2);
  auto* order = new QVBoxLayout;
  order->addStretch(1);
  m_up = new QToolButton(this);
  m_up->setArrowType(Qt::UpArrow);
  m_up->setToolTip(LoadResString(61495));
  m_down = new QToolButton(this);
  m_down->setArrowType(Qt::DownArrow);
  m_down->setToolTip(LoadResString(61496));
  order->addWidget(m_up);
  order->addWidget(m_down);
  order->addStretch(1);
  grid->addLayout(order, 2, 3);
  m_reset = new QPushButton(LoadResString(61497), this);
  grid->addWidget(m_reset, 3, 2, Qt::AlignRight);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(2, 1);
  box->addLayout(grid, 1);

  // Connected after the combo was filled, so the change to index 0 from the first addItem is not
  // handled; fillCommands(0) at the end covers it.
  connect(m_category, &QComboBox::currentIndexChanged, this, [this](int i) { fillCommands(i); });
  connect(m_commands, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
  connect(m_toolbar, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
  connect(m_commands, &QListWidget::itemDoubleClicked, this, [this] { addChosen(); });
  connect(m_toolbar, &QListWidget::itemDoubleClicked, this, [this] { removeChosen(); });
  connect(m_add, &QPushButton::clicked, this, [this] { addChosen(); });
  connect(m_remove, &QPushButton::clicked, this, [this] { removeChosen(); });
  connect(m_up, &QToolButton::clicked, this, [this] { moveChosen(-1); });
  connect(m_down, &QToolButton::clicked, this, [this] { moveChosen(1); });
  // Reset restores the defaults given to the constructor and leaves the ribbon alone until Apply.
  connect(m_reset, &QPushButton::clicked, this, [this] { fillToolbar(m_defaults); });

  // The toolbar is filled before the commands, so updateButtons, run by fillCommands, can already
  // tell whether the first command is on it; with no ribbon the toolbar starts empty.
  fillToolbar(m_ribbon ? m_ribbon->quickAccessCommands() : QList<int>{});
  fillCommands(0);
}

QListWidgetItem* CRibbonCustomizePage::makeItem(int command) const {
  // The item belongs to no list yet; the list that adds it takes ownership.
  auto* item = new QListWidgetItem(QIcon(zw::glyphPixmap(zres::commandGlyph(command), 16, 16)), CommandName(m_ribbon, command));
  item->setData(kCommandRole, command);
  return item;
}

void CRibbonCustomizePage::fillCommands(int category) {
  m_commands->clear();
  // value() gives an empty category for an index out of range, such as -1, leaving the list empty;
  // commands without a name are left out.
  for (int id : m_categories.value(category).second)
    if (!CommandName(m_ribbon, id).isEmpty()) m_commands->addItem(makeItem(id));
  if (m_commands->count()) m_commands->setCurrentRow(0);
  updateButtons();
}

void CRibbonCustomizePage::fillToolbar(const QList<int>& commands) {
  m_toolbar->clear();
  // Unlike fillCommands, every id is added even when it has no name.
  for (int id : commands) m_toolbar->addItem(makeItem(id));
  if (m_toolbar->count()) m_toolbar->setCurrentRow(0);
  updateButtons();
}

QList<int> CRibbonCustomizePage::QuickAccessCommands() const {
  QList<int> ids;
  // The list's row order is the toolbar's order.
  for (int i = 0; i < m_toolbar->count(); ++i) ids << m_toolbar->item(i)->data(kCommandRole).toInt();
  return ids;
}

void CRibbonCustomizePage::Apply() {
  // Sets the ribbon only when the list differs in content or order; without a ribbon it does
  // nothing.
  if (m_ribbon && QuickAccessCommands() != m_ribbon->quickAccessCommands())
    m_ribbon->setQuickAccessCommands(QuickAccessCommands());
}

void CRibbonCustomizePage::addChosen() {
  QListWidgetItem* chosen = m_commands->currentItem();
  if (!chosen) return;
  const int id = chosen->data(kCommandRole).toInt();
  // A command already on the toolbar is not added twice; updateButtons also disables Add for it.
  if (QuickAccessCommands().contains(id)) return;
  // After the chosen toolbar entry, else at the end.
  const int at = m_toolbar->currentRow() < 0 ? m_toolbar->count() : m_toolbar->currentRow() + 1;
  m_toolbar->insertItem(at, makeItem(id));
  m_toolbar->setCurrentRow(at);
  updateButtons();
}

void CRibbonCustomizePage::removeChosen() {
  const int row = m_toolbar->currentRow();
  if (row < 0) return;
  // takeItem removes the item without deleting it, so it is deleted here.
  delete m_toolbar->takeItem(row);
  // The selection stays at the same row or moves to the new last row: removing row 2 of 3 selects
  // row 1.
  if (m_toolbar->count()) m_toolbar->setCurrentRow(std::min(row, m_toolbar->count() - 1));
  updateButtons();
}

void CRibbonCustomizePage::moveChosen(int step) {
  const int row = m_toolbar->currentRow();
  const int to = row + step;
  // Up at the top row or Down at the bottom row does nothing.
  if (row < 0 || to < 0 || to >= m_toolbar->count()) return;
  // The item is taken out and reinserted rather than rebuilt, so its id and icon move with it.
  QListWidgetItem* item = m_toolbar->takeItem(row);
  m_toolbar->insertItem(to, item);
  m_toolbar->setCurrentRow(to);
  updateButtons();
}

void CRibbonCustomizePage::updateButtons() {
  QListWidgetItem* chosen = m_commands->currentItem();
  // Add needs a chosen command not yet on the toolbar; Up needs a row above the current one, Down
  // a row below.
  m_add->setEnabled(chosen && !QuickAccessCommands().contains(chosen->data(kCommandRole).toInt()));
  const int row = m_toolbar->currentRow();
  m_remove->setEnabled(row >= 0);
  m_up->setEnabled(row > 0);
  m_down->setEnabled(row >= 0 && row + 1 < m_toolbar->count());
}
