#pragma once
// The drawing context: which database is drawn and how (graphics cache, plot
// generation, palette background, plot styles, fonts). Hosts derive from it.
#include "OdDbDatabase.h"
#include "OdGiFont.h"
#include "OdGiPalette.h"
#include "OdPsPlotStyles.h"
#include "OdRxObject.h"

class OdGiContextForDbDatabase : public OdRxObject {
 public:
  virtual void attachDatabase(OdDbDatabase* db) { m_db = db; }
  OdDbDatabase* queryDatabase() const { return m_db.get(); }
  OdDbDatabase* database() const { return m_db.get(); }

  // Whether devices keep a graphics cache for their views.
  void enableGsModel(bool on) { m_gsModel = on; }

  // On while a plot (print) is being made.
  void setPlotGeneration(bool on) { m_plot = on; }
  bool isPlotGeneration() const { return m_plot; }

  // The background the palette was chosen for; read back exactly as stored (0 until set).
  virtual ODCOLORREF paletteBackground() const { return m_paletteBackground; }
  virtual void setPaletteBackground(ODCOLORREF c) { m_paletteBackground = c; }

  // 0 no plot styles, 1 colour-dependent, 2 named.
  virtual int plotStyleType() const { return 0; }

  // The plot-style table read through the module "PlotStyleServices"; a stream that
  // does not hold a readable table raises OdError and leaves the context without one.
  virtual void loadPlotStyleTableFromStream(OdStreamBuf* stream) {
    auto services = OdSmartPtr<OdPsPlotStyleServices>::cast(odrxDynamicLinker().loadModuleByName(u"PlotStyleServices", false));
    m_psTable = services->readPlotStyleFile(stream);
  }
  OdPsPlotStyleTable* plotStyleTable() const { return m_psTable.get(); }
  void resetPlotStyleTable() { m_psTable = nullptr; }

  // Asked now and then while a regeneration runs: true stops it, and what is drawn so far
  // is shown.
  virtual bool regenAbort() const { return false; }

  // Fonts for text; null lets the device choose its own.
  OdGiFontResolver* fontResolver() const { return m_fonts; }

 private:
  OdDbDatabasePtr m_db;
  bool m_gsModel = true;
  bool m_plot = false;
  ODCOLORREF m_paletteBackground = 0;
  OdGiFontResolver* m_fonts = nullptr;
  OdSmartPtr<OdPsPlotStyleTable> m_psTable;
};
