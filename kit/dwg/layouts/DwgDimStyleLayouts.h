/*
 * Reads or writes a dimension style record with one template for both directions: layout stores
 * the name, walks the dimension variables in each release's fixed order, then the handles.
 * DwgDimVars ties each DXF code to one stored field. Writing sends the record's value or a
 * default, and reading replaces the variable with what the file held. Calls run in stored order,
 * so moving one shifts every field after it.
 */
#pragma once
// Stored layout of DIMSTYLE records: the dimension variables by their DXF codes, in the
// order each release stores them.
#include <cmath>

#include "DwgFiler.h"
#include "layouts/DwgTableLayouts.h"

namespace zdwg {

// Values of variables a record does not hold, as a drawing made without a template has them.
inline double dwgDimDefaultDouble(int code) {
  // Writing falls back to these when the record lacks a variable; reading starts from them and
  // then replaces the value with the stored one.
  switch (code) {
    case 40: case 144: case 146: case 49: return 1.0;
    case 41: case 44: case 140: return 0.18;
    case 42: return 0.0625;
    case 43: return 0.38;
    case 141: case 147: return 0.09;
    case 143: return 25.4;
    case 50: return M_PI / 4;
    default: return 0.0;
  }
}
// Integer counterpart used by B, BS and RC; codes not listed fall to 0.
inline int dwgDimDefaultInt(int code) {
  switch (code) {
    case 73: case 74: case 283: return 1;
    case 171: case 273: case 274: case 270: case 277: return 2;
    case 271: case 272: return 4;
    case 278: return '.';
    case 287: case 289: return 3;
    case 371: case 372: return -2;
    default: return 0;
  }
}

template <class F>
class DwgDimVars {
 public:
  DwgDimVars(F& f, OdDbDimStyleTableRecord& s) : m_f(f), m_s(s) {}
  // Each accessor moves one variable by its DXF code with the filer call of the same name, so the
  // stored width follows the method chosen.
  void B(int code) { intVar(code, [&](int& v) { m_f.B(v); }); }
  void BS(int code) { intVar(code, [&](int& v) { m_f.BS(v); }); }
  void RC(int code) { intVar(code, [&](int& v) { m_f.RC(v); }); }
  void BD(int code) {
    double v = m_s.queryDouble(code, dwgDimDefaultDouble(code));
    m_f.BD(v);
    if constexpr (F::kReading) m_s.changeVariable(OdResBuf::makeDouble(code, v));
  }
  // A string has no default: writing sends the record's string, and reading starts from an empty
  // one.
  void TV(int code) {
    OdString v;
    if constexpr (!F::kReading) v = m_s.queryVariable(code).getString();
    m_f.T(v);
    if constexpr (F::kReading) m_s.changeVariable(OdResBuf::makeString(code, v));
  }
  // A colour, kept as its index or, a true colour, as 0x01RRGGBB.
  void CLR(int code) {
    const int kept = m_s.queryInt(code, 0);
    // Kept values at or above 0x01000000 are true colours, e.g. 0x01FF8000 gives RGB 255,128,0;
    // lower values are colour indices.
    OdCmColor c = kept >= kTrueColor ? OdCmColor::fromRgb((kept >> 16) & 0xFF, (kept >> 8) & 0xFF, kept & 0xFF)
                                     : OdCmColor::fromIndex(kept);
    m_f.CMC(c);
    // On reading, a by-colour result is packed back as 0x01000000 plus its 24-bit RGB, and any
    // other as its index.
    if constexpr (F::kReading)
      m_s.changeVariable(OdResBuf::makeInt(
          code, c.isByColor() ? kTrueColor | static_cast<int>(c.queryTrueColorValue() & 0xFFFFFF) : c.queryColorIndex()));
  }
  void H(int code) {
    OdDbObjectId id = m_s.queryId(code);
    m_f.H(id, kHardPtr);
    if constexpr (F::kReading) m_s.changeVariable(OdResBuf::makeObjectId(code, id));
  }

 private:
  static constexpr int kTrueColor = 0x01000000;
  template <class Io>
  void intVar(int code, Io io) {
    int v = m_s.queryInt(code, dwgDimDefaultInt(code));
    io(v);
    if constexpr (F::kReading) m_s.changeVariable(OdResBuf::makeInt(code, v));
  }
  F& m_f;
  OdDbDimStyleTableRecord& m_s;
};

template <class F>
void layout(F& f, OdDbDimStyleTableRecord& s) {
  layoutRecordName(f, s);
  DwgDimVars<F> v(f, s);
  // R13 and R14 use their own order and widths, e.g. code 171 is a byte there and a bitshort from
  // R2000 on.
  if (f.r13_14()) {
    for (int c : {71, 72, 73, 74, 75, 76, 170, 172, 173, 174, 175}) v.B(c);
    v.RC(171); v.RC(78); v.B(281); v.B(282); v.RC(283); v.RC(280); v.RC(287); v.B(288);
    v.RC(284); v.RC(285); v.RC(286); v.RC(77);
    for (int c : {270, 275, 271, 272, 273, 274}) v.BS(c);
    for (int c : {40, 41, 42, 43, 44, 45, 46, 47, 48, 140, 141, 142, 143, 144, 145, 146, 147}) v.BD(c);
    for (int c : {3, 4, 5, 6, 7}) v.TV(c);
    for (int c : {176, 177, 178}) v.BS(c);
  } else {
    v.TV(3); v.TV(4);
    for (int c : {40, 41, 42, 43, 44, 45, 46, 47, 48}) v.BD(c);
    if (f.v2007()) {
      v.BD(49); v.BD(50); v.BS(69); v.CLR(70);
    }
    for (int c : {71, 72, 73, 74, 75, 76}) v.B(c);
    v.BS(77); v.BS(78); v.BS(79);
    if (f.v2007()) v.BS(90);
    for (int c : {140, 141, 142, 143, 144, 145, 146, 147, 148}) v.BD(c);
    v.B(170); v.BS(171);
    for (int c : {172, 173, 174, 175}) v.B(c);
    v.CLR(176); v.CLR(177); v.CLR(178);
    for (int c : {179, 271, 272, 273, 274, 275, 276, 277, 278, 279, 280}) v.BS(c);
    v.B(281); v.B(282);
    for (int c : {283, 284, 285, 286}) v.BS(c);
    v.B(288); v.BS(287);
    if (f.v2007()) v.B(290);
    if (f.v2010()) {
      v.B(295);
      // These four 2010 values go through the filer only: writing sends 100 and empty strings, and
      // reading keeps nothing in the record.
      double altMzf = 100, mzf = 100;
      OdString altMzs, mzs;
      f.BD(altMzf);
      f.T(altMzs);
      f.BD(mzf);
      f.T(mzs);
    }
    v.BS(371); v.BS(372);
  }
  // A flag and an xref handle with no record property: they are written as false and 0 and dropped
  // on reading.
  bool unknown = false;
  f.B(unknown);
  std::uint64_t xref = 0;
  f.Hv(xref, kHardPtr);
  v.H(340);
  if (f.v2000()) {
    for (int c : {341, 342, 343, 344}) v.H(c);
  }
  if (f.v2007()) {
    for (int c : {345, 346, 347}) v.H(c);
  }
}

}  // namespace zdwg
