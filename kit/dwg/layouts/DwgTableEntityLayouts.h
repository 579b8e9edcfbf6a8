#pragma once
// Stored layout of a table entity (ACAD_TABLE) up to 2007: its block-reference part,
// the grid, every cell and the table's overrides. From 2010 on the grid lives in a
// table content this layout does not decode (the entity keeps its block reference).
// Files of R14 and 2000 saved by later programs hold tables too, in the same layout;
// colours are in the 2004 form in every version (CMCfull).
#include "DwgFiler.h"
#include "OdDbEntity.h"
#include "layouts/DwgInsertLayouts.h"

namespace zdwg {

// A string value: its size in bytes, then UTF-16 with a terminating zero, in the data.
template <class F>
void layoutValueString(F& f, OdString& s) {
  std::vector<std::uint8_t> b;
  if constexpr (!F::kReading) {
    for (char16_t c : s.view()) {
      b.push_back(static_cast<std::uint8_t>(c));
      b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    b.push_back(0);
    b.push_back(0);
  }
  int n = static_cast<int>(b.size());
  f.countBL(n, 8);
  f.bytes(b, static_cast<std::size_t>(n));
  if constexpr (F::kReading) {
    std::u16string u;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
      char16_t c = static_cast<char16_t>(b[i] | (b[i + 1] << 8));
      if (!c) break;
      u.push_back(c);
    }
    s = OdString(u);
  }
}

// A text cell keeps its text as its value from 2007 on; a cell read without one (from an
// older file) gets it here, as real files store it.
inline OdDbTableValue dwgCellValue(const OdDbTableCell& c) {
  OdDbTableValue v = c.value;
  if (c.type != OdDbTableCell::kText || !(v == OdDbTableValue())) return v;
  if (c.text.isEmpty()) {
    v.flags = 7;
  } else {
    v.flags = 6;
    v.dataType = OdDbTableValue::kString;
    v.stringValue = v.text = c.text;
  }
  return v;
}

// A cell's value: present from 2007 on.
template <class F>
void layout(F& f, OdDbTableValue& v) {
  using V = OdDbTableValue;
  f.BL(v.flags);
  f.BL(v.dataType);
  if (!(v.flags & 1)) {
    switch (v.dataType) {
      case V::kUnknown:
      case V::kLong: f.BL(v.longValue); break;
      case V::kDouble: f.BD(v.doubleValue); break;
      case V::kString: layoutValueString(f, v.stringValue); break;
      case V::kDate:
      case V::kPoint:
      case V::kPoint3d:
      case V::kGeneral: {
        int n = static_cast<int>(v.bytes.size());
        f.countBL(n, 8);
        f.bytes(v.bytes, static_cast<std::size_t>(n));
        break;
      }
      default: dwgFail("a table value of a type not decoded");
    }
  }
  f.BL(v.unitType);
  f.T(v.format);
  f.T(v.text);
}

// The data-stream part of a cell (its handles come after the whole grid).
template <class F>
void layoutCellData(F& f, OdDbTableCell& c) {
  using C = OdDbTableCell;
  f.BS(c.type);
  f.RC(c.edgeFlags);
  f.B(c.merged);
  f.B(c.autoFit);
  f.BL(c.mergedWidth);
  f.BL(c.mergedHeight);
  f.BD(c.rotation);
  if (c.type == C::kText) {
    if (!f.v2007()) f.T(c.text);  // later versions keep it as the value
  } else if (c.type == C::kBlock) {
    f.BD(c.blockScale);
    bool hasAttributes = !c.attributes.empty();
    f.B(hasAttributes);
    if (hasAttributes) {
      int n = static_cast<int>(c.attributes.size());
      f.countBS(n, 3);
      c.attributes.resize(static_cast<std::size_t>(n));
      for (auto& a : c.attributes) {
        f.BS(a.index);
        f.T(a.text);
      }
    }
  } else {
    dwgFail("a table cell of an unknown type");
  }
  f.B(c.hasOverrides);
  if (c.hasOverrides) {
    f.BL(c.overrideFlags);
    f.RC(c.virtualEdges);
    const int o = c.overrideFlags;
    if (o & C::kAlignment) f.BS(c.alignment);  // a BS in real files (the format document says RS)
    if (o & C::kBackgroundNone) f.B(c.backgroundNone);
    if (o & C::kBackgroundColor) f.CMCfull(c.backgroundColor);
    if (o & C::kContentColor) f.CMCfull(c.contentColor);
    if (o & C::kTextHeight) f.BD(c.textHeight);
    for (int e = 0; e < 4; ++e) {
      if (o & (C::kEdgeColors << e)) f.CMCfull(c.edges[e].color);
      if (o & (C::kEdgeLineweights << e)) f.BS(c.edges[e].lineweight);
      if (o & (C::kEdgeVisibility << e)) f.BS(c.edges[e].visibility);
    }
  }
  if (f.v2007()) {
    if constexpr (!F::kReading) c.value = dwgCellValue(c);
    f.BL(c.valueFlags2007);
    layout(f, c.value);
    if constexpr (F::kReading)
      if (c.type == C::kText) c.text = c.value.shownText();
  }
}

// A cell's handles: its field or block, its attribute definitions, its text style.
template <class F>
void layoutCellHandles(F& f, OdDbTableCell& c) {
  f.H(c.contentId, kHardPtr);
  for (auto& a : c.attributes) f.H(a.attDefId, kSoftPtr);
  if (c.hasOverrides && (c.overrideFlags & OdDbTableCell::kTextStyle)) f.H(c.textStyleId, kHardPtr);
}

// The table's overrides (the data; the row text styles are handles).
template <class F>
void layout(F& f, OdDbTableOverrides& t) {
  bool has = t.flags != 0;
  f.B(has);
  if (has) {
    f.BL(t.flags);
    if (t.flags & 0x1) f.B(t.titleSuppressed);
    if (t.flags & 0x4) f.BS(t.flowDirection);
    if (t.flags & 0x8) f.BD(t.horizontalMargin);
    if (t.flags & 0x10) f.BD(t.verticalMargin);
    for (int r = 0; r < 3; ++r)
      if (t.flags & (0x20 << r)) f.CMCfull(t.textColor[r]);
    for (int r = 0; r < 3; ++r)
      if (t.flags & (0x100 << r)) {
        bool none = t.fillNone[r];
        f.B(none);
        t.fillNone[r] = none;
      }
    for (int r = 0; r < 3; ++r)
      if (t.flags & (0x800 << r)) f.CMCfull(t.fillColor[r]);
    for (int r = 0; r < 3; ++r)
      if (t.flags & (0x4000 << r)) f.BS(t.alignment[r]);
    for (int r = 0; r < 3; ++r)
      if (t.flags & (0x100000 << r)) f.BD(t.rowHeight[r]);
  }
  bool hasColors = t.borderColorFlags != 0;
  f.B(hasColors);
  if (hasColors) {
    f.BL(t.borderColorFlags);
    for (int b = 0; b < 18; ++b)
      if (t.borderColorFlags & (1 << b)) f.CMCfull(t.borderColor[b]);
  }
  bool hasLineweights = t.borderLineweightFlags != 0;
  f.B(hasLineweights);
  if (hasLineweights) {
    f.BL(t.borderLineweightFlags);
    for (int b = 0; b < 18; ++b)
      if (t.borderLineweightFlags & (1 << b)) f.BS(t.borderLineweight[b]);
  }
  bool hasVisibility = t.borderVisibilityFlags != 0;
  f.B(hasVisibility);
  if (hasVisibility) {
    f.BL(t.borderVisibilityFlags);
    for (int b = 0; b < 18; ++b)
      if (t.borderVisibilityFlags & (1 << b)) f.BS(t.borderVisibility[b]);
  }
}

// The whole entity. With cells false only the block-reference part and the grid's
// sizes are read (the rest of the data is then left unread); writing always writes the
// cells.
template <class F>
void layout(F& f, OdDbTable& t, bool cells) {
  bool hasAtts = false;
  int owned = 0;
  layoutInsertHead(f, t, hasAtts, owned);
  int rows = t.queryNumRows(), cols = t.queryNumColumns();
  std::vector<OdDbTableCell> grid;
  OdDbTableOverrides overrides;
  if constexpr (!F::kReading) grid = t.queryCells(), overrides = t.queryOverrides();
  if (!f.v2010()) {
    f.BS(DWG_P(t, TableFlags));
    f.V3BD(DWG_P(t, HorizontalDirection));
    f.countBL(cols, 2);
    f.countBL(rows, 2);
    std::vector<double> widths = t.queryColumnWidths(), heights = t.queryRowHeights();
    widths.resize(static_cast<std::size_t>(cols));
    heights.resize(static_cast<std::size_t>(rows));
    for (auto& w : widths) f.BD(w);
    for (auto& h : heights) f.BD(h);
    if constexpr (F::kReading) {
      t.changeNumColumns(cols);
      t.changeNumRows(rows);
      t.changeColumnWidths(std::move(widths));
      t.changeRowHeights(std::move(heights));
    }
    if (cells) {
      // Each cell takes at least 17 bits.
      const std::int64_t n = static_cast<std::int64_t>(rows) * cols;
      int count = 0;
      if constexpr (F::kReading) f.count(count, n, f.data(), 17);
      grid.resize(static_cast<std::size_t>(n));
      for (auto& c : grid) layoutCellData(f, c);
      layout(f, overrides);
    }
  }
  f.H(DWG_P(t, BlockTableRecord), kHardPtr);
  if (!cells || f.v2010()) return;
  if (hasAtts) {
    DwgOwned atts;
    layoutOwnedHandles(f, atts, owned);
  }
  f.H(DWG_P(t, TableStyleId), kHardPtr);
  f.checkHandles(grid.size());
  for (auto& c : grid) layoutCellHandles(f, c);
  for (int r = 0; r < 3; ++r)
    if (overrides.flags & (0x20000 << r)) f.H(overrides.textStyleId[r], kHardPtr);
  if constexpr (F::kReading) {
    t.changeCells(std::move(grid));
    t.changeOverrides(std::move(overrides));
    t.changeCellsKnown(true);
  }
}

}  // namespace zdwg
