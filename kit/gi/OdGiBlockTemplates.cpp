// Blocks drawn once for the references that draw them alike. A block's entities are
// drawn in the block's own coordinates the second time references ask for the same
// drawing (same block, depth, by-block colour, linetype, lineweight and plot style, layer
// they inherit, and the same turn and scale); every reference then places that drawing by
// its matrix. Nested references stay placements of their own block's drawing, placed by
// the product of the matrices, so every point is the one drawing entity by entity makes.
#include <cstring>

#include "OdGiVectorizerImpl.h"

namespace {
// OdGeMatrix3d::transform where the compiler sees it, the same arithmetic: every point of
// every placed drawing goes through here.
inline OdGePoint3d mapped(const OdGeMatrix3d& m, const OdGePoint3d& p) {
  const auto& e = m.entry;
  const double x = e[0][0] * p.x + e[0][1] * p.y + e[0][2] * p.z + e[0][3];
  const double y = e[1][0] * p.x + e[1][1] * p.y + e[1][2] * p.z + e[1][3];
  const double z = e[2][0] * p.x + e[2][1] * p.y + e[2][2] * p.z + e[2][3];
  const double w = e[3][0] * p.x + e[3][1] * p.y + e[3][2] * p.z + e[3][3];
  if (w != 1.0 && w != 0.0) return {x / w, y / w, z / w};
  return {x, y, z};
}
inline OdGeVector3d mapped(const OdGeMatrix3d& m, const OdGeVector3d& v) {
  const auto& e = m.entry;
  return {e[0][0] * v.x + e[0][1] * v.y + e[0][2] * v.z, e[1][0] * v.x + e[1][1] * v.y + e[1][2] * v.z,
          e[2][0] * v.x + e[2][1] * v.y + e[2][2] * v.z};
}
}  // namespace

// The primitives and faces of one block in its own coordinates, with the blocks it
// references kept as placements at their place in the order.
struct OdGiVectorizer::Impl::BlockTemplate {
  OdGiDisplayList geom;  // prims, points, doubles, ints, texts, images, faces, facePoints
  struct Placement {
    std::uint32_t atPrim = 0, atFace = 0;  // before geom.prims[atPrim] and geom.faces[atFace]
    const BlockTemplate* block = nullptr;
    OdGeMatrix3d m;  // in this block's coordinates
  };
  std::vector<Placement> nested;
  // Of one reference, nested ones included: entities counted against the bound, and what
  // it adds to the list.
  std::size_t entities = 0, prims = 0, points = 0;
};

struct OdGiVectorizer::Impl::TemplateKey {
  OdDbStub* block = nullptr;
  int depth = 0;
  std::uint32_t color = 0;
  OdDbStub* linetype = nullptr;
  int lineweight = 0;
  const LayerInfo* inheritLayer = nullptr;
  std::uint16_t layer2 = 0;
  double linear[9] = {};  // the turn and scale of the world matrix (they decide linetype scales below)
  std::u16string plotStyle;
  bool operator==(const TemplateKey& o) const {
    return block == o.block && depth == o.depth && color == o.color && linetype == o.linetype &&
           lineweight == o.lineweight && inheritLayer == o.inheritLayer && layer2 == o.layer2 &&
           std::memcmp(linear, o.linear, sizeof linear) == 0 && plotStyle == o.plotStyle;
  }
};

struct OdGiVectorizer::Impl::TemplateKeyHash {
  std::size_t operator()(const TemplateKey& k) const {
    std::size_t h = std::hash<const void*>()(k.block);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::size_t(k.depth));
    mix(k.color);
    mix(std::hash<const void*>()(k.linetype));
    mix(std::size_t(k.lineweight));
    mix(std::hash<const void*>()(k.inheritLayer));
    mix(k.layer2);
    for (double d : k.linear) mix(std::hash<double>()(d));
    return h;
  }
};

struct OdGiVectorizer::Impl::TemplateEntry {
  std::unique_ptr<BlockTemplate> made;
  bool seen = false;     // one reference drew it entity by entity already
  bool unshared = false;  // cannot be shared: always entity by entity
};

// The block being drawn for sharing: where its primitives start in the list.
struct OdGiVectorizer::Impl::Recording {
  BlockTemplate* block = nullptr;
  std::size_t prims = 0, points = 0, doubles = 0, ints = 0, texts = 0, images = 0, faces = 0, facePoints = 0;
  std::size_t nestedEntities = 0;
  bool unshared = false;
};

void OdGiVectorizer::Impl::clearTemplates() {
  delete templates;
  templates = nullptr;
  placed = 0;
}

void OdGiVectorizer::Impl::blockNotShared() {
  if (recording) recording->unshared = true;
}

void OdGiVectorizer::Impl::drawReferencedBlock(const OdDbObjectId& blockId, const Ctx& ctx) {
  if (recording) {
    // Inside a block drawn for sharing: the reference becomes a placement.
    const BlockTemplate* t = templateFor(blockId, ctx, true);
    if (!t) {
      blockNotShared();
      return;
    }
    const Recording& r = *recording;
    recording->block->nested.push_back({std::uint32_t(dl->prims.size() - r.prims),
                                        std::uint32_t(dl->faces.size() - r.faces), t, ctx.xform});
    recording->nestedEntities += t->entities;
    return;
  }
  if (const BlockTemplate* t = opt.shareBlocks ? templateFor(blockId, ctx, false) : nullptr) {
    if (placeTemplate(*t, ctx.xform)) return;
  }
  drawBlock(blockId, ctx);
}

const OdGiVectorizer::Impl::BlockTemplate* OdGiVectorizer::Impl::templateFor(const OdDbObjectId& blockId,
                                                                               const Ctx& ctx, bool force) {
  if (!templates) templates = new std::unordered_map<TemplateKey, TemplateEntry, TemplateKeyHash>();
  TemplateKey key;
  key.block = blockId.stub();
  key.depth = ctx.depth;
  key.color = ctx.byBlockColor.v;
  key.linetype = ctx.byBlockLinetype.stub();
  key.lineweight = ctx.byBlockLineweight;
  key.inheritLayer = ctx.inheritLayer;
  key.layer2 = ctx.layer2;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) key.linear[r * 3 + c] = ctx.world.entry[r][c];
  key.plotStyle = ctx.byBlockPlotStyle.str();
  TemplateEntry& e = (*templates)[key];  // entries stay where they are while the map grows
  if (e.unshared) return nullptr;
  if (e.made) return e.made.get();
  // A drawing met once is drawn entity by entity: sharing pays from the second reference.
  if (!force && !e.seen) {
    e.seen = true;
    return nullptr;
  }
  e.made = makeTemplate(blockId, ctx);
  if (!e.made) e.unshared = true;
  return e.made.get();
}

std::unique_ptr<OdGiVectorizer::Impl::BlockTemplate> OdGiVectorizer::Impl::makeTemplate(const OdDbObjectId& blockId,
                                                                                        const Ctx& ctx) {
  auto t = std::make_unique<BlockTemplate>();
  Recording rec;
  rec.block = t.get();
  rec.prims = dl->prims.size();
  rec.points = dl->points.size();
  rec.doubles = dl->doubles.size();
  rec.ints = dl->ints.size();
  rec.texts = dl->texts.size();
  rec.images = dl->images.size();
  rec.faces = dl->faces.size();
  rec.facePoints = dl->facePoints.size();
  Recording* outer = recording;
  recording = &rec;
  const std::size_t draws = entityDraws;
  const std::uint32_t groups = faceGroups;
  const OdGiDisplayList::Traits traits = dl->traits;
  // Counted on its own: the count of one reference is added where a reference places it.
  entityDraws = 0;
  Ctx local = ctx;
  local.xform = OdGeMatrix3d();
  local.identity = true;
  drawBlock(blockId, local);
  const bool ok = !rec.unshared && !budgetExceeded && !cancelled;
  t->entities = entityDraws + rec.nestedEntities;
  entityDraws = draws;
  budgetExceeded = false;  // it was not set before (nothing is drawn once it is)
  faceGroups = groups;
  dl->traits = traits;
  recording = outer;

  // The block's part of the list moves to the drawing, its indices from 0.
  OdGiDisplayList& g = t->geom;
  g.prims.assign(dl->prims.begin() + std::ptrdiff_t(rec.prims), dl->prims.end());
  g.points.assign(dl->points.begin() + std::ptrdiff_t(rec.points), dl->points.end());
  g.doubles.assign(dl->doubles.begin() + std::ptrdiff_t(rec.doubles), dl->doubles.end());
  g.ints.assign(dl->ints.begin() + std::ptrdiff_t(rec.ints), dl->ints.end());
  g.texts.assign(std::make_move_iterator(dl->texts.begin() + std::ptrdiff_t(rec.texts)),
                 std::make_move_iterator(dl->texts.end()));
  g.images.assign(std::make_move_iterator(dl->images.begin() + std::ptrdiff_t(rec.images)),
                  std::make_move_iterator(dl->images.end()));
  g.faces.assign(dl->faces.begin() + std::ptrdiff_t(rec.faces), dl->faces.end());
  g.facePoints.assign(dl->facePoints.begin() + std::ptrdiff_t(rec.facePoints), dl->facePoints.end());
  dl->prims.resize(rec.prims);
  dl->points.resize(rec.points);
  dl->doubles.resize(rec.doubles);
  dl->ints.resize(rec.ints);
  dl->texts.resize(rec.texts);
  dl->images.resize(rec.images);
  dl->faces.resize(rec.faces);
  dl->facePoints.resize(rec.facePoints);
  if (!ok) return nullptr;
  for (OdGiPrim& pr : g.prims) {
    switch (pr.kind) {
      case OdGiPrimKind::kPolyline:
      case OdGiPrimKind::kPoint: pr.pts -= std::uint32_t(rec.points); break;
      case OdGiPrimKind::kPolygon: {
        pr.pts -= std::uint32_t(rec.points);
        pr.aux -= std::uint32_t(rec.ints);
        if (pr.flags & kPrimGradient) g.ints[pr.aux + 2 + g.ints[pr.aux]] -= std::uint32_t(rec.doubles);
        break;
      }
      case OdGiPrimKind::kArc: pr.aux -= std::uint32_t(rec.doubles); break;
      case OdGiPrimKind::kText: pr.aux -= std::uint32_t(rec.texts); break;
      case OdGiPrimKind::kImage: pr.aux -= std::uint32_t(rec.images); break;
    }
  }
  for (OdGiFace& f : g.faces) f.pts -= std::uint32_t(rec.facePoints);
  t->prims = g.prims.size();
  t->points = g.points.size();
  for (const BlockTemplate::Placement& p : t->nested) {
    t->prims += p.block->prims;
    t->points += p.block->points;
  }
  return t;
}

bool OdGiVectorizer::Impl::placeTemplate(const BlockTemplate& t, const OdGeMatrix3d& m) {
  askedPrims = std::max(askedPrims, dl->prims.size() + t.prims);
  askedPoints = std::max(askedPoints, dl->points.size() + t.points);
  // Drawn entity by entity, the bounds stop inside the block: leave that to that way.
  if (entityDraws + t.entities > opt.maxEntityDraws || dl->prims.size() + t.prims >= opt.maxPrimitives ||
      dl->points.size() + t.points >= opt.maxPrimitives * 4)
    return false;
  const std::size_t before = entityDraws;
  entityDraws += t.entities;
  ++placed;
  const OdGiDisplayList::Traits traits = dl->traits;
  placePrims(t, m);
  placeFaces(t, m);
  dl->traits = traits;
  if (opt.cancelled && (before >> 12) != (entityDraws >> 12) && opt.cancelled()) cancelled = true;
  return true;
}

void OdGiVectorizer::Impl::placePrims(const BlockTemplate& t, const OdGeMatrix3d& m) {
  const OdGiDisplayList& g = t.geom;
  OdGiDisplayList& out = *dl;
  std::size_t next = 0;
  for (std::size_t i = 0;; ++i) {
    for (; next < t.nested.size() && t.nested[next].atPrim == i; ++next)
      placePrims(*t.nested[next].block, m * t.nested[next].m);
    if (i == g.prims.size()) break;
    const OdGiPrim& pr = g.prims[i];
    // Lines, points and arcs go straight in, as the adders would put them (the traits are the
    // primitive's own): dropped where a mapped coordinate is out of range, as the adders drop them.
    switch (pr.kind) {
      case OdGiPrimKind::kPolyline:
      case OdGiPrimKind::kPoint: {
        const std::size_t at = out.points.size();
        out.points.resize(at + pr.npts);
        OdGePoint3d* q = out.points.data() + at;
        bool ok = true;
        for (std::uint32_t k = 0; k < pr.npts; ++k) {
          q[k] = mapped(m, g.points[pr.pts + k]);
          ok = ok && OdGiDisplayList::usable(q[k]);
        }
        if (!ok) {
          out.points.resize(at);
          continue;
        }
        OdGiPrim p = pr;
        p.pts = std::uint32_t(at);
        out.prims.push_back(p);
        continue;
      }
      case OdGiPrimKind::kArc: {
        const double* d = &g.doubles[pr.aux];
        const OdGePoint3d c = mapped(m, OdGePoint3d(d[0], d[1], d[2]));
        const OdGeVector3d a = mapped(m, OdGeVector3d(d[3], d[4], d[5])), b = mapped(m, OdGeVector3d(d[6], d[7], d[8]));
        const double v[11] = {c.x, c.y, c.z, a.x, a.y, a.z, b.x, b.y, b.z, d[9], d[10]};
        bool ok = true;
        for (double x : v) ok = ok && OdGiDisplayList::usable(x);
        if (!ok) continue;
        if (a.isZeroLength(1e-300) && b.isZeroLength(1e-300)) break;  // a point: the adder makes it
        OdGiPrim p = pr;
        p.aux = std::uint32_t(out.doubles.size());
        out.doubles.insert(out.doubles.end(), v, v + 11);
        out.prims.push_back(p);
        continue;
      }
      default: break;
    }
    auto& tr = out.traits;
    tr.color = pr.color;
    tr.lineweight = pr.lineweight;
    tr.layer = pr.layer;
    tr.layer2 = pr.layer2;
    tr.linetype = pr.linetype;
    tr.transparency = pr.transparency;
    const std::size_t count = out.prims.size();
    switch (pr.kind) {
      case OdGiPrimKind::kPolygon: {
        const std::uint32_t loops = g.ints[pr.aux];
        std::vector<OdGePoint3d> pts(pr.npts);
        for (std::uint32_t k = 0; k < pr.npts; ++k) pts[k] = mapped(m, g.points[pr.pts + k]);
        out.addPolygonLoops(pts.data(), &g.ints[pr.aux + 1], loops, (pr.flags & kPrimOddEven) != 0);
        if (out.prims.size() == count) break;
        out.prims.back().flags |= pr.flags & kPrimBackground;
        if (pr.flags & kPrimGradient) {
          // After the loop counts: the second colour and where the direction is.
          const std::uint32_t* after = &g.ints[pr.aux + 1 + loops];
          const double* d = &g.doubles[after[1]];
          const OdGeVector3d dir = mapped(m, OdGeVector3d(d[0], d[1], d[2]));
          out.prims.back().flags |= kPrimGradient;
          out.ints.push_back(after[0]);
          out.doubles.insert(out.doubles.end(), {dir.x, dir.y, dir.z});
          out.ints.push_back(std::uint32_t(out.doubles.size() - 3));
        }
        break;
      }
      case OdGiPrimKind::kArc: {
        const double* d = &g.doubles[pr.aux];
        out.addArc(mapped(m, OdGePoint3d(d[0], d[1], d[2])), mapped(m, OdGeVector3d(d[3], d[4], d[5])),
                   mapped(m, OdGeVector3d(d[6], d[7], d[8])), d[9], d[10]);
        break;
      }
      case OdGiPrimKind::kText: {
        OdGiTextRun run = g.texts[pr.aux];
        run.origin = mapped(m, run.origin);
        run.xAxis = mapped(m, run.xAxis);
        run.yAxis = mapped(m, run.yAxis);
        out.addText(std::move(run));
        break;
      }
      case OdGiPrimKind::kImage: {
        OdGiImage im = g.images[pr.aux];
        im.origin = mapped(m, im.origin);
        im.u = mapped(m, im.u);
        im.v = mapped(m, im.v);
        out.addImage(std::move(im));
        break;
      }
      default: break;
    }
  }
}

void OdGiVectorizer::Impl::placeFaces(const BlockTemplate& t, const OdGeMatrix3d& m) {
  const OdGiDisplayList& g = t.geom;
  std::size_t next = 0;
  for (std::size_t i = 0;; ++i) {
    for (; next < t.nested.size() && t.nested[next].atFace == i; ++next)
      placeFaces(*t.nested[next].block, m * t.nested[next].m);
    if (i == g.faces.size()) break;
    const OdGiFace& f = g.faces[i];
    dl->traits.color = f.color;
    dl->traits.layer = f.layer;
    dl->traits.layer2 = f.layer2;
    OdGePoint3d q[4];
    for (std::uint8_t k = 0; k < f.npts && k < 4; ++k) q[k] = mapped(m, g.facePoints[f.pts + k]);
    dl->addFace(q, f.npts, f.group);
  }
}
