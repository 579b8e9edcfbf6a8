// Entities with structured bodies: text, MText, hatches, dimensions, multileaders, meshes.
#include "DxfReaderImpl.h"

namespace dxfread {

// Fills a TEXT from its own tokens in one pass; with attrib set, codes 73, 74 and 280 take their
// attribute meanings, and any embedded multiline part is handed to fillMText.
void Reader::fillText(OdDbText& e, const Toks& own, bool attrib) {
  P3 p[2], n;
  // def is non-null only for a definition and att for either kind, so the prompt (3) is kept only
  // for definitions while tag, flags and field length go to both.
  auto* def = dynamic_cast<OdDbAttributeDefinition*>(&e);
  auto* att = dynamic_cast<OdDbAttributeBase*>(&e);  // a definition or an attribute
  std::string_view sub;
  // Starts at size(), which means no embedded MText; the check after the loop relies on this
  // value.
  std::size_t embedded = own.size();
  int seen280 = 0;
  for (std::size_t i = 0; i < own.size(); ++i) {
    const DxfToken& t = own[i];
    int c = t.code;
    if (c == 101) {  // an embedded MTEXT of a multiline attribute follows
      // Index of the first token after the 101 marker; every token from there to the end belongs
      // to the MText and is not parsed here.
      embedded = i + 1;
      break;
    }
    // Remembers the latest subclass marker so that a 280 is read as the lock flag only inside the
    // attribute subclasses.
    if (c == 100) { sub = raw(t); continue; }
    // p[0] is the first alignment point and p[1] the second; each axis code sets one coordinate,
    // so the axes may arrive in any order.
    if (c == 10 || c == 20 || c == 30) { setAxis(p[0], t); continue; }
    if (c == 11 || c == 21 || c == 31) { setAxis(p[1], t); continue; }
    if (c == 210 || c == 220 || c == 230) { setAxis(n, t); continue; }
    switch (c) {
      case 1: e.changeTextString(str(t)); break;
      case 40: e.changeHeight(num(t)); break;
      case 50: e.changeRotation(angle(t)); break;
      case 41: e.changeWidthFactor(num(t)); break;
      case 51: e.changeOblique(angle(t)); break;
      case 7: e.changeTextStyleId(recordByName(m_tables.textStyle, m_styleCache, raw(t))); break;
      case 71: e.changeTextGenerationFlags(int32(t)); break;
      case 72: e.changeHorizontalMode(int32(t)); break;
      case 39: e.changeThickness(num(t)); break;
      // The same code means vertical alignment for plain text but field length for attributes,
      // which give vertical alignment in 74 instead.
      case 73:
        if (!attrib) e.changeVerticalMode(int32(t));
        else if (att) att->changeFieldLength(int32(t));
        break;
      case 74: if (attrib) e.changeVerticalMode(int32(t)); break;
      case 2: if (att) att->changeTag(str(t)); break;
      case 3: if (def) def->changePrompt(str(t)); break;
      case 70: if (att) att->changeAttributeFlags(int32(t)); break;
      case 280:
        // The attribute part has a version first (2010 and later) and then the lock flag.
        if (attrib && (sub == "AcDbAttribute" || sub == "AcDbAttributeDefinition")) {
          // seen280 is at least 1 after the increment, so each 280 in these subclasses is passed
          // on and the last one read is the lock value that stays.
          ++seen280;
          bool lock = integer(t) != 0;
          if (seen280 >= 1 && att) att->changeLockPositionInBlock(lock);
        }
        break;
      default: break;
    }
  }
  // The position is set even when no 10/20/30 came, taking p[0] as it was left.
  e.changePosition(p[0].pt());
  // The alignment point is applied, and marked as set, only when some 11/21/31 axis was read.
  if (p[1].set) {
    e.changeAlignmentPoint(p[1].pt());
    e.changeAlignmentPointSet(true);
  }
  applyNormal(e, n);
  // True only when a 101 came before the last token; a 101 as the very last token leaves an empty
  // range and no MText is made.
  if (embedded < own.size()) {
    auto mt = OdDbMText::createObject();
    // The range starts past 0, which tells fillMText to treat it as embedded and skip code 46.
    fillMText(*mt, own, embedded, own.size());
    if (att) att->changeMTextAttribute(mt);
  }
}

// Fills an MTEXT from the tokens in [from, to); fillText reuses it for the embedded part of
// multiline attributes, passing a range that starts after the 101 marker.
void Reader::fillMText(OdDbMText& e, const Toks& own, std::size_t from, std::size_t to) {
  P3 loc, dir, n;
  OdString text;
  std::vector<double> heights;
  // Any range not starting at 0 is treated as embedded, which is what makes code 46 be ignored
  // below.
  bool embedded = from > 0;
  for (std::size_t i = from; i < to; ++i) {
    const DxfToken& t = own[i];
    int c = t.code;
    if (c == 10 || c == 20 || c == 30) { setAxis(loc, t); continue; }
    if (c == 11 || c == 21 || c == 31) { setAxis(dir, t); continue; }
    if (c == 210 || c == 220 || c == 230) { setAxis(n, t); continue; }
    switch (c) {
      // Codes 3 and 1 are appended in the order they appear, so 3 chunks followed by a final 1
      // build the full string.
      case 1: case 3: text += str(t); break;
      case 40: e.changeTextHeight(num(t)); break;
      case 41: e.changeWidth(num(t)); break;
      case 46: if (!embedded) e.changeRectHeight(num(t)); break;
      case 71: e.changeAttachment(int32(t)); break;
      case 72: e.changeFlowDirection(int32(t)); break;
      case 7: e.changeTextStyleId(recordByName(m_tables.textStyle, m_styleCache, raw(t))); break;
      case 50: e.changeRotation(num(t)); break;  // radians in MTEXT
      case 73: e.changeLineSpacingStyle(int32(t)); break;
      case 44: e.changeLineSpacingFactor(num(t)); break;
      case 90: e.changeBackgroundFlags(int32(t)); break;
      case 45: e.changeBackgroundScaleFactor(num(t)); break;
      case 63: e.changeBackgroundFillColor(OdCmColor::fromIndex(int32(t))); break;
      // A true color after a 63 replaces the fill color that 63 set, since both go through the
      // same setter and the later call stands.
      case 421: {
        OdCmColor col = OdCmColor::fromTrueColorValue(static_cast<std::uint32_t>(integer(t)));
        e.changeBackgroundFillColor(col);
        break;
      }
      case 441: e.changeBackgroundTransparency(int32(t)); break;
      case 42: e.changeActualWidth(num(t)); break;
      case 43: e.changeActualHeight(num(t)); break;
      case 75: e.changeColumnType(int32(t)); break;
      case 48: e.changeColumnWidth(num(t)); break;
      case 49: e.changeColumnGutter(num(t)); break;
      default: break;
    }
  }
  // Contents and normal are set before the direction branch because the fallback reads the normal
  // back through queryNormal.
  e.changeContents(text);
  applyNormal(e, n);
  e.changeLocation(loc.pt());
  // An explicit 11/21/31 direction wins and is normalized, e.g. (2,0,0) becomes (1,0,0).
  if (dir.nonZero()) {
    e.changeDirection(dir.vec().normal());
    e.changeDirectionSet(true);
  } else {
    // The rotation is about the normal, from the OCS x axis.
    OdGeMatrix3d m = OdGeMatrix3d::planeToWorld(e.queryNormal());
    // Rotation 0 gives the plane vector (1,0,0) and π/2 gives (0,1,0), which the plane-to-world
    // matrix then carries into world space; queryRotation reads back what code 50 stored, or
    // whatever the object held if none came.
    OdGeVector3d x = m * OdGeVector3d(std::cos(e.queryRotation()), std::sin(e.queryRotation()), 0);
    e.changeDirection(x);
  }
  e.changeColumnHeights(std::move(heights));
}

// Fills a HATCH by walking the tokens with one shared index i: boundary loops, pattern lines and
// seed points are read by inner loops that leave i on the token that stopped them, and the rest
// are single-token properties.
void Reader::fillHatch(OdDbHatch& e, const Toks& own) {
  std::size_t i = 0, end = own.size();
  // at(code) is false once i reaches the end, so the loop helpers never read beyond own.
  auto at = [&](int code) { return i < end && own[i].code == code; };
  P3 elev, n;
  std::vector<OdDbHatchLoop> loops;
  std::vector<OdDbHatchPatternLine> lines;
  std::vector<OdGePoint2d> seeds;
  std::vector<OdCmColor> gcolors;
  std::vector<double> gvalues;
  // Counts read from the file only bound loops by what is really there.
  auto readEdge = [&](OdDbHatchLoop& loop) {
    OdDbHatchEdge edge;
    // Called with i on a 72 token whose value is the edge type; that 72 is consumed before the
    // edge's data is read.
    edge.type = int32(own[i]);
    ++i;
    // Ensures only the first qualifying 97 in a spline edge is taken as a fit-point count; a later
    // 97 ends the edge as the loop's source count.
    bool fitCount = false;
    for (; i < end; ++i) {
      const DxfToken& t = own[i];
      int c = t.code;
      // Newer files give a spline edge its count of fit points (97) before them: that one is
      // followed by the fit data, the next edge or the loop's own 97, never by the loop's end.
      if (c == 97 && edge.type == OdDbHatchEdge::kSpline && !fitCount && i + 1 < end) {
        const int next = own[i + 1].code;
        // Example: a 97 followed by 11 is a fit count and is skipped, while a 97 followed by 330
        // is the loop's source-object count and ends the edge below.
        if (next == 11 || next == 12 || next == 13 || next == 72 || next == 97) {
          fitCount = true;
          continue;
        }
      }
      // The stop token is left unread so the caller sees it; a 72 here also starts the next edge
      // through the caller's while (at(72)).
      if (c == 72 || c == 92 || c == 97 || c == 75 || c == 76) break;  // next edge, loop, or the end of this loop
      switch (edge.type) {
        case OdDbHatchEdge::kLine:
          // c / 10 - 1 maps 10 to axis 0 and 20 to axis 1; 11 and 21 map the same way.
          if (c == 10 || c == 20) setCoord(edge.start, c / 10 - 1, t);
          else if (c == 11 || c == 21) setCoord(edge.end, c / 10 - 1, t);
          break;
        case OdDbHatchEdge::kCircArc:
        case OdDbHatchEdge::kEllArc:
          if (c == 10 || c == 20) setCoord(edge.center, c / 10 - 1, t);
          else if (c == 11 || c == 21) setCoord(edge.majorAxis, c / 10 - 1, t);
          else if (c == 40) { if (edge.type == OdDbHatchEdge::kCircArc) edge.radius = num(t); else edge.minorRatio = num(t); }
          else if (c == 50) edge.startAngle = angle(t);
          else if (c == 51) edge.endAngle = angle(t);
          else if (c == 73) edge.counterClockwise = integer(t) != 0;
          break;
        case OdDbHatchEdge::kSpline:
          // Knots, weights, control and fit points are appended per token, so their counts come
          // from what is present rather than from any stated count.
          if (c == 94) edge.degree = int32(t);
          else if (c == 73) edge.rational = integer(t) != 0;
          else if (c == 74) edge.periodic = integer(t) != 0;
          else if (c == 40) edge.knots.push_back(num(t));
          else if (c == 10 || c == 20) addCoord(edge.controlPoints, c / 10 - 1, t);
          else if (c == 42) edge.weights.push_back(num(t));
          else if (c == 11 || c == 21) addCoord(edge.fitPoints, c / 10 - 1, t);
          else if (c == 12 || c == 22) setCoord(edge.startTangent, c / 10 - 1, t);
          else if (c == 13 || c == 23) setCoord(edge.endTangent, c / 10 - 1, t);
          break;
        default: break;
      }
    }
    // The edge is added even when a stop code cut its data short.
    loop.edges.push_back(std::move(edge));
  };
  // Inner readers exit with i already on the next unread token, so their branches continue without
  // the ++i at the bottom.
  for (; i < end;) {
    const DxfToken& t = own[i];
    int c = t.code;
    if (c == 92) {  // a boundary loop
      OdDbHatchLoop loop;
      loop.type = int32(t);
      ++i;
      // Polyline loops list vertices directly; other loops list edges, each edge starting with a
      // 72.
      if (loop.isPolyline()) {
        // Once a nonzero 72 bulge flag is seen, each new vertex gets a 0 bulge that a following 42
        // overwrites; without it a 42 only changes an existing bulge, if any.
        bool hasBulge = false;
        // The vertex list ends on the first code not handled here, such as 97 or the next 92,
        // without consuming it.
        for (; i < end; ++i) {
          const DxfToken& u = own[i];
          if (u.code == 72) hasBulge = integer(u) != 0;
          else if (u.code == 73) loop.closed = integer(u) != 0;
          else if (u.code == 93) {}
          else if (u.code == 10) { loop.vertices.emplace_back(num(u), 0); if (hasBulge) loop.bulges.push_back(0); }
          else if (u.code == 20) { if (!loop.vertices.empty()) loop.vertices.back().y = num(u); }
          else if (u.code == 42) { if (!loop.bulges.empty()) loop.bulges.back() = num(u); }
          else break;
        }
      } else {
        // The edge count (93) is skipped; edges are read for as long as a 72 follows.
        if (at(93)) ++i;
        while (at(72)) readEdge(loop);
      }
      // 97 gives the number of source objects; the 330 references after it are collected however
      // many there are.
      if (at(97)) {
        ++i;
        while (at(330)) { loop.sourceIds.push_back(ref(own[i])); ++i; }
      }
      loops.push_back(std::move(loop));
      continue;
    }
    // A 53 starts a pattern line; its 79 dash count is ignored and every 49 adds one dash.
    if (c == 53) {  // a pattern line
      OdDbHatchPatternLine line;
      line.angle = angle(t);
      for (++i; i < end; ++i) {
        const DxfToken& u = own[i];
        if (u.code == 43) line.basePoint.x = num(u);
        else if (u.code == 44) line.basePoint.y = num(u);
        else if (u.code == 45) line.offset.x = num(u);
        else if (u.code == 46) line.offset.y = num(u);
        else if (u.code == 79) {}
        else if (u.code == 49) line.dashes.push_back(num(u));
        else break;
      }
      lines.push_back(std::move(line));
      continue;
    }
    // The 98 count is skipped, then 10/20 pairs are taken until another code appears.
    if (c == 98) {  // seed points
      for (++i; i < end; ++i) {
        const DxfToken& u = own[i];
        if (u.code == 10 || u.code == 20) addCoord(seeds, u.code / 10 - 1, u);
        else break;
      }
      continue;
    }
    switch (c) {
      // Only the z of this point is used, as the hatch elevation.
      case 10: case 20: case 30: setAxis(elev, t); break;
      case 210: case 220: case 230: setAxis(n, t); break;
      case 2: e.changePatternName(str(t)); break;
      case 70: e.changeSolidFill(integer(t) != 0); break;
      case 71: e.changeAssociative(integer(t) != 0); break;
      case 75: e.changeHatchStyle(int32(t)); break;
      case 76: e.changePatternType(int32(t)); break;
      case 52: e.changePatternAngle(angle(t)); break;
      case 41: e.changePatternScale(num(t)); break;
      case 77: e.changePatternDouble(integer(t) != 0); break;
      case 47: e.changePixelSize(num(t)); break;
      case 450: e.changeGradient(integer(t) != 0); break;
      case 452: e.changeGradientOneColor(integer(t) != 0); break;
      case 460: e.changeGradientAngle(num(t)); break;
      case 461: e.changeGradientShift(num(t)); break;
      case 462: e.changeShadeTintValue(num(t)); break;
      case 463: gvalues.push_back(num(t)); break;
      case 470: e.changeGradientName(str(t)); break;
      case 63: gcolors.push_back(OdCmColor::fromIndex(int32(t))); break;
      // Example: 63 = 5 then 421 leaves one gradient color, the true color with 5 as its nearest
      // index; a 421 not preceded by an ACI entry adds a new color.
      case 421: {
        OdCmColor col = OdCmColor::fromTrueColorValue(static_cast<std::uint32_t>(integer(t)));
        if (!gcolors.empty() && gcolors.back().isByACI()) {
          col.changeNearestIndex(gcolors.back().queryColorIndex());
          gcolors.back() = col;
        } else {
          gcolors.push_back(col);
        }
        break;
      }
      default: break;
    }
    // Single-token codes advance by one; the branches above manage i themselves.
    ++i;
  }
  e.changeElevation(elev.v[2]);
  applyNormal(e, n);
  e.changeLoops(std::move(loops));
  e.changePatternLines(std::move(lines));
  e.changeSeedPoints(std::move(seeds));
  e.changeGradientColors(std::move(gcolors));
  e.changeGradientValues(std::move(gvalues));
}

// Reads all dimension codes into the base entity and local values, then hands type-specific points
// and values to whichever subclass e is; the first matching cast wins.
void Reader::fillDimension(OdDbDimension& e, const Toks& own) {
  // p[k] holds the point whose codes end in digit k, so 13, 23 and 33 all set p[3].
  P3 p[10], n;
  double rot = 0, oblique = 0, leader = 0, jog = 0, arcStart = 0, arcEnd = 0;
  bool partial = false, hasLeader = false;
  int symbol = 0;
  for (const DxfToken& t : own) {
    int c = t.code;
    if (c >= 10 && c <= 39) { setAxis(p[c % 10], t); continue; }
    if (c == 210 || c == 220 || c == 230) { setAxis(n, t); continue; }
    switch (c) {
      case 2: m_entityBlockName = str(t); break;
      case 3: e.changeDimensionStyle(recordByName(m_tables.dimStyle, m_dimCache, raw(t))); break;
      case 70: e.changeDimTypeFlags(int32(t)); break;
      case 71: e.changeTextAttachment(int32(t)); break;
      case 72: e.changeTextLineSpacingStyle(int32(t)); break;
      case 41: e.changeTextLineSpacingFactor(num(t)); break;
      case 42: e.changeMeasurement(num(t)); break;
      case 1: e.changeDimensionText(str(t)); break;
      case 53: e.changeTextRotation(angle(t)); break;
      case 51: e.changeHorizontalRotation(angle(t)); break;
      case 280: e.changeClassVersion(int32(t)); break;
      // 50 feeds both the rotation of rotated dimensions and the jog angle of large radial ones.
      case 50: rot = angle(t); jog = rot; break;
      case 52: oblique = angle(t); break;
      // 40 serves as the leader length for radial and diametric types and as the arc start
      // parameter for arc dimensions.
      case 40: leader = num(t); arcStart = num(t); break;
      case 74: symbol = int32(t); break;
      case 75: hasLeader = integer(t) != 0; break;
      case 76: partial = integer(t) != 0; break;
      default: break;
    }
    // Kept outside the switch because 41 also sets the text line spacing factor above; arc
    // dimensions read it as the end parameter.
    if (c == 41) arcEnd = num(t);
  }
  // p[0], p[1] and p[2] apply to all dimension types and are set even when the file gave none.
  e.changeDefinitionPoint(p[0].pt());
  e.changeTextPosition(p[1].pt());
  e.changeCloneInsertionPoint(p[2].pt());
  applyNormal(e, n);
  // Only one branch runs; if e matches none, only the common values above are applied.
  if (auto* d = dynamic_cast<OdDbRotatedDimension*>(&e)) {
    d->changeXLine1Point(p[3].pt()); d->changeXLine2Point(p[4].pt()); d->changeRotation(rot); d->changeOblique(oblique);
  } else if (auto* d = dynamic_cast<OdDbAlignedDimension*>(&e)) {
    d->changeXLine1Point(p[3].pt()); d->changeXLine2Point(p[4].pt()); d->changeOblique(oblique);
  } else if (auto* d = dynamic_cast<OdDb2LineAngularDimension*>(&e)) {
    d->changeXLine1Start(p[3].pt()); d->changeXLine1End(p[4].pt()); d->changeXLine2Start(p[5].pt()); d->changeArcPoint(p[6].pt());
  } else if (auto* d = dynamic_cast<OdDb3PointAngularDimension*>(&e)) {
    d->changeXLine1Point(p[3].pt()); d->changeXLine2Point(p[4].pt()); d->changeCenterPoint(p[5].pt());
  } else if (auto* d = dynamic_cast<OdDbRadialDimension*>(&e)) {
    d->changeChordPoint(p[5].pt()); d->changeLeaderLength(leader);
  } else if (auto* d = dynamic_cast<OdDbDiametricDimension*>(&e)) {
    d->changeChordPoint(p[5].pt()); d->changeLeaderLength(leader);
  } else if (auto* d = dynamic_cast<OdDbOrdinateDimension*>(&e)) {
    d->changeDefiningPoint(p[3].pt()); d->changeLeaderEndPoint(p[4].pt());
  } else if (auto* d = dynamic_cast<OdDbArcDimension*>(&e)) {
    d->changeXLine1Point(p[3].pt()); d->changeXLine2Point(p[4].pt()); d->changeCenterPoint(p[5].pt());
    d->changeLeader1Point(p[6].pt()); d->changeLeader2Point(p[7].pt());
    d->changeArcStartParam(arcStart); d->changeArcEndParam(arcEnd);
    d->changePartial(partial); d->changeHasLeader(hasLeader); d->changeArcSymbolType(symbol);
  } else if (auto* d = dynamic_cast<OdDbRadialDimensionLarge*>(&e)) {
    // The large radial dimension takes chord, override center and jog point from p[3] to p[5],
    // unlike the plain radial one which uses p[5] for its chord.
    d->changeChordPoint(p[3].pt()); d->changeOverrideCenter(p[4].pt()); d->changeJogPoint(p[5].pt()); d->changeJogAngle(jog);
  }
}

// Reads a MULTILEADER, keeping every token as raw data and tracking nested context, leader and
// leader-line blocks by marker codes, since the same code means different things at each depth.
void Reader::fillMLeader(OdDbMLeader& e, const Toks& own) {
  OdResBufArray rawData;
  std::vector<OdDbMLeaderRoot> roots;
  int depth = 0;  // 1 in CONTEXT_DATA, 2 in LEADER, 3 in LEADER_LINE
  P3 textLoc, textDir, blockPos, blockScale, n;
  for (const DxfToken& t : own) {
    int c = t.code;
    // Copied before any filtering, so marker tokens are kept in the raw data too.
    rawData.push_back(resBufOf(t));
    // Markers: 300 enters depth 1, 302 depth 2 with a new root, 304 LEADER_LINE{ depth 3 with a
    // new line; 305, 303 and 301 step back out to 2, 1 and 0.
    if (c == 300) { depth = 1; continue; }
    if (c == 302) { depth = 2; roots.emplace_back(); continue; }
    // At depth 2 and deeper only the exact text LEADER_LINE{ opens a line; at depth 1 a 304 is the
    // text contents, handled below.
    if (c == 304 && depth >= 2) {
      std::string_view v = raw(t);
      if (v == "LEADER_LINE{") {
        depth = 3;
        if (!roots.empty()) roots.back().lines.emplace_back();
        continue;
      }
    }
    if (c == 305) { depth = 2; continue; }
    if (c == 303) { depth = 1; continue; }
    if (c == 301) { depth = 0; continue; }
    // Within a leader line, 10/20/30 add vertices and 91 sets its index; other codes there are
    // passed over.
    if (depth == 3 && !roots.empty() && !roots.back().lines.empty()) {
      auto& line = roots.back().lines.back();
      if (c == 10 || c == 20 || c == 30) addCoord(line.vertices, c / 10 - 1, t);
      else if (c == 91) line.index = int32(t);
      continue;
    }
    // At leader depth, 10/20/30 set the connection point and 11/21/31 the direction, one set per
    // root.
    if (depth == 2 && !roots.empty()) {
      auto& root = roots.back();
      if (c == 10 || c == 20 || c == 30) setCoord(root.connectionPoint, c / 10 - 1, t);
      else if (c == 11 || c == 21 || c == 31) setCoord(root.direction, c / 10 - 1, t);
      else if (c == 40) root.doglegLength = num(t);
      else if (c == 291) root.hasDogleg = integer(t) != 0;
      else if (c == 90) root.index = int32(t);
      continue;
    }
    // Inside the context data 340 is the text style and 341 the block content, while at the top
    // level the same codes are the leader style and the leader line type.
    if (depth == 1) {
      switch (c) {
        case 40: e.changeScale(num(t)); break;
        case 41: e.changeTextHeight(num(t)); break;
        case 140: e.changeArrowSize(num(t)); break;
        case 145: e.changeLandingGap(num(t)); break;
        case 304: e.changeTextContents(str(t)); break;
        case 340: e.changeTextStyleId(ref(t)); break;
        case 12: case 22: case 32: setAxis(textLoc, t); break;
        case 13: case 23: case 33: setAxis(textDir, t); break;
        case 42: e.changeTextRotation(num(t)); break;
        case 43: e.changeTextWidth(num(t)); break;
        case 45: e.changeTextLineSpacingFactor(num(t)); break;
        case 171: e.changeTextAttachment(int32(t)); break;
        case 341: e.changeBlockContentId(ref(t)); break;
        case 15: case 25: case 35: setAxis(blockPos, t); break;
        case 16: case 26: case 36: setAxis(blockScale, t); break;
        case 46: e.changeBlockRotation(num(t)); break;
        case 11: case 21: case 31: setAxis(n, t); break;
        default: break;
      }
      continue;
    }
    switch (c) {
      case 340: e.changeMLeaderStyleId(ref(t)); break;
      case 170: e.changeLeaderLineType(int32(t)); break;
      case 91: e.changeLeaderLineColor(OdCmColor::fromRawValue(static_cast<std::uint32_t>(int32(t)))); break;
      case 341: e.changeLeaderLineTypeId(ref(t)); break;
      case 171: e.changeLeaderLineWeight(int32(t)); break;
      case 290: e.changeEnableLanding(integer(t) != 0); break;
      case 291: e.changeEnableDogleg(integer(t) != 0); break;
      case 41: e.changeDoglegLength(num(t)); break;
      case 342: e.changeArrowSymbolId(ref(t)); break;
      case 172: e.changeContentType(int32(t)); break;
      case 292: e.changeEnableFrameText(integer(t) != 0); break;
      // 344 sets the block content only when none is set yet, so a 341 from the context data is
      // kept.
      case 344: if (e.queryBlockContentId().isNull()) e.changeBlockContentId(ref(t)); break;
      case 90: e.changePropertyOverrideFlags(int32(t)); break;
      case 173: e.changeTextLeftAttachment(int32(t)); break;
      case 95: e.changeTextRightAttachment(int32(t)); break;
      case 174: e.changeTextAngleType(int32(t)); break;
      case 176: e.changeBlockConnectionType(int32(t)); break;
      case 293: e.changeAnnotative(integer(t) != 0); break;
      case 271: e.changeTextAttachmentDirection(int32(t)); break;
      case 273: e.changeTextTopAttachment(int32(t)); break;
      case 272: e.changeTextBottomAttachment(int32(t)); break;
      default: break;
    }
  }
  // Location and position are applied even when unset, while direction and scale are applied only
  // when some axis was read.
  e.changeTextLocation(textLoc.pt());
  if (textDir.set) e.changeTextDirection(textDir.vec());
  e.changeBlockPosition(blockPos.pt());
  if (blockScale.set) e.changeBlockScale(blockScale.vec());
  applyNormal(e, n);
  e.changeLeaders(std::move(roots));
  e.changeRawData(std::move(rawData));
}

// Collects the mesh lists in one pass, using the count codes only as switches that choose which
// list the following 90 values join.
void Reader::fillMesh(OdDbSubDMesh& e, const Toks& own) {
  // The lists follow their counts: 92 vertices (10), 93 face list (90), 94 edges (90 pairs),
  // 95 creases (140). A count larger than what follows only shortens the list.
  std::vector<OdGePoint3d> vertices;
  std::vector<std::int32_t> faces, edges;
  std::vector<double> creases;
  int list = 0;  // 0 none, 1 faces, 2 edges
  for (const DxfToken& t : own) {
    switch (t.code) {
      case 71: e.changeMeshVersion(int32(t)); break;
      case 72: e.changeBlendCrease(integer(t) != 0); break;
      case 91: e.changeSubDivisionLevel(int32(t)); break;
      // 92 closes any open list; vertices come from 10/20/30 whatever list is active.
      case 92: list = 0; break;
      case 10: case 20: case 30: addCoord(vertices, t.code / 10 - 1, t); break;
      case 93: list = 1; break;
      case 94: list = 2; break;
      // After the crease count, 90 values are not kept; each 140 is appended as a crease.
      case 95: list = 0; break;
      // Example: 93, 90=3, 90=0, 90=1, 90=2, 94, 90=0, 90=1 gives faces [3,0,1,2] and edges [0,1].
      case 90:
        if (list == 1) faces.push_back(int32(t));
        else if (list == 2) edges.push_back(int32(t));
        break;
      case 140: creases.push_back(num(t)); break;
      default: break;
    }
  }
  e.changeVertices(std::move(vertices));
  e.changeFaceList(std::move(faces));
  e.changeEdgeList(std::move(edges));
  e.changeCreases(std::move(creases));
}

// Fills an underlay reference; the scale starts at (1,1,1) so an axis missing from 41–43 keeps
// factor 1.
void Reader::fillUnderlay(OdDbUnderlayReference& e, const Toks& own) {
  P3 pos, n;
  OdGeVector3d scale(1, 1, 1);
  std::vector<OdGePoint2d> clip;
  for (const DxfToken& t : own) {
    switch (t.code) {
      case 340: e.changeDefinitionId(ref(t)); break;
      case 10: case 20: case 30: setAxis(pos, t); break;
      case 210: case 220: case 230: setAxis(n, t); break;
      case 41: scale.x = num(t); break;
      case 42: scale.y = num(t); break;
      case 43: scale.z = num(t); break;
      case 50: e.changeRotation(angle(t)); break;
      // Only the low byte is kept: 300 & 0xFF is 44.
      case 280: e.changeFlags(int32(t) & 0xFF); break;
      case 281: e.changeContrast(int32(t) & 0xFF); break;
      case 282: e.changeFade(int32(t) & 0xFF); break;
      // 11/21 pairs are appended in order as the 2D clip boundary; c / 10 - 1 gives axis 0 for 11
      // and 1 for 21.
      case 11: case 21: addCoord(clip, t.code / 10 - 1, t); break;
      default: break;
    }
  }
  // Position and normal are applied after the loop so their axis codes may come in any order.
  e.changePosition(pos.pt());
  applyNormal(e, n);
  e.changeScaleFactors(scale);
  e.changeClipBoundary(std::move(clip));
}

}  // namespace dxfread
