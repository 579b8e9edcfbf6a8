/*
 * The same template code both reads and writes a HATCH entity. F::kReading decides whether each
 * value goes from the filer into the entity or from the entity out to the filer, and every field
 * is visited once, in stored order. layout handles, in turn, the gradient block, the fill flags,
 * the boundary loops (an edge list through layoutHatchEdge, or polyline vertices), the pattern
 * lines, pixel size and seed points, and last the boundary handles. The loops live in a local
 * vector for the whole call because each loop's handle count sits in the data but its handles come
 * only after the seed points. The loops are handed back to the entity at the very end.
 */
#pragma once
// Stored layout of HATCH: gradient (R2004+), boundary loops and their edges, pattern,
// seed points, and the boundary objects in the handle stream.
#include <algorithm>

#include "DwgFiler.h"
#include "OdDbEntity.h"

namespace zdwg {

// The type byte picks the fields that follow: 1 is two points, 2 a centre with radius, angles and
// direction, 3 a centre with major axis and ratio, 4 a spline. Any other value fails.
template <class F>
void layoutHatchEdge(F& f, OdDbHatchEdge& e) {
  f.RC(e.type);
  switch (e.type) {
    case 1:
      f.P2RD(e.start);
      f.P2RD(e.end);
      break;
    case 2:
      f.P2RD(e.center);
      f.BD(e.radius);
      f.BD(e.startAngle);
      f.BD(e.endAngle);
      f.B(e.counterClockwise);
      break;
    case 3:
      f.P2RD(e.center);
      f.V2RD(e.majorAxis);
      f.BD(e.minorRatio);
      f.BD(e.startAngle);
      f.BD(e.endAngle);
      f.B(e.counterClockwise);
      break;
    case 4: {
      f.BL(e.degree);
      f.B(e.rational);
      f.B(e.periodic);
      // Counts start from the current sizes, so writing emits them; countBL replaces them when
      // reading, and the resizes then make room.
      int nk = static_cast<int>(e.knots.size()), nc = static_cast<int>(e.controlPoints.size());
      f.countBL(nk, 2);
      f.countBL(nc, 4);
      e.knots.resize(nk);
      e.controlPoints.resize(nc);
      // Only rational splines carry weights. When writing, missing weights are padded with 1.0: 5
      // control points and 3 weights gain two trailing 1.0s.
      if (e.rational) e.weights.resize(nc, 1.0);
      for (auto& k : e.knots) f.BD(k);
      for (int k = 0; k < nc; ++k) {
        f.P2RD(e.controlPoints[k]);
        if (e.rational) f.BD(e.weights[k]);
      }
      // Fit points exist only in 2010+ files, and the two tangents only when there is at least one
      // fit point.
      if (f.v2010()) {
        int nf = static_cast<int>(e.fitPoints.size());
        f.countBL(nf, 16);
        e.fitPoints.resize(nf);
        for (auto& p : e.fitPoints) f.P2RD(p);
        if (nf > 0) {
          f.V2RD(e.startTangent);
          f.V2RD(e.endTangent);
        }
      }
      break;
    }
    default: dwgFail("bad hatch edge type");
  }
}

template <class F>
void layout(F& f, OdDbHatch& h) {
  if (f.v2004()) {
    // The flags travel as ints because BL works on int. The reserved value is always written as 0
    // and dropped on read.
    int gradient = h.testGradient() ? 1 : 0, reserved = 0, oneColor = h.testGradientOneColor() ? 1 : 0;
    f.BL(gradient);
    if constexpr (F::kReading) h.changeGradient(gradient != 0);
    f.BL(reserved);
    f.BD(DWG_P(h, GradientAngle));
    f.BD(DWG_P(h, GradientShift));
    f.BL(oneColor);
    if constexpr (F::kReading) h.changeGradientOneColor(oneColor != 0);
    f.BD(DWG_P(h, ShadeTintValue));
    // When writing, the gradient values are resized to the colour count, so every colour gets a
    // value, padded with 0.0.
    std::vector<OdCmColor> cols = h.queryGradientColors();
    std::vector<double> vals = h.queryGradientValues();
    int nc = static_cast<int>(cols.size());
    f.countBL(nc, 8);
    cols.resize(nc);
    vals.resize(nc);
    for (int i = 0; i < nc; ++i) {
      int unknown = 0;
      // Writing ORs 0xC2 into the top byte over the 24-bit true colour; reading keeps only the low
      // 24 bits. The short and the flag byte are written as 0 and dropped on read.
      std::int32_t rgb = static_cast<std::int32_t>(0xC2000000u | cols[i].queryTrueColorValue());
      int flags = 0;
      f.BD(vals[i]);
      f.BS(unknown);
      f.BL(rgb);
      f.RC(flags);
      if constexpr (F::kReading) cols[i] = OdCmColor::fromTrueColorValue(static_cast<std::uint32_t>(rgb) & 0xFFFFFF);
    }
    if constexpr (F::kReading) {
      h.changeGradientColors(std::move(cols));
      h.changeGradientValues(std::move(vals));
    }
    f.T(DWG_P(h, GradientName));
  }
  f.BD(DWG_P(h, Elevation));
  f.V3BD(DWG_P(h, Normal));
  f.T(DWG_P(h, PatternName));
  f.B(DWG_PB(h, SolidFill));
  f.B(DWG_PB(h, Associative));
  std::vector<OdDbHatchLoop> loops;
  // Only writing fetches the loops; reading starts empty and grows the vector one loop at a time.
  if constexpr (!F::kReading) loops = h.queryLoops();
  int np = static_cast<int>(loops.size());
  f.countBL(np, 8);
  // Read: grown as the data is read, so that a false count costs nothing.
  if constexpr (F::kReading) loops.reserve(std::min(np, 256));
  bool anyDerived = false;
  std::uint64_t boundaryTotal = 0;
  for (int li = 0; li < np; ++li) {
    // Reading appends the loop before filling it, so loops[li] is valid in both modes.
    if constexpr (F::kReading) loops.emplace_back();
    OdDbHatchLoop& loop = loops[li];
    f.BL(loop.type);
    // Bit 4 on any loop makes the pixel size appear after the pattern data.
    if (loop.type & 4) anyDerived = true;
    // With bit 2 clear the loop is an edge list; with it set, polyline vertices with optional
    // bulges.
    if (!(loop.type & 2)) {
      int ns = static_cast<int>(loop.edges.size());
      f.countBL(ns, 8);
      if constexpr (F::kReading) {
        for (int i = 0; i < ns; ++i) layoutHatchEdge(f, loop.edges.emplace_back());
      } else {
        for (auto& e : loop.edges) layoutHatchEdge(f, e);
      }
    } else {
      // The bulge flag is written true only when the loop has bulges. Missing bulges are then
      // padded with 0.0 up to the vertex count.
      bool bulges = !loop.bulges.empty();
      f.B(bulges);
      f.B(loop.closed);
      int nv = static_cast<int>(loop.vertices.size());
      f.countBL(nv, 4);
      loop.vertices.resize(nv);
      if (bulges) loop.bulges.resize(nv, 0.0);
      for (int i = 0; i < nv; ++i) {
        f.P2RD(loop.vertices[i]);
        if (bulges) f.BD(loop.bulges[i]);
      }
    }
    // Each boundary object is a handle in the handle stream.
    int nb = static_cast<int>(loop.sourceIds.size());
    f.countHandlesBL(nb);
    // The running total goes to checkHandles, so the check covers every handle counted so far, not
    // only this loop's.
    f.checkHandles(static_cast<std::uint64_t>(nb) + boundaryTotal);
    boundaryTotal += nb;
    // Resized now so the handle pass at the end has one slot per boundary object.
    loop.sourceIds.resize(nb);
  }
  f.BS(DWG_P(h, HatchStyle));
  f.BS(DWG_P(h, PatternType));
  // On read, SolidFill was already filled in above, so this test follows the file.
  if (!h.testSolidFill()) {
    f.BD(DWG_P(h, PatternAngle));
    f.BD(DWG_P(h, PatternScale));
    f.B(DWG_PB(h, PatternDouble));
    std::vector<OdDbHatchPatternLine> lines = h.queryPatternLines();
    int nl = static_cast<int>(lines.size());
    f.countBS(nl, 8);
    lines.resize(nl);
    for (auto& l : lines) {
      f.BD(l.angle);
      // The offset vector goes through a point because it is stored with P2BD, then is copied
      // back.
      OdGePoint2d off(l.offset.x, l.offset.y);
      f.P2BD(l.basePoint);
      f.P2BD(off);
      l.offset = OdGeVector2d(off.x, off.y);
      int nd = static_cast<int>(l.dashes.size());
      f.countBS(nd, 2);
      l.dashes.resize(nd);
      for (auto& d : l.dashes) f.BD(d);
    }
    if constexpr (F::kReading) h.changePatternLines(std::move(lines));
  }
  if (anyDerived) f.BD(DWG_P(h, PixelSize));
  std::vector<OdGePoint2d> seeds = h.querySeedPoints();
  int ns = static_cast<int>(seeds.size());
  f.countBL(ns, 16);
  seeds.resize(ns);
  for (auto& s : seeds) f.P2RD(s);
  if constexpr (F::kReading) h.changeSeedPoints(std::move(seeds));
  // The handles follow the seed points, loop by loop, in the same order as the counts above.
  for (auto& loop : loops)
    for (auto& sid : loop.sourceIds) f.H(sid, kSoftPtr);
  // The loops reach the entity only once their handles are filled.
  if constexpr (F::kReading) h.changeLoops(std::move(loops));
}

}  // namespace zdwg
