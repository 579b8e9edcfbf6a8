// Hostile page geometry: doubles and ints from the input fill the printer, the layout's
// plot settings and the source view; planning must refuse or give rectangles it can
// cut into a bounded number of bands, without undefined arithmetic.
#include <cstdint>
#include <cstring>

#include "PrintBandPlan.h"
#include "PrintPagePlan.h"

namespace {
struct Reader {
  const std::uint8_t* p;
  std::size_t n;
  double d() {
    double v = 0;
    if (n >= 8) {
      std::memcpy(&v, p, 8);
      p += 8, n -= 8;
    }
    return v;
  }
  int i() {
    int v = 0;
    if (n >= 1) v = int(std::int8_t(*p)), ++p, --n;
    return v;
  }
  long l() {  // page sizes a printer could report
    std::int32_t v = 0;
    if (n >= 4) {
      std::memcpy(&v, p, 4);
      p += 4, n -= 4;
    }
    return long(v & 0xFFFFF);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader r{data, size};
  PrinterMetrics pm;
  pm.PW = r.l(), pm.PH = r.l(), pm.OX = r.l() & 0xFFF, pm.OY = r.l() & 0xFFF;
  pm.HR = pm.PW - pm.OX, pm.VR = pm.PH - pm.OY;
  pm.DX = r.d(), pm.DY = r.d();
  PrintMargins m{r.d(), r.d(), r.d(), r.d()};
  const bool preview = r.i() & 1;
  const PrintRotation rot = printRotation(preview, r.i(), r.i() & 1, m, r.d(), r.d());
  const PrintableArea pa = printableArea(pm, rot.margins);
  std::optional<PrintRect> clip;
  if (r.i() & 1) clip = PrintRect{r.l(), r.l(), r.l(), r.l()};
  const PrintPageRect page = printPageRect(pm, pa, clip);
  PrintPlotSettings ps;
  ps.plotType = r.i();
  ps.paperUnits = r.i();
  ps.fit = r.i() & 1;
  ps.centred = r.i() & 1;
  ps.scale = r.d();
  ps.ix = r.d(), ps.iy = r.d();
  ps.limitsMin = {r.d(), r.d()}, ps.limitsMax = {r.d(), r.d()};
  ps.windowMin = {r.d(), r.d()}, ps.windowMax = {r.d(), r.d()};
  PrintViewSource src;
  src.P0 = {r.d(), r.d(), r.d()};
  src.target = {r.d(), r.d(), r.d()};
  src.direction = {r.d(), r.d(), r.d()};
  src.fieldWidth = r.d(), src.fieldHeight = r.d();
  src.extentsValid = r.i() & 1;
  src.eyeExtents = OdGeBoundBlock3d(OdGePoint3d(r.d(), r.d(), r.d()), OdGePoint3d(r.d(), r.d(), r.d()));
  PrintPagePlan plan;
  (void)printPaperRequest(r.d(), r.d(), r.i());
  if (planPrintPage(pm, rot, pa, page, ps, src, plan) != PrintPlanError::kNone) return 0;
  const PrintBandPlan bands = planPrintBands(plan.band);
  if (bands.bands.size() > 1000u * 1000u) __builtin_trap();  // bounded by the side limit
  return 0;
}
