#include "StaticModules.h"

#include "OdGsDxDevice.h"
#include "OdGsQtDevice.h"
#include "OdDbPlotSettingsValidatorImpl.h"
#include "OdPsPlotStyleServicesImpl.h"

namespace {
// Modules listed for the kit whose work is done elsewhere in the program: a plain module
// object answers to each name.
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
