#pragma once
// The table's custom lineweights: retype a value, show millimetres or inches, sort. OK
// writes them back in ascending order and moves every style's reference along with the
// lineweight it referred to; Cancel leaves the table as it was.
#include <QDialog>
#include <vector>

#include "OdPsPlotStyles.h"

class QPushButton;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;

class CPsEditLineweightDlg : public QDialog {
  Q_OBJECT
 public:
  CPsEditLineweightDlg(OdPsPlotStyleTable* table, int startRow, QWidget* parent = nullptr);

  struct Entry {
    int startIndex;  // the lineweight's index when the list was filled
    int row;         // where it stands now
    double mm;
  };

  QTableWidget* list() const { return m_list; }
  QRadioButton* mmButton() const { return m_mm; }
  QRadioButton* inchButton() const { return m_inch; }
  // The entry shown in a row.
  const Entry& entryAt(int row) const;
  bool rowInUse(int row) const;

  // Starts editing the value of the selected row (the edit button).
  void OnEditLineweight();
  // Takes over an edited value; an empty text (a cancelled edit) changes nothing.
  void TakeEditedValue(int row, const QString& text);
  void OnSortLineweight();
  void accept() override;

 private:
  void Fill(int startRow);
  void ShowUnits();
  void SetRow(int row, const Entry& e);
  bool Inches() const;

  OdPsPlotStyleTable* m_table;
  std::vector<Entry> m_entries;     // by start index
  std::vector<int> m_order;         // the entries' indexes in row order
  std::vector<bool> m_inUse;        // by start index
  QTableWidget* m_list;
  QRadioButton* m_mm;
  QRadioButton* m_inch;
  bool m_filling = false;
};
