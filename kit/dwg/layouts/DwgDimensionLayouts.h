/*
 * Reads or writes each dimension kind through layoutDimension, which stores the shared fields,
 * calls the kind's body in the middle, then stores the style and block handles. The text position
 * and clone insertion point are stored as 2D points at one elevation, which the body also receives
 * for its own 2D points. The DXF 70 flags are not stored directly: their default-text and
 * own-block bits travel as a separate byte. On reading, flags70 is rebuilt from the kind's
 * typeCode and that byte before the body may add bits.
 */
#pragma once
// Stored layouts of dimensions: the common part, then each kind's points.
#include "DwgFiler.h"
#include "OdDbEntity.h"

namespace zdwg {

// The common part around a kind's own fields (body). typeCode is the kind stored in
// the low bits of the DXF 70 flags, which the file leaves to the object type.
template <class F, class Body>
void layoutDimension(F& f, OdDbDimension& dim, int typeCode, Body body) {
  if (f.v2010()) f.RC(DWG_P(dim, ClassVersion));
  f.V3BD(DWG_P(dim, Normal));
  OdGePoint3d tp = dim.queryTextPosition();
  OdGePoint2d mid(tp.x, tp.y);
  double elev = tp.z;
  int flags70 = dim.queryDimTypeFlags();
  // Bit 1: the text at its default place; bit 2: the block is this dimension's own.
  int flags1 = ((flags70 & 128) ? 0 : 1) | ((flags70 & 32) ? 2 : 0);
  f.P2RD(mid);
  f.BD(elev);
  f.RC(flags1);
  // Reading rebuilds the 3D text position, with z taken from the elevation stored apart from the
  // 2D point.
  if constexpr (F::kReading) dim.changeTextPosition(OdGePoint3d(mid.x, mid.y, elev));
  f.T(DWG_P(dim, DimensionText));
  f.BD(DWG_P(dim, TextRotation));
  f.BD(DWG_P(dim, HorizontalRotation));
  // Block insertion scales and rotation are stored but kept in no property: writing sends 1,1,1
  // and 0, and reading drops them.
  double insScale[3] = {1, 1, 1}, insRotation = 0;
  for (double& s : insScale) f.BD(s);
  f.BD(insRotation);
  if (f.v2000()) {
    f.BS(DWG_P(dim, TextAttachment));
    f.BS(DWG_P(dim, TextLineSpacingStyle));
    f.BD(DWG_P(dim, TextLineSpacingFactor));
    f.BD(DWG_P(dim, Measurement));
  }
  if (f.v2007()) {
    bool unknown = false;
    f.B(unknown);
    f.B(DWG_PB(dim, Flipped1));
    f.B(DWG_PB(dim, Flipped2));
  }
  // The clone insertion point shares the text position's elevation; its own z is not stored.
  OdGePoint3d clone = dim.queryCloneInsertionPoint();
  OdGePoint2d p12(clone.x, clone.y);
  f.P2RD(p12);
  if constexpr (F::kReading) {
    dim.changeCloneInsertionPoint(OdGePoint3d(p12.x, p12.y, elev));
    // E.g. typeCode 1 with flags1 1 rebuilds 1; with flags1 2 it rebuilds 1|128|32 = 161.
    flags70 = typeCode;
    if (!(flags1 & 1)) flags70 |= 128;
    if (flags1 & 2) flags70 |= 32;
  }
  // body runs after the flags are rebuilt, so a kind can add its own bits before they are set on
  // the dimension.
  body(elev, flags70);
  if constexpr (F::kReading) dim.changeDimTypeFlags(flags70);
  f.H(DWG_P(dim, DimensionStyle), kHardPtr);
  f.H(DWG_P(dim, BlockId), kHardPtr);
}

template <class F>
void layout(F& f, OdDbOrdinateDimension& d) {
  layoutDimension(f, d, 6, [&](double, int& flags70) {
    f.P3BD(DWG_P(d, DefinitionPoint));
    f.P3BD(DWG_P(d, DefiningPoint));
    f.P3BD(DWG_P(d, LeaderEndPoint));
    // Bit 64 of the flags travels as its own byte and is ORed back in on reading.
    int xAxis = (flags70 & 64) ? 1 : 0;
    f.RC(xAxis);
    if (xAxis & 1) flags70 |= 64;
  });
}

template <class F>
void layout(F& f, OdDbRotatedDimension& d) {
  layoutDimension(f, d, 0, [&](double, int&) {
    f.P3BD(DWG_P(d, XLine1Point));
    f.P3BD(DWG_P(d, XLine2Point));
    f.P3BD(DWG_P(d, DefinitionPoint));
    f.BD(DWG_P(d, Oblique));
    f.BD(DWG_P(d, Rotation));
  });
}

template <class F>
void layout(F& f, OdDbAlignedDimension& d) {
  layoutDimension(f, d, 1, [&](double, int&) {
    f.P3BD(DWG_P(d, XLine1Point));
    f.P3BD(DWG_P(d, XLine2Point));
    f.P3BD(DWG_P(d, DefinitionPoint));
    f.BD(DWG_P(d, Oblique));
  });
}

template <class F>
void layout(F& f, OdDb3PointAngularDimension& d) {
  layoutDimension(f, d, 5, [&](double, int&) {
    f.P3BD(DWG_P(d, DefinitionPoint));
    f.P3BD(DWG_P(d, XLine1Point));
    f.P3BD(DWG_P(d, XLine2Point));
    f.P3BD(DWG_P(d, CenterPoint));
  });
}

template <class F>
void layout(F& f, OdDb2LineAngularDimension& d) {
  layoutDimension(f, d, 2, [&](double elev, int&) {
    // The arc point is 2D and takes the common elevation, as the text position does.
    OdGePoint3d a = d.queryArcPoint();
    OdGePoint2d arc(a.x, a.y);
    f.P2RD(arc);
    if constexpr (F::kReading) d.changeArcPoint(OdGePoint3d(arc.x, arc.y, elev));
    f.P3BD(DWG_P(d, XLine1Start));
    f.P3BD(DWG_P(d, XLine1End));
    f.P3BD(DWG_P(d, XLine2Start));
    f.P3BD(DWG_P(d, DefinitionPoint));
  });
}

template <class F>
void layout(F& f, OdDbRadialDimension& d) {
  layoutDimension(f, d, 4, [&](double, int&) {
    f.P3BD(DWG_P(d, DefinitionPoint));
    f.P3BD(DWG_P(d, ChordPoint));
    f.BD(DWG_P(d, LeaderLength));
  });
}

template <class F>
void layout(F& f, OdDbDiametricDimension& d) {
  layoutDimension(f, d, 3, [&](double, int&) {
    f.P3BD(DWG_P(d, ChordPoint));
    f.P3BD(DWG_P(d, DefinitionPoint));
    f.BD(DWG_P(d, LeaderLength));
  });
}

template <class F>
void layout(F& f, OdDbArcDimension& d) {
  // Stored with kind code 5, as the three-point angular dimension is.
  layoutDimension(f, d, 5, [&](double, int&) {
    f.P3BD(DWG_P(d, DefinitionPoint));
    f.P3BD(DWG_P(d, XLine1Point));
    f.P3BD(DWG_P(d, XLine2Point));
    f.P3BD(DWG_P(d, CenterPoint));
    f.B(DWG_PB(d, Partial));
    f.BD(DWG_P(d, ArcStartParam));
    f.BD(DWG_P(d, ArcEndParam));
    f.B(DWG_PB(d, HasLeader));
    f.P3BD(DWG_P(d, Leader1Point));
    f.P3BD(DWG_P(d, Leader2Point));
  });
}

template <class F>
void layout(F& f, OdDbRadialDimensionLarge& d) {
  // Kind code 4, as the radial dimension uses.
  layoutDimension(f, d, 4, [&](double, int&) {
    f.P3BD(DWG_P(d, DefinitionPoint));
    f.P3BD(DWG_P(d, ChordPoint));
    double jog = 0;  // the jog angle is stored here but taken from DXF only
    if constexpr (!F::kReading) jog = d.queryJogAngle();
    f.BD(jog);
    f.P3BD(DWG_P(d, OverrideCenter));
    f.P3BD(DWG_P(d, JogPoint));
  });
}

}  // namespace zdwg
