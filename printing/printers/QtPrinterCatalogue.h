#pragma once
// The printer catalogue of the print system (CUPS through Qt Print Support), with a PDF
// printer that is always there: it writes the page to a file, for users without a
// printer and for checking what printing produces.
#include <map>

#include "PrinterCatalogue.h"

class QtPrinterCatalogue : public IPrinterCatalogue {
 public:
  QtPrinterCatalogue();
  void refresh() override;
  std::vector<OdString> printerNames() const override;
  std::vector<PrinterMedia> mediaOf(const OdString& printer) const override;
  int defaultMediaIndex(const OdString& printer) const override;
  bool isPdfPrinter(const OdString& printer) const override;

  // The PDF printer's name (from the string table).
  static OdString PdfPrinterName();

 private:
  struct Entry {
    std::vector<PrinterMedia> media;
    int defaultMedia = 0;
    bool read = false;  // papers are asked of the print system on first use
  };
  const Entry* entryOf(const OdString& printer) const;

  std::vector<OdString> m_names;
  mutable std::map<OdString, Entry> m_entries;
};

// Installs a QtPrinterCatalogue as the process's catalogue.
void InstallQtPrinterCatalogue();
