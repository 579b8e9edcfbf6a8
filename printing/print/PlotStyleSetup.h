#pragma once
// The plot-style table of the current layout, for the screen and for printing: read
// through the host's file search when the layout asks for plot styles, and read
// again whenever the layout names another table.
#include "OdGiContextForDbDatabase.h"

// The current layout's flags: plot with plot styles, show plot styles on screen.
void odLayoutPlotStyleFlags(const OdDbDatabase* db, bool& forPlot, bool& forDisplay);
// 0 no plot styles, 1 colour-dependent, 2 named: what the context draws with now.
int odPlotStyleTypeFor(const OdDbDatabase* db, bool plotGeneration);

class CPlotStyleLoader {
 public:
  // Loads, keeps or drops the context's table for its current layout and mode.
  void Setup(OdGiContextForDbDatabase& ctx);

 private:
  OdString m_loaded;  // the table the context holds was read for this name
};
