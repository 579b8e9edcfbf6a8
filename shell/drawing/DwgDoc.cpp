/*
 * Holds one drawing's database and runs its commands. Opening reads a file through the host
 * services, swaps out fonts the system lacks, and writes the version and any damage to the command
 * window. The constructor binds command ids to the background colour, layer manager, page setup
 * and Save As handlers. Static hooks let other parts supply dialogs and view updates. Page setup
 * edits the active layout inside a transaction that only OK commits.
 */
#include "DwgDoc.h"

#include "LayerManagerDlg.h"
#include "PageSetupDlg.h"
#include "DrawingHost.h"
#include "DwgViewer.h"

#include <QColor>
#include <QColorDialog>
#include <QApplication>

#include "ExHostAppServices.h"
#include "HostServices.h"
#include "ResStrings.h"
#include "StatusFunctions.h"
#include "AppSettings.h"
#include "ZkFrameWnd.h"
#include "ZkMessageBox.h"
#include "ZkString.h"

// Each hook starts empty, and every caller checks it before calling, so the document falls back to
// its own dialog or does nothing.
std::function<int(CDwgDoc&)> CDwgDoc::s_runLayerManager;
std::function<int(CDwgDoc&, OdDbLayout&)> CDwgDoc::s_runPageSetup;
std::function<bool(std::uint32_t&)> CDwgDoc::s_chooseColor;
std::function<void(CDwgDoc&)> CDwgDoc::s_releaseViewDevices;
std::function<void(CDwgDoc&)> CDwgDoc::s_redrawViews;
std::function<void(CDwgDoc&, std::uint32_t)> CDwgDoc::s_applyBackground;

namespace {

// The host services of the running application, or the kit's own.
ExHostAppServices& hostServices() {
  // With no running application's services, the static fallback is used; it is built once on first
  // call and kept for the program's life.
  if (ExHostAppServices* h = odHostAppServices()) return *h;
  static ExHostAppServices fallback;
  return fallback;
}

// COLORREF (0x00BBGGRR) and Qt colours.
QColor fromColorRef(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
std::uint32_t toColorRef(const QColor& c) {
  return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

}  // namespace

CDwgDoc::CDwgDoc() {
  MapCommand(57603, [] {});  // Save: a viewer saves nothing
  // DoSave with an empty path and replace true proposes the document's path, or its title cut at
  // the first space, #, %, ; or slash plus ".dwg" when it has none.
  MapCommand(57604, [this] { DoSave(QString(), true); });
  MapUpdate(57604, [this](ZkCmdUI* ui) { ui->Enable(m_pDatabase != nullptr); });
  MapCommand(321, [] {});    // the ribbon layer list
  MapCommand(32803, [this] { OnBackgroundColor(); });
  MapUpdate(32803, [](ZkCmdUI* ui) { ui->Enable(true); });
  MapCommand(32804, [this] { OnLayerManager(); });
  MapCommand(57605, [this] { OnFilePageSetup(); });
}

CDwgDoc::~CDwgDoc() = default;

bool CDwgDoc::CanCloseFrame(ZkChildFrame*) { return CanCloseDocumentFrame(); }

bool CDwgDoc::OnNewDocument() {
  m_pDatabase = hostServices().createNewDatabase(true, 0);
  return ZkDocument::OnNewDocument();
}

QString CDwgDoc::VersionText(int v) {
  // Example: v 20 gives release 13 and v 22 gives 15; above 22, v 24 gives 2004 and v 30 gives
  // 2013, while any v above 33 gets year 0 and an empty string.
  if (v <= 22) {
    // R14 and its interim release; older files by the release that wrote them.
    int release = v >= 22 ? 15 : v >= 21 ? 14 : v >= 19 ? 13 : v >= 16 ? 12 : v >= 13 ? 10 : v >= 11 ? 9 : 2;
    return LoadResString(394).replace(QStringLiteral("%d"), QString::number(release));
  }
  // Newer releases than the table knew are named the same way, not left as an empty line.
  int year = v == 23 ? 2000 : v <= 25 ? 2004 : v <= 27 ? 2007 : v <= 29 ? 2010 : v <= 31 ? 2013 : v <= 33 ? 2018 : 0;
  if (!year) return QString();
  return LoadResString(395).replace(QStringLiteral("%d"), QString::number(year));
}

QString CDwgDoc::DamageText(const OdDbReadReport& report) {
  // Only the report's flagged pieces are joined: with containerDamaged false and objectsRecovered
  // 3, the text is the 41461 line alone.
  if (!report.incomplete()) return QString();
  QString text;
  if (report.containerDamaged())
    text = LoadResString(41460).arg(report.objectsDropped).arg(report.crcWarnings).arg(report.pagesSkipped);
  if (report.objectsRecovered > 0) text += LoadResString(41461).arg(report.objectsRecovered);
  if (report.sectionsRebuilt > 0) text += LoadResString(41480).arg(report.sectionsRebuilt);
  if (report.valuesRepaired > 0) text += LoadResString(41481).arg(report.valuesRepaired);
  if (report.referencesSkipped > 0) text += LoadResString(41482).arg(report.referencesSkipped);
  return text;
}

void CDwgDoc::SubstituteMissingFonts() {
  auto table = m_pDatabase->queryTextStyleTableId().openObjectOrThrow(OdDb::kForRead);
  auto styles = OdSmartPtr<OdDbSymbolTable>::cast(table);
  OdDbSymbolTableIteratorPtr it = styles->createRecordIterator();
  for (it->rewind(); !it->isAtEnd(); it->advance()) {
    auto style = OdSmartPtr<OdDbTextStyleTableRecord>::cast(it->currentRecordId().openObjectOrThrow(OdDb::kForWrite));
    OdString font = style->queryFontFileName(), bigFont = style->queryBigFontFileName();
    OdString newFont = font, newBig = bigFont;
    // Example: a style whose big font is missing and whose font romans.shx exists changes only its
    // big font, to hztxt.shx; a style with nothing missing is skipped.
    if (!bigFont.isEmpty() && !FontFileExists(bigFont)) newBig = u"hztxt.shx";
    // A shape file is no text font: "txt.shx" would not stand in for its shapes.
    if (!font.isEmpty() && !style->testShapeFile() && !FontFileExists(font)) newFont = u"txt.shx";
    if (newFont == font && newBig == bigFont) continue;
    // The author's names stay what a later save writes.
    m_pDatabase->noteFontSubstitution(style->queryObjectId(), font, bigFont);
    if (newBig != bigFont) style->changeBigFontFileName(newBig);
    if (newFont != font) style->changeFontFileName(newFont);
  }
}

bool CDwgDoc::OnOpenDocument(const QString& path) {
  if (!ZkDocument::OnOpenDocument(path)) return false;
  try {
    // Devices are released only when a drawing is already loaded, before the new read replaces it.
    if (m_pDatabase && s_releaseViewDevices) s_releaseViewDevices(*this);
    // If the read throws, m_pDatabase is not reassigned, and the catch shows message 397 and
    // returns false.
    m_pDatabase = hostServices().readDrawingFile(toOdString(path), true, false, Oda::kShareDenyNo, OdString());
    SubstituteMissingFonts();
    WriteCommandHistory(VersionText(m_pDatabase->queryOriginalFileVersion()));
    ShowStatusText(QString());
    // A damaged file still opens, but the user must know that parts of it may be missing.
    QString damage = DamageText(m_pDatabase->queryReadReport());
    if (!damage.isEmpty()) {
      WriteCommandHistory(damage);
      ZkMessageBox(damage, MB_OK | MB_ICONWARNING, 41460);
    }
    return true;
  } catch (const OdError&) {
    ZkMessageBoxId(397);
    return false;
  }
}

void CDwgDoc::OnBackgroundColor() {
  auto* app = dynamic_cast<CAppSettings*>(odHostAppServices());
  if (!app) return;
  // The reference points into the settings object, so assigning it below changes the colour held
  // there: model space picks the model colour, otherwise the paper one.
  std::uint32_t& colour = m_bModelSpaceShown ? app->m_crModelBackground : app->m_crPaperBackground;
  std::uint32_t chosen = colour;
  bool ok;
  if (s_chooseColor) {
    ok = s_chooseColor(chosen);
  } else {
    QColor c = QColorDialog::getColor(fromColorRef(colour), QApplication::activeWindow());
    ok = c.isValid();
    if (ok) chosen = toColorRef(c);
  }
  // A cancelled chooser leaves the stored colour, the profile and the views untouched.
  if (!ok) return;
  colour = chosen;
  // The value is stored as the COLORREF integer, under a key chosen by the same model-space test.
  app->WriteProfileInt(QStringLiteral("Format"),
                       m_bModelSpaceShown ? QStringLiteral("Background colour") : QStringLiteral("Background Paper Colour"),
                       static_cast<int>(chosen));
  if (s_applyBackground) s_applyBackground(*this, chosen);
}

void CDwgDoc::OnLayerManager() {
  if (!m_pDatabase) return;
  int result = IDCANCEL;
  if (s_runLayerManager) {
    result = s_runLayerManager(*this);
  } else {
    CLayerManagerDlg dlg(m_pDatabase.get(), QApplication::activeWindow());
    result = dlg.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
  }
  // Views are redrawn only when the dialog returned IDOK.
  if (result == IDOK && s_redrawViews) s_redrawViews(*this);
}

int CDwgDoc::RunPageSetupDialog(OdDbLayout& layout) {
  // The window is picked in the drawing view that is active in a tab group.
  auto pick = [](OdGePoint3d& first, OdGePoint3d& second) {
    auto* host = dynamic_cast<CDrawingHost*>(DrawingHostFrame());
    auto* view = host ? dynamic_cast<CDwgViewer*>(host->FindTabGroupActiveView()) : nullptr;
    // Both points are reset first, so a failed or impossible pick leaves them at the origin and
    // the lambda returns false.
    first = second = OdGePoint3d();
    return view && view->PickDragPoints(first, second);
  };
  QWidget* parent = DrawingHostFrame();
  // Without a drawing-host main frame, the dialog is parented to whatever window is active,
  // possibly none.
  if (!parent) parent = QApplication::activeWindow();
  CPageSetupDlg dlg(&layout, pick, parent);
  return dlg.DoModal();
}

void CDwgDoc::OnFilePageSetup() {
  if (!m_pDatabase) return;
  // The transaction starts before the layout is opened for write, so the dialog's edits belong to
  // it and can be rolled back.
  m_pDatabase->beginTransaction();
  // Every exit but OK gives the layout its settings back: Cancel, a kit error, anything thrown.
  struct Guard {
    OdDbDatabase& db;
    bool committed = false;
    ~Guard() {
      if (!committed) db.abortTransaction();
    }
  } guard{*m_pDatabase};
  // An OdError is caught and dropped here, and the guard then aborts at function exit; any other
  // exception aborts it during unwinding.
  try {
    auto block = OdSmartPtr<OdDbBlockTableRecord>::cast(
        m_pDatabase->queryActiveSpaceBlockId().openObjectOrThrow(OdDb::kForRead));
    auto layout = OdSmartPtr<OdDbLayout>::cast(block->queryLayoutId().openObjectOrThrow(OdDb::kForWrite));
    int result = s_runPageSetup ? s_runPageSetup(*this, *layout) : RunPageSetupDialog(*layout);
    // Only IDOK commits, and committed is set afterwards so the guard's destructor skips the
    // abort.
    if (result == IDOK) {
      m_pDatabase->commitTransaction();
      guard.committed = true;
    }
  } catch (const OdError&) {
  }
}
