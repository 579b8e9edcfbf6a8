#pragma once
// Stored layouts of the simple geometric entities: line, circle, arc, point, ellipse,
// ray, xline, solid and trace, 3D face, shape.
#include "DwgFiler.h"
#include "OdDbEntity.h"

namespace zdwg {

template <class F>
void layout(F& f, OdDbArc& a) {
  f.P3BD(DWG_P(a, Center));
  f.BD(DWG_P(a, Radius));
  f.BT(DWG_P(a, Thickness));
  f.BE(DWG_P(a, Normal));
  f.BD(DWG_P(a, StartAngle));
  f.BD(DWG_P(a, EndAngle));
}

template <class F>
void layout(F& f, OdDbCircle& c) {
  f.P3BD(DWG_P(c, Center));
  f.BD(DWG_P(c, Radius));
  f.BT(DWG_P(c, Thickness));
  f.BE(DWG_P(c, Normal));
}

template <class F>
void layout(F& f, OdDbLine& l) {
  if (f.r13_14()) {
    f.P3BD(DWG_P(l, StartPoint));
    f.P3BD(DWG_P(l, EndPoint));
  } else {
    // From R2000 the end point is stored against the start point, z left out when both are 0.
    OdGePoint3d a = l.queryStartPoint(), b = l.queryEndPoint();
    bool zZero = a.z == 0.0 && b.z == 0.0;
    f.B(zZero);
    f.RD(a.x);
    f.DD(b.x, a.x);
    f.RD(a.y);
    f.DD(b.y, a.y);
    if (!zZero) {
      f.RD(a.z);
      f.DD(b.z, a.z);
    } else if constexpr (F::kReading) {
      a.z = b.z = 0;
    }
    if constexpr (F::kReading) {
      l.changeStartPoint(a);
      l.changeEndPoint(b);
    }
  }
  f.BT(DWG_P(l, Thickness));
  f.BE(DWG_P(l, Normal));
}

template <class F>
void layout(F& f, OdDbPoint& p) {
  f.P3BD(DWG_P(p, Position));
  f.BT(DWG_P(p, Thickness));
  f.BE(DWG_P(p, Normal));
  f.BD(DWG_P(p, EcsRotation));
}

template <class F>
void layout(F& f, OdDbEllipse& e) {
  f.P3BD(DWG_P(e, Center));
  f.V3BD(DWG_P(e, MajorAxis));
  f.V3BD(DWG_P(e, Normal));
  f.BD(DWG_P(e, RadiusRatio));
  f.BD(DWG_P(e, StartParam));
  f.BD(DWG_P(e, EndParam));
}

// Rays and xlines store the same two fields.
template <class F, class R>
void rayLayout(F& f, R& r) {
  f.P3BD(DWG_P(r, BasePoint));
  f.V3BD(DWG_P(r, UnitDir));
}
template <class F> void layout(F& f, OdDbRay& r) { rayLayout(f, r); }
template <class F> void layout(F& f, OdDbXline& r) { rayLayout(f, r); }

// Solids and traces: four corners in their plane at one elevation.
template <class F>
void layout(F& f, OdDbQuadFill& q) {
  f.BT(DWG_P(q, Thickness));
  double z = q.queryPointAt(0).z;
  f.BD(z);
  for (int i = 0; i < 4; ++i) {
    OdGePoint3d p = q.queryPointAt(i);
    OdGePoint2d xy(p.x, p.y);
    f.P2RD(xy);
    if constexpr (F::kReading) q.changePointAt(i, OdGePoint3d(xy.x, xy.y, z));
  }
  f.BE(DWG_P(q, Normal));
}

template <class F>
void layout(F& f, OdDbFace& face) {
  if (f.r13_14()) {
    for (int i = 0; i < 4; ++i) {
      OdGePoint3d p = face.queryVertexAt(i);
      f.P3BD(p);
      if constexpr (F::kReading) face.changeVertexAt(i, p);
    }
    f.BS(DWG_P(face, InvisibleEdgeFlags));
    return;
  }
  // From R2000 the corners after the first are stored against the one before.
  bool noFlags = face.queryInvisibleEdgeFlags() == 0;
  OdGePoint3d p0 = face.queryVertexAt(0);
  bool zZero = p0.z == 0.0;
  f.B(noFlags);
  f.B(zZero);
  f.RD(p0.x);
  f.RD(p0.y);
  if (!zZero) f.RD(p0.z);
  else if constexpr (F::kReading) p0.z = 0.0;
  if constexpr (F::kReading) face.changeVertexAt(0, p0);
  OdGePoint3d prev = p0;
  for (int i = 1; i < 4; ++i) {
    OdGePoint3d p = face.queryVertexAt(i);
    f.P3DD(p, prev);
    if constexpr (F::kReading) face.changeVertexAt(i, p);
    prev = p;
  }
  if (!noFlags) f.BS(DWG_P(face, InvisibleEdgeFlags));
}

template <class F>
void layout(F& f, OdDbShape& s) {
  f.P3BD(DWG_P(s, Position));
  f.BD(DWG_P(s, Size));
  f.BD(DWG_P(s, Rotation));
  f.BD(DWG_P(s, WidthFactor));
  f.BD(DWG_P(s, Oblique));
  f.BD(DWG_P(s, Thickness));
  f.BS(DWG_P(s, ShapeNumber));
  f.V3BD(DWG_P(s, Normal));
  f.H(DWG_P(s, StyleId), kHardPtr);
}

}  // namespace zdwg
