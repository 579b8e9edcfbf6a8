/*
 * Forwards each catalogue query to a QtPrinterCatalogue created on first use, so the printers are
 * only read when something first asks for them.
 */
#include "DeferredPrinterCatalogue.h"

#include "QtPrinterCatalogue.h"

IPrinterCatalogue& CDeferredPrinterCatalogue::Catalogue() const {
  // The pointer is mutable so that const queries can still create the catalogue.
  if (!m_catalogue) m_catalogue = std::make_unique<QtPrinterCatalogue>();
  return *m_catalogue;
}

void CDeferredPrinterCatalogue::refresh() {
  // A catalogue made now has just read the printers.
  if (m_catalogue) m_catalogue->refresh();
  else Catalogue();
}

std::vector<OdString> CDeferredPrinterCatalogue::printerNames() const { return Catalogue().printerNames(); }

std::vector<PrinterMedia> CDeferredPrinterCatalogue::mediaOf(const OdString& printer) const {
  return Catalogue().mediaOf(printer);
}

int CDeferredPrinterCatalogue::defaultMediaIndex(const OdString& printer) const {
  return Catalogue().defaultMediaIndex(printer);
}

bool CDeferredPrinterCatalogue::isPdfPrinter(const OdString& printer) const { return Catalogue().isPdfPrinter(printer); }
