// The cells of a table entity (ACAD_TABLE) and the overrides of the table as a whole.
#include "DxfReaderImpl.h"

namespace dxfread {

// Reads the table-wide overrides from the pairs in [overridesAt, from), then reads the cells from
// from to the end of own.
void Reader::fillTableCells(OdDbTable& e, const Toks& own, std::size_t overridesAt, std::size_t from) {
  OdDbTableOverrides ov = e.queryOverrides();
  // The overrides of the table as a whole come between their flags (93) and the first
  // cell, one pair for each bit set in the flags, in the order of the bits.
  const int f = ov.flags;
  // Hands each pair of the given code to apply along with r, its slot within the group of flag
  // bits in bits. bit starts at the lowest bit of bits and skips bits that are clear in f. For
  // textColor (0xE0) with f holding only 0x40 and 0x80, the first 64 pair gets r = 1 and the
  // second gets r = 2.
  auto each = [&](int code, int bits, auto apply) {
    int r = 0, bit = bits & -bits;
    for (std::size_t i = overridesAt; i < from && (bit & bits); ++i) {
      if (own[i].code != code) continue;
      while ((bit & bits) && !(f & bit)) bit <<= 1, ++r;
      // Once every flag bit of the group is used up, further pairs of this code are ignored.
      if (!(bit & bits)) break;
      apply(own[i], r);
      bit <<= 1, ++r;
    }
  };
  each(280, 0x1, [&](const DxfToken& t, int) { ov.titleSuppressed = integer(t) != 0; });
  each(70, 0x4, [&](const DxfToken& t, int) { ov.flowDirection = int32(t); });
  each(40, 0x8, [&](const DxfToken& t, int) { ov.horizontalMargin = num(t); });
  each(41, 0x10, [&](const DxfToken& t, int) { ov.verticalMargin = num(t); });
  each(64, 0xE0, [&](const DxfToken& t, int r) { ov.textColor[r] = OdCmColor::fromIndex(int32(t)); });
  each(283, 0x700, [&](const DxfToken& t, int r) { ov.fillNone[r] = integer(t) != 0; });
  each(63, 0x3800, [&](const DxfToken& t, int r) { ov.fillColor[r] = OdCmColor::fromIndex(int32(t)); });
  each(170, 0x1C000, [&](const DxfToken& t, int r) { ov.alignment[r] = int32(t); });
  each(7, 0xE0000, [&](const DxfToken& t, int r) { ov.textStyleId[r] = recordByName(m_tables.textStyle, m_styleCache, raw(t)); });
  each(140, 0x700000, [&](const DxfToken& t, int r) { ov.rowHeight[r] = num(t); });
  // Border overrides are not read from DXF (no real file has shown their pairs).
  ov.borderColorFlags = ov.borderLineweightFlags = ov.borderVisibilityFlags = 0;
  e.changeOverrides(std::move(ov));
  if (from >= own.size()) return;

  std::vector<OdDbTableCell> cells;
  // Each cell takes at least one pair: the grid's size cannot ask for more.
  const std::int64_t gridSize = static_cast<std::int64_t>(std::max(0, e.queryNumRows())) * std::max(0, e.queryNumColumns());
  cells.reserve(static_cast<std::size_t>(std::min<std::int64_t>(gridSize, static_cast<std::int64_t>(own.size() - from))));
  OdDbTableCell* c = nullptr;
  bool inValue = false;
  std::string text;
  // Text arrives as 2 and 3 chunks closed by a 1. The joined bytes are decoded once and given to
  // the current cell; an empty buffer leaves the cell's text as it was.
  auto endText = [&] {
    if (c && !text.empty()) c->text = decode(text);
    text.clear();
  };
  for (std::size_t i = from; i < own.size(); ++i) {
    const DxfToken& t = own[i];
    // Code 171 starts a new cell, so any text still pending belongs to the previous cell and is
    // flushed first.
    if (t.code == 171) {
      endText();
      c = &cells.emplace_back();
      c->type = int32(t);
      inValue = false;
      continue;
    }
    // Pairs before the first 171 have no cell to go to and are ignored.
    if (!c) continue;
    OdDbTableValue& v = c->value;
    // Between 301 and 304 the codes describe the cell's value, so 1, 140 and 300 here fill value
    // fields rather than the cell's text, its height or an attribute's text.
    if (inValue) {
      switch (t.code) {
        case 93: v.flags = int32(t); break;
        case 90: v.dataType = int32(t); break;
        case 91: v.longValue = int32(t); break;
        case 140: v.doubleValue = num(t); break;
        case 1: v.stringValue = str(t); break;
        case 94: v.unitType = int32(t); break;
        case 300: v.format = str(t); break;
        case 302: v.text = str(t); break;
        case 304:
          inValue = false;
          // A text cell keeps its text as its value.
          if (c->type == OdDbTableCell::kText && c->text.isEmpty())
            c->text = v.shownText();
          break;
        default: break;
      }
      continue;
    }
    auto edge = [&](int side, int what) {
      OdDbTableCellEdge& g = c->edges[side];
      if (what == 0) g.color = OdCmColor::fromIndex(int32(t));
      else if (what == 1) g.lineweight = int32(t);
      else g.visibility = int32(t);
    };
    switch (t.code) {
      case 172: c->edgeFlags = int32(t); break;
      case 173: c->merged = integer(t) != 0; break;
      case 174: c->autoFit = integer(t) != 0; break;
      case 175: c->mergedWidth = int32(t); break;
      case 176: c->mergedHeight = int32(t); break;
      case 177:  // the low 16 bits (signed) of the flags 91 holds from 2007 on
      case 91:
        // A 91 is kept whole (mask -1), while a 177 keeps only its low 16 bits, so 0x12345 becomes
        // 0x2345.
        c->overrideFlags = int32(t) & (t.code == 177 ? 0xFFFF : -1);
        c->hasOverrides = c->overrideFlags != 0;
        break;
      case 178: c->virtualEdges = int32(t); break;
      case 92: c->valueFlags2007 = int32(t); break;
      case 145: c->rotation = angle(t); break;
      case 2:
      case 3: text.append(raw(t)); break;
      case 1:
        text.append(raw(t));
        endText();
        break;
      case 344:
      case 340: c->contentId = ref(t); break;
      case 144: c->blockScale = num(t); break;
      // The count only reserves room and is clamped to 0 to 256; the attributes themselves come
      // from 331 pairs.
      case 179: c->attributes.reserve(static_cast<std::size_t>(std::clamp(int32(t), 0, 256))); break;
      case 331: {
        OdDbTableCellAttribute& a = c->attributes.emplace_back();
        a.attDefId = ref(t);
        // Indexes count from 1, because the size is read after the new attribute is added.
        a.index = static_cast<int>(c->attributes.size());
        break;
      }
      case 300:
        // A 300 outside a value is the text of the latest attribute and is ignored when there is
        // none.
        if (!c->attributes.empty()) c->attributes.back().text = str(t);
        break;
      case 301: inValue = true; break;
      case 170: c->alignment = int32(t); break;
      case 283: c->backgroundNone = integer(t) != 0; break;
      case 63: c->backgroundColor = OdCmColor::fromIndex(int32(t)); break;
      case 64: c->contentColor = OdCmColor::fromIndex(int32(t)); break;
      case 7: c->textStyleId = recordByName(m_tables.textStyle, m_styleCache, raw(t)); break;
      case 140: c->textHeight = num(t); break;
      case 69: edge(0, 0); break;
      case 279: edge(0, 1); break;
      case 289: edge(0, 2); break;
      case 65: edge(1, 0); break;
      case 275: edge(1, 1); break;
      case 285: edge(1, 2); break;
      case 66: edge(2, 0); break;
      case 276: edge(2, 1); break;
      case 286: edge(2, 2); break;
      case 68: edge(3, 0); break;
      case 278: edge(3, 1); break;
      case 288: edge(3, 2); break;
      default: break;
    }
  }
  endText();
  // Cells are kept only when their count equals rows times columns. Otherwise the table is marked
  // as not knowing its cells, and the parsed cells are dropped.
  const bool complete = static_cast<std::int64_t>(cells.size()) == gridSize;
  e.changeCellsKnown(complete);
  if (complete) e.changeCells(std::move(cells));
}

}  // namespace dxfread
