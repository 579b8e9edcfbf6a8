/*
 * Runs the layer manager dialog: a filter tree on the left, the CLayerListModel table on the
 * right, the current-layer name above and a layer count below. Undo recording starts in the
 * constructor and is settled once by EndRecording. OK keeps the changes, while Cancel or
 * destruction without OK rolls them back. Single clicks on the on, freeze, lock and plot columns
 * toggle those flags through the model. A double click following a click on the name, or the
 * button, makes that layer current. The tree mirrors the database's filter tree, whose root the
 * dialog keeps alive while items hold raw filter pointers.
 */
#include "LayerManagerDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

#include "LayerListModel.h"
#include "OdDbDatabase.h"
#include "OdDbSymbolTable.h"
#include "ResStrings.h"
#include "StatusFunctions.h"
#include "ZkMessageBox.h"
#include "ZkString.h"

namespace {

// Initial pixel widths, one per model column, in Column order.
constexpr int kColumnWidths[CLayerListModel::kColumnCount] = {45, 120, 45, 45, 45, 90, 85, 70, 80, 45, 120};
// Holds the raw OdLyLayerFilter pointer of each tree item.
constexpr int kFilterRole = Qt::UserRole + 1;

// The filter tree's pictures: the root, a rule filter, a group of layers.
QIcon filterIcon(int which) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(0x40, 0x40, 0x40));
  const QColor fill[] = {QColor(0xF0, 0xD0, 0x60), QColor(0x90, 0xC0, 0xF0), QColor(0xA0, 0xE0, 0xA0)};
  // which must be 0, 1 or 2 to stay inside the fill array; the callers pass only these values.
  p.setBrush(fill[which]);
  if (which == 0) {
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 2.5, 6, 2));
  } else if (which == 1) {
    p.drawPolygon(QPolygonF({QPointF(1.5, 2.5), QPointF(14.5, 2.5), QPointF(9.5, 8.5), QPointF(9.5, 13.5),
                             QPointF(6.5, 13.5), QPointF(6.5, 8.5)}));
  } else {
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(1.5 + i * 2, 2.5 + i * 4, 10, 3));
  }
  return QIcon(pm);
}

}  // namespace

CLayerManagerDlg::CLayerManagerDlg(OdDbDatabase* db, QWidget* parent) : QDialog(parent), m_pDb(db) {
  // Every change from here on can be undone by Cancel, back to this mark only.
  if (m_pDb) {
    // Started before any widget exists that could change the database, so every edit made in the
    // dialog falls inside the recording.
    m_pDb->beginUndoRecording();
    m_recording = true;
  }
  setWindowTitle(QString::fromUtf8("图层管理"));
  setSizeGripEnabled(true);
  auto* grid = new QGridLayout(this);
  m_setCurrent = new QPushButton(QString::fromUtf8("设置为当前层(&C)"), this);
  m_current = new QLabel(this);
  m_current->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* top = new QHBoxLayout;
  top->addWidget(m_setCurrent);
  top->addWidget(m_current, 1);
  grid->addLayout(top, 0, 1);

  m_wndFilterTree = new QTreeWidget(this);
  m_wndFilterTree->setHeaderHidden(true);
  m_wndFilterTree->setMinimumWidth(170);
  // The dialog watches the tree's key presses so it can catch Delete.
  m_wndFilterTree->installEventFilter(this);
  grid->addWidget(m_wndFilterTree, 1, 0);

  m_model = new CLayerListModel(m_pDb, this);
  m_wndLayerList = new QTableView(this);
  m_wndLayerList->setModel(m_model);
  m_wndLayerList->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_wndLayerList->setSelectionMode(QAbstractItemView::SingleSelection);
  m_wndLayerList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_wndLayerList->setShowGrid(false);
  m_wndLayerList->verticalHeader()->hide();
  // Rows are six pixels taller than the font, to leave room for the icons.
  m_wndLayerList->verticalHeader()->setDefaultSectionSize(m_wndLayerList->fontMetrics().height() + 6);
  m_wndLayerList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_wndLayerList->horizontalHeader()->setStretchLastSection(true);
  m_wndLayerList->setWordWrap(false);
  m_wndLayerList->setMinimumSize(560, 300);
  grid->addWidget(m_wndLayerList, 1, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(1, 1);

  m_count = new QLabel(this);
  m_count->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  grid->addWidget(m_count, 2, 0, 1, 2);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QString::fromUtf8("确定(&O)"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QString::fromUtf8("取消(&C)"), QDialogButtonBox::RejectRole);
  grid->addWidget(buttons, 3, 0, 1, 2);

  connect(buttons, &QDialogButtonBox::accepted, this, &CLayerManagerDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CLayerManagerDlg::reject);
  connect(m_setCurrent, &QPushButton::clicked, this, [this] { OnSetCurrent(); });
  connect(m_wndLayerList, &QTableView::clicked, this, [this](const QModelIndex& i) { OnCellClicked(i.row(), i.column()); });
  connect(m_wndLayerList, &QTableView::doubleClicked, this, [this] { OnCellDoubleClicked(); });
  connect(m_model, &CLayerListModel::statusMessage, this, [](const QString& text) { ShowStatusText(text); });

  // A layer table that fails to load leaves the list empty and reports the error instead of
  // aborting the dialog.
  try {
    m_model->Reload();
  } catch (const OdError& e) {
    ShowStatusText(LoadResString(42001).arg(toQString(e.description())));
  }
  for (int c = 0; c < CLayerListModel::kColumnCount; ++c) m_wndLayerList->setColumnWidth(c, kColumnWidths[c]);
  // The resource text carries a %d placeholder, which is replaced by the row count; 12 rows put
  // "12" in its place.
  m_count->setText(LoadResString(364).replace(QStringLiteral("%d"), QString::number(m_model->rowCount())));
  ShowCurrentLayer();
  FillFilterTree();
  // The dialog opens at its size hint, but never smaller than 980 by 520 pixels.
  resize(sizeHint().expandedTo(QSize(980, 520)));
  // The dialog never becomes smaller than it opened.
  setMinimumSize(size());
}

// After OK the recording has already ended, so this rolls back only when the dialog closed some
// other way.
CLayerManagerDlg::~CLayerManagerDlg() { EndRecording(false); }

void CLayerManagerDlg::ShowCurrentLayer() {
  // tryOpenObject leaves the label empty when the current layer cannot be opened.
  auto layer = OdDbSymbolTableRecordPtr::cast(m_pDb ? m_pDb->queryCurrentLayerId().tryOpenObject() : OdDbObjectPtr());
  m_current->setText(layer ? toQString(layer->queryName()) : QString());
}

void CLayerManagerDlg::FillFilterTree() {
  m_wndFilterTree->clear();
  // Items are cleared before the root is released, so no item still holds a pointer into a tree
  // that may already be freed.
  m_pRootFilter.release();
  if (!m_pDb) return;
  OdLyLayerFilterPtr root, current;
  // Without a loaded tree or root, the tree stays empty and m_pRootFilter stays null, which also
  // makes DeleteSelectedFilter do nothing.
  if (OdLyLayerFilterManager::getForDatabase(m_pDb)->loadFilterTree(root, current) != eOk || !root) return;
  m_pRootFilter = root;
  AddFilterItem(nullptr, root.get(), current.get());
  if (QTreeWidgetItem* top = m_wndFilterTree->topLevelItem(0)) {
    // The root's icon replaces the rule or group icon that AddFilterItem gave it.
    top->setIcon(0, filterIcon(0));
    top->setExpanded(true);
  }
}

void CLayerManagerDlg::AddFilterItem(QTreeWidgetItem* parent, OdLyLayerFilter* filter, OdLyLayerFilter* current) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_wndFilterTree);
  item->setText(0, toQString(filter->queryName()));
  item->setData(0, kFilterRole, QVariant::fromValue(static_cast<void*>(filter)));
  // Id filters get the group picture, and all other filters get the rule picture.
  item->setIcon(0, filterIcon(filter->testIdFilter() ? 2 : 1));
  // Recursion adds nested filters depth-first, and the current filter found on the way becomes the
  // selected item.
  for (const OdLyLayerFilterPtr& nested : filter->queryNestedFilters()) AddFilterItem(item, nested.get(), current);
  if (filter == current) m_wndFilterTree->setCurrentItem(item);
}

void CLayerManagerDlg::OnCellClicked(int row, int column) {
  // Remembered for the double click that follows this click, which makes a layer current only when
  // the click hit the name.
  m_bNameClicked = column == CLayerListModel::kName;
  if (column == CLayerListModel::kOn || column == CLayerListModel::kFreeze || column == CLayerListModel::kLock ||
      column == CLayerListModel::kPlot)
    m_model->Toggle(row, column);
}

void CLayerManagerDlg::OnCellDoubleClicked() {
  if (m_bNameClicked) OnSetCurrent();
}

void CLayerManagerDlg::OnSetCurrent() {
  const QModelIndex sel = m_wndLayerList->currentIndex();
  if (!sel.isValid() || !m_pDb) return;
  const OdDbObjectId id = m_model->layerAt(sel.row());
  try {
    auto layer = OdDbLayerTableRecordPtr::cast(id.openObjectOrThrow(OdDb::kForWrite));
    // Opening for write first means a record that cannot be opened is reported, and the current
    // layer stays unchanged.
    m_pDb->changeCurrentLayer(layer->queryObjectId());
  } catch (const OdError& e) {
    ShowStatusText(LoadResString(42003).arg(toQString(e.description())));
    return;
  }
  ShowCurrentLayer();
  // Every row is refreshed because the check mark moves from the old current layer to the new one.
  m_model->RefreshAll();
}

void CLayerManagerDlg::DeleteSelectedFilter() {
  QTreeWidgetItem* item = m_wndFilterTree->currentItem();
  if (!item || !m_pRootFilter) return;
  auto* filter = static_cast<OdLyLayerFilter*>(item->data(0, kFilterRole).value<void*>());
  // The kit's own filters, and the root (which has no parent), are never deleted.
  if (!filter || filter->testGenerated() || !filter->queryParent()) return;
  if (ZkMessageBox(QStringLiteral("Delete this filter?"), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // Holding a reference keeps the filter alive while it is removed from its parent and its item is
  // deleted.
  OdLyLayerFilterPtr keep(filter);
  filter->queryParent()->removeNestedFilter(filter);
  // Deleting the item also removes it from the tree, so its pointer cannot be reached through the
  // tree again.
  delete item;
  try {
    // The root is passed both as the tree and as the current filter.
    OdLyLayerFilterManager::getForDatabase(m_pDb)->storeFilterTree(m_pRootFilter.get(), m_pRootFilter.get());
  } catch (const OdError& e) {
    ShowStatusText(LoadResString(42002).arg(toQString(e.description())));
  }
}

bool CLayerManagerDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_wndFilterTree && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    DeleteSelectedFilter();
    // Delete is consumed even when nothing was removed, so the tree never handles that key itself.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CLayerManagerDlg::EndRecording(bool keep) {
  if (!m_recording || !m_pDb) return;
  // Cleared first, so any later call, such as the destructor's after accept, does nothing.
  m_recording = false;
  if (keep) m_pDb->endUndoRecording();
  else m_pDb->undoRecordedChanges();
}

void CLayerManagerDlg::accept() {
  // Ended before QDialog::accept, so the destructor later finds nothing to undo.
  EndRecording(true);
  QDialog::accept();
}

void CLayerManagerDlg::reject() {
  EndRecording(false);
  QDialog::reject();
}
