// Text, MText, leaders and multileaders.
#include "OdGiVectorizerImpl.h"

void OdGiVectorizer::Impl::textRun(const Ctx& ctx, const OdGiFontPtr& font, const std::u32string& chars,
                                   const OdGePoint3d& origin, const OdGeVector3d& xAxis, const OdGeVector3d& yAxis,
                                   std::uint8_t decorations) {
  // Empty text, a null font, or a full display list adds nothing.
  if (chars.empty() || !font || full()) return;
  OdGiTextRun run;
  run.origin = W(ctx, origin);
  run.xAxis = WV(ctx, xAxis);
  run.yAxis = WV(ctx, yAxis);
  run.font = dl->addFont(font);
  run.decorations = decorations;
  run.chars = chars;
  // The stored width is the measured advance along xAxis, the same measure that decoratedRuns uses
  // to place the next run.
  run.width = odgiMeasure(*font, chars, nullptr);
  dl->addText(std::move(run));
}

void OdGiVectorizer::Impl::text(const OdDbText* t, const Ctx& ctx) {
  StyleInfo& st = styleInfo(t->queryTextStyleId());
  std::u32string raw = odgiDecodeTextCodes(t->queryTextString().str());
  // Split into runs at the underline/overline toggles.
  double h = t->queryHeight();
  // Height falls back from the entity to the style, then to the header text size, and to 0.2 when
  // there is no database.
  if (!(h > 0) || !fin(h)) h = st.height > 0 ? st.height : (db ? db->headerVars().textsize : 0.2);
  if (!(h > 0) || !fin(h)) return;
  double wf = t->queryWidthFactor();
  if (!(wf > 0) || !fin(wf) || wf > 100) wf = 1;
  // Oblique is clamped to ±1.48 radians so that tan() stays finite below.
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
  // The alignment point is used only for justifications other than left-baseline, and only when it
  // has been set.
  bool useAlign = !(hm == OdDb::kTextLeft && vm == OdDb::kTextBase) && t->testAlignmentPointSet();
  OdGePoint3d base = p10;
  // Align and fit run the text from p10 toward p11 in the plane; align scales height and fit
  // scales the width factor so the string spans len exactly: with em = 5, wf = 1 and len = 10,
  // align gives h = 2.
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
    // Centre and middle move the start back by half the width; right moves it back by the full
    // width.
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
  // The slant is a shear: yAxis leans along the baseline by h·tan(oblique).
  OdGeVector3d xAxis = dir * (h * wf), yAxis = up * h + dir * (h * std::tan(obl));
  int gen = t->queryTextGenerationFlags();
  // Generation flag 2 mirrors in x: the text starts at the far end, x runs backwards, and the
  // shear is reversed to match.
  if (gen & 2) { base = base + dir * width; xAxis = -xAxis; yAxis = yAxis - dir * (2 * h * std::tan(obl)); }
  // Flag 4 turns the text upside down about a line at height h.
  if (gen & 4) { base = base + up * h; yAxis = -yAxis; }
  // The layout is built in the OCS plane and moved into world space only at the end.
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
    // Each run starts where the previous one ended, measured along xAxis.
    textRun(ctx, font, run, origin + xAxis * x, xAxis, yAxis, deco);
    x += odgiMeasure(*font, run, nullptr);
    run.clear();
  };
  for (char32_t c : raw) {
    if (c == 1 || c == 2 || c == 3) {
      flush();
      // Codes 1, 2 and 3 toggle decoration bits 1, 2 and 4; "a\1b\1c" gives three runs, and only
      // the middle one has bit 1 set.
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
  // The direction is projected into the plane of the normal; if that leaves nothing usable, an
  // arbitrary axis for the normal is used instead.
  OdGeVector3d xdir = xdirIn - n * xdirIn.dotProduct(n);
  if (!fin(xdir) || xdir.isZeroLength(1e-12)) xdir = odArbitraryXAxis(n);
  xdir.normalize();
  OdGeVector3d ydir = n.crossProduct(xdir).normal();
  OdGiMTextLayout lay = odgiLayoutMText(p, *fonts);
  OdGiColor base = dl->traits.color;
  // The laid out block relative to the location, by the attachment point.
  int att = (p.attachment >= 1 && p.attachment <= 9) ? p.attachment : 1;
  // Attachments 1 to 9 map to a 3 × 3 grid, column then row: 5 gives column 1 and row 1, so x0 =
  // -width/2 and top = height/2.
  int col = (att - 1) % 3, row = (att - 1) / 3;
  double x0 = col == 0 ? 0 : col == 1 ? -lay.width / 2 : -lay.width;
  double top = row == 0 ? 0 : row == 1 ? lay.height / 2 : lay.height;
  // The frame is drawn only for a finite, non-negative gap, around the laid-out block plus that
  // gap.
  if (mask.frameGap >= 0 && fin(mask.frameGap) && lay.width > 0 && lay.height > 0) {
    double g = mask.frameGap;
    double xa = x0 - g, xb = x0 + lay.width + g, ya = top - lay.height - g, yb = top + g;
    polyline(ctx, {location + xdir * xa + ydir * ya, location + xdir * xb + ydir * ya, location + xdir * xb + ydir * yb,
                   location + xdir * xa + ydir * yb}, true);
  }
  if (mask.on && lay.width > 0 && lay.height > 0) {
    // The mask grows by (scale - 1) × height on every side, with scale clamped to 1–5: scale 1.5
    // at height 2 grows it by 1.
    double grow = std::clamp(mask.scale, 1.0, 5.0) * p.height - p.height;
    double xa = x0 - grow, xb = x0 + lay.width + grow, ya = top - lay.height - grow, yb = top + grow;
    dl->traits.color = mask.color;
    // The primitive count is taken first so that the background flag is set only if polygon()
    // really added a primitive.
    std::size_t before = dl->prims.size();
    polygon(ctx, {location + xdir * xa + ydir * ya, location + xdir * xb + ydir * ya, location + xdir * xb + ydir * yb,
                  location + xdir * xa + ydir * yb});
    if (mask.background && dl->prims.size() > before) dl->prims.back().flags |= kPrimBackground;
    dl->traits.color = base;
  }
  for (auto& r : lay.runs) {
    // A run with its own colour overrides the entity colour for that run only.
    dl->traits.color = r.color ? *r.color : base;
    OdGeVector3d xa = xdir * (r.height * r.widthFactor);
    OdGeVector3d ya = ydir * r.height + xdir * (r.height * std::tan(std::clamp(r.oblique, -1.48, 1.48)));
    textRun(ctx, r.font, r.chars, location + xdir * r.x + ydir * r.y, xa, ya, r.decorations);
  }
  for (std::size_t i = 0; i < lay.lines.size(); ++i) {
    // The lines are drawn separately from the glyphs, each with an optional colour of its own.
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
  // A width of 0 is passed for a missing or invalid width.
  p.width = fin(t->queryWidth()) && t->queryWidth() > 0 ? t->queryWidth() : 0;
  p.fittedHeight = fin(t->queryActualHeight()) && t->queryActualHeight() > 0 ? t->queryActualHeight() : 0;
  p.attachment = t->queryAttachment();
  p.lineSpacingFactor = fin(t->queryLineSpacingFactor()) ? t->queryLineSpacingFactor() : 1;
  p.font = st.spec;
  p.widthFactor = st.widthFactor > 0 && st.widthFactor < 100 ? st.widthFactor : 1;
  p.oblique = st.oblique;
  OdGeVector3d n = safeNormal(t->queryNormal());
  OdGeVector3d xdir = t->queryDirection();
  // If there is no valid direction, the rotation about the OCS x axis gives one.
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

void OdGiVectorizer::Impl::leader(const OdDbLeader* l, const Ctx& ctx) {
  const auto& v = l->queryVertices();
  if (v.size() < 2) return;
  for (auto& p : v)
    if (!fin(p)) return;
  if (l->testSplined() && v.size() > 2) {
    std::vector<OdGePoint3d> c;
    // Only splined leaders with more than two vertices are curve-fitted; two points stay a
    // straight line.
    fitCurve(v, false, c);
    polyline(ctx, c, false);
  } else {
    polyline(ctx, v, false);
  }
  if (l->testHasArrowHead()) {
    // Without a dimension style the arrow is 0.18 at scale 1.
    double size = 0.18, scale = 1;
    if (const auto* ds = peek<OdDbDimStyleTableRecord>(l->queryDimensionStyle())) {
      size = ds->dimasz();
      scale = ds->dimscale();
    }
    if (!(scale > 0)) scale = 1;
    double seg = v[0].distanceTo(v[1]);
    // The arrow is capped at the first segment's length: size 0.18 at scale 10 is 1.8, but a
    // segment of 1 limits it to 1.
    double s = std::min(size * scale, seg);
    arrow(ctx, v[0], v[1] - v[0], s, l->queryNormal());
  }
}

void OdGiVectorizer::Impl::mleader(const OdDbMLeader* l, const Ctx& ctx) {
  double scale = fin(l->queryScale()) && l->queryScale() > 0 ? l->queryScale() : 1;
  OdGiColor entColor = dl->traits.color;
  // A true colour wins, then a palette index 1–255; anything else gives the entity's colour.
  auto colorOf = [&](const OdCmColor& c) {
    if (c.isByColor()) return OdGiColor::rgb(c.queryTrueColorValue());
    int aci = c.queryColorIndex();
    if (aci >= 1 && aci <= 255) return OdGiColor::aci(aci);
    return entColor;
  };
  dl->traits.color = colorOf(l->queryLeaderLineColor());
  // Leader line type 0 draws no leader lines or doglegs.
  if (l->queryLeaderLineType() != 0) {
    for (auto& root : l->queryLeaders()) {
      for (auto& line : root.lines) {
        std::vector<OdGePoint3d> pts = line.vertices;
        // The connection point is appended so that each line reaches the landing.
        pts.push_back(root.connectionPoint);
        bool ok = true;
        for (auto& p : pts) ok = ok && fin(p);
        if (!ok || pts.size() < 2) continue;
        polyline(ctx, pts, false);
        double as = l->queryArrowSize() * scale;
        // The arrow points from the first vertex toward the second and is capped at that segment's
        // length.
        arrow(ctx, pts[0], pts[1] - pts[0], std::min(as, pts[0].distanceTo(pts[1])), l->queryNormal());
      }
      if (l->testEnableDogleg() && root.hasDogleg && fin(root.doglegLength) && root.doglegLength > 0 &&
          fin(root.connectionPoint)) {
        polyline(ctx, {root.connectionPoint, root.connectionPoint + root.direction.normal() * root.doglegLength}, false);
      }
    }
  }
  dl->traits.color = entColor;
  // Content type 2 is text and type 1 is a block; other types draw only the leader lines.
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
      // Frame text turns on a frame whose gap is the scaled landing gap, or 0 when that gap is not
      // positive.
      frame.frameGap = fin(gap) && gap > 0 ? gap : 0;
    }
    if (fin(l->queryTextLocation()))
      mtextBody(ctx, p, l->queryTextLocation(), l->queryTextDirection(), l->queryNormal(), frame);
    dl->traits.color = entColor;
  } else if (l->queryContentType() == 1 && peek<OdDbBlockTableRecord>(l->queryBlockContentId())) {
    // A temporary block reference built from the leader's block fields lets the normal insert path
    // draw the block content.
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
