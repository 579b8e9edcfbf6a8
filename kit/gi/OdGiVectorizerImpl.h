#pragma once
// The vectorizer's state and helpers, shared by the files that draw entity kinds.
#include <algorithm>
#include <typeinfo>
#include <utility>
#include <vector>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "OdGiPalette.h"
#include "OdGiText.h"
#include "OdGiVectorizer.h"

class OdDbUnderlayReference;

namespace odgi_detail {

template <class T>
const T* peek(const OdDbObjectId& id) {
  if (!id.isValid()) return nullptr;
  return dynamic_cast<const T*>(id.stub()->object.get());
}

// The entity as a T when it is one, as dynamic_cast answers, but remembered for each dynamic
// type: a failed cast walks the class tree each time. (Which drawing an entity gets is its
// class's row's, OdDbObjectTypes.h.)
template <class T>
const T* as(const OdDbEntity* e) {
  if (!e) return nullptr;
  const std::type_info* type = &typeid(*e);
  thread_local std::vector<std::pair<const std::type_info*, bool>> known;
  for (const auto& [t, is] : known)
    if (t == type) return is ? static_cast<const T*>(e) : nullptr;
  const T* cast = dynamic_cast<const T*>(e);
  known.emplace_back(type, cast != nullptr);
  return cast;
}

inline bool fin(const OdGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
inline bool fin(const OdGeVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool fin(double d) { return std::isfinite(d); }

inline OdGeVector3d safeNormal(const OdGeVector3d& n) {
  if (!fin(n) || n.isZeroLength(1e-12)) return OdGeVector3d(0, 0, 1);
  return n.normal();
}

inline OdGeMatrix3d ocs(const OdGeVector3d& n) {
  OdGeVector3d nn = safeNormal(n);
  if (nn.isEqualTo(OdGeVector3d(0, 0, 1), 1e-12)) return OdGeMatrix3d();
  return OdGeMatrix3d::planeToWorld(nn);
}


struct LayerInfo {
  std::uint16_t index = 0;
  OdGiColor color = OdGiColor::aci(7);
  OdDbObjectId linetype;
  int lineweight = 25;
  bool isZero = false;
};

struct LinetypeInfo {
  OdGiLinetype pattern;  // unscaled; element fonts are indices of fontsOf
  std::vector<OdGiFontPtr> fontsOf;
  bool continuous = true;
};

struct StyleInfo {
  OdGiFontPtr font;
  double height = 0, widthFactor = 1, oblique = 0;
  OdGiFontSpec spec;
};

// What a block reference hands down to its entities.
struct Ctx {
  OdGeMatrix3d xform;  // to the coordinates of the list being made
  bool identity = true;
  // To world coordinates: the same as xform, except while a block is drawn once in its own
  // coordinates for the references that share it (then xform is the identity).
  OdGeMatrix3d world;
  bool worldIdentity = true;
  double scale = 1;  // of world, for linetypes
  OdGiColor byBlockColor = OdGiColor::aci(7);
  OdDbObjectId byBlockLinetype;
  int byBlockLineweight = 25;
  OdString byBlockPlotStyle = u"Normal";  // the reference's named plot style
  const LayerInfo* inheritLayer = nullptr;  // for entities on layer 0 inside blocks
  std::uint16_t layer2 = 0;
  bool topLevel = true;
  int depth = 0;
};


// Points of an arc given by a bulge between two points (excluding the first point).
void bulgePoints(const OdGePoint2d& a, const OdGePoint2d& b, double bulge, std::vector<OdGePoint2d>& out,
                 std::vector<double>* params = nullptr);
// A NURBS curve evaluated by de Boor; false when the data are inconsistent.
bool evalSpline(int degree, const std::vector<double>& knots, const std::vector<OdGePoint3d>& ctrl,
                const std::vector<double>& weights, std::vector<OdGePoint3d>& out);
// A curve through fit points (Catmull-Rom), for splines without usable control data.
void fitCurve(const std::vector<OdGePoint3d>& p, bool closed, std::vector<OdGePoint3d>& out);

}  // namespace odgi_detail

using namespace odgi_detail;

struct OdGiVectorizer::Impl {
  OdDbDatabase* db;
  OdGiFontResolver* fonts;
  OdGiBoxFontResolver boxFonts;
  // Where fonts the resolver has none for come from, when not boxFonts (a part drawn on a
  // thread takes them from the vectorizer that started it).
  OdGiFontResolver* boxFallback = nullptr;
  OdGiVectorizeOptions opt;
  OdGiDisplayList* dl = nullptr;
  std::unordered_map<OdDbStub*, LayerInfo> layers;
  std::unordered_map<OdDbStub*, LinetypeInfo> linetypes;
  std::unordered_map<OdDbStub*, StyleInfo> styles;
  std::vector<std::pair<OdGiFontSpec, OdGiFontPtr>> proxyFonts;  // fonts that proxy text names
  std::unordered_set<OdDbStub*> activeBlocks;
  bool budgetExceeded = false;
  bool cancelled = false;
  std::size_t entityDraws = 0;
  double ltscale = 1;
  std::size_t hatchSegments = 0;

  Impl(OdDbDatabase* d, OdGiFontResolver* f, OdGiVectorizeOptions o) : db(d), fonts(f ? f : &boxFonts), opt(o) {
    ltscale = db ? db->headerVars().ltscale : 1.0;
    if (!fin(ltscale) || ltscale <= 0) ltscale = 1;
  }
  ~Impl() { clearTemplates(); }

  void begin(OdGiDisplayList& out) {
    dl = &out;
    layers.clear();  // indices are per display list
    clearTemplates();
  }

  bool full() {
    if (dl->prims.size() >= opt.maxPrimitives || dl->points.size() >= opt.maxPrimitives * 4) budgetExceeded = true;
    return budgetExceeded || cancelled;
  }
  // Counts one entity drawn; false once the regeneration is to stop.
  bool countEntity() {
    if (++entityDraws > opt.maxEntityDraws) budgetExceeded = true;
    if ((entityDraws & 4095) == 0 && opt.cancelled && opt.cancelled()) cancelled = true;
    return !full();
  }

  // --- traits
  const LayerInfo& layerInfo(const OdDbObjectId& id) {
    auto it = layers.find(id.stub());
    if (it != layers.end()) return it->second;
    LayerInfo li;
    if (dl->layerKeys.size() < 0xFFFF) {
      li.index = std::uint16_t(dl->layerKeys.size());
      dl->layerKeys.push_back(odgiKeyOf(id));
    } else {
      li.index = 0;
    }
    if (const auto* l = peek<OdDbLayerTableRecord>(id)) {
      const OdCmColor& c = l->queryColor();
      if (c.isByColor())
        li.color = OdGiColor::rgb(c.queryTrueColorValue());
      else {
        int aci = std::abs(c.queryColorIndex());
        li.color = OdGiColor::aci(aci >= 1 && aci <= 255 ? aci : 7);
      }
      li.linetype = l->queryLinetypeId();
      int lw = l->queryLineweight();
      li.lineweight = lw >= 0 ? lw : 25;
      li.isZero = l->queryName() == OdString(u"0");
    }
    return layers.emplace(id.stub(), li).first->second;
  }

  const LinetypeInfo& linetypeInfo(const OdDbObjectId& id) {
    auto it = linetypes.find(id.stub());
    if (it != linetypes.end()) return it->second;
    LinetypeInfo info;
    if (const auto* lt = peek<OdDbLinetypeTableRecord>(id)) {
      double total = 0;
      bool ok = !lt->queryDashes().empty() && lt->queryDashes().size() <= 64;
      for (auto& d : lt->queryDashes()) {
        if (!fin(d.length)) ok = false;
        if ((d.isText() || d.isShape()) && fin(d.scale) && fin(d.rotation) && fin(d.offset.x) && fin(d.offset.y)) {
          OdGiLinetypeElement el;
          el.dash = std::uint32_t(info.pattern.dashes.size());
          if (d.isText()) {
            el.text = odgiDecodeTextCodes(d.text.str());
          } else if (d.shapeNumber > 0 && d.shapeNumber < 0x10000) {
            el.text = std::u32string(1, char32_t(d.shapeNumber));
          }
          el.height = d.scale > 0 ? d.scale : 1;
          el.rotation = d.rotation;
          el.offsetX = d.offset.x;
          el.offsetY = d.offset.y;
          el.absoluteRotation = d.isRotationAbsolute();
          // Text heights come from the style when it fixes one.
          StyleInfo& st = styleInfo(d.styleId);
          if (d.isText() && st.height > 0) el.height *= st.height;
          el.font = std::uint16_t(info.fontsOf.size());
          info.fontsOf.push_back(st.font);
          if (!el.text.empty()) info.pattern.elements.push_back(std::move(el));
        }
        info.pattern.dashes.push_back(d.length);
        total += std::fabs(d.length);
      }
      if (ok && total > 0) {
        info.pattern.patternLength = total;
        info.continuous = false;
      }
    }
    return linetypes.emplace(id.stub(), info).first->second;
  }

  StyleInfo& styleInfo(const OdDbObjectId& id) {
    auto it = styles.find(id.stub());
    if (it != styles.end()) return it->second;
    StyleInfo si;
    const auto* st = peek<OdDbTextStyleTableRecord>(id);
    if (!st && db) st = peek<OdDbTextStyleTableRecord>(db->queryCurrentTextStyleId());
    if (st) {
      si.spec.fileName = st->queryFontFileName().str();
      si.spec.bigFontName = st->queryBigFontFileName().str();
      si.spec.typeface = st->queryTypeface().str();
      si.spec.bold = st->testBold();
      si.spec.italic = st->testItalic();
      si.height = st->queryTextSize();
      si.widthFactor = st->queryXScale();
      si.oblique = st->queryObliquingAngle();
    }
    if (si.spec.fileName.empty() && si.spec.typeface.empty()) si.spec.fileName = u"txt";
    si.font = fonts->resolve(si.spec);
    if (!si.font) si.font = boxFallback ? boxFallback->resolve(si.spec) : boxFonts.resolve(si.spec);
    return styles.emplace(id.stub(), si).first->second;
  }

  // Resolves the traits of an entity into the display list's current traits.
  // Returns the entity's effective layer (for blocks it references).
  const LayerInfo* setTraits(const OdDbEntity* e, const Ctx& ctx) {
    const LayerInfo* layer = &layerInfo(e->queryLayerId());
    if (!ctx.topLevel && layer->isZero && ctx.inheritLayer) layer = ctx.inheritLayer;
    auto& t = dl->traits;
    t.layer = layer->index;
    t.layer2 = ctx.topLevel ? layer->index : ctx.layer2;
    const OdCmColor& c = e->queryColor();
    switch (c.queryColorMethod()) {
      case OdCmEntityColor::kByLayer: t.color = layer->color; break;
      case OdCmEntityColor::kByBlock: t.color = ctx.byBlockColor; break;
      case OdCmEntityColor::kByColor: t.color = OdGiColor::rgb(c.queryTrueColorValue()); break;
      default: {
        int aci = c.queryColorIndex();
        t.color = OdGiColor::aci(aci >= 1 && aci <= 255 ? aci : 7);
      }
    }
    int lw = e->queryLineWeight();
    if (lw == OdDb::kLnWtByLayer) lw = layer->lineweight;
    else if (lw == OdDb::kLnWtByBlock) lw = ctx.byBlockLineweight;
    else if (lw < 0) lw = 25;
    t.lineweight = std::int16_t(std::clamp(lw, 0, 211));
    // Linetype.
    OdDbObjectId ltId = e->queryLinetypeId();
    const auto* lt = peek<OdDbLinetypeTableRecord>(ltId);
    if (!lt || lt->isByLayer()) ltId = layer->linetype;
    else if (lt->isByBlock()) ltId = ctx.byBlockLinetype;
    t.linetype = dlLinetype(ltId, ltscale * e->queryLinetypeScale() * ctx.scale);
    if (opt.plotStyleType && opt.plotStyles) applyPlotStyle(e, *layer, ctx);
    const OdCmTransparency& tr = e->queryTransparency();
    t.transparency = (!tr.isByLayer() && !tr.isByBlock() && (tr.value & 0x02000000u)) ? std::uint16_t(255 - tr.alpha()) : 0;
    return layer;
  }

  // The display list's linetype for a linetype record at a scale (0: continuous).
  std::uint16_t dlLinetype(const OdDbObjectId& ltId, double s) {
    const LinetypeInfo& li = linetypeInfo(ltId);
    if (li.continuous || !fin(s) || s <= 0) return 0;
    OdGiLinetype lt2 = li.pattern;
    for (double& d : lt2.dashes) d *= s;
    lt2.patternLength *= s;
    for (auto& el : lt2.elements) {
      el.height *= s;
      el.offsetX *= s;
      el.offsetY *= s;
      el.font = dl->addFont(li.fontsOf[el.font]);
    }
    return lt2.patternLength > 0 && fin(lt2.patternLength) ? dl->addLinetype(lt2) : 0;
  }

  // The name of an entity's style in a drawing of named plot styles: its own, its layer's,
  // its block reference's, or the default of the plot-style-name dictionary.
  OdString plotStyleName(const OdDbEntity* e, const LayerInfo& layer, const Ctx& ctx) {
    const auto* dict = peek<OdDbDictionary>(db->queryPlotStyleNameDictionaryId());
    OdString name;
    switch (e->queryPlotStyleNameType()) {
      case OdDb::kPlotStyleNameById:
        if (dict) name = dict->nameAt(e->queryPlotStyleNameId());
        break;
      case OdDb::kPlotStyleNameByLayer:
        if (const auto* l = peek<OdDbLayerTableRecord>(odgiIdOfKey(dl->layerKeys.empty() ? 0 : dl->layerKeys[layer.index])))
          name = l->queryPlotStyleName();
        break;
      case OdDb::kPlotStyleNameByBlock: name = ctx.byBlockPlotStyle; break;
      default:
        if (const auto* d = dynamic_cast<const OdDbDictionaryWithDefault*>(dict)) name = d->nameAt(d->queryDefaultId());
        break;
    }
    return name.isEmpty() ? OdString(u"Normal") : name;
  }

  // The entity's plot style on top of its colour and lineweight, by its colour number in a
  // colour-dependent table and by its style's name in a named one, resolved the same way.
  void applyPlotStyle(const OdDbEntity* e, const LayerInfo& layer, const Ctx& ctx = Ctx()) {
    auto& t = dl->traits;
    OdPsPlotStyleValues v;
    if (opt.plotStyleType == 1) {
      int n = t.color.isRgb() ? 7 : t.color.index();
      v = odPsResolvePlotStyle(opt.plotStyles.get(), n);
    } else {
      OdPsPlotStylePtr st = opt.plotStyles->findPlotStyleByName(plotStyleName(e, layer, ctx));
      if (!st) return;
      for (unsigned i = 0; i < opt.plotStyles->plotStyleCount(); ++i)
        if (opt.plotStyles->plotStyleByIndex(i) == st) {
          v = odPsResolvePlotStyle(opt.plotStyles.get(), int(i) + 1);
          break;
        }
    }
    std::uint32_t rgb = t.color.isRgb() ? t.color.rgbValue() : odgiAciToRgb(t.color.index());
    OdPsAppliedTraits a = odPsApplyPlotStyle(v, rgb, t.lineweight / 100.0);
    // Colour 7 keeps following the background unless the style sets a colour of its own.
    bool changes = (v.m_colorPolicy & (OdPs::kOwnColor | OdPs::kGrayscale)) || v.m_nScreening < 100;
    if (changes) t.color = OdGiColor::rgb(a.rgb);
    if (a.lineweightMm >= 0 && std::isfinite(a.lineweightMm)) t.lineweight = std::int16_t(std::clamp(std::lround(a.lineweightMm * 100), 0L, 211L));
  }

  // --- emitting in world coordinates
  OdGePoint3d W(const Ctx& ctx, const OdGePoint3d& p) const { return ctx.identity ? p : ctx.xform * p; }
  OdGeVector3d WV(const Ctx& ctx, const OdGeVector3d& v) const { return ctx.identity ? v : ctx.xform * v; }

  void polyline(const Ctx& ctx, std::vector<OdGePoint3d> pts, bool closed) {
    if (pts.empty() || full()) return;
    if (!ctx.identity)
      for (auto& p : pts) p = ctx.xform * p;
    dl->addPolyline(pts.data(), pts.size(), closed);
  }
  void polygon(const Ctx& ctx, std::vector<OdGePoint3d> pts) {
    if (pts.size() < 3 || full()) return;
    if (!ctx.identity)
      for (auto& p : pts) p = ctx.xform * p;
    dl->addPolygon(pts.data(), pts.size());
  }
  // A surface face for the depth devices (3 or 4 corners); group > 0 shades smoothly.
  void face(const Ctx& ctx, std::vector<OdGePoint3d> pts, std::uint32_t group) {
    if (pts.size() < 3 || pts.size() > 4 || full()) return;
    if (!ctx.identity)
      for (auto& p : pts) p = ctx.xform * p;
    dl->addFace(pts.data(), pts.size(), group);
  }
  std::uint32_t newFaceGroup() {
    blockNotShared();
    return ++faceGroups;
  }
  std::uint32_t faceGroups = 0;
  void arc(const Ctx& ctx, const OdGePoint3d& c, const OdGeVector3d& a, const OdGeVector3d& b, double t0, double t1) {
    if (full()) return;
    dl->addArc(W(ctx, c), WV(ctx, a), WV(ctx, b), t0, t1);
  }

  // --- entities
  void entity(const OdDbEntity* e, const Ctx& ctx);
  void entityBody(const OdDbEntity* e, const Ctx& ctx);
  // Curves and areas with a thickness: a copy moved along the extrusion, edges joining
  // the two and side faces for the depth devices.
  void extrude(std::size_t firstPrim, const OdGeVector3d& d);
  void insert(const OdDbBlockReference* ref, const Ctx& ctx, const LayerInfo* layer);
  // The block's entities [from, to) in its order.
  void drawBlock(const OdDbObjectId& blockId, const Ctx& ctx, std::size_t from = 0, std::size_t to = ~std::size_t(0));
  // The block drawn in parts on several threads into out (empty, its room made) and joined;
  // false, with out emptied again, when it is to be drawn on this thread (OdGiVectorizeParts.cpp).
  bool drawInParts(const OdDbObjectId& blockId, OdGiDisplayList& out);

  // --- blocks drawn once for the references that draw them alike (OdGiBlockTemplates.cpp)
  struct BlockTemplate;
  struct TemplateKey;
  struct TemplateKeyHash;
  struct TemplateEntry;
  struct Recording;
  std::unordered_map<TemplateKey, TemplateEntry, TemplateKeyHash>* templates = nullptr;
  Recording* recording = nullptr;
  std::size_t placed = 0;
  // The most a placement asked the list to hold (its primitives and points after it), for
  // the bounds of a list drawn in parts.
  std::size_t askedPrims = 0, askedPoints = 0;
  std::size_t threadsUsed = 1;  // of the last list
  // One reference's drawing of a block (ctx: the reference's); by a shared drawing of the
  // block where one is made, else entity by entity.
  void drawReferencedBlock(const OdDbObjectId& blockId, const Ctx& ctx);
  const BlockTemplate* templateFor(const OdDbObjectId& blockId, const Ctx& ctx, bool force);
  std::unique_ptr<BlockTemplate> makeTemplate(const OdDbObjectId& blockId, const Ctx& ctx);
  // Appends a shared drawing placed by m; false when it would pass a bound (then the caller
  // draws entity by entity, stopping where the bound says).
  bool placeTemplate(const BlockTemplate& t, const OdGeMatrix3d& m);
  void placePrims(const BlockTemplate& t, const OdGeMatrix3d& m);
  void placeFaces(const BlockTemplate& t, const OdGeMatrix3d& m);
  // Something drawn while a block is being made for sharing that a shared drawing cannot
  // reproduce exactly: the block is drawn entity by entity for every reference.
  void blockNotShared();
  void clearTemplates();
  void lwpolyline(const OdDbPolyline* pl, const Ctx& ctx);
  void oldPolyline(const OdDbOldPolylineBase* pl, const Ctx& ctx);
  void widePolyline(const Ctx& ctx, const OdGeMatrix3d& toWorld, const std::vector<OdGePoint2d>& pts,
                    const std::vector<double>& bulges, const std::vector<std::pair<double, double>>& widths, bool closed);
  void text(const OdDbText* t, const Ctx& ctx);
  void mtext(const OdDbMText* t, const Ctx& ctx);
  // A mask behind multiline text: fill colour or the background, widened by the scale factor.
  struct TextMask {
    bool on = false, background = false;
    OdGiColor color;
    double scale = 1.5;
    double frameGap = -1;  // >= 0: a frame this far around the text (multileaders)
  };
  void mtextBody(const Ctx& ctx, const OdGiMTextParams& p, const OdGePoint3d& location, const OdGeVector3d& xdir,
                 const OdGeVector3d& normal, const TextMask& mask);
  void hatch(const OdDbHatch* h, const Ctx& ctx);
  // Steps of a hatch (loops in its OCS, toWorld from there): a solid or gradient fill; the
  // lines of its pattern (false when denser than the bound allows); loops in world coordinates.
  void solidHatch(const OdDbHatch* h, const Ctx& ctx, const OdGeMatrix3d& toWorld,
                  const std::vector<std::vector<OdGePoint2d>>& loops);
  bool patternSegments(const OdDbHatch* h, const Ctx& ctx, const OdGeMatrix3d& toWorld,
                       const std::vector<std::vector<OdGePoint2d>>& loops,
                       std::vector<std::pair<OdGePoint3d, OdGePoint3d>>& segs);
  std::vector<std::vector<OdGePoint3d>> hatchWorldLoops(const Ctx& ctx, const OdGeMatrix3d& toWorld,
                                                        const std::vector<std::vector<OdGePoint2d>>& loops);
  OdGePoint3d hatchPoint(const Ctx& ctx, const OdGeMatrix3d& toWorld, const OdGePoint2d& p) const {
    return W(ctx, toWorld * OdGePoint3d(p.x, p.y, 0));
  }
  void subDMesh(const OdDbSubDMesh* m, const Ctx& ctx);
  void point(const OdDbPoint* p, const Ctx& ctx);
  void leader(const OdDbLeader* l, const Ctx& ctx);
  void mleader(const OdDbMLeader* l, const Ctx& ctx);
  void mline(const OdDbMline* m, const Ctx& ctx);
  void image(const OdDbRasterImage* im, const Ctx& ctx);
  void underlay(const OdDbUnderlayReference* u, const Ctx& ctx);
  void arrow(const Ctx& ctx, const OdGePoint3d& tip, const OdGeVector3d& dir, double size, const OdGeVector3d& normal);
  void modelerEdges(const OdDbModelerGeometry* m, const Ctx& ctx);
  // Proxy graphics of entities of classes the kit does not know.
  void proxyGraphics(const OdDbEntity* e, const Ctx& ctx, const LayerInfo* layer);
  // Construction lines and rays: the device draws them to the edges of the view.
  void endless(const Ctx& ctx, const OdGePoint3d& base, const OdGeVector3d& dir, bool ray);
  // Text split into runs at the underline/overline/strike-through toggles (1, 2, 3).
  void decoratedRuns(const Ctx& ctx, const OdGiFontPtr& font, const std::u32string& raw, const OdGePoint3d& origin,
                     const OdGeVector3d& xAxis, const OdGeVector3d& yAxis, std::uint8_t decorations);
  void textRun(const Ctx& ctx, const OdGiFontPtr& font, const std::u32string& chars, const OdGePoint3d& origin,
               const OdGeVector3d& xAxis, const OdGeVector3d& yAxis, std::uint8_t decorations);
};
