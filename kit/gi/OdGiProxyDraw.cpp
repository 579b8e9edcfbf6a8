// Drawing the proxy graphics of entities whose class the kit does not know: the
// decoded primitives with their sub-entity traits resolved against the entity, its
// layer and the block it is drawn in.
#include "OdGiProxyGraphics.h"
#include "OdGiVectorizerImpl.h"

namespace {

// The records of a symbol table in file order: proxy graphics name layers and linetypes by index.
const OdDbObjectId* recordAt(const OdDbObjectId& tableId, int index) {
  // Returns null for a missing table or an out-of-range index, so the caller keeps the entity's
  // own layer or linetype.
  const auto* t = peek<OdDbSymbolTable>(tableId);
  if (!t || index < 0 || std::size_t(index) >= t->queryRecordIds().size()) return nullptr;
  return &t->queryRecordIds()[std::size_t(index)];
}

// Forwards decoded proxy primitives to the vectorizer and sets the display list's current traits
// from each traits record, always relative to the traits the list had when this sink was made.
class ProxyDraw : public OdGiProxySink {
 public:
  ProxyDraw(OdGiVectorizer::Impl& v, const OdDbEntity* e, const Ctx& ctx, const LayerInfo* layer)
      : m_v(v), m_e(e), m_ctx(ctx), m_entityLayer(layer), m_base(v.dl->traits) {}

  // Each record starts again from the base traits, so nothing from an earlier record lingers. The
  // thickness applies to the primitives that follow, until the next record.
  void traits(const OdGiProxyTraits& t) override {
    m_thickness = t.thickness;
    auto& out = m_v.dl->traits;
    out = m_base;
    const LayerInfo* layer = m_entityLayer;
    if (t.layer >= 0 && m_v.db) {
      if (const OdDbObjectId* id = recordAt(m_v.db->queryLayerTableId(), t.layer)) {
        layer = &m_v.layerInfo(*id);
        // Layer 0 below the top level takes the layer that the context passes down, when there is
        // one.
        if (!m_ctx.topLevel && layer->isZero && m_ctx.inheritLayer) layer = m_ctx.inheritLayer;
      }
    }
    // The entity's layer still decides (through layer2) whether any of it shows at the top level.
    out.layer = layer->index;
    switch (t.colorKind) {
      case OdGiProxyTraits::kByLayer: out.color = layer->color; break;
      case OdGiProxyTraits::kAci: out.color = OdGiColor::aci(int(t.color)); break;
      case OdGiProxyTraits::kRgb: out.color = OdGiColor::rgb(t.color); break;
      default: break;  // the entity's own colour; by block means the entity here
    }
    // -1 takes the layer's lineweight clamped to 0..211, and -3 gives 25. Any other negative value
    // keeps the base lineweight.
    if (t.lineweight == -1) out.lineweight = std::int16_t(std::clamp(layer->lineweight, 0, 211));
    else if (t.lineweight == -3) out.lineweight = 25;
    else if (t.lineweight >= 0) out.lineweight = std::int16_t(t.lineweight);
    // An index is looked up in the linetype table. A by-block record falls back to the base
    // linetype, and a by-layer record or a missing one keeps the layer's linetype.
    if (t.linetypeKind != OdGiProxyTraits::kLtEntity && t.linetypeKind != OdGiProxyTraits::kLtByBlock) {
      OdDbObjectId lt = layer->linetype;
      if (t.linetypeKind == OdGiProxyTraits::kLtIndex && m_v.db) {
        const OdDbObjectId* id = recordAt(m_v.db->queryLinetypeTableId(), t.linetype);
        const auto* rec = id ? peek<OdDbLinetypeTableRecord>(*id) : nullptr;
        if (rec && rec->isByBlock()) lt = OdDbObjectId();
        else if (rec && !rec->isByLayer()) lt = *id;
      }
      // The factors multiply, for example 1 x 2 x 0.5 x 10 = 10.
      double s = m_v.ltscale * m_e->queryLinetypeScale() * t.linetypeScale * m_ctx.scale;
      out.linetype = lt.isNull() ? m_base.linetype : m_v.dlLinetype(lt, s);
    } else if (t.linetypeScale != 1) {
      OdDbObjectId lt = m_e->queryLinetypeId();
      const auto* rec = peek<OdDbLinetypeTableRecord>(lt);
      if (!rec || rec->isByLayer()) lt = m_entityLayer->linetype;
      else if (rec->isByBlock()) lt = m_ctx.byBlockLinetype;
      out.linetype = m_v.dlLinetype(lt, m_v.ltscale * m_e->queryLinetypeScale() * t.linetypeScale *
                                            m_ctx.scale);
    }
    // The base traits carry the entity's plot style already; what the graphics set gets it here.
    const bool own = t.colorKind == OdGiProxyTraits::kByLayer || t.colorKind == OdGiProxyTraits::kAci ||
                     t.colorKind == OdGiProxyTraits::kRgb || t.lineweight == -1 || t.lineweight == -3 || t.lineweight >= 0;
    if (own && m_v.opt.plotStyleType && m_v.opt.plotStyles) m_v.applyPlotStyle(m_e, *layer);
  }

  void polyline(std::vector<OdGePoint3d> pts, bool closed) override {
    // Recording the count first lets thick() extrude only what this call added.
    std::size_t first = m_v.dl->prims.size();
    m_v.polyline(m_ctx, std::move(pts), closed);
    thick(first);
  }

  void polygon(std::vector<std::vector<OdGePoint3d>> loops) override {
    std::size_t first = m_v.dl->prims.size();
    // A single loop goes through the vectorizer's polygon path. Several loops are transformed here
    // and added as one odd-even fill, which is skipped when full() holds.
    if (loops.size() == 1) {
      m_v.polygon(m_ctx, std::move(loops.front()));
    } else if (!m_v.full()) {
      if (!m_ctx.identity)
        for (auto& l : loops)
          for (auto& p : l) p = m_ctx.xform * p;
      m_v.dl->addPolygonLoops(loops, true);
    }
    thick(first);
  }

  void arc(const OdGePoint3d& c, const OdGeVector3d& major, const OdGeVector3d& minor, double t0, double t1) override {
    std::size_t first = m_v.dl->prims.size();
    m_v.arc(m_ctx, c, major, minor, t0, t1);
    thick(first);
  }

  void face(std::vector<OdGePoint3d> pts) override { m_v.face(m_ctx, std::move(pts), 0); }

  void text(const OdGiProxyText& t) override {
    OdGiFontPtr font;
    if (t.hasFont && (!t.font.fileName.empty() || !t.font.typeface.empty())) {
      // The cache is searched linearly and each new spec is resolved once. The cache also keeps a
      // box-font fallback.
      for (auto& [spec, f] : m_v.proxyFonts)
        if (spec == t.font) font = f;
      if (!font) {
        font = m_v.fonts->resolve(t.font);
        if (!font) font = m_v.boxFonts.resolve(t.font);
        m_v.proxyFonts.emplace_back(t.font, font);
      }
    } else {
      font = m_v.styleInfo(OdDbObjectId()).font;
    }
    std::u32string chars = t.raw ? odgiToUtf32(t.text) : odgiDecodeTextCodes(t.text);
    OdGePoint3d origin = t.origin;
    OdGeVector3d x = t.xAxis, y = t.yAxis;
    // Backwards text starts from the far end: the origin moves by the measured width, with
    // characters 0..3 left out of the measurement, and x is reversed.
    if (t.backwards) {
      std::u32string plain;
      for (char32_t c : chars)
        if (c > 3) plain += c;
      origin += x * odgiMeasure(*font, plain, nullptr);
      x = -x;
    }
    // Upside-down text moves its origin up one text height and reverses y.
    if (t.upsideDown) {
      origin += y;
      y = -y;
    }
    m_v.decoratedRuns(m_ctx, font, chars, origin, x, y, std::uint8_t((t.underline ? 1 : 0) | (t.overline ? 2 : 0)));
  }

  void xline(const OdGePoint3d& base, const OdGeVector3d& dir, bool ray) override { m_v.endless(m_ctx, base, dir, ray); }

  void lwpolyline(const OdDbPolyline& pl, const OdGeMatrix3d& xform) override {
    std::size_t first = m_v.dl->prims.size();
    // A non-identity matrix is composed into a copy of the context, with the identity flags
    // cleared and the scale recomputed, so m_ctx stays as it was given.
    if (xform.isIdentity()) {
      m_v.lwpolyline(&pl, m_ctx);
    } else {
      Ctx c = m_ctx;
      c.xform = m_ctx.xform * xform;
      c.identity = false;
      c.world = c.xform;
      c.worldIdentity = false;
      c.scale = c.xform.scale();
      m_v.lwpolyline(&pl, c);
    }
    thick(first);
  }

  // Must run after decoding, so that later entities start from the traits this sink found.
  void finish() { m_v.dl->traits = m_base; }

 private:
  OdGiVectorizer::Impl& m_v;
  const OdDbEntity* m_e;
  const Ctx& m_ctx;
  const LayerInfo* m_entityLayer;
  OdGiDisplayList::Traits m_base;
  double m_thickness = 0;

  // Sub-entity thickness extrudes what was just drawn along the entity's z axis.
  void thick(std::size_t first) {
    if (m_thickness != 0 && m_v.dl->prims.size() > first)
      m_v.extrude(first, m_v.WV(m_ctx, OdGeVector3d(0, 0, m_thickness)));
  }
};

}  // namespace

// Draws nothing for an entity without proxy graphics, or when full() holds. The decoder's point
// limit is capped by maxPrimitives, and its text uses the drawing's code page.
void OdGiVectorizer::Impl::proxyGraphics(const OdDbEntity* e, const Ctx& ctx, const LayerInfo* layer) {
  const auto& bytes = e->queryProxyGraphics();
  if (bytes.empty() || full()) return;
  blockNotShared();
  ProxyDraw draw(*this, e, ctx, layer);
  OdGiProxyDecodeOptions o;
  if (db) o.codePage = OdCodePageId(db->queryCodePage());
  o.maxPoints = std::min<std::size_t>(o.maxPoints, opt.maxPrimitives);
  odgiDecodeProxyGraphics(bytes, draw, o);
  draw.finish();
}
