#pragma once
// The grid of a table entity (ACAD_TABLE): its cells and the overrides of the table
// as a whole, in the form DWG files up to 2007 and every DXF file keep them.
#include <array>
#include <cstdint>
#include <vector>

#include "OdCmColor.h"
#include "OdDbObjectId.h"
#include "OdString.h"

// A cell's value (from 2007 on): its type, the data of that type, its unit and the
// text it shows.
struct OdDbTableValue {
  enum DataType { kUnknown = 0, kLong = 1, kDouble = 2, kString = 4, kDate = 8, kPoint = 16, kPoint3d = 32, kObjectId = 64, kGeneral = 512 };
  int flags = 0;  // 1: of the general type, no data follows
  int dataType = 0;
  std::int32_t longValue = 0;
  double doubleValue = 0.0;
  OdString stringValue;
  std::vector<std::uint8_t> bytes;  // date, point, 3D point and general data as stored
  int unitType = 0;
  OdString format, text;
  // What a cell with this value shows: the formatted text, else the string itself.
  OdString shownText() const { return !text.isEmpty() ? text : dataType == kString ? stringValue : OdString(); }
  bool operator==(const OdDbTableValue&) const = default;
};

// One attribute of a block cell: its definition, its index and its text.
struct OdDbTableCellAttribute {
  OdDbObjectId attDefId;
  int index = 0;
  OdString text;
  bool operator==(const OdDbTableCellAttribute&) const = default;
};

// The overrides of one cell edge: its colour, lineweight and visibility (as stored, 0 in
// real files for a drawn edge).
struct OdDbTableCellEdge {
  OdCmColor color;
  int lineweight = 0;
  int visibility = 0;
  bool operator==(const OdDbTableCellEdge&) const = default;
};

struct OdDbTableCell {
  enum Type { kText = 1, kBlock = 2 };
  // Bits of overrideFlags: which overrides the cell holds. kValueFormat carries no data:
  // the value's own data type and format stand instead of the row's.
  enum Override {
    kAlignment = 0x1, kBackgroundNone = 0x2, kBackgroundColor = 0x4, kContentColor = 0x8, kTextStyle = 0x10,
    kTextHeight = 0x20, kEdgeColors = 0x40, kEdgeLineweights = 0x400, kEdgeVisibility = 0x4000, kValueFormat = 0x40000
  };
  int type = kText;
  int edgeFlags = 0;  // edges with overrides: 1 top, 2 right, 4 bottom, 8 left
  bool merged = false, autoFit = false;
  int mergedWidth = 1, mergedHeight = 1;  // cells this one spans
  double rotation = 0.0;
  OdString text;                // a text cell's text
  OdDbObjectId contentId;       // a text cell's field or a block cell's block
  double blockScale = 1.0;
  std::vector<OdDbTableCellAttribute> attributes;
  bool hasOverrides = false;
  int overrideFlags = 0;
  int virtualEdges = 0;  // edges whose overrides the neighbour holds
  int alignment = 0;     // 1 top left ... 9 bottom right
  bool backgroundNone = false;
  OdCmColor backgroundColor, contentColor;
  OdDbObjectId textStyleId;
  double textHeight = 0.0;
  std::array<OdDbTableCellEdge, 4> edges;  // top, right, bottom, left
  int valueFlags2007 = 0;
  OdDbTableValue value;
  bool operator==(const OdDbTableCell&) const = default;
};

// Overrides of the table as a whole: per row kind (title, header, data) and per border
// (six borders for each row kind), each present where its bit in the flags is set.
struct OdDbTableOverrides {
  int flags = 0;
  bool titleSuppressed = false;
  int flowDirection = 0;
  double horizontalMargin = 0.0, verticalMargin = 0.0;
  std::array<OdCmColor, 3> textColor, fillColor;
  std::array<bool, 3> fillNone{};
  std::array<int, 3> alignment{};
  std::array<OdDbObjectId, 3> textStyleId;
  std::array<double, 3> rowHeight{};
  int borderColorFlags = 0, borderLineweightFlags = 0, borderVisibilityFlags = 0;
  std::array<OdCmColor, 18> borderColor;
  std::array<int, 18> borderLineweight{}, borderVisibility{};
  bool operator==(const OdDbTableOverrides&) const = default;
};
