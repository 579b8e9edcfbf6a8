#include "OdGiVectorizerImpl.h"

namespace {

// Points of an arc given by a bulge between two points (excluding the first point).
void bulgePoints(const OdGePoint2d& a, const OdGePoint2d& b, double bulge, std::vector<OdGePoint2d>& out,
                 std::vector<double>* params = nullptr) {
  if (!fin(bulge) || std::fabs(bulge) < 1e-9 || a.isEqualTo(b, 1e-12)) {
    out.push_back(b);
    if (params) params->push_back(1.0);
    return;
  }
  bulge = std::clamp(bulge, -1e4, 1e4);
  double theta = 4 * std::atan(bulge);
  OdGeVector2d chord = b - a;
  double c = chord.length();
  double r = c / (2 * std::sin(std::fabs(theta) / 2));
  OdGePoint2d mid(a.x + chord.x / 2, a.y + chord.y / 2);
  OdGeVector2d perp = chord.perpVector().normal();
  double h = r * std::cos(theta / 2);  // signed by the bulge through theta
  double sgn = bulge > 0 ? 1 : -1;
  OdGePoint2d centre = mid + perp * (h * sgn * (std::fabs(theta) > OdPI ? 1 : 1));
  // Recompute with the sagitta to get the correct side for large arcs.
  double s = bulge * c / 2;  // sagitta, signed
  OdGePoint2d arcMid = mid - perp * s;
  double d = (arcMid - mid).length();
  (void)d;
  double r2 = ((c / 2) * (c / 2) + s * s) / (2 * std::fabs(s));
  centre = arcMid + (mid - arcMid).normal() * r2;
  if ((mid - arcMid).length() < 1e-15) centre = mid;
  double a0 = std::atan2(a.y - centre.y, a.x - centre.x);
  int n = std::clamp(int(std::ceil(std::fabs(theta) / (OdPI / 32))), 2, 256);
  for (int i = 1; i <= n; ++i) {
    double t = a0 + theta * i / n;
    out.push_back(i == n ? b : OdGePoint2d(centre.x + r2 * std::cos(t), centre.y + r2 * std::sin(t)));
    if (params) params->push_back(double(i) / n);
  }
}

// A NURBS curve evaluated by de Boor; false when the data are inconsistent.
bool evalSpline(int degree, const std::vector<double>& knots, const std::vector<OdGePoint3d>& ctrl,
                const std::vector<double>& weights, std::vector<OdGePoint3d>& out) {
  int n = int(ctrl.size());
  if (degree < 1 || degree > 25 || n < degree + 1 || int(knots.size()) != n + degree + 1) return false;
  bool rational = !weights.empty();
  if (rational && int(weights.size()) != n) return false;
  for (std::size_t i = 0; i < knots.size(); ++i) {
    if (!fin(knots[i])) return false;
    if (i && knots[i] < knots[i - 1]) return false;
  }
  for (auto& p : ctrl)
    if (!fin(p)) return false;
  for (double w : weights)
    if (!fin(w) || w <= 0) return false;
  double t0 = knots[degree], t1 = knots[n];
  if (!(t1 > t0)) return false;
  int samples = std::clamp(n * 10, 16, 4000);
  std::vector<double> hx(degree + 1), hy(degree + 1), hz(degree + 1), hw(degree + 1);
  for (int si = 0; si <= samples; ++si) {
    double t = t0 + (t1 - t0) * si / samples;
    int k = degree;
    while (k < n - 1 && knots[k + 1] <= t) ++k;
    for (int j = 0; j <= degree; ++j) {
      int idx = k - degree + j;
      double w = rational ? weights[idx] : 1.0;
      hx[j] = ctrl[idx].x * w;
      hy[j] = ctrl[idx].y * w;
      hz[j] = ctrl[idx].z * w;
      hw[j] = w;
    }
    for (int r = 1; r <= degree; ++r) {
      for (int j = degree; j >= r; --j) {
        int i = k - degree + j;
        double den = knots[i + degree - r + 1] - knots[i];
        double a = den > 0 ? (t - knots[i]) / den : 0;
        hx[j] = (1 - a) * hx[j - 1] + a * hx[j];
        hy[j] = (1 - a) * hy[j - 1] + a * hy[j];
        hz[j] = (1 - a) * hz[j - 1] + a * hz[j];
        hw[j] = (1 - a) * hw[j - 1] + a * hw[j];
      }
    }
    double w = hw[degree];
    if (!(std::fabs(w) > 1e-300)) return false;
    out.emplace_back(hx[degree] / w, hy[degree] / w, hz[degree] / w);
  }
  return true;
}

// A curve through fit points (Catmull-Rom), for splines without usable control data.
void fitCurve(const std::vector<OdGePoint3d>& p, bool closed, std::vector<OdGePoint3d>& out) {
  std::size_t n = p.size();
  if (n < 3) {
    out = p;
    return;
  }
  auto at = [&](long i) {
    if (closed) return p[std::size_t((i % long(n) + long(n)) % long(n))];
    return p[std::size_t(std::clamp(i, 0L, long(n) - 1))];
  };
  long segs = closed ? long(n) : long(n) - 1;
  for (long i = 0; i < segs; ++i) {
    OdGePoint3d p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    for (int s = 0; s < 8; ++s) {
      double t = s / 8.0, t2 = t * t, t3 = t2 * t;
      auto f = [&](double a, double b, double c, double d) {
        return 0.5 * ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
      };
      out.emplace_back(f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y), f(p0.z, p1.z, p2.z, p3.z));
    }
  }
  out.push_back(closed ? p[0] : p.back());
}

}  // namespace


void OdGiVectorizer::Impl::drawBlock(const OdDbObjectId& blockId, const Ctx& ctx) {
  const auto* btr = peek<OdDbBlockTableRecord>(blockId);
  if (!btr) return;
  if (ctx.depth > opt.maxBlockDepth || activeBlocks.count(blockId.stub())) return;  // self reference
  activeBlocks.insert(blockId.stub());
  for (const OdDbObjectId& id : btr->queryEntityIds()) {
    if (full()) break;
    const auto* e = peek<OdDbEntity>(id);
    if (!e || e->isErased()) continue;
    const std::size_t first = dl->prims.size();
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

void OdGiVectorizer::Impl::insert(const OdDbBlockReference* ref, const Ctx& ctx, const LayerInfo* layer) {
  const auto* btr = peek<OdDbBlockTableRecord>(ref->queryBlockTableRecord());
  Ctx c2;
  c2.topLevel = false;
  c2.depth = ctx.depth + 1;
  c2.layer2 = ctx.topLevel ? layer->index : ctx.layer2;
  c2.byBlockColor = dl->traits.color;
  c2.byBlockLineweight = dl->traits.lineweight;
  c2.inheritLayer = layer;
  OdDbObjectId lt = ref->queryLinetypeId();
  const auto* ltr = peek<OdDbLinetypeTableRecord>(lt);
  if (!ltr || ltr->isByLayer()) lt = layer->linetype;
  else if (ltr->isByBlock()) lt = ctx.byBlockLinetype;
  c2.byBlockLinetype = lt;
  OdGeMatrix3d bt;
  OdGeVector3d sc = ref->queryScaleFactors();
  // Some programs store a depth scale of 0 for flat drawings: what the block draws is flat
  // and shows the same at 1, where 0 would lose it all.
  if (sc.z == 0) sc.z = 1;
  if (!fin(sc) || sc.x == 0 || sc.y == 0 || !fin(ref->queryPosition()) || !fin(ref->queryRotation()))
    return;
  OdGePoint3d origin = btr ? btr->queryOrigin() : OdGePoint3d();
  OdGeMatrix3d local = OdGeMatrix3d::rotation(ref->queryRotation(), OdGeVector3d::kZAxis) *
                       OdGeMatrix3d::scaling(OdGeVector3d(sc.x, sc.y, sc.z)) *
                       OdGeMatrix3d::translation(OdGePoint3d::kOrigin - origin);
  OdGeMatrix3d toOcs = ocs(ref->queryNormal());
  int rows = 1, cols = 1;
  double rs = 0, cs = 0;
  if (const auto* mi = dynamic_cast<const OdDbMInsertBlock*>(ref)) {
    rows = std::max(1, mi->queryRows());
    cols = std::max(1, mi->queryColumns());
    rs = fin(mi->queryRowSpacing()) ? mi->queryRowSpacing() : 0;
    cs = fin(mi->queryColumnSpacing()) ? mi->queryColumnSpacing() : 0;
    if (double(rows) * cols > double(opt.maxInstances)) {
      double f = std::sqrt(double(opt.maxInstances) / (double(rows) * cols));
      rows = std::max(1, int(rows * f));
      cols = std::max(1, int(cols * f));
    }
  }
  for (int r = 0; r < rows && !full(); ++r) {
    for (int cidx = 0; cidx < cols && !full(); ++cidx) {
      // Array cells are laid out in the block's rotated frame.
      OdGeVector3d cell = OdGeMatrix3d::rotation(ref->queryRotation(), OdGeVector3d::kZAxis) * OdGeVector3d(cidx * cs, r * rs, 0);
      OdGeMatrix3d m = toOcs * OdGeMatrix3d::translation(ref->queryPosition().asVector() + cell) * local;
      c2.xform = ctx.identity ? m : ctx.xform * m;
      c2.identity = false;
      drawBlock(ref->queryBlockTableRecord(), c2);
    }
  }
  // Attributes belong to the reference itself.
  for (const OdDbObjectId& aid : ref->queryAttributeIds()) {
    const auto* a = peek<OdDbAttribute>(aid);
    if (!a || a->isErased() || a->testInvisible()) continue;
    entity(a, ctx);
  }
}

void OdGiVectorizer::Impl::arrow(const Ctx& ctx, const OdGePoint3d& tip, const OdGeVector3d& dir, double size,
                                 const OdGeVector3d& normal) {
  if (!(size > 0) || !fin(size) || dir.isZeroLength(1e-12)) return;
  OdGeVector3d d = dir.normal();
  OdGeVector3d side = safeNormal(normal).crossProduct(d).normal() * (size / 6);
  OdGePoint3d back = tip + d * size;
  polygon(ctx, {tip, back + side, back - side});
}

void OdGiVectorizer::Impl::textRun(const Ctx& ctx, const OdGiFontPtr& font, const std::u32string& chars,
                                   const OdGePoint3d& origin, const OdGeVector3d& xAxis, const OdGeVector3d& yAxis,
                                   std::uint8_t decorations) {
  if (chars.empty() || !font || full()) return;
  OdGiTextRun run;
  run.origin = W(ctx, origin);
  run.xAxis = WV(ctx, xAxis);
  run.yAxis = WV(ctx, yAxis);
  run.font = dl->addFont(font);
  run.decorations = decorations;
  run.chars = chars;
  run.width = odgiMeasure(*font, chars, nullptr);
  dl->addText(std::move(run));
}

void OdGiVectorizer::Impl::text(const OdDbText* t, const Ctx& ctx) {
  StyleInfo& st = styleInfo(t->queryTextStyleId());
  std::u32string raw = odgiDecodeTextCodes(t->queryTextString().str());
  // Split into runs at the underline/overline toggles.
  double h = t->queryHeight();
  if (!(h > 0) || !fin(h)) h = st.height > 0 ? st.height : (db ? db->headerVars().textsize : 0.2);
  if (!(h > 0) || !fin(h)) return;
  double wf = t->queryWidthFactor();
  if (!(wf > 0) || !fin(wf) || wf > 100) wf = 1;
  double obl = fin(t->queryOblique()) ? std::clamp(t->queryOblique(), -1.48, 1.48) : 0;
  std::u32string plain;
  for (char32_t c : raw)
    if (c > 3) plain += c;
  if (plain.empty()) return;
  float em = odgiMeasure(*st.font, plain, nullptr);
  double width = em * h * wf;
  int hm = t->queryHorizontalMode(), vm = t->queryVerticalMode();
  OdGePoint3d p10 = t->queryPosition(), p11 = t->queryAlignmentPoint();
  if (!fin(p10) || !fin(p11)) return;
  double rot = fin(t->queryRotation()) ? t->queryRotation() : 0;
  OdGeVector3d dir(std::cos(rot), std::sin(rot), 0);
  bool useAlign = !(hm == OdDb::kTextLeft && vm == OdDb::kTextBase) && t->testAlignmentPointSet();
  OdGePoint3d base = p10;
  if ((hm == OdDb::kTextAlign || hm == OdDb::kTextFit) && useAlign) {
    OdGeVector3d span = p11 - p10;
    span.z = 0;
    double len = span.length();
    if (len > 1e-12 && em > 0) {
      dir = span / len;
      if (hm == OdDb::kTextAlign)
        h = len / (em * wf);
      else
        wf = len / (em * h);
      width = len;
    }
    base = p10;
    vm = OdDb::kTextBase;
  } else if (useAlign) {
    double dx = 0;
    if (hm == OdDb::kTextCenter || hm == OdDb::kTextMid) dx = -width / 2;
    else if (hm == OdDb::kTextRight) dx = -width;
    double dy = 0;
    if (hm == OdDb::kTextMid) dy = -h / 2;
    else if (vm == OdDb::kTextBottom) dy = st.font->descent() * h;
    else if (vm == OdDb::kTextVertMid) dy = -h / 2;
    else if (vm == OdDb::kTextTop) dy = -h;
    OdGeVector3d up(-dir.y, dir.x, 0);
    base = p11 + dir * dx + up * dy;
  }
  OdGeVector3d up(-dir.y, dir.x, 0);
  OdGeVector3d xAxis = dir * (h * wf), yAxis = up * h + dir * (h * std::tan(obl));
  int gen = t->queryTextGenerationFlags();
  if (gen & 2) { base = base + dir * width; xAxis = -xAxis; yAxis = yAxis - dir * (2 * h * std::tan(obl)); }
  if (gen & 4) { base = base + up * h; yAxis = -yAxis; }
  OdGeMatrix3d o = ocs(t->queryNormal());
  OdGePoint3d wbase = o * base;
  OdGeVector3d wx = o * xAxis, wy = o * yAxis;
  decoratedRuns(ctx, st.font, raw, wbase, wx, wy, 0);
}

void OdGiVectorizer::Impl::decoratedRuns(const Ctx& ctx, const OdGiFontPtr& font, const std::u32string& raw,
                                         const OdGePoint3d& origin, const OdGeVector3d& xAxis, const OdGeVector3d& yAxis,
                                         std::uint8_t decorations) {
  std::uint8_t deco = decorations;
  std::u32string run;
  double x = 0;
  auto flush = [&]() {
    if (run.empty()) return;
    textRun(ctx, font, run, origin + xAxis * x, xAxis, yAxis, deco);
    x += odgiMeasure(*font, run, nullptr);
    run.clear();
  };
  for (char32_t c : raw) {
    if (c == 1 || c == 2 || c == 3) {
      flush();
      deco ^= (c == 1 ? 1 : c == 2 ? 2 : 4);
      continue;
    }
    run += c;
  }
  flush();
}

void OdGiVectorizer::Impl::mtextBody(const Ctx& ctx, const OdGiMTextParams& p, const OdGePoint3d& location,
                                     const OdGeVector3d& xdirIn, const OdGeVector3d& normal, const TextMask& mask) {
  OdGeVector3d n = safeNormal(normal);
  OdGeVector3d xdir = xdirIn - n * xdirIn.dotProduct(n);
  if (!fin(xdir) || xdir.isZeroLength(1e-12)) xdir = odArbitraryXAxis(n);
  xdir.normalize();
  OdGeVector3d ydir = n.crossProduct(xdir).normal();
  OdGiMTextLayout lay = odgiLayoutMText(p, *fonts);
  OdGiColor base = dl->traits.color;
  // The laid out block relative to the location, by the attachment point.
  int att = (p.attachment >= 1 && p.attachment <= 9) ? p.attachment : 1;
  int col = (att - 1) % 3, row = (att - 1) / 3;
  double x0 = col == 0 ? 0 : col == 1 ? -lay.width / 2 : -lay.width;
  double top = row == 0 ? 0 : row == 1 ? lay.height / 2 : lay.height;
  if (mask.frameGap >= 0 && fin(mask.frameGap) && lay.width > 0 && lay.height > 0) {
    double g = mask.frameGap;
    double xa = x0 - g, xb = x0 + lay.width + g, ya = top - lay.height - g, yb = top + g;
    polyline(ctx, {location + xdir * xa + ydir * ya, location + xdir * xb + ydir * ya, location + xdir * xb + ydir * yb,
                   location + xdir * xa + ydir * yb}, true);
  }
  if (mask.on && lay.width > 0 && lay.height > 0) {
    double grow = std::clamp(mask.scale, 1.0, 5.0) * p.height - p.height;
    double xa = x0 - grow, xb = x0 + lay.width + grow, ya = top - lay.height - grow, yb = top + grow;
    dl->traits.color = mask.color;
    std::size_t before = dl->prims.size();
    polygon(ctx, {location + xdir * xa + ydir * ya, location + xdir * xb + ydir * ya, location + xdir * xb + ydir * yb,
                  location + xdir * xa + ydir * yb});
    if (mask.background && dl->prims.size() > before) dl->prims.back().flags |= kPrimBackground;
    dl->traits.color = base;
  }
  for (auto& r : lay.runs) {
    dl->traits.color = r.color ? *r.color : base;
    OdGeVector3d xa = xdir * (r.height * r.widthFactor);
    OdGeVector3d ya = ydir * r.height + xdir * (r.height * std::tan(std::clamp(r.oblique, -1.48, 1.48)));
    textRun(ctx, r.font, r.chars, location + xdir * r.x + ydir * r.y, xa, ya, r.decorations);
  }
  for (std::size_t i = 0; i < lay.lines.size(); ++i) {
    dl->traits.color = lay.lineColors[i] ? *lay.lineColors[i] : base;
    auto& [a, b] = lay.lines[i];
    polyline(ctx, {location + xdir * a.x + ydir * a.y, location + xdir * b.x + ydir * b.y}, false);
  }
  dl->traits.color = base;
}

void OdGiVectorizer::Impl::mtext(const OdDbMText* t, const Ctx& ctx) {
  StyleInfo& st = styleInfo(t->queryTextStyleId());
  OdGiMTextParams p;
  p.contents = t->queryContents().str();
  p.height = t->queryTextHeight();
  if (!(p.height > 0) || !fin(p.height)) p.height = st.height > 0 ? st.height : (db ? db->headerVars().textsize : 0.2);
  if (!(p.height > 0) || !fin(p.height)) return;
  p.width = fin(t->queryWidth()) && t->queryWidth() > 0 ? t->queryWidth() : 0;
  p.attachment = t->queryAttachment();
  p.lineSpacingFactor = fin(t->queryLineSpacingFactor()) ? t->queryLineSpacingFactor() : 1;
  p.font = st.spec;
  p.widthFactor = st.widthFactor > 0 && st.widthFactor < 100 ? st.widthFactor : 1;
  p.oblique = st.oblique;
  OdGeVector3d n = safeNormal(t->queryNormal());
  OdGeVector3d xdir = t->queryDirection();
  if (!t->testDirectionSet() || !fin(xdir) || xdir.isZeroLength(1e-12)) {
    double r = fin(t->queryRotation()) ? t->queryRotation() : 0;
    xdir = ocs(n) * OdGeVector3d(std::cos(r), std::sin(r), 0);
  }
  if (!fin(t->queryLocation())) return;
  TextMask mask;
  mask.on = (t->queryBackgroundFlags() & 1) != 0;
  mask.background = (t->queryBackgroundFlags() & 2) != 0;
  const OdCmColor& bc = t->queryBackgroundFillColor();
  if (bc.isByColor()) mask.color = OdGiColor::rgb(bc.queryTrueColorValue());
  else if (bc.queryColorIndex() >= 1 && bc.queryColorIndex() <= 255) mask.color = OdGiColor::aci(bc.queryColorIndex());
  else mask.background = true;
  if (fin(t->queryBackgroundScaleFactor())) mask.scale = t->queryBackgroundScaleFactor();
  mtextBody(ctx, p, t->queryLocation(), xdir, n, mask);
}

void OdGiVectorizer::Impl::lwpolyline(const OdDbPolyline* pl, const Ctx& ctx) {
  const auto& v = pl->queryVertices();
  if (v.empty()) return;
  OdGeMatrix3d toWorld = ocs(pl->queryNormal()) * OdGeMatrix3d::translation(OdGeVector3d(0, 0, fin(pl->queryElevation()) ? pl->queryElevation() : 0));
  bool closed = pl->testClosed();
  std::vector<OdGePoint2d> pts;
  std::vector<double> bulges;
  std::vector<std::pair<double, double>> widths;
  double cw = pl->queryConstantWidth();
  bool wide = (fin(cw) && cw > 0);
  for (auto& vx : v) {
    pts.push_back(vx.point);
    bulges.push_back(vx.bulge);
    double s = wide ? cw : vx.startWidth, e = wide ? cw : vx.endWidth;
    if (!fin(s)) s = 0;
    if (!fin(e)) e = 0;
    if (s > 0 || e > 0) wide = true;
    widths.push_back({s, e});
  }
  widePolyline(ctx, toWorld, pts, bulges, widths, closed);
}

void OdGiVectorizer::Impl::widePolyline(const Ctx& ctx, const OdGeMatrix3d& toWorld, const std::vector<OdGePoint2d>& pts,
                                        const std::vector<double>& bulges,
                                        const std::vector<std::pair<double, double>>& widths, bool closed) {
  std::size_t n = pts.size();
  bool wide = false;
  for (auto& w : widths) wide = wide || w.first > 0 || w.second > 0;
  std::size_t segs = closed ? n : n - 1;
  if (n == 1) {
    polyline(ctx, {toWorld * OdGePoint3d(pts[0].x, pts[0].y, 0)}, false);
    return;
  }
  if (!wide || !db->headerVars().fillmode) {
    std::vector<OdGePoint2d> out{pts[0]};
    for (std::size_t i = 0; i < segs; ++i) bulgePoints(pts[i], pts[(i + 1) % n], bulges[i], out);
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
    bulgePoints(pts[i], pts[(i + 1) % n], bulges[i], c, &params);
    double w0 = widths[i].first, w1 = widths[i].second;
    if (w0 <= 0 && w1 <= 0) {
      std::vector<OdGePoint3d> w;
      for (auto& p : c) w.push_back(toWorld * OdGePoint3d(p.x, p.y, 0));
      polyline(ctx, std::move(w), false);
      continue;
    }
    std::vector<OdGePoint3d> left, right;
    for (std::size_t k = 0; k < c.size(); ++k) {
      OdGeVector2d d = k + 1 < c.size() ? c[k + 1] - c[k] : c[k] - c[k - 1];
      if (k > 0 && k + 1 < c.size()) d = c[k + 1] - c[k - 1];
      OdGeVector2d nrm = d.perpVector().normal();
      double w = (w0 + (w1 - w0) * params[k]) / 2;
      left.push_back(toWorld * OdGePoint3d(c[k].x + nrm.x * w, c[k].y + nrm.y * w, 0));
      right.push_back(toWorld * OdGePoint3d(c[k].x - nrm.x * w, c[k].y - nrm.y * w, 0));
    }
    std::reverse(right.begin(), right.end());
    left.insert(left.end(), right.begin(), right.end());
    polygon(ctx, std::move(left));
  }
}

void OdGiVectorizer::Impl::oldPolyline(const OdDbOldPolylineBase* pl, const Ctx& ctx) {
  std::vector<const OdDbVertex*> verts;
  for (auto& id : pl->queryVertexIds()) {
    const auto* v = peek<OdDbVertex>(id);
    if (v && !v->isErased()) verts.push_back(v);
  }
  if (verts.empty()) return;
  int flags = pl->queryPolylineFlags();
  if (dynamic_cast<const OdDbPolyFaceMesh*>(pl) || (flags & 64)) {
    std::vector<OdGePoint3d> vp;
    for (auto* v : verts)
      if (v->queryVertexFlags() & 64 || !(v->queryVertexFlags() & 128) || dynamic_cast<const OdDbPolyFaceMeshVertex*>(v))
        if (!dynamic_cast<const OdDbFaceRecord*>(v)) vp.push_back(v->queryPosition());
    const std::uint32_t group = newFaceGroup();
    for (auto* v : verts) {
      if (!dynamic_cast<const OdDbFaceRecord*>(v) && (v->queryVertexFlags() & 192) != 128) continue;
      int idx[4];
      int cnt = 0;
      for (int i = 0; i < 4; ++i) {
        idx[i] = v->queryFaceIndex(i);
        if (idx[i] != 0) cnt = i + 1;
      }
      std::vector<OdGePoint3d> fp;
      for (int i = 0; i < cnt; ++i) {
        std::size_t k = std::size_t(std::abs(idx[i])) - 1;
        if (idx[i] == 0 || k >= vp.size()) { fp.clear(); break; }
        fp.push_back(vp[k]);
      }
      face(ctx, fp, group);
      for (int i = 0; i < cnt; ++i) {
        int a = idx[i], b = idx[(i + 1) % cnt];
        if (a <= 0 || b == 0) continue;  // negative: invisible edge
        std::size_t ia = std::size_t(std::abs(a) - 1), ib = std::size_t(std::abs(b) - 1);
        if (ia < vp.size() && ib < vp.size()) polyline(ctx, {vp[ia], vp[ib]}, false);
      }
    }
    return;
  }
  if (dynamic_cast<const OdDbPolygonMesh*>(pl) || (flags & 16)) {
    int m = pl->queryMCount(), n = pl->queryNCount();
    if (m <= 0 || n <= 0 || std::size_t(m) * std::size_t(n) > verts.size()) {
      std::vector<OdGePoint3d> p;
      for (auto* v : verts) p.push_back(v->queryPosition());
      polyline(ctx, p, false);
      return;
    }
    bool closedM = flags & 1, closedN = flags & 32;
    const std::uint32_t group = newFaceGroup();
    auto at = [&](int i, int j) { return verts[std::size_t((i % m) * n + (j % n))]->queryPosition(); };
    for (int i = 0; i + 1 < m + (closedM ? 1 : 0); ++i)
      for (int j = 0; j + 1 < n + (closedN ? 1 : 0); ++j)
        face(ctx, {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)}, group);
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
    if (splined ? (vf & 16) != 0 : (vf & 16) != 0) continue;
    drawn.push_back(v);
  }
  if (drawn.empty()) drawn = verts;
  bool closed = flags & 1;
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
    if (!fin(s) || s < 0) s = 0;
    if (!fin(e) || e < 0) e = 0;
    widths.push_back({s, e});
  }
  widePolyline(ctx, toWorld, pts, bulges, widths, closed);
}

void OdGiVectorizer::Impl::point(const OdDbPoint* p, const Ctx& ctx) {
  int mode = db ? db->headerVars().pdmode : 0;
  OdGePoint3d c = p->queryPosition();
  if (!fin(c)) return;
  int shape = mode & 7;
  if (shape == 1 && !(mode & 96)) return;
  if (mode == 0 || (shape == 0 && !(mode & 96))) {
    polyline(ctx, {c}, false);
    return;
  }
  double size = db ? db->headerVars().pdsize : 0;
  if (!fin(size)) size = 0;
  if (size <= 0) {
    double base = opt.relativePointBase > 0 ? opt.relativePointBase : 1.0;
    size = size == 0 ? base * 0.05 : base * std::min(-size, 100.0) / 100;
  }
  double h = size / 2;
  OdGeMatrix3d o = ocs(p->queryNormal());
  OdGeVector3d x = o * OdGeVector3d(h, 0, 0), y = o * OdGeVector3d(0, h, 0);
  if (shape == 0) polyline(ctx, {c}, false);
  if (shape == 2) { polyline(ctx, {c - x, c + x}, false); polyline(ctx, {c - y, c + y}, false); }
  if (shape == 3) { polyline(ctx, {c - x - y, c + x + y}, false); polyline(ctx, {c - x + y, c + x - y}, false); }
  if (shape == 4) polyline(ctx, {c, c + y}, false);
  if (mode & 32) arc(ctx, c, x, y, 0, Od2PI);
  if (mode & 64) polyline(ctx, {c - x - y, c + x - y, c + x + y, c - x + y}, true);
}

void OdGiVectorizer::Impl::leader(const OdDbLeader* l, const Ctx& ctx) {
  const auto& v = l->queryVertices();
  if (v.size() < 2) return;
  for (auto& p : v)
    if (!fin(p)) return;
  if (l->testSplined() && v.size() > 2) {
    std::vector<OdGePoint3d> c;
    fitCurve(v, false, c);
    polyline(ctx, c, false);
  } else {
    polyline(ctx, v, false);
  }
  if (l->testHasArrowHead()) {
    double size = 0.18, scale = 1;
    if (const auto* ds = peek<OdDbDimStyleTableRecord>(l->queryDimensionStyle())) {
      size = ds->dimasz();
      scale = ds->dimscale();
    }
    if (!(scale > 0)) scale = 1;
    double seg = v[0].distanceTo(v[1]);
    double s = std::min(size * scale, seg);
    arrow(ctx, v[0], v[1] - v[0], s, l->queryNormal());
  }
}

void OdGiVectorizer::Impl::mleader(const OdDbMLeader* l, const Ctx& ctx) {
  double scale = fin(l->queryScale()) && l->queryScale() > 0 ? l->queryScale() : 1;
  OdGiColor entColor = dl->traits.color;
  auto colorOf = [&](const OdCmColor& c) {
    if (c.isByColor()) return OdGiColor::rgb(c.queryTrueColorValue());
    int aci = c.queryColorIndex();
    if (aci >= 1 && aci <= 255) return OdGiColor::aci(aci);
    return entColor;
  };
  dl->traits.color = colorOf(l->queryLeaderLineColor());
  if (l->queryLeaderLineType() != 0) {
    for (auto& root : l->queryLeaders()) {
      for (auto& line : root.lines) {
        std::vector<OdGePoint3d> pts = line.vertices;
        pts.push_back(root.connectionPoint);
        bool ok = true;
        for (auto& p : pts) ok = ok && fin(p);
        if (!ok || pts.size() < 2) continue;
        polyline(ctx, pts, false);
        double as = l->queryArrowSize() * scale;
        arrow(ctx, pts[0], pts[1] - pts[0], std::min(as, pts[0].distanceTo(pts[1])), l->queryNormal());
      }
      if (l->testEnableDogleg() && root.hasDogleg && fin(root.doglegLength) && root.doglegLength > 0 &&
          fin(root.connectionPoint)) {
        polyline(ctx, {root.connectionPoint, root.connectionPoint + root.direction.normal() * root.doglegLength}, false);
      }
    }
  }
  dl->traits.color = entColor;
  if (l->queryContentType() == 2 && !l->queryTextContents().isEmpty()) {
    dl->traits.color = colorOf(l->queryTextColor());
    StyleInfo& st = styleInfo(l->queryTextStyleId());
    OdGiMTextParams p;
    p.contents = l->queryTextContents().str();
    p.height = l->queryTextHeight() * 1.0;
    if (!(p.height > 0) || !fin(p.height)) p.height = 0.18;
    p.width = fin(l->queryTextWidth()) && l->queryTextWidth() > 0 ? l->queryTextWidth() : 0;
    p.attachment = l->queryTextAttachment();
    p.lineSpacingFactor = l->queryTextLineSpacingFactor();
    p.font = st.spec;
    TextMask frame;
    if (l->testEnableFrameText()) {
      double gap = l->queryLandingGap() * scale;
      frame.frameGap = fin(gap) && gap > 0 ? gap : 0;
    }
    if (fin(l->queryTextLocation()))
      mtextBody(ctx, p, l->queryTextLocation(), l->queryTextDirection(), l->queryNormal(), frame);
    dl->traits.color = entColor;
  } else if (l->queryContentType() == 1 && peek<OdDbBlockTableRecord>(l->queryBlockContentId())) {
    OdDbBlockReference ref;
    ref.changeBlockTableRecord(l->queryBlockContentId());
    ref.changePosition(l->queryBlockPosition());
    ref.changeScaleFactors(l->queryBlockScale());
    ref.changeRotation(l->queryBlockRotation());
    ref.changeNormal(l->queryNormal());
    const LayerInfo* layer = &layerInfo(l->queryLayerId());
    dl->traits.color = colorOf(l->queryBlockColor());
    insert(&ref, ctx, layer);
    dl->traits.color = entColor;
  }
}

// The control mesh (subdivision level 0): its faces for the depth devices and each edge once.
void OdGiVectorizer::Impl::subDMesh(const OdDbSubDMesh* m, const Ctx& ctx) {
  const auto& v = m->queryVertices();
  const auto& f = m->queryFaceList();
  auto valid = [&](std::int32_t i) { return i >= 0 && std::size_t(i) < v.size() && fin(v[std::size_t(i)]); };
  std::unordered_set<std::uint64_t> edges;
  auto edge = [&](std::int32_t a, std::int32_t b) {
    if (!valid(a) || !valid(b) || a == b || full()) return;
    std::uint64_t key = std::uint64_t(std::uint32_t(std::min(a, b))) << 32 | std::uint32_t(std::max(a, b));
    if (edges.insert(key).second) polyline(ctx, {v[std::size_t(a)], v[std::size_t(b)]}, false);
  };
  const std::uint32_t group = newFaceGroup();
  for (std::size_t i = 0; i < f.size() && !full();) {
    std::int32_t n = f[i++];
    if (n < 0 || std::size_t(n) > f.size() - i) break;
    bool ok = n >= 3;
    for (std::int32_t k = 0; k < n; ++k) ok = ok && valid(f[i + std::size_t(k)]);
    if (ok) {
      auto at = [&](std::int32_t k) { return v[std::size_t(f[i + std::size_t(k)])]; };
      if (n <= 4) {
        std::vector<OdGePoint3d> q;
        for (std::int32_t k = 0; k < n; ++k) q.push_back(at(k));
        face(ctx, q, group);
      } else {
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
  std::size_t ne = vs[0].segmentParams.size();
  bool closed = (m->queryMlineFlags() & 2) != 0;
  OdGiColor entColor = dl->traits.color;
  for (std::size_t e = 0; e < ne; ++e) {
    std::vector<OdGePoint3d> pts;
    for (auto& v : vs) {
      if (e >= v.segmentParams.size() || v.segmentParams[e].empty()) continue;
      double d = v.segmentParams[e][0];
      if (!fin(d) || !fin(v.position) || !fin(v.miter)) continue;
      pts.push_back(v.position + v.miter * d);
    }
    if (style && e < style->queryElements().size()) {
      const OdCmColor& c = style->queryElements()[e].color;
      if (c.isByColor()) dl->traits.color = OdGiColor::rgb(c.queryTrueColorValue());
      else if (c.queryColorIndex() >= 1 && c.queryColorIndex() <= 255) dl->traits.color = OdGiColor::aci(c.queryColorIndex());
      else dl->traits.color = entColor;
    }
    polyline(ctx, pts, closed);
  }
  dl->traits.color = entColor;
  // End caps: lines joining the outer elements.
  if (ne >= 2 && !closed) {
    auto capAt = [&](const OdDbMlineVertex& v) {
      if (v.segmentParams.size() < ne || v.segmentParams[0].empty() || v.segmentParams[ne - 1].empty()) return;
      polyline(ctx, {v.position + v.miter * v.segmentParams[0][0], v.position + v.miter * v.segmentParams[ne - 1][0]}, false);
    };
    int sflags = style ? style->queryFlags() : 0;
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
  if (wipeout) w = h = 1;
  if (!(w > 0) || !(h > 0)) return;
  // Clip boundary in pixel coordinates: origin at the top-left pixel's centre, y down.
  std::vector<OdGePoint2d> clip = im->queryClipBoundary();
  std::vector<OdGePoint2d> px;
  if ((im->testClipEnabled() || wipeout) && clip.size() >= 2) {
    if (clip.size() == 2) {
      OdGePoint2d a = clip[0], b = clip[1];
      clip = {a, OdGePoint2d(b.x, a.y), b, OdGePoint2d(a.x, b.y)};
    }
    for (auto& c : clip) px.push_back(OdGePoint2d(c.x + 0.5, h - (c.y + 0.5)));
  }
  if (px.empty()) px = {OdGePoint2d(0, 0), OdGePoint2d(w, 0), OdGePoint2d(w, h), OdGePoint2d(0, h)};
  if (wipeout) {
    std::vector<OdGePoint3d> poly;
    for (auto& p : px) poly.push_back(o + u * p.x + v * p.y);
    std::uint8_t keep = 0;
    (void)keep;
    if (full()) return;
    std::vector<OdGePoint3d> wp;
    for (auto& p : poly) wp.push_back(W(ctx, p));
    dl->addPolygon(wp.data(), wp.size());
    if (!dl->prims.empty() && dl->prims.back().kind == OdGiPrimKind::kPolygon) dl->prims.back().flags |= kPrimBackground;
    return;
  }
  OdGiImage gi;
  if (const auto* def = peek<OdDbRasterImageDef>(im->queryImageDefId())) {
    std::u16string path = def->querySourceFileName().str();
    std::replace(path.begin(), path.end(), u'\\', u'/');
    gi.path = path;
    if (db && !path.empty() && path[0] != u'/') {
      std::u16string dir = db->queryFilename().str();
      std::replace(dir.begin(), dir.end(), u'\\', u'/');
      auto slash = dir.rfind(u'/');
      if (slash != std::u16string::npos) {
        // Relative and foreign absolute paths: the file name beside the drawing.
        auto fs = path.rfind(u'/');
        gi.path = dir.substr(0, slash + 1) + (fs == std::u16string::npos ? path : path.substr(fs + 1));
      }
    }
  }
  gi.origin = W(ctx, o);
  gi.u = WV(ctx, u);
  gi.v = WV(ctx, v);
  gi.widthPx = w;
  gi.heightPx = h;
  if (im->testClipEnabled() && px.size() >= 3) gi.clip = px;
  if (!full()) dl->addImage(std::move(gi));
}

void OdGiVectorizer::Impl::hatch(const OdDbHatch* h, const Ctx& ctx) {
  OdGeMatrix3d toWorld = ocs(h->queryNormal()) *
                         OdGeMatrix3d::translation(OdGeVector3d(0, 0, fin(h->queryElevation()) ? h->queryElevation() : 0));
  // Boundary loops as point lists in the OCS.
  std::vector<std::vector<OdGePoint2d>> loops;
  std::size_t totalPts = 0;
  for (const OdDbHatchLoop& loop : h->queryLoops()) {
    std::vector<OdGePoint2d> pts;
    if (loop.isPolyline()) {
      const auto& vs = loop.vertices;
      if (vs.empty()) continue;
      pts.push_back(vs[0]);
      std::size_t n = vs.size();
      std::size_t segs = n;  // hatch polyline loops are closed
      for (std::size_t i = 0; i < segs; ++i) {
        double b = i < loop.bulges.size() ? loop.bulges[i] : 0;
        bulgePoints(vs[i], vs[(i + 1) % n], b, pts);
      }
    } else {
      for (const OdDbHatchEdge& e : loop.edges) {
        switch (e.type) {
          case OdDbHatchEdge::kLine: pts.push_back(e.start); pts.push_back(e.end); break;
          case OdDbHatchEdge::kCircArc:
          case OdDbHatchEdge::kEllArc: {
            OdGeVector2d major = e.type == OdDbHatchEdge::kCircArc ? OdGeVector2d(e.radius, 0) : e.majorAxis;
            double ratio = e.type == OdDbHatchEdge::kCircArc ? 1.0 : e.minorRatio;
            if (!fin(major.x) || !fin(major.y) || !fin(ratio)) break;
            OdGeVector2d minor = major.perpVector() * ratio;
            double a0 = e.startAngle, a1 = e.endAngle;
            if (!fin(a0) || !fin(a1)) break;
            if (e.type == OdDbHatchEdge::kEllArc) {
              // Stored angles of elliptic edges are parameters already.
            }
            double sweep;
            if (e.counterClockwise) {
              sweep = a1 - a0;
              while (sweep <= 0) sweep += Od2PI;
              if (sweep > Od2PI) sweep = Od2PI;
            } else {
              // Clockwise edges store angles mirrored.
              a0 = -a0;
              a1 = -a1;
              sweep = a1 - a0;
              while (sweep >= 0) sweep -= Od2PI;
              if (sweep < -Od2PI) sweep = -Od2PI;
            }
            if (std::fabs(std::fabs(e.endAngle - e.startAngle) - Od2PI) < 1e-9) sweep = e.counterClockwise ? Od2PI : -Od2PI;
            int n = std::clamp(int(std::ceil(std::fabs(sweep) / (OdPI / 36))), 2, 720);
            for (int i = 0; i <= n; ++i) {
              double t = a0 + sweep * i / n;
              pts.push_back(e.center + major * std::cos(t) + minor * std::sin(t));
            }
            break;
          }
          case OdDbHatchEdge::kSpline: {
            std::vector<OdGePoint3d> c3, out;
            for (auto& p : e.controlPoints) c3.emplace_back(p.x, p.y, 0);
            if (!evalSpline(e.degree, e.knots, c3, e.rational ? e.weights : std::vector<double>{}, out)) {
              out.clear();
              std::vector<OdGePoint3d> f3;
              for (auto& p : e.fitPoints) f3.emplace_back(p.x, p.y, 0);
              if (f3.size() >= 2) fitCurve(f3, false, out);
              else out = c3;
            }
            for (auto& p : out) pts.emplace_back(p.x, p.y);
            break;
          }
          default: break;
        }
        if (pts.size() > 1'000'000) break;
      }
    }
    if (pts.size() >= 3) {
      totalPts += pts.size();
      loops.push_back(std::move(pts));
    }
    if (totalPts > 2'000'000) break;
  }
  if (loops.empty()) return;
  // Outer-only style: only the outermost loops (flag 16) or the first.
  int style = h->queryHatchStyle();
  if (style == OdDbHatchEnum::kIgnore || style == OdDbHatchEnum::kOuter) {
    std::vector<std::vector<OdGePoint2d>> keep;
    std::size_t i = 0;
    for (const OdDbHatchLoop& loop : h->queryLoops()) {
      if (i >= loops.size()) break;
      if ((loop.type & 1) || (loop.type & 16)) keep.push_back(loops[i]);
      ++i;
    }
    if (!keep.empty() && style == OdDbHatchEnum::kIgnore) loops.resize(1);
    else if (!keep.empty()) loops = keep;
  }
  auto toW = [&](const OdGePoint2d& p) { return W(ctx, toWorld * OdGePoint3d(p.x, p.y, 0)); };
  bool solid = h->testSolidFill() || h->testGradient() || h->queryPatternName().iEquals(u"SOLID");
  if (solid) {
    if (h->testGradient() && !h->queryGradientColors().empty()) {
      const OdCmColor& c = h->queryGradientColors()[0];
      if (c.isByColor()) dl->traits.color = OdGiColor::rgb(c.queryTrueColorValue());
      else if (c.queryColorIndex() >= 1 && c.queryColorIndex() <= 255) dl->traits.color = OdGiColor::aci(c.queryColorIndex());
    }
    std::vector<std::vector<OdGePoint3d>> wl;
    for (auto& l : loops) {
      std::vector<OdGePoint3d> w;
      w.reserve(l.size());
      for (auto& p : l) w.push_back(toW(p));
      wl.push_back(std::move(w));
    }
    if (full()) return;
    std::size_t before = dl->prims.size();
    dl->addPolygonLoops(wl, true);
    if (h->testGradient() && !h->queryGradientColors().empty() && dl->prims.size() > before) {
      // Two colours blended along the gradient's angle (in world coordinates).
      auto rgbOf = [](const OdCmColor& c) {
        if (c.isByColor()) return c.queryTrueColorValue();
        int aci = c.queryColorIndex();
        return odgiAciToRgb(aci >= 1 && aci <= 255 ? aci : 7);
      };
      std::uint32_t c1 = rgbOf(h->queryGradientColors()[0]), c2;
      if (h->queryGradientColors().size() >= 2 && !h->testGradientOneColor()) {
        c2 = rgbOf(h->queryGradientColors()[1]);
      } else {
        // One colour: toward black or white by the tint value.
        double t = fin(h->queryShadeTintValue()) ? std::clamp(h->queryShadeTintValue(), 0.0, 1.0) : 0.5;
        auto mix = [&](int v) { return int(std::lround(t >= 0.5 ? v + (255 - v) * (t - 0.5) * 2 : v * t * 2)); };
        c2 = (std::uint32_t(mix(int(c1 >> 16) & 0xFF)) << 16) | (std::uint32_t(mix(int(c1 >> 8) & 0xFF)) << 8) |
             std::uint32_t(mix(int(c1) & 0xFF));
      }
      OdGiPrim& pr = dl->prims.back();
      pr.color = OdGiColor::rgb(c1);
      pr.flags |= kPrimGradient;
      double a = fin(h->queryGradientAngle()) ? h->queryGradientAngle() : 0;
      OdGeVector3d dir = WV(ctx, toWorld * OdGeVector3d(std::cos(a), std::sin(a), 0));
      // Appended after the loop counts: the second colour and the direction.
      dl->ints.push_back(c2);
      dl->doubles.insert(dl->doubles.end(), {dir.x, dir.y, dir.z});
      dl->ints.push_back(std::uint32_t(dl->doubles.size() - 3));
    }
    return;
  }
  // Pattern lines clipped to the loops (odd-even).
  OdGePoint2d mn(1e300, 1e300), mx(-1e300, -1e300);
  for (auto& l : loops)
    for (auto& p : l) {
      if (!fin(p.x) || !fin(p.y)) return;
      mn.x = std::min(mn.x, p.x); mn.y = std::min(mn.y, p.y);
      mx.x = std::max(mx.x, p.x); mx.y = std::max(mx.y, p.y);
    }
  std::vector<std::pair<OdGePoint2d, OdGePoint2d>> edges;
  for (auto& l : loops)
    for (std::size_t i = 0; i < l.size(); ++i) edges.push_back({l[i], l[(i + 1) % l.size()]});
  std::size_t budget = opt.maxHatchSegments;
  std::vector<std::pair<OdGePoint3d, OdGePoint3d>> segs;
  bool tooDense = false;
  for (const OdDbHatchPatternLine& pl : h->queryPatternLines()) {
    OdGeVector2d d(std::cos(pl.angle), std::sin(pl.angle));
    OdGeVector2d nrm = d.perpVector();
    double spacing = pl.offset.dotProduct(nrm);
    double shift = pl.offset.dotProduct(d);
    if (!fin(spacing) || !fin(shift) || !fin(pl.angle) || std::fabs(spacing) < 1e-12) continue;
    double c0 = 1e300, c1 = -1e300;
    for (OdGePoint2d c : {mn, OdGePoint2d(mx.x, mn.y), mx, OdGePoint2d(mn.x, mx.y)}) {
      double v = (c - pl.basePoint).dotProduct(nrm);
      c0 = std::min(c0, v);
      c1 = std::max(c1, v);
    }
    double k0 = std::floor(c0 / spacing), k1 = std::ceil(c1 / spacing);
    if (k0 > k1) std::swap(k0, k1);
    double count = k1 - k0 + 1;
    if (!fin(count) || count > double(budget) || count * double(edges.size()) > 2e8) {
      tooDense = true;
      break;
    }
    double patLen = 0;
    for (double x : pl.dashes) patLen += std::fabs(x);
    bool dashed = pl.dashes.size() >= 1 && patLen > 0 && fin(patLen);
    std::vector<double> ts;
    for (double k = k0; k <= k1; k += 1) {
      OdGePoint2d origin = pl.basePoint + nrm * (k * spacing) + d * (k * shift);
      ts.clear();
      for (auto& [a, b] : edges) {
        OdGeVector2d e = b - a;
        double den = d.crossProduct(e);
        if (std::fabs(den) < 1e-300) continue;
        OdGeVector2d ao = a - origin;
        double t = ao.crossProduct(e) / den;
        double s = ao.crossProduct(d) / den;
        if (s >= 0 && s < 1) ts.push_back(t);
      }
      std::sort(ts.begin(), ts.end());
      for (std::size_t i = 0; i + 1 < ts.size(); i += 2) {
        double ta = ts[i], tb = ts[i + 1];
        if (!dashed) {
          segs.push_back({toW(origin + d * ta), toW(origin + d * tb)});
        } else {
          if ((tb - ta) / patLen > 1e5) { tooDense = true; break; }
          // Dashes start at the line's origin and repeat.
          double start = std::floor(ta / patLen) * patLen;
          for (double pos = start; pos < tb && !tooDense;) {
            for (double dash : pl.dashes) {
              double len = std::fabs(dash);
              double a = std::max(pos, ta), b = std::min(pos + len, tb);
              if (dash >= 0 && b >= a && (dash > 0 ? b > a : (pos >= ta && pos <= tb)))
                segs.push_back({toW(origin + d * a), toW(origin + d * (dash > 0 ? b : a))});
              pos += len;
              if (pos >= tb) break;
            }
            if (segs.size() > budget) tooDense = true;
          }
        }
        if (segs.size() > budget) { tooDense = true; break; }
      }
      if (tooDense) break;
    }
    if (tooDense) break;
  }
  if (tooDense) {
    // Denser than any screen shows: a half-transparent fill stands for it.
    segs.clear();
    std::vector<std::vector<OdGePoint3d>> wl;
    for (auto& l : loops) {
      std::vector<OdGePoint3d> w;
      for (auto& p : l) w.push_back(toW(p));
      wl.push_back(std::move(w));
    }
    auto keep = dl->traits.transparency;
    dl->traits.transparency = 128;
    if (!full()) dl->addPolygonLoops(wl, true);
    dl->traits.transparency = keep;
    return;
  }
  auto keepLt = dl->traits.linetype;
  dl->traits.linetype = 0;
  for (auto& [a, b] : segs) {
    if (full()) break;
    OdGePoint3d p[2] = {a, b};
    dl->addPolyline(p, 2, false);
  }
  dl->traits.linetype = keepLt;
}

namespace {
// The thickness of the entities that have one, and their extrusion direction.
double thicknessOf(const OdDbEntity* e, OdGeVector3d& normal) {
  if (const auto* x = dynamic_cast<const OdDbLine*>(e)) { normal = x->queryNormal(); return x->queryThickness(); }
  if (const auto* x = dynamic_cast<const OdDbCircle*>(e)) { normal = x->queryNormal(); return x->queryThickness(); }
  if (const auto* x = dynamic_cast<const OdDbArc*>(e)) { normal = x->queryNormal(); return x->queryThickness(); }
  if (const auto* x = dynamic_cast<const OdDbPolyline*>(e)) { normal = x->queryNormal(); return x->queryThickness(); }
  if (const auto* x = dynamic_cast<const OdDbSolid*>(e)) { normal = x->queryNormal(); return x->queryThickness(); }
  if (const auto* x = dynamic_cast<const OdDbTrace*>(e)) { normal = x->queryNormal(); return x->queryThickness(); }
  if (const auto* x = dynamic_cast<const OdDbOldPolylineBase*>(e)) {
    // 3D polylines and meshes have no thickness.
    if (x->queryPolylineFlags() & (8 | 16 | 64)) return 0;
    normal = x->queryNormal();
    return x->queryThickness();
  }
  return 0;
}
}  // namespace

void OdGiVectorizer::Impl::entity(const OdDbEntity* e, const Ctx& ctx) {
  OdGeVector3d normal(0, 0, 1);
  double th = thicknessOf(e, normal);
  std::size_t first = dl->prims.size();
  entityBody(e, ctx);
  if (th != 0 && fin(th) && std::fabs(th) < 1e15 && dl->prims.size() > first)
    extrude(first, WV(ctx, safeNormal(normal) * th));
}

void OdGiVectorizer::Impl::extrude(std::size_t firstPrim, const OdGeVector3d& d) {
  if (!fin(d) || d.isZeroLength(1e-300)) return;
  const std::size_t last = dl->prims.size();
  const OdGiDisplayList::Traits saved = dl->traits;
  for (std::size_t i = firstPrim; i < last && !full(); ++i) {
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
      if (std::size_t(pr.pts) + pr.npts > dl->points.size()) continue;
      p.assign(dl->points.begin() + pr.pts, dl->points.begin() + pr.pts + pr.npts);
      closed = pr.kind == OdGiPrimKind::kPolygon || (pr.flags & kPrimClosed);
    } else if (pr.kind == OdGiPrimKind::kArc) {
      if (std::size_t(pr.aux) + 11 > dl->doubles.size()) continue;
      const double* a = &dl->doubles[pr.aux];
      OdGePoint3d c(a[0], a[1], a[2]);
      OdGeVector3d mj(a[3], a[4], a[5]), mn(a[6], a[7], a[8]);
      double t0 = a[9], t1 = a[10];
      closed = std::fabs(t1 - t0) >= Od2PI - 1e-9;
      curved = true;
      const int n = 64;
      for (int k = 0; k <= (closed ? n - 1 : n); ++k) {
        double t = t0 + (t1 - t0) * k / n;
        p.push_back(c + mj * std::cos(t) + mn * std::sin(t));
      }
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
    const std::uint32_t group = curved ? newFaceGroup() : 0;
    const std::size_t segs = closed ? p.size() : p.size() - 1;
    for (std::size_t k = 0; k < segs; ++k) {
      std::size_t k2 = (k + 1) % p.size();
      OdGePoint3d q[4] = {p[k], p[k2], top[k2], top[k]};
      dl->addFace(q, 4, group);
    }
  }
  dl->traits = saved;
}

void OdGiVectorizer::Impl::entityBody(const OdDbEntity* e, const Ctx& ctx) {
  if (!e->testVisible()) return;
  if (opt.skipViewports && dynamic_cast<const OdDbViewport*>(e)) return;
  const LayerInfo* layer = setTraits(e, ctx);
  if (const auto* l = dynamic_cast<const OdDbLine*>(e)) {
    polyline(ctx, {l->queryStartPoint(), l->queryEndPoint()}, false);
  } else if (const auto* c = dynamic_cast<const OdDbCircle*>(e)) {
    double r = c->queryRadius();
    if (!fin(r) || r < 0) return;
    OdGeMatrix3d o = ocs(c->queryNormal());
    arc(ctx, c->queryCenter(), o * OdGeVector3d(r, 0, 0), o * OdGeVector3d(0, r, 0), 0, Od2PI);
  } else if (const auto* a = dynamic_cast<const OdDbArc*>(e)) {
    double r = a->queryRadius(), s = a->queryStartAngle(), en = a->queryEndAngle();
    if (!fin(r) || r < 0 || !fin(s) || !fin(en)) return;
    s = std::fmod(s, Od2PI);
    en = std::fmod(en, Od2PI);
    while (en <= s) en += Od2PI;
    OdGeMatrix3d o = ocs(a->queryNormal());
    arc(ctx, a->queryCenter(), o * OdGeVector3d(r, 0, 0), o * OdGeVector3d(0, r, 0), s, en);
  } else if (const auto* el = dynamic_cast<const OdDbEllipse*>(e)) {
    OdGeVector3d major = el->queryMajorAxis();
    double ratio = el->queryRadiusRatio();
    if (!fin(major) || !fin(ratio)) return;
    OdGeVector3d minor = safeNormal(el->queryNormal()).crossProduct(major) * ratio;
    double s = el->queryStartParam(), en = el->queryEndParam();
    if (!fin(s) || !fin(en)) return;
    if (std::fabs(en - s) >= Od2PI - 1e-9 || en == s) { s = 0; en = Od2PI; }
    else {
      s = std::fmod(s, Od2PI);
      en = std::fmod(en, Od2PI);
      while (en <= s) en += Od2PI;
    }
    arc(ctx, el->queryCenter(), major, minor, s, en);
  } else if (const auto* pl = dynamic_cast<const OdDbPolyline*>(e)) {
    lwpolyline(pl, ctx);
  } else if (const auto* op = dynamic_cast<const OdDbOldPolylineBase*>(e)) {
    oldPolyline(op, ctx);
  } else if (const auto* sp = dynamic_cast<const OdDbSpline*>(e)) {
    std::vector<OdGePoint3d> out;
    if (!evalSpline(sp->queryDegree(), sp->queryKnots(), sp->queryControlPoints(),
                    sp->testRational() ? sp->queryWeights() : std::vector<double>{}, out)) {
      out.clear();
      if (sp->queryFitPoints().size() >= 2) fitCurve(sp->queryFitPoints(), sp->testClosed(), out);
      else out = sp->queryControlPoints();
    }
    for (auto& p : out)
      if (!fin(p)) return;
    polyline(ctx, out, false);
  } else if (const auto* ad = dynamic_cast<const OdDbAttributeDefinition*>(e)) {
    // Definitions show their tag where they are drawn directly; in references only constants show.
    if (ctx.topLevel) {
      OdDbText copy(*ad);
      copy.changeTextString(ad->queryTag());
      text(&copy, ctx);
    } else if (ad->testConstant() && !ad->testInvisible()) {
      text(ad, ctx);
    }
  } else if (const auto* t = dynamic_cast<const OdDbText*>(e)) {
    const auto* at = dynamic_cast<const OdDbAttribute*>(e);
    if (at && at->isMTextAttribute()) {
      const OdDbMText* m = at->queryMTextAttribute().get();
      if (m) mtext(m, ctx);
    } else {
      text(t, ctx);
    }
  } else if (const auto* mt = dynamic_cast<const OdDbMText*>(e)) {
    mtext(mt, ctx);
  } else if (const auto* dim = dynamic_cast<const OdDbDimension*>(e)) {
    if (!peek<OdDbBlockTableRecord>(dim->queryBlockId())) return;
    OdDbBlockReference ref;
    ref.changeBlockTableRecord(dim->queryBlockId());
    ref.changeNormal(OdGeVector3d(0, 0, 1));
    if (!safeNormal(dim->queryNormal()).isEqualTo(OdGeVector3d(0, 0, 1), 1e-9)) ref.changeNormal(dim->queryNormal());
    insert(&ref, ctx, layer);
  } else if (const auto* br = dynamic_cast<const OdDbBlockReference*>(e)) {
    insert(br, ctx, layer);
  } else if (const auto* h = dynamic_cast<const OdDbHatch*>(e)) {
    hatch(h, ctx);
  } else if (const auto* so = dynamic_cast<const OdDbSolid*>(e)) {
    OdGeMatrix3d o = ocs(so->queryNormal());
    std::vector<OdGePoint3d> q{o * so->queryPointAt(0), o * so->queryPointAt(1), o * so->queryPointAt(3), o * so->queryPointAt(2)};
    if (db->headerVars().fillmode) polygon(ctx, q); else polyline(ctx, q, true);
  } else if (const auto* tr = dynamic_cast<const OdDbTrace*>(e)) {
    OdGeMatrix3d o = ocs(tr->queryNormal());
    std::vector<OdGePoint3d> q{o * tr->queryPointAt(0), o * tr->queryPointAt(1), o * tr->queryPointAt(3), o * tr->queryPointAt(2)};
    if (db->headerVars().fillmode) polygon(ctx, q); else polyline(ctx, q, true);
  } else if (const auto* f = dynamic_cast<const OdDbFace*>(e)) {
    std::vector<OdGePoint3d> q{f->queryVertexAt(0), f->queryVertexAt(1), f->queryVertexAt(2), f->queryVertexAt(3)};
    if (q[3] == q[2]) q.pop_back();
    face(ctx, q, 0);
    for (int i = 0; i < 4; ++i)
      if (f->testEdgeVisibleAt(i)) polyline(ctx, {f->queryVertexAt(i), f->queryVertexAt((i + 1) % 4)}, false);
  } else if (const auto* p = dynamic_cast<const OdDbPoint*>(e)) {
    point(p, ctx);
  } else if (const auto* ld = dynamic_cast<const OdDbLeader*>(e)) {
    leader(ld, ctx);
  } else if (const auto* ml = dynamic_cast<const OdDbMLeader*>(e)) {
    mleader(ml, ctx);
  } else if (const auto* mln = dynamic_cast<const OdDbMline*>(e)) {
    mline(mln, ctx);
  } else if (const auto* im = dynamic_cast<const OdDbRasterImage*>(e)) {
    image(im, ctx);
  } else if (const auto* fcf = dynamic_cast<const OdDbFcf*>(e)) {
    // Feature control frame: its text in a box.
    const auto* ds = peek<OdDbDimStyleTableRecord>(fcf->queryDimensionStyle());
    double hgt = ds ? ds->dimtxt() * (ds->dimscale() > 0 ? ds->dimscale() : 1) : 0.18;
    OdGiMTextParams prm;
    std::u16string s = fcf->queryText().str();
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
    double w = lay.width + hgt, hh = std::max(lay.height, hgt) + hgt;
    OdGePoint3d o = fcf->queryLocation() - y * (hh / 2);
    polyline(ctx, {o, o + x * w, o + x * w + y * hh, o + y * hh}, true);
  } else if (const auto* shp = dynamic_cast<const OdDbShape*>(e)) {
    // Shapes need their shape file; without it a marker shows where one is.
    OdGeMatrix3d o = ocs(shp->queryNormal());
    double s = fin(shp->querySize()) && shp->querySize() > 0 ? shp->querySize() : 1;
    OdGePoint3d c = o * shp->queryPosition();
    polyline(ctx, {c, c + o * OdGeVector3d(s * 0.5, 0, 0)}, false);
  } else if (const auto* ole = dynamic_cast<const OdDbOle2Frame*>(e)) {
    OdGePoint3d a = ole->queryUpperLeft(), b = ole->queryLowerRight();
    polyline(ctx, {a, OdGePoint3d(b.x, a.y, a.z), b, OdGePoint3d(a.x, b.y, a.z)}, true);
  } else if (const auto* mesh = dynamic_cast<const OdDbSubDMesh*>(e)) {
    subDMesh(mesh, ctx);
  } else if (const auto* ray = dynamic_cast<const OdDbRay*>(e)) {
    endless(ctx, ray->queryBasePoint(), ray->queryUnitDir(), true);
  } else if (const auto* xl = dynamic_cast<const OdDbXline*>(e)) {
    endless(ctx, xl->queryBasePoint(), xl->queryUnitDir(), false);
  } else if (dynamic_cast<const OdDbProxyEntity*>(e) || dynamic_cast<const OdDbUnknownEntity*>(e)) {
    proxyGraphics(e, ctx, layer);
  }
}

void OdGiVectorizer::Impl::endless(const Ctx& ctx, const OdGePoint3d& base, const OdGeVector3d& dir, bool ray) {
  if (!full()) dl->addEndless(W(ctx, base), WV(ctx, dir), ray);
}

OdGiVectorizer::OdGiVectorizer(OdDbDatabase* db, OdGiFontResolver* fonts, OdGiVectorizeOptions options)
    : m_impl(std::make_unique<Impl>(db, fonts, options)) {}
OdGiVectorizer::~OdGiVectorizer() = default;

OdGiDisplayListPtr OdGiVectorizer::vectorizeBlock(const OdDbObjectId& blockId) {
  auto list = std::make_shared<OdGiDisplayList>();
  m_impl->begin(*list);
  if (m_impl->opt.relativePointBase <= 0 && m_impl->db) {
    const auto& hv = m_impl->db->headerVars();
    double h = hv.extMax.y - hv.extMin.y;
    m_impl->opt.relativePointBase = fin(h) && h > 0 && h < 1e15 ? h : 1.0;
  }
  Ctx ctx;
  m_impl->drawBlock(blockId, ctx);
  list->finish();
  return list;
}

void OdGiVectorizer::vectorizeEntity(const OdDbEntity* entity, OdGiDisplayList& out) {
  m_impl->begin(out);
  Ctx ctx;
  if (entity) m_impl->entity(entity, ctx);
}
