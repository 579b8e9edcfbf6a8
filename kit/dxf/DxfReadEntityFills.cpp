// Entity records of the kinds that hold more than points and a few values: tables,
// leaders, tolerances, multilines, viewports, images, OLE frames, solids and proxies.
#include "DxfReaderImpl.h"

namespace dxfread {

// Grid pairs are read only up to the first 171. The index of that 171 and the index just after the
// 93 are then given to fillTableCells. Without a 171 the first index stays own.size(), and without
// a 93 the second one does too.
void Reader::fillTable(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbTable*>(&ent);
  OdResBufArray data;
  std::vector<double> rows, cols;
  // The grid's pairs come before the first cell (171); 90 to 92 recur inside cells.
  std::size_t firstCell = own.size(), overridesAt = own.size();
  OdDbTableOverrides ov;
  for (std::size_t i = 0; i < own.size(); ++i) {
    const DxfToken& t = own[i];
    if (t.code == 171) {
      firstCell = i;
      break;
    }
    // Point pairs are claimed by pts first, so the switch below sees only codes that pts does not
    // collect.
    if (pts.collect(t)) continue;
    switch (t.code) {
      case 2: m_entityBlockName = str(t); break;
      case 342: e->changeTableStyleId(ref(t)); break;
      case 90: e->changeTableFlags(int32(t)); break;
      case 91: e->changeNumRows(int32(t)); break;
      case 92: e->changeNumColumns(int32(t)); break;
      case 93:
        ov.flags = int32(t);
        overridesAt = i + 1;
        break;
      case 94: ov.borderColorFlags = int32(t); break;
      case 95: ov.borderLineweightFlags = int32(t); break;
      case 96: ov.borderVisibilityFlags = int32(t); break;
      case 141: rows.push_back(num(t)); break;
      case 142: cols.push_back(num(t)); break;
      // Any grid pair not matched here is kept as a result buffer in the table data instead of
      // being dropped.
      default: data.push_back(resBufOf(t)); break;
    }
  }
  // p[0] is always applied as the position, while p[1] becomes the horizontal direction only if
  // that pair was present.
  e->changePosition(pts.p[0].pt());
  if (pts.p[1].set) e->changeHorizontalDirection(pts.p[1].vec());
  e->changeRowHeights(std::move(rows));
  e->changeColumnWidths(std::move(cols));
  e->changeTableData(std::move(data));
  e->changeNormal(pts.normal());
  e->changeOverrides(std::move(ov));
  fillTableCells(*e, own, overridesAt, firstCell);
}

void Reader::fillLeader(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbLeader*>(&ent);
  std::vector<OdGePoint3d> verts;
  P3 hd, bo, ao;
  for (const DxfToken& t : own) {
    switch (t.code) {
      // Each vertex coordinate goes into verts by axis: code 10 gives axis 0, 20 gives 1 and 30
      // gives 2.
      case 10: case 20: case 30: addCoord(verts, t.code / 10 - 1, t); break;
      case 3: e->changeDimensionStyle(recordByName(m_tables.dimStyle, m_dimCache, raw(t))); break;
      case 71: e->changeHasArrowHead(integer(t) != 0); break;
      case 72: e->changeSplined(integer(t) != 0); break;
      case 73: e->changeAnnotationType(int32(t)); break;
      case 74: e->changeHookLineOnXDir(integer(t) != 0); break;
      case 75: e->changeHasHookLine(integer(t) != 0); break;
      case 40: e->changeTextHeight(num(t)); break;
      case 41: e->changeTextWidth(num(t)); break;
      case 77: e->changeDimClrd(OdCmColor::fromIndex(int32(t))); break;
      case 340: e->changeAnnotationId(ref(t)); break;
      // The three offset vectors are built in local P3s one axis at a time, and each is applied
      // after the loop only if at least one axis was seen.
      case 211: case 221: case 231: setAxis(hd, t); break;
      case 212: case 222: case 232: setAxis(bo, t); break;
      case 213: case 223: case 233: setAxis(ao, t); break;
      // Unmatched codes go to pts, which is how the normal read at the end gets its value.
      default: pts.collect(t); break;
    }
  }
  e->changeVertices(std::move(verts));
  if (hd.set) e->changeHorizontalDirection(hd.vec());
  if (bo.set) e->changeBlockOffset(bo.vec());
  if (ao.set) e->changeAnnotationOffset(ao.vec());
  e->changeNormal(pts.normal());
}

void Reader::fillTolerance(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbFcf*>(&ent);
  for (const DxfToken& t : own) {
    if (pts.collect(t)) continue;
    // Code 3 resolves the dimension style by name through m_dimCache, and code 1 holds the frame
    // text.
    if (t.code == 3) e->changeDimensionStyle(recordByName(m_tables.dimStyle, m_dimCache, raw(t)));
    else if (t.code == 1) e->changeText(str(t));
  }
  e->changeLocation(pts.p[0].pt());
  if (pts.p[1].set) e->changeDirection(pts.p[1].vec());
  e->changeNormal(pts.normal());
}

void Reader::fillMLine(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbMline*>(&ent);
  std::vector<OdDbMlineVertex> verts;
  P3 start;
  for (const DxfToken& t : own) {
    int c = t.code;
    switch (c) {
      case 2: e->changeStyleName(str(t)); break;
      case 340: e->changeStyleId(ref(t)); break;
      case 40: e->changeScale(num(t)); break;
      case 70: e->changeJustification(int32(t)); break;
      case 71: e->changeMlineFlags(int32(t)); break;
      case 73: e->changeNumElements(int32(t)); break;
      // Codes 10, 20 and 30 give the start point, which is applied once after the loop.
      case 10: case 20: case 30: setAxis(start, t); break;
      // Only the x code 11 opens a vertex. A 21 or 31 arriving with no open vertex is dropped.
      case 11: verts.emplace_back(); [[fallthrough]];  // x of a vertex starts it
      // The axis is c / 10 - 1, so 11 gives 0, 21 gives 1 and 31 gives 2. The same formula works
      // for the 12 and 13 groups below.
      case 21: case 31: if (!verts.empty()) setCoord(verts.back().position, c / 10 - 1, t); break;
      case 12: case 22: case 32: if (!verts.empty()) setCoord(verts.back().direction, c / 10 - 1, t); break;
      case 13: case 23: case 33: if (!verts.empty()) setCoord(verts.back().miter, c / 10 - 1, t); break;
      // A 74 opens a new segment parameter list on the current vertex, and the 41 values after it
      // fill that list. A 41 with no list open is dropped.
      case 74: if (!verts.empty()) verts.back().segmentParams.emplace_back(); break;
      case 41: if (!verts.empty() && !verts.back().segmentParams.empty()) verts.back().segmentParams.back().push_back(num(t)); break;
      // A 75 opens a fill parameter list in the same way, and the 42 values after it fill that
      // list.
      case 75: if (!verts.empty()) verts.back().fillParams.emplace_back(); break;
      case 42: if (!verts.empty() && !verts.back().fillParams.empty()) verts.back().fillParams.back().push_back(num(t)); break;
      default: pts.collect(t); break;
    }
  }
  e->changeStartPoint(start.pt());
  e->changeVertices(std::move(verts));
  e->changeNormal(pts.normal());
}

void Reader::fillViewport(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbViewport*>(&ent);
  P3 uo, ux, uy;
  std::vector<OdDbObjectId> frozen;
  for (const DxfToken& t : own) {
    int c = t.code;
    // All codes 10 to 39 are routed by their last digit into pts.p. For example 12/22/32 land in
    // p[2], the view center, and 17/27/37 land in p[7], the target.
    if (c >= 10 && c <= 39) { setAxis(pts.p[c % 10], t); continue; }
    switch (c) {
      case 40: e->changeWidth(num(t)); break;
      case 41: e->changeHeight(num(t)); break;
      // A 68 of zero ORs in the 131072 bit, and the 90 case below keeps that bit when it replaces
      // the flags. The result is therefore the same whichever code comes first.
      case 68: if (integer(t) == 0) e->changeStatusFlags(e->queryStatusFlags() | 131072); break;
      case 69: e->changeNumber(int32(t)); break;
      case 42: e->changeLensLength(num(t)); break;
      case 43: e->changeFrontClipDistance(num(t)); break;
      case 44: e->changeBackClipDistance(num(t)); break;
      case 45: e->changeViewHeight(num(t)); break;
      case 50: e->changeSnapAngle(angle(t)); break;
      case 51: e->changeTwistAngle(angle(t)); break;
      case 72: e->changeCircleSides(int32(t)); break;
      // Each 331 adds one frozen layer id, kept in file order and applied once after the loop.
      case 331: frozen.push_back(ref(t)); break;
      case 90: e->changeStatusFlags(int32(t) | (e->queryStatusFlags() & 131072)); break;
      case 340: e->changeNonRectClipEntityId(ref(t)); break;
      case 1: e->changePlotStyleSheet(str(t)); break;
      case 281: e->changeRenderMode(int32(t)); break;
      case 71: e->changeUcsPerViewport(integer(t) != 0); break;
      case 74: e->changeUcsIconVisible(integer(t) != 0); break;
      // The UCS origin and axes use codes 110 to 132. These lie outside the 10 to 39 range, so
      // they are gathered into their own P3s.
      case 110: case 120: case 130: setAxis(uo, t); break;
      case 111: case 121: case 131: setAxis(ux, t); break;
      case 112: case 122: case 132: setAxis(uy, t); break;
      case 345: e->changeNamedUcsId(ref(t)); break;
      case 346: e->changeBaseUcsId(ref(t)); break;
      case 79: e->changeUcsOrthoType(int32(t)); break;
      case 146: e->changeElevation(num(t)); break;
      case 170: e->changeShadePlot(int32(t)); break;
      case 333: e->changeShadePlotId(ref(t)); break;
      case 61: e->changeGridMajor(int32(t)); break;
      case 332: e->changeBackgroundId(ref(t)); break;
      case 348: e->changeVisualStyleId(ref(t)); break;
      case 73: e->changeStandardScale(int32(t)); break;
      case 75: e->changeStandardScale(int32(t)); break;
      default: break;
    }
  }
  e->changeCenterPoint(pts.p[0].pt());
  // View center, snap base and the two increments use only x and y of their P3, and each is set
  // only when present.
  if (pts.p[2].set) e->changeViewCenter(pts.p[2].pt2());
  if (pts.p[3].set) e->changeSnapBase(pts.p[3].pt2());
  if (pts.p[4].set) e->changeSnapIncrement({pts.p[4].v[0], pts.p[4].v[1]});
  if (pts.p[5].set) e->changeGridIncrement({pts.p[5].v[0], pts.p[5].v[1]});
  if (pts.p[6].set) e->changeViewDirection(pts.p[6].vec());
  if (pts.p[7].set) e->changeViewTarget(pts.p[7].pt());
  if (uo.set) e->changeUcsOrigin(uo.pt());
  if (ux.set) e->changeUcsXAxis(ux.vec());
  if (uy.set) e->changeUcsYAxis(uy.vec());
  e->changeFrozenLayers(std::move(frozen));
}

void Reader::fillImage(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbRasterImage*>(&ent);
  std::vector<OdGePoint2d> clip;
  for (const DxfToken& t : own) {
    int c = t.code;
    // Clip vertex coordinates 14 and 24 are taken before pts can claim them. Code 14 is axis 0 and
    // 24 is axis 1 of the next clip point.
    if (c == 14 || c == 24) { addCoord(clip, c / 10 - 1, t); continue; }
    if (pts.collect(t)) continue;
    switch (c) {
      case 90: e->changeClassVersion(int32(t)); break;
      case 340: e->changeImageDefId(ref(t)); break;
      case 360: e->changeReactorId(ref(t)); break;
      case 70: e->changeDisplayOptions(int32(t)); break;
      case 280: e->changeClipEnabled(integer(t) != 0); break;
      case 281: e->changeBrightness(int32(t)); break;
      case 282: e->changeContrast(int32(t)); break;
      case 283: e->changeFade(int32(t)); break;
      case 71: e->changeClipBoundaryType(int32(t)); break;
      case 290: e->changeClipInverted(integer(t) != 0); break;
      default: break;
    }
  }
  // Origin, U and V vectors and size are applied whether or not their pairs appeared. The size
  // uses only x and y of p[3].
  e->changeOrigin(pts.p[0].pt());
  e->changeUVector(pts.p[1].vec());
  e->changeVVector(pts.p[2].vec());
  e->changeImageSize({pts.p[3].v[0], pts.p[3].v[1]});
  e->changeClipBoundary(std::move(clip));
}

void Reader::fillOle(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbOle2Frame*>(&ent);
  std::vector<std::uint8_t> data;
  for (const DxfToken& t : own) {
    if (pts.collect(t)) continue;
    switch (t.code) {
      case 70: e->changeOleVersion(int32(t)); break;
      case 3: e->changeDescription(str(t)); break;
      case 71: e->changeOleObjectType(int32(t)); break;
      case 72: e->changeTileModeDescriptor(int32(t)); break;
      // Each 310 chunk is appended in file order, so the binary data is rebuilt by concatenation.
      case 310: appendBytes(data, t); break;
      default: break;
    }
  }
  e->changeUpperLeft(pts.p[0].pt());
  e->changeLowerRight(pts.p[1].pt());
  e->changeData(std::move(data));
}

void Reader::fillModeler(OdDbEntity& ent, int, const Toks& own, EntityPoints&) {
  auto* e = static_cast<OdDbModelerGeometry*>(&ent);
  std::vector<OdAnsiString> lines;
  std::vector<std::uint8_t> sab;
  for (const DxfToken& t : own) {
    switch (t.code) {
      case 70: e->changeModelerVersion(int32(t)); break;
      case 1: case 3: {
        // SAT text is stored with each printable character c as 159 - c.
        // A caret is written as "^ " (159 - '^' is 'A').
        std::string_view s = raw(t);
        std::string line;
        line.reserve(s.size());
        for (std::size_t k = 0; k < s.size(); ++k) {
          unsigned char ch = static_cast<unsigned char>(s[k]);
          // After a caret, the space that follows it is skipped. The caret itself is then decoded
          // like any other character.
          if (ch == '^' && k + 1 < s.size() && s[k + 1] == ' ') ++k;
          // A plain space is kept as a space rather than being transformed.
          line += (ch == ' ') ? ' ' : static_cast<char>(159 - ch);
        }
        // Code 1 always starts a new line. Code 3 continues the previous line, unless there is
        // none yet, in which case it starts one.
        if (t.code == 3 && !lines.empty()) lines.back().str() += line;
        else lines.emplace_back(std::move(line));
        break;
      }
      case 2: e->changeUid(str(t)); break;
      case 350: e->changeHistoryId(ref(t)); break;
      // Each 310 chunk is appended in order to the binary model data.
      case 310: appendBytes(sab, t); break;
      default: break;
    }
  }
  e->changeSatLines(std::move(lines));
  e->changeSabData(std::move(sab));
}

void Reader::fillProxy(OdDbEntity& ent, int, const Toks& own, EntityPoints&) {
  auto* e = static_cast<OdDbProxyEntity*>(&ent);
  std::vector<std::uint8_t> graphics, data;
  std::vector<OdDbObjectId> ids;
  // The phase only moves forward when a marker code is seen. A 310 before any marker therefore
  // counts as graphics, because only phase 2 selects data.
  int phase = 0;  // 0 before the graphics size, 1 graphics, 2 data
  for (const DxfToken& t : own) {
    switch (t.code) {
      case 90: e->changeProxyClassId(int32(t)); break;
      case 91: e->changeApplicationClassId(int32(t)); break;
      // Codes 92/160 and 93/161 mark where the graphics bytes and the data bytes begin. Their
      // values are not stored.
      case 92: case 160: phase = 1; break;
      case 93: case 161: phase = 2; break;
      case 310: appendBytes(phase == 2 ? data : graphics, t); break;
      // References of all four kinds share one id list, kept in file order.
      case 330: case 340: case 350: case 360: ids.push_back(ref(t)); break;
      case 1: e->changeOriginalClassName(str(t)); break;
      default: break;
    }
  }
  // Graphics are set only if some bytes were read, while data and ids are always set, even when
  // empty.
  if (!graphics.empty()) e->changeProxyGraphics(std::move(graphics));
  e->changeData(std::move(data));
  e->changeObjectIds(std::move(ids));
}

}  // namespace dxfread
