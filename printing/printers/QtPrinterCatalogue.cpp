/*
 * Lists the print system's printer names plus one PDF printer, and describes each printer's papers
 * in millimetres with their unprintable margins. refresh() rebuilds the name list and creates one
 * unread entry per printer. entryOf() fills a printer's papers and default index the first time
 * they are asked for and caches them in the mutable map, so the const queries mediaOf and
 * defaultMediaIndex can change cached state. The PDF printer's papers are the standard sheets, set
 * during refresh.
 */
#include "QtPrinterCatalogue.h"

#include <QPageLayout>
#include <algorithm>
#include <QPrinter>
#include <QPrinterInfo>

#include "ResStrings.h"

namespace {
QString toQString(const OdString& s) { return QString::fromUtf16(s.c_str(), qsizetype(s.length())); }
OdString toOdString(const QString& s) { return OdString(s.toStdU16String()); }

PrinterMedia mediaOfPage(const QPageSize& size, const QMarginsF& margins) {
  PrinterMedia m;
  m.canonicalName = toOdString(size.key());
  m.displayName = toOdString(size.name());
  const QSizeF mm = size.size(QPageSize::Millimeter);
  m.widthMm = mm.width();
  m.heightMm = mm.height();
  m.leftMm = margins.left();
  m.topMm = margins.top();
  m.rightMm = margins.right();
  m.bottomMm = margins.bottom();
  // Paper sizes defined in inches give 0 and all other definition units give 1.
  m.defaultUnits = size.definitionUnits() == QPageSize::Inch ? 0 : 1;
  return m;
}
}  // namespace

QtPrinterCatalogue::QtPrinterCatalogue() { refresh(); }

OdString QtPrinterCatalogue::PdfPrinterName() { return LoadResOdString(41800); }

void QtPrinterCatalogue::refresh() {
  m_names.clear();
  m_entries.clear();
  const OdString pdf = PdfPrinterName();
  for (const QString& name : QPrinterInfo::availablePrinterNames()) {
    const OdString n = toOdString(name);
    // A print-system printer with the PDF printer's name is skipped, so that name appears only
    // once, as the last entry.
    if (n == pdf) continue;  // the PDF printer's name is ours
    m_names.push_back(n);
    // Creates a default entry, unread, with no papers.
    m_entries[n];
  }
  m_names.push_back(pdf);
  Entry& e = m_entries[pdf];
  e.media = StandardSheets();
  e.read = true;
}

std::vector<OdString> QtPrinterCatalogue::printerNames() const { return m_names; }

const QtPrinterCatalogue::Entry* QtPrinterCatalogue::entryOf(const OdString& printer) const {
  auto it = m_entries.find(printer);
  if (it == m_entries.end()) return nullptr;
  Entry& e = it->second;
  // read is set before asking, so a printer the print system no longer knows is not asked again
  // and keeps no papers and default index 0.
  if (!e.read) {
    e.read = true;
    const QPrinterInfo info = QPrinterInfo::printerInfo(toQString(printer));
    if (!info.isNull()) {
      QPrinter printer(info, QPrinter::HighResolution);
      const QPageSize defaultSize = info.defaultPageSize();
      for (const QPageSize& size : info.supportedPageSizes()) {
        if (!size.isValid()) continue;
        // The unprintable edge is the driver's, for each paper.
        printer.setPageSize(size);
        QPageLayout layout = printer.pageLayout();
        layout.setUnits(QPageLayout::Millimeter);
        // The default index is the position the paper is about to take. Example: if the third
        // valid size matches the default, defaultMedia becomes 2.
        if (size.isEquivalentTo(defaultSize)) e.defaultMedia = int(e.media.size());
        PrinterMedia m = mediaOfPage(size, layout.minimumMargins());
        // A standard sheet takes the name drawings give it, once per printer.
        const OdString standard = StandardSheetName(m.widthMm, m.heightMm);
        const bool taken = std::any_of(e.media.begin(), e.media.end(),
                                       [&](const PrinterMedia& o) { return o.canonicalName == standard; });
        // When two papers match the same standard sheet, only the first is renamed and the second
        // keeps its own key.
        if (!standard.isEmpty() && !taken) m.canonicalName = standard;
        e.media.push_back(m);
      }
    }
  }
  return &e;
}

std::vector<PrinterMedia> QtPrinterCatalogue::mediaOf(const OdString& printer) const {
  const Entry* e = entryOf(printer);
  // An unknown printer gives no papers and default index 0.
  return e ? e->media : std::vector<PrinterMedia>();
}

int QtPrinterCatalogue::defaultMediaIndex(const OdString& printer) const {
  const Entry* e = entryOf(printer);
  return e ? e->defaultMedia : 0;
}

bool QtPrinterCatalogue::isPdfPrinter(const OdString& printer) const { return printer == PdfPrinterName(); }

void InstallQtPrinterCatalogue() { SetPrinterCatalogue(std::make_shared<QtPrinterCatalogue>()); }
