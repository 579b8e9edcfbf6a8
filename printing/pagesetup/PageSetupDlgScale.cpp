// The page setup's scale, units, orientation and offset groups.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "PageSetupDlg.h"
#include "PageSetupRules.h"

namespace {
// Builds the QString from the UTF-16 buffer with an explicit length, so the conversion does not
// stop at a terminator.
QString toQ(const OdString& s) { return QString::fromUtf16(s.c_str(), qsizetype(s.length())); }
OdString toOd(const QString& s) { return OdString(s.toStdU16String()); }

}  // namespace

// The list is cleared and refilled on every call, so entries never pile up. The selection is set
// only after the entries exist, because an index set before them would not match any item.
void CPageSetupDlg::FillUnitsList() {
  const UnitsListState u = UnitsListOf(*m_pLayout);
  m_cbUnits->clear();
  for (const OdString& e : u.entries) m_cbUnits->addItem(toQ(e));
  m_cbUnits->setEnabled(u.enabled);
  m_cbUnits->setCurrentIndex(u.selected);
}

// Only refill == true rebuilds the standard-scale entries from kStandardScales. The other calls
// keep the existing entries and just reselect one.
void CPageSetupDlg::RefreshScaleGroup(bool refill) {
  if (refill) {
    m_cbStdScale->clear();
    for (const StandardScaleRow& row : kStandardScales) m_cbStdScale->addItem(toQ(row.name));
  }
  const ScaleGroupState s = ScaleGroupOf(*m_pLayout);
  // The entry is matched by name, not by index. If the name is missing, findText gives -1 and the
  // list shows no current item.
  m_cbStdScale->setCurrentIndex(m_cbStdScale->findText(toQ(kStandardScales[std::size_t(s.scaleEntry)].name)));
  m_f.fit = s.fit;
  m_f.scaleLineweights = s.scaleLineweights;
  // clearCentered can only turn centring off; it never turns it on here.
  if (s.clearCentered) m_f.centered = 0;
  m_chkScaleLw->setEnabled(s.scaleLineweightsEnabled);
  m_chkFit->setEnabled(s.fitEnabled);
  m_chkCenter->setEnabled(s.centeredEnabled);
  m_cbStdScale->setEnabled(s.scaleEditsEnabled);
  m_edNumerator->setEnabled(s.scaleEditsEnabled);
  m_edDenominator->setEnabled(s.scaleEditsEnabled);
  m_f.numerator = s.numerator;
  m_f.denominator = s.denominator;
  FillUnitsList();
  m_f.unitLabel = toQ(s.unitLabel);
  ShowFields();
}

void CPageSetupDlg::RefreshOrientation() {
  double w = 0, h = 0;
  m_pLayout->queryPaperSize(w, h);
  const int r = m_pLayout->queryRotation();
  m_f.orientation = OrientationIndexOf(r, w, h);
  m_f.upsideDown = UpsideDownOf(r) ? 1 : 0;
  ShowFields();
}

void CPageSetupDlg::RefreshOffsetGroup() {
  const OffsetGroupState o = OffsetGroupOf(*m_pLayout);
  m_f.centered = o.centered;
  m_edOffsetX->setEnabled(o.offsetsEnabled);
  m_edOffsetY->setEnabled(o.offsetsEnabled);
  m_f.offsetX = o.x;
  m_f.offsetY = o.y;
  m_f.originX = o.originX;
  m_f.originY = o.originY;
  m_f.marginLeft = o.marginLeft;
  m_f.marginRight = o.marginRight;
  m_f.marginTop = o.marginTop;
  m_f.marginBottom = o.marginBottom;
  m_f.canonicalPaperName = toQ(o.canonicalPaperName);
  m_f.offsetXLabel = toQ(o.xLabel);
  m_f.offsetYLabel = toQ(o.yLabel);
  ShowFields();
}

// The body is dropped while the dialog is not Ready or another handler is running. This means
// refreshes made inside a body cannot start a second handler, and the body receives whether
// ReadFields succeeded.
void CPageSetupDlg::Handle(const std::function<void(bool fieldsRead)>& body) {
  if (!Ready() || m_bInHandler) return;
  HandlerScope guard(m_bInHandler);
  body(ReadFields());
}

void CPageSetupDlg::RefreshAfterScaleChange() {
  RefreshOrientation();
  RefreshScaleGroup(false);
  RefreshOffsetGroup();
}

// After an offset change the offset group is refreshed before the scale group, the reverse of
// RefreshAfterScaleChange.
void CPageSetupDlg::RefreshAfterOffsetChange() {
  RefreshOrientation();
  RefreshOffsetGroup();
  RefreshScaleGroup(false);
}

void CPageSetupDlg::OnSelchangeStdScale() {
  Handle([this](bool) {
    const int k = m_cbStdScale->currentIndex();
    // Index 0, and -1 when nothing is selected, apply nothing and only refresh.
    if (k > 0) m_pValidator->applyStandardScaleType(m_pLayout, k);
    RefreshAfterScaleChange();
  });
}

void CPageSetupDlg::OnKillfocusCustomScale() {
  // The old values are captured before Handle, because ReadFields inside it overwrites m_f. An
  // unchanged ratio then returns without applying anything.
  const double oldNumerator = m_f.numerator, oldDenominator = m_f.denominator;
  Handle([&](bool read) {
    if (!read || (m_f.numerator == oldNumerator && m_f.denominator == oldDenominator)) return;
    // A part at or below zero would plot at no size or an infinite one: the old scale stays.
    if (m_pValidator->applyCustomScale(m_pLayout, m_f.numerator, m_f.denominator) != eOk) Refused(41802);
    // Refreshing runs even after a refusal, so the fields show the scale the layout actually kept.
    RefreshAfterScaleChange();
  });
}

void CPageSetupDlg::OnFitToPaper() {
  Handle([this](bool) {
    // m_f.fit has already been read from the check box by ReadFields. Ticked applies scale-to-fit;
    // unticked turns the standard scale off.
    if (m_f.fit) m_pValidator->applyStandardScaleType(m_pLayout, OdDbPlotSettings::kScaleToFit);
    else m_pValidator->applyUseStandardScale(m_pLayout, false);
    RefreshAfterScaleChange();
  });
}

void CPageSetupDlg::OnScaleLineweights() {
  Handle([this](bool) {
    m_pLayout->changeScaleLineweights(m_f.scaleLineweights != 0);
    RefreshAfterScaleChange();
  });
}

void CPageSetupDlg::OnSelchangeUnits() {
  Handle([this](bool) {
    const int newUnits = PaperUnitsOfText(toOd(m_cbUnits->currentText()));
    // The old units are read before applyPaperUnits changes them, so that ConvertForUnitChange
    // receives both.
    const int oldUnits = m_pLayout->queryPaperUnits();
    m_pValidator->applyPaperUnits(m_pLayout, newUnits);
    if (ConvertForUnitChange(*m_pValidator, *m_pLayout, newUnits, oldUnits) != eOk) Refused(41802);
    RefreshScaleGroup(false);
    RefreshOffsetGroup();
  });
}

void CPageSetupDlg::OnOrientation() {
  Handle([this](bool) {
    double w = 0, h = 0;
    m_pLayout->queryPaperSize(w, h);
    // The rotation is worked out from the chosen orientation, the upside-down flag and the current
    // paper width and height.
    m_pValidator->applyRotation(m_pLayout, RotationFor(m_f.orientation, m_f.upsideDown != 0, w, h));
    RefreshAfterScaleChange();
  });
}

void CPageSetupDlg::OnKillfocusOffset() {
  Handle([this](bool read) {
    if (!read) return;
    double x = 0, y = 0;
    // The typed offsets are turned into a plot origin for the layout; on refusal the refresh puts
    // back the layout's own offsets.
    PlotOriginForOffsets(*m_pLayout, m_f.offsetX, m_f.offsetY, x, y);
    if (m_pValidator->applyPlotOrigin(m_pLayout, x, y) != eOk) Refused(41805);
    RefreshAfterOffsetChange();
  });
}

void CPageSetupDlg::OnCenterPlot() {
  Handle([this](bool) {
    m_pValidator->applyCentered(m_pLayout, m_f.centered != 0);
    RefreshAfterOffsetChange();
  });
}
