/*
 * Each layout takes the entity's values through queries, lays out counts before their lists, and
 * on read applies the resized lists through change calls. The spline keeps either control data or
 * fit data, as its scenario says. The leader keeps some fields only for certain versions. The
 * multiline repeats its element count in the parameter lists of every vertex.
 */
#pragma once
// Stored layouts of the entities built on point lists: SPLINE, LEADER, MLINE.
#include "DwgFiler.h"
#include "OdDbEntity.h"

namespace zdwg {

template <class F>
void layout(F& f, OdDbSpline& s) {
  // Scenario 1 stores control points, scenario 2 fit points; a spline with both keeps
  // its control points.
  int scenario = (s.queryControlPoints().empty() && !s.queryFitPoints().empty()) ? 2 : 1;
  int flags = 0;
  f.BL(scenario);
  if (f.v2013()) {
    // From 2013 a flag word and the knot parameterization follow. On read, the scenario is
    // recomputed: 1 when the parameterization is 15 or bit 1 of f1 is clear, else 2. Bit 4 of f1
    // sets spline flag 1.
    int f1 = 0, knotParam = s.queryKnotParameterization();
    f.BL(f1);
    f.BL(knotParam);
    if constexpr (F::kReading) {
      s.changeKnotParameterization(knotParam);
      if (f1 & 4) flags |= 1;
      scenario = (knotParam == 15 || !(f1 & 1)) ? 1 : 2;
      if (scenario == 2 && !(f1 & 1)) scenario = 1;
    }
  }
  f.BL(DWG_P(s, Degree));
  std::vector<double> knots = s.queryKnots(), weights = s.queryWeights();
  std::vector<OdGePoint3d> ctrl = s.queryControlPoints(), fit = s.queryFitPoints();
  int nKnots = static_cast<int>(knots.size()), nCtrl = static_cast<int>(ctrl.size()), nFit = static_cast<int>(fit.size());
  bool weighted = s.testRational() || !weights.empty();
  // Scenario 2 sets the knot and control counts to 0, so on read those lists are emptied by the
  // resizes below; scenario 1 sets the fit count to 0 in the same way.
  if (scenario == 2) {
    nKnots = nCtrl = 0;
    weighted = false;
    f.BD(DWG_P(s, FitTolerance));
    f.V3BD(DWG_P(s, StartTangent));
    f.V3BD(DWG_P(s, EndTangent));
    f.countBL(nFit, 2);
  } else if (scenario == 1) {
    nFit = 0;
    bool rational = weighted, closed = s.testClosed(), periodic = s.testPeriodic();
    f.B(rational);
    f.B(closed);
    f.B(periodic);
    if (rational) flags |= 4;
    if (closed) flags |= 1;
    if (periodic) flags |= 2;
    f.BD(DWG_P(s, KnotTolerance));
    f.BD(DWG_P(s, ControlPointTolerance));
    f.countBL(nKnots, 2);
    f.countBL(nCtrl, 6);
    f.B(weighted);
  } else {
    dwgFail("bad spline scenario");
  }
  knots.resize(nKnots);
  ctrl.resize(nCtrl);
  fit.resize(nFit);
  // When weighted, the weights are padded with 1.0 up to the control point count, and each weight
  // follows its control point; otherwise no weights are stored.
  if (weighted) weights.resize(nCtrl, 1.0);
  else weights.clear();
  for (auto& k : knots) f.BD(k);
  for (int i = 0; i < nCtrl; ++i) {
    f.P3BD(ctrl[i]);
    if (weighted) f.BD(weights[i]);
  }
  for (auto& p : fit) f.P3BD(p);
  if constexpr (F::kReading) {
    // On read, flag 4 marks the spline as rational whenever weights were read.
    if (weighted) flags |= 4;
    s.changeSplineFlags(flags);
    s.changeKnots(std::move(knots));
    s.changeControlPoints(std::move(ctrl));
    s.changeWeights(std::move(weights));
    s.changeFitPoints(std::move(fit));
  }
}

template <class F>
void layout(F& f, OdDbLeader& l) {
  bool unknown = false;
  f.B(unknown);
  f.BS(DWG_P(l, AnnotationType));
  int pathType = l.testSplined() ? 1 : 0;
  f.BS(pathType);
  // Path type 1 means splined; any other value read means straight.
  if constexpr (F::kReading) l.changeSplined(pathType == 1);
  std::vector<OdGePoint3d> pts = l.queryVertices();
  int n = static_cast<int>(pts.size());
  f.countBL(n, 6);
  pts.resize(n);
  for (auto& p : pts) f.P3BD(p);
  if constexpr (F::kReading) l.changeVertices(std::move(pts));
  // The leader plane's origin: real files give the first point.
  OdGePoint3d origin = n ? l.queryVertices().front() : OdGePoint3d();
  // On write the origin is the first vertex, or the zero point when there are none; on read it is
  // dropped.
  f.P3BD(origin);
  f.V3BD(DWG_P(l, Normal));
  f.V3BD(DWG_P(l, HorizontalDirection));
  f.V3BD(DWG_P(l, BlockOffset));
  if (f.version() >= DwgVer::R14) f.V3BD(DWG_P(l, AnnotationOffset));
  if (f.r13_14()) f.BD(DWG_P(l, StoredGap));
  // The annotation box size is not stored from R2010 on.
  if (!f.v2010()) {
    f.BD(DWG_P(l, TextHeight));
    f.BD(DWG_P(l, TextWidth));
  }
  f.B(DWG_PB(l, HookLineOnXDir));
  f.B(DWG_PB(l, HasArrowHead));
  // What the database does not model is kept as read: four unnamed bits, an unnamed number,
  // and before R2000 the colour for ByBlock (DXF 77).
  int bits = l.queryStoredBits();
  // The four kept bits map to b1 to b4 as 1, 2, 4 and 8. b3 and b4 are stored only in R13 and R14;
  // otherwise, on read, they keep the object's current values.
  bool b1 = bits & 1, b2 = bits & 2, b3 = bits & 4, b4 = bits & 8;
  f.BS(DWG_P(l, StoredArrowType));
  if (f.r13_14()) {
    f.BD(DWG_P(l, StoredArrowSize));
    f.B(b1);
    f.B(b2);
    f.BS(DWG_P(l, StoredNumber));
    OdCmColor byBlock = l.queryDimClrd();
    int index = byBlock.queryColorIndex();
    // The ByBlock colour is stored as an index and rebuilt on read through fromIndex.
    f.BS(index);
    if constexpr (F::kReading) l.changeDimClrd(OdCmColor::fromIndex(index));
    f.B(b3);
    f.B(b4);
  } else {
    f.B(b1);
    f.B(b2);
  }
  if constexpr (F::kReading) l.changeStoredBits((b1 ? 1 : 0) | (b2 ? 2 : 0) | (b3 ? 4 : 0) | (b4 ? 8 : 0));
  f.H(DWG_P(l, AnnotationId), kHardPtr);
  f.H(DWG_P(l, DimensionStyle), kHardPtr);
}

template <class F>
void layout(F& f, OdDbMline& m) {
  f.BD(DWG_P(m, Scale));
  f.RC(DWG_P(m, Justification));
  f.P3BD(DWG_P(m, StartPoint));
  f.V3BD(DWG_P(m, Normal));
  // The flags of DXF 71: 1 has vertices, 2 closed, 4 and 8 no start or end caps.
  int flags = m.queryMlineFlags();
  f.BS(flags);
  int lines = m.queryNumElements();
  // The element count takes a single byte and sets how many parameter list pairs each vertex
  // holds.
  f.RC(lines);
  if constexpr (F::kReading) m.changeNumElements(lines);
  std::vector<OdDbMlineVertex> verts = m.queryVertices();
  int nv = static_cast<int>(verts.size());
  f.countBS(nv, 9 * 2);
  verts.resize(nv);
  for (auto& v : verts) {
    f.P3BD(v.position);
    f.V3BD(v.direction);
    f.V3BD(v.miter);
    v.segmentParams.resize(lines);
    v.fillParams.resize(lines);
    for (int i = 0; i < lines; ++i) {
      // Each element has a segment list and a fill list, each with its own count: with 2 elements,
      // a vertex holds 4 counted lists.
      for (auto* list : {&v.segmentParams[i], &v.fillParams[i]}) {
        int k = static_cast<int>(list->size());
        f.countBS(k, 2);
        list->resize(k);
        for (auto& x : *list) f.BD(x);
      }
    }
  }
  if constexpr (F::kReading) {
    m.changeVertices(std::move(verts));
    // The flags read above are applied only after the vertices.
    m.changeMlineFlags(flags);
  }
  f.H(DWG_P(m, StyleId), kHardPtr);
}

}  // namespace zdwg
