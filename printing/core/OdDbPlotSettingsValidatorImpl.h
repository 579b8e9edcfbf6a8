#pragma once
// The plot settings validator over the printer catalogue: the device "None" first, then
// the catalogue's printers; papers from the catalogue (the "None" device has a standard
// list of its own); plot style tables from the plot style folders.
#include <functional>
#include <memory>
#include <vector>

#include "OdDbPlotSettingsValidator.h"
#include "OdModules.h"
#include "PrinterCatalogue.h"

class OdDbPlotSettingsValidatorImpl : public OdDbPlotSettingsValidator {
 public:
  // The folders searched for plot style tables, in order.
  using FolderSource = std::function<std::vector<OdString>()>;

  // Without a catalogue the process's catalogue (PrinterCatalogue()) is used.
  explicit OdDbPlotSettingsValidatorImpl(std::shared_ptr<IPrinterCatalogue> catalogue = nullptr);
  // Without a source the folders are those of "DDPLOTSTYLEPATHS", then the program's own.
  void setStyleSheetFolders(FolderSource source) { m_folders = std::move(source); }

  OdResult applyDeviceAndPaper(OdDbPlotSettings* ps, const OdString& device, const OdString& paper) override;
  OdResult applyPaperName(OdDbPlotSettings* ps, const OdString& paper) override;
  OdResult applyPlotWindow(OdDbPlotSettings* ps, double xmin, double ymin, double xmax, double ymax) override;
  OdResult applyPlotType(OdDbPlotSettings* ps, int plotType) override;
  OdResult applyPlotViewName(OdDbPlotSettings* ps, const OdString& viewName) override;
  OdResult applyStyleSheet(OdDbPlotSettings* ps, const OdString& styleSheet) override;
  OdResult applyPlotOrigin(OdDbPlotSettings* ps, double x, double y) override;
  OdResult applyUseStandardScale(OdDbPlotSettings* ps, bool use) override;
  OdResult applyPaperUnits(OdDbPlotSettings* ps, int units) override;
  OdResult applyRotation(OdDbPlotSettings* ps, int rotation) override;
  OdResult applyCentered(OdDbPlotSettings* ps, bool centered) override;
  OdResult applyCustomScale(OdDbPlotSettings* ps, double numerator, double denominator) override;
  OdResult applyStandardScaleType(OdDbPlotSettings* ps, int scaleType) override;

  void refreshLists(OdDbPlotSettings* ps) override;
  void listDevices(std::vector<OdString>& devices) override;
  void listPaperNames(OdDbPlotSettings* ps, std::vector<OdString>& papers) override;
  OdString localPaperNameAt(OdDbPlotSettings* ps, int index) override;
  OdString localPaperNameOf(OdDbPlotSettings* ps, const OdString& paper) override;
  void listStyleSheets(std::vector<OdString>& styleSheets) override;

  // The device without a printer, and its paper that keeps the layout's own size.
  static const char16_t* const kNoneDevice;   // "None"
  static const char16_t* const kNoneMedia;    // "none_user_media"
  // Names drawings use for the device without a printer; they are taken as "None".
  static bool isNoneDeviceName(const OdString& device);
  // The papers of the "None" device.
  static const std::vector<PrinterMedia>& noneDeviceMedia();

 private:
  IPrinterCatalogue& catalogue() const;
  std::vector<PrinterMedia> mediaOf(const OdString& device) const;
  std::vector<PrinterMedia> mediaOf(const OdDbPlotSettings* ps) const { return mediaOf(ps->queryDeviceName()); }
  void ensureLists();

  std::shared_ptr<IPrinterCatalogue> m_catalogue;
  FolderSource m_folders;
  OdString m_drawingFolder;  // the folder of the drawing last listed for, searched after the others
  std::vector<OdString> m_devices;
  std::vector<OdString> m_styleSheets;
  bool m_listed = false;
  bool m_colorDependent = true;  // the drawing's plot style mode: .ctb tables, else .stb
};

// The module "PlotSettingsValidator.drx": loading it installs a validator over the
// process's printer catalogue for the kit to hand out; unloading takes it away again.
class OdDbPlotSettingsValidatorModule : public OdRxModule {
 public:
  using OdRxModule::OdRxModule;
  void initApp() override;
  void uninitApp() override;

 private:
  OdDbPlotSettingsValidatorPtr m_installed;
};
OdRxModulePtr odPlotSettingsValidatorModuleEntry(const OdString& name);
