// Underlays: a page of a PDF file drawn inside its clip boundary; where the page cannot be
// drawn (a file that is missing, a DWF or DGN underlay) its frame and the file's name.
#include <atomic>

#include "OdDbUnderlay.h"
#include "OdGiFileSearch.h"
#include "OdGiPdfPages.h"
#include "OdGiVectorizerImpl.h"

namespace {
std::atomic<OdGiPdfPageSizer> g_pdfPageSizer{nullptr};

// A PDF definition's item name is its page number, from 1.
int pdfPageIndex(const OdString& item) {
  int page = 0;
  for (char16_t c : item.str()) {
    if (c < u'0' || c > u'9' || page > 100000) return 0;
    page = page * 10 + (c - u'0');
  }
  return page > 0 ? page - 1 : 0;
}

// MTEXT codes in a file name stand for themselves.
std::u16string literalText(const std::u16string& s) {
  std::u16string out;
  for (char16_t c : s) {
    if (c == u'\\' || c == u'{' || c == u'}') out += u'\\';
    out += c;
  }
  return out;
}
}  // namespace

void odgiSetPdfPageSizer(OdGiPdfPageSizer sizer) { g_pdfPageSizer = sizer; }
OdGiPdfPageSizer odgiPdfPageSizer() { return g_pdfPageSizer; }

void OdGiVectorizer::Impl::underlay(const OdDbUnderlayReference* u, const Ctx& ctx) {
  const OdGeVector3d s = u->queryScaleFactors();
  const double rot = u->queryRotation();
  if (!fin(s) || !fin(rot) || !fin(u->queryPosition()) || std::fabs(s.x) < 1e-300 || std::fabs(s.y) < 1e-300) return;
  // The underlay's own coordinates to the entity's: scaled, turned, moved into its plane.
  const OdGeMatrix3d o = ocs(u->queryNormal());
  const OdGeVector3d ux = o * OdGeVector3d(std::cos(rot), std::sin(rot), 0) * s.x;
  const OdGeVector3d uy = o * OdGeVector3d(-std::sin(rot), std::cos(rot), 0) * s.y;
  const OdGePoint3d origin = o * u->queryPosition();
  auto at = [&](const OdGePoint2d& p) { return origin + ux * p.x + uy * p.y; };

  std::vector<OdGePoint2d> clip;
  if (u->testClipped()) {
    clip = u->queryClipBoundary();
    if (clip.size() == 2) {
      OdGePoint2d a = clip[0], b = clip[1];
      clip = {a, OdGePoint2d(b.x, a.y), b, OdGePoint2d(a.x, b.y)};
    }
    for (const auto& p : clip)
      if (!fin(p.x) || !fin(p.y)) return;
  }

  const auto* def = peek<OdDbUnderlayDefinition>(u->queryDefinitionId());
  const bool pdf = dynamic_cast<const OdDbPdfReference*>(u) != nullptr;
  std::u16string file;
  if (def && pdf) file = odgiFindReferencedFile(db, def->querySourceFileName(), OdDb::kUnderlayFile);
  double width = 0, height = 0;  // of the page, in inches
  const int page = def ? pdfPageIndex(def->queryItemName()) : 0;
  if (!file.empty()) {
    OdGiPdfPageSizer sizer = odgiPdfPageSizer();
    double w = 0, h = 0;
    if (sizer && sizer(file, page, w, h) && w > 0 && h > 0 && fin(w) && fin(h)) {
      width = w / 72.0;
      height = h / 72.0;
    }
  }
  if (width > 0 && u->testOn()) {
    if (full()) return;
    OdGiImage gi;
    gi.path = file;
    gi.pdfPage = page;
    gi.origin = W(ctx, origin);
    gi.u = WV(ctx, ux);
    gi.v = WV(ctx, uy);
    gi.widthPx = width;
    gi.heightPx = height;
    if (clip.size() >= 3) gi.clip = clip;
    gi.fade = static_cast<std::uint8_t>(std::clamp(u->queryFade(), 0, 80));
    gi.monochrome = (u->queryFlags() & OdDbUnderlayReference::kMonochrome) != 0;
    gi.adjustForBackground = (u->queryFlags() & OdDbUnderlayReference::kAdjustForBackground) != 0;
    dl->addImage(std::move(gi));
    return;
  }
  // The frame: the clip boundary, else the page where its size is known.
  if (clip.empty() && width > 0) clip = {OdGePoint2d(0, 0), OdGePoint2d(width, 0), OdGePoint2d(width, height), OdGePoint2d(0, height)};
  std::vector<OdGePoint3d> frame;
  for (const auto& p : clip) frame.push_back(at(p));
  if (frame.size() >= 3) polyline(ctx, frame, true);
  if (width > 0 || !def) return;  // a page that is there but switched off shows its frame only

  // The name of the file that is not drawn, along the top of the frame, or in a box of its
  // own at the position when there is no frame.
  OdGiMTextParams p;
  p.contents = literalText(odgiFileNameOf(def->querySourceFileName()));
  if (p.contents.empty()) return;
  p.font = styleInfo(OdDbObjectId()).spec;
  p.attachment = 1;
  double left = 0, top = 0;
  if (frame.size() >= 3) {
    double x0 = clip[0].x, x1 = x0, y1 = clip[0].y, y0 = y1;
    for (const auto& c : clip) {
      x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
      y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    const double w = (x1 - x0) * ux.length(), h = (y1 - y0) * uy.length();
    p.height = std::min(h / 8, w / (0.9 * double(p.contents.size()) + 1));
    if (!(p.height > 0)) return;
    left = x0 + p.height / 2 / ux.length();
    top = y1 - p.height / 2 / uy.length();
  } else {
    p.height = 0.25 * uy.length();
    const OdGiMTextLayout lay = odgiLayoutMText(p, *fonts);
    const double gap = p.height / 2;
    const double bw = (lay.width + 2 * gap) / ux.length(), bh = (lay.height + 2 * gap) / uy.length();
    polyline(ctx, {at({0, 0}), at({bw, 0}), at({bw, bh}), at({0, bh})}, true);
    left = gap / ux.length();
    top = bh - gap / uy.length();
  }
  const OdGeVector3d normal = ux.crossProduct(uy);
  if (normal.isZeroLength(1e-300)) return;
  mtextBody(ctx, p, at({left, top}), ux, normal.normal(), TextMask());
}
