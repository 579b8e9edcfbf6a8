// The page setup dialog's controls and their places (the dialog resource).
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "PageSetupDlg.h"
#include "ResStrings.h"

namespace {
// Decodes each caption literal as UTF-8, so the Chinese labels do not depend on how a plain narrow
// string would otherwise be converted to QString.
QString T(const char* utf8) { return QString::fromUtf8(utf8); }

// Stores the control id as the widget's object name (id 1268 gives "1268") and hands back the same
// pointer with its own type, so it can be assigned straight to a typed member.
template <class W>
W* named(W* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}

// Eight characters is only the default minimum; the device and paper lists raise it to 24 and the
// units list lowers it to 6.
QComboBox* combo(int id, bool editable = false) {
  auto* c = named(new QComboBox, id);
  c->setEditable(editable);
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c->setMinimumContentsLength(8);
  return c;
}

// Numbers show 15 significant digits: wide enough for all of them and a sign.
QLineEdit* edit(int id, bool readOnly = false) {
  auto* e = named(new QLineEdit, id);
  e->setReadOnly(readOnly);
  // The width is measured once, with the edit's font at creation time, so a later font change does
  // not resize it.
  e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("-0.00000000000000")) + 12);
  return e;
}

// A grid of read-only numbers with their labels, two to a row.
QGroupBox* readOnlyGroup(const QString& title, int id, const std::vector<std::pair<QString, QLineEdit*>>& rows) {
  auto* g = new QGroupBox(title);
  // An id of 0 gives the group no object name; the margin and window groups are built that way.
  if (id) g->setObjectName(QString::number(id));
  auto* grid = new QGridLayout(g);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Two pairs per row: i=0 goes to row 0, columns 0–1; i=1 to row 0, columns 2–3; i=2 to row 1,
    // columns 0–1; i=3 to row 1, columns 2–3.
    const int r = int(i / 2), c = int(i % 2) * 2;
    grid->addWidget(new QLabel(rows[i].first), r, c);
    grid->addWidget(rows[i].second, r, c + 1);
  }
  return g;
}
}  // namespace

// CreateControls has to run first, because every LayOut function places members that it creates.
// ConnectNotifications runs last, once all of those members exist.
void CPageSetupDlg::BuildControls() {
  setWindowTitle(T("打印页面设置"));
  setObjectName(QStringLiteral("375"));
  CreateControls();
  QLayout* left = LayOutLeftColumn();
  QLayout* right = LayOutRightColumn();
  QLayout* figures = LayOutFigures();
  QWidget* buttons = MakeButtons();

  auto* columns = new QHBoxLayout;
  // Any spare width is split 3:2 between the left and right columns.
  columns->addLayout(left, 3);
  columns->addLayout(right, 2);
  // Parenting the top layout to the dialog installs it there, and every nested layout and widget
  // ends up owned by the dialog.
  auto* top = new QVBoxLayout(this);
  top->addLayout(columns);
  top->addLayout(figures);
  top->addWidget(buttons);
  ConnectNotifications();
}

// The controls the dialog reads and fills, each named by its control id.
void CPageSetupDlg::CreateControls() {
  m_cbStyleSheet = combo(1268);
  m_cbDevice = combo(1143);
  m_cbDevice->setMinimumContentsLength(24);
  m_cbPaper = combo(1135);
  m_cbPaper->setMinimumContentsLength(24);
  // The placeholder shows only while the paper list has no current item (index -1).
  m_cbPaper->setPlaceholderText(LoadResString(41807));
  m_cbPlotArea = combo(1148);
  // The standard scale list and the view list are editable, so text can be typed into them; the
  // other lists only offer their entries.
  m_cbStdScale = combo(1136, true);
  m_cbShadeQuality = combo(1275);
  m_cbShadePlot = combo(1150);
  m_cbView = combo(1149, true);
  m_cbUnits = combo(1282);
  m_cbUnits->setMinimumContentsLength(6);

  m_chkShowStyles = named(new QCheckBox(T("显示打印样式表")), 1276);
  m_chkLineweights = named(new QCheckBox(T("打印对象线宽")), 1262);
  m_chkPlotStyles = named(new QCheckBox(T("按样式打印")), 1264);
  m_chkPaperLast = named(new QCheckBox(T("最后打印图纸空间")), 1265);
  m_chkHidePaper = named(new QCheckBox(T("隐藏图纸空间对象")), 1263);
  m_chkCenter = named(new QCheckBox(T("居中打印")), 1258);
  m_chkFit = named(new QCheckBox(T("布满图纸")), 1259);
  m_chkScaleLw = named(new QCheckBox(T("缩放线宽")), 1260);
  m_chkUpsideDown = named(new QCheckBox(T("反向打印")), 1261);
  m_rbPortrait = named(new QRadioButton(T("纵向")), 1141);
  m_rbLandscape = named(new QRadioButton(T("横向")), 1142);

  m_edDpi = edit(1152);
  // This replaces the 15-digit width that edit() set, so the DPI box stays narrow.
  m_edDpi->setMinimumWidth(60);
  m_edOffsetX = edit(1137);
  m_edOffsetY = edit(1138);
  m_edNumerator = edit(1139);
  m_edDenominator = edit(1140);
  // The window, margin, origin and canonical-name edits are read-only: they display figures and
  // take no input.
  m_edWinMinX = edit(1277, true);
  m_edWinMinY = edit(1278, true);
  m_edWinMaxX = edit(1279, true);
  m_edWinMaxY = edit(1280, true);
  m_edMarginL = edit(1270, true);
  m_edMarginR = edit(1271, true);
  m_edMarginT = edit(1272, true);
  m_edMarginB = edit(1273, true);
  m_edOriginX = edit(1267, true);
  m_edOriginY = edit(1266, true);
  m_edCanonical = edit(1274, true);
  m_lblUnit = named(new QLabel(T("单位")), 1145);
  // "英寸" is only the starting text; RefreshOffsetGroup stores the layout's own labels in
  // m_f.offsetXLabel and m_f.offsetYLabel.
  m_lblOffsetX = named(new QLabel(T("英寸")), 1146);
  m_lblOffsetY = named(new QLabel(T("英寸")), 1147);
  m_btnPickWindow = named(new QPushButton(T("开窗<")), 1257);
  m_btnEditStyle = named(new QPushButton(T("...")), 1269);
  // The edit-style button is capped at the width of "...." plus 24 pixels, so it stays small
  // beside the stretched style list.
  m_btnEditStyle->setMaximumWidth(m_btnEditStyle->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 24);
}

// Page setup name, printer, paper, plot area, offset and scale.
QLayout* CPageSetupDlg::LayOutLeftColumn() {
  auto* setupGroup = named(new QGroupBox(T("页面设置")), 209);
  auto* setupRow = new QHBoxLayout(setupGroup);
  setupRow->addWidget(new QLabel(T("名称:")));
  // This unnamed-text label (id 217) gets stretch 1, so it takes the row's spare width.
  setupRow->addWidget(named(new QLabel, 217), 1);

  auto* deviceGroup = named(new QGroupBox(T("打印机/绘图仪")), 210);
  auto* deviceGrid = new QGridLayout(deviceGroup);
  deviceGrid->addWidget(new QLabel(T("名称:")), 0, 0);
  deviceGrid->addWidget(m_cbDevice, 0, 1);
  const char* infoLabels[] = {"绘图仪:", "来源:", "描述:"};
  // The three info labels get ids 218, 219 and 220, one per row below the device list.
  for (int i = 0; i < 3; ++i) {
    deviceGrid->addWidget(new QLabel(T(infoLabels[i])), i + 1, 0);
    deviceGrid->addWidget(named(new QLabel, 218 + i), i + 1, 1);
  }
  // Column 1 stretches, so the device list and the info values take the width and the captions do
  // not.
  deviceGrid->setColumnStretch(1, 1);

  auto* paperGroup = named(new QGroupBox(T("纸张尺寸")), 211);
  (new QVBoxLayout(paperGroup))->addWidget(m_cbPaper);

  auto* areaGroup = named(new QGroupBox(T("打印区域")), 213);
  auto* areaBox = new QVBoxLayout(areaGroup);
  areaBox->addWidget(new QLabel(T("打印范围:")));
  auto* areaRow = new QHBoxLayout;
  areaRow->addWidget(m_cbPlotArea, 1);
  // The view list and the window button share one place; at most one shows.
  areaRow->addWidget(m_cbView, 1);
  areaRow->addWidget(m_btnPickWindow);
  areaBox->addLayout(areaRow);
  // Because the scale group spans the rows of both this group and the offset group, the stretch
  // keeps the range row at the top when this group is made taller.
  areaBox->addStretch(1);

  auto* offsetGroup = named(new QGroupBox(T("打印偏移")), 214);
  auto* offsetGrid = new QGridLayout(offsetGroup);
  offsetGrid->addWidget(new QLabel(T("X:")), 0, 0);
  offsetGrid->addWidget(m_edOffsetX, 0, 1);
  offsetGrid->addWidget(m_lblOffsetX, 0, 2);
  offsetGrid->addWidget(m_chkCenter, 0, 3);
  offsetGrid->addWidget(new QLabel(T("Y:")), 1, 0);
  offsetGrid->addWidget(m_edOffsetY, 1, 1);
  offsetGrid->addWidget(m_lblOffsetY, 1, 2);

  auto* scaleGroup = named(new QGroupBox(T("打印比例")), 215);
  auto* scaleGrid = new QGridLayout(scaleGroup);
  scaleGrid->addWidget(m_chkFit, 0, 0, 1, 5);
  scaleGrid->addWidget(new QLabel(T("比例:")), 1, 0);
  scaleGrid->addWidget(m_cbStdScale, 1, 1, 1, 4);
  // The numerator sits beside the units list on row 2 and the denominator beside the unit label on
  // row 3, with "=" between them, reading as a ratio.
  scaleGrid->addWidget(m_edNumerator, 2, 1);
  scaleGrid->addWidget(m_cbUnits, 2, 2, 1, 3);
  scaleGrid->addWidget(new QLabel(T("=")), 3, 0, Qt::AlignRight);
  scaleGrid->addWidget(m_edDenominator, 3, 1);
  scaleGrid->addWidget(m_lblUnit, 3, 2, 1, 3);
  scaleGrid->addWidget(m_chkScaleLw, 4, 0, 1, 5);

  // Rows 0–2 span both columns. Below them, the plot-area group (row 3) and offset group (row 4)
  // stack in column 0, while the scale group fills rows 3–4 of column 1.
  auto* left = new QGridLayout;
  left->addWidget(setupGroup, 0, 0, 1, 2);
  left->addWidget(deviceGroup, 1, 0, 1, 2);
  left->addWidget(paperGroup, 2, 0, 1, 2);
  left->addWidget(areaGroup, 3, 0);
  left->addWidget(offsetGroup, 4, 0);
  left->addWidget(scaleGroup, 3, 1, 2, 1);
  return left;
}

// Plot-style table, shaded viewports, plot options and orientation.
QLayout* CPageSetupDlg::LayOutRightColumn() {
  auto* styleGroup = named(new QGroupBox(T("打印样式表")), 221);
  auto* styleGrid = new QGridLayout(styleGroup);
  styleGrid->addWidget(m_cbStyleSheet, 0, 0);
  styleGrid->addWidget(m_btnEditStyle, 0, 1);
  styleGrid->addWidget(m_chkShowStyles, 1, 0, 1, 2);
  // Only the style list stretches, so the edit button keeps its capped width.
  styleGrid->setColumnStretch(0, 1);

  auto* shadeGroup = named(new QGroupBox(T("着色视口选项")), 222);
  auto* shadeGrid = new QGridLayout(shadeGroup);
  shadeGrid->addWidget(new QLabel(T("着色打印")), 0, 0);
  shadeGrid->addWidget(m_cbShadePlot, 0, 1);
  shadeGrid->addWidget(new QLabel(T("质量")), 1, 0);
  shadeGrid->addWidget(m_cbShadeQuality, 1, 1);
  shadeGrid->addWidget(new QLabel(T("DPI")), 2, 0);
  shadeGrid->addWidget(m_edDpi, 2, 1);
  shadeGrid->setColumnStretch(1, 1);

  auto* optionsGroup = named(new QGroupBox(T("打印选项")), 212);
  auto* optionsBox = new QVBoxLayout(optionsGroup);
  // ConnectNotifications wires these same four boxes to OnPlotOption.
  for (QCheckBox* c : {m_chkLineweights, m_chkPlotStyles, m_chkPaperLast, m_chkHidePaper}) optionsBox->addWidget(c);

  auto* orientGroup = named(new QGroupBox(T("图形方向")), 216);
  auto* orientBox = new QVBoxLayout(orientGroup);
  // The list mixes QRadioButton* and QCheckBox*, so the element type has to be named; a bare brace
  // list could not be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{m_rbPortrait, m_rbLandscape, m_chkUpsideDown}) orientBox->addWidget(w);

  auto* right = new QVBoxLayout;
  for (QGroupBox* g : {styleGroup, shadeGroup, optionsGroup, orientGroup}) right->addWidget(g);
  // The stretch pushes the four groups to the top of the right column.
  right->addStretch(1);
  return right;
}

// The read-only figures: margins, origin, window and the canonical paper name.
QLayout* CPageSetupDlg::LayOutFigures() {
  auto* marginGroup = readOnlyGroup(T("边距"), 0, {{T("左:"), m_edMarginL}, {T("右:"), m_edMarginR},
                                                 {T("上:"), m_edMarginT}, {T("下:"), m_edMarginB}});
  auto* originGroup = readOnlyGroup(T("原点"), 223, {{T("X:"), m_edOriginX}, {T("Y:"), m_edOriginY}});
  auto* windowGroup = readOnlyGroup(T("窗口"), 0, {{T("min X"), m_edWinMinX}, {T("min Y"), m_edWinMinY},
                                                 {T("max X"), m_edWinMaxX}, {T("max Y"), m_edWinMaxY}});
  // The single row has an empty caption, so the canonical-name edit sits at row 0, column 1, next
  // to an empty label.
  m_grpCanonical = readOnlyGroup(T("Canonical paper name"), 224, {{QString(), m_edCanonical}});
  // The group starts hidden; the member keeps it reachable after the layout has been built.
  m_grpCanonical->hide();
  auto* figures = new QHBoxLayout;
  // Margins, origin and window share the width 2:1:2; the canonical group, added with no stretch,
  // takes only what it needs.
  figures->addWidget(marginGroup, 2);
  figures->addWidget(originGroup, 1);
  figures->addWidget(windowGroup, 2);
  figures->addWidget(m_grpCanonical);
  return figures;
}

QWidget* CPageSetupDlg::MakeButtons() {
  auto* buttons = new QDialogButtonBox;
  // OK and Cancel get ids 1 and 2 as their object names, following the same naming as the other
  // controls.
  auto* ok = named(buttons->addButton(T("确定(&O)"), QDialogButtonBox::AcceptRole), 1);
  auto* cancel = named(buttons->addButton(T("取消(&C)"), QDialogButtonBox::RejectRole), 2);
  // As the default button, OK is pressed by Return whenever the focused widget does not take
  // Return itself.
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  (void)cancel;
  return buttons;
}

// Each control's notification to its handler.
void CPageSetupDlg::ConnectNotifications() {
  // activated fires only when the user picks an entry, not on setCurrentIndex or refills, so the
  // refresh methods can reselect items without calling these handlers again.
  auto onActivated = [this](QComboBox* c, void (CPageSetupDlg::*h)()) {
    connect(c, &QComboBox::activated, this, [this, h] { (this->*h)(); });
  };
  onActivated(m_cbDevice, &CPageSetupDlg::OnSelchangeDevice);
  onActivated(m_cbPaper, &CPageSetupDlg::OnSelchangePaper);
  onActivated(m_cbPlotArea, &CPageSetupDlg::OnSelchangePlotArea);
  onActivated(m_cbView, &CPageSetupDlg::OnSelchangeView);
  onActivated(m_cbStyleSheet, &CPageSetupDlg::OnSelchangeStyleSheet);
  onActivated(m_cbShadePlot, &CPageSetupDlg::OnSelchangeShadePlot);
  onActivated(m_cbShadeQuality, &CPageSetupDlg::OnSelchangeShadeQuality);
  onActivated(m_cbStdScale, &CPageSetupDlg::OnSelchangeStdScale);
  onActivated(m_cbUnits, &CPageSetupDlg::OnSelchangeUnits);
  // clicked fires on a user click, after a check box has already toggled, but not on setChecked
  // from code.
  auto onClicked = [this](QAbstractButton* b, void (CPageSetupDlg::*h)()) {
    connect(b, &QAbstractButton::clicked, this, [this, h] { (this->*h)(); });
  };
  onClicked(m_btnPickWindow, &CPageSetupDlg::OnPickWindow);
  onClicked(m_btnEditStyle, &CPageSetupDlg::OnEditPlotStyleTable);
  onClicked(m_chkShowStyles, &CPageSetupDlg::OnShowPlotStyles);
  for (QCheckBox* c : {m_chkLineweights, m_chkPlotStyles, m_chkPaperLast, m_chkHidePaper})
    onClicked(c, &CPageSetupDlg::OnPlotOption);
  onClicked(m_chkFit, &CPageSetupDlg::OnFitToPaper);
  onClicked(m_chkScaleLw, &CPageSetupDlg::OnScaleLineweights);
  // Portrait, landscape and upside-down all go to OnOrientation; the typed list is needed because
  // button types are mixed.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{m_rbPortrait, m_rbLandscape, m_chkUpsideDown})
    onClicked(b, &CPageSetupDlg::OnOrientation);
  onClicked(m_chkCenter, &CPageSetupDlg::OnCenterPlot);
  // editingFinished fires on Return or when the edit loses focus. Numerator and denominator share
  // one handler, as do the two offsets.
  auto onLeft = [this](QLineEdit* e, void (CPageSetupDlg::*h)()) {
    connect(e, &QLineEdit::editingFinished, this, [this, h] { (this->*h)(); });
  };
  onLeft(m_edDpi, &CPageSetupDlg::OnKillfocusShadeDpi);
  onLeft(m_edNumerator, &CPageSetupDlg::OnKillfocusCustomScale);
  onLeft(m_edDenominator, &CPageSetupDlg::OnKillfocusCustomScale);
  onLeft(m_edOffsetX, &CPageSetupDlg::OnKillfocusOffset);
  onLeft(m_edOffsetY, &CPageSetupDlg::OnKillfocusOffset);
}
