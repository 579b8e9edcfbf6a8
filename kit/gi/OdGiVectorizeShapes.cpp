// Polylines, points, meshes, multilines and images.
#include "OdGiFileSearch.h"
#include "OdGiVectorizerImpl.h"

void OdGiVectorizer::Impl::lwpolyline(const OdDbPolyline* pl, const Ctx& ctx) {
  const auto& v = pl->queryVertices();
  if (v.empty()) return;
  // Builds the plane-to-world transform: the OCS basis from the normal, applied after a lift along
  // z by the elevation; a non-finite elevation counts as 0.
  OdGeMatrix3d toWorld = ocs(pl->queryNormal()) * OdGeMatrix3d::translation(OdGeVector3d(0, 0, fin(pl->queryElevation()) ? pl->queryElevation() : 0));
  bool closed = pl->testClosed();
  std::vector<OdGePoint2d> pts;
  std::vector<double> bulges;
  std::vector<std::pair<double, double>> widths;
  double cw = pl->queryConstantWidth();
  // A finite, positive constant width takes the place of every vertex's own start and end widths.
  bool wide = (fin(cw) && cw > 0);
  for (auto& vx : v) {
    pts.push_back(vx.point);
    bulges.push_back(vx.bulge);
    double s = wide ? cw : vx.startWidth, e = wide ? cw : vx.endWidth;
    // Non-finite widths become 0, so they never make a band.
    if (!fin(s)) s = 0;
    if (!fin(e)) e = 0;
    if (s > 0 || e > 0) wide = true;
    widths.push_back({s, e});
  }
  // The three parallel vectors stay index-aligned, one entry per vertex, which widePolyline relies
  // on when it reads bulges[i] and widths[i] for segment i.
  widePolyline(ctx, toWorld, pts, bulges, widths, closed);
}

void OdGiVectorizer::Impl::widePolyline(const Ctx& ctx, const OdGeMatrix3d& toWorld, const std::vector<OdGePoint2d>& pts,
                                        const std::vector<double>& bulges,
                                        const std::vector<std::pair<double, double>>& widths, bool closed) {
  // Callers always pass at least one point, so n - 1 below cannot wrap for an open polyline.
  std::size_t n = pts.size();
  bool wide = false;
  // Width is checked again from the widths themselves, so a caller's own flag does not matter; any
  // segment with a positive width selects band drawing.
  for (auto& w : widths) wide = wide || w.first > 0 || w.second > 0;
  // A closed polyline has one extra segment, from the last vertex back to pts[0].
  std::size_t segs = closed ? n : n - 1;
  if (n == 1) {
    polyline(ctx, {toWorld * OdGePoint3d(pts[0].x, pts[0].y, 0)}, false);
    return;
  }
  // Thin polylines, and every polyline while the header fill mode is off, are drawn as a single
  // centreline with the arcs expanded.
  if (!wide || !db->headerVars().fillmode) {
    std::vector<OdGePoint2d> out{pts[0]};
    for (std::size_t i = 0; i < segs; ++i) bulgePoints(pts[i], pts[(i + 1) % n], bulges[i], out);
    // The closing segment ends back at pts[0], so that repeated point is dropped; the closed flag
    // joins the ends.
    if (closed && out.size() > 1) out.pop_back();
    std::vector<OdGePoint3d> w;
    w.reserve(out.size());
    for (auto& p : out) w.push_back(toWorld * OdGePoint3d(p.x, p.y, 0));
    polyline(ctx, std::move(w), closed);
    return;
  }
  // Each segment becomes a filled band; joints overlap.
  for (std::size_t i = 0; i < segs; ++i) {
    std::vector<OdGePoint2d> c{pts[i]};
    std::vector<double> params{0.0};
    // params starts with 0 for pts[i] and receives one value per sample that bulgePoints adds, so
    // it stays aligned with c.
    bulgePoints(pts[i], pts[(i + 1) % n], bulges[i], c, &params);
    double w0 = widths[i].first, w1 = widths[i].second;
    // A zero-width segment inside a wide polyline is drawn as a plain line, not as a degenerate
    // band.
    if (w0 <= 0 && w1 <= 0) {
      std::vector<OdGePoint3d> w;
      for (auto& p : c) w.push_back(toWorld * OdGePoint3d(p.x, p.y, 0));
      polyline(ctx, std::move(w), false);
      continue;
    }
    std::vector<OdGePoint3d> left, right;
    for (std::size_t k = 0; k < c.size(); ++k) {
      // The ends use a one-sided difference and inner samples use the chord between their
      // neighbours, which gives a smooth normal along arcs.
      OdGeVector2d d = k + 1 < c.size() ? c[k + 1] - c[k] : c[k] - c[k - 1];
      if (k > 0 && k + 1 < c.size()) d = c[k + 1] - c[k - 1];
      OdGeVector2d nrm = d.perpVector().normal();
      // The half-width is interpolated by the sample's parameter: with w0 = 2, w1 = 4 and
      // params[k] = 0.5, w is 1.5 on each side.
      double w = (w0 + (w1 - w0) * params[k]) / 2;
      left.push_back(toWorld * OdGePoint3d(c[k].x + nrm.x * w, c[k].y + nrm.y * w, 0));
      right.push_back(toWorld * OdGePoint3d(c[k].x - nrm.x * w, c[k].y - nrm.y * w, 0));
    }
    // The right edge is reversed so that the left and right edges form one loop around the band
    // without crossing.
    std::reverse(right.begin(), right.end());
    left.insert(left.end(), right.begin(), right.end());
    polygon(ctx, std::move(left));
  }
}

void OdGiVectorizer::Impl::oldPolyline(const OdDbOldPolylineBase* pl, const Ctx& ctx) {
  std::vector<const OdDbVertex*> verts;
  for (auto& id : pl->queryVertexIds()) {
    const auto* v = peek<OdDbVertex>(id);
    // Erased vertices and ids that peek cannot resolve are dropped before any mode looks at the
    // list.
    if (v && !v->isErased()) verts.push_back(v);
  }
  if (verts.empty()) return;
  int flags = pl->queryPolylineFlags();
  // Polyface mesh, chosen by type or by polyline flag 64.
  if (dynamic_cast<const OdDbPolyFaceMesh*>(pl) || (flags & 64)) {
    std::vector<OdGePoint3d> vp;
    // Position vertices are collected in order; face records refer to them by 1-based index, so
    // index 1 is vp[0].
    for (auto* v : verts)
      if (v->queryVertexFlags() & 64 || !(v->queryVertexFlags() & 128) || dynamic_cast<const OdDbPolyFaceMeshVertex*>(v))
        if (!dynamic_cast<const OdDbFaceRecord*>(v)) vp.push_back(v->queryPosition());
    const std::uint32_t group = newFaceGroup();
    for (auto* v : verts) {
      // Skips every entry that is neither a face record nor a vertex whose flag bits 64 and 128
      // read exactly 128.
      if (!dynamic_cast<const OdDbFaceRecord*>(v) && (v->queryVertexFlags() & 192) != 128) continue;
      int idx[4];
      int cnt = 0;
      for (int i = 0; i < 4; ++i) {
        idx[i] = v->queryFaceIndex(i);
        // cnt is one past the last nonzero index, so indices 3, 5, 7, 0 give a triangle with cnt =
        // 3.
        if (idx[i] != 0) cnt = i + 1;
      }
      std::vector<OdGePoint3d> fp;
      for (int i = 0; i < cnt; ++i) {
        std::size_t k = std::size_t(std::abs(idx[i])) - 1;
        // A zero or out-of-range index in use voids the whole face, and face() then receives an
        // empty list.
        if (idx[i] == 0 || k >= vp.size()) { fp.clear(); break; }
        fp.push_back(vp[k]);
      }
      face(ctx, fp, group);
      for (int i = 0; i < cnt; ++i) {
        int a = idx[i], b = idx[(i + 1) % cnt];
        // A negative first index marks a hidden edge, which is skipped; its absolute value is
        // still used when the next edge starts from it.
        if (a <= 0 || b == 0) continue;  // negative: invisible edge
        std::size_t ia = std::size_t(std::abs(a) - 1), ib = std::size_t(std::abs(b) - 1);
        if (ia < vp.size() && ib < vp.size()) polyline(ctx, {vp[ia], vp[ib]}, false);
      }
    }
    return;
  }
  // Polygon mesh, chosen by type or by flag 16.
  if (dynamic_cast<const OdDbPolygonMesh*>(pl) || (flags & 16)) {
    int m = pl->queryMCount(), n = pl->queryNCount();
    // Counts that are not positive, or a grid larger than the vertices present, fall back to one
    // open polyline through all the vertices.
    if (m <= 0 || n <= 0 || std::size_t(m) * std::size_t(n) > verts.size()) {
      std::vector<OdGePoint3d> p;
      for (auto* v : verts) p.push_back(v->queryPosition());
      polyline(ctx, p, false);
      return;
    }
    bool closedM = flags & 1, closedN = flags & 32;
    const std::uint32_t group = newFaceGroup();
    // Indices wrap modulo m and n, so on a closed mesh the last band of faces joins row m - 1 back
    // to row 0: with m = 3, at(2, j) pairs with at(0, j).
    auto at = [&](int i, int j) { return verts[std::size_t((i % m) * n + (j % n))]->queryPosition(); };
    // An open direction gives m - 1 face rows, and a closed one gives m.
    for (int i = 0; i + 1 < m + (closedM ? 1 : 0); ++i)
      for (int j = 0; j + 1 < n + (closedN ? 1 : 0); ++j)
        face(ctx, {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)}, group);
    // Vertices are stored row-major, n per M row; rows close by the N flag and columns by the M
    // flag.
    for (int i = 0; i < m; ++i) {
      std::vector<OdGePoint3d> row;
      for (int j = 0; j < n; ++j) row.push_back(verts[std::size_t(i * n + j)]->queryPosition());
      polyline(ctx, row, closedN);
    }
    for (int j = 0; j < n; ++j) {
      std::vector<OdGePoint3d> colp;
      for (int i = 0; i < m; ++i) colp.push_back(verts[std::size_t(i * n + j)]->queryPosition());
      polyline(ctx, colp, closedM);
    }
    return;
  }
  // Spline frame control points are not drawn; fit vertices are.
  bool splined = (flags & 4) != 0;
  std::vector<const OdDbVertex*> drawn;
  for (auto* v : verts) {
    int vf = v->queryVertexFlags();
    // Vertices with flag 16 set are skipped.
    if (splined ? (vf & 16) != 0 : (vf & 16) != 0) continue;
    drawn.push_back(v);
  }
  // If every vertex was skipped, all of them are drawn rather than nothing.
  if (drawn.empty()) drawn = verts;
  bool closed = flags & 1;
  // A 3D polyline, chosen by type or flag 8, uses its positions as they are, with no bulges or
  // widths.
  if (dynamic_cast<const OdDb3dPolyline*>(pl) || (flags & 8)) {
    std::vector<OdGePoint3d> p;
    for (auto* v : drawn) p.push_back(v->queryPosition());
    polyline(ctx, p, closed);
    return;
  }
  OdGeMatrix3d toWorld = ocs(pl->queryNormal()) * OdGeMatrix3d::translation(OdGeVector3d(0, 0, fin(pl->queryElevation()) ? pl->queryElevation() : 0));
  std::vector<OdGePoint2d> pts;
  std::vector<double> bulges;
  std::vector<std::pair<double, double>> widths;
  for (auto* v : drawn) {
    pts.push_back(v->queryPosition().convert2d());
    bulges.push_back(v->queryBulge());
    double s = v->queryStartWidth(), e = v->queryEndWidth();
    // Negative widths are clamped to 0 along with non-finite ones.
    if (!fin(s) || s < 0) s = 0;
    if (!fin(e) || e < 0) e = 0;
    widths.push_back({s, e});
  }
  widePolyline(ctx, toWorld, pts, bulges, widths, closed);
}

void OdGiVectorizer::Impl::point(const OdDbPoint* p, const Ctx& ctx) {
  // Without a database the mode is 0, which draws a single dot.
  int mode = db ? db->headerVars().pdmode : 0;
  OdGePoint3d c = p->queryPosition();
  if (!fin(c)) return;
  // The low three bits choose the mark, bit 32 adds a circle and bit 64 adds a square.
  int shape = mode & 7;
  // Shape 1 with no circle or square draws nothing at all.
  if (shape == 1 && !(mode & 96)) return;
  if (mode == 0 || (shape == 0 && !(mode & 96))) {
    polyline(ctx, {c}, false);
    return;
  }
  double size = db ? db->headerVars().pdsize : 0;
  if (!fin(size)) size = 0;
  if (size <= 0) {
    double base = opt.relativePointBase > 0 ? opt.relativePointBase : 1.0;
    // A size of 0 is 5% of the base, and a negative size is a percentage of it, capped at 100:
    // with base 200 and pdsize -10, the size is 20.
    size = size == 0 ? base * 0.05 : base * std::min(-size, 100.0) / 100;
  }
  double h = size / 2;
  OdGeMatrix3d o = ocs(p->queryNormal());
  // The half-size arms lie in the entity's OCS plane, so marks follow the point's normal.
  OdGeVector3d x = o * OdGeVector3d(h, 0, 0), y = o * OdGeVector3d(0, h, 0);
  // Shape 0 reaches this line only together with a circle or square, and still keeps its dot.
  if (shape == 0) polyline(ctx, {c}, false);
  if (shape == 2) { polyline(ctx, {c - x, c + x}, false); polyline(ctx, {c - y, c + y}, false); }
  if (shape == 3) { polyline(ctx, {c - x - y, c + x + y}, false); polyline(ctx, {c - x + y, c + x - y}, false); }
  // Shape 4 is a tick of half the size running up from the centre.
  if (shape == 4) polyline(ctx, {c, c + y}, false);
  if (mode & 32) arc(ctx, c, x, y, 0, Od2PI);
  if (mode & 64) polyline(ctx, {c - x - y, c + x - y, c + x + y, c - x + y}, true);
}

// The control mesh (subdivision level 0): its faces for the depth devices and each edge once.
void OdGiVectorizer::Impl::subDMesh(const OdDbSubDMesh* m, const Ctx& ctx) {
  const auto& v = m->queryVertices();
  const auto& f = m->queryFaceList();
  // An index counts only if it is in range and its vertex is finite.
  auto valid = [&](std::int32_t i) { return i >= 0 && std::size_t(i) < v.size() && fin(v[std::size_t(i)]); };
  std::unordered_set<std::uint64_t> edges;
  auto edge = [&](std::int32_t a, std::int32_t b) {
    if (!valid(a) || !valid(b) || a == b || full()) return;
    // The key puts the smaller index in the high half, so (5, 2) and (2, 5) both give (2 << 32) |
    // 5 and an edge shared by two faces is drawn once.
    std::uint64_t key = std::uint64_t(std::uint32_t(std::min(a, b))) << 32 | std::uint32_t(std::max(a, b));
    if (edges.insert(key).second) polyline(ctx, {v[std::size_t(a)], v[std::size_t(b)]}, false);
  };
  const std::uint32_t group = newFaceGroup();
  // The face list is a run of entries, each a vertex count followed by that many indices; full()
  // stops both faces and edges early.
  for (std::size_t i = 0; i < f.size() && !full();) {
    std::int32_t n = f[i++];
    // A negative count, or one that runs past the end of the list, ends the parse, since nothing
    // after it can be framed.
    if (n < 0 || std::size_t(n) > f.size() - i) break;
    // Faces with fewer than three corners, or any bad index, add no face, but their valid edges
    // are still drawn below.
    bool ok = n >= 3;
    for (std::int32_t k = 0; k < n; ++k) ok = ok && valid(f[i + std::size_t(k)]);
    if (ok) {
      auto at = [&](std::int32_t k) { return v[std::size_t(f[i + std::size_t(k)])]; };
      if (n <= 4) {
        std::vector<OdGePoint3d> q;
        for (std::int32_t k = 0; k < n; ++k) q.push_back(at(k));
        face(ctx, q, group);
      } else {
        // Faces with more than four corners are fanned from corner 0: a pentagon gives three
        // triangles.
        for (std::int32_t k = 1; k + 1 < n; ++k) face(ctx, {at(0), at(k), at(k + 1)}, group);
      }
    }
    for (std::int32_t k = 0; k < n; ++k) edge(f[i + std::size_t(k)], f[i + std::size_t((k + 1) % n)]);
    i += std::size_t(n);
  }
  // Edges that no face names (a mesh of edges alone).
  const auto& el = m->queryEdgeList();
  for (std::size_t i = 0; i + 1 < el.size() && !full(); i += 2) edge(el[i], el[i + 1]);
}

void OdGiVectorizer::Impl::mline(const OdDbMline* m, const Ctx& ctx) {
  const auto& vs = m->queryVertices();
  if (vs.size() < 2) return;
  const auto* style = peek<OdDbMlineStyle>(m->queryStyleId());
  // The element count comes from the first vertex; vertices with fewer parameter lists just skip
  // the missing elements.
  std::size_t ne = vs[0].segmentParams.size();
  bool closed = (m->queryMlineFlags() & 2) != 0;
  OdGiColor entColor = dl->traits.color;
  for (std::size_t e = 0; e < ne; ++e) {
    std::vector<OdGePoint3d> pts;
    for (auto& v : vs) {
      if (e >= v.segmentParams.size() || v.segmentParams[e].empty()) continue;
      double d = v.segmentParams[e][0];
      if (!fin(d) || !fin(v.position) || !fin(v.miter)) continue;
      // Each element is offset from the vertex along its miter by the element's first parameter.
      pts.push_back(v.position + v.miter * d);
    }
    if (style && e < style->queryElements().size()) {
      const OdCmColor& c = style->queryElements()[e].color;
      // A true colour from the style wins; a valid palette index is used next; otherwise the
      // entity's colour is kept.
      if (c.isByColor()) dl->traits.color = OdGiColor::rgb(c.queryTrueColorValue());
      else if (c.queryColorIndex() >= 1 && c.queryColorIndex() <= 255) dl->traits.color = OdGiColor::aci(c.queryColorIndex());
      else dl->traits.color = entColor;
    }
    polyline(ctx, pts, closed);
  }
  // The entity colour is restored before the caps, so caps never take an element's style colour.
  dl->traits.color = entColor;
  // End caps: lines joining the outer elements.
  if (ne >= 2 && !closed) {
    auto capAt = [&](const OdDbMlineVertex& v) {
      // A cap needs offsets for both the first and the last element at that vertex.
      if (v.segmentParams.size() < ne || v.segmentParams[0].empty() || v.segmentParams[ne - 1].empty()) return;
      polyline(ctx, {v.position + v.miter * v.segmentParams[0][0], v.position + v.miter * v.segmentParams[ne - 1][0]}, false);
    };
    int sflags = style ? style->queryFlags() : 0;
    // Multiline flag 4 suppresses the start cap and flag 8 the end cap; style flags 16 and 256
    // must also ask for them.
    if (!(m->queryMlineFlags() & 4) && (sflags & 16)) capAt(vs.front());
    if (!(m->queryMlineFlags() & 8) && (sflags & 256)) capAt(vs.back());
  }
}

void OdGiVectorizer::Impl::image(const OdDbRasterImage* im, const Ctx& ctx) {
  OdGeVector2d size = im->queryImageSize();
  OdGePoint3d o = im->queryOrigin();
  OdGeVector3d u = im->queryUVector(), v = im->queryVVector();
  if (!fin(o) || !fin(u) || !fin(v) || !fin(size.x) || !fin(size.y)) return;
  bool wipeout = dynamic_cast<const OdDbWipeout*>(im) != nullptr;
  double w = size.x, h = size.y;
  // A wipeout works in a unit frame, so u and v alone span its whole area.
  if (wipeout) w = h = 1;
  if (!(w > 0) || !(h > 0)) return;
  // Clip boundary in pixel coordinates: origin at the top-left pixel's centre, y down.
  std::vector<OdGePoint2d> clip = im->queryClipBoundary();
  std::vector<OdGePoint2d> px;
  if ((im->testClipEnabled() || wipeout) && clip.size() >= 2) {
    // Two clip points are opposite corners of a rectangle and are expanded to four.
    if (clip.size() == 2) {
      OdGePoint2d a = clip[0], b = clip[1];
      clip = {a, OdGePoint2d(b.x, a.y), b, OdGePoint2d(a.x, b.y)};
    }
    // Pixel coordinates are moved by half a pixel and flipped so that y runs up from the bottom:
    // with h = 100, (0, 0) becomes (0.5, 99.5).
    for (auto& c : clip) px.push_back(OdGePoint2d(c.x + 0.5, h - (c.y + 0.5)));
  }
  if (px.empty()) px = {OdGePoint2d(0, 0), OdGePoint2d(w, 0), OdGePoint2d(w, h), OdGePoint2d(0, h)};
  if (wipeout) {
    std::vector<OdGePoint3d> poly;
    // Each frame point maps to world space as origin + u * x + v * y.
    for (auto& p : px) poly.push_back(o + u * p.x + v * p.y);
    std::uint8_t keep = 0;
    (void)keep;
    if (full()) return;
    std::vector<OdGePoint3d> wp;
    for (auto& p : poly) wp.push_back(W(ctx, p));
    dl->addPolygon(wp.data(), wp.size());
    // The polygon just added is marked background.
    if (!dl->prims.empty() && dl->prims.back().kind == OdGiPrimKind::kPolygon) dl->prims.back().flags |= kPrimBackground;
    return;
  }
  OdGiImage gi;
  if (const auto* def = peek<OdDbRasterImageDef>(im->queryImageDefId()))
    gi.path = odgiFindReferencedFile(db, def->querySourceFileName(), OdDb::kEmbeddedImageFile);
  gi.origin = W(ctx, o);
  gi.u = WV(ctx, u);
  gi.v = WV(ctx, v);
  gi.widthPx = w;
  gi.heightPx = h;
  // Only an enabled clip with at least three points is passed on; otherwise the full image
  // rectangle is drawn.
  if (im->testClipEnabled() && px.size() >= 3) gi.clip = px;
  if (!full()) dl->addImage(std::move(gi));
}
