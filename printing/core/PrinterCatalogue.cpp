/*
 * Answers printer and paper questions through one process-wide catalogue slot, which holds an
 * empty catalogue until SetPrinterCatalogue installs another, and builds the standard sheet list
 * once, on first use. The fake catalogue searches its printers in the order they were added, so
 * when two printers share a name, the one added first answers.
 */
#include "PrinterCatalogue.h"

#include <cmath>
#include <cstdio>

bool IPrinterCatalogue::hasPrinter(const OdString& printer) const {
  for (const OdString& name : printerNames())
    if (name == printer) return true;
  return false;
}

const FakePrinterCatalogue::Printer* FakePrinterCatalogue::find(const OdString& name) const {
  for (const Printer& p : m_printers)
    if (p.name == name) return &p;
  return nullptr;
}

std::vector<OdString> FakePrinterCatalogue::printerNames() const {
  std::vector<OdString> names;
  for (const Printer& p : m_printers) names.push_back(p.name);
  return names;
}

std::vector<PrinterMedia> FakePrinterCatalogue::mediaOf(const OdString& printer) const {
  const Printer* p = find(printer);
  return p ? p->media : std::vector<PrinterMedia>();
}

int FakePrinterCatalogue::defaultMediaIndex(const OdString& printer) const {
  const Printer* p = find(printer);
  // An unknown printer, or an index outside the printer's papers, falls back to 0.
  return p && p->defaultMedia >= 0 && std::size_t(p->defaultMedia) < p->media.size() ? p->defaultMedia : 0;
}

bool FakePrinterCatalogue::isPdfPrinter(const OdString& printer) const {
  const Printer* p = find(printer);
  return p && p->pdf;
}

namespace {
PrinterMedia standardSheet(const char* name, double w, double h, bool inches) {
  char canonical[96], display[96];
  if (inches) {
    // The canonical text keeps underscores, so ISO_A4 at 210 x 297 gives
    // ISO_A4_(210.00_x_297.00_MM); the shown text has spaces in their place and a unit word.
    std::snprintf(canonical, sizeof canonical, "%s_(%.2f_x_%.2f_Inches)", name, w, h);
    std::snprintf(display, sizeof display, "%s (%.2f x %.2f 英寸)", name, w, h);
  } else {
    std::snprintf(canonical, sizeof canonical, "%s_(%.2f_x_%.2f_MM)", name, w, h);
    std::snprintf(display, sizeof display, "%s (%.2f x %.2f 毫米)", name, w, h);
  }
  PrinterMedia m;
  m.canonicalName = OdString(canonical);
  OdString shown(display);
  shown.replace(u'_', u' ');
  m.displayName = shown;
  // Inch sheets are held in millimetres too: 8.5 inches becomes 215.9.
  m.widthMm = inches ? w * 25.4 : w;
  m.heightMm = inches ? h * 25.4 : h;
  m.defaultUnits = inches ? 0 : 1;
  return m;
}
}  // namespace

const std::vector<PrinterMedia>& StandardSheets() {
  static const std::vector<PrinterMedia> sheets = [] {
    struct Sheet {
      const char* name;
      double w, h;
    };
    const Sheet iso[] = {{"ISO_A4", 210, 297}, {"ISO_A3", 297, 420}, {"ISO_A2", 420, 594}, {"ISO_A1", 594, 841},
                         {"ISO_A0", 841, 1189}};
    const Sheet ansi[] = {{"Letter", 8.5, 11}, {"Legal", 8.5, 14}, {"ANSI_A", 8.5, 11}, {"ANSI_B", 11, 17},
                          {"ANSI_C", 17, 22},  {"ANSI_D", 22, 34}, {"ANSI_E", 34, 44}};
    std::vector<PrinterMedia> m;
    for (const Sheet& s : iso) {
      m.push_back(standardSheet(s.name, s.w, s.h, false));
      m.push_back(standardSheet(s.name, s.h, s.w, false));
    }
    for (const Sheet& s : ansi) {
      m.push_back(standardSheet(s.name, s.w, s.h, true));
      // ANSI sheets get a turned copy as well, while Letter and Legal do not, which gives 10 ISO
      // entries and 12 ANSI entries.
      if (s.name[0] == 'A') m.push_back(standardSheet(s.name, s.h, s.w, true));  // letter and legal upright only
    }
    return m;
  }();
  return sheets;
}

OdString StandardSheetName(double widthMm, double heightMm) {
  // The first sheet within half a millimetre both ways wins, so 215.9 x 279.4 finds Letter before
  // ANSI_A, and a turned size finds only the turned entry.
  for (const PrinterMedia& m : StandardSheets())
    if (std::fabs(m.widthMm - widthMm) < 0.5 && std::fabs(m.heightMm - heightMm) < 0.5) return m.canonicalName;
  return OdString();
}

namespace {
class EmptyCatalogue : public IPrinterCatalogue {
 public:
  std::vector<OdString> printerNames() const override { return {}; }
  std::vector<PrinterMedia> mediaOf(const OdString&) const override { return {}; }
};

std::shared_ptr<IPrinterCatalogue>& slot() {
  static std::shared_ptr<IPrinterCatalogue> current = std::make_shared<EmptyCatalogue>();
  return current;
}
}  // namespace

IPrinterCatalogue& PrinterCatalogue() { return *slot(); }

std::shared_ptr<IPrinterCatalogue> SetPrinterCatalogue(std::shared_ptr<IPrinterCatalogue> catalogue) {
  std::shared_ptr<IPrinterCatalogue> previous = slot();
  // A null argument installs a new empty catalogue, so the slot is never null; the previous
  // catalogue is returned so that a caller can put it back.
  slot() = catalogue ? std::move(catalogue) : std::make_shared<EmptyCatalogue>();
  return previous;
}
