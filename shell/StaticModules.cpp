#include "StaticModules.h"

#include "OdGsDxDevice.h"
#include "OdGsQtDevice.h"
#include "OdDbPlotSettingsValidatorImpl.h"
#include "OdPsPlotStyleServicesImpl.h"

namespace {
// Stand-in entry: a plain module object until the module's owner supplies its own.
OdRxModulePtr plainModule(const OdString& name) { return odrxCreate<OdRxModule>(name); }
}  // namespace

std::vector<OdStaticModuleEntry> ZarvikStaticModules() {
  // "WinOpenGL.gs" is deliberately not linked: printing asks for it and does without.
  return {
      {u"WinGDI.gs", odgsWinGdiModuleEntry},
      {u"WinDirectX.gs", odgsWinDirectXModuleEntry},
      {u"RxRasterServices.drx", plainModule},
      {u"PlotSettingsValidator.drx", odPlotSettingsValidatorModuleEntry},
      {u"PlotStyleServices", odPsPlotStyleServicesEntry},
      {u"ModelerGeometry", plainModule},
  };
}
