#pragma once
// The module "PlotStyleServices": creates plot-style tables and reads and writes
// CTB/STB files (a short head, then a zlib stream of an 8-bit text).
#include <cstddef>
#include <string>
#include <string_view>

#include "OdPsPlotStyles.h"
#include "PsTextFormat.h"

class OdPsPlotStyleServicesImpl : public OdPsPlotStyleServices {
 public:
  explicit OdPsPlotStyleServicesImpl(const OdString& name = kModuleName);

  static constexpr const char16_t* kModuleName = u"PlotStyleServices";
  // Bounds on what a file may make us hold.
  static constexpr std::uint32_t kMaxTextSize = 16u << 20;
  static constexpr std::size_t kMaxStyles = 32768;
  static constexpr std::size_t kMaxLineweights = 256;

  void initModule();
  void uninitModule();
  void initApp() override { initModule(); }
  void uninitApp() override { uninitModule(); }

  OdPsPlotStyleTablePtr createEmptyTable() override;
  OdPsPlotStyleTablePtr readPlotStyleFile(OdStreamBuf* stream) override;
  void writePlotStyleFile(OdStreamBuf* stream, const OdPsPlotStyleTable* table) override;

  // The parts of the two operations, for tools and tests: the text of a file
  // (empty when the file holds none, *why saying what is wrong; source takes the
  // file's bytes around it), a table from a text (null when the text is too much to
  // hold; it keeps the text to write it back as it was), and a table's text.
  static std::string readPlotStyleText(OdStreamBuf& stream, std::string* why = nullptr, PsTextSource* source = nullptr);
  OdPsPlotStyleTablePtr tableFromText(std::string_view text, std::string* why = nullptr,
                                      std::shared_ptr<PsTextSource> source = nullptr);
  static std::string plotStyleText(const OdPsPlotStyleTable& table);
};
using OdPsPlotStyleServicesImplPtr = OdSmartPtr<OdPsPlotStyleServicesImpl>;

// The module object registered in the process, between initModule and uninitModule.
OdPsPlotStyleServicesPtr odPsPlotStyleServices();

// Entry of the static module table: {"PlotStyleServices", odPsPlotStyleServicesEntry}.
OdRxModulePtr odPsPlotStyleServicesEntry(const OdString& name);

// The default lineweight of index i in millimetres (0 past the 24 defaults).
double defaultLineweight(int index);
