#pragma once
// The form-view page of the plot-style table editor: the styles of the table, every value
// of the selected one, adding and deleting the styles of a named table, the lineweight
// table, and Save As to a new file. Every change goes into the table at once.
#include <QColor>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "OdPsPlotStyles.h"

class CBitmapPickerCombo;
class CPsSpinEdit;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class CPsTbEditFormViewPage : public QWidget {
  Q_OBJECT
 public:
  explicit CPsTbEditFormViewPage(QWidget* parent = nullptr);
  ~CPsTbEditFormViewPage() override;

  void SetTable(OdPsPlotStyleTable* table) { m_table = table; }
  void SetFileName(const QString& path) { m_fileName = path; }
  // Fills the page from the table; false (the page left empty) without a table.
  bool OnInitDialog();

  // A new named style, selected and loaded.
  void AddStyle(const QString& name);
  void OnAddStyle();
  void OnDeleteStyle();
  void OnEditLineweights();
  // Writes the table to a file the user chooses; true when a file was written.
  bool SaveTableAs();

  // The chooser behind "Select true color...": the chosen colour, or nothing for Cancel.
  using ColorChooser = std::function<std::optional<QColor>(const QColor& start)>;
  static ColorChooser SetColorChooser(ColorChooser chooser);

  // The controls, for the sheet and for tests.
  QListWidget* styleList() const { return m_styles; }
  QLineEdit* descriptionEdit() const { return m_description; }
  CBitmapPickerCombo* colorList() const { return m_color; }
  QComboBox* ditherList() const { return m_dither; }
  QComboBox* grayscaleList() const { return m_grayscale; }
  CPsSpinEdit* penEdit() const { return m_pen; }
  CPsSpinEdit* virtualPenEdit() const { return m_virtualPen; }
  CPsSpinEdit* screeningEdit() const { return m_screening; }
  QComboBox* linetypeList() const { return m_linetype; }
  QComboBox* adaptiveList() const { return m_adaptive; }
  QComboBox* lineweightList() const { return m_lineweight; }
  QComboBox* endStyleList() const { return m_endStyle; }
  QComboBox* joinStyleList() const { return m_joinStyle; }
  QComboBox* fillStyleList() const { return m_fillStyle; }
  QPushButton* addButton() const { return m_add; }
  QPushButton* deleteButton() const { return m_delete; }
  QPushButton* lineweightsButton() const { return m_editLineweights; }
  QPushButton* saveAsButton() const { return m_saveAs; }
  OdPsPlotStyle* currentStyle() const { return m_current; }
  // Icons in the style list (colour-dependent tables only).
  int styleIconCount() const { return m_iconCount; }

 private:
  struct ColorItem {
    int comboIndex = 255;
    QColor color;
    QPixmap swatch;
    QString text;
  };
  struct StyleItem {
    OdPsPlotStylePtr style;
    std::unique_ptr<ColorItem> custom;
    int colorIndex = 0;  // 0..7, or -1 while the custom item applies
  };

  void BuildControls();
  void BuildColorEntries();
  std::unique_ptr<StyleItem> MakeItem(OdPsPlotStyle* style) const;
  void AppendListEntry(std::unique_ptr<StyleItem> item);
  void FillLineweightList();
  void OnItemChangingStyleList(int row);
  void OnItemChangedStyleList(int row);
  void OnChangeDescription();
  void OnChangePenEdit(CPsSpinEdit* edit, std::int16_t OdPsPlotStyleValues::*field);
  void OnSelchangeColor(int selection);
  void ChangeValues(const std::function<void(OdPsPlotStyleValues&)>& change);
  void EnableForStyle(int row);
  int ColorEntryOf(const QColor& c) const;
  void DropCustomColorEntry();
  StyleItem* SelectedItem() const;

  OdPsPlotStyleTable* m_table = nullptr;
  OdPsPlotStyle* m_current = nullptr;
  QString m_fileName;
  bool m_updating = false;
  bool m_initialised = false;
  int m_lastRow = -1;
  int m_iconCount = 0;
  std::array<ColorItem, 9> m_colors;
  std::vector<std::unique_ptr<StyleItem>> m_items;

  QListWidget* m_styles;
  QLineEdit* m_description;
  CBitmapPickerCombo* m_color;
  QComboBox* m_dither;
  QComboBox* m_grayscale;
  CPsSpinEdit* m_pen;
  CPsSpinEdit* m_virtualPen;
  CPsSpinEdit* m_screening;
  QComboBox* m_linetype;
  QComboBox* m_adaptive;
  QComboBox* m_lineweight;
  QComboBox* m_endStyle;
  QComboBox* m_joinStyle;
  QComboBox* m_fillStyle;
  QPushButton* m_add;
  QPushButton* m_delete;
  QPushButton* m_editLineweights;
  QPushButton* m_saveAs;
};
