#pragma once
// Asks for the name of a new named plot style; OK only for a name the table does not hold.
#include <QDialog>

#include "OdPsPlotStyles.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CPsAddStyleDlg : public QDialog {
  Q_OBJECT
 public:
  CPsAddStyleDlg(const OdPsPlotStyleTable* table, QWidget* parent = nullptr);

  QLineEdit* nameEdit() const { return m_name; }
  QPushButton* okButton() const { return m_ok; }
  QLabel* messageLabel() const { return m_message; }
  // The name to add (at most 99 characters).
  QString styleName() const;

 private:
  void OnChangeName();

  const OdPsPlotStyleTable* m_table;
  QLineEdit* m_name;
  QLabel* m_message;
  QLabel* m_hint;
  QPushButton* m_ok;
};
