/*
 * Edits a working copy of the table's lineweights, in which each entry keeps its index at fill
 * time, its current row and its value in millimetres, and m_order maps rows to entries. Typing,
 * switching units and sorting change only these copies and the cells. m_filling marks changes made
 * by code, so the itemChanged handler takes only the user's edits. accept() sorts, renumbers each
 * style reference whose lineweight moved and writes the values back.
 */
#include "PsEditLineweightDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>

#include "PsNumbers.h"

namespace {

// Entries always hold millimetres; inches exist only in the cells, e.g. 0.5 mm shows as 0.0197.
constexpr double kMmPerInch = 25.4;

// The "In Use" marks: an empty box, and a ticked one.
QIcon inUseIcon(bool used) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  if (used) {
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x80, 0x20), 2.2));
    p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
  }
  return QIcon(pm);
}

}  // namespace

CPsEditLineweightDlg::CPsEditLineweightDlg(OdPsPlotStyleTable* table, int startRow, QWidget* parent)
    : QDialog(parent), m_table(table) {
  setWindowTitle(QString::fromUtf8("编辑线宽度"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QString::fromUtf8("宽度:"), this), 0, 0);
  m_list = new QTableWidget(0, 2, this);
  m_list->setHorizontalHeaderLabels({QStringLiteral("Value"), QStringLiteral("In Use")});
  m_list->verticalHeader()->hide();
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A cell opens for editing only through editItem, which the edit button calls.
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->horizontalHeader()->setDefaultSectionSize(75);
  m_list->horizontalHeader()->setStretchLastSection(true);
  m_list->setMinimumSize(170, 160);
  grid->addWidget(m_list, 1, 0, 4, 1);

  auto* units = new QGroupBox(QString::fromUtf8("单位"), this);
  auto* unitsBox = new QVBoxLayout(units);
  m_mm = new QRadioButton(QString::fromUtf8("米 (mm)"), units);
  m_inch = new QRadioButton(QString::fromUtf8("英寸 (in)"), units);
  unitsBox->addWidget(m_mm);
  unitsBox->addWidget(m_inch);
  grid->addWidget(units, 0, 1, 2, 1);
  auto* edit = new QPushButton(QString::fromUtf8("编辑线宽度"), this);
  auto* sort = new QPushButton(QString::fromUtf8("线宽度排序"), this);
  grid->addWidget(edit, 2, 1);
  grid->addWidget(sort, 3, 1);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
  grid->addWidget(buttons, 5, 0, 1, 2);

  connect(m_mm, &QRadioButton::clicked, this, [this] { ShowUnits(); });
  connect(m_inch, &QRadioButton::clicked, this, [this] { ShowUnits(); });
  connect(edit, &QPushButton::clicked, this, [this] { OnEditLineweight(); });
  connect(sort, &QPushButton::clicked, this, [this] { OnSortLineweight(); });
  connect(m_list, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!m_filling && item->column() == 0) TakeEditedValue(item->row(), item->text());
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &CPsEditLineweightDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  (m_table && m_table->isCustomLineweightDisplayUnits() ? m_inch : m_mm)->setChecked(true);
  // Filled after a unit button is checked, because SetRow formats each value by Inches().
  Fill(startRow);
}

bool CPsEditLineweightDlg::Inches() const { return m_inch->isChecked(); }

const CPsEditLineweightDlg::Entry& CPsEditLineweightDlg::entryAt(int row) const {
  // The row goes through m_order to its entry; nothing is checked, so the row must be in range.
  return m_entries[std::size_t(m_order[std::size_t(row)])];
}

bool CPsEditLineweightDlg::rowInUse(int row) const { return m_inUse[std::size_t(entryAt(row).startIndex)]; }

void CPsEditLineweightDlg::Fill(int startRow) {
  m_entries.clear();
  m_order.clear();
  if (!m_table) return;
  const unsigned count = m_table->lineweightCount();
  m_inUse.assign(count, false);
  for (unsigned i = 0; i < m_table->plotStyleCount(); ++i) {
    OdPsPlotStyleValues v;
    m_table->plotStyleByIndex(i)->getValues(v);
    // Reference k is the table's lineweight k - 1.
    const double k = std::isfinite(v.m_dLineweight) ? std::trunc(v.m_dLineweight) - 1 : -1;
    // E.g. a style value of 3.7 gives k = 2 and marks lineweight 2; a non-finite value, one under
    // 1 or one past the count marks nothing.
    if (k >= 0 && k < count) m_inUse[std::size_t(k)] = true;
  }
  // Keeps the setItem calls below from reaching TakeEditedValue.
  m_filling = true;
  m_list->setRowCount(int(count));
  for (unsigned j = 0; j < count; ++j) {
    m_entries.push_back({int(j), int(j), m_table->getLineweightAt(j)});
    m_order.push_back(int(j));
    SetRow(int(j), m_entries.back());
  }
  m_filling = false;
  if (startRow >= 0 && startRow < int(count)) m_list->selectRow(startRow);
}

void CPsEditLineweightDlg::SetRow(int row, const Entry& e) {
  // Restores the flag's old value, so it stays set inside Fill and is cleared again after a sort.
  const bool filling = m_filling;
  m_filling = true;
  auto* value = new QTableWidgetItem(PsFormat4(Inches() ? e.mm / kMmPerInch : e.mm));
  value->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
  m_list->setItem(row, 0, value);
  // Looked up by start index, so the mark moves with its lineweight when rows are sorted.
  auto* used = new QTableWidgetItem(inUseIcon(m_inUse[std::size_t(e.startIndex)]), QString());
  used->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  m_list->setItem(row, 1, used);
  m_filling = filling;
}

void CPsEditLineweightDlg::ShowUnits() {
  // Only the cell texts change, never the stored millimetres, so switching units back and forth
  // loses nothing.
  m_filling = true;
  for (int row = 0; row < m_list->rowCount(); ++row) {
    const Entry& e = entryAt(row);
    m_list->item(row, 0)->setText(PsFormat4(Inches() ? e.mm / kMmPerInch : e.mm));
  }
  m_filling = false;
}

void CPsEditLineweightDlg::OnEditLineweight() {
  const int row = m_list->currentRow();
  if (row < 0) return;
  m_list->setFocus();
  m_list->editItem(m_list->item(row, 0));
}

void CPsEditLineweightDlg::TakeEditedValue(int row, const QString& text) {
  if (row < 0 || row >= int(m_order.size()) || text.isEmpty()) return;
  double typed = 0;
  if (!PsReadDouble(text, typed)) typed = 0;  // a text that is no number gives 0
  Entry& e = m_entries[std::size_t(m_order[std::size_t(row)])];
  // The number is taken in the units shown: with inches shown, "0.02" stores 0.508 mm and the cell
  // is rewritten as "0.0200".
  e.mm = Inches() ? typed * kMmPerInch : typed;
  // The rewrite is itself an item change; the flag keeps it from coming back here.
  m_filling = true;
  m_list->item(row, 0)->setText(PsFormat4(typed));
  m_filling = false;
}

void CPsEditLineweightDlg::OnSortLineweight() {
  // Remembers the selected entry rather than the row, so the selection follows it to its new
  // place.
  const int selected = m_list->currentRow() >= 0 ? m_order[std::size_t(m_list->currentRow())] : -1;
  // Stable, so equal values keep their order; e.g. values 0.5, 0.1, 0.3 give m_order 1, 2, 0, and
  // entry 0 gets row 2.
  std::stable_sort(m_order.begin(), m_order.end(),
                   [this](int a, int b) { return m_entries[std::size_t(a)].mm < m_entries[std::size_t(b)].mm; });
  for (std::size_t row = 0; row < m_order.size(); ++row) {
    m_entries[std::size_t(m_order[row])].row = int(row);
    SetRow(int(row), m_entries[std::size_t(m_order[row])]);
  }
  if (selected >= 0) m_list->selectRow(m_entries[std::size_t(selected)].row);
}

void CPsEditLineweightDlg::accept() {
  if (m_table) {
    // Sorting first makes each entry's row its final index.
    OnSortLineweight();
    m_table->setCustomLineweightDisplayUnits(Inches());
    for (unsigned i = 0; i < m_table->plotStyleCount(); ++i) {
      OdPsPlotStylePtr style = m_table->plotStyleByIndex(i);
      OdPsPlotStyleValues v;
      style->getValues(v);
      if (!std::isfinite(v.m_dLineweight)) continue;
      const double k = std::trunc(v.m_dLineweight);
      // A reference is a one-based start index, and each style is matched once by the value it
      // held, so no style is moved twice.
      auto it = std::find_if(m_entries.begin(), m_entries.end(), [k](const Entry& e) { return e.startIndex + 1 == k; });
      // A style whose lineweight kept its place, or whose reference names no entry, is left alone;
      // a moved one gets its new one-based row as a whole number, e.g. 3.7 whose entry went to row
      // 0 becomes 1.
      if (it == m_entries.end() || it->row == it->startIndex) continue;
      v.m_dLineweight = it->row + 1;
      style->setValues(v);
    }
    std::vector<double> values;
    for (int index : m_order) values.push_back(m_entries[std::size_t(index)].mm);
    // Written in row order, which the sort above made ascending.
    m_table->setLineweights(values);
  }
  QDialog::accept();
}
