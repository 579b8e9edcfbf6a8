#pragma once
// The printers this machine offers and the papers each one takes. The plot settings
// validator lists devices and papers from it, and printing finds the printer a layout
// names through it. No Qt here: the real catalogue lives in the Qt layer, tests use
// FakePrinterCatalogue.
#include <memory>
#include <vector>

#include "OdString.h"

// One paper of a printer. Sizes and margins in millimetres, for the sheet held with its
// width as the printer gives it (portrait for most sheets).
struct PrinterMedia {
  OdString canonicalName;  // stored in the layout
  OdString displayName;    // shown in the paper list
  double widthMm = 0.0;
  double heightMm = 0.0;
  // Unprintable margins.
  double leftMm = 0.0;
  double bottomMm = 0.0;
  double rightMm = 0.0;
  double topMm = 0.0;
  int defaultUnits = 1;  // paper units the layout takes with this paper: 0 inches, 1 mm, 2 pixels
};

class IPrinterCatalogue {
 public:
  virtual ~IPrinterCatalogue() = default;
  // Reads the system's printers again (a printer may have come or gone).
  virtual void refresh() {}
  // Printer names in the order they are offered.
  virtual std::vector<OdString> printerNames() const = 0;
  // The papers of a printer, in the order they are offered; empty for a printer that is
  // not in the catalogue.
  virtual std::vector<PrinterMedia> mediaOf(const OdString& printer) const = 0;
  // The paper a printer starts with: an index into mediaOf, 0 when it names none.
  virtual int defaultMediaIndex(const OdString& printer) const { return 0; }
  // Whether the printer writes a PDF file instead of going to a print queue.
  virtual bool isPdfPrinter(const OdString& printer) const { return false; }

  // Exact name match (printer names are case-sensitive, as the layout stores them).
  bool hasPrinter(const OdString& printer) const;
};

// A catalogue in memory, for tests and for hosts without a print system.
class FakePrinterCatalogue : public IPrinterCatalogue {
 public:
  struct Printer {
    OdString name;
    std::vector<PrinterMedia> media;
    int defaultMedia = 0;
    bool pdf = false;
  };
  void addPrinter(Printer printer) { m_printers.push_back(std::move(printer)); }
  void clear() { m_printers.clear(); }
  // Counts refresh calls, so tests see that the validator asked.
  void refresh() override { ++refreshCount; }
  std::vector<OdString> printerNames() const override;
  std::vector<PrinterMedia> mediaOf(const OdString& printer) const override;
  int defaultMediaIndex(const OdString& printer) const override;
  bool isPdfPrinter(const OdString& printer) const override;

  int refreshCount = 0;

 private:
  const Printer* find(const OdString& name) const;
  std::vector<Printer> m_printers;
};

// Standard ISO and ANSI sheets, each upright and turned, named as drawings name them
// ("ISO_A4_(210.00_x_297.00_MM)", "ANSI_A_(8.50_x_11.00_Inches)"); no margins.
const std::vector<PrinterMedia>& StandardSheets();
// The name drawings give a sheet of that size (millimetres, as held; within half a
// millimetre), or "" when it is no standard sheet. Printers name their papers so, so that a
// drawing's paper is found again on another printer.
OdString StandardSheetName(double widthMm, double heightMm);

// The catalogue in use: the one installed by the program (the Qt print system), or an
// empty catalogue until one is installed.
IPrinterCatalogue& PrinterCatalogue();
// Installs a catalogue (null restores the empty one); returns the previous one.
std::shared_ptr<IPrinterCatalogue> SetPrinterCatalogue(std::shared_ptr<IPrinterCatalogue> catalogue);
