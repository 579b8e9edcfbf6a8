// Hatches: boundary loops, patterns and solid fills.
#include "OdGiVectorizerImpl.h"

namespace {

using Loop = std::vector<OdGePoint2d>;

// The points of a circular or elliptic edge, appended.
void arcEdgePoints(const OdDbHatchEdge& e, Loop& pts) {
  // A circular arc uses its radius along x with ratio 1. An elliptic arc uses its stored major
  // axis and ratio, and a non-finite axis or ratio appends nothing.
  OdGeVector2d major = e.type == OdDbHatchEdge::kCircArc ? OdGeVector2d(e.radius, 0) : e.majorAxis;
  double ratio = e.type == OdDbHatchEdge::kCircArc ? 1.0 : e.minorRatio;
  if (!fin(major.x) || !fin(major.y) || !fin(ratio)) return;
  // Points then follow center + major·cos t + minor·sin t.
  OdGeVector2d minor = major.perpVector() * ratio;
  // Stored angles of elliptic edges are parameters already.
  double a0 = e.startAngle, a1 = e.endAngle;
  if (!fin(a0) || !fin(a1)) return;
  double sweep;
  if (e.counterClockwise) {
    // The sweep is brought into (0, 2π], and equal angles give a full turn. For example, start
    // 6.109 and end 0.1745 give -5.93, and adding 2π gives 0.349.
    sweep = a1 - a0;
    while (sweep <= 0) sweep += Od2PI;
    if (sweep > Od2PI) sweep = Od2PI;
  } else {
    // Clockwise edges store angles mirrored.
    a0 = -a0;
    // After the negation the sweep lies in [-2π, 0), so t runs downward from -a0.
    a1 = -a1;
    sweep = a1 - a0;
    while (sweep >= 0) sweep -= Od2PI;
    if (sweep < -Od2PI) sweep = -Od2PI;
  }
  // Stored angles 2π apart, within 1e-9, always make a full loop in the edge's direction.
  if (std::fabs(std::fabs(e.endAngle - e.startAngle) - Od2PI) < 1e-9) sweep = e.counterClockwise ? Od2PI : -Od2PI;
  // One segment per 5 degrees of sweep, between 2 and 720. A quarter turn gives 18 segments and 19
  // points, and a full turn gives 72.
  int n = std::clamp(int(std::ceil(std::fabs(sweep) / (OdPI / 36))), 2, 720);
  for (int i = 0; i <= n; ++i) {
    double t = a0 + sweep * i / n;
    pts.push_back(e.center + major * std::cos(t) + minor * std::sin(t));
  }
}

// The points of a spline edge (by its fit points when its control data do not hold), appended.
void splineEdgePoints(const OdDbHatchEdge& e, Loop& pts) {
  std::vector<OdGePoint3d> c3, out;
  for (auto& p : e.controlPoints) c3.emplace_back(p.x, p.y, 0);
  // Weights are passed only for rational splines. If evaluation fails, the fit points are used
  // when there are at least two, and the bare control points otherwise.
  if (!evalSpline(e.degree, e.knots, c3, e.rational ? e.weights : std::vector<double>{}, out)) {
    out.clear();
    std::vector<OdGePoint3d> f3;
    for (auto& p : e.fitPoints) f3.emplace_back(p.x, p.y, 0);
    if (f3.size() >= 2) fitCurve(f3, false, out);
    else out = c3;
  }
  for (auto& p : out) pts.emplace_back(p.x, p.y);
}

// One boundary loop as points in the hatch's OCS.
Loop loopPoints(const OdDbHatchLoop& loop) {
  Loop pts;
  if (loop.isPolyline()) {
    const auto& vs = loop.vertices;
    if (vs.empty()) return pts;
    // The loop closes itself: the last segment runs from the final vertex back to vs[0]. A missing
    // bulge counts as 0, a straight segment.
    pts.push_back(vs[0]);
    const std::size_t n = vs.size();  // hatch polyline loops are closed
    for (std::size_t i = 0; i < n; ++i) {
      double b = i < loop.bulges.size() ? loop.bulges[i] : 0;
      bulgePoints(vs[i], vs[(i + 1) % n], b, pts);
    }
    return pts;
  }
  for (const OdDbHatchEdge& e : loop.edges) {
    switch (e.type) {
      // A line edge contributes both of its ends.
      case OdDbHatchEdge::kLine: pts.push_back(e.start); pts.push_back(e.end); break;
      case OdDbHatchEdge::kCircArc:
      case OdDbHatchEdge::kEllArc: arcEdgePoints(e, pts); break;
      case OdDbHatchEdge::kSpline: splineEdgePoints(e, pts); break;
      default: break;
    }
    // The edges left after a loop passes a million points are dropped.
    if (pts.size() > 1'000'000) break;
  }
  return pts;
}

// The hatch's loops of three points or more (within a bound of points in all), and of
// them only the outer ones for the styles that fill those alone.
std::vector<Loop> hatchLoops(const OdDbHatch* h) {
  std::vector<Loop> loops;
  std::vector<int> types;  // the flags of each loop kept, beside it
  std::size_t totalPts = 0;
  for (const OdDbHatchLoop& loop : h->queryLoops()) {
    Loop pts = loopPoints(loop);
    // Loops under three points are dropped.
    if (pts.size() >= 3) {
      totalPts += pts.size();
      loops.push_back(std::move(pts));
      types.push_back(loop.type);
    }
    // The loop that crosses two million points in all is kept, and reading stops after it.
    if (totalPts > 2'000'000) break;
  }
  if (loops.empty()) return loops;
  // Outer-only style: only the outermost loops (flag 16) or the first.
  int style = h->queryHatchStyle();
  // Keeps the loops with flag 1 or 16, and only the first of them for kIgnore. When none carries
  // those flags, every loop stays.
  if (style == OdDbHatchEnum::kIgnore || style == OdDbHatchEnum::kOuter) {
    std::vector<Loop> keep;
    for (std::size_t i = 0; i < loops.size(); ++i)
      if ((types[i] & 1) || (types[i] & 16)) keep.push_back(std::move(loops[i]));
    if (!keep.empty() && style == OdDbHatchEnum::kIgnore) keep.resize(1);
    if (!keep.empty()) loops = std::move(keep);
  }
  return loops;
}

// The two colours of a gradient (0xRRGGBB): its first and second, or the first and a tint
// of it toward black or white.
void gradientColours(const OdDbHatch* h, std::uint32_t& c1, std::uint32_t& c2) {
  auto rgbOf = [](const OdCmColor& c) {
    // A colour that is not by colour goes through its index, with indices outside 1..255 taken as
    // 7.
    if (c.isByColor()) return c.queryTrueColorValue();
    int aci = c.queryColorIndex();
    return odgiAciToRgb(aci >= 1 && aci <= 255 ? aci : 7);
  };
  c1 = rgbOf(h->queryGradientColors()[0]);
  if (h->queryGradientColors().size() >= 2 && !h->testGradientOneColor()) {
    c2 = rgbOf(h->queryGradientColors()[1]);
    return;
  }
  // A non-finite tint counts as 0.5. At 0.5 and above each component moves toward 255 by
  // (t-0.5)·2, and below that it scales toward 0 by 2t. For example, a component of 100 gives 178
  // at 0.75 and 50 at 0.25.
  double t = fin(h->queryShadeTintValue()) ? std::clamp(h->queryShadeTintValue(), 0.0, 1.0) : 0.5;
  auto mix = [&](int v) { return int(std::lround(t >= 0.5 ? v + (255 - v) * (t - 0.5) * 2 : v * t * 2)); };
  c2 = (std::uint32_t(mix(int(c1 >> 16) & 0xFF)) << 16) | (std::uint32_t(mix(int(c1 >> 8) & 0xFF)) << 8) |
       std::uint32_t(mix(int(c1) & 0xFF));
}

}  // namespace

std::vector<std::vector<OdGePoint3d>> OdGiVectorizer::Impl::hatchWorldLoops(const Ctx& ctx, const OdGeMatrix3d& toWorld,
                                                                             const std::vector<std::vector<OdGePoint2d>>& loops) {
  std::vector<std::vector<OdGePoint3d>> wl;
  for (auto& l : loops) {
    std::vector<OdGePoint3d> w;
    w.reserve(l.size());
    // Loops keep their order and their point counts.
    for (auto& p : l) w.push_back(hatchPoint(ctx, toWorld, p));
    wl.push_back(std::move(w));
  }
  return wl;
}

void OdGiVectorizer::Impl::solidHatch(const OdDbHatch* h, const Ctx& ctx, const OdGeMatrix3d& toWorld,
                                      const std::vector<std::vector<OdGePoint2d>>& loops) {
  const bool gradient = h->testGradient() && !h->queryGradientColors().empty();
  if (gradient) {
    const OdCmColor& c = h->queryGradientColors()[0];
    // Only the trait colour changes here; it is set before the loops are added so the polygon is
    // made with it.
    if (c.isByColor()) dl->traits.color = OdGiColor::rgb(c.queryTrueColorValue());
    else if (c.queryColorIndex() >= 1 && c.queryColorIndex() <= 255) dl->traits.color = OdGiColor::aci(c.queryColorIndex());
  }
  std::vector<std::vector<OdGePoint3d>> wl = hatchWorldLoops(ctx, toWorld, loops);
  // When the list is full nothing is added, not even the gradient data.
  if (full()) return;
  std::size_t before = dl->prims.size();
  dl->addPolygonLoops(wl, true);
  if (!gradient || dl->prims.size() == before) return;
  // Two colours blended along the gradient's angle (in world coordinates).
  std::uint32_t c1, c2;
  gradientColours(h, c1, c2);
  // Assumes the polygon just added is the last primitive and owns the last ints, so the two values
  // below directly follow its loop counts.
  OdGiPrim& pr = dl->prims.back();
  pr.color = OdGiColor::rgb(c1);
  pr.flags |= kPrimGradient;
  double a = fin(h->queryGradientAngle()) ? h->queryGradientAngle() : 0;
  OdGeVector3d dir = WV(ctx, toWorld * OdGeVector3d(std::cos(a), std::sin(a), 0));
  // Appended after the loop counts: the second colour and the direction.
  dl->ints.push_back(c2);
  dl->doubles.insert(dl->doubles.end(), {dir.x, dir.y, dir.z});
  // The stored index points at the direction's x in doubles.
  dl->ints.push_back(std::uint32_t(dl->doubles.size() - 3));
}

bool OdGiVectorizer::Impl::patternSegments(const OdDbHatch* h, const Ctx& ctx, const OdGeMatrix3d& toWorld,
                                           const std::vector<std::vector<OdGePoint2d>>& loops,
                                           std::vector<std::pair<OdGePoint3d, OdGePoint3d>>& segs) {
  // The loops' bounding box; it decides which lines of each family need clipping.
  OdGePoint2d mn(1e300, 1e300), mx(-1e300, -1e300);
  for (auto& l : loops)
    for (auto& p : l) {
      mn.x = std::min(mn.x, p.x); mn.y = std::min(mn.y, p.y);
      mx.x = std::max(mx.x, p.x); mx.y = std::max(mx.y, p.y);
    }
  std::vector<std::pair<OdGePoint2d, OdGePoint2d>> edges;
  for (auto& l : loops)
    for (std::size_t i = 0; i < l.size(); ++i) edges.push_back({l[i], l[(i + 1) % l.size()]});
  auto toW = [&](const OdGePoint2d& p) { return hatchPoint(ctx, toWorld, p); };
  const std::size_t budget = opt.maxHatchSegments;
  std::vector<double> ts;
  for (const OdDbHatchPatternLine& pl : h->queryPatternLines()) {
    OdGeVector2d d(std::cos(pl.angle), std::sin(pl.angle));
    OdGeVector2d nrm = d.perpVector();
    // Line k of a family passes through basePoint + k·spacing·nrm + k·shift·d. Families with
    // non-finite values or zero spacing are skipped.
    double spacing = pl.offset.dotProduct(nrm);
    double shift = pl.offset.dotProduct(d);
    if (!fin(spacing) || !fin(shift) || !fin(pl.angle) || std::fabs(spacing) < 1e-12) continue;
    // The family's lines that cross the loops' box.
    double c0 = 1e300, c1 = -1e300;
    for (OdGePoint2d c : {mn, OdGePoint2d(mx.x, mn.y), mx, OdGePoint2d(mn.x, mx.y)}) {
      double v = (c - pl.basePoint).dotProduct(nrm);
      c0 = std::min(c0, v);
      c1 = std::max(c1, v);
    }
    // For example, spacing 2 and corner projections -3..7 give k from floor(-1.5) = -2 to
    // ceil(3.5) = 4, which is seven lines. A negative spacing reverses the range, hence the swap.
    double k0 = std::floor(c0 / spacing), k1 = std::ceil(c1 / spacing);
    if (k0 > k1) std::swap(k0, k1);
    double count = k1 - k0 + 1;
    // Returning false makes the caller draw a half-transparent fill instead of any of the pattern.
    if (!fin(count) || count > double(budget) || count * double(edges.size()) > 2e8) return false;
    double patLen = 0;
    for (double x : pl.dashes) patLen += std::fabs(x);
    // A family whose dashes are all zero length is drawn as continuous lines.
    bool dashed = pl.dashes.size() >= 1 && patLen > 0 && fin(patLen);
    for (double k = k0; k <= k1; k += 1) {
      OdGePoint2d origin = pl.basePoint + nrm * (k * spacing) + d * (k * shift);
      // Where the line crosses the loops, in order: inside between each pair (odd-even).
      ts.clear();
      for (auto& [a, b] : edges) {
        OdGeVector2d e = b - a;
        double den = d.crossProduct(e);
        if (std::fabs(den) < 1e-300) continue;
        OdGeVector2d ao = a - origin;
        double t = ao.crossProduct(e) / den;
        double s = ao.crossProduct(d) / den;
        // s in [0, 1) counts a vertex shared by two edges once. t is the distance along the line,
        // and edges parallel to it are skipped.
        if (s >= 0 && s < 1) ts.push_back(t);
      }
      std::sort(ts.begin(), ts.end());
      // Crossings pair up as inside spans (odd-even); an odd last crossing is left unpaired.
      for (std::size_t i = 0; i + 1 < ts.size(); i += 2) {
        double ta = ts[i], tb = ts[i + 1];
        if (!dashed) {
          segs.push_back({toW(origin + d * ta), toW(origin + d * tb)});
        } else {
          // Spans holding more than 1e5 repetitions of the dash pattern give up on the whole
          // hatch.
          if ((tb - ta) / patLen > 1e5) return false;
          // Dashes start at the line's origin and repeat.
          double start = std::floor(ta / patLen) * patLen;
          for (double pos = start; pos < tb;) {
            for (double dash : pl.dashes) {
              double len = std::fabs(dash);
              double a = std::max(pos, ta), b = std::min(pos + len, tb);
              // A positive dash gives its part clipped to the span, and a negative one is a gap. A
              // zero dash is a dot, drawn as a two-point segment only when it falls inside the
              // span.
              if (dash >= 0 && b >= a && (dash > 0 ? b > a : (pos >= ta && pos <= tb)))
                segs.push_back({toW(origin + d * a), toW(origin + d * (dash > 0 ? b : a))});
              pos += len;
              if (pos >= tb) break;
            }
            // The segment budget is checked after each pass over the dashes and after each span.
            if (segs.size() > budget) return false;
          }
        }
        if (segs.size() > budget) return false;
      }
    }
  }
  return true;
}

void OdGiVectorizer::Impl::hatch(const OdDbHatch* h, const Ctx& ctx) {
  // The OCS of the normal, lifted by the elevation; a non-finite elevation counts as 0.
  const OdGeMatrix3d toWorld =
      ocs(h->queryNormal()) *
      OdGeMatrix3d::translation(OdGeVector3d(0, 0, fin(h->queryElevation()) ? h->queryElevation() : 0));
  const std::vector<Loop> loops = hatchLoops(h);
  if (loops.empty()) return;
  // The pattern name SOLID is matched without regard to case.
  if (h->testSolidFill() || h->testGradient() || h->queryPatternName().iEquals(u"SOLID")) {
    solidHatch(h, ctx, toWorld, loops);
    return;
  }
  // Pattern lines clipped to the loops (odd-even).
  for (auto& l : loops)
    for (auto& p : l)
      if (!fin(p.x) || !fin(p.y)) return;
  std::vector<std::pair<OdGePoint3d, OdGePoint3d>> segs;
  if (!patternSegments(h, ctx, toWorld, loops, segs)) {
    // Denser than any screen shows: a half-transparent fill stands for it.
    std::vector<std::vector<OdGePoint3d>> wl = hatchWorldLoops(ctx, toWorld, loops);
    auto keep = dl->traits.transparency;
    // The previous transparency is restored right after.
    dl->traits.transparency = 128;
    if (!full()) dl->addPolygonLoops(wl, true);
    dl->traits.transparency = keep;
    return;
  }
  auto keepLt = dl->traits.linetype;
  // Pattern segments are drawn with linetype index 0, so they carry no linetype of their own. The
  // previous linetype is restored after.
  dl->traits.linetype = 0;
  for (auto& [a, b] : segs) {
    // Stops adding segments as soon as the list is full.
    if (full()) break;
    OdGePoint3d p[2] = {a, b};
    dl->addPolyline(p, 2, false);
  }
  dl->traits.linetype = keepLt;
}
