#pragma once
// File > Print Setup: which printer the print commands use, and its paper and
// orientation. Nothing is printed here, so it has OK and Cancel, not Print.
#include <QDialog>

class QComboBox;
class QPrinter;
class QRadioButton;

class ZkPrintSetupDlg : public QDialog {
  Q_OBJECT
 public:
  // The printers offered: the system's (by name) and, always, the PDF writer.
  ZkPrintSetupDlg(QPrinter* printer, const QStringList& printerNames, QWidget* parent = nullptr);
  // Writes the choice into the printer (done on OK).
  void Apply();

  QComboBox* PrinterList() const { return m_printers; }
  QComboBox* PaperList() const { return m_papers; }
  QRadioButton* Portrait() const { return m_portrait; }
  QRadioButton* Landscape() const { return m_landscape; }

 private:
  void FillPapers();

  QPrinter* m_printer;
  QComboBox* m_printers;
  QComboBox* m_papers;
  QRadioButton* m_portrait;
  QRadioButton* m_landscape;
};
