#include "DwgPrinter.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <cstring>
#include <vector>

#include "DeviceSnapshot.h"
#include "OdAbstractViewPE.h"
#include "OdDbLayout.h"
#include "OdGiPalette.h"
#include "OdGsQtDevice.h"
#include "OdModules.h"
#include "PrintBandPlan.h"
#include "PrinterCatalogue.h"
#include "ResStrings.h"

namespace {
// Plot generation stays on for the page only, however the page ends.
class PlotGenerationScope {
 public:
  explicit PlotGenerationScope(OdGiContextForDbDatabase* ctx) : m_ctx(ctx) { m_ctx->setPlotGeneration(true); }
  ~PlotGenerationScope() { m_ctx->setPlotGeneration(false); }

 private:
  OdGiContextForDbDatabase* m_ctx;
};

OdSmartPtr<OdDbLayout> layoutOf(OdDbDatabase* db, const OdDbObjectId& id) {
  return OdSmartPtr<OdDbLayout>::cast(id.openObjectOrThrow(OdDb::kForRead));
}

OdSmartPtr<OdDbLayout> currentLayout(OdDbDatabase* db) {
  auto btr = OdSmartPtr<OdDbBlockTableRecord>::cast(db->queryActiveSpaceBlockId().openObjectOrThrow());
  return layoutOf(db, btr->queryLayoutId());
}

QString toQ(const OdString& s) { return QString::fromStdU16String(std::u16string(s.c_str())); }

PrinterMetrics metricsOf(QPrinter& printer) {
  PrinterMetrics m;
  const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
  const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
  m.PW = paper.width();
  m.PH = paper.height();
  m.OX = page.left() - paper.left();
  m.OY = page.top() - paper.top();
  m.HR = page.width();
  m.VR = page.height();
  m.DX = m.DY = printer.resolution();
  return m;
}

}  // namespace

void readPrintViewSource(const OdRxObject* source, const OdGsView* shownBy, PrintViewSource& src) {
  const OdAbstractViewParams vp = OdAbstractViewPE::readViewParameters(source);
  src.direction = vp.direction;
  src.up = vp.upVector;
  src.fieldWidth = vp.fieldWidth;
  src.fieldHeight = vp.fieldHeight;
  src.perspective = vp.perspective;
  // The stored view's own frame: its origin is the stored target, turned with the twist. The
  // view's centre and a plot window are measured in it, so the centre is not the target.
  if (const auto* v = dynamic_cast<const OdGsView*>(source)) {
    src.eyeToWorld = v->queryEyeToWorldMatrix();
    src.worldToEye = v->queryViewingMatrix();
  } else {
    OdGsView frame;
    odgsSetViewFromData(frame, vp.target, vp.direction, OdGePoint2d(0, 0), vp.fieldHeight, vp.fieldWidth, vp.twist,
                        vp.perspective, vp.lensLength);
    src.eyeToWorld = frame.queryEyeToWorldMatrix();
    src.worldToEye = frame.queryViewingMatrix();
  }
  src.target = vp.target;
  src.centre = src.eyeToWorld * OdGePoint3d(vp.centre.x, vp.centre.y, 0);
  // The extents come in the frame of the view that draws the source, which a screen or an
  // earlier page may have moved: through the world into the stored frame.
  src.extentsValid = false;
  OdGeBoundBlock3d box;
  if (shownBy && OdAbstractViewPE::computeViewExtents(shownBy, box)) {
    box.transformBy(shownBy->queryEyeToWorldMatrix());
    box.transformBy(src.worldToEye);
    src.eyeExtents = box;
    src.extentsValid = true;
  }
}

namespace {
// The frame a viewport record takes the screen's view in: its own target and twist when the
// view looks from the same side and is turned the same (the view then moves its centre),
// else the view's own camera. Null matrix pointer: the view's.
bool keepsRecordFrame(const OdAbstractViewParams& record, const OdGsView& view, double twist) {
  const OdGeVector3d d = view.queryPosition() - view.queryTarget();
  return !d.isZeroLength() && record.direction.normal().isEqualTo(d.normal(), 1e-9) && std::fabs(record.twist - twist) <= 1e-9;
}

OdGsView frameOf(const OdAbstractViewParams& p, double height, double width) {
  OdGsView frame;
  odgsSetViewFromData(frame, p.target, p.direction, OdGePoint2d(0, 0), height, width, p.twist, p.perspective,
                      p.lensLength);
  return frame;
}
}  // namespace

void CDwgPrinter::CopyViewIntoRecord(OdDbObject* record, const OdGsView& view) {
  if (!record) return;
  const OdAbstractViewParams before = OdAbstractViewPE::readViewParameters(record);
  OdAbstractViewPE::copyViewParameters(record, &view);
  const OdAbstractViewParams after = OdAbstractViewPE::readViewParameters(record);
  // Seen from the same side and turned the same, the record keeps its target and the view
  // moves its centre: a plot window stored in the record's frame stays where it was picked.
  if (!keepsRecordFrame(before, view, after.twist)) return;
  const OdGePoint3d c = frameOf(before, after.fieldHeight, after.fieldWidth).queryViewingMatrix() * after.target;
  if (!c.isFinite()) return;
  if (auto* vp = dynamic_cast<OdDbViewport*>(record)) {
    vp->changeViewTarget(before.target);
    vp->changeViewCenter(OdGePoint2d(c.x, c.y));
  } else if (auto* r = dynamic_cast<OdDbViewportTableRecord*>(record)) {
    r->changeTarget(before.target);
    r->changeCenterPoint(OdGePoint2d(c.x, c.y));
  }
}

OdGeMatrix3d CDwgPrinter::PlotWindowFrame(const OdDbObject* record, const OdGsView& view) {
  if (record) {
    const OdAbstractViewParams p = OdAbstractViewPE::readViewParameters(record);
    // The twist the record would take from the view, as copying works it out.
    const OdGeVector3d n = (view.queryPosition() - view.queryTarget()).normal();
    const OdGeVector3d x = odArbitraryXAxis(n), y = n.crossProduct(x).normal();
    const double twist = -std::atan2(view.queryUpVector().dotProduct(-x), view.queryUpVector().dotProduct(y));
    if (keepsRecordFrame(p, view, twist)) return frameOf(p, p.fieldHeight, p.fieldWidth).queryViewingMatrix();
  }
  return view.queryViewingMatrix();
}

CDwgPrinter::CDwgPrinter(OdGiContextForDbDatabase* ctx) : m_ctx(ctx) {
  m_setupPlotStyles = [this] { m_plotStyles.Setup(*m_ctx); };
}

CDwgPrinter::~CDwgPrinter() = default;

QString CDwgPrinter::MessageFor(Result r, const QString& deviceName) {
  switch (r) {
    case Result::kPrinted: return {};
    case Result::kNoDevice: return LoadResString(41851);
    case Result::kUnknownPrinter: return deviceName + LoadResString(41852);
    case Result::kNothingToPlot: return LoadResString(41850);
    case Result::kNoGs: return LoadResString(41853);
    case Result::kKitError: return LoadResString(41854);
  }
  return {};
}

void CDwgPrinter::ApplyLayoutPaper(const OdDbPlotSettings& layout, QPrinter& printer) {
  double w = 0, h = 0;
  layout.queryPaperSize(w, h);
  PrintPaperRequest req = printPaperRequest(w, h, layout.queryRotation());
  if (req.lengthTenths <= 0 || req.widthTenths <= 0) return;  // no usable paper: the printer keeps its own
  // The page size is given portrait; the orientation turns it.
  QPageSize size(QSizeF(req.widthTenths / 10.0, req.lengthTenths / 10.0), QPageSize::Millimeter, QString(),
                 QPageSize::ExactMatch);
  QPageLayout pl(size, req.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                 QPageLayout::Millimeter);
  // A PDF has no unprintable edge; a real printer keeps the margins its driver needs.
  if (printer.outputFormat() != QPrinter::PdfFormat) pl.setMargins(printer.pageLayout().margins(QPageLayout::Millimeter));
  pl.setMinimumMargins(QMarginsF(0, 0, 0, 0));
  printer.setPageLayout(pl);
}

CDwgPrinter::Result CDwgPrinter::PreparePrinter(QPrinter& printer, QString* message) {
  OdDbDatabase* db = m_ctx ? m_ctx->queryDatabase() : nullptr;
  if (!db) return Result::kNoDevice;
  auto layout = currentLayout(db);
  const QString name = toQ(layout->queryDeviceName());
  Result r = Result::kPrinted;
  IPrinterCatalogue& catalogue = PrinterCatalogue();
  if (name.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0) {
    r = Result::kNoDevice;
  } else if (!catalogue.hasPrinter(layout->queryDeviceName())) {
    r = Result::kUnknownPrinter;
  } else if (catalogue.isPdfPrinter(layout->queryDeviceName())) {
    printer.setOutputFormat(QPrinter::PdfFormat);
  } else {
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
  }
  if (r != Result::kPrinted) {
    if (message) *message = MessageFor(r, name);
    return r;
  }
  ApplyLayoutPaper(*layout, printer);
  return r;
}

bool CDwgPrinter::MakePrintDevice(bool bitmap) {
  if (m_printDevice) {
    m_bitmapDevice = m_printDevice->propertyDictionary()->containsKey(OdString("RasterImage"));
    if (m_bitmapDevice == bitmap) return true;
    m_printDevice.release();  // a preview's device, and now the page goes to the printer
  }
  OdGsDevicePtr device;
  m_bitmapDevice = false;
  auto gs = OdSmartPtr<OdGsModule>::tryCast(odrxDynamicLinker().loadModuleByName(OdString("WinGDI.gs"), false));
  if (gs && bitmap) {
    device = gs->createBitmapDevice();
    m_bitmapDevice = bool(device);
  }
  if (gs && !device) {
    device = gs->createScreenDevice();
    // Straight onto the printer's painter, as lines: no picture of the page in between.
    OdRxDictionaryPtr props = device ? device->propertyDictionary() : OdRxDictionaryPtr();
    if (props && props->containsKey(OdString("DoubleBufferEnabled")))
      props->storeAt(OdString("DoubleBufferEnabled"), OdRxObjectPtr(new OdRxVariantValue(false)));
  }
  if (!device) return false;
  m_ctx->enableGsModel(true);
  m_printDevice = OdGsLayoutHelper::createForActiveLayout(device, m_ctx);
  if (m_setupPlotStyles) m_setupPlotStyles();
  // White paper: the palette for light backgrounds draws colour 7 dark.
  const ODCOLORREF white = ODRGB(255, 255, 255);
  std::vector<ODCOLORREF> pal(paletteForBackground(white), paletteForBackground(white) + 256);
  pal[0] = white;
  m_printDevice->changePalette(pal.data(), 256);
  m_printDevice->changeBackgroundColor(white);
  m_ctx->setPaletteBackground(white);
  return true;
}

CDwgPrinter::Result CDwgPrinter::PrintPage(QPrinter& printer, QPainter& painter, bool preview, QString* message) {
  if (!m_ctx || !m_ctx->queryDatabase()) return Result::kNoGs;
  Result r;
  m_kitError.clear();
  try {
    if (m_beforePage) m_beforePage();
    PlotGenerationScope plotting(m_ctx);
    // A preview is drawn smaller and larger as the user zooms it: it takes the picture as
    // lines, not as the bitmap of the printer's pixels.
    if (!MakePrintDevice(m_viaBitmap && !preview)) r = Result::kNoGs;
    else r = RenderPage(printer, painter, preview);
  } catch (const OdError& e) {
    // The page and the job end here; the next job starts with a new device.
    m_kitError = QString::fromUtf8(e.what());
    m_printDevice.release();
    r = Result::kKitError;
  }
  if (message) *message = MessageFor(r);
  return r;
}

CDwgPrinter::Result CDwgPrinter::RenderPage(QPrinter& printer, QPainter& painter, bool preview) {
  OdDbDatabase* db = m_ctx->queryDatabase();
  const PrinterMetrics pm = metricsOf(printer);
  auto* model = dynamic_cast<OdGsModelLayoutHelper*>(m_printDevice.get());
  auto* paper = dynamic_cast<OdGsPaperLayoutHelper*>(m_printDevice.get());
  auto layout = layoutOf(db, m_printDevice->queryLayoutId());

  PrintPlotSettings ps;
  ps.plotType = layout->queryPlotType();
  ps.paperUnits = layout->queryPaperUnits();
  ps.fit = layout->testUseStandardScale() && layout->queryStandardScaleType() == 0;
  ps.centred = layout->testCentered();
  if (layout->testUseStandardScale()) {
    ps.scale = layout->queryStandardScaleValue();
  } else {
    double num = 0, den = 0;
    layout->queryCustomScale(num, den);
    ps.scale = den != 0 ? num / den : std::numeric_limits<double>::quiet_NaN();
  }
  const OdGePoint2d image = layout->queryPaperImageOrigin();
  ps.ix = image.x;
  ps.iy = image.y;
  ps.limitsMin = db->queryLimitsMin();
  ps.limitsMax = db->queryLimitsMax();
  layout->queryPlotWindow(ps.windowMin.x, ps.windowMin.y, ps.windowMax.x, ps.windowMax.y);

  OdGsViewPtr view = model ? model->queryActiveView() : paper ? paper->queryOverallView() : OdGsViewPtr();
  if (!view) throw OdError(eNullPtr, "the print device has no view");
  // Plotting with plot styles prints their lineweights, as page setup shows ("打印对象线宽" ticked).
  if ((layout->testPrintLineweights() || layout->testShowPlotStyles() || layout->testPlotPlotStyles()) && model)
    view->changeLineweightScale(printLineweightScale(pm));

  // A preview is never turned half round. Qt hands a landscape page already turned to be
  // read the long side across, as a printer that turns landscape pages the other way would:
  // a plot turned a quarter (1) then reads upright, one turned three quarters (3) upside down.
  double ox = 0, oy = 0;
  layout->queryPlotOrigin(ox, oy);
  const PrintMargins margins{layout->queryLeftMargin(), layout->queryRightMargin(), layout->queryTopMargin(),
                             layout->queryBottomMargin()};
  const PrintRotation rot = printRotation(preview, layout->queryRotation(), true, margins, ox, oy);
  const PrintableArea pa = printableArea(pm, rot.margins);
  const PrintPageRect page = printPageRect(pm, pa, std::nullopt);

  // The view the area is taken from.
  OdDbObjectId sourceId;
  if (ps.plotType == 3) {
    auto views = OdSmartPtr<OdDbSymbolTable>::cast(db->queryViewTableId().openObjectOrThrow());
    sourceId = views->queryRecordId(layout->queryPlotViewName());
  } else if (model) {
    auto vports = OdSmartPtr<OdDbViewportTable>::cast(db->queryViewportTableId().openObjectOrThrow());
    sourceId = vports->queryActiveRecordId();
  } else {
    sourceId = layout->queryFirstViewportId();
  }
  // A layout never shown has no viewport yet: its sheet is the view the device placed.
  const bool noViewport = ps.plotType != 3 && paper && sourceId.isNull();
  OdRxObjectPtr source = noViewport ? OdRxObjectPtr(view.get()) : OdRxObjectPtr(sourceId.openObjectOrThrow());
  PrintViewSource src;
  if (const auto* rec = dynamic_cast<const OdDbAbstractViewTableRecord*>(source.get())) src.P0 = rec->queryPoint3d();
  else if (const auto* vp = dynamic_cast<const OdDbViewport*>(source.get())) src.P0 = vp->queryPoint3d();
  else src.P0 = view->queryTarget();
  readPrintViewSource(source.get(), noViewport ? view.get() : OdDbAbstractViewportData::queryGsView(sourceId).get(), src);

  if (planPrintPage(pm, rot, pa, page, ps, src, m_plan) != PrintPlanError::kNone) return Result::kNothingToPlot;

  const PrintCamera& cam = m_plan.camera;
  view->placeCamera(cam.position, cam.target, cam.up, cam.width, cam.height,
                    cam.perspective ? OdGsView::kPerspective : OdGsView::kParallel);
  view->changeViewport(OdGePoint2d(0, 0), OdGePoint2d(1, 1));
  const PrintRect& c = m_plan.clip;
  painter.save();
  painter.setClipRect(QRect(QPoint(int(c.left), int(c.top)), QPoint(int(c.right) - 1, int(c.bottom) - 1)));
  const OdGsDCRect out(m_plan.outLeft, m_plan.outRight, m_plan.outBottom, m_plan.outTop);
  if (!m_bitmapDevice) {
    m_printDevice->resizeOutput(out);
    OdRxDictionaryPtr props = m_printDevice->propertyDictionary();
    if (props->containsKey(OdString("WindowHDC")))
      props->storeAt(OdString("WindowHDC"), OdRxObjectPtr(new OdRxVariantValue(static_cast<void*>(&painter))));
    m_printDevice->redrawViews();
    if (props->containsKey(OdString("WindowHDC")))
      props->storeAt(OdString("WindowHDC"), OdRxObjectPtr(new OdRxVariantValue(static_cast<void*>(nullptr))));
  } else {
    PrintInBands(m_plan.band, painter);
  }
  painter.restore();
  return Result::kPrinted;
}

void CDwgPrinter::PrintInBands(const PrintRect& r, QPainter& painter) {
  const PrintBandPlan plan = planPrintBands(r);
  if (plan.bands.empty()) return;
  const OdGsDCRect output(OdGsDCPoint{plan.xStart, plan.yStart}, OdGsDCPoint{plan.xEnd, plan.yEnd});
  DeviceSnapshot snapshot(m_printDevice, output);
  m_printDevice->resizeOutput(output);
  const int B = PrintBandPlan::kBand;
  // One 24-bit bitmap for every band: 1000 + 2 |ovX| pixels wide, 1000 rows.
  QImage bitmap(plan.bitmapWidth, B, QImage::Format_RGB888);
  if (bitmap.isNull()) return;
  // Bands go to PDF and PostScript losslessly: JPEG would smear every line's edge on paper.
  painter.setRenderHint(QPainter::LosslessImageRendering, true);
  const std::size_t stride = std::size_t(((plan.bitmapWidth * 3) + 3) & ~3);
  std::vector<std::uint8_t> rows(stride * std::size_t(B));
  for (const PrintBand& b : plan.bands) {
    OdGiRasterImagePtr img = snapshot.captureRasterImage(OdGsDCRect(OdGsDCPoint{b.x1, b.y1}, OdGsDCPoint{b.x2, b.y2}));
    if (!img || img->pixelWidth() != plan.bitmapWidth) continue;
    // The band's own rows: past the overlap at the bottom of the capture, not from its first line.
    std::fill(rows.begin(), rows.end(), 0xFF);
    img->copyScanLines(rows.data(), plan.firstLine(), B);
    for (int y = 0; y < B; ++y) {
      const std::uint8_t* src = rows.data() + std::size_t(B - 1 - y) * stride;  // bottom-up
      std::uint8_t* dst = bitmap.scanLine(y);
      for (int x = 0; x < plan.bitmapWidth; ++x) {
        dst[3 * x] = src[3 * x + 2];
        dst[3 * x + 1] = src[3 * x + 1];
        dst[3 * x + 2] = src[3 * x];
      }
    }
    painter.drawImage(QPoint(int(b.placeX), int(b.placeY)), bitmap, QRect(plan.firstColumn(), 0, B, B));
  }
}
