/*
 * The dialog reads the printer's output format, name, page size and orientation into its controls.
 * They are written back only through Apply, which runs on OK; Cancel leaves the printer as it was.
 * The PDF entry is told apart by its empty item data, which both FillPapers and Apply test for.
 */
#include "ZkPrintSetupDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ResStrings.h"

namespace {
// The PDF writer's entry has no system name.
const QString kPdfEntry;
}  // namespace

ZkPrintSetupDlg::ZkPrintSetupDlg(QPrinter* printer, const QStringList& printerNames, QWidget* parent)
    : QDialog(parent), m_printer(printer) {
  setWindowTitle(LoadResString(41855));
  m_printers = new QComboBox(this);
  for (const QString& n : printerNames) m_printers->addItem(n, n);
  m_printers->addItem(LoadResString(41861), kPdfEntry);
  // PDF is selected when the printer already writes PDF or when there are no system printers. With
  // names {A, B}, the PDF entry is index 2.
  const bool pdf = printer->outputFormat() == QPrinter::PdfFormat || printerNames.isEmpty();
  // findData gives -1 when the printer's name is not listed, and that falls back to the first
  // entry.
  int current = pdf ? m_printers->count() - 1 : m_printers->findData(printer->printerName());
  m_printers->setCurrentIndex(current < 0 ? 0 : current);
  m_papers = new QComboBox(this);
  auto* printerLabel = new QLabel(LoadResString(41856), this);
  printerLabel->setBuddy(m_printers);
  auto* paperLabel = new QLabel(LoadResString(41857), this);
  paperLabel->setBuddy(m_papers);
  auto* form = new QFormLayout;
  form->addRow(printerLabel, m_printers);
  form->addRow(paperLabel, m_papers);

  auto* orientation = new QGroupBox(LoadResString(41858), this);
  m_portrait = new QRadioButton(LoadResString(41859), orientation);
  m_landscape = new QRadioButton(LoadResString(41860), orientation);
  auto* ol = new QHBoxLayout(orientation);
  ol->addWidget(m_portrait);
  ol->addWidget(m_landscape);
  (printer->pageLayout().orientation() == QPageLayout::Landscape ? m_landscape : m_portrait)->setChecked(true);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    Apply();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(orientation);
  layout->addWidget(buttons);
  // Connected after the printer is selected, so the first paper list comes from the explicit
  // FillPapers call below.
  connect(m_printers, &QComboBox::currentIndexChanged, this, [this] { FillPapers(); });
  FillPapers();
}

void ZkPrintSetupDlg::FillPapers() {
  const QString name = m_printers->currentData().toString();
  QList<QPageSize> sizes;
  // The PDF entry, or a printer that reports no sizes, gets the fixed list of common sizes.
  if (!name.isEmpty()) sizes = QPrinterInfo::printerInfo(name).supportedPageSizes();
  if (sizes.isEmpty())
    for (auto id : {QPageSize::A4, QPageSize::A3, QPageSize::A2, QPageSize::A1, QPageSize::A0, QPageSize::A5,
                    QPageSize::B4, QPageSize::B5, QPageSize::Letter, QPageSize::Legal, QPageSize::Tabloid})
      sizes << QPageSize(id);
  const QPageSize now = m_printer->pageLayout().pageSize();
  m_papers->clear();
  int current = 0;
  for (const QPageSize& s : sizes) {
    // Remembers the index the matching size is about to take; with no match, the first size stays
    // selected.
    if (s.isEquivalentTo(now)) current = m_papers->count();
    m_papers->addItem(s.name(), QVariant::fromValue(s));
  }
  if (m_papers->count()) m_papers->setCurrentIndex(current);
}

void ZkPrintSetupDlg::Apply() {
  const QString name = m_printers->currentData().toString();
  if (name.isEmpty()) {
    m_printer->setOutputFormat(QPrinter::PdfFormat);
  } else {
    m_printer->setOutputFormat(QPrinter::NativeFormat);
    m_printer->setPrinterName(name);
  }
  // The page size comes back from the QPageSize stored in the item's data.
  if (m_papers->currentIndex() >= 0) m_printer->setPageSize(m_papers->currentData().value<QPageSize>());
  // The orientation is set after the page size, from the radio button.
  m_printer->setPageOrientation(m_landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
}
