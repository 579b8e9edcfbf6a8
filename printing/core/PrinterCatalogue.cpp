#include "PrinterCatalogue.h"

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
  return p && p->defaultMedia >= 0 && std::size_t(p->defaultMedia) < p->media.size() ? p->defaultMedia : 0;
}

bool FakePrinterCatalogue::isPdfPrinter(const OdString& printer) const {
  const Printer* p = find(printer);
  return p && p->pdf;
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
  slot() = catalogue ? std::move(catalogue) : std::make_shared<EmptyCatalogue>();
  return previous;
}
