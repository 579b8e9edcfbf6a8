#pragma once
// Stored layout of a table entity (ACAD_TABLE) from 2010 on: its block-reference part,
// then the table content (columns, rows, cells with their contents, cell styles and
// merged ranges) and the break settings. The database keeps what the older layout holds
// (DwgTableEntityLayouts.h): texts and values, blocks, spans, row heights, column widths
// and the overrides that have a counterpart there; the rest is read and dropped, and
// written as "no data".
#include "DwgFiler.h"
#include "OdDbEntity.h"
#include "layouts/DwgInsertLayouts.h"
#include "layouts/DwgTableEntityLayouts.h"

namespace zdwg {

// Key and value pairs a column, row or cell may carry (not kept).
template <class F>
void layoutCustomData(F& f) {
  int flags = 0, n = 0;
  f.BL(flags);
  f.countBL(n, 8);
  for (int i = 0; i < n; ++i) {
    OdString name;
    OdDbTableValue v;
    f.T(name);
    layout(f, v);
  }
}

// How a content is drawn: its overrides (bits: 0x10 alignment, 0x20 colour, 0x40 text
// style, 0x80 text height, 0x200 background colour of a cell style).
struct DwgContentFormat {
  int overrides = 0, propertyFlags = 0, valueType = 0, unitType = 0;
  OdString format;
  double rotation = 0.0, blockScale = 1.0;
  int alignment = 1;
  OdCmColor color;
  OdDbObjectId textStyle;
  double textHeight = 0.0;
};

template <class F>
void layout(F& f, DwgContentFormat& c) {
  f.BL(c.overrides);
  f.BL(c.propertyFlags);
  f.BL(c.valueType);
  f.BL(c.unitType);
  f.T(c.format);
  f.BD(c.rotation);
  f.BD(c.blockScale);
  f.BL(c.alignment);
  f.CMC(c.color);
  f.H(c.textStyle, kHardPtr);
  f.BD(c.textHeight);
}

// A cell style (of a cell, row, column or the table): present or "no data".
struct DwgCellStyle {
  struct Border {
    int edge = 0, overrides = 0, type = 1, lineweight = 0, invisible = 0;
    OdCmColor color;
    OdDbObjectId linetype;
    double spacing = 0.0;
  };
  int type = 1, data = 0, overrides = 0, merge = 0, contentLayout = 1, marginFlags = 0;
  OdCmColor background;
  DwgContentFormat content;
  double margins[6] = {};
  std::vector<Border> borders;
};

template <class F>
void layout(F& f, DwgCellStyle& s) {
  f.BL(s.type);
  f.BS(s.data);
  if (!s.data) return;
  f.BL(s.overrides);
  f.BL(s.merge);
  f.CMC(s.background);
  f.BL(s.contentLayout);
  layout(f, s.content);
  f.BS(s.marginFlags);
  if (s.marginFlags & 1)
    for (double& m : s.margins) f.BD(m);
  int n = static_cast<int>(s.borders.size());
  f.countBL(n, 2);
  s.borders.resize(static_cast<std::size_t>(n));
  for (auto& b : s.borders) {
    f.BL(b.edge);
    if (!b.edge) continue;
    f.BL(b.overrides);
    f.BL(b.type);
    f.CMC(b.color);
    f.BL(b.lineweight);
    f.H(b.linetype, kHardPtr);
    f.BL(b.invisible);
    f.BD(b.spacing);
  }
}

inline void dwgSetOverride(OdDbTableCell& c, int bit) {
  c.overrideFlags |= bit;
  c.hasOverrides = true;
}

// The text's overrides (0x20 colour, 0x40 text style, 0x80 height) and a block's scale
// (0x8), kept with the first content.
inline void dwgContentFormatToCell(const DwgContentFormat& f, OdDbTableCell& c) {
  if (f.overrides & 0x8) c.blockScale = f.blockScale;
  if (f.overrides & 0x20) dwgSetOverride(c, OdDbTableCell::kContentColor), c.contentColor = f.color;
  if (f.overrides & 0x40) dwgSetOverride(c, OdDbTableCell::kTextStyle), c.textStyleId = f.textStyle;
  if (f.overrides & 0x80) dwgSetOverride(c, OdDbTableCell::kTextHeight), c.textHeight = f.textHeight;
}
inline DwgContentFormat dwgContentFormatOf(const OdDbTableCell& c) {
  DwgContentFormat f;
  const int o = c.hasOverrides ? c.overrideFlags : 0;
  if (c.type == OdDbTableCell::kBlock && c.blockScale != 1.0) f.overrides |= 0x8, f.blockScale = c.blockScale;
  if (o & OdDbTableCell::kContentColor) f.overrides |= 0x20, f.color = c.contentColor;
  if (o & OdDbTableCell::kTextStyle) f.overrides |= 0x40, f.textStyle = c.textStyleId;
  if (o & OdDbTableCell::kTextHeight) f.overrides |= 0x80, f.textHeight = c.textHeight;
  return f;
}

// One content of a cell: a value, a field or a block, with its attributes.
template <class F>
void layoutCellContent(F& f, OdDbTableCell& c, bool first) {
  int type = c.type == OdDbTableCell::kBlock ? 4 : c.contentId.isNull() ? 1 : 2;
  OdDbTableValue value;
  if constexpr (!F::kReading) value = dwgCellValue(c);
  OdDbObjectId id = c.contentId;
  std::vector<OdDbTableCellAttribute> attributes = c.attributes;
  f.BL(type);
  if (type == 1) layout(f, value);
  else if (type == 2 || type == 4) f.H(id, kHardPtr);
  int n = static_cast<int>(attributes.size());
  f.countBL(n, 8);
  attributes.resize(static_cast<std::size_t>(n));
  for (auto& a : attributes) {
    f.H(a.attDefId, kSoftPtr);
    f.T(a.text);
    f.BL(a.index);
  }
  DwgContentFormat format;
  if constexpr (!F::kReading)
    if (first) format = dwgContentFormatOf(c);
  int hasFormat = format.overrides != 0;
  f.BS(hasFormat);
  if (hasFormat) layout(f, format);
  if constexpr (F::kReading) {
    if (!first) return;  // the database keeps one content a cell
    c.type = type == 4 ? OdDbTableCell::kBlock : OdDbTableCell::kText;
    if (type == 1) {
      c.value = value;
      c.text = value.shownText();
    }
    if (type != 1) c.contentId = id;
    c.attributes = std::move(attributes);
    if (hasFormat) dwgContentFormatToCell(format, c);
  }
}

// A cell style's overrides as the older layout keeps them: the alignment and the
// background colour (real files keep the text's overrides with the content).
inline void dwgCellStyleToCell(const DwgCellStyle& s, OdDbTableCell& c) {
  if (!s.data) return;
  if (s.overrides & 0x10) dwgSetOverride(c, OdDbTableCell::kAlignment), c.alignment = s.content.alignment;
  if (s.overrides & 0x200) dwgSetOverride(c, OdDbTableCell::kBackgroundColor), c.backgroundColor = s.background;
}
inline DwgCellStyle dwgCellStyleOf(const OdDbTableCell& c) {
  DwgCellStyle s;
  const int o = c.hasOverrides ? c.overrideFlags : 0;
  if (o & OdDbTableCell::kAlignment) s.overrides |= 0x10, s.content.alignment = c.alignment;
  if (o & OdDbTableCell::kBackgroundColor) s.overrides |= 0x200, s.background = c.backgroundColor;
  s.data = s.overrides != 0;
  return s;
}

template <class F>
void layoutContentCell(F& f, OdDbTableCell& c) {
  int state = 0, hasLink = 0;
  OdString tooltip;
  f.BL(state);
  f.T(tooltip);
  layoutCustomData(f);
  f.BL(hasLink);
  if (hasLink) {
    OdDbObjectId link;
    int rows = 0, cols = 0, unknown = 0;
    f.H(link, kHardPtr);
    f.BL(rows);
    f.BL(cols);
    f.BL(unknown);
  }
  // An empty cell without overrides of its text has no content.
  int contents = 1;
  if constexpr (!F::kReading)
    if (c.type == OdDbTableCell::kText && c.text.isEmpty() && c.contentId.isNull() && !dwgContentFormatOf(c).overrides)
      contents = 0;
  f.countBL(contents, 9);
  for (int i = 0; i < contents; ++i) layoutCellContent(f, c, i == 0);
  DwgCellStyle style;
  if constexpr (!F::kReading) style = dwgCellStyleOf(c);
  layout(f, style);
  if constexpr (F::kReading) dwgCellStyleToCell(style, c);
  int styleId = 0, geometry = 0;
  f.BL(styleId);
  f.BL(geometry);
  if (geometry) {
    int unknown = 0, geometryFlags = 0;
    double a = 0, b = 0;
    std::uint64_t none = 0;
    f.BL(unknown);
    f.BD(a);
    f.BD(b);
    f.BL(geometryFlags);
    f.Hv(none, kSoftPtr);
    if (geometryFlags) {
      OdGePoint3d p;
      double d = 0;
      f.P3BD(p);
      f.P3BD(p);
      for (int k = 0; k < 4; ++k) f.BD(d);
      f.BL(unknown);
    }
  }
}

// The table content: the grid with its cells, the merged ranges and the table style.
template <class F>
void layoutTableContent(F& f, OdDbTable& t, std::vector<OdDbTableCell>& grid) {
  OdString name, description;
  f.T(name);
  f.T(description);
  int cols = t.queryNumColumns();
  f.countBL(cols, 8);
  std::vector<double> widths = t.queryColumnWidths(), heights = t.queryRowHeights();
  widths.resize(static_cast<std::size_t>(cols));
  for (auto& w : widths) {
    OdString columnName;
    int styleId = 0;
    DwgCellStyle style;
    style.type = 3;
    f.T(columnName);
    layoutCustomData(f);
    layout(f, style);
    f.BL(styleId);
    f.BD(w);
  }
  int rows = t.queryNumRows();
  f.countBL(rows, 8);
  heights.resize(static_cast<std::size_t>(rows));
  if constexpr (F::kReading) grid.clear();
  else grid.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  for (int r = 0; r < rows; ++r) {
    int n = cols;
    f.countBL(n, 8);
    if (n != cols) dwgFail("a table row with another number of cells");
    for (int k = 0; k < n; ++k) {
      if constexpr (F::kReading) grid.emplace_back();
      layoutContentCell(f, grid[static_cast<std::size_t>(r) * cols + k]);
    }
    int styleId = 0;
    DwgCellStyle style;
    style.type = 2;
    layoutCustomData(f);
    layout(f, style);
    f.BL(styleId);
    f.BD(heights[static_cast<std::size_t>(r)]);
  }
  int fields = 0;
  f.countHandlesBL(fields);
  for (int i = 0; i < fields; ++i) {
    std::uint64_t h = 0;
    f.Hv(h, kHardOwner);
  }
  DwgCellStyle tableStyle;
  tableStyle.type = 4;
  layout(f, tableStyle);
  // Merged ranges: top, left, bottom, right.
  std::vector<std::array<int, 4>> merged;
  if constexpr (!F::kReading)
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < cols; ++k) {
        const OdDbTableCell& c = grid[static_cast<std::size_t>(r) * cols + k];
        if (c.mergedWidth > 1 || c.mergedHeight > 1) merged.push_back({r, k, r + c.mergedHeight - 1, k + c.mergedWidth - 1});
      }
  int n = static_cast<int>(merged.size());
  f.countBL(n, 8);
  merged.resize(static_cast<std::size_t>(n));
  for (auto& m : merged)
    for (int& v : m) f.BL(v);
  f.H(DWG_P(t, TableStyleId), kHardPtr);
  if constexpr (F::kReading) {
    for (const auto& m : merged) {
      if (m[0] < 0 || m[1] < 0 || m[2] < m[0] || m[3] < m[1] || m[2] >= rows || m[3] >= cols) dwgFail("a merged range off the table");
      for (int r = m[0]; r <= m[2]; ++r)
        for (int k = m[1]; k <= m[3]; ++k) grid[static_cast<std::size_t>(r) * cols + k].merged = !(r == m[0] && k == m[1]);
      OdDbTableCell& c = grid[static_cast<std::size_t>(m[0]) * cols + m[1]];
      c.mergedWidth = m[3] - m[1] + 1;
      c.mergedHeight = m[2] - m[0] + 1;
    }
    t.changeNumColumns(cols);
    t.changeNumRows(rows);
    t.changeColumnWidths(std::move(widths));
    t.changeRowHeights(std::move(heights));
  }
}

// The whole entity from 2010 on.
template <class F>
void layoutTable2010(F& f, OdDbTable& t) {
  bool hasAtts = false;
  int owned = 0;
  layoutInsertHead(f, t, hasAtts, owned);
  f.H(DWG_P(t, BlockTableRecord), kHardPtr);
  if (hasAtts) {
    DwgOwned atts;
    layoutOwnedHandles(f, atts, owned);
  }
  int unknownRC = 0, unknownBL = 0;
  std::uint64_t none = 0;
  bool unknownB = true;
  f.RC(unknownRC);
  f.Hv(none, kSoftPtr);
  f.BL(unknownBL);
  if (f.v2013()) f.BL(unknownBL);
  else f.B(unknownB);
  std::vector<OdDbTableCell> grid;
  if constexpr (!F::kReading) grid = t.queryCells();
  layoutTableContent(f, t, grid);
  int unknownBS = 38, hasBreaks = 0;
  f.BS(unknownBS);
  f.V3BD(DWG_P(t, HorizontalDirection));
  f.BL(hasBreaks);
  if (hasBreaks) {
    int option = 0, flow = 0, a = 0, b = 0, n = 0;
    double spacing = 0;
    f.BL(option);
    f.BL(flow);
    f.BD(spacing);
    f.BL(a);
    f.BL(b);
    f.countBL(n, 8);
    for (int i = 0; i < n; ++i) {
      OdGePoint3d p;
      double h = 0;
      int flags = 0;
      f.P3BD(p);
      f.BD(h);
      f.BL(flags);
    }
  }
  // Row ranges of the parts a broken table is drawn in (always one at least).
  int ranges = 1;
  f.countBL(ranges, 8);
  for (int i = 0; i < ranges; ++i) {
    OdGePoint3d p = t.queryPosition();
    int first = 0, last = t.queryNumRows() - 1;
    f.P3BD(p);
    f.BL(first);
    f.BL(last);
  }
  if constexpr (F::kReading) {
    t.changeCells(std::move(grid));
    t.changeCellsKnown(true);
  }
}

}  // namespace zdwg
