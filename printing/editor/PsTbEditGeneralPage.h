#pragma once
// The general page of the plot-style table editor: the file, its kind, and the table-wide
// settings (description, the scale factor for non-ISO linetypes). Every change goes into
// the table at once.
#include <QWidget>

#include "OdPsPlotStyles.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class CPsTbEditGeneralPage : public QWidget {
  Q_OBJECT
 public:
  explicit CPsTbEditGeneralPage(QWidget* parent = nullptr);

  // The table is the sheet's working copy; the page never owns it.
  void SetTable(OdPsPlotStyleTable* table) { m_table = table; }
  void SetFileName(const QString& path) { m_path = path; }
  // Fills the controls from the table; false (controls left as made) without a table.
  bool OnInitDialog();

  QLineEdit* descriptionEdit() const { return m_description; }
  QLineEdit* scaleEdit() const { return m_scale; }
  QCheckBox* applyFactorCheck() const { return m_applyFactor; }
  QLabel* fileNameLabel() const { return m_fileName; }
  QLabel* legacyLabel() const { return m_legacy; }
  // What the table icon shows: true for a colour-dependent table.
  bool showsColorIcon() const { return m_colorIcon; }

  // The table icons (colour-dependent, named), 32 x 32.
  static QPixmap TableIcon(bool colorDependent);

 private:
  void OnChangeDescription();
  void OnApplyFactor();
  void OnChangeScale();

  OdPsPlotStyleTable* m_table = nullptr;
  QString m_path;
  bool m_colorIcon = true;
  bool m_updating = false;
  QLabel* m_icon;
  QLabel* m_fileName;
  QLineEdit* m_description;
  QLabel* m_pathLabel;
  QLabel* m_legacy;
  QLabel* m_count;
  QCheckBox* m_applyFactor;
  QLineEdit* m_scale;
};
