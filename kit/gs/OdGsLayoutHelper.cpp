/*
 * Connects a display device to one layout of a database. The base constructor builds a shared
 * model. The model's generator vectorizes a block by key, using plot styles and cancellation from
 * the context, and its layer callback reports off and frozen bits. The model-layout subclass adds
 * one view of model space, placed from the active viewport record. The paper subclass makes view 0
 * the sheet plus paper space and adds one model-space view per usable viewport entity. Before each
 * redraw, the paper subclass maps each viewport's paper rectangle through view 0 into fractions of
 * the output and pixel clip polygons, so view 0's camera drives where the viewports land.
 */
#include "OdGsLayoutHelper.h"

#include <cmath>

#include "LayerVisibility.h"
#include "OdAbstractViewPE.h"
#include "OdGiVectorizer.h"

namespace {

// True only when the value is finite; both NaN and infinities fail.
bool fin(double d) { return std::isfinite(d); }
bool fin(const OdGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool fin(const OdGeVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

template <class T>
const T* peek(const OdDbObjectId& id) {
  // Null for an invalid id or when the stub's object is not a T; the object is read in place
  // through the stub.
  if (!id.isValid()) return nullptr;
  return dynamic_cast<const T*>(id.stub()->object.get());
}

// Screen lineweights: 96 pixels per inch.
constexpr double kScreenLwScale = 96.0 / 25.4 / 100.0;

}  // namespace

void odgsSetViewFromData(OdGsView& view, const OdGePoint3d& target, const OdGeVector3d& viewDir,
                         const OdGePoint2d& centre, double height, double width, double twist, bool perspective,
                         double lensLength) {
  // A non-finite target falls back to the origin, and a zero or non-finite direction falls back to
  // +Z. The camera sits at target plus the direction, so its distance is the direction's length;
  // for example (0,0,5) puts it 5 units above the target.
  OdGePoint3d t = fin(target) ? target : OdGePoint3d();
  OdGeVector3d d = fin(viewDir) && !viewDir.isZeroLength(1e-12) ? viewDir : OdGeVector3d(0, 0, 1);
  double dist = d.length();
  OdGeVector3d n = d.normal();
  OdGeVector3d x = odArbitraryXAxis(n);
  // Up is built from the arbitrary X axis of the direction, so every untwisted view of a given
  // direction gets the same up, perpendicular to it.
  OdGeVector3d up = n.crossProduct(x).normal();
  if (fin(twist) && twist != 0) up = OdGeMatrix3d::rotation(-twist, n) * up;
  // A non-positive, NaN or infinite height becomes 1, and a bad width then takes the height,
  // giving a square field.
  if (!(height > 0) || !fin(height)) height = 1;
  if (!(width > 0) || !fin(width)) width = height;
  view.placeCamera(t + n * dist, t, up, width, height, perspective ? OdGsView::kPerspective : OdGsView::kParallel);
  // Only a positive, finite lens length is applied.
  if (fin(lensLength) && lensLength > 0) view.changeLensLength(lensLength);
  // The centre shifts the camera within the view plane; a non-finite centre leaves it looking at
  // the target.
  if (fin(centre.x) && fin(centre.y)) view.moveCamera(OdGeVector3d(centre.x, centre.y, 0));
}

bool odgsSheetOfLayout(const OdDbLayout& layout, OdGePoint2d& sheetMin, OdGePoint2d& sheetMax) {
  double w = layout.queryPaperSize().x, h = layout.queryPaperSize().y;
  const int rot = layout.queryRotation();
  // For rotations 1 and 3 the sheet lies turned, so the paper's width and height swap.
  if (rot == 1 || rot == 3) std::swap(w, h);
  // Sizes, margins and origin are millimetres; with paper units 0 they are divided by 25.4. For
  // example, 297 mm becomes about 11.69 units.
  double unit = layout.queryPaperUnits() == 0 ? 25.4 : 1.0;
  // Margins of the sheet as it lies turned.
  double l = layout.queryLeftMargin(), b = layout.queryBottomMargin();
  double r = layout.queryRightMargin(), t = layout.queryTopMargin();
  // Each branch picks, for each side of the turned sheet, the margin that ends up there.
  if (rot == 1) { l = layout.queryBottomMargin(); b = layout.queryRightMargin(); r = layout.queryTopMargin(); t = layout.queryLeftMargin(); }
  if (rot == 2) { l = layout.queryRightMargin(); b = layout.queryTopMargin(); r = layout.queryLeftMargin(); t = layout.queryBottomMargin(); }
  if (rot == 3) { l = layout.queryTopMargin(); b = layout.queryLeftMargin(); r = layout.queryBottomMargin(); t = layout.queryRightMargin(); }
  // Falls back to the layout's limits and returns false when the size is non-finite, non-positive
  // or at least 1e7, or when the left or bottom margin is non-finite.
  if (!(fin(w) && fin(h) && w > 0 && h > 0 && fin(l) && fin(b) && w < 1e7 && h < 1e7)) {
    sheetMin = layout.queryLimitsMin();
    sheetMax = layout.queryLimitsMax();
    return false;
  }
  // Paper-space (0, 0) lies at the printable area's corner moved by the plot origin (millimetres);
  // a centred plot puts the middle of the plotted area in the middle of the printable area.
  OdGePoint2d origin = layout.queryPlotOrigin();
  double ox = fin(origin.x) ? origin.x : 0, oy = fin(origin.y) ? origin.y : 0;
  if (layout.testCentered()) {
    OdGePoint2d a = layout.queryLimitsMin(), c = layout.queryLimitsMax();
    // The area to centre is the limits by default, the plot window for window plots, or the
    // extents for extents plots when the extents are not empty.
    if (layout.queryPlotType() == OdDbPlotSettings::kWindow) {
      a = layout.queryPlotWindowMin();
      c = layout.queryPlotWindowMax();
    } else if (layout.queryPlotType() == OdDbPlotSettings::kExtents && layout.queryExtentsMin().x <= layout.queryExtentsMax().x) {
      a = OdGePoint2d(layout.queryExtentsMin().x, layout.queryExtentsMin().y);
      c = OdGePoint2d(layout.queryExtentsMax().x, layout.queryExtentsMax().y);
    }
    // Printable size is the paper less its margins; a non-finite right or top margin counts as 0.
    double pw = w - l - (fin(r) ? r : 0), ph = h - b - (fin(t) ? t : 0);
    double cx = (a.x + c.x) / 2 * unit, cy = (a.y + c.y) / 2 * unit;
    if (fin(cx) && fin(cy) && pw > 0 && ph > 0) {
      // For example, a printable width of 200 mm with the plotted area's middle at 50 mm gives ox
      // = 100 - 50 = 50.
      ox = pw / 2 - cx;
      oy = ph / 2 - cy;
    }
  }
  // The sheet's lower-left corner lies left of and below paper-space (0, 0) by margin plus offset.
  // For example, l = 5, ox = 50 and unit 25.4 give sheetMin.x = -55 / 25.4 ≈ -2.165.
  sheetMin = OdGePoint2d(-(l + ox) / unit, -(b + oy) / unit);
  sheetMax = OdGePoint2d(sheetMin.x + w / unit, sheetMin.y + h / unit);
  return true;
}

OdGsLayoutHelper::OdGsLayoutHelper(const OdGsDevicePtr& device, OdGiContextForDbDatabase* ctx)
    : m_device(device), m_ctx(ctx), m_db(ctx ? ctx->queryDatabase() : nullptr) {
  // Both checks run before makeModel, so a constructed helper always has a device and a database,
  // and hence a non-null context.
  if (!m_device) throw OdError(eNullPtr, "no device");
  if (!m_db) throw OdError(eNullPtr, "no database");
  m_layoutId = m_db->queryCurrentLayoutId();
  makeModel();
}

void OdGsLayoutHelper::makeModel() {
  // Each call replaces the model and hands the new one to the device.
  m_model = OdGsModelPtr(new OdGsModel());
  OdDbDatabase* db = m_db;
  // Uses the context's font resolver when it has one, otherwise the device's default.
  OdGiFontResolver* fonts = m_ctx && m_ctx->fontResolver() ? m_ctx->fontResolver() : m_device->defaultFontResolver();
  OdGiContextForDbDatabase* ctx = m_ctx;
  // The generator keeps raw pointers to the database, fonts, context and model; the model owns the
  // generator, and the other three must outlive it.
  OdGsModel* model = m_model.get();  // owns the generator
  m_model->setGenerator([db, fonts, ctx, model](std::uint64_t key) {
    OdGiVectorizeOptions opt;
    // The options carry what the model kept from the key's previous build into the new vectorizer.
    opt.room = model->lastSizes(key);
    opt.reuse = model->takeDropped(key);
    // Plot styles apply only when the context has a nonzero style type and a table.
    if (ctx && ctx->plotStyleType() != 0 && ctx->plotStyleTable()) {
      opt.plotStyleType = ctx->plotStyleType();
      opt.plotStyles = ctx->plotStyleTable();
    }
    if (ctx) opt.cancelled = [ctx] { return ctx->regenAbort(); };
    OdGiVectorizer v(db, fonts, opt);
    return v.vectorizeBlock(odgiIdOfKey(key));
  });
  // Bit 1 means off and bit 2 means frozen, so 3 is both; keys that are not layers give 0.
  m_model->setLayerState([](std::uint64_t key) -> std::uint8_t {
    const auto* l = peek<OdDbLayerTableRecord>(odgiIdOfKey(key));
    if (!l) return 0;
    return std::uint8_t((l->isOff() ? 1 : 0) | (l->isFrozen() ? 2 : 0));
  });
  if (m_device) m_device->setGsModel(m_model);
}

void OdGsLayoutHelper::invalidateAll() {
  if (m_model) m_model->invalidate();
  if (m_device) m_device->invalidateAll();
}

void OdGsLayoutHelper::redrawViews() {
  // Paper viewports are placed first, so their rectangles follow view 0's current camera.
  beforeRedraw();
  m_device->redrawViews();
}

OdGsViewPtr OdGsLayoutHelper::queryGsView(const OdDbObjectId& viewportId) const {
  // Keyed by stub pointer. Viewports that were skipped, for example off, erased or zero-sized
  // ones, have no entry and give null.
  auto it = m_viewsByViewport.find(viewportId.stub());
  return it == m_viewsByViewport.end() ? OdGsViewPtr() : it->second;
}

OdGeExtents3d OdGsLayoutHelper::worldExtents() {
  OdGeExtents3d e;
  // Only view 0 counts: the visible extents of each root's display list plus its underlays. With
  // no views the result is the empty extents.
  if (countViews() == 0) return e;
  OdGsViewPtr v = viewAtIndex(0);
  for (auto& r : v->roots())
    if (r.model) e.addExt(odGsVisibleExtents(*r.model->displayList(r.key), r.model, *v));
  for (auto& u : v->underlays())
    if (u) e.addExt(u->extents());
  return e;
}

void OdGsLayoutHelper::zoomExtents() {
  if (countViews() == 0) return;
  beforeRedraw();
  OdAbstractViewPE::zoomToExtents(viewAtIndex(0).get());
}

OdGsLayoutHelperPtr OdGsLayoutHelper::createForActiveLayout(const OdGsDevicePtr& device, OdGiContextForDbDatabase* ctx) {
  if (!ctx || !ctx->queryDatabase()) throw OdError(eNullPtr, "no database attached");
  if (!device) throw OdError(eNullPtr, "no device");
  // A nonzero tile mode means the model layout.
  if (ctx->queryDatabase()->queryTileMode()) return OdGsLayoutHelperPtr(new OdGsModelLayoutHelper(device, ctx));
  return OdGsLayoutHelperPtr(new OdGsPaperLayoutHelper(device, ctx));
}

OdGsModelLayoutHelper::OdGsModelLayoutHelper(const OdGsDevicePtr& device, OdGiContextForDbDatabase* ctx)
    : OdGsLayoutHelper(device, ctx) {
  // Existing views are erased so the model view becomes view 0.
  m_device->eraseAllViews();
  OdGsViewPtr view = m_device->createView();
  m_device->addView(view);
  view->add(odgiKeyOf(m_db->queryModelSpaceId()), m_model.get());
  // The scale turns hundredths of a millimetre into pixels at 96 dpi; weight 50 becomes 50 ×
  // 0.0378 ≈ 1.89 px. A scale of 0 is used when lineweight display is off.
  view->changeLineweightScale(m_db->headerVars().lwdisplay ? kScreenLwScale : 0.0);
  bool placed = false;
  if (const auto* vpt = peek<OdDbViewportTable>(m_db->queryViewportTableId())) {
    OdDbObjectId active = vpt->queryActiveRecordId();
    if (const auto* rec = peek<OdDbViewportTableRecord>(active)) {
      double h = rec->queryHeight();
      double aspect = rec->queryAspectRatio();
      // Width is height times aspect; a bad aspect gives a square field.
      double w = (fin(aspect) && aspect > 0) ? h * aspect : h;
      if (fin(h) && h > 0 && fin(w)) {
        odgsSetViewFromData(*view, rec->queryTarget(), rec->queryViewDirection(), rec->queryCenterPoint(), h, w,
                            rec->queryViewTwist(), rec->testPerspective(), rec->queryLensLength());
        placed = true;
      }
      // The view is registered against the active record even when its camera was not placed from
      // it.
      OdGsView::ClientViewInfo info;
      info.viewportObjectId = odgiKeyOf(active);
      view->setClientViewInfo(info);
      m_viewsByViewport[active.stub()] = view;
      OdDbAbstractViewportData::registerView(active, view.get());
    }
  }
  if (!placed) zoomExtents();
}

OdGsPaperLayoutHelper::OdGsPaperLayoutHelper(const OdGsDevicePtr& device, OdGiContextForDbDatabase* ctx)
    : OdGsLayoutHelper(device, ctx) {
  m_device->eraseAllViews();
  OdDbObjectId paperId = m_db->queryPaperSpaceId();
  const auto* layout = peek<OdDbLayout>(m_layoutId);
  // The layout's own block is preferred over the database's paper space.
  if (layout && layout->queryBlockTableRecordId().isValid()) paperId = layout->queryBlockTableRecordId();
  bool lw = m_db->headerVars().lwdisplay != 0;
  // The sheet: paper size less the margins around the origin, in paper units.
  m_sheetMin = OdGePoint2d(0, 0);
  m_sheetMax = OdGePoint2d(m_db->headerVars().plimMax.x, m_db->headerVars().plimMax.y);
  if (layout) odgsSheetOfLayout(*layout, m_sheetMin, m_sheetMax);
  // A degenerate or NaN sheet becomes 12 × 9 from the origin.
  if (!(m_sheetMax.x > m_sheetMin.x) || !(m_sheetMax.y > m_sheetMin.y)) {
    m_sheetMin = OdGePoint2d(0, 0);
    m_sheetMax = OdGePoint2d(12, 9);
  }
  auto sheet = std::make_shared<OdGiDisplayList>();
  double sw = m_sheetMax.x - m_sheetMin.x, sh = m_sheetMax.y - m_sheetMin.y;
  // The shadow offset is 1% of the longer side; a 12 × 9 sheet gives 0.12.
  double off = std::max(sw, sh) * 0.01;
  // The sheet's shadow is for the screen; a print shows the paper alone.
  if (!(ctx && ctx->isPlotGeneration())) {
    sheet->traits.color = OdGiColor::rgb(0x505050);
    std::vector<OdGePoint3d> shadow{{m_sheetMin.x + off, m_sheetMin.y - off, 0}, {m_sheetMax.x + off, m_sheetMin.y - off, 0},
                                    {m_sheetMax.x + off, m_sheetMax.y - off, 0}, {m_sheetMin.x + off, m_sheetMax.y - off, 0}};
    sheet->addPolygon(shadow.data(), shadow.size());
  }
  // The paper polygon is drawn after the shadow, so only an offset strip of shadow shows below and
  // to the right.
  sheet->traits.color = OdGiColor::aci(0);  // the palette's entry 0: the paper colour
  std::vector<OdGePoint3d> paper{{m_sheetMin.x, m_sheetMin.y, 0}, {m_sheetMax.x, m_sheetMin.y, 0},
                                 {m_sheetMax.x, m_sheetMax.y, 0}, {m_sheetMin.x, m_sheetMax.y, 0}};
  sheet->addPolygon(paper.data(), paper.size());
  sheet->finish();

  // This view is view 0, which beforeRedraw and worldExtents rely on.
  OdGsViewPtr overall = m_device->createView();
  m_device->addView(overall);
  overall->addUnderlay(sheet);
  overall->add(odgiKeyOf(paperId), m_model.get());
  overall->changeLineweightScale(lw ? kScreenLwScale : 0.0);

  const auto* btr = peek<OdDbBlockTableRecord>(paperId);
  OdDbObjectId overallVp;
  if (layout) overallVp = layout->queryFirstViewportId();
  bool placed = false;
  if (const auto* vp = peek<OdDbViewport>(overallVp)) {
    double h = vp->queryViewHeight();
    // Width follows the viewport's paper aspect; a non-positive paper height gives a square field.
    double w = vp->queryHeight() > 0 ? h * vp->queryWidth() / vp->queryHeight() : h;
    if (fin(h) && h > 0 && fin(w) && w > 0) {
      // The overall view never gets twist or perspective, and its lens is fixed at 50.
      odgsSetViewFromData(*overall, vp->queryViewTarget(), vp->queryViewDirection(), vp->queryViewCenter(), h, w, 0,
                          false, 50);
      placed = true;
    }
    OdGsView::ClientViewInfo info;
    info.viewportObjectId = odgiKeyOf(overallVp);
    overall->setClientViewInfo(info);
    m_viewsByViewport[overallVp.stub()] = overall;
    OdDbAbstractViewportData::registerView(overallVp, overall.get());
  }
  if (!placed) {
    // The fallback fits the sheet exactly and centres the camera on it.
    overall->placeCamera({0, 0, 1}, {0, 0, 0}, {0, 1, 0}, sw, sh);
    overall->moveCamera(OdGeVector3d((m_sheetMin.x + m_sheetMax.x) / 2, (m_sheetMin.y + m_sheetMax.y) / 2, 0));
  }
  if (!btr) return;
  // Vectorizes clip entities only, with no font resolver and default options.
  OdGiVectorizer outline(m_db, nullptr, OdGiVectorizeOptions{});
  for (const OdDbObjectId& id : btr->queryEntityIds()) {
    const auto* vp = peek<OdDbViewport>(id);
    // Erased viewports, the overall viewport and viewport number 1 get no view.
    if (!vp || vp->isErased() || id == overallVp || vp->queryNumber() == 1) continue;
    if (!vp->testOn() || !vp->testVisible()) continue;
    // Viewports on an off or frozen layer are skipped; a missing layer does not skip them.
    if (const auto* l = peek<OdDbLayerTableRecord>(vp->queryLayerId()))
      if (l->isOff() || l->isFrozen()) continue;
    double w = vp->queryWidth(), h = vp->queryHeight(), vh = vp->queryViewHeight();
    if (!(w > 0) || !(h > 0) || !fin(w) || !fin(h) || !(vh > 0) || !fin(vh) || !fin(vp->queryCenterPoint())) continue;
    Vp entry;
    entry.centre = vp->queryCenterPoint();
    entry.width = w;
    entry.height = h;
    entry.view = m_device->createView();
    // The field width follows the paper aspect; for example, 6 × 3 on paper with view height 100
    // gives a field 200 wide.
    odgsSetViewFromData(*entry.view, vp->queryViewTarget(), vp->queryViewDirection(), vp->queryViewCenter(), vh,
                        vh * w / h, vp->queryTwistAngle(), vp->testPerspective(), vp->queryLensLength());
    entry.view->add(odgiKeyOf(m_db->queryModelSpaceId()), m_model.get());
    entry.view->changeLineweightScale(lw ? kScreenLwScale : 0.0);
    std::unordered_set<std::uint64_t> frozen;
    for (auto& f : vp->queryFrozenLayers()) frozen.insert(odgiKeyOf(f));
    entry.view->freezeLayers(std::move(frozen));
    OdGsView::ClientViewInfo info;
    info.viewportObjectId = odgiKeyOf(id);
    entry.view->setClientViewInfo(info);
    // A viewport clipped by an entity: the entity's outline in paper space.
    if (vp->testNonRectClip()) {
      if (const auto* ce = peek<OdDbEntity>(vp->queryNonRectClipEntityId())) {
        OdGiDisplayList dl;
        outline.vectorizeEntity(ce, dl);
        for (auto& pr : dl.prims) {
          if (pr.kind == OdGiPrimKind::kPolyline || pr.kind == OdGiPrimKind::kPolygon) {
            for (std::uint32_t i = 0; i < pr.npts; ++i) entry.clip.push_back(dl.points[pr.pts + i]);
          } else if (pr.kind == OdGiPrimKind::kArc) {
            // d[0] and d[1] are the centre, d[3..4] and d[6..7] the in-plane axis vectors, and
            // d[9] to d[10] the parameter range; 129 samples include both ends and z is dropped.
            const double* d = &dl.doubles[pr.aux];
            for (int i = 0; i <= 128; ++i) {
              double t = d[9] + (d[10] - d[9]) * i / 128;
              entry.clip.emplace_back(d[0] + d[3] * std::cos(t) + d[6] * std::sin(t),
                                      d[1] + d[4] * std::cos(t) + d[7] * std::sin(t), 0);
            }
          }
        }
      }
    }
    // Viewport views follow view 0 in entity order.
    m_device->addView(entry.view);
    m_viewsByViewport[id.stub()] = entry.view;
    OdDbAbstractViewportData::registerView(id, entry.view.get());
    m_vps.push_back(std::move(entry));
  }
}

void OdGsPaperLayoutHelper::beforeRedraw() {
  if (countViews() == 0) return;
  OdGsViewPtr overall = viewAtIndex(0);
  OdGsDCRect r = m_device->queryOutputRect();
  double L = r.m_min.x, R = r.m_max.x, B = r.m_min.y, T = r.m_max.y;
  // A zero-width or zero-height output leaves the viewports where they were.
  if (R == L || T == B) return;
  for (Vp& vp : m_vps) {
    OdGePoint3d a = overall->worldToPixel(vp.centre - OdGeVector3d(vp.width / 2, vp.height / 2, 0));
    OdGePoint3d b = overall->worldToPixel(vp.centre + OdGeVector3d(vp.width / 2, vp.height / 2, 0));
    // Each corner becomes a fraction of the output rectangle measured from its m_min corner; for
    // example, L = 0, R = 800 and pixel x 200 give 0.25. The swaps below keep ll below and left of
    // ur whichever way the rect's y runs.
    OdGePoint2d ll((std::min(a.x, b.x) - L) / (R - L), (std::max(a.y, b.y) - B) / (T - B));
    OdGePoint2d ur((std::max(a.x, b.x) - L) / (R - L), (std::min(a.y, b.y) - B) / (T - B));
    if (ll.x > ur.x) std::swap(ll.x, ur.x);
    if (ll.y > ur.y) std::swap(ll.y, ur.y);
    vp.view->changeViewport(ll, ur);
    // The clip needs at least three points and is given in view 0's pixels; it is rebuilt on every
    // redraw.
    if (vp.clip.size() >= 3) {
      std::vector<OdGePoint2d> poly;
      for (auto& p : vp.clip) {
        OdGePoint3d q = overall->worldToPixel(p);
        poly.emplace_back(q.x, q.y);
      }
      vp.view->setViewportClipRegion({poly});
    }
  }
}

OdGeExtents3d OdGsPaperLayoutHelper::worldExtents() {
  OdGeExtents3d e = OdGsLayoutHelper::worldExtents();
  // The sheet corners are added so that zooming to extents keeps the whole sheet in view.
  e.addPoint(OdGePoint3d(m_sheetMin.x, m_sheetMin.y, 0));
  e.addPoint(OdGePoint3d(m_sheetMax.x, m_sheetMax.y, 0));
  return e;
}
