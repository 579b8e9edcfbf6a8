// The drawing view's print overrides: print, print without the dialog, print preview.
#include <QFile>
#include <QFileDialog>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "ChildFrame.h"
#include "DwgPrinter.h"
#include "DwgViewer.h"
#include "ProfileValues.h"
#include "ResStrings.h"
#include "ZkApplication.h"
#include "ZkMessageBox.h"

namespace {
bool printViaBitmap() {
  ZkApplication* app = ZkGetApp();
  return app ? ZkProfileValues::ReadPrintViaBitmapDevice(app->Profile()) : true;
}
}  // namespace

bool CDwgViewer::OnPreparePrinting(QPrinter& printer) {
  if (!queryDatabase()) return false;
  if (!m_pPrinter) {
    m_pPrinter = std::make_unique<CDwgPrinter>(this);
    m_pPrinter->SetPlotStyleSetup([this] { SetupPlotStyles(); });
    // The viewport record takes the camera the screen shows, so the print shows it too.
    m_pPrinter->SetBeforePage([this] {
      OdDbDatabase* db = queryDatabase();
      OdGsView* v = m_pDevice && m_pDevice->countViews() > 0 ? m_pDevice->viewAtIndex(0).get() : nullptr;
      if (!db || !v) return;
      OdDbObjectPtr vp = db->queryActiveViewportId().openObject(OdDb::kForWrite);
      if (vp) CDwgPrinter::CopyViewIntoRecord(vp.get(), *v);
    });
  }
  m_bPrintMessageShown = false;
  QString message;
  CDwgPrinter::Result r = CDwgPrinter::Result::kKitError;
  try {
    r = m_pPrinter->PreparePrinter(printer, &message);
  } catch (const OdError&) {
    message = CDwgPrinter::MessageFor(r);
  }
  if (r != CDwgPrinter::Result::kPrinted) {
    ZkMessageBox(message, MB_OK);
    return false;
  }
  m_pPrinter->SetViaBitmap(printViaBitmap());
  return true;
}

bool CDwgViewer::OnPrint(QPrinter& printer, QPainter& painter, bool preview) {
  if (!m_pPrinter) return false;
  QString message;
  CDwgPrinter::Result r = m_pPrinter->PrintPage(printer, painter, preview, &message);
  if (r == CDwgPrinter::Result::kPrinted) return true;
  // The page stays empty; the reason is told once a job (a preview repaints its pages).
  if (!m_bPrintMessageShown) {
    m_bPrintMessageShown = true;
    ZkMessageBox(message, MB_OK | MB_ICONWARNING);
  }
  // Nothing to plot: the job ends without a sheet; a kit error ends it too.
  return r != CDwgPrinter::Result::kKitError && r != CDwgPrinter::Result::kNothingToPlot;
}

void CDwgViewer::OnEndPrinting() {
  if (m_pPrinter) m_pPrinter->EndPrinting();
  // The screen goes back to its own plot styles.
  SetupPlotStyles();
}

void CDwgViewer::OnFilePrint(bool withDialog) {
  ZkApplication* app = ZkGetApp();
  if (!app) return;
  QPrinter& printer = *app->GetPrinter();
  if (!OnPreparePrinting(printer)) return;
  if (withDialog) {
    QPrintDialog dlg(&printer, this);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dlg.exec() != QDialog::Accepted) {
      OnEndPrinting();
      return;
    }
  }
  if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
    // A printer that writes PDF needs the file to write.
    QString path = QFileDialog::getSaveFileName(this, LoadResString(266), printer.outputFileName(),
                                                QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) {
      OnEndPrinting();
      return;
    }
    printer.setOutputFileName(path);
  }
  QPainter painter;
  if (painter.begin(&printer)) {
    if (!OnPrint(printer, painter, false)) {
      printer.abort();
      painter.end();
      // A PDF "printer" leaves no half-written file behind.
      if (printer.outputFormat() == QPrinter::PdfFormat) QFile::remove(printer.outputFileName());
    } else {
      painter.end();
    }
  }
  OnEndPrinting();
}

void CDwgViewer::OnFilePrintPreview() {
  ZkApplication* app = ZkGetApp();
  if (!app) return;
  QPrinter& printer = *app->GetPrinter();
  if (!OnPreparePrinting(printer)) return;
  auto* frame = qobject_cast<CChildFrame*>(GetParentFrame());
  QPrintPreviewDialog dlg(&printer, this);
  dlg.setWindowTitle(LoadResString(41863));
  // The preview's own print button sends its pages to the printer through the same signal.
  connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
    QPainter painter(p);
    const bool preview = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Picture;
    OnPrint(*p, painter, preview);
  });
  if (QWidget* main = window()) dlg.resize(main->size() * 0.85);
  if (frame) frame->SetPrintPreview(true);
  dlg.exec();
  if (frame) frame->SetPrintPreview(false);
  OnEndPrinting();
}
