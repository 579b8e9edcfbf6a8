// Blocks, block references and the dispatch of each entity to its drawing.
#include "OdDbObjectTypes.h"
#include "OdDbUnderlay.h"
#include "OdGiAcis.h"
#include "OdGiVectorizerImpl.h"

// Draws the entities of one block record with index from `from` up to `to` (or the entity count,
// if smaller). `activeBlocks` holds the block being drawn and every block above it on the current
// path. A block that reappears inside itself is caught at the check below, before any of its
// entities are drawn.
void OdGiVectorizer::Impl::drawBlock(const OdDbObjectId& blockId, const Ctx& ctx, std::size_t from, std::size_t to) {
  const auto* btr = peek<OdDbBlockTableRecord>(blockId);
  if (!btr) return;
  // Past the depth bound nothing is drawn, for every reference at that depth alike (the depth
  // is part of what a shared drawing is made for); a block inside itself draws nothing either,
  // which depends on the blocks above it, so that one is not shared.
  if (ctx.depth > opt.maxBlockDepth) return;
  // The stub is removed again once the loop ends. A block that is referenced twice side by side
  // therefore draws both times; only a reference nested inside itself draws nothing.
  if (activeBlocks.count(blockId.stub())) {
    blockNotShared();
    return;
  }
  // This is inserted before the loop so that a reference to this same block, found while its
  // entities are drawn, meets the check above.
  activeBlocks.insert(blockId.stub());
  const std::vector<OdDbObjectId>& ids = btr->queryEntityIds();
  // With 10 entities, from = 4 and to = 100, entities 4 to 9 are drawn. A `from` at or past the
  // bound draws nothing.
  for (std::size_t k = from; k < std::min(to, ids.size()); ++k) {
    const OdDbObjectId& id = ids[k];
    // Once `full()` reports true, the remaining entities of the block are left out.
    if (full()) break;
    const auto* e = peek<OdDbEntity>(id);
    if (!e || e->isErased()) continue;
    // This is the primitive count before the entity, so the group added below covers exactly what
    // this one entity appended.
    const std::size_t first = dl->prims.size();
    // The catch is inside the loop, so after an `OdError` the stub is still erased below and the
    // next entity still draws.
    try {
      entity(e, ctx);
    } catch (const OdError&) {
      // A broken entity is skipped; the rest of the block still draws.
    }
    // What one entity of the drawn block made is culled as one by the devices.
    if (ctx.topLevel) dl->addGroup(first, dl->prims.size());
  }
  activeBlocks.erase(blockId.stub());
}

// Draws a block reference, or each cell of an MInsert array, with a child context. The child
// context is one level deeper, and its ByBlock colour, lineweight and linetype are taken from the
// reference. `layer` is the reference's own layer as resolved by `setTraits`; it is read for
// `layer2`, the ByLayer linetype and the inherited layer.
void OdGiVectorizer::Impl::insert(const OdDbBlockReference* ref, const Ctx& ctx, const LayerInfo* layer) {
  const auto* btr = peek<OdDbBlockTableRecord>(ref->queryBlockTableRecord());
  Ctx c2;
  c2.topLevel = false;
  c2.depth = ctx.depth + 1;
  // At top level the reference's own layer index is passed down. Deeper references keep the one
  // they were given, so everything nested under a top-level reference on layer L carries L's
  // index.
  c2.layer2 = ctx.topLevel ? layer->index : ctx.layer2;
  // `dl->traits` holds the reference's own resolved traits here, because `entityBody` calls
  // `setTraits` before dispatching to `insert`.
  c2.byBlockColor = dl->traits.color;
  c2.byBlockLineweight = dl->traits.lineweight;
  if (opt.plotStyleType == 2 && opt.plotStyles) c2.byBlockPlotStyle = plotStyleName(ref, *layer, ctx);
  c2.inheritLayer = layer;
  OdDbObjectId lt = ref->queryLinetypeId();
  const auto* ltr = peek<OdDbLinetypeTableRecord>(lt);
  // A missing or ByLayer linetype resolves to the layer's. A ByBlock one resolves to the linetype
  // handed down by the enclosing reference. Any other keeps its own.
  if (!ltr || ltr->isByLayer()) lt = layer->linetype;
  else if (ltr->isByBlock()) lt = ctx.byBlockLinetype;
  c2.byBlockLinetype = lt;
  OdGeMatrix3d bt;
  OdGeVector3d sc = ref->queryScaleFactors();
  // Some programs store a depth scale of 0 for flat drawings: what the block draws is flat
  // and shows the same at 1, where 0 would lose it all.
  if (sc.z == 0) sc.z = 1;
  // The depth scale was already forced to 1 above, so only a zero x or y scale is refused here. On
  // this return, the reference's attributes are not drawn either.
  if (!fin(sc) || sc.x == 0 || sc.y == 0 || !fin(ref->queryPosition()) || !fin(ref->queryRotation()))
    return;
  // With no block record, the base point is taken as the origin.
  OdGePoint3d origin = btr ? btr->queryOrigin() : OdGePoint3d();
  // Most references are not rotated: no turn to work out for each of them.
  const OdGeMatrix3d rot = ref->queryRotation() == 0 ? OdGeMatrix3d()
                                                     : OdGeMatrix3d::rotation(ref->queryRotation(), OdGeVector3d::kZAxis);
  // A block point is first moved so the base point sits at 0, then scaled, then turned. For
  // example, with base point (2,0), point (3,0), scale 2 and rotation 90°: (3,0) becomes (1,0),
  // then (2,0), then (0,2).
  OdGeMatrix3d local = rot * OdGeMatrix3d::scaling(OdGeVector3d(sc.x, sc.y, sc.z)) *
                       OdGeMatrix3d::translation(OdGePoint3d::kOrigin - origin);
  // The OCS matrix is applied last, after the move to the insertion point, so the position is read
  // in the reference's own plane.
  OdGeMatrix3d toOcs = ocs(ref->queryNormal());
  int rows = 1, cols = 1;
  double rs = 0, cs = 0;
  // Rows and columns are at least 1. A non-finite spacing becomes 0, which puts every cell on the
  // same spot.
  if (const auto* mi = dynamic_cast<const OdDbMInsertBlock*>(ref)) {
    rows = std::max(1, mi->queryRows());
    cols = std::max(1, mi->queryColumns());
    rs = fin(mi->queryRowSpacing()) ? mi->queryRowSpacing() : 0;
    cs = fin(mi->queryColumnSpacing()) ? mi->queryColumnSpacing() : 0;
    // The product is taken in double so that large row and column counts cannot overflow int. Both
    // counts shrink by the same factor, keeping the array's proportions. For example, 1000 × 1000
    // with a bound of 10000 gives f = 0.1 and 100 × 100 cells; truncation can leave slightly fewer
    // cells than the bound.
    if (double(rows) * cols > double(opt.maxInstances)) {
      double f = std::sqrt(double(opt.maxInstances) / (double(rows) * cols));
      rows = std::max(1, int(rows * f));
      cols = std::max(1, int(cols * f));
    }
  }
  // Both loops stop as soon as the list is full, so an array may be drawn only in part.
  for (int r = 0; r < rows && !full(); ++r) {
    for (int cidx = 0; cidx < cols && !full(); ++cidx) {
      // Array cells are laid out in the block's rotated frame.
      OdGeVector3d cell = rot * OdGeVector3d(cidx * cs, r * rs, 0);
      // The cell offset is added to the insertion point before the OCS matrix, so it lies in the
      // reference's plane.
      OdGeMatrix3d m = toOcs * OdGeMatrix3d::translation(ref->queryPosition().asVector() + cell) * local;
      // The identity flags let an untransformed parent skip a matrix product. The draw transform
      // and the world transform are built up separately, each from its own parent matrix.
      c2.xform = ctx.identity ? m : ctx.xform * m;
      c2.identity = false;
      c2.world = ctx.worldIdentity ? m : ctx.world * m;
      c2.worldIdentity = false;
      c2.scale = c2.world.scale();
      drawReferencedBlock(ref->queryBlockTableRecord(), c2);
    }
  }
  // Attributes belong to the reference itself.
  for (const OdDbObjectId& aid : ref->queryAttributeIds()) {
    const auto* a = peek<OdDbAttribute>(aid);
    if (!a || a->isErased() || a->testInvisible()) continue;
    entity(a, ctx);
  }
}

// Adds a filled triangle with its point at `tip`. Its base lies `size` back along `dir`, and it is
// size/3 wide across. For example, size 6 gives a base 6 units from the tip, 2 units wide. The
// `!(size > 0)` test also turns away NaN.
void OdGiVectorizer::Impl::arrow(const Ctx& ctx, const OdGePoint3d& tip, const OdGeVector3d& dir, double size,
                                 const OdGeVector3d& normal) {
  if (!(size > 0) || !fin(size) || dir.isZeroLength(1e-12)) return;
  OdGeVector3d d = dir.normal();
  OdGeVector3d side = safeNormal(normal).crossProduct(d).normal() * (size / 6);
  OdGePoint3d back = tip + d * size;
  polygon(ctx, {tip, back + side, back - side});
}

namespace {
// The thickness of the entities that have one, and their extrusion direction.
double thicknessOf(const OdDbEntity* e, OdGeVector3d& normal) {
  // The normal is set only for entity kinds that have a thickness. Every other kind returns 0 and
  // leaves the caller's normal as it was.
  if (const auto* x = as<OdDbLine>(e)) { normal = x->queryNormal(); return x->queryThickness(); }
  if (const auto* x = as<OdDbCircle>(e)) { normal = x->queryNormal(); return x->queryThickness(); }
  if (const auto* x = as<OdDbArc>(e)) { normal = x->queryNormal(); return x->queryThickness(); }
  if (const auto* x = as<OdDbPolyline>(e)) { normal = x->queryNormal(); return x->queryThickness(); }
  if (const auto* x = as<OdDbSolid>(e)) { normal = x->queryNormal(); return x->queryThickness(); }
  if (const auto* x = as<OdDbTrace>(e)) { normal = x->queryNormal(); return x->queryThickness(); }
  if (const auto* x = as<OdDbOldPolylineBase>(e)) {
    // 3D polylines and meshes have no thickness.
    if (x->queryPolylineFlags() & (8 | 16 | 64)) return 0;
    normal = x->queryNormal();
    return x->queryThickness();
  }
  return 0;
}
}  // namespace

// Draws one entity and, if it has a thickness, extrudes what it drew. The thickness must be
// non-zero, finite and below 1e15, and the body must have added primitives. For example, thickness
// 2 with normal (0,0,1) gives the entity-space vector (0,0,2), which `WV` turns into world
// coordinates.
void OdGiVectorizer::Impl::entity(const OdDbEntity* e, const Ctx& ctx) {
  if (!countEntity()) return;
  OdGeVector3d normal(0, 0, 1);
  double th = thicknessOf(e, normal);
  std::size_t first = dl->prims.size();
  entityBody(e, ctx);
  if (th != 0 && fin(th) && std::fabs(th) < 1e15 && dl->prims.size() > first)
    extrude(first, WV(ctx, safeNormal(normal) * th));
}

// Adds, for every polyline, polygon or arc primitive from `firstPrim` on, a copy moved by `d`,
// joining edges and side faces. Each addition is made with that primitive's own traits; the traits
// in force before the call are restored at the end.
void OdGiVectorizer::Impl::extrude(std::size_t firstPrim, const OdGeVector3d& d) {
  if (!fin(d) || d.isZeroLength(1e-300)) return;
  blockNotShared();  // the copy is moved in world coordinates
  // The end is fixed before the loop, so the copies appended below are not extruded again.
  const std::size_t last = dl->prims.size();
  const OdGiDisplayList::Traits saved = dl->traits;
  for (std::size_t i = firstPrim; i < last && !full(); ++i) {
    // `pr` is a copy, because the additions below append to `dl->prims`.
    const OdGiPrim pr = dl->prims[i];
    dl->traits.color = pr.color;
    dl->traits.lineweight = pr.lineweight;
    dl->traits.layer = pr.layer;
    dl->traits.layer2 = pr.layer2;
    dl->traits.linetype = pr.linetype;
    dl->traits.transparency = pr.transparency;
    std::vector<OdGePoint3d> p;
    bool closed = false, curved = false;
    if (pr.kind == OdGiPrimKind::kPolyline || pr.kind == OdGiPrimKind::kPolygon) {
      // A primitive whose point range runs past `dl->points` is skipped.
      if (std::size_t(pr.pts) + pr.npts > dl->points.size()) continue;
      p.assign(dl->points.begin() + pr.pts, dl->points.begin() + pr.pts + pr.npts);
      closed = pr.kind == OdGiPrimKind::kPolygon || (pr.flags & kPrimClosed);
    } else if (pr.kind == OdGiPrimKind::kArc) {
      // An arc's data is 11 doubles starting at `aux`: the centre, the major axis, the minor axis,
      // the start parameter and the end parameter.
      if (std::size_t(pr.aux) + 11 > dl->doubles.size()) continue;
      const double* a = &dl->doubles[pr.aux];
      OdGePoint3d c(a[0], a[1], a[2]);
      OdGeVector3d mj(a[3], a[4], a[5]), mn(a[6], a[7], a[8]);
      double t0 = a[9], t1 = a[10];
      closed = std::fabs(t1 - t0) >= Od2PI - 1e-9;
      curved = true;
      // The arc is sampled in 64 steps. An open half arc (0 to π) gives 65 points, π/64 apart. A
      // closed arc drops the last sample, which would repeat the first, and keeps 64 points.
      const int n = 64;
      for (int k = 0; k <= (closed ? n - 1 : n); ++k) {
        double t = t0 + (t1 - t0) * k / n;
        p.push_back(c + mj * std::cos(t) + mn * std::sin(t));
      }
      // The top of an arc is added as a true arc, not as the samples. For arcs, the two lines
      // below therefore add nothing.
      dl->addArc(c + d, mj, mn, t0, t1);
    } else {
      continue;
    }
    if (p.size() < 2) continue;
    std::vector<OdGePoint3d> top(p);
    for (auto& q : top) q += d;
    if (pr.kind == OdGiPrimKind::kPolyline) dl->addPolyline(top.data(), top.size(), closed);
    if (pr.kind == OdGiPrimKind::kPolygon) dl->addPolygon(top.data(), top.size());
    // Edges joining bottom and top: at every vertex of straight outlines, at the ends of open arcs.
    for (std::size_t k = 0; k < p.size(); ++k)
      if (!curved || (!closed && (k == 0 || k + 1 == p.size()))) dl->addPolyline(std::vector<OdGePoint3d>{p[k], top[k]}.data(), 2, false);
    // All side faces of one curved primitive share a new face group, as in `modelerEdges`;
    // straight ones use group 0.
    const std::uint32_t group = curved ? newFaceGroup() : 0;
    // Closed outlines get one extra face joining the last point back to the first. A 4-point
    // polygon gives 4 faces, the last one running from p[3] to p[0].
    const std::size_t segs = closed ? p.size() : p.size() - 1;
    for (std::size_t k = 0; k < segs; ++k) {
      std::size_t k2 = (k + 1) % p.size();
      OdGePoint3d q[4] = {p[k], p[k2], top[k2], top[k]};
      dl->addFace(q, 4, group);
    }
  }
  dl->traits = saved;
}

// Dispatches one entity by the draw kind of its type row. A type with no row draws nothing.
// `setTraits` runs before any drawing, because the primitives take their traits from `dl->traits`,
// and its returned layer is passed on to `insert` and `proxyGraphics`.
void OdGiVectorizer::Impl::entityBody(const OdDbEntity* e, const Ctx& ctx) {
  if (!e->testVisible()) return;
  const OdDbObjectType* row = odDbObjectTypeOf(*e);
  const OdDbDrawKind draw = row ? row->draw : OdDbDrawKind::kNothing;
  if (opt.skipViewports && draw == OdDbDrawKind::kViewport) return;
  const LayerInfo* layer = setTraits(e, ctx);
  using D = OdDbDrawKind;
  switch (draw) {
    case D::kLine: {
      const auto* l = static_cast<const OdDbLine*>(e);
      polyline(ctx, {l->queryStartPoint(), l->queryEndPoint()}, false);
      break;
    }
    case D::kCircle: {
      const auto* c = static_cast<const OdDbCircle*>(e);
      double r = c->queryRadius();
      if (!fin(r) || r < 0) return;
      // The matrix is applied to the radius vectors as well, so the circle lies in the entity's
      // plane.
      OdGeMatrix3d o = ocs(c->queryNormal());  // the centre is in it too
      arc(ctx, o * c->queryCenter(), o * OdGeVector3d(r, 0, 0), o * OdGeVector3d(0, r, 0), 0, Od2PI);
      break;
    }
    case D::kArc: {
      const auto* a = static_cast<const OdDbArc*>(e);
      double r = a->queryRadius(), s = a->queryStartAngle(), en = a->queryEndAngle();
      if (!fin(r) || r < 0 || !fin(s) || !fin(en)) return;
      // For example, start 350° and end 10°: the end becomes 370°, which draws 20°. If the start
      // and end agree after `fmod`, the end gains 2π and a full circle is drawn.
      s = std::fmod(s, Od2PI);
      en = std::fmod(en, Od2PI);
      while (en <= s) en += Od2PI;
      OdGeMatrix3d o = ocs(a->queryNormal());
      arc(ctx, o * a->queryCenter(), o * OdGeVector3d(r, 0, 0), o * OdGeVector3d(0, r, 0), s, en);
      break;
    }
    case D::kEllipse: {
      const auto* el = static_cast<const OdDbEllipse*>(e);
      OdGeVector3d major = el->queryMajorAxis();
      double ratio = el->queryRadiusRatio();
      if (!fin(major) || !fin(ratio)) return;
      // The centre and axes are used as stored, with no OCS matrix, unlike circles and arcs.
      OdGeVector3d minor = safeNormal(el->queryNormal()).crossProduct(major) * ratio;
      double s = el->queryStartParam(), en = el->queryEndParam();
      if (!fin(s) || !fin(en)) return;
      // A span of 2π or more, or equal parameters, draws the whole ellipse.
      if (std::fabs(en - s) >= Od2PI - 1e-9 || en == s) { s = 0; en = Od2PI; }
      else {
        s = std::fmod(s, Od2PI);
        en = std::fmod(en, Od2PI);
        while (en <= s) en += Od2PI;
      }
      arc(ctx, el->queryCenter(), major, minor, s, en);
      break;
    }
    case D::kLwPolyline:
      lwpolyline(static_cast<const OdDbPolyline*>(e), ctx);
      break;
    case D::kOldPolyline:
      oldPolyline(static_cast<const OdDbOldPolylineBase*>(e), ctx);
      break;
    case D::kSpline: {
      const auto* sp = static_cast<const OdDbSpline*>(e);
      std::vector<OdGePoint3d> out;
      // If evaluation fails, the fit points are joined by a fitted curve when there are at least
      // two of them; otherwise the control points are joined straight. A single non-finite point
      // drops the whole spline.
      if (!evalSpline(sp->queryDegree(), sp->queryKnots(), sp->queryControlPoints(),
                      sp->testRational() ? sp->queryWeights() : std::vector<double>{}, out)) {
        out.clear();
        if (sp->queryFitPoints().size() >= 2) fitCurve(sp->queryFitPoints(), sp->testClosed(), out);
        else out = sp->queryControlPoints();
      }
      for (auto& p : out)
        if (!fin(p)) return;
      polyline(ctx, out, false);
      break;
    }
    case D::kAttributeDefinition: {
      const auto* ad = static_cast<const OdDbAttributeDefinition*>(e);
      // Definitions show their tag where they are drawn directly; in references only constants show.
      if (ctx.topLevel) {
        // A copy with the tag as its text is drawn, so the definition itself is left unchanged.
        OdDbText copy(*ad);
        copy.changeTextString(ad->queryTag());
        text(&copy, ctx);
      } else if (ad->testConstant() && !ad->testInvisible()) {
        text(ad, ctx);
      }
      break;
    }
    case D::kText: {
      const auto* t = static_cast<const OdDbText*>(e);
      const auto* at = as<OdDbAttribute>(e);
      if (at && at->isMTextAttribute()) {
        // A multi-line attribute draws through its MText; if it has none, nothing is drawn.
        const OdDbMText* m = at->queryMTextAttribute().get();
        if (m) mtext(m, ctx);
      } else {
        text(t, ctx);
      }
      break;
    }
    case D::kMText:
      mtext(static_cast<const OdDbMText*>(e), ctx);
      break;
    case D::kDimension: {
      const auto* dim = static_cast<const OdDbDimension*>(e);
      // A dimension is drawn as a reference to its block. The reference is given only that block
      // and a normal, and the normal is changed only when the dimension's normal differs from +Z.
      if (!peek<OdDbBlockTableRecord>(dim->queryBlockId())) return;
      OdDbBlockReference ref;
      ref.changeBlockTableRecord(dim->queryBlockId());
      ref.changeNormal(OdGeVector3d(0, 0, 1));
      if (!safeNormal(dim->queryNormal()).isEqualTo(OdGeVector3d(0, 0, 1), 1e-9)) ref.changeNormal(dim->queryNormal());
      insert(&ref, ctx, layer);
      break;
    }
    case D::kBlockReference: {
      const auto* br = static_cast<const OdDbBlockReference*>(e);
      insert(br, ctx, layer);
      break;
    }
    case D::kHatch:
      hatch(static_cast<const OdDbHatch*>(e), ctx);
      break;
    case D::kSolid: {
      const auto* so = static_cast<const OdDbSolid*>(e);
      OdGeMatrix3d o = ocs(so->queryNormal());
      // Corners are taken in the order 0, 1, 3, 2, so that the four run around the outline.
      // `fillmode` chooses between a filled shape and an outline.
      std::vector<OdGePoint3d> q{o * so->queryPointAt(0), o * so->queryPointAt(1), o * so->queryPointAt(3), o * so->queryPointAt(2)};
      if (db->headerVars().fillmode) polygon(ctx, q); else polyline(ctx, q, true);
      break;
    }
    case D::kTrace: {
      const auto* tr = static_cast<const OdDbTrace*>(e);
      OdGeMatrix3d o = ocs(tr->queryNormal());
      std::vector<OdGePoint3d> q{o * tr->queryPointAt(0), o * tr->queryPointAt(1), o * tr->queryPointAt(3), o * tr->queryPointAt(2)};
      if (db->headerVars().fillmode) polygon(ctx, q); else polyline(ctx, q, true);
      break;
    }
    case D::kFace: {
      const auto* f = static_cast<const OdDbFace*>(e);
      std::vector<OdGePoint3d> q{f->queryVertexAt(0), f->queryVertexAt(1), f->queryVertexAt(2), f->queryVertexAt(3)};
      // When the fourth vertex repeats the third, the face is a triangle. The four visible-edge
      // tests still use all four stored vertices.
      if (q[3] == q[2]) q.pop_back();
      face(ctx, q, 0);
      for (int i = 0; i < 4; ++i)
        if (f->testEdgeVisibleAt(i)) polyline(ctx, {f->queryVertexAt(i), f->queryVertexAt((i + 1) % 4)}, false);
      break;
    }
    case D::kPoint:
      point(static_cast<const OdDbPoint*>(e), ctx);
      break;
    case D::kLeader:
      leader(static_cast<const OdDbLeader*>(e), ctx);
      break;
    case D::kMLeader:
      mleader(static_cast<const OdDbMLeader*>(e), ctx);
      break;
    case D::kMline:
      mline(static_cast<const OdDbMline*>(e), ctx);
      break;
    case D::kRasterImage:
      image(static_cast<const OdDbRasterImage*>(e), ctx);
      break;
    case D::kUnderlay:
      underlay(static_cast<const OdDbUnderlayReference*>(e), ctx);
      break;
    case D::kFcf: {
      const auto* fcf = static_cast<const OdDbFcf*>(e);
      // Feature control frame: its text in a box.
      const auto* ds = peek<OdDbDimStyleTableRecord>(fcf->queryDimensionStyle());
      // The height is the style's `dimtxt` times its `dimscale`, with a scale of 1 if `dimscale`
      // is not positive, or 0.18 with no style. For example, 0.18 × 10 gives 1.8.
      double hgt = ds ? ds->dimtxt() * (ds->dimscale() > 0 ? ds->dimscale() : 1) : 0.18;
      OdGiMTextParams prm;
      std::u16string s = fcf->queryText().str();
      // Each `%%v` becomes a " | " separator, and each newline becomes an MText paragraph break.
      for (std::size_t i = 0; (i = s.find(u"%%v", i)) != std::u16string::npos;) s.replace(i, 3, u" | ");
      for (std::size_t i = 0; (i = s.find(u'\n', i)) != std::u16string::npos;) s.replace(i, 1, u"\\P");
      prm.contents = s;
      prm.height = hgt;
      prm.attachment = 4;
      prm.font = styleInfo(ds ? ds->dimtxsty() : OdDbObjectId()).spec;
      OdGeVector3d n = safeNormal(fcf->queryNormal());
      OdGeVector3d x = fcf->queryDirection().isZeroLength(1e-12) ? OdGeVector3d(1, 0, 0) : fcf->queryDirection().normal();
      OdGeVector3d y = n.crossProduct(x).normal();
      OdGiMTextLayout lay = odgiLayoutMText(prm, *fonts);
      OdGePoint3d loc = fcf->queryLocation() + x * (hgt * 0.5);
      mtextBody(ctx, prm, loc, x, n, TextMask());
      // The box is the text plus half a height on each side. For example, a text 3 wide and 0.18
      // high with hgt 0.18 gives a box 3.18 by 0.36, centred across `location`.
      double w = lay.width + hgt, hh = std::max(lay.height, hgt) + hgt;
      OdGePoint3d o = fcf->queryLocation() - y * (hh / 2);
      polyline(ctx, {o, o + x * w, o + x * w + y * hh, o + y * hh}, true);
      break;
    }
    case D::kShape: {
      const auto* shp = static_cast<const OdDbShape*>(e);
      // Shapes need their shape file; without it a marker shows where one is.
      OdGeMatrix3d o = ocs(shp->queryNormal());
      // A non-finite or non-positive size becomes 1, so the marker line is half a unit long.
      double s = fin(shp->querySize()) && shp->querySize() > 0 ? shp->querySize() : 1;
      OdGePoint3d c = o * shp->queryPosition();
      polyline(ctx, {c, c + o * OdGeVector3d(s * 0.5, 0, 0)}, false);
      break;
    }
    case D::kOle: {
      const auto* ole = static_cast<const OdDbOle2Frame*>(e);
      OdGePoint3d a = ole->queryUpperLeft(), b = ole->queryLowerRight();
      // The rectangle lies at the upper-left corner's z.
      polyline(ctx, {a, OdGePoint3d(b.x, a.y, a.z), b, OdGePoint3d(a.x, b.y, a.z)}, true);
      break;
    }
    case D::kSubDMesh:
      subDMesh(static_cast<const OdDbSubDMesh*>(e), ctx);
      break;
    case D::kRay: {
      const auto* ray = static_cast<const OdDbRay*>(e);
      endless(ctx, ray->queryBasePoint(), ray->queryUnitDir(), true);
      break;
    }
    case D::kXline: {
      const auto* xl = static_cast<const OdDbXline*>(e);
      endless(ctx, xl->queryBasePoint(), xl->queryUnitDir(), false);
      break;
    }
    case D::kModeler:
      modelerEdges(static_cast<const OdDbModelerGeometry*>(e), ctx);
      break;
    case D::kProxy:
      proxyGraphics(e, ctx, layer);
      break;
    case D::kViewport:
    case D::kNothing:
      break;
  }
}

// Regions, solids and bodies: the edges of their ACIS data, and its faces for the
// depth devices (each curved face shaded smoothly).
void OdGiVectorizer::Impl::modelerEdges(const OdDbModelerGeometry* m, const Ctx& ctx) {
  OdGiAcisOptions o;
  // The SAT text lines are read when there are any; otherwise the binary SAB data is read.
  OdGiAcisData data = m->querySatLines().empty() ? odgiReadSab(m->querySabData(), o) : odgiReadSat(m->querySatLines(), o);
  OdGiAcisWire w = odgiAcisWireframe(data, o);
  for (auto& pts : w.polylines) polyline(ctx, std::move(pts), false);
  for (const OdGiAcisArc& a : w.arcs) arc(ctx, a.centre, a.major, a.minor, a.t0, a.t1);
  OdGiAcisSurfaces s = odgiAcisFaces(data, o);
  std::uint32_t lastFace = 0, group = 0;
  for (const OdGiAcisFacet& f : s.facets) {
    // A new group starts whenever a curved facet belongs to a different face than the one before
    // it, so a face's facets share a group only while they come in a row. For example, facets of
    // faces 5, 5 and 7 get groups g1, g1 and g2. Flat facets use group 0.
    if (f.curved && f.face != lastFace) group = newFaceGroup();
    lastFace = f.face;
    face(ctx, std::vector<OdGePoint3d>(f.p, f.p + f.n), f.curved ? group : 0);
  }
}

void OdGiVectorizer::Impl::endless(const Ctx& ctx, const OdGePoint3d& base, const OdGeVector3d& dir, bool ray) {
  blockNotShared();  // the direction is made a unit one in world coordinates
  if (!full()) dl->addEndless(W(ctx, base), WV(ctx, dir), ray);
}

OdGiVectorizer::OdGiVectorizer(OdDbDatabase* db, OdGiFontResolver* fonts, OdGiVectorizeOptions options)
    : m_impl(std::make_unique<Impl>(db, fonts, options)) {}
OdGiVectorizer::~OdGiVectorizer() = default;

// Builds a finished display list for one block: room is set aside, the block is drawn in parts or
// else in one pass, and the stop reason is recorded before `finish`.
OdGiDisplayListPtr OdGiVectorizer::vectorizeBlock(const OdDbObjectId& blockId) {
  auto list = std::make_shared<OdGiDisplayList>();
  m_impl->begin(*list);
  // An unset point base defaults to the height of the drawing's extents when that height is finite
  // and between 0 and 1e15, and to 1 otherwise. For example, extents running from y = 0 to y = 200
  // give 200.
  if (m_impl->opt.relativePointBase <= 0 && m_impl->db) {
    const auto& hv = m_impl->db->headerVars();
    double h = hv.extMax.y - hv.extMin.y;
    m_impl->opt.relativePointBase = fin(h) && h > 0 && h < 1e15 ? h : 1.0;
  }
  if (m_impl->opt.reuse) {
    // A list handed in for reuse is consumed once; the reset stops a later call from taking it
    // again.
    list->takeRoom(*m_impl->opt.reuse);
    m_impl->opt.reuse.reset();
  }
  OdGiListSizes room = m_impl->opt.room;
  if (!room.prims) {
    // Room that lists of drawings of every kind mostly fill (what is not used is not
    // touched), so that a large drawing's arrays are not copied over and over as they grow.
    if (const auto* btr = peek<OdDbBlockTableRecord>(blockId)) {
      // For example, 1000 entities give room of {2000, 4000, 4000, 500, 500, 500}. The entity
      // count is capped at 4,000,000.
      const std::size_t n = std::min<std::size_t>(btr->queryEntityIds().size(), 4'000'000);
      room = {2 * n, 4 * n, 4 * n, n / 2, n / 2, n / 2};
    }
  }
  list->reserve(room);
  m_impl->threadsUsed = 1;
  // When the block is not drawn in parts, the whole block is drawn here, in one pass, with a
  // default context.
  if (!m_impl->drawInParts(blockId, *list)) {
    Ctx ctx;
    m_impl->drawBlock(blockId, ctx);
  }
  // A cancellation is reported in preference to an exceeded bound.
  if (m_impl->cancelled)
    list->stopped = OdGiDisplayList::Stop::kCancelled;
  else if (m_impl->budgetExceeded)
    list->stopped = OdGiDisplayList::Stop::kBound;
  list->finish();
  return list;
}

std::size_t OdGiVectorizer::placedReferences() const { return m_impl->placed; }
std::size_t OdGiVectorizer::threadsUsed() const { return m_impl->threadsUsed; }

// Draws a single entity into the caller's list with a default context. Unlike `vectorizeBlock`, it
// sets aside no room and does not call `finish`. A null entity leaves the list just as `begin`
// left it.
void OdGiVectorizer::vectorizeEntity(const OdDbEntity* entity, OdGiDisplayList& out) {
  m_impl->begin(out);
  Ctx ctx;
  if (entity) m_impl->entity(entity, ctx);
}
