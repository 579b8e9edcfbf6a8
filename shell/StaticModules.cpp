#include "StaticModules.h"

namespace {
// Stand-in entry: a plain module object until the module's owner supplies its own.
OdRxModulePtr plainModule(const OdString& name) { return odrxCreate<OdRxModule>(name); }
}  // namespace

std::vector<OdStaticModuleEntry> ZarvikStaticModules() {
  // "WinOpenGL.gs" is deliberately not linked: printing asks for it and does without.
  return {
      {u"WinGDI.gs", plainModule},
      {u"WinDirectX.gs", plainModule},
      {u"RxRasterServices.drx", plainModule},
      {u"PlotSettingsValidator.drx", plainModule},
      {u"PlotStyleServices", plainModule},
      {u"ModelerGeometry", plainModule},
  };
}
