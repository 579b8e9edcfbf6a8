/*
 * Checks and applies plot settings for a layout against a printer catalogue. Device and paper
 * changes find papers by canonical name, or by size when the layout's own paper goes under another
 * name. Numeric settings are checked for range or finiteness before anything is stored. The device
 * and plot style lists are built lazily by refreshLists and kept until the next refresh, with the
 * None device first and its papers taken from a fixed standard list plus one user-media entry. The
 * module class installs one validator for the process on load, and on unload removes it only if it
 * is still the one installed.
 */
#include "OdDbPlotSettingsValidatorImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "ExHostAppServices.h"
#include "OdDbDatabase.h"
#include "PageSetupRules.h"
#include "PlotStyleFolders.h"

const char16_t* const OdDbPlotSettingsValidatorImpl::kNoneDevice = u"None";
const char16_t* const OdDbPlotSettingsValidatorImpl::kNoneMedia = u"none_user_media";

namespace {
// Rejects NaN and both infinities; where a value must also be positive, callers add an explicit
// greater-than-zero test.
bool isNumber(double v) { return std::isfinite(v); }

// An exact, case-sensitive match on the canonical name; the first match wins and a name not found
// gives null.
const PrinterMedia* findMedia(const std::vector<PrinterMedia>& media, const OdString& canonical) {
  for (const PrinterMedia& m : media)
    if (m.canonicalName == canonical) return &m;
  return nullptr;
}

// A paper of the layout's paper size, held either way round (within half a millimetre).
const PrinterMedia* findMediaOfSize(const std::vector<PrinterMedia>& media, const OdDbPlotSettings* ps) {
  double w = 0.0, h = 0.0;
  ps->queryPaperSize(w, h);
  if (!(w > 0.0 && h > 0.0 && isNumber(w) && isNumber(h))) return nullptr;
  // Half a millimetre either way: a 210.3 by 297 layout matches a 210 by 297 sheet, and so does a
  // 297 by 210 one; an unset, zero or non-finite size matches nothing.
  auto near = [](double a, double b) { return std::fabs(a - b) <= 0.5; };
  for (const PrinterMedia& m : media)
    if ((near(m.widthMm, w) && near(m.heightMm, h)) || (near(m.widthMm, h) && near(m.heightMm, w))) return &m;
  return nullptr;
}

bool hasExtension(const std::u16string& name, const char16_t* ext) {
  const std::size_t n = std::char_traits<char16_t>::length(ext);
  // The name must be longer than the extension, so a file called just ".ctb" is skipped; the
  // compare ignores case, so "mono.CTB" counts.
  if (name.size() <= n) return false;
  return OdString(name.substr(name.size() - n)).iEquals(OdString(ext));
}
}  // namespace

bool OdDbPlotSettingsValidatorImpl::isNoneDeviceName(const OdString& device) {
  // Only "None" itself is compared case-sensitively, so "NONE" counts as a printer name, while
  // "none_device" matches in any case; an empty name also means no printer.
  return device.isEmpty() || device == OdString(kNoneDevice) || device.iEquals(u"none_device") || device == OdString(u"无");
}

const std::vector<PrinterMedia>& OdDbPlotSettingsValidatorImpl::noneDeviceMedia() {
  // Built once, on first use; the standard sheets come first and the user-media entry last, so
  // choosing the None device with no paper takes the first standard sheet.
  static const std::vector<PrinterMedia> media = [] {
    std::vector<PrinterMedia> m = StandardSheets();
    PrinterMedia user;
    user.canonicalName = kNoneMedia;
    user.displayName = u"用户定义纸张";
    m.push_back(user);
    return m;
  }();
  return media;
}

OdDbPlotSettingsValidatorImpl::OdDbPlotSettingsValidatorImpl(std::shared_ptr<IPrinterCatalogue> catalogue)
    : m_catalogue(std::move(catalogue)) {}

// With no catalogue given, every call goes to the process-wide one.
IPrinterCatalogue& OdDbPlotSettingsValidatorImpl::catalogue() const { return m_catalogue ? *m_catalogue : PrinterCatalogue(); }

std::vector<PrinterMedia> OdDbPlotSettingsValidatorImpl::mediaOf(const OdString& device) const {
  if (isNoneDeviceName(device)) return noneDeviceMedia();
  return catalogue().mediaOf(device);
}

void OdDbPlotSettingsValidatorImpl::refreshLists(OdDbPlotSettings* ps) {
  catalogue().refresh();
  // With a layout that has a database, the drawing's plot style mode and folder are taken from it;
  // otherwise the mode and folder from the last listing stay, so a bare refresh scans for the same
  // kind of table as before.
  if (ps) {
    if (OdDbDatabase* db = ps->database()) {
      m_colorDependent = db->queryPlotStyleMode();
      const std::filesystem::path file(db->queryFilename().toUtf8());
      m_drawingFolder = file.has_parent_path() ? OdString::fromUtf8(file.parent_path().string()) : OdString();
    }
  }
  m_devices.clear();
  // None is always first, and catalogue names that mean no printer are dropped so that it is not
  // listed twice.
  m_devices.push_back(kNoneDevice);
  for (const OdString& name : catalogue().printerNames())
    if (!isNoneDeviceName(name)) m_devices.push_back(name);

  m_styleSheets.clear();
  const char16_t* ext = m_colorDependent ? u".ctb" : u".stb";
  std::vector<OdString> folders = m_folders ? m_folders() : odPlotStyleSearchFolders();
  // Tables that came with the drawing lie beside it.
  if (!m_drawingFolder.isEmpty()) folders.push_back(m_drawingFolder);
  for (const OdString& folder : folders) {
    std::error_code ec;
    // The error_code overloads make a missing or unreadable folder, or a failed step, end that
    // folder's scan instead of throwing.
    std::filesystem::directory_iterator it(std::filesystem::path(folder.toUtf8()), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      std::error_code fe;
      if (!it->is_regular_file(fe)) continue;
      const OdString name = OdString::fromUtf8(it->path().filename().string());
      if (!hasExtension(name.str(), ext)) continue;
      // Names are unique regardless of case; the spelling from the earliest folder is the one
      // kept.
      const bool seen = std::any_of(m_styleSheets.begin(), m_styleSheets.end(),
                                    [&](const OdString& s) { return s.iEquals(name); });
      if (!seen) m_styleSheets.push_back(name);
    }
  }
  // The sort ignores case, so the list does not follow folder order.
  std::sort(m_styleSheets.begin(), m_styleSheets.end(),
            [](const OdString& a, const OdString& b) { return a.iCompare(b) < 0; });
  m_listed = true;
}

// A first list request with no layout behind it scans for .ctb tables, the default mode.
void OdDbPlotSettingsValidatorImpl::ensureLists() {
  if (!m_listed) refreshLists(nullptr);
}

void OdDbPlotSettingsValidatorImpl::listDevices(std::vector<OdString>& devices) {
  ensureLists();
  devices = m_devices;
}

void OdDbPlotSettingsValidatorImpl::listStyleSheets(std::vector<OdString>& styleSheets) {
  ensureLists();
  styleSheets = m_styleSheets;
}

void OdDbPlotSettingsValidatorImpl::listPaperNames(OdDbPlotSettings* ps, std::vector<OdString>& papers) {
  papers.clear();
  if (!ps) return;
  // The device's canonical paper names in catalogue order; a null layout gives an empty list.
  for (const PrinterMedia& m : mediaOf(ps)) papers.push_back(m.canonicalName);
}

OdString OdDbPlotSettingsValidatorImpl::localPaperNameAt(OdDbPlotSettings* ps, int index) {
  if (!ps) return OdString();
  const std::vector<PrinterMedia> media = mediaOf(ps);
  // An index outside the media list gives an empty name rather than an error.
  return index >= 0 && std::size_t(index) < media.size() ? media[std::size_t(index)].displayName : OdString();
}

OdString OdDbPlotSettingsValidatorImpl::localPaperNameOf(OdDbPlotSettings* ps, const OdString& paper) {
  if (!ps) return OdString();
  const std::vector<PrinterMedia> media = mediaOf(ps);
  const PrinterMedia* m = findMedia(media, paper);
  return m ? m->displayName : OdString();
}

OdResult OdDbPlotSettingsValidatorImpl::applyDeviceAndPaper(OdDbPlotSettings* ps, const OdString& device,
                                                          const OdString& paper) {
  if (!ps) return eNullPtr;
  const bool none = isNoneDeviceName(device);
  const OdString name = none ? OdString(kNoneDevice) : device;
  // Every failure before the device change returns before the layout is touched, so a rejected
  // call leaves it as it was.
  if (!none && !catalogue().hasPrinter(name)) return eInvalidInput;
  const std::vector<PrinterMedia> media = mediaOf(name);
  const PrinterMedia* chosen = nullptr;
  if (paper.isEmpty()) {
    if (!media.empty()) {
      // The catalogue's default index is clamped: -1, or an index past the end, picks the first
      // paper.
      const int i = none ? 0 : catalogue().defaultMediaIndex(name);
      chosen = &media[i >= 0 && std::size_t(i) < media.size() ? std::size_t(i) : 0];
    }
  } else {
    chosen = findMedia(media, paper);
    // The layout's own paper under another name on this device: the sheet of the same size.
    if (!chosen && paper == ps->queryPaperSizeName()) chosen = findMediaOfSize(media, ps);
    if (!chosen) return eInvalidInput;
  }
  // Worked out before anything changes, against the stored device name and the current paper name.
  const bool changed = ps->queryStoredDeviceName() != name || (chosen && ps->queryPaperSizeName() != chosen->canonicalName);
  ps->changeDeviceName(name);
  if (!chosen) return eOk;  // a printer that names no papers: the paper stays as it was
  // applyPaperName finds papers through the layout's device, so it runs after changeDeviceName.
  const OdResult r = applyPaperName(ps, chosen->canonicalName);
  // A new device or paper brings its paper's units; the same pair keeps what the user chose.
  if (r == eOk && changed && chosen->canonicalName != OdString(kNoneMedia))
    ps->changePaperUnits(chosen->defaultUnits);
  return r;
}

OdResult OdDbPlotSettingsValidatorImpl::applyPaperName(OdDbPlotSettings* ps, const OdString& paper) {
  if (!ps) return eNullPtr;
  const std::vector<PrinterMedia> media = mediaOf(ps);
  const PrinterMedia* m = findMedia(media, paper);
  if (!m) return eInvalidInput;
  ps->changePaperSizeName(m->canonicalName);
  // User media keeps the layout's margins and leaves its units alone.
  if (m->canonicalName == OdString(kNoneMedia)) {
    // User media keeps the layout's own sheet; a sheet without a size gets A4.
    double w = 0.0, h = 0.0;
    ps->queryPaperSize(w, h);
    if (!(w > 0.0 && h > 0.0 && isNumber(w) && isNumber(h))) ps->changePaperSize(OdGePoint2d(210.0, 297.0));
    return eOk;
  }
  ps->changePaperSize(OdGePoint2d(m->widthMm, m->heightMm));
  ps->changeLeftMargin(m->leftMm);
  ps->changeRightMargin(m->rightMm);
  ps->changeTopMargin(m->topMm);
  ps->changeBottomMargin(m->bottomMm);
  // Pixel papers and the others do not share units.
  const bool pixels = ps->queryPaperUnits() == OdDbPlotSettings::kPixels;
  if (pixels != (m->defaultUnits == OdDbPlotSettings::kPixels)) ps->changePaperUnits(m->defaultUnits);
  return eOk;
}

OdResult OdDbPlotSettingsValidatorImpl::applyPlotWindow(OdDbPlotSettings* ps, double xmin, double ymin, double xmax,
                                                      double ymax) {
  if (!ps) return eNullPtr;
  if (!isNumber(xmin) || !isNumber(ymin) || !isNumber(xmax) || !isNumber(ymax)) return eInvalidInput;
  // A window without area has nothing to plot and no scale to fit it.
  if (xmin == xmax || ymin == ymax) return eInvalidInput;
  // The corners are sorted, so (10, 5) to (0, 0) is stored as minimum (0, 0) and maximum (10, 5).
  ps->changePlotWindowMin(OdGePoint2d(std::min(xmin, xmax), std::min(ymin, ymax)));
  ps->changePlotWindowMax(OdGePoint2d(std::max(xmin, xmax), std::max(ymin, ymax)));
  return eOk;
}

OdResult OdDbPlotSettingsValidatorImpl::applyPlotType(OdDbPlotSettings* ps, int plotType) {
  if (!ps) return eNullPtr;
  if (plotType < OdDbPlotSettings::kDisplay || plotType > OdDbPlotSettings::kLayout) return eInvalidInput;
  ps->changePlotType(plotType);
  return eOk;
}

OdResult OdDbPlotSettingsValidatorImpl::applyPlotViewName(OdDbPlotSettings* ps, const OdString& viewName) {
  if (!ps) return eNullPtr;
  // The name is stored without any check that such a view exists.
  ps->changePlotViewName(viewName);
  return eOk;
}

OdResult OdDbPlotSettingsValidatorImpl::applyStyleSheet(OdDbPlotSettings* ps, const OdString& styleSheet) {
  if (!ps) return eNullPtr;
  // An empty name clears the table without listing anything; any other name must match a listed
  // table, ignoring case, in the lists as last built, and is stored in the spelling given.
  if (!styleSheet.isEmpty()) {
    ensureLists();
    const bool known = std::any_of(m_styleSheets.begin(), m_styleSheets.end(),
                                   [&](const OdString& s) { return s.iEquals(styleSheet); });
    if (!known) return eInvalidInput;
  }
  ps->changeStyleSheetName(styleSheet);
  return eOk;
}

OdResult OdDbPlotSettingsValidatorImpl::applyPlotOrigin(OdDbPlotSettings* ps, double x, double y) {
  if (!ps) return eNullPtr;
  if (!isNumber(x) || !isNumber(y)) return eInvalidInput;
  ps->changePlotOrigin(OdGePoint2d(x, y));
  return eOk;
}

OdResult OdDbPlotSettingsValidatorImpl::applyUseStandardScale(OdDbPlotSettings* ps, bool use) {
  if (!ps) return eNullPtr;
  ps->changeUseStandardScale(use);
  // Turning standard scaling on refreshes its value from the current type; turning it off leaves
  // the stored value.
  if (use) ps->changeStandardScaleValue(StandardScaleValueOf(ps->queryStandardScaleType()));
  return eOk;
}

OdResult OdDbPlotSettingsValidatorImpl::applyPaperUnits(OdDbPlotSettings* ps, int units) {
  if (!ps) return eNullPtr;
  if (units < OdDbPlotSettings::kInches || units > OdDbPlotSettings::kPixels) return eInvalidInput;
  ps->changePaperUnits(units);
  return eOk;
}

OdResult OdDbPlotSettingsValidatorImpl::applyRotation(OdDbPlotSettings* ps, int rotation) {
  if (!ps) return eNullPtr;
  if (rotation < 0 || rotation > 3) return eInvalidInput;
  ps->changeRotation(rotation);
  return eOk;
}

OdResult OdDbPlotSettingsValidatorImpl::applyCentered(OdDbPlotSettings* ps, bool centered) {
  if (!ps) return eNullPtr;
  ps->changeCentered(centered);
  return eOk;
}

OdResult OdDbPlotSettingsValidatorImpl::applyCustomScale(OdDbPlotSettings* ps, double numerator, double denominator) {
  if (!ps) return eNullPtr;
  // Both parts above zero and a ratio that is a number: anything else plots at no size
  // or at an infinite one.
  if (!(numerator > 0.0) || !(denominator > 0.0) || !isNumber(numerator) || !isNumber(denominator)) return eInvalidInput;
  const double ratio = numerator / denominator;
  // The ratio test catches overflow and underflow: 1e300 / 1e-300 is infinite and 1e-300 / 1e300
  // is zero, so both are refused.
  if (!(ratio > 0.0) || !isNumber(ratio)) return eInvalidInput;
  ps->changeCustomPrintScaleNumerator(numerator);
  ps->changeCustomPrintScaleDenominator(denominator);
  // A custom scale turns standard scaling off.
  ps->changeUseStandardScale(false);
  return eOk;
}

OdResult OdDbPlotSettingsValidatorImpl::applyStandardScaleType(OdDbPlotSettings* ps, int scaleType) {
  if (!ps) return eNullPtr;
  // Setting a type stores its value and turns standard scaling on.
  if (scaleType < 0 || scaleType >= kStandardScaleCount) return eInvalidInput;
  ps->changeStandardScaleType(scaleType);
  ps->changeStandardScaleValue(StandardScaleValueOf(scaleType));
  ps->changeUseStandardScale(true);
  return eOk;
}

void OdDbPlotSettingsValidatorModule::initApp() {
  // Made without a catalogue, so it uses the process's one.
  m_installed = OdDbPlotSettingsValidatorPtr(new OdDbPlotSettingsValidatorImpl);
  odDbSetPlotSettingsValidator(m_installed);
}

void OdDbPlotSettingsValidatorModule::uninitApp() {
  // The global is cleared only while it still holds this module's validator; the module lets go of
  // its own reference either way.
  if (odDbPlotSettingsValidator().get() == m_installed.get()) odDbSetPlotSettingsValidator(nullptr);
  m_installed.release();
}

OdRxModulePtr odPlotSettingsValidatorModuleEntry(const OdString& name) {
  return OdRxModulePtr(new OdDbPlotSettingsValidatorModule(name));
}
