#pragma once
// Stored layout of a table entity (ACAD_TABLE) from 2010 on: its block-reference part,
// then the table content (columns, rows, cells with their contents, cell styles and
// merged ranges) and the break settings. The database keeps what the older layout holds
// (DwgTableEntityLayouts.h): texts and values, blocks, spans, row heights, column widths
// and the overrides, each where the table content keeps its counterpart: a cell's text
// overrides with its first content, its alignment, background and edges in its cell
// style, the table's margins in the table's cell style and its text heights per row kind
// in the cell styles of the rows of that kind. The rest is read and dropped, and written
// as "no data".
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

// The text's overrides (0x20 colour, 0x40 text style, 0x80 height), a block's scale
// (0x8) and the value's own data type and format (0x1 and 0x2: the older layout's flag
// kValueFormat), kept with the first content.
inline void dwgContentFormatToCell(const DwgContentFormat& f, OdDbTableCell& c) {
  if (f.overrides & 0x8) c.blockScale = f.blockScale;
  if (f.overrides & 0x3) dwgSetOverride(c, OdDbTableCell::kValueFormat);
  if (f.overrides & 0x20) dwgSetOverride(c, OdDbTableCell::kContentColor), c.contentColor = f.color;
  if (f.overrides & 0x40) dwgSetOverride(c, OdDbTableCell::kTextStyle), c.textStyleId = f.textStyle;
  if (f.overrides & 0x80) dwgSetOverride(c, OdDbTableCell::kTextHeight), c.textHeight = f.textHeight;
}
inline DwgContentFormat dwgContentFormatOf(const OdDbTableCell& c) {
  DwgContentFormat f;
  const int o = c.hasOverrides ? c.overrideFlags : 0;
  if (c.type == OdDbTableCell::kBlock && c.blockScale != 1.0) f.overrides |= 0x8, f.blockScale = c.blockScale;
  if (o & OdDbTableCell::kValueFormat) {
    const OdDbTableValue v = dwgCellValue(c);
    f.overrides |= 0x3, f.valueType = v.dataType, f.unitType = v.unitType, f.format = v.format;
  }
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

// Border override bits of a cell style, and the border of each edge of a cell as the
// older layout numbers them (top, right, bottom, left). The format document gives the
// right edge as 0x2, but real files keep a cell's right border as 0x20, beside the
// inside borders (0x2 horizontal, 0x10 vertical) the cells of a row or column share.
enum : int { kBorderLineweight = 0x2, kBorderColor = 0x8, kBorderInvisible = 0x10 };
constexpr int kCellEdges = 4;
constexpr int kEdgeBorders[kCellEdges] = {0x1, 0x20, 0x4, 0x8};

// A cell style's overrides as the older layout keeps them: the alignment, the background
// (a colour, or none: real files set the older layout's "fill none" flag, cleared, beside
// a colour) and the edges' colours, lineweights and visibility (real files keep the text's
// overrides with the content).
inline void dwgCellStyleToCell(const DwgCellStyle& s, OdDbTableCell& c) {
  using C = OdDbTableCell;
  if (!s.data) return;
  if (s.overrides & 0x10) dwgSetOverride(c, C::kAlignment), c.alignment = s.content.alignment;
  if (s.overrides & 0x200) {
    dwgSetOverride(c, C::kBackgroundNone);
    c.backgroundNone = s.background.isNone();
    if (!c.backgroundNone) dwgSetOverride(c, C::kBackgroundColor), c.backgroundColor = s.background;
  }
  for (const auto& b : s.borders)
    for (int e = 0; e < kCellEdges; ++e) {
      if (b.edge != kEdgeBorders[e] || !(b.overrides & (kBorderLineweight | kBorderColor | kBorderInvisible))) continue;
      c.edgeFlags |= 1 << e;
      if (b.overrides & kBorderColor) dwgSetOverride(c, C::kEdgeColors << e), c.edges[e].color = b.color;
      if (b.overrides & kBorderLineweight) dwgSetOverride(c, C::kEdgeLineweights << e), c.edges[e].lineweight = b.lineweight;
      if (b.overrides & kBorderInvisible) dwgSetOverride(c, C::kEdgeVisibility << e), c.edges[e].visibility = b.invisible;
    }
}
inline DwgCellStyle dwgCellStyleOf(const OdDbTableCell& c) {
  using C = OdDbTableCell;
  DwgCellStyle s;
  const int o = c.hasOverrides ? c.overrideFlags : 0;
  if (o & C::kAlignment) s.overrides |= 0x10, s.content.alignment = c.alignment;
  if ((o & C::kBackgroundNone) && c.backgroundNone) s.overrides |= 0x200, s.background = OdCmColor::fromIndex(257);
  else if (o & C::kBackgroundColor) s.overrides |= 0x200, s.background = c.backgroundColor;
  for (int e = 0; e < kCellEdges; ++e) {
    DwgCellStyle::Border b;
    b.edge = kEdgeBorders[e];
    if (o & (C::kEdgeColors << e)) b.overrides |= kBorderColor, b.color = c.edges[e].color;
    if (o & (C::kEdgeLineweights << e)) b.overrides |= kBorderLineweight, b.lineweight = c.edges[e].lineweight;
    if (o & (C::kEdgeVisibility << e)) b.overrides |= kBorderInvisible, b.invisible = c.edges[e].visibility;
    if (b.overrides) s.borders.push_back(b);
  }
  s.data = s.overrides != 0 || !s.borders.empty();
  return s;
}

// The kind of each row (1 title, 2 header, 3 data) as the table content names its cell
// style. (Tables that override the title's suppression are not written with their cells.)
inline int dwgRowKind(int row) { return row == 0 ? 1 : row == 1 ? 2 : 3; }

// The table's overrides that the table content keeps: the margins in the table's cell
// style (horizontal: left and right; vertical: top and bottom) ...
inline void dwgTableStyleToOverrides(const DwgCellStyle& s, OdDbTableOverrides& o) {
  if (!s.data || !(s.marginFlags & 1)) return;
  if (s.overrides & (0x400 | 0x1000)) o.flags |= 0x8, o.horizontalMargin = s.margins[1];
  if (s.overrides & (0x800 | 0x2000)) o.flags |= 0x10, o.verticalMargin = s.margins[0];
}
inline DwgCellStyle dwgTableStyleOf(const OdDbTableOverrides& o) {
  DwgCellStyle s;
  s.type = 4;
  if (o.flags & 0x8) s.overrides |= 0x400 | 0x1000, s.margins[1] = s.margins[3] = o.horizontalMargin;
  if (o.flags & 0x10) s.overrides |= 0x800 | 0x2000, s.margins[0] = s.margins[2] = o.verticalMargin;
  s.data = s.overrides != 0;
  s.marginFlags = s.data ? 1 : 0;
  return s;
}
// ... and the text height of each kind of row in the cell style of every row of that kind.
inline void dwgRowStyleToOverrides(const DwgCellStyle& s, int kind, OdDbTableOverrides& o) {
  if (!s.data || !(s.overrides & 0x80) || kind < 1 || kind > 3) return;
  o.flags |= 0x100000 << (kind - 1);
  o.rowHeight[static_cast<std::size_t>(kind - 1)] = s.content.textHeight;
}
inline DwgCellStyle dwgRowStyleOf(const OdDbTableOverrides& o, int kind) {
  DwgCellStyle s;
  s.type = 2;
  if (o.flags & (0x100000 << (kind - 1))) s.overrides |= 0x80, s.content.textHeight = o.rowHeight[static_cast<std::size_t>(kind - 1)];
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
void layoutTableContent(F& f, OdDbTable& t, std::vector<OdDbTableCell>& grid, OdDbTableOverrides& overrides) {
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
    // Rows are named by their kind where the table overrides the text height of one.
    int styleId = 0;
    DwgCellStyle style;
    style.type = 2;
    if constexpr (!F::kReading)
      if (overrides.flags & 0x700000) styleId = dwgRowKind(r), style = dwgRowStyleOf(overrides, styleId);
    layoutCustomData(f);
    layout(f, style);
    f.BL(styleId);
    f.BD(heights[static_cast<std::size_t>(r)]);
    if constexpr (F::kReading) {
      dwgRowStyleToOverrides(style, styleId, overrides);
      // The row's text height is the height of each of its cells that has none of its own,
      // which the older layout keeps with the cell (as real files of the same drawing show).
      if (style.data && (style.overrides & 0x80))
        for (int k = 0; k < n; ++k) {
          OdDbTableCell& c = grid[static_cast<std::size_t>(r) * cols + k];
          if (!(c.overrideFlags & OdDbTableCell::kTextHeight))
            dwgSetOverride(c, OdDbTableCell::kTextHeight), c.textHeight = style.content.textHeight;
        }
    }
  }
  int fields = 0;
  f.countHandlesBL(fields);
  for (int i = 0; i < fields; ++i) {
    std::uint64_t h = 0;
    f.Hv(h, kHardOwner);
  }
  DwgCellStyle tableStyle;
  tableStyle.type = 4;
  if constexpr (!F::kReading) tableStyle = dwgTableStyleOf(overrides);
  layout(f, tableStyle);
  if constexpr (F::kReading) dwgTableStyleToOverrides(tableStyle, overrides);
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
  OdDbTableOverrides overrides;
  if constexpr (!F::kReading) grid = t.queryCells(), overrides = t.queryOverrides();
  layoutTableContent(f, t, grid, overrides);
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
    t.changeOverrides(std::move(overrides));
    t.changeCellsKnown(true);
  }
}

}  // namespace zdwg
