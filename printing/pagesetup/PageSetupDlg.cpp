/*
 * Runs a dialog that edits one layout's plot settings through the host's plot settings validator.
 * OnInitDialog must succeed first, because it sets m_pValidator and fills every list; before that,
 * Ready() is false and the handlers do nothing. Each handler goes through Handle, which reads the
 * controls into m_f. It then applies one change to the layout and calls Refresh functions, which
 * read the layout back into m_f and redraw the controls through ShowFields. The layout is always
 * the source of truth, and m_f is only the copy exchanged with the controls.
 */
#include "PageSetupDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <limits>

#include "ExHostAppServices.h"
#include "OdDbDatabase.h"
#include "OdDbSymbolTable.h"
#include "OdModules.h"
#include "PageSetupRules.h"
#include "PsTableEditorDlg.h"
#include "ResStrings.h"
#include "ZkMessageBox.h"

namespace {
// Converts using the UTF-16 length of the string; toOd goes back through a std::u16string.
QString toQ(const OdString& s) { return QString::fromUtf16(s.c_str(), qsizetype(s.length())); }
OdString toOd(const QString& s) { return OdString(s.toStdU16String()); }
QString T(const char* utf8) { return QString::fromUtf8(utf8); }
// Numbers as a person reads them: seven significant digits, without the noise a value
// stored in single precision carries ("11.55", not "11.5499992370605").
QString number(double v) { return QString::number(v, 'g', 7); }

// kAreaTexts is indexed by the layout's plot type: RefreshPlotArea selects kAreaTexts[kind], and
// OnSelchangePlotArea maps the text back to its index. The shade lists rely on the list index
// being equal to the layout's mode and quality values.
const char* const kAreaTexts[] = {"显示", "充满", "图形界限", "视口", "窗口", "布局"};
const char* const kShadeModes[] = {"按显示", "线框", "消隐", "渲染"};
const char* const kShadeQualities[] = {"草稿", "预览", "常规", "演示", "最大", "自定义"};

// The two list searches the controls offer: the whole text, or its beginning; both
// without regard to letter case.
int findExact(QComboBox* c, const QString& text) { return c->findText(text, Qt::MatchFixedString); }
int findPrefix(QComboBox* c, const QString& text) { return c->findText(text, Qt::MatchStartsWith); }
// When no item matches, the index is -1 and the combo box shows no selection.
void selectExact(QComboBox* c, const QString& text) { c->setCurrentIndex(findExact(c, text)); }
void selectPrefix(QComboBox* c, const QString& text) { c->setCurrentIndex(findPrefix(c, text)); }

}  // namespace

// OnEditPlotStyleTable calls this only when it is non-empty, so an empty function makes the edit
// button do nothing.
std::function<bool(QWidget*, const QString&, OdPsPlotStyleTablePtr&)> CPageSetupDlg::s_editPlotStyleTable =
    EditPlotStyleTable;

CPageSetupDlg::CPageSetupDlg(OdDbPlotSettings* layout, PickPoints pick, QWidget* parent)
    : QDialog(parent), m_pLayout(layout), m_pick(std::move(pick)) {
  BuildControls();
}

CPageSetupDlg::~CPageSetupDlg() = default;

// The controls are filled here, not in the constructor. The local loop ends only on finished, so
// hiding the dialog during a window pick does not end it.
int CPageSetupDlg::DoModal() {
  if (!OnInitDialog()) {
    // Nothing to edit: the controls stay empty and only Cancel does anything.
    for (QWidget* w : findChildren<QWidget*>())
      if (w->objectName() != QLatin1String("2") && qobject_cast<QAbstractButton*>(w)) w->setEnabled(false);
    for (QComboBox* c : findChildren<QComboBox*>()) c->setEnabled(false);
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->setEnabled(false);
  }
  setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
  show();
  loop.exec();
  return result() == QDialog::Accepted ? 1 : 2;  // IDOK, IDCANCEL
}

// The fields are read once more here, so a value typed just before OK is checked too.
void CPageSetupDlg::accept() {
  // A field that does not parse keeps the dialog open, with the focus on that field.
  if (!ReadFields()) return;
  QDialog::accept();
}

// --- fields

bool CPageSetupDlg::ReadNumber(QLineEdit* edit, double& value) {
  // A field left as it was shown keeps the exact value behind it.
  if (edit->text() == number(value)) return true;
  // A stored 11.5499992 shows as "11.55"; left unchanged, it keeps its stored value. A typed "abc"
  // or "inf" brings up the message and selects the field, and value stays untouched.
  bool ok = false;
  const double v = edit->text().trimmed().toDouble(&ok);
  if (ok && std::isfinite(v)) {
    value = v;
    return true;
  }
  ZkMessageBoxId(41801, MB_OK | MB_ICONEXCLAMATION);
  edit->setFocus();
  edit->selectAll();
  return false;
}

bool CPageSetupDlg::ReadFields() {
  // Ticked boxes become 1 and unticked ones 0; orientation is 1 for landscape.
  auto check = [](QCheckBox* c) { return c->isChecked() ? 1 : 0; };
  m_f.showPlotStyles = check(m_chkShowStyles);
  m_f.printLineweights = check(m_chkLineweights);
  m_f.plotWithStyles = check(m_chkPlotStyles);
  m_f.paperSpaceLast = check(m_chkPaperLast);
  m_f.hidePaperSpace = check(m_chkHidePaper);
  m_f.fit = check(m_chkFit);
  m_f.scaleLineweights = check(m_chkScaleLw);
  m_f.upsideDown = check(m_chkUpsideDown);
  m_f.centered = check(m_chkCenter);
  m_f.orientation = m_rbLandscape->isChecked() ? 1 : 0;
  // Like the data exchange, reading stops at the first field that does not parse.
  bool ok = false;
  const int dpi = m_edDpi->text().trimmed().toInt(&ok);
  // The DPI must fit a short, so 40000 is refused. When the edit is disabled, text that does not
  // parse is ignored and m_f.dpi keeps its value.
  if (!ok || dpi < std::numeric_limits<short>::min() || dpi > std::numeric_limits<short>::max()) {
    if (m_edDpi->isEnabled()) {
      ZkMessageBoxId(41806, MB_OK | MB_ICONEXCLAMATION);
      m_edDpi->setFocus();
      m_edDpi->selectAll();
      return false;
    }
  } else {
    m_f.dpi = dpi;
  }
  // Short-circuits in this order: numerator, denominator, offset X, offset Y. Fields read before
  // the first failure are already in m_f. The window, origin and margin fields are only shown,
  // never read.
  return ReadNumber(m_edNumerator, m_f.numerator) && ReadNumber(m_edDenominator, m_f.denominator) &&
         ReadNumber(m_edOffsetX, m_f.offsetX) && ReadNumber(m_edOffsetY, m_f.offsetY);
}

// Copies every field of m_f into its control; each Refresh function ends here, so the controls
// always show m_f.
void CPageSetupDlg::ShowFields() {
  m_chkShowStyles->setChecked(m_f.showPlotStyles);
  m_chkLineweights->setChecked(m_f.printLineweights);
  m_chkPlotStyles->setChecked(m_f.plotWithStyles);
  m_chkPaperLast->setChecked(m_f.paperSpaceLast);
  m_chkHidePaper->setChecked(m_f.hidePaperSpace);
  m_chkFit->setChecked(m_f.fit);
  m_chkScaleLw->setChecked(m_f.scaleLineweights);
  m_chkUpsideDown->setChecked(m_f.upsideDown);
  m_chkCenter->setChecked(m_f.centered);
  (m_f.orientation ? m_rbLandscape : m_rbPortrait)->setChecked(true);
  m_edDpi->setText(QString::number(m_f.dpi));
  m_edNumerator->setText(number(m_f.numerator));
  m_edDenominator->setText(number(m_f.denominator));
  m_edOffsetX->setText(number(m_f.offsetX));
  m_edOffsetY->setText(number(m_f.offsetY));
  m_edWinMinX->setText(number(m_f.windowMinX));
  m_edWinMinY->setText(number(m_f.windowMinY));
  m_edWinMaxX->setText(number(m_f.windowMaxX));
  m_edWinMaxY->setText(number(m_f.windowMaxY));
  m_edOriginX->setText(number(m_f.originX));
  m_edOriginY->setText(number(m_f.originY));
  m_edMarginL->setText(number(m_f.marginLeft));
  m_edMarginR->setText(number(m_f.marginRight));
  m_edMarginT->setText(number(m_f.marginTop));
  m_edMarginB->setText(number(m_f.marginBottom));
  m_edCanonical->setText(m_f.canonicalPaperName);
  // The beginning of a long number stays in view.
  for (QLineEdit* e : findChildren<QLineEdit*>())
    if (!e->hasFocus()) e->setCursorPosition(0);
  m_lblUnit->setText(m_f.unitLabel);
  m_lblOffsetX->setText(m_f.offsetXLabel);
  m_lblOffsetY->setText(m_f.offsetYLabel);
}

void CPageSetupDlg::Refused(unsigned messageId) { ZkMessageBoxId(messageId, MB_OK | MB_ICONEXCLAMATION); }

// --- initialisation, device and paper

bool CPageSetupDlg::OnInitDialog() {
  // A null layout leads to a null database and then to false, so m_pLayout is not used without a
  // validator.
  OdDbDatabase* db = m_pLayout ? m_pLayout->database() : nullptr;
  ExHostAppServices* host = db ? db->queryHostServices() : nullptr;
  m_pValidator = host ? host->getPlotSettingsValidator() : OdDbPlotSettingsValidatorPtr();
  if (!m_pValidator) return false;
  // Read before the first ShowFields so that the DPI edit starts with the layout's value.
  m_f.dpi = m_pLayout->queryShadePlotDpi();

  m_pValidator->refreshLists(m_pLayout);
  // A device or paper that is gone is replaced at once.
  OdString device = m_pLayout->queryDeviceName();
  // With skipUnchanged false, the device and paper are checked even when they are unchanged.
  // device may come back as "None", and the next lines select that.
  ApplyDeviceAndMedia(device, m_pLayout->queryPaperSizeName(), false);
  FillDeviceList();
  selectPrefix(m_cbDevice, toQ(device));
  ShowFields();
  // The paper list is filled only in OnSelchangeDevice, which can run now because m_pValidator is
  // set.
  OnSelchangeDevice();

  // Each true argument fills its list once; later refreshes only reselect.
  RefreshPlotArea(true);
  RefreshOffsetGroup();
  RefreshScaleGroup(true);
  RefreshOrientation();
  RefreshPlotOptions();
  RefreshShadePlot(true);
  RefreshStyleSheets(true);
  FillViewList(true);
  RefreshWindowFields();
  return true;
}

// Tries three settings in turn: the device with the paper, the device with no paper, then "None"
// with "none_user_media". The result of the last attempt is not checked. skipUnchanged returns
// early when both names already match the layout.
void CPageSetupDlg::ApplyDeviceAndMedia(OdString& device, const OdString& paper, bool skipUnchanged) {
  if (skipUnchanged && device == m_pLayout->queryDeviceName() && paper == m_pLayout->queryPaperSizeName()) return;
  if (m_pValidator->applyDeviceAndPaper(m_pLayout, device, paper) == eOk) return;
  if (m_pValidator->applyDeviceAndPaper(m_pLayout, device, OdString()) == eOk) return;
  device = u"None";
  m_pValidator->applyDeviceAndPaper(m_pLayout, device, u"none_user_media");
}

// The i-th canonical name pairs with the i-th local name, so a match at position 2 returns
// papers[2]. With no match it returns the first paper, and with no papers an empty string.
OdString CPageSetupDlg::CanonicalMediaName(const OdString& displayName) {
  std::vector<OdString> papers;
  m_pValidator->listPaperNames(m_pLayout, papers);
  for (std::size_t i = 0; i < papers.size(); ++i)
    if (m_pValidator->localPaperNameAt(m_pLayout, int(i)) == displayName) return papers[i];
  return papers.empty() ? OdString() : papers.front();
}

// Applies the settings to a new temporary object so the layout's own paper units stay as they are;
// the result is the units the device gives this paper.
int CPageSetupDlg::DefaultUnitsOfMedia() {
  OdDbPlotSettingsPtr probe = OdDbPlotSettings::createObject();
  m_pValidator->applyDeviceAndPaper(probe.get(), m_pLayout->queryDeviceName(), m_pLayout->queryPaperSizeName());
  return probe->queryPaperUnits();
}

void CPageSetupDlg::FillDeviceList() {
  m_cbDevice->clear();
  std::vector<OdString> devices;
  m_pValidator->listDevices(devices);
  for (const OdString& d : devices) m_cbDevice->addItem(toQ(d));
  ShowFields();
}

void CPageSetupDlg::FillMediaList() {
  m_cbPaper->clear();
  std::vector<OdString> papers;
  m_pValidator->listPaperNames(m_pLayout, papers);
  for (std::size_t i = 0; i < papers.size(); ++i) m_cbPaper->addItem(toQ(m_pValidator->localPaperNameAt(m_pLayout, int(i))));
  m_cbPaper->setCurrentIndex(-1);  // shows the paper as unknown until one is selected
  ShowFields();
}

// With skipUnchanged true, picking the device already set, with its paper, applies nothing again.
void CPageSetupDlg::OnSelchangeDevice() {
  Handle([this](bool) {
    OdString device = toOd(m_cbDevice->currentText());
    const OdString oldPaper = m_pLayout->queryPaperSizeName();
    ApplyDeviceAndMedia(device, oldPaper, true);
    selectPrefix(m_cbDevice, toQ(device));
    FillMediaList();
    // The paper the device took: the old one, one of its size, or else the device's own.
    const OdString kept = m_pLayout->queryPaperSizeName();
    const QString oldShown = toQ(m_pValidator->localPaperNameOf(m_pLayout, kept));
    // An empty local name skips the search and goes to the first-paper branch.
    const int found = oldShown.isEmpty() ? -1 : findExact(m_cbPaper, oldShown);
    if (found >= 0) {
      m_cbPaper->setCurrentIndex(found);
    } else {
      const QString first = m_cbPaper->itemText(0);
      // itemText(0) is empty only for an empty list; returning here also skips the refreshes
      // below.
      if (first.isEmpty()) return;  // no papers: the paper stays unknown
      m_pValidator->applyPaperName(m_pLayout, CanonicalMediaName(toOd(first)));
      selectExact(m_cbPaper, first);
    }
    RefreshPlotArea(false);
    RefreshOffsetGroup();
    RefreshScaleGroup(false);
    RefreshOrientation();
    RefreshPlotOptions();
  });
}

void CPageSetupDlg::OnSelchangePaper() {
  // The units change is made after Handle returns, because Handle runs no handler inside another
  // one, so calling OnSelchangeUnits from the body would do nothing.
  bool switchUnits = false;
  Handle([&](bool) {
    const QString shown = m_cbPaper->currentText();
    m_pValidator->applyPaperName(m_pLayout, CanonicalMediaName(toOd(shown)));
    // Read from the paper just applied, before the list is refilled.
    const int units = DefaultUnitsOfMedia();
    FillMediaList();
    selectExact(m_cbPaper, shown);
    // The orientation shown stays on the new sheet.
    double w = 0, h = 0;
    m_pLayout->queryPaperSize(w, h);
    // The rotation is computed again from the orientation shown, the upside-down flag and the new
    // paper's width and height.
    m_pValidator->applyRotation(m_pLayout, RotationFor(m_f.orientation, m_f.upsideDown != 0, w, h));
    RefreshAfterScaleChange();
    // Only inch or millimetre papers switch the units list; for other units, or a units entry that
    // is not listed, the units stay as they are.
    if (units != OdDbPlotSettings::kInches && units != OdDbPlotSettings::kMillimeters) return;
    const int entry = findExact(m_cbUnits, toQ(units == OdDbPlotSettings::kMillimeters ? kUnitsMm : kUnitsInches));
    if (entry < 0) return;
    m_cbUnits->setCurrentIndex(entry);
    switchUnits = true;
  });
  if (switchUnits) OnSelchangeUnits();  // the paper's own units, the scale converted
}

// --- plot area

void CPageSetupDlg::RefreshPlotArea(bool refill) {
  // The third entry depends on the layout: model layouts get kAreaTexts[2] and the others
  // kAreaTexts[5]. The view entry appears only when the layout's space has a named view. A plot
  // type whose text is not in the list selects -1.
  if (refill) {
    m_cbPlotArea->clear();
    m_cbPlotArea->addItem(T(kAreaTexts[0]));
    m_cbPlotArea->addItem(T(kAreaTexts[1]));
    m_cbPlotArea->addItem(T(m_pLayout->testModelType() ? kAreaTexts[2] : kAreaTexts[5]));
    if (HasNamedViewOfSpace()) m_cbPlotArea->addItem(T(kAreaTexts[3]));
    m_cbPlotArea->addItem(T(kAreaTexts[4]));
  }
  const int kind = m_pLayout->queryPlotType();
  // The view list and the pick button are visible only for their own plot types.
  m_cbView->setVisible(kind == OdDbPlotSettings::kView);
  m_btnPickWindow->setVisible(kind == OdDbPlotSettings::kWindow);
  if (kind >= 0 && kind <= 5) selectPrefix(m_cbPlotArea, T(kAreaTexts[kind]));
  else m_cbPlotArea->setCurrentIndex(-1);
  ShowFields();
}

namespace {
// The named views of the layout's space: model-space views for the model layout,
// paper-space views for the others.
std::vector<OdString> namedViewsOfSpace(const OdDbPlotSettings& layout, bool firstOnly) {
  // A model layout (testModelType true) keeps the views whose paper-space flag is false, and a
  // paper layout keeps the others. firstOnly stops after the first match.
  std::vector<OdString> names;
  OdDbDatabase* db = layout.database();
  if (!db) return names;
  auto table = OdSmartPtr<OdDbSymbolTable>::cast(db->queryViewTableId().openObjectOrThrow(OdDb::kForRead));
  for (OdDbSymbolTableIteratorPtr it = table->createRecordIterator(true, true); !it->isAtEnd(); it->advance()) {
    auto view = OdSmartPtr<OdDbViewTableRecord>::cast(it->openRecord(OdDb::kForRead));
    if (view->testPaperSpaceView() != layout.testModelType()) {
      names.push_back(view->queryName());
      if (firstOnly) break;
    }
  }
  return names;
}
}  // namespace

bool CPageSetupDlg::HasNamedViewOfSpace() { return !namedViewsOfSpace(*m_pLayout, true).empty(); }

void CPageSetupDlg::FillViewList(bool refill) {
  if (refill) {
    m_cbView->clear();
    for (const OdString& name : namedViewsOfSpace(*m_pLayout, false)) m_cbView->addItem(toQ(name));
  }
  // An empty list is disabled; a plot view name that is not in the list selects -1.
  m_cbView->setEnabled(m_cbView->count() > 0);
  if (m_cbView->count() > 0) selectExact(m_cbView, toQ(m_pLayout->queryPlotViewName()));
}

void CPageSetupDlg::OnSelchangePlotArea() {
  Handle([this](bool) {
    const QString text = m_cbPlotArea->currentText();
    int kind = 0;
    // Text that matches no entry leaves kind at 0.
    for (int k = 0; k <= 5; ++k)
      if (text == T(kAreaTexts[k])) kind = k;
    // For a window, the corners are picked before the plot type is applied.
    if (kind == OdDbPlotSettings::kWindow) PickWindow();
    m_pValidator->applyPlotType(m_pLayout, kind);
    RefreshPlotArea(false);
    // For a layout plot, a centred plot has its origin set to 0,0, and fit to paper turns the
    // standard scale off.
    if (kind == OdDbPlotSettings::kLayout) {
      if (m_f.centered) m_pValidator->applyPlotOrigin(m_pLayout, 0, 0);
      if (m_f.fit) m_pValidator->applyUseStandardScale(m_pLayout, false);
    }
    RefreshAfterScaleChange();
  });
}

void CPageSetupDlg::OnSelchangeView() {
  Handle([this](bool) {
    m_pValidator->applyPlotViewName(m_pLayout, toOd(m_cbView->currentText()));
    FillViewList(false);
  });
}

void CPageSetupDlg::OnPickWindow() {
  Handle([this](bool) {
    PickWindow();
  });
}

void CPageSetupDlg::PickWindow() {
  // The drawing view takes the mouse while the dialog is away.
  hide();
  if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
    main->raise();
    main->activateWindow();
  }
  OdGePoint3d first, second;
  // With no pick function set, picked is false and the layout keeps its window.
  const bool picked = m_pick && m_pick(first, second);
  show();
  raise();
  activateWindow();
  if (picked && m_pValidator->applyPlotWindow(m_pLayout, first.x, first.y, second.x, second.y) != eOk)
    Refused(41803);
  // Runs whether or not the pick succeeded, so the fields always show the layout's window.
  RefreshWindowFields();
}

void CPageSetupDlg::RefreshWindowFields() {
  m_pLayout->queryPlotWindow(m_f.windowMinX, m_f.windowMinY, m_f.windowMaxX, m_f.windowMaxY);
  ShowFields();
}

// --- plot options, shaded viewports, plot style table

void CPageSetupDlg::RefreshPlotOptions() {
  // These four are read from the layout, never from the check boxes.
  m_f.printLineweights = m_pLayout->testPrintLineweights();
  m_f.plotWithStyles = m_pLayout->testPlotPlotStyles();
  m_f.paperSpaceLast = m_pLayout->testDrawViewportsFirst();
  m_f.hidePaperSpace = m_pLayout->testPlotHidden();
  const bool paper = !m_pLayout->testModelType();
  m_chkPaperLast->setEnabled(paper);
  m_chkHidePaper->setEnabled(paper);
  // Plotting with styles takes the lineweights from the styles: shown ticked, left alone.
  m_chkLineweights->setEnabled(!m_f.plotWithStyles);
  if (m_f.plotWithStyles) m_f.printLineweights = 1;
  ShowFields();
}

// Handle has just read the check boxes into m_f, so all four flags are written from what is shown;
// the refresh then ticks lineweights again if styles are on.
void CPageSetupDlg::OnPlotOption() {
  Handle([this](bool) {
    m_pLayout->changePrintLineweights(m_f.printLineweights == 1);
    m_pLayout->changePlotPlotStyles(m_f.plotWithStyles == 1);
    m_pLayout->changeDrawViewportsFirst(m_f.paperSpaceLast == 1);
    m_pLayout->changePlotHidden(m_f.hidePaperSpace == 1);
    RefreshPlotOptions();
  });
}

// Mode and quality are used directly as list indexes, and an out-of-range value shows no
// selection. The DPI is read again from the layout only for a custom quality.
void CPageSetupDlg::RefreshShadePlot(bool refill) {
  if (refill) {
    m_cbShadeQuality->clear();
    for (const char* q : kShadeQualities) m_cbShadeQuality->addItem(T(q));
    m_cbShadePlot->clear();
    for (const char* m : kShadeModes) m_cbShadePlot->addItem(T(m));
  }
  const int mode = m_pLayout->queryShadePlotMode();
  const int quality = m_pLayout->queryShadePlotQuality();
  m_cbShadePlot->setCurrentIndex(mode >= 0 && mode < m_cbShadePlot->count() ? mode : -1);
  m_cbShadeQuality->setCurrentIndex(quality >= 0 && quality < m_cbShadeQuality->count() ? quality : -1);
  const bool custom = quality == OdDbPlotSettings::kCustom;
  if (custom) m_f.dpi = m_pLayout->queryShadePlotDpi();
  // In model layouts, quality applies only to the as-displayed and rendered modes, and the DPI
  // needs both that and a custom quality. In other layouts, the mode list is off and quality is
  // always available.
  if (m_pLayout->testModelType()) {
    m_cbShadePlot->setEnabled(true);
    const bool qualityShown = mode == OdDbPlotSettings::kAsDisplayed || mode == OdDbPlotSettings::kRendered;
    m_cbShadeQuality->setEnabled(qualityShown);
    m_edDpi->setEnabled(custom && qualityShown);
  } else {
    m_cbShadePlot->setEnabled(false);
    m_cbShadeQuality->setEnabled(true);
    m_edDpi->setEnabled(custom);
  }
  ShowFields();
}

void CPageSetupDlg::OnSelchangeShadePlot() {
  Handle([this](bool) {
    // An index of -1 (nothing selected) leaves the layout unchanged.
    if (m_cbShadePlot->currentIndex() >= 0) m_pLayout->changeShadePlotMode(m_cbShadePlot->currentIndex());
    RefreshShadePlot(false);
  });
}

void CPageSetupDlg::OnSelchangeShadeQuality() {
  Handle([this](bool) {
    if (m_cbShadeQuality->currentIndex() >= 0) m_pLayout->changeShadePlotQuality(m_cbShadeQuality->currentIndex());
    RefreshShadePlot(false);
  });
}

void CPageSetupDlg::OnKillfocusShadeDpi() {
  Handle([this](bool read) {
    // When any field failed to parse, m_f.dpi may not hold the edit's text, so nothing is applied.
    if (!read) return;
    if (m_f.dpi != m_pLayout->queryShadePlotDpi()) {
      try {
        // Only a changed DPI is sent; the refresh afterwards shows the layout's value, whether it
        // was accepted or not.
        m_pLayout->changeShadePlotDpi(m_f.dpi);
      } catch (const OdError&) {
        // The layout keeps its DPI; the dialog stays and says why.
        Refused(41804);
      }
    }
    RefreshShadePlot(false);
  });
}

void CPageSetupDlg::RefreshStyleSheets(bool refill) {
  if (refill) {
    m_cbStyleSheet->clear();
    m_cbStyleSheet->addItem(QStringLiteral("None"));
    std::vector<OdString> sheets;
    m_pValidator->listStyleSheets(sheets);
    for (const OdString& s : sheets) m_cbStyleSheet->addItem(toQ(s));
  }
  // Index 0 is the "None" entry; a sheet name that is not listed also gives 0. The call to
  // OnSelchangeStyleSheet below then applies that selection to the layout.
  int index = 0;
  const OdString name = m_pLayout->queryStyleSheetName();
  if (!name.isEmpty()) index = std::max(0, findExact(m_cbStyleSheet, toQ(name)));
  m_cbStyleSheet->setCurrentIndex(index);
  OnSelchangeStyleSheet();
  m_chkShowStyles->setEnabled(!m_pLayout->testModelType());
  m_f.showPlotStyles = m_pLayout->testShowPlotStyles();
  ShowFields();
}

void CPageSetupDlg::OnSelchangeStyleSheet() {
  if (!Ready()) return;
  const int index = m_cbStyleSheet->currentIndex();
  // Only a real sheet, not "None", can be edited.
  m_btnEditStyle->setEnabled(index > 0);
  m_pValidator->applyStyleSheet(m_pLayout, index > 0 ? toOd(m_cbStyleSheet->currentText()) : OdString());
}

void CPageSetupDlg::OnShowPlotStyles() {
  Handle([this](bool) {
    m_pLayout->changeShowPlotStyles(m_f.showPlotStyles != 0);
    RefreshStyleSheets(false);
  });
}

void CPageSetupDlg::OnEditPlotStyleTable() {
  // Uses the guard directly rather than Handle, so the fields are not read before editing.
  if (!Ready() || m_bInHandler) return;
  HandlerScope guard(m_bInHandler);
  const OdString name = toOd(m_cbStyleSheet->currentText());
  try {
    OdDbDatabase* db = m_pLayout->database();
    ExHostAppServices* host = db ? db->queryHostServices() : nullptr;
    // With the drawing, so that a table beside the drawing is found too.
    const OdString path = host ? host->findFile(name, db) : OdString();
    if (path.isEmpty()) return;
    // Without registered system services, a local instance that lives only for this call is used.
    ExSystemServices* sys = odrxSystemServices();
    ExSystemServices local;
    if (!sys) sys = &local;
    if (!sys->testFileAccess(path, Oda::kFileRead)) return;
    OdStreamBufPtr stream = sys->openFileStream(path, Oda::kFileRead, 0x40, Oda::kOpenExisting);
    auto services = OdSmartPtr<OdPsPlotStyleServices>::tryCast(odrxDynamicLinker().loadModuleByName(u"PlotStyleServices", true));
    OdPsPlotStyleTablePtr table;
    // table is handed to the editor as it is, whether or not it was read.
    if (stream && services) table = services->readPlotStyleFile(stream.get());
    // The edited copy is not written anywhere: tables change only through the editor's
    // own Save As, and the layout keeps the table's name.
    QWidget* parent = parentWidget() ? parentWidget()->window() : this;
    // The editor gets the top-level window as parent when one exists, otherwise this dialog.
    if (s_editPlotStyleTable) s_editPlotStyleTable(parent, toQ(path), table);
  } catch (...) {
  }
}
