#pragma once
// What a layout's plot settings may hold on this machine: devices, their papers, plot
// style tables, and the setters that keep the settings consistent with them. The host
// installs one with odDbSetPlotSettingsValidator; the page setup dialog works through it.
#include <vector>

#include "OdDbLayout.h"
#include "OdError.h"
#include "OdRxObject.h"
#include "OdString.h"

class OdDbPlotSettingsValidator : public OdRxObject {
 public:
  // Each apply answers eOk when the settings took the value, another result when it was
  // refused; a refused value leaves the settings as they were.

  // Device and paper (canonical name); an empty paper name lets the validator choose
  // the device's default paper. Sets the paper size, margins and default units.
  virtual OdResult applyDeviceAndPaper(OdDbPlotSettings* ps, const OdString& device, const OdString& paper) = 0;
  virtual OdResult applyPaperName(OdDbPlotSettings* ps, const OdString& paper) = 0;
  virtual OdResult applyPlotWindow(OdDbPlotSettings* ps, double xmin, double ymin, double xmax, double ymax) = 0;
  virtual OdResult applyPlotType(OdDbPlotSettings* ps, int plotType) = 0;
  virtual OdResult applyPlotViewName(OdDbPlotSettings* ps, const OdString& viewName) = 0;
  // A plot style table file name; empty for none.
  virtual OdResult applyStyleSheet(OdDbPlotSettings* ps, const OdString& styleSheet) = 0;
  // Offset of the plot from the printable area's corner, millimetres.
  virtual OdResult applyPlotOrigin(OdDbPlotSettings* ps, double x, double y) = 0;
  virtual OdResult applyUseStandardScale(OdDbPlotSettings* ps, bool use) = 0;
  virtual OdResult applyPaperUnits(OdDbPlotSettings* ps, int units) = 0;
  virtual OdResult applyRotation(OdDbPlotSettings* ps, int rotation) = 0;
  virtual OdResult applyCentered(OdDbPlotSettings* ps, bool centered) = 0;
  // Paper units per drawing units; both must be finite and above zero.
  virtual OdResult applyCustomScale(OdDbPlotSettings* ps, double numerator, double denominator) = 0;
  // Kind 0 (scaled to fit) or a row of the standard scale table; also sets the scale value.
  virtual OdResult applyStandardScaleType(OdDbPlotSettings* ps, int scaleType) = 0;

  // Reads the devices and plot style tables again; the layout tells which kind of table
  // its drawing uses.
  virtual void refreshLists(OdDbPlotSettings* ps) = 0;
  virtual void listDevices(std::vector<OdString>& devices) = 0;
  // Canonical paper names of the layout's device.
  virtual void listPaperNames(OdDbPlotSettings* ps, std::vector<OdString>& papers) = 0;
  // Display name of a paper of the layout's device, by index into listPaperNames or by
  // canonical name; empty when there is none.
  virtual OdString localPaperNameAt(OdDbPlotSettings* ps, int index) = 0;
  virtual OdString localPaperNameOf(OdDbPlotSettings* ps, const OdString& paper) = 0;
  // Plot style table file names (without folders).
  virtual void listStyleSheets(std::vector<OdString>& styleSheets) = 0;
};
using OdDbPlotSettingsValidatorPtr = OdSmartPtr<OdDbPlotSettingsValidator>;
