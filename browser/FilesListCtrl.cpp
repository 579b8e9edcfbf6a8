/*
 * Keeps one folder's records, with their thumbnails, in a flat four-column table model that both
 * views of the control share. SetRecords replaces everything, SetCell adds a thumbnail by record
 * pointer, and sort permutes records, thumbnails and flags together, then rebuilds the
 * pointer-to-row index. The control stacks a thumbnail list and a details tree over that model and
 * one selection model, shows whichever SetIconMode picks, and turns clicks, context menus and keys
 * on the visible view into its own signals.
 */
#include "FilesListCtrl.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QTreeView>
#include <algorithm>
#include <numeric>

#include "ResStrings.h"

int CFilesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_records.size()); }
int CFilesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant CFilesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(m_records.size())) return {};
  const FileItem& f = *m_records[std::size_t(index.row())];
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    // Only the name column carries a tooltip.
    if (role == Qt::ToolTipRole && index.column() != 0) return {};
    switch (index.column()) {
      case 0: return f.strName;
      case 1: return FormatModified(f.modified);
      case 2: return f.strExt;
      case 3: return FormatSize(f.nSize);
    }
  }
  if (role == Qt::DecorationRole && index.column() == 0 && m_bIconMode) {
    const std::size_t r = std::size_t(index.row());
    // A thumbnail not made yet shows the blank pixmap; no image at all is returned outside icon
    // mode, so the details view shows none.
    return m_hasCell[r] ? m_cells[r] : m_blank;
  }
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
  return {};
}

QVariant CFilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3) return {};
  // Strings 339 to 342 name columns 0 to 3.
  return LoadResString(339u + unsigned(section));
}

void CFilesModel::sort(int column, Qt::SortOrder order) {
  // With fewer than two records nothing can move, so no layout signals are sent.
  if (column < 0 || column > 3 || m_records.size() < 2) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> perm(m_records.size());
  std::iota(perm.begin(), perm.end(), 0);
  // A stable sort of row numbers: records equal in the column keep their previous order, and
  // descending tests c > 0 rather than reversing, so ties keep that order too.
  std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
    const int c = CompareFileItems(*m_records[std::size_t(a)], *m_records[std::size_t(b)], column);
    return order == Qt::AscendingOrder ? c < 0 : c > 0;
  });
  std::vector<FileItemPtr> records(perm.size());
  std::vector<QPixmap> cells(perm.size());
  std::vector<bool> has(perm.size());
  // newRow maps an old row to its new one; perm {2, 0, 1} gives newRow[2] = 0, newRow[0] = 1,
  // newRow[1] = 2.
  std::vector<int> newRow(perm.size());
  for (std::size_t i = 0; i < perm.size(); ++i) {
    records[i] = m_records[std::size_t(perm[i])];
    cells[i] = m_cells[std::size_t(perm[i])];
    has[i] = m_hasCell[std::size_t(perm[i])];
    newRow[std::size_t(perm[i])] = int(i);
  }
  m_records = std::move(records);
  m_cells = std::move(cells);
  m_hasCell = std::move(has);
  // RowOf must answer with the new rows before any thumbnail arrives for a moved record.
  Reindex();
  // selection and current index follow their records
  const QModelIndexList old = persistentIndexList();
  QModelIndexList moved;
  // Each persistent index keeps its column and takes its record's new row.
  for (const QModelIndex& i : old) moved << index(newRow[std::size_t(i.row())], i.column());
  changePersistentIndexList(old, moved);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CFilesModel::SetRecords(std::vector<FileItemPtr> records, const QPixmap& blank) {
  beginResetModel();
  m_records = std::move(records);
  // Records of a new listing start without thumbnails.
  m_cells.assign(m_records.size(), QPixmap());
  m_hasCell.assign(m_records.size(), false);
  m_blank = blank;
  Reindex();
  endResetModel();
}

// The blank placeholder is kept for the next listing.
void CFilesModel::Clear() { SetRecords({}, m_blank); }

FileItemPtr CFilesModel::Record(int row) const {
  return row >= 0 && row < int(m_records.size()) ? m_records[std::size_t(row)] : nullptr;
}

// Found by pointer identity: a record of an earlier listing gives -1, so SetCell drops thumbnails
// that arrive after the list changed.
int CFilesModel::RowOf(const FileItem* item) const {
  auto it = m_rows.find(item);
  return it == m_rows.end() ? -1 : it->second;
}

void CFilesModel::SetCell(const FileItem* item, const QPixmap& cell) {
  const int row = RowOf(item);
  if (row < 0) return;
  m_cells[std::size_t(row)] = cell;
  m_hasCell[std::size_t(row)] = true;
  const QModelIndex i = index(row, 0);
  // Only the name cell's image is repainted.
  emit dataChanged(i, i, {Qt::DecorationRole});
}

bool CFilesModel::HasCell(int row) const { return row >= 0 && row < int(m_hasCell.size()) && m_hasCell[std::size_t(row)]; }

void CFilesModel::SetIconMode(bool icons) {
  if (m_bIconMode == icons) return;
  m_bIconMode = icons;
  // Every row's image appears or disappears at once when the mode changes.
  if (!m_records.empty()) emit dataChanged(index(0, 0), index(int(m_records.size()) - 1, 0), {Qt::DecorationRole});
}

void CFilesModel::Reindex() {
  m_rows.clear();
  // Raw pointers are valid keys because m_records holds the shared records for as long as they are
  // listed.
  for (std::size_t i = 0; i < m_records.size(); ++i) m_rows[m_records[i].get()] = int(i);
}

// ---------------------------------------------------------------- the control

CFilesListCtrl::CFilesListCtrl(QWidget* parent) : QWidget(parent), m_model(new CFilesModel(this)) {
  setObjectName(QStringLiteral("filesList32808"));
  m_stack = new QStackedLayout(this);
  m_stack->setContentsMargins(0, 0, 0, 0);

  m_icons = new QListView(this);
  m_icons->setModel(m_model);
  m_icons->setViewMode(QListView::IconMode);
  m_icons->setMovement(QListView::Static);
  m_icons->setResizeMode(QListView::Adjust);
  m_icons->setWrapping(true);
  m_icons->setUniformItemSizes(true);
  m_icons->setWordWrap(false);
  m_icons->setTextElideMode(Qt::ElideMiddle);
  m_icons->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_icons->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_icons->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_icons->setContextMenuPolicy(Qt::DefaultContextMenu);

  m_details = new QTreeView(this);
  m_details->setModel(m_model);
  // The details view uses the thumbnail view's selection model, so selection and current row
  // survive a switch of views.
  m_details->setSelectionModel(m_icons->selectionModel());
  m_details->setRootIsDecorated(false);
  m_details->setUniformRowHeights(true);
  m_details->setItemsExpandable(false);
  m_details->setAllColumnsShowFocus(true);
  m_details->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_details->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The view's own sorting stays off; a header click goes to SortByColumn, which keeps the column
  // and direction itself.
  m_details->setSortingEnabled(false);
  m_details->header()->setSectionsClickable(true);
  m_details->header()->setSortIndicatorShown(false);
  m_details->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  const int widths[4] = {250, 120, 100, 100};
  for (int c = 0; c < 4; ++c) m_details->setColumnWidth(c, widths[c]);
  // Header clicks reach the model only through SortByColumn.
  connect(m_details->header(), &QHeaderView::sectionClicked, this, &CFilesListCtrl::SortByColumn);

  m_stack->addWidget(m_icons);
  m_stack->addWidget(m_details);
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(m_icons), static_cast<QAbstractItemView*>(m_details)}) {
    v->viewport()->installEventFilter(this);
    // The viewport filter sees mouse presses and context menus, the view filter sees keys.
    v->installEventFilter(this);
    connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { emit itemDoubleClicked(i.row()); });
  }
  SetCellSize(m_cell);
  SetIconMode(true);
}

QItemSelectionModel* CFilesListCtrl::Selection() const { return m_icons->selectionModel(); }

QAbstractItemView* CFilesListCtrl::ActiveView() const {
  return m_bIconMode ? static_cast<QAbstractItemView*>(m_icons) : static_cast<QAbstractItemView*>(m_details);
}

void CFilesListCtrl::SetIconMode(bool icons) {
  // Read before the switch: the hidden view loses focus, and the newly shown one takes it only if
  // the list had it.
  const bool hadFocus = ActiveView()->hasFocus();
  m_bIconMode = icons;
  m_model->SetIconMode(icons);
  m_stack->setCurrentWidget(ActiveView());
  if (hadFocus) ActiveView()->setFocus();
}

void CFilesListCtrl::SetCellSize(QSize cell) {
  m_cell = cell;
  m_icons->setIconSize(cell);
  const int text = m_icons->fontMetrics().height();
  // The grid adds 16 pixels across and a line of text plus 12 down; the default 188 x 120 cell
  // with a 15-pixel font gives 204 x 147.
  m_icons->setGridSize(QSize(cell.width() + 16, cell.height() + text + 12));
}

QSize CFilesListCtrl::GridSize() const { return m_icons->gridSize(); }

void CFilesListCtrl::SortByColumn(int column) {
  if (column < 0 || column > 3) return;
  // Column 0 clicked gives ascending, 0 again descending, then column 2 ascending again.
  m_bDescending = column == m_nSortColumn ? !m_bDescending : false;
  m_nSortColumn = column;
  const Qt::SortOrder order = m_bDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
  m_details->header()->setSortIndicatorShown(true);
  m_details->header()->setSortIndicator(column, order);
  m_model->sort(column, order);
}

std::vector<int> CFilesListCtrl::SelectedRows() const {
  // A row counts when any of its cells is selected: the thumbnail view selects only the
  // name's column, the details view whole rows.
  std::vector<int> rows;
  // The details view lists one index per selected cell, so row 3 can appear four times; sorting
  // and unique leave it once.
  for (const QModelIndex& i : Selection()->selectedIndexes()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void CFilesListCtrl::SelectOnly(int row) {
  const QModelIndex i = m_model->index(row, 0);
  if (!i.isValid()) return;
  // Replaces the whole selection with the full row and makes it current.
  Selection()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

std::vector<int> CFilesListCtrl::VisibleRows() const {
  std::vector<int> rows;
  QAbstractItemView* v = ActiveView();
  const QRect area = v->viewport()->rect();
  // Every row's rectangle is tested, so the cost grows with the row count; rows without a valid
  // rectangle are skipped.
  for (int r = 0; r < m_model->rowCount(); ++r) {
    const QRect ir = v->visualRect(m_model->index(r, 0));
    if (ir.isValid() && ir.intersects(area)) rows.push_back(r);
  }
  return rows;
}

bool CFilesListCtrl::eventFilter(QObject* watched, QEvent* e) {
  QAbstractItemView* v = ActiveView();
  // Only the visible view is handled; events of the hidden one go on unchanged.
  if (watched == v->viewport()) {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() == Qt::LeftButton || me->button() == Qt::RightButton) {
        const QModelIndex i = v->indexAt(me->position().toPoint());
        // Emitted from the filter, before the view itself handles the press.
        emit itemClicked(i.isValid() ? i.row() : -1);
      }
    } else if (e->type() == QEvent::ContextMenu) {
      emit contextMenuAt(static_cast<QContextMenuEvent*>(e)->globalPos());
      // Returning true keeps the view from handling the context menu itself.
      return true;
    }
  }
  if (watched == v && e->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(e);
    bool handled = false;
    emit keyPressed(ke->key(), ke->modifiers(), &handled);
    // Keys no receiver takes go on to the view, which moves the current item as usual.
    if (handled) return true;
  }
  return QWidget::eventFilter(watched, e);
}
