/*
 * Builds a two-tab dialog and gives both pages a deep copy of the caller's table, so edits never
 * reach the original until the caller takes the copy back. SetTable and SetFileName must come
 * before the first show, because showEvent has each page fill itself from what it holds at that
 * moment. EditPlotStyleTable runs this sequence modally and swaps in the copy on OK.
 */
#include "PsTableEditorDlg.h"

#include <QDialogButtonBox>
#include <map>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "OdPsPlotStyleImpl.h"
#include "PsTbEditFormViewPage.h"
#include "PsTbEditGeneralPage.h"
#include "ResStrings.h"

// The pages are created without a parent; addTab reparents them under the tab widget.
CPsTableEditorDlg::CPsTableEditorDlg(QWidget* parent)
    : QDialog(parent), m_tabs(new QTabWidget(this)), m_general(new CPsTbEditGeneralPage), m_formView(new CPsTbEditFormViewPage) {
  setWindowTitle(QString::fromUtf8("打印样式表编辑"));
  auto* box = new QVBoxLayout(this);
  m_tabs->addTab(m_general, m_general->windowTitle());
  m_tabs->addTab(m_formView, m_formView->windowTitle());
  box->addWidget(m_tabs, 1);
  // Users expect OK to save: say where the edits go.
  auto* note = new QLabel(LoadResString(41900), this);
  note->setWordWrap(true);
  box->addWidget(note);
  auto* buttons = new QDialogButtonBox(this);
  // As the default button, OK is triggered by Enter anywhere in the sheet.
  buttons->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
  box->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  resize(760, 560);
}

namespace {

// A copy of the table with copies of its styles: the table's own copy shares its styles,
// and editing them would change the caller's table even when the user cancels.
OdPsPlotStyleTablePtr copyWithStyles(const OdPsPlotStyleTable& table) {
  OdPsPlotStyleTablePtr copy = table.clone();
  // Keyed by the original style, so a style that appears in both the list and the name map gets
  // one copy, and both views of the copy point at the same object.
  std::map<const OdPsPlotStyle*, OdPsPlotStylePtr> copies;
  auto copyOf = [&](const OdPsPlotStylePtr& style) {
    OdPsPlotStylePtr& c = copies[style.get()];
    if (!c) {
      // A fresh style gets the original's name, localized name, description and values, so nothing
      // is shared with the caller's table.
      auto n = odrxCreate<OdPsPlotStyleImpl>();
      n->setName(style->getName());
      n->setLocalizedName(style->getLocalizedName());
      n->setDescription(style->getDescription());
      OdPsPlotStyleValues v;
      style->getValues(v);
      n->setValues(v);
      c = n;
    }
    return c;
  };
  OdPsPlotStyleArray list;
  for (const OdPsPlotStylePtr& s : table.getPlotStyleList()) list.push_back(copyOf(s));
  OdPsPlotStyleMap names;
  for (const auto& [name, s] : table.getNameMap()) names.emplace(name, copyOf(s));
  copy->setPlotStyleList(list);
  copy->setNameMap(names);
  return copy;
}

}  // namespace

bool CPsTableEditorDlg::SetTable(const OdPsPlotStyleTable* table) {
  if (!table) {
    // Leaves the dialog and both pages without a table; the form-view page's OnInitDialog then
    // returns false.
    m_table.release();
    m_general->SetTable(nullptr);
    m_formView->SetTable(nullptr);
    return false;
  }
  // The pages hold raw pointers into this copy; m_table keeps it alive for as long as the dialog
  // lives.
  m_table = copyWithStyles(*table);
  m_general->SetTable(m_table.get());
  m_formView->SetTable(m_table.get());
  return true;
}

void CPsTableEditorDlg::SetFileName(const QString& path) {
  m_general->SetFileName(path);
  m_formView->SetFileName(path);
}

void CPsTableEditorDlg::showEvent(QShowEvent* e) {
  // The pages fill themselves from the copy the first time the sheet shows.
  if (!m_pagesReady) {
    m_pagesReady = true;
    m_general->OnInitDialog();
    m_formView->OnInitDialog();
  }
  QDialog::showEvent(e);
}

// The file at path is only shown and offered for Save As; on Cancel the table is untouched, and on
// OK it points at the edited copy.
bool EditPlotStyleTable(QWidget* parent, const QString& path, OdPsPlotStyleTablePtr& table) {
  CPsTableEditorDlg dlg(parent);
  dlg.SetFileName(path);
  dlg.SetTable(table.get());
  if (dlg.exec() != QDialog::Accepted) return false;
  table = dlg.GetTable();
  return true;
}
