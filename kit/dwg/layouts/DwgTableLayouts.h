#pragma once
// Stored layouts of the symbol table records: the common name part, LAYER, STYLE,
// LTYPE, APPID, UCS.
#include "DwgFiler.h"
#include "OdDbSymbolTable.h"

namespace zdwg {

// Name, "referenced" (DXF 70 bit 64), the xref index (up to R2004) and "dependent on an
// xref" (bit 16).
template <class F>
void layoutRecordName(F& f, OdDbSymbolTableRecord& r, OdString name) {
  f.T(name);
  int flags = r.queryFlags();
  // Real files set "referenced" on every record, and it is written so whatever was read:
  // DXF files leave it out of block records, and the independent reader misreads block
  // records of 2007 and later without it.
  bool referenced = true, dependent = (flags & 16) != 0;
  int xrefIndex = 0;
  f.B(referenced);
  if (!f.v2007()) f.BS(xrefIndex);
  f.B(dependent);
  if constexpr (F::kReading) {
    r.changeName(name);
    r.changeFlags((referenced ? 64 : 0) | (dependent ? 16 : 0));
  }
}

template <class F>
void layoutRecordName(F& f, OdDbSymbolTableRecord& r) {
  layoutRecordName(f, r, r.queryName());
}

template <class F>
void layout(F& f, OdDbLayerTableRecord& l) {
  layoutRecordName(f, l);
  bool off = l.testOff();
  if (f.r13_14()) {
    f.B(DWG_PB(l, Frozen));
    f.B(off);  // set when the layer is off
    f.B(DWG_PB(l, VPDFLT));
    f.B(DWG_PB(l, Locked));
  } else {
    int v = (l.testFrozen() ? 1 : 0) | (off ? 2 : 0) | (l.testVPDFLT() ? 4 : 0) | (l.testLocked() ? 8 : 0) |
            (l.testPlottable() ? 16 : 0) | (dwgLineweightIndex(l.queryLineweight()) << 5);
    f.BS(v);
    if constexpr (F::kReading) {
      l.changeFrozen(v & 1);
      off = (v & 2) != 0;
      l.changeVPDFLT((v & 4) != 0);
      l.changeLocked((v & 8) != 0);
      l.changePlottable((v & 16) != 0);
      l.changeLineweight(dwgLineweight((v & 0x3E0) >> 5));
    }
  }
  // An off layer also stores its colour index negated.
  DwgColor c = dwgColorOut(l.queryColor());
  if constexpr (!F::kReading)
    if (off && !c.hasRgb && c.index > 0) c.index = static_cast<std::int16_t>(-c.index);
  f.CMCraw(c);
  if constexpr (F::kReading) {
    if (c.index < 0) {
      off = true;
      c.index = static_cast<std::int16_t>(-c.index);
    }
    l.changeOff(off);
    l.changeColor(dwgColor(c));
  }
  std::uint64_t xref = 0;
  f.Hv(xref, kHardPtr);
  if (f.v2000()) f.H(DWG_P(l, PlotStyleNameId), kHardPtr);
  if (f.v2007()) f.H(DWG_P(l, MaterialId), kHardPtr);
  f.H(DWG_P(l, LinetypeId), kHardPtr);
}

template <class F>
void layout(F& f, OdDbTextStyleTableRecord& s) {
  layoutRecordName(f, s);
  f.B(DWG_PB(s, Vertical));
  f.B(DWG_PB(s, ShapeFile));
  f.BD(DWG_P(s, TextSize));
  f.BD(DWG_P(s, XScale));
  f.BD(DWG_P(s, ObliquingAngle));
  f.RC(DWG_P(s, TextGenerationFlags));
  f.BD(DWG_P(s, PriorSize));
  f.T(DWG_P(s, FontFileName));
  f.T(DWG_P(s, BigFontFileName));
  std::uint64_t xref = 0;
  f.Htail(xref, kHardPtr);
}

template <class F>
void layout(F& f, OdDbRegAppTableRecord& a) {
  layoutRecordName(f, a);
  int unknown = 0;
  f.RC(unknown);
  std::uint64_t xref = 0;
  f.Htail(xref, kHardPtr);
}

// Linetype: the dashes, then a text area (256 bytes before R2007, 512 from R2007 when
// a dash has text) where each text dash finds its string at the offset its shape
// number field holds.
template <class F>
void layout(F& f, OdDbLinetypeTableRecord& l, OdCodePageId cp) {
  layoutRecordName(f, l);
  f.T(DWG_P(l, Comments));
  f.BD(DWG_P(l, PatternLength));
  f.RC(DWG_P(l, Alignment));
  std::vector<OdDbLinetypeDash> dashes = l.queryDashes();
  int n = static_cast<int>(dashes.size());
  f.RC(n);
  dashes.resize(n);
  bool anyText = false;
  std::vector<std::uint8_t> area;
  std::vector<int> codes(n);
  if constexpr (!F::kReading) {
    // Lay the texts out in the area: UTF-16 from R2007, the code page before.
    std::size_t areaSize = f.v2007() ? 512 : 256;
    area.assign(areaSize, 0);
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) {
      codes[i] = dashes[i].shapeNumber;
      if (!(dashes[i].complexType & 2)) continue;
      anyText = true;
      codes[i] = static_cast<int>(at);
      if (f.v2007()) {
        for (char16_t c : dashes[i].text.view()) {
          if (at + 2 >= areaSize - 2) break;
          area[at++] = static_cast<std::uint8_t>(c);
          area[at++] = static_cast<std::uint8_t>(c >> 8);
        }
        at += 2;
      } else {
        for (char c : dwgEncodeText(dashes[i].text, cp)) {
          if (at + 1 >= areaSize - 1) break;
          area[at++] = static_cast<std::uint8_t>(c);
        }
        at += 1;
      }
      if (at >= areaSize) at = areaSize - 1;
    }
  }
  for (int i = 0; i < n; ++i) {
    auto& x = dashes[i];
    f.BD(x.length);
    f.BS(codes[i]);
    OdGePoint2d off(x.offset.x, x.offset.y);
    f.RD(off.x);
    f.RD(off.y);
    x.offset = OdGeVector2d(off.x, off.y);
    f.BD(x.scale);
    f.BD(x.rotation);
    f.BS(x.complexType);
    if (x.complexType & 2) anyText = true;
    if ((x.complexType & 4) && F::kReading) x.shapeNumber = codes[i];
  }
  if (!f.v2007()) {
    area.resize(256);
    f.bytes(area, 256);
  } else if (anyText) {
    area.resize(512);
    f.bytes(area, 512);
  } else {
    area.clear();
  }
  if constexpr (F::kReading) {
    for (int i = 0; i < n; ++i) {
      if (!(dashes[i].complexType & 2) || area.empty()) continue;
      std::size_t at = static_cast<std::size_t>(codes[i]);
      if (f.v2007()) {
        std::u16string s;
        for (std::size_t k = at; k + 1 < area.size(); k += 2) {
          char16_t c = static_cast<char16_t>(area[k] | (area[k + 1] << 8));
          if (!c) break;
          s.push_back(c);
        }
        dashes[i].text = OdString(s);
      } else {
        std::string s;
        for (std::size_t k = at; k < area.size() && area[k]; ++k) s.push_back(static_cast<char>(area[k]));
        dashes[i].text = odDecodeCodePage(s, cp);
      }
    }
  }
  std::uint64_t xref = 0;
  f.Hv(xref, kHardPtr);
  for (auto& x : dashes) f.H(x.styleId, kHardPtr);
  if constexpr (F::kReading) l.changeDashes(std::move(dashes));
}

template <class F>
void layout(F& f, OdDbUCSTableRecord& u) {
  layoutRecordName(f, u);
  f.P3BD(DWG_P(u, Origin));
  f.V3BD(DWG_P(u, XAxis));
  f.V3BD(DWG_P(u, YAxis));
  if (f.v2000()) {
    f.BD(DWG_P(u, Elevation));
    f.BS(DWG_P(u, OrthoType));
    OdDbUcsOrthoOrigins origins = u.queryOrthoOrigins();
    int n = static_cast<int>(origins.size());
    f.countBS(n, 8);
    origins.resize(n);
    for (auto& [type, p] : origins) {
      f.BS(type);
      f.P3BD(p);
    }
    if constexpr (F::kReading) u.changeOrthoOrigins(std::move(origins));
  }
  std::uint64_t none = 0;
  f.Hv(none, kHardPtr);  // xref block
  if (f.v2000()) {
    f.H(DWG_P(u, BaseUcsId), kHardPtr);
    f.Hv(none, kHardPtr);  // named UCS
  }
}

}  // namespace zdwg
