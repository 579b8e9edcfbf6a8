/*
 * Each kind of polyline has its own head overload, chosen by type, and layoutPolyline follows that
 * head with the count of the owned vertices and their handles. Each vertex entity has its own
 * layout. LWPOLYLINE stores a flag word whose bits decide which optional fields and per-vertex
 * lists follow, and its points from R2000 on are stored relative to the previous point.
 */
#pragma once
// Stored layouts of polylines: the old POLYLINE kinds with their VERTEX entities, and
// LWPOLYLINE.
#include <algorithm>

#include "DwgFiler.h"
#include "OdDbEntity.h"

namespace zdwg {

template <class F>
void layout(F& f, OdDb2dVertex& v) {
  f.RC(DWG_P(v, VertexFlags));
  f.P3BD(DWG_P(v, Position));
  // Equal widths are stored once, negated.
  double sw = v.queryStartWidth(), ew = v.queryEndWidth();
  // Widths of 2 and 2 are stored as -2 and read back as both 2. Widths of 1 and 3 are stored as 1,
  // then 3. Widths of 0 and 0 are stored as 0, then 0.
  if constexpr (!F::kReading)
    if (sw == ew && sw != 0.0) sw = -sw;
  f.BD(sw);
  if (sw < 0) {
    ew = sw = -sw;
  } else {
    f.BD(ew);
  }
  if constexpr (F::kReading) {
    v.changeStartWidth(sw);
    v.changeEndWidth(ew);
  }
  f.BD(DWG_P(v, Bulge));
  if (f.v2010()) f.BL(DWG_P(v, VertexIdentifier));
  f.BD(DWG_P(v, TangentDirection));
}

// 3D polyline, mesh and polyface vertices.
template <class F>
void layout(F& f, OdDbVertex& v) {
  f.RC(DWG_P(v, VertexFlags));
  f.P3BD(DWG_P(v, Position));
}

template <class F>
void layout(F& f, OdDbFaceRecord& v) {
  for (int i = 0; i < 4; ++i) {
    int k = v.queryFaceIndex(i);
    f.BS(k);
    if constexpr (F::kReading) v.changeFaceIndex(i, k);
  }
  // A face record read from the file is always given vertex flags 128.
  if constexpr (F::kReading) v.changeVertexFlags(128);
}

// The fields before the owned vertices; the count of those follows from R2004 on.
template <class F>
void layoutPolylineHead(F& f, OdDb2dPolyline& p) {
  f.BS(DWG_P(p, PolylineFlags));
  f.BS(DWG_P(p, CurveType));
  f.BD(DWG_P(p, DefaultStartWidth));
  f.BD(DWG_P(p, DefaultEndWidth));
  f.BT(DWG_P(p, Thickness));
  f.BD(DWG_P(p, Elevation));
  f.BE(DWG_P(p, Normal));
}

template <class F>
void layoutPolylineHead(F& f, OdDb3dPolyline& p) {
  int flags = p.queryPolylineFlags(), curve = p.queryCurveType();
  // Curve type 5 maps to spline bit 1 and curve type 6 to bit 2. Reading splineFlags 2 with closed
  // set to 1 gives curve type 6 and flags 8|1|4 = 13.
  int splineFlags = curve == 5 ? 1 : curve == 6 ? 2 : 0, closed = flags & 1;
  f.RC(splineFlags);
  f.RC(closed);
  if constexpr (F::kReading) {
    int fl = 8 | ((closed & 1) ? 1 : 0);
    if (splineFlags & 3) fl |= 4;
    p.changeCurveType((splineFlags & 1) ? 5 : (splineFlags & 2) ? 6 : 0);
    p.changePolylineFlags(fl);
  }
}

template <class F>
void layoutPolylineHead(F& f, OdDbPolyFaceMesh& p) {
  f.BS(DWG_P(p, MCount));
  f.BS(DWG_P(p, NCount));
  // Only the counts are stored; on read the flags become 64.
  if constexpr (F::kReading) p.changePolylineFlags(64);
}

template <class F>
void layoutPolylineHead(F& f, OdDbPolygonMesh& p) {
  // Bit 16 is cleared before the flags are stored and set again on read, so the stored word never
  // has it and the object always does.
  int flags = p.queryPolylineFlags() & ~16;
  f.BS(flags);
  if constexpr (F::kReading) p.changePolylineFlags(flags | 16);
  f.BS(DWG_P(p, CurveType));
  f.BS(DWG_P(p, MCount));
  f.BS(DWG_P(p, NCount));
  f.BS(DWG_P(p, MSurfaceDensity));
  f.BS(DWG_P(p, NSurfaceDensity));
}

template <class F, class P>
void layoutPolyline(F& f, P& p, DwgOwned& owned) {
  layoutPolylineHead(f, p);
  int n = static_cast<int>(owned.items.size());
  // Before 2004 no count is stored, and n stays the number of items held.
  if (f.v2004()) f.BL(n);
  layoutOwnedHandles(f, owned, n);
}
template <class F> void layout(F& f, OdDb2dPolyline& p, DwgOwned& o) { layoutPolyline(f, p, o); }
template <class F> void layout(F& f, OdDb3dPolyline& p, DwgOwned& o) { layoutPolyline(f, p, o); }
template <class F> void layout(F& f, OdDbPolyFaceMesh& p, DwgOwned& o) { layoutPolyline(f, p, o); }
template <class F> void layout(F& f, OdDbPolygonMesh& p, DwgOwned& o) { layoutPolyline(f, p, o); }

template <class F>
void layout(F& f, OdDbPolyline& p) {
  const auto& verts = p.queryVertices();
  int flag = 0;
  // The flag bits are worked out only when writing; on read the stored word decides everything
  // below. Bit 1024 is set only for 2010 and later.
  if constexpr (!F::kReading) {
    if (p.queryConstantWidth() != 0.0) flag |= 4;
    if (p.queryElevation() != 0.0) flag |= 8;
    if (p.queryThickness() != 0.0) flag |= 2;
    if (p.queryNormal() != OdGeVector3d(0, 0, 1)) flag |= 1;
    for (const auto& v : verts) {
      if (v.bulge != 0.0) flag |= 16;
      if (v.vertexId != 0 && f.v2010()) flag |= 1024;
      if (v.startWidth != 0.0 || v.endWidth != 0.0) flag |= 32;
    }
    if (p.testClosed()) flag |= 512;
    if (p.testPlinegen()) flag |= 256;
  }
  f.BS(flag);
  if (flag & 4) f.BD(DWG_P(p, ConstantWidth));
  if (flag & 8) f.BD(DWG_P(p, Elevation));
  if (flag & 2) f.BD(DWG_P(p, Thickness));
  if (flag & 1) f.V3BD(DWG_P(p, Normal));
  int n = static_cast<int>(verts.size());
  // On write the list counts equal n; on read countBL replaces them, so the bulge, id and width
  // lists may differ in length from the vertex count.
  int nb = (flag & 16) ? n : 0, nid = (flag & 1024) ? n : 0, nw = (flag & 32) ? n : 0;
  f.countBL(n, 2);
  if (flag & 16) f.countBL(nb, 2);
  if (f.v2010() && (flag & 1024)) f.countBL(nid, 2);
  if (flag & 32) f.countBL(nw, 4);
  // Read: grown as the data is read, so that a false count costs nothing.
  std::vector<OdDbLwVertex> v;
  // The reserve is capped at 4096 whatever count was read.
  if constexpr (F::kReading) v.reserve(std::min(n, 4096));
  else v = verts;
  for (int i = 0; i < n; ++i) {
    if constexpr (F::kReading) v.emplace_back();
    OdDbLwVertex& x = v[i];
    // From R2000, each point after the first is stored as a DD against the previous vertex's
    // coordinates.
    if (f.r13_14() || i == 0) {
      f.P2RD(x.point);
    } else {
      f.DD(x.point.x, v[i - 1].point.x);
      f.DD(x.point.y, v[i - 1].point.y);
    }
  }
  // Past the end of the vertex list, at returns null: surplus bulges, ids and widths read from the
  // file are consumed and dropped, and vertices without them keep their defaults.
  auto at = [&](int i) -> OdDbLwVertex* { return i < static_cast<int>(v.size()) ? &v[i] : nullptr; };
  for (int i = 0; i < nb; ++i) {
    double b = at(i) ? at(i)->bulge : 0.0;
    f.BD(b);
    if (at(i)) at(i)->bulge = b;
  }
  for (int i = 0; i < nid; ++i) {
    int vid = at(i) ? at(i)->vertexId : 0;
    f.BL(vid);
    if (at(i)) at(i)->vertexId = vid;
  }
  for (int i = 0; i < nw; ++i) {
    double s = at(i) ? at(i)->startWidth : 0.0, e = at(i) ? at(i)->endWidth : 0.0;
    f.BD(s);
    f.BD(e);
    if (at(i)) {
      at(i)->startWidth = s;
      at(i)->endWidth = e;
    }
  }
  if constexpr (F::kReading) {
    p.changeVertices(std::move(v));
    p.changeClosed((flag & 512) != 0);
    p.changePlinegen((flag & 256) != 0);
  }
}

}  // namespace zdwg
