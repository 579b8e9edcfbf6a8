/*
 * Describes, once for both directions, the order and encoding of the fields of TEXT, ATTRIB,
 * ATTDEF, MTEXT and TOLERANCE entities in a DWG object stream. Each function is a template on a
 * filer F whose compile-time kReading flag decides whether a call fills the entity's field from
 * the stream or writes the field out. The version tests (r13_14, v2000 through v2018) decide which
 * fields are present. layoutTextBody is shared by TEXT and both attribute kinds, which add their
 * own part after it. layoutMTextBody serves both a standalone MTEXT and the one embedded in a
 * multiline attribute.
 */
#pragma once
// Stored layouts of text: TEXT, ATTRIB, ATTDEF, MTEXT, TOLERANCE.
#include "DwgFiler.h"
#include "OdDbEntity.h"

namespace zdwg {

// Declared ahead because layoutAttributeBody calls it before its definition below.
template <class F>
void layoutMTextBody(F& f, OdDbMText& m, bool embedded);

template <class F>
void layoutTextBody(F& f, OdDbText& t) {
  // R13 and R14 store every field in full. The elevation is the position's z, so the insertion and
  // alignment points are filed as 2D pairs that share it.
  if (f.r13_14()) {
    OdGePoint3d pos = t.queryPosition(), al = t.queryAlignmentPoint();
    // When writing an entity whose alignment point was never set, the insertion point is written
    // in its place, so both stored points are equal.
    if constexpr (!F::kReading)
      if (!t.testAlignmentPointSet()) al = pos;
    double elev = pos.z;
    OdGePoint2d ins(pos.x, pos.y), alxy(al.x, al.y);
    f.BD(elev);
    f.P2RD(ins);
    f.P2RD(alxy);
    if constexpr (F::kReading) {
      // On reading, both points take the one stored elevation as their z.
      t.changePosition(OdGePoint3d(ins.x, ins.y, elev));
      t.changeAlignmentPoint(OdGePoint3d(alxy.x, alxy.y, elev));
    }
    f.V3BD(DWG_P(t, Normal));
    f.BD(DWG_P(t, Thickness));
    f.BD(DWG_P(t, Oblique));
    f.BD(DWG_P(t, Rotation));
    f.BD(DWG_P(t, Height));
    f.BD(DWG_P(t, WidthFactor));
    f.T(DWG_P(t, TextString));
    f.BS(DWG_P(t, TextGenerationFlags));
    f.BS(DWG_P(t, HorizontalMode));
    f.BS(DWG_P(t, VerticalMode));
    // The R13/R14 record always carries an alignment point, so a read entity is marked as having
    // one.
    if constexpr (F::kReading) t.changeAlignmentPointSet(true);
  } else {
    // From R2000 a flag byte leaves out the fields at their defaults.
    OdGePoint3d pos = t.queryPosition();
    // Each set bit means that field is at its default and absent from the stream. Example: z 0, no
    // alignment point and rotation 0, with all else non-default, gives 0x01|0x02|0x08 = 0x0B.
    int flags = 0;
    if constexpr (!F::kReading) {
      if (pos.z == 0.0) flags |= 0x01;
      if (!t.testAlignmentPointSet()) flags |= 0x02;
      if (t.queryOblique() == 0.0) flags |= 0x04;
      if (t.queryRotation() == 0.0) flags |= 0x08;
      if (t.queryWidthFactor() == 1.0) flags |= 0x10;
      if (t.queryTextGenerationFlags() == 0) flags |= 0x20;
      if (t.queryHorizontalMode() == 0) flags |= 0x40;
      if (t.queryVerticalMode() == 0) flags |= 0x80;
    }
    f.RC(flags);
    // elev stays 0 when bit 0x01 says no elevation is stored, and that 0 becomes the z of the
    // points read.
    double elev = 0.0;
    if (!(flags & 0x01)) {
      elev = pos.z;
      f.RD(elev);
    }
    OdGePoint2d ins(pos.x, pos.y);
    f.P2RD(ins);
    if constexpr (F::kReading) t.changePosition(OdGePoint3d(ins.x, ins.y, elev));
    if (!(flags & 0x02)) {
      OdGePoint3d al = t.queryAlignmentPoint();
      OdGePoint2d alxy(al.x, al.y);
      // The alignment point is filed with ins as its reference value, so ins must be filed first.
      f.P2DD(alxy, ins);
      if constexpr (F::kReading) {
        t.changeAlignmentPoint(OdGePoint3d(alxy.x, alxy.y, elev));
        // Only an alignment point present in the stream marks it as set. Otherwise the entity
        // keeps its flag.
        t.changeAlignmentPointSet(true);
      }
    }
    // From R2000 the normal and thickness use the compact extrusion and thickness encodings
    // instead of full doubles.
    f.BE(DWG_P(t, Normal));
    f.BT(DWG_P(t, Thickness));
    if (!(flags & 0x04)) f.RD(DWG_P(t, Oblique));
    if (!(flags & 0x08)) f.RD(DWG_P(t, Rotation));
    f.RD(DWG_P(t, Height));
    if (!(flags & 0x10)) f.RD(DWG_P(t, WidthFactor));
    f.T(DWG_P(t, TextString));
    if (!(flags & 0x20)) f.BS(DWG_P(t, TextGenerationFlags));
    if (!(flags & 0x40)) f.BS(DWG_P(t, HorizontalMode));
    if (!(flags & 0x80)) f.BS(DWG_P(t, VerticalMode));
  }
  // The style handle comes last in every version.
  f.H(DWG_P(t, TextStyleId), kHardPtr);
}

template <class F>
void layout(F& f, OdDbText& t) {
  layoutTextBody(f, t);
}

// Attributes and their definitions: the text, then the attribute part.
template <class F>
void layoutAttributeBody(F& f, OdDbAttributeBase& a, OdDbAttributeDefinition* def) {
  layoutTextBody(f, a);
  // The version byte is stored from R2010 and is not kept. Writing files 0, and the same variable
  // is filed again before an ATTDEF's prompt.
  int version = 0;
  if (f.v2010()) f.RC(version);
  // 1 is a single-line attribute, 2 a multiline one. Before R2018 the type is not in the stream
  // and stays what the entity reports.
  int attType = a.isMTextAttribute() ? 2 : 1;
  if (f.v2018()) f.RC(attType);
  if (attType > 1) {
    // A multiline attribute: an MTEXT embedded from its entity mode on.
    OdSmartPtr<OdDbMText> m = F::kReading ? OdDbMText::createObject() : a.queryMTextAttribute();
    layoutMTextBody(f, *m, true);
    // annSize counts bytes that are skipped on reading. Writing files 0, so the app handle and
    // flags after it are never written.
    int annSize = 0;
    f.BS(annSize);
    if (annSize > 0) {
      if constexpr (F::kReading) {
        f.data().skipBytes(annSize);
      }
      std::uint64_t app = 0;
      f.Hv(app, kHardPtr);
      int annFlags = 0;
      f.BS(annFlags);
    }
    if constexpr (F::kReading) a.changeMTextAttribute(m);
  }
  f.T(DWG_P(a, Tag));
  f.BS(DWG_P(a, FieldLength));
  f.RC(DWG_P(a, AttributeFlags));
  if (f.v2007()) f.B(DWG_PB(a, LockPositionInBlock));
  // def is non-null only for an attribute definition (see the two overloads below), which adds the
  // version byte again and the prompt.
  if (def) {
    if (f.v2010()) f.RC(version);
    f.T(DWG_P(*def, Prompt));
  }
}
template <class F> void layout(F& f, OdDbAttribute& a) { layoutAttributeBody(f, a, nullptr); }
template <class F> void layout(F& f, OdDbAttributeDefinition& a) { layoutAttributeBody(f, a, &a); }

// The MTEXT data, also embedded in multiline attributes (without the style handle).
template <class F>
void layoutMTextBody(F& f, OdDbMText& m, bool embedded) {
  // Inside an attribute the MTEXT begins with a two-bit entity mode, which is filed from a local
  // and not kept.
  if (embedded) {
    int entmode = 0;
    f.BB(entmode);
  }
  f.P3BD(DWG_P(m, Location));
  f.V3BD(DWG_P(m, Normal));
  f.V3BD(DWG_P(m, Direction));
  // The direction is always stored, so a read MTEXT is marked as having one.
  if constexpr (F::kReading) m.changeDirectionSet(true);
  f.BD(DWG_P(m, Width));
  if (f.v2007()) f.BD(DWG_P(m, RectHeight));
  f.BD(DWG_P(m, TextHeight));
  f.BS(DWG_P(m, Attachment));
  f.BS(DWG_P(m, FlowDirection));
  f.BD(DWG_P(m, ActualHeight));
  f.BD(DWG_P(m, ActualWidth));
  f.T(DWG_P(m, Contents));
  // An embedded MTEXT has no style handle of its own.
  if (!embedded) f.H(DWG_P(m, TextStyleId), kHardPtr);
  if (f.v2000()) {
    f.BS(DWG_P(m, LineSpacingStyle));
    f.BD(DWG_P(m, LineSpacingFactor));
    bool unknown = false;
    f.B(unknown);
  }
  if (f.v2004()) {
    int bg = m.queryBackgroundFlags();
    f.BL(bg);
    if constexpr (F::kReading) m.changeBackgroundFlags(bg);
    // Bit 1, or from R2018 bit 0x10, means a background fill follows: its scale, colour and
    // transparency.
    if ((bg & 1) || (f.v2018() && (bg & 0x10))) {
      f.BD(DWG_P(m, BackgroundScaleFactor));
      f.CMC(DWG_P(m, BackgroundFillColor));
      f.BL(DWG_P(m, BackgroundTransparency));
    }
  }
  if (f.v2018()) {
    // From R2018 a non-annotative MTEXT repeats its frame from local copies. Of all this, only the
    // column data goes back into the entity.
    bool notAnnotative = true;
    f.B(notAnnotative);
    if (notAnnotative) {
      int version = 0, attachment = m.queryAttachment();
      bool defaultFlag = false;
      std::uint64_t app = 0;
      OdGeVector3d xdir = m.queryDirection();
      OdGePoint3d ins = m.queryLocation();
      double rw = m.queryWidth(), rh = m.queryRectHeight(), ew = m.queryActualWidth(), eh = m.queryActualHeight();
      f.BS(version);
      f.B(defaultFlag);
      f.Hv(app, kHardPtr);
      f.BL(attachment);
      f.V3BD(xdir);
      f.P3BD(ins);
      f.BD(rw);
      f.BD(rh);
      f.BD(ew);
      f.BD(eh);
      // 0 means no columns, and nothing more follows.
      int colType = m.queryColumnType();
      f.BS(colType);
      if constexpr (F::kReading) m.changeColumnType(colType);
      if (colType) {
        int nHeights = static_cast<int>(m.queryColumnHeights().size());
        // On reading, nHeights takes the filed count that later sizes the height list.
        f.countBL(nHeights, 2);
        f.BD(DWG_P(m, ColumnWidth));
        f.BD(DWG_P(m, ColumnGutter));
        // Only manual-height columns (type 2) without auto height store one height per column.
        // Example: type 2 with three heights files false, then three doubles.
        bool autoHeight = m.queryColumnHeights().empty(), flowReversed = false;
        f.B(autoHeight);
        f.B(flowReversed);
        if (!autoHeight && colType == 2) {
          std::vector<double> hs = m.queryColumnHeights();
          // On reading, the vector is resized to the filed count of zeros, which the loop then
          // fills.
          hs.resize(nHeights);
          for (auto& h : hs) f.BD(h);
          if constexpr (F::kReading) m.changeColumnHeights(std::move(hs));
        }
      }
    }
  }
}

template <class F> void layout(F& f, OdDbMText& m) { layoutMTextBody(f, m, false); }

template <class F>
void layout(F& f, OdDbFcf& t) {
  // R13/R14 store a number, a height and a gap that are filed from locals and not kept.
  if (f.r13_14()) {
    int unknown = 0;
    double height = 0, gap = 0;
    f.BS(unknown);
    f.BD(height);
    f.BD(gap);
  }
  f.P3BD(DWG_P(t, Location));
  f.V3BD(DWG_P(t, Direction));
  f.V3BD(DWG_P(t, Normal));
  f.T(DWG_P(t, Text));
  f.H(DWG_P(t, DimensionStyle), kHardPtr);
}

}  // namespace zdwg
