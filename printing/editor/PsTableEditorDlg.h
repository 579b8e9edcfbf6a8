#pragma once
// The plot-style table editor: a sheet of two pages (general, form view) on a copy of the
// table it is given. OK and Cancel only close it; the caller takes the copy back on OK, and
// only Save As on the form-view page writes a file.
#include <QDialog>

#include "OdPsPlotStyles.h"

class CPsTbEditFormViewPage;
class CPsTbEditGeneralPage;
class QTabWidget;

class CPsTableEditorDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CPsTableEditorDlg(QWidget* parent = nullptr);

  // Makes the working copy; false (and the pages get none) without a table.
  bool SetTable(const OdPsPlotStyleTable* table);
  void SetFileName(const QString& path);
  // The edited copy.
  OdPsPlotStyleTablePtr GetTable() const { return m_table; }

  CPsTbEditGeneralPage* generalPage() const { return m_general; }
  CPsTbEditFormViewPage* formViewPage() const { return m_formView; }
  QTabWidget* tabs() const { return m_tabs; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  OdPsPlotStyleTablePtr m_table;
  QTabWidget* m_tabs;
  CPsTbEditGeneralPage* m_general;
  CPsTbEditFormViewPage* m_formView;
  bool m_pagesReady = false;
};

// Runs the editor on the table of a file (path) and, on OK, replaces table with the edited
// copy. The one way in for the page setup dialog and the tool that edits files directly.
bool EditPlotStyleTable(QWidget* parent, const QString& path, OdPsPlotStyleTablePtr& table);
