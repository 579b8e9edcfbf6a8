#pragma once
// The print system's catalogue, asked of the print system when printing first needs it
// rather than at start-up (reading the printers loads the print system's plugin and asks
// its server).
#include <memory>

#include "PrinterCatalogue.h"

class CDeferredPrinterCatalogue : public IPrinterCatalogue {
 public:
  void refresh() override;
  std::vector<OdString> printerNames() const override;
  std::vector<PrinterMedia> mediaOf(const OdString& printer) const override;
  int defaultMediaIndex(const OdString& printer) const override;
  bool isPdfPrinter(const OdString& printer) const override;

 private:
  IPrinterCatalogue& Catalogue() const;
  mutable std::unique_ptr<IPrinterCatalogue> m_catalogue;
};
