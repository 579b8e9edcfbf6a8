#pragma once
// Printing a drawing's current layout onto a printer's painter: the printer and paper
// the layout names, the page geometry of its plot settings, plot styles from its table,
// and the picture drawn either by the 2D device straight onto the painter or by a
// bitmap device read back in bands of 1000 x 1000 printer pixels.
#include <QString>
#include <functional>

#include "OdGiContextForDbDatabase.h"
#include "OdGsLayoutHelper.h"
#include "PlotStyleSetup.h"
#include "PrintPagePlan.h"

class QPainter;
class QPrinter;

// The view a plot area is taken from (a named view, viewport record, viewport or, for a
// sheet never shown, the print view itself), with the extents of what shownBy draws of it.
void readPrintViewSource(const OdRxObject* source, const OdGsView* shownBy, PrintViewSource& src);

class CDwgPrinter {
 public:
  enum class Result {
    kPrinted,
    kNoDevice,        // the layout names no printer ("None")
    kUnknownPrinter,  // the printer it names is not there
    kNothingToPlot,   // a plot area of no size or a scale that is no number
    kNoGs,            // no print device could be made
    kKitError,        // the kit failed inside the page: the job ends
  };

  // ctx: the drawing context of the database (the drawing view, or a tool's own); not owned.
  explicit CDwgPrinter(OdGiContextForDbDatabase* ctx);
  ~CDwgPrinter();

  // Whether pages go through a bitmap device in bands (the option "Print/Preview via bitmap device").
  void SetViaBitmap(bool on) { m_viaBitmap = on; }
  // The screen's view into the layout's viewport record (opened for write), so that the
  // displayed area prints as shown; a view seen from the record's side keeps its target.
  static void CopyViewIntoRecord(OdDbObject* record, const OdGsView& view);
  // World to the frame a plot window picked on that view is stored in: the frame the record
  // will print it in once it has taken the view.
  static OdGeMatrix3d PlotWindowFrame(const OdDbObject* record, const OdGsView& view);
  // Run before each page (the view copies its camera into the viewport record).
  void SetBeforePage(std::function<void()> f) { m_beforePage = std::move(f); }
  // The plot-style set-up of the context; by default the printer's own loader.
  void SetPlotStyleSetup(std::function<void()> f) { m_setupPlotStyles = std::move(f); }

  // The layout's paper as the printer's custom page size, turned with the plot.
  static void ApplyLayoutPaper(const OdDbPlotSettings& layout, QPrinter& printer);
  // Preparing: the printer the layout names, found in the printer catalogue (a print queue,
  // or a printer that writes PDF), with the layout's paper. kNoDevice and kUnknownPrinter
  // come with the message to show.
  Result PreparePrinter(QPrinter& printer, QString* message = nullptr);

  // One page on the printer's painter. preview: the page goes to a print preview, which
  // always takes the 2D device's lines (a bitmap would be scaled with the preview).
  Result PrintPage(QPrinter& printer, QPainter& painter, bool preview, QString* message = nullptr);
  // The end of the job: the print device goes.
  void EndPrinting() { m_printDevice.release(); }

  // The plan of the last page printed (for checks and tools).
  const PrintPagePlan& LastPlan() const { return m_plan; }
  OdGsLayoutHelper* PrintDevice() const { return m_printDevice.get(); }

  // The kit's own description of the error that ended the last page (kKitError).
  const QString& LastKitError() const { return m_kitError; }
  // The text of a result (string table); empty for kPrinted.
  static QString MessageFor(Result r, const QString& deviceName = QString());

 private:
  bool MakePrintDevice(bool bitmap);
  Result RenderPage(QPrinter& printer, QPainter& painter, bool preview);
  void PrintInBands(const PrintRect& r, QPainter& painter);

  OdGiContextForDbDatabase* m_ctx;
  OdGsLayoutHelperPtr m_printDevice;
  bool m_viaBitmap = true;
  bool m_bitmapDevice = false;
  std::function<void()> m_beforePage;
  std::function<void()> m_setupPlotStyles;
  CPlotStyleLoader m_plotStyles;
  PrintPagePlan m_plan;
  QString m_kitError;
};
