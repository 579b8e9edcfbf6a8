/*
 * The layouts below serve both directions through one body: when F::kReading is false, the values
 * come from the object and are written, and when it is true, the same calls fill the fields or
 * locals, which are then stored back through the change calls. The order of the filer calls is the
 * stored order. Each list is laid out the same way: its count first, then a resize to that count,
 * then its items, so that on read the vectors take the length that was read. layoutPlotSettings
 * holds the fields shared by a plot settings object and a layout.
 */
#pragma once
// Stored layouts of the non-graphical objects: dictionaries, groups, multiline styles,
// dictionary variables, draw-order tables, layouts and plot settings.
#include "DwgDataItems.h"
#include "DwgFiler.h"
#include "OdDbDictionary.h"
#include "OdDbLayout.h"

namespace zdwg {

// wd is non-null only for a dictionary with a default, and its default id follows the entries.
// When writing, entries whose handle is 0 are skipped, so names and ids stay paired and the count
// matches them: with three entries, one of them null, the count is 2.
template <class F>
void layout(F& f, OdDbDictionary& dict, OdDbDictionaryWithDefault* wd) {
  std::vector<OdString> names;
  std::vector<OdDbObjectId> ids;
  if constexpr (!F::kReading) {
    for (const auto& e : dict.queryEntries()) {
      if (f.handleOf(e.id) == 0) continue;  // null, or an object not written
      names.push_back(e.name);
      ids.push_back(e.id);
    }
  }
  int n = static_cast<int>(names.size());
  f.countHandlesBL(n);
  int unknown = 0;
  // R14 alone keeps an extra byte here; it is written as 0 and dropped on read.
  if (f.is(DwgVer::R14)) f.RC(unknown);
  if (f.v2000()) {
    f.BS(DWG_P(dict, MergeStyle));
    int hard = dict.testHardOwner() ? 1 : 0;
    f.RC(hard);
    if constexpr (F::kReading) dict.changeHardOwner(hard != 0);
  }
  // On read both lists start empty and take the count read; on write the resize leaves them
  // unchanged.
  names.resize(n);
  ids.resize(n);
  for (auto& nm : names) f.T(nm);
  std::uint8_t code = dict.testHardOwner() ? kHardOwner : kSoftOwner;
  for (int i = 0; i < n; ++i) {
    f.H(ids[i], code);
    if constexpr (F::kReading)
      if (!ids[i].isNull()) dict.setAtId(names[i], ids[i]);
  }
  if (wd) f.H(DWG_P(*wd, DefaultId), kHardPtr);
}

// The items in bytes (see DwgDataItems), then the merge style from R2000 on.
template <class F>
void layout(F& f, OdDbXrecord& x, const DwgDataContext& ctx) {
  std::vector<std::uint8_t> b;
  // On write the byte count is the length of the encoded data; on read the bytes are packed only
  // after the merge style, once the whole record is read.
  if constexpr (!F::kReading) b = dwgEncodeXrecord(x.queryData(), ctx);
  int n = static_cast<int>(b.size());
  f.countBL(n, 8);
  f.bytes(b, static_cast<std::size_t>(n));
  if (f.v2000()) f.BS(DWG_P(x, MergeStyle));
  if constexpr (F::kReading) x.changePackedData(dwgPackXrecord(b, ctx));
}

template <class F>
void layout(F& f, OdDbGroup& g) {
  f.T(DWG_P(g, Description));
  // Both flags are stored as whole shorts rather than bits; on read any nonzero value means true.
  int unnamed = g.testUnnamed() ? 1 : 0, selectable = g.testSelectable() ? 1 : 0;
  f.BS(unnamed);
  f.BS(selectable);
  std::vector<OdDbObjectId> ids = g.queryEntityIds();
  int n = static_cast<int>(ids.size());
  f.countHandlesBL(n);
  ids.resize(n);
  for (auto& id : ids) f.H(id, kHardPtr);
  if constexpr (F::kReading) {
    g.changeUnnamed(unnamed != 0);
    g.changeSelectable(selectable != 0);
    g.changeEntityIds(std::move(ids));
  }
}

template <class F>
void layout(F& f, OdDbMlineStyle& m) {
  f.T(DWG_P(m, Name));
  f.T(DWG_P(m, Description));
  f.BS(DWG_P(m, Flags));
  f.CMC(DWG_P(m, FillColor));
  f.BD(DWG_P(m, StartAngle));
  f.BD(DWG_P(m, EndAngle));
  std::vector<OdDbMlineStyleElement> els = m.queryElements();
  int n = static_cast<int>(els.size());
  // The element count takes a single byte.
  f.RC(n);
  els.resize(n);
  for (auto& e : els) {
    f.BD(e.offset);
    f.CMC(e.color);
    // From 2018 each element names its linetype by handle; earlier files use an index, which is
    // written as 0 and dropped on read.
    if (f.v2018()) {
      f.H(e.linetypeId, kHardPtr);
    } else {
      int ltIndex = 0;  // the linetype by its index, not kept
      f.BS(ltIndex);
    }
  }
  if constexpr (F::kReading) m.changeElements(std::move(els));
}

template <class F>
void layout(F& f, OdDbDictionaryVar& v) {
  f.RC(DWG_P(v, SchemaVersion));
  f.T(DWG_P(v, Value));
}

// Draw order: each entity's sort handle in the data, the block and the entities in the
// handle stream.
template <class F>
void layout(F& f, OdDbSortentsTable& s) {
  OdDbSortHandlePairs pairs = s.querySortHandles();
  int n = static_cast<int>(pairs.size());
  f.countBL(n, 8);
  std::vector<std::uint64_t> sortHandles(n);
  if constexpr (!F::kReading)
    for (int i = 0; i < n; ++i) sortHandles[i] = pairs[i].second.value();
  // All sort handles come first in the data, then the block, then the entity handles in the same
  // order, so entry i pairs entity i with sort handle i.
  for (auto& h : sortHandles) f.Hdata(h);
  f.H(DWG_P(s, BlockId), kSoftPtr);
  pairs.resize(n);
  for (int i = 0; i < n; ++i) {
    f.H(pairs[i].first, kSoftPtr);
    if constexpr (F::kReading) pairs[i].second = OdDbHandle(sortHandles[i]);
  }
  if constexpr (F::kReading) s.changeSortHandles(std::move(pairs));
}

template <class F>
void layoutPlotSettings(F& f, OdDbPlotSettings& ps) {
  f.T(DWG_P(ps, PlotSettingsName));
  OdString device = ps.queryStoredDeviceName();
  f.T(device);
  // The device name is read into a local and applied through changeDeviceName.
  if constexpr (F::kReading) ps.changeDeviceName(device);
  f.BS(DWG_P(ps, PlotSettingsFlags));
  f.BD(DWG_P(ps, LeftMargin));
  f.BD(DWG_P(ps, BottomMargin));
  f.BD(DWG_P(ps, RightMargin));
  f.BD(DWG_P(ps, TopMargin));
  OdGePoint2d size = ps.queryPaperSize();
  f.BD(size.x);
  f.BD(size.y);
  if constexpr (F::kReading) ps.changePaperSize(size);
  f.T(DWG_P(ps, PaperSizeName));
  f.P2BD(DWG_P(ps, PlotOrigin));
  f.BS(DWG_P(ps, PaperUnits));
  f.BS(DWG_P(ps, Rotation));
  f.BS(DWG_P(ps, PlotType));
  f.P2BD(DWG_P(ps, PlotWindowMin));
  f.P2BD(DWG_P(ps, PlotWindowMax));
  if (!f.v2004()) f.T(DWG_P(ps, PlotViewName));
  f.BD(DWG_P(ps, CustomPrintScaleNumerator));
  f.BD(DWG_P(ps, CustomPrintScaleDenominator));
  f.T(DWG_P(ps, StyleSheetName));
  f.BS(DWG_P(ps, StandardScaleType));
  f.BD(DWG_P(ps, StandardScaleValue));
  f.P2BD(DWG_P(ps, PaperImageOrigin));
  if (f.v2004()) {
    f.BS(DWG_P(ps, ShadePlotMode));
    int res = ps.queryShadePlotQuality(), dpi = ps.queryShadePlotDpi();
    f.BS(res);
    f.BS(dpi);
    // Quality and dpi are applied together, in one call, on read.
    if constexpr (F::kReading) ps.dbSetShadePlotQuality(res, dpi);
  }
}

template <class F>
void layout(F& f, OdDbPlotSettings& ps) {
  layoutPlotSettings(f, ps);
  std::uint64_t plotView = 0;
  if (f.v2004()) f.Hv(plotView, kHardPtr);
  if (f.v2007()) f.H(DWG_P(ps, ShadePlotId), kHardPtr);
}

template <class F>
void layout(F& f, OdDbLayout& lay) {
  layoutPlotSettings(f, lay);
  f.T(DWG_P(lay, LayoutName));
  f.BL(DWG_P(lay, TabOrder));
  f.BS(DWG_P(lay, LayoutFlags));
  f.P3BD(DWG_P(lay, UcsOrigin));
  f.P2RD(DWG_P(lay, LimitsMin));
  f.P2RD(DWG_P(lay, LimitsMax));
  f.P3BD(DWG_P(lay, InsertionBase));
  f.V3BD(DWG_P(lay, UcsXAxis));
  f.V3BD(DWG_P(lay, UcsYAxis));
  f.BD(DWG_P(lay, Elevation));
  f.BS(DWG_P(lay, UcsOrthoType));
  f.P3BD(DWG_P(lay, ExtentsMin));
  f.P3BD(DWG_P(lay, ExtentsMax));
  // The viewports are found through the layout's block; none are listed here.
  int viewports = 0;
  std::uint64_t none = 0;
  if (f.v2004()) f.BL(viewports);
  if (f.v2004()) f.Hv(none, kHardPtr);  // plot view
  if (f.v2007()) f.Hv(none, kHardPtr);  // visual style
  f.H(DWG_P(lay, BlockTableRecordId), kSoftPtr);
  f.H(DWG_P(lay, LastActiveViewportId), kSoftPtr);
  f.H(DWG_P(lay, BaseUcsId), kHardPtr);
  f.H(DWG_P(lay, NamedUcsId), kHardPtr);
  // A layout whose name matches "Model" under iEquals is flagged as the model layout.
  if constexpr (F::kReading)
    if (lay.queryLayoutName().iEquals(u"Model")) lay.changeModelType(true);
}

}  // namespace zdwg
