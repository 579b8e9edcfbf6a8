/*
 * Keeps the drawing context's plot-style table in step with the current layout's plot-style flags
 * and table name. The current layout is reached through the active space's block record. Any
 * invalid id or failed cast along the way yields a null pointer, which every caller reads as "no
 * layout", so both flags stay false and no table is used.
 */
#include "PlotStyleSetup.h"

#include "ExHostAppServices.h"
#include "OdDbLayout.h"
#include "OdStreamBuf.h"

namespace {
template <class T>
OdSmartPtr<T> tryOpen(const OdDbObjectId& id) {
  // An invalid id gives a null pointer without trying to open anything.
  if (!id.isValid()) return {};
  return OdSmartPtr<T>::tryCast(id.openObject(OdDb::kForRead));
}

OdSmartPtr<OdDbLayout> currentLayout(const OdDbDatabase* db) {
  if (!db) return {};
  auto btr = tryOpen<OdDbBlockTableRecord>(db->queryActiveSpaceBlockId());
  return btr ? tryOpen<OdDbLayout>(btr->queryLayoutId()) : OdSmartPtr<OdDbLayout>();
}
}  // namespace

void odLayoutPlotStyleFlags(const OdDbDatabase* db, bool& forPlot, bool& forDisplay) {
  forPlot = forDisplay = false;
  auto layout = currentLayout(db);
  if (!layout) return;
  forPlot = layout->testPlotPlotStyles();
  forDisplay = layout->testShowPlotStyles();
}

int odPlotStyleTypeFor(const OdDbDatabase* db, bool plotGeneration) {
  bool forPlot = false, forDisplay = false;
  odLayoutPlotStyleFlags(db, forPlot, forDisplay);
  // Example: when printing with forPlot true, a database whose plot-style mode query is true gives
  // 1, otherwise 2. When the flag for the current mode is false the result is 0 whatever the mode.
  if (!(plotGeneration ? forPlot : forDisplay)) return 0;
  return db->queryPlotStyleMode() ? 1 : 2;
}

void CPlotStyleLoader::Setup(OdGiContextForDbDatabase& ctx) {
  OdDbDatabase* db = ctx.queryDatabase();
  bool forPlot = false, forDisplay = false;
  odLayoutPlotStyleFlags(db, forPlot, forDisplay);
  const bool on = ctx.isPlotGeneration() ? forPlot : forDisplay;
  auto layout = currentLayout(db);
  const OdString name = layout ? layout->queryStyleSheetName() : OdString();
  // A layout naming another table (or none) must not draw or print with the pens of the one read before.
  if (ctx.plotStyleTable() && (!on || name.iCompare(m_loaded) != 0)) {
    ctx.resetPlotStyleTable();
    m_loaded = OdString();
  }
  // A table still held here was read for this same name, so it is kept and the file is not read
  // again.
  if (!on || name.isEmpty() || ctx.plotStyleTable()) return;
  ExHostAppServices* host = db ? db->queryHostServices() : nullptr;
  if (!host) return;
  try {
    OdString path = host->findFile(name, db, OdDb::kDefault);
    // A name the host cannot find leaves the context without a table and m_loaded empty.
    if (path.isEmpty()) return;
    ExSystemServices* sys = odrxSystemServices();
    OdStreamBufPtr s = sys ? sys->openFileStream(path, Oda::kFileRead, 0x40, Oda::kOpenExisting)
                           : OdFileStream::open(path, Oda::kFileRead, Oda::kOpenExisting);
    if (!s) return;
    ctx.loadPlotStyleTableFromStream(s.get());
    // m_loaded is set only when a table actually came out of the stream, so a failed read is tried
    // again on the next call.
    if (ctx.plotStyleTable()) m_loaded = name;
  } catch (const OdError&) {
    // A table that cannot be read counts as missing: the drawing shows without it.
    ctx.resetPlotStyleTable();
  }
}
