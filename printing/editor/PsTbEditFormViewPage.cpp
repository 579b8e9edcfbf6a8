/*
 * Shows the table's styles in a list beside a grid of controls for the selected style. Selecting a
 * row loads that style's values into the controls, with m_updating keeping the edit handlers from
 * writing them back. Each control's handler writes its value straight into the current style
 * through ChangeValues. The colour list holds eight fixed entries and a chooser; a style whose
 * colour matches none of them gets its own custom entry, inserted at position 8. SetTable (and
 * SetFileName) must come before OnInitDialog, and the handlers assume it has run.
 */
#include "PsTbEditFormViewPage.h"

#include <QDir>
#include <QFileInfo>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "BitmapPickerCombo.h"
#include "OdGiPalette.h"
#include "OdPsPlotStyleNames.h"
#include "PlotStyleFolders.h"
#include "PsAddStyleDlg.h"
#include "PsEditLineweightDlg.h"
#include "PsNumbers.h"
#include "PsSpinEdit.h"
#include "PsTableFile.h"
#include "ZkFileDialog.h"
#include "ZkString.h"

namespace {

// A colour-dependent table has one style per ACI colour 1..255, and one icon each.
constexpr int kMaxStyleIcons = 255;
// Entry 0 is white, which stands for the object's colour; entries 1 to 7 are the named colours.
constexpr int kColorEntries = 8;  // "Use object color" and the seven named colours
// The custom entry goes in just before "Select true color...", which moves the chooser to index 9
// and makes the list 10 long.
constexpr int kCustomPosition = 8;

QPixmap solidSwatch(const QColor& c) {
  QPixmap pm(13, 13);
  pm.fill(c);
  QPainter p(&pm);
  p.setPen(QColor(0x80, 0x80, 0x80));
  // With a width of 12, drawRect outlines the full 13-pixel square.
  p.drawRect(0, 0, 12, 12);
  return pm;
}

// The swatch of "Select true color...": a little spectrum.
QPixmap chooserSwatch() {
  QPixmap pm(13, 13);
  QPainter p(&pm);
  QLinearGradient g(0, 0, 13, 0);
  g.setColorAt(0.0, Qt::red);
  g.setColorAt(0.33, Qt::green);
  g.setColorAt(0.66, Qt::blue);
  g.setColorAt(1.0, Qt::magenta);
  // The gradient covers the whole pixmap, so its unfilled starting content never shows.
  p.fillRect(pm.rect(), g);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawRect(0, 0, 12, 12);
  return pm;
}

QIcon aciIcon(int aci) {
  // Callers pass row + 1, so the first row shows ACI 1.
  const ODCOLORREF c = odcmAcadLightPalette()[aci];
  QPixmap pm(16, 16);
  pm.fill(QColor(int(ODGETRED(c)), int(ODGETGREEN(c)), int(ODGETBLUE(c))));
  QPainter p(&pm);
  p.setPen(QColor(0x60, 0x60, 0x60));
  p.drawRect(0, 0, 15, 15);
  return QIcon(pm);
}

// Uses only red, green and blue, so alpha plays no part in the later colour comparisons.
QColor colorOf(const OdPsPlotStyleValues& v) { return QColor(v.m_color.red(), v.m_color.green(), v.m_color.blue()); }

CPsTbEditFormViewPage::ColorChooser& chooser() {
  // The chooser is static, so it is shared by every page and is replaced only through
  // SetColorChooser; QColorDialog returns an invalid colour on Cancel, and that becomes nullopt.
  static CPsTbEditFormViewPage::ColorChooser c = [](const QColor& start) -> std::optional<QColor> {
    QColor chosen = QColorDialog::getColor(start);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
  };
  return c;
}

QComboBox* onOffList(QWidget* parent) {
  auto* list = new QComboBox(parent);
  // The handlers treat index 0 as On and index 1 as Off.
  list->addItems({QStringLiteral("On"), QStringLiteral("Off")});
  return list;
}

template <std::size_t N>
QComboBox* namesList(QWidget* parent, const std::array<const char*, N>& names) {
  auto* list = new QComboBox(parent);
  for (const char* n : names) list->addItem(QString::fromUtf8(n));
  return list;
}

}  // namespace

// Hands back the previous chooser, so a caller such as a test can put it back afterwards.
CPsTbEditFormViewPage::ColorChooser CPsTbEditFormViewPage::SetColorChooser(ColorChooser c) {
  std::swap(chooser(), c);
  return c;
}

CPsTbEditFormViewPage::CPsTbEditFormViewPage(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QString::fromUtf8("格式视图"));
  // The controls exist from construction, but they stay empty until OnInitDialog.
  BuildControls();
}

CPsTbEditFormViewPage::~CPsTbEditFormViewPage() = default;

void CPsTbEditFormViewPage::BuildControls() {
  auto* page = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QString::fromUtf8("打印样式:"), this));
  m_styles = new QListWidget(this);
  m_styles->setViewMode(QListView::ListMode);
  m_styles->setFlow(QListView::TopToBottom);
  // With wrapping and top-to-bottom flow, a long list such as 255 colour styles runs into columns.
  m_styles->setWrapping(true);
  m_styles->setResizeMode(QListView::Adjust);
  m_styles->setSelectionMode(QAbstractItemView::SingleSelection);
  m_styles->setIconSize(QSize(16, 16));
  m_styles->setMinimumSize(220, 260);
  left->addWidget(m_styles, 1);
  left->addWidget(new QLabel(QString::fromUtf8("描述:"), this));
  m_description = new QLineEdit(this);
  left->addWidget(m_description);
  auto* styleButtons = new QHBoxLayout;
  m_add = new QPushButton(QString::fromUtf8("添加样式"), this);
  m_delete = new QPushButton(QString::fromUtf8("删除样式"), this);
  // Both buttons stay off until OnInitDialog and EnableForStyle decide.
  m_add->setEnabled(false);
  m_delete->setEnabled(false);
  styleButtons->addWidget(m_add);
  styleButtons->addWidget(m_delete);
  left->addLayout(styleButtons);
  page->addLayout(left, 1);

  auto* group = new QGroupBox(QString::fromUtf8("属性"), this);
  auto* form = new QGridLayout(group);
  int row = 0;
  auto addRow = [&](const char* label, QWidget* control) {
    auto* l = new QLabel(QString::fromUtf8(label), group);
    // The buddy lets the label's mnemonic move focus to its control; row advances once per call.
    l->setBuddy(control);
    form->addWidget(l, row, 0);
    form->addWidget(control, row++, 1);
  };
  m_color = new CBitmapPickerCombo(group);
  m_dither = onOffList(group);
  m_grayscale = onOffList(group);
  // The ranges are 0..32 for the pen, 0..255 for the virtual pen and 0..100 for screening; 0 is
  // shown as "Automatic".
  m_pen = new CPsSpinEdit(0, 32, group);
  m_virtualPen = new CPsSpinEdit(0, 255, group);
  m_screening = new CPsSpinEdit(0, 100, group);
  m_linetype = namesList(group, kLinetypeNames);
  m_adaptive = onOffList(group);
  m_lineweight = new QComboBox(group);
  m_endStyle = namesList(group, kEndStyleNames);
  m_joinStyle = namesList(group, kJoinStyleNames);
  m_fillStyle = namesList(group, kFillStyleNames);
  addRow("颜色:", m_color);
  addRow("抖动:", m_dither);
  addRow("转换为灰度:", m_grayscale);
  addRow("使用指定的笔号:", m_pen);
  addRow("虚拟笔号:", m_virtualPen);
  addRow("淡显:", m_screening);
  addRow("线型:", m_linetype);
  addRow("自适应调整:", m_adaptive);
  addRow("线宽:", m_lineweight);
  addRow("线条端点样式:", m_endStyle);
  addRow("线条连接点样式:", m_joinStyle);
  addRow("填充样式:", m_fillStyle);
  form->setColumnStretch(1, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(group);
  auto* fileButtons = new QHBoxLayout;
  m_editLineweights = new QPushButton(QString::fromUtf8("编辑线宽度..."), this);
  m_saveAs = new QPushButton(QString::fromUtf8("另存为..."), this);
  fileButtons->addWidget(m_editLineweights);
  fileButtons->addStretch(1);
  fileButtons->addWidget(m_saveAs);
  right->addLayout(fileButtons);
  right->addStretch(1);
  page->addLayout(right, 1);

  // The outgoing row's colour choice is saved before the new row loads. Example: moving from row 2
  // to row 5 saves row 2's entry, then loads row 5. The bounds check skips a row that no longer
  // exists.
  connect(m_styles, &QListWidget::currentRowChanged, this, [this](int r) {
    if (m_lastRow >= 0 && m_lastRow < m_styles->count()) OnItemChangingStyleList(m_lastRow);
    m_lastRow = r;
    if (r >= 0) OnItemChangedStyleList(r);
  });
  connect(m_description, &QLineEdit::textChanged, this, [this] { OnChangeDescription(); });
  connect(m_pen, &CPsSpinEdit::textChanged, this,
          [this] { OnChangePenEdit(m_pen, &OdPsPlotStyleValues::m_nPhysicalPenNumber); });
  connect(m_virtualPen, &CPsSpinEdit::textChanged, this,
          [this] { OnChangePenEdit(m_virtualPen, &OdPsPlotStyleValues::m_nVirtualPenNumber); });
  connect(m_screening, &CPsSpinEdit::textChanged, this,
          [this] { OnChangePenEdit(m_screening, &OdPsPlotStyleValues::m_nScreening); });
  // activated fires only on the user's choice and not on setCurrentIndex, so loading a style
  // writes nothing back.
  connect(m_color, &QComboBox::activated, this, [this](int i) { OnSelchangeColor(i); });
  auto policyBit = [this](QComboBox* list, std::uint16_t bit) {
    connect(list, &QComboBox::activated, this, [this, bit](int i) {
      // On sets the bit and Off clears it. Example: turning dithering Off when the policy holds
      // dithering and grayscale leaves only grayscale.
      ChangeValues([&](OdPsPlotStyleValues& v) { v.m_colorPolicy = i == 0 ? (v.m_colorPolicy | bit) : (v.m_colorPolicy & ~bit); });
    });
  };
  policyBit(m_dither, OdPs::kDithering);
  policyBit(m_grayscale, OdPs::kGrayscale);
  connect(m_adaptive, &QComboBox::activated, this,
          [this](int i) { ChangeValues([&](OdPsPlotStyleValues& v) { v.m_bAdaptiveLinetype = i == 0; }); });
  connect(m_linetype, &QComboBox::activated, this,
          [this](int i) { ChangeValues([&](OdPsPlotStyleValues& v) { v.m_nLinetype = std::int16_t(i); }); });
  connect(m_lineweight, &QComboBox::activated, this,
          [this](int i) { ChangeValues([&](OdPsPlotStyleValues& v) { v.m_dLineweight = double(i); }); });
  connect(m_endStyle, &QComboBox::activated, this,
          [this](int i) { ChangeValues([&](OdPsPlotStyleValues& v) { v.m_nEndStyle = std::int16_t(i); }); });
  connect(m_joinStyle, &QComboBox::activated, this, [this](int i) {
    // Indices 0 to 3 are stored as they are; index 4 or higher stores kObjectJoinStyle, and
    // loading maps it back to 4.
    ChangeValues([&](OdPsPlotStyleValues& v) { v.m_nJoinStyle = std::int16_t(i < 4 ? i : OdPs::kObjectJoinStyle); });
  });
  connect(m_fillStyle, &QComboBox::activated, this, [this](int i) {
    // The index is offset by kFillStyleFirst; loading subtracts the same offset.
    ChangeValues([&](OdPsPlotStyleValues& v) { v.m_nFillStyle = std::int16_t(i + OdPs::kFillStyleFirst); });
  });
  connect(m_add, &QPushButton::clicked, this, [this] { OnAddStyle(); });
  connect(m_delete, &QPushButton::clicked, this, [this] { OnDeleteStyle(); });
  connect(m_editLineweights, &QPushButton::clicked, this, [this] { OnEditLineweights(); });
  connect(m_saveAs, &QPushButton::clicked, this, [this] { SaveTableAs(); });
}

// Slot 8 is the chooser; its colour stays a default QColor, and ColorEntryOf never searches it.
void CPsTbEditFormViewPage::BuildColorEntries() {
  const struct {
    const char* text;
    QColor color;
  } entries[kColorEntries] = {{"Use object color", QColor(255, 255, 255)}, {"Red", QColor(255, 0, 0)},
                              {"Yellow", QColor(255, 255, 0)},           {"Green", QColor(0, 255, 0)},
                              {"Cyan", QColor(0, 255, 255)},             {"Blue", QColor(0, 0, 255)},
                              {"Magenta", QColor(255, 0, 255)},          {"Black", QColor(0, 0, 0)}};
  for (int i = 0; i < kColorEntries; ++i) {
    m_colors[std::size_t(i)].text = QString::fromUtf8(entries[i].text);
    m_colors[std::size_t(i)].color = entries[i].color;
    m_colors[std::size_t(i)].swatch = solidSwatch(entries[i].color);
  }
  m_colors[8].text = QStringLiteral("Select true color...");
  m_colors[8].swatch = chooserSwatch();
}

// QColor::rgb() reports an opaque alpha, so only red, green and blue decide. Example: (255,0,0)
// gives 1, and a colour outside the eight gives -1.
int CPsTbEditFormViewPage::ColorEntryOf(const QColor& c) const {
  for (int i = 0; i < kColorEntries; ++i)
    if (m_colors[std::size_t(i)].color.rgb() == c.rgb()) return i;
  return -1;
}

// A style whose colour matches none of the eight gets its own "Custom Color" entry and colorIndex
// -1; white maps to entry 0.
std::unique_ptr<CPsTbEditFormViewPage::StyleItem> CPsTbEditFormViewPage::MakeItem(OdPsPlotStyle* style) const {
  auto item = std::make_unique<StyleItem>();
  item->style = OdPsPlotStylePtr(style);
  OdPsPlotStyleValues v;
  style->getValues(v);
  item->colorIndex = ColorEntryOf(colorOf(v));
  if (item->colorIndex < 0) {
    item->custom = std::make_unique<ColorItem>();
    item->custom->text = QStringLiteral("Custom Color");
    item->custom->color = colorOf(v);
    item->custom->swatch = solidSwatch(colorOf(v));
  }
  return item;
}

void CPsTbEditFormViewPage::AppendListEntry(std::unique_ptr<StyleItem> item) {
  const int i = int(m_items.size());
  auto* entry = new QListWidgetItem(toQString(item->style->getName()));
  // Only colour-dependent tables get icons, and only the first 255 rows; row i shows ACI i+1.
  if (m_table->isAciTableAvailable() && i < kMaxStyleIcons) entry->setIcon(aciIcon(i + 1));
  m_items.push_back(std::move(item));
  // Blocked so that adding a row emits no row change and loads nothing.
  const QSignalBlocker block(m_styles);
  m_styles->addItem(entry);
}

void CPsTbEditFormViewPage::FillLineweightList() {
  m_lineweight->clear();
  // This first entry shifts the table's lineweights to indices 1 and up, matching what the
  // lineweight handler stores.
  m_lineweight->addItem(QStringLiteral("Use object linetype"));
  const bool inches = m_table->isCustomLineweightDisplayUnits();
  for (unsigned k = 0; k < m_table->lineweightCount(); ++k) {
    const double mm = m_table->getLineweightAt(k);
    // Lineweights are held in millimetres; the inch display divides by 25.4.
    m_lineweight->addItem(inches ? PsFormat4(mm / 25.4) + QStringLiteral("''") : PsFormat4(mm) + QStringLiteral(" mm"));
  }
  m_lineweight->setCurrentIndex(0);
}

bool CPsTbEditFormViewPage::OnInitDialog() {
  if (!m_table) return false;
  m_initialised = true;
  BuildColorEntries();
  // The icon count is min(style count, 255) for colour-dependent tables and 0 otherwise.
  m_iconCount = m_table->isAciTableAvailable() ? int(std::min<unsigned>(m_table->plotStyleCount(), kMaxStyleIcons)) : 0;
  for (unsigned i = 0; i < m_table->plotStyleCount(); ++i) AppendListEntry(MakeItem(m_table->plotStyleByIndex(i).get()));
  // These are neutral defaults; selecting row 0 below overwrites them with the first style's
  // values.
  m_dither->setCurrentIndex(0);
  m_grayscale->setCurrentIndex(0);
  m_adaptive->setCurrentIndex(0);
  m_linetype->setCurrentIndex(OdPs::kObjectLinetype);
  m_endStyle->setCurrentIndex(0);
  m_joinStyle->setCurrentIndex(0);
  m_fillStyle->setCurrentIndex(0);
  FillLineweightList();
  m_color->clear();
  // Entry 0 has no swatch; the loop adds entries 1 to 8, including the chooser, and records the
  // combo index of each.
  m_color->InsertBitmap(-1, nullptr, &m_colors[0].text);
  m_colors[0].comboIndex = 0;
  for (int i = 1; i < 9; ++i)
    m_colors[std::size_t(i)].comboIndex = m_color->InsertBitmap(-1, &m_colors[std::size_t(i)].swatch, &m_colors[std::size_t(i)].text);
  m_color->setCurrentIndex(0);
  if (m_styles->count() > 0) {
    // This emits currentRowChanged; m_lastRow is still -1, so nothing is saved and the first style
    // loads.
    m_styles->setCurrentRow(0);
    m_styles->setFocus();
  }
  // This runs after row 0 has loaded, so it overrides the enabling done by EnableForStyle for that
  // row.
  m_add->setEnabled(!m_table->isAciTableAvailable());
  m_delete->setEnabled(false);
  return true;
}

CPsTbEditFormViewPage::StyleItem* CPsTbEditFormViewPage::SelectedItem() const {
  const int row = m_styles->currentRow();
  // Null when nothing is selected or the row has no item.
  return row >= 0 && row < int(m_items.size()) ? m_items[std::size_t(row)].get() : nullptr;
}

void CPsTbEditFormViewPage::DropCustomColorEntry() {
  // A count of 10 means a custom entry sits at position 8, ahead of the chooser.
  if (m_color->count() == 10) m_color->removeItem(kCustomPosition);
}

void CPsTbEditFormViewPage::OnItemChangingStyleList(int row) {
  StyleItem& item = *m_items[std::size_t(row)];
  const int sel = m_color->currentIndex();
  // Only a fixed entry is recorded; a selected custom entry or chooser leaves the item as it is.
  // The style's values were already written when the colour was picked.
  if (sel >= 0 && sel < kColorEntries) {
    item.colorIndex = sel;
    item.custom.reset();
  }
}

void CPsTbEditFormViewPage::OnItemChangedStyleList(int row) {
  StyleItem& item = *m_items[std::size_t(row)];
  // While set, the setText calls below reach the edit handlers, and they return without writing.
  m_updating = true;
  m_current = item.style.get();
  OdPsPlotStyleValues v;
  m_current->getValues(v);
  m_description->setText(toQString(m_current->getDescription()));
  m_dither->setCurrentIndex(v.m_colorPolicy & OdPs::kDithering ? 0 : 1);
  m_grayscale->setCurrentIndex(v.m_colorPolicy & OdPs::kGrayscale ? 0 : 1);
  auto showPen = [](CPsSpinEdit* edit, std::int16_t value) {
    edit->setPosition(value);
    // setPosition clamps first, so a stored pen of 40 in the 0..32 range shows 32, and 0 shows
    // "Automatic".
    edit->setText(edit->position() == 0 ? QStringLiteral("Automatic") : QString::number(edit->position()));
  };
  showPen(m_pen, v.m_nPhysicalPenNumber);
  showPen(m_virtualPen, v.m_nVirtualPenNumber);
  showPen(m_screening, v.m_nScreening);
  m_adaptive->setCurrentIndex(v.m_bAdaptiveLinetype ? 0 : 1);
  auto select = [](QComboBox* list, double entry) {
    // A value that is not finite or falls outside the list leaves nothing selected. Example: a
    // lineweight of 3.7 truncates to entry 3, which is the table's lineweight 2.
    list->setCurrentIndex(std::isfinite(entry) && entry >= 0 && entry < list->count() ? int(entry) : -1);
  };
  select(m_linetype, v.m_nLinetype);
  select(m_lineweight, std::trunc(v.m_dLineweight));
  select(m_endStyle, v.m_nEndStyle);
  select(m_joinStyle, v.m_nJoinStyle >= OdPs::kObjectJoinStyle ? 4 : v.m_nJoinStyle);
  select(m_fillStyle, v.m_nFillStyle - OdPs::kFillStyleFirst);
  // The previous row's custom entry is removed before this row's own entry, if it has one, is
  // inserted.
  DropCustomColorEntry();
  if (item.custom) {
    item.custom->comboIndex = m_color->InsertBitmap(kCustomPosition, &item.custom->swatch, &item.custom->text);
    m_color->setCurrentIndex(kCustomPosition);
  } else {
    m_color->setCurrentIndex(item.colorIndex);
  }
  m_updating = false;
  EnableForStyle(row);
}

void CPsTbEditFormViewPage::EnableForStyle(int row) {
  // Colour-dependent tables keep the enabling OnInitDialog gave them.
  if (m_table->isAciTableAvailable()) return;
  // The first style of a named table ("Normal") can be neither changed nor deleted.
  const bool first = row == 0;
  // findChildren is recursive, so every control is disabled on row 0 and enabled on any other row;
  // the lines below then turn back on what row 0 still needs.
  for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(!first);
  setEnabled(true);
  if (first) {
    m_styles->setEnabled(true);
    m_delete->setEnabled(false);
  }
  m_editLineweights->setEnabled(true);
  m_saveAs->setEnabled(true);
  m_add->setEnabled(true);
}

void CPsTbEditFormViewPage::ChangeValues(const std::function<void(OdPsPlotStyleValues&)>& change) {
  // Reads the whole value set, changes it and writes it back; with no current style this does
  // nothing.
  if (!m_current) return;
  OdPsPlotStyleValues v;
  m_current->getValues(v);
  change(v);
  m_current->setValues(v);
}

void CPsTbEditFormViewPage::OnChangeDescription() {
  if (m_updating) return;
  m_updating = true;
  // Writes to the selected row's style rather than to m_current.
  if (StyleItem* item = SelectedItem()) item->style->setDescription(toOdString(m_description->text()));
  m_updating = false;
}

void CPsTbEditFormViewPage::OnChangePenEdit(CPsSpinEdit* edit, std::int16_t OdPsPlotStyleValues::*field) {
  if (m_updating || !m_current) return;
  m_updating = true;
  QString text = edit->text();
  // "Automatic" and any text that is no number, is negative or is above the upper bound become 0.
  // Example: "40" in the pen edit, which stops at 32, is stored as 0.
  if (text == QStringLiteral("Automatic")) text = QStringLiteral("0");
  int n = 0;
  if (!PsReadInt(text, n) || n < 0 || n > edit->upper()) n = 0;  // out of range or no number: automatic
  edit->setPosition(n);
  ChangeValues([&](OdPsPlotStyleValues& v) { v.*field = std::int16_t(n); });
  const QString shown = edit->position() == 0 ? QStringLiteral("Automatic") : QString::number(n);
  // Rewrites only when the text differs; the textChanged this fires returns early because
  // m_updating is still set.
  if (edit->text() != shown) edit->setText(shown);
  m_updating = false;
}

void CPsTbEditFormViewPage::OnSelchangeColor(int selection) {
  StyleItem* item = SelectedItem();
  if (!item || !m_current) return;
  // The last entry is always the chooser, at index 8 or 9 depending on whether a custom entry is
  // present.
  if (selection == m_color->count() - 1) {
    // The chooser starts from the custom colour, or from the fixed entry; max keeps a -1 index in
    // range.
    const QColor start = item->custom ? item->custom->color : m_colors[std::size_t(std::max(item->colorIndex, 0))].color;
    std::optional<QColor> chosen = chooser()(start);
    if (!chosen) {
      // Cancel: the list shows the style's colour again.
      m_color->setCurrentIndex(item->custom ? kCustomPosition : item->colorIndex);
      return;
    }
    DropCustomColorEntry();
    // A chosen colour equal to a fixed entry selects that entry and drops the custom one. Example:
    // (0,0,255) selects Blue, entry 5.
    item->colorIndex = ColorEntryOf(*chosen);
    item->custom.reset();
    if (item->colorIndex < 0) {
      item->custom = std::make_unique<ColorItem>();
      item->custom->text = QStringLiteral("Custom Color");
      item->custom->color = *chosen;
      item->custom->swatch = solidSwatch(*chosen);
      item->custom->comboIndex = m_color->InsertBitmap(kCustomPosition, &item->custom->swatch, &item->custom->text);
      m_color->setCurrentIndex(kCustomPosition);
    } else {
      m_color->setCurrentIndex(item->colorIndex);
    }
  } else if (selection >= 0 && selection < kColorEntries) {
    item->colorIndex = selection;
    item->custom.reset();
  }
  // The custom colour applies only while colorIndex is -1; otherwise the fixed entry's colour is
  // used.
  const QColor c = item->colorIndex < 0 && item->custom ? item->custom->color
                                                        : m_colors[std::size_t(std::max(item->colorIndex, 0))].color;
  ChangeValues([&](OdPsPlotStyleValues& v) {
    // The mask keeps the 24 RGB bits and drops the alpha byte.
    v.m_color = OdCmPackedColor::byColor(c.rgb() & 0xFFFFFFu);
    // White stands for the object's own colour; any other makes the style plot in its own.
    if (c.rgb() == QColor(255, 255, 255).rgb())
      v.m_colorPolicy &= std::uint16_t(~OdPs::kOwnColor);
    else
      v.m_colorPolicy |= OdPs::kOwnColor;
  });
}

void CPsTbEditFormViewPage::OnAddStyle() {
  // Styles can be added only to named tables.
  if (!m_table || m_table->isAciTableAvailable()) return;
  CPsAddStyleDlg dlg(m_table, this);
  if (dlg.exec() == QDialog::Accepted) AddStyle(dlg.styleName());
  m_styles->setFocus();
}

void CPsTbEditFormViewPage::AddStyle(const QString& name) {
  if (!m_table) return;
  // The new style becomes current before its row is selected; setCurrentRow then saves the
  // outgoing row and loads this one.
  OdPsPlotStylePtr style = m_table->createNamedPlotStyle(toOdString(name));
  m_current = style.get();
  AppendListEntry(MakeItem(style.get()));
  m_styles->setCurrentRow(m_styles->count() - 1);
}

void CPsTbEditFormViewPage::OnDeleteStyle() {
  const int i = m_styles->currentRow();
  // Row 0 can never be deleted, and colour-dependent tables allow no deletion.
  if (!m_table || !m_current || i <= 0 || m_table->isAciTableAvailable()) return;
  OdPsPlotStylePtr before = m_table->removePlotStyle(m_current);
  m_current = before.get();
  {
    const QSignalBlocker block(m_styles);
    // takeItem hands ownership of the item to the caller, so it is deleted here; signals are
    // blocked so no half-updated row loads.
    delete m_styles->takeItem(i);
  }
  // Keeps m_items aligned with the list rows.
  m_items.erase(m_items.begin() + i);
  // Reset so the row-change handler does not save the colour choice into the style that now sits
  // at the deleted index.
  m_lastRow = -1;
  m_styles->setCurrentRow(i - 1);
  m_styles->setFocus();
}

void CPsTbEditFormViewPage::OnEditLineweights() {
  if (!m_table) return;
  const int sel = m_lineweight->currentIndex();
  // Combo entry 0 is the "Use object" entry, so entry k opens the dialog at lineweight k-1;
  // nothing selected or entry 0 opens at 0.
  CPsEditLineweightDlg dlg(m_table, sel > 0 ? sel - 1 : 0, this);
  if (dlg.exec() != QDialog::Accepted) return;
  // The refill resets the list to entry 0, so the current style's stored entry is selected again.
  FillLineweightList();
  if (m_current) {
    OdPsPlotStyleValues v;
    m_current->getValues(v);
    const double k = std::trunc(v.m_dLineweight);
    m_lineweight->setCurrentIndex(std::isfinite(k) && k >= 0 && k < m_lineweight->count() ? int(k) : -1);
  }
}

bool CPsTbEditFormViewPage::SaveTableAs() {
  if (!m_table) return false;
  const bool aci = m_table->isAciTableAvailable();
  ZkSaveDialogCall call;
  call.title = QStringLiteral("Save As");
  // Proposes the current name without its extension; the default suffix adds the extension
  // matching the table's kind.
  call.proposedPath = ZkWithoutExtension(m_fileName);
  // A table from a folder the user cannot write to (one that came with a drawing) is
  // offered the program's own plot-style folder, where page setup lists it.
  const QFileInfo file(m_fileName);
  // The program's folder is proposed only when the table's own folder is not writable and the
  // program's folder can be made.
  if (!QFileInfo(file.absolutePath()).isWritable() && odMakeOwnPlotStyleFolder())
    call.proposedPath = QDir(toQString(odOwnPlotStyleFolder())).filePath(file.completeBaseName());
  call.filters = {aci ? QStringLiteral("Color-Dependent Style Table Files (*.ctb)")
                      : QStringLiteral("Style Table Files (*.stb)")};
  call.defaultSuffix = aci ? QStringLiteral("ctb") : QStringLiteral("stb");
  std::optional<QString> path = ZkGetSaveFileName(this, call);
  if (!path) return false;
  // PsWriteTableFile shows its own error; m_fileName stays as it was after a save.
  return PsWriteTableFile(*m_table, *path);
}
