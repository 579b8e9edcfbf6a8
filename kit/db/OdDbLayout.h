#pragma once
// Plot settings (page setups) and layouts.
#include "OdDbObject.h"

class OdDbPlotSettings : public OdDbObject {
  ODDB_DECLARE_MEMBERS(OdDbPlotSettings, "PLOTSETTINGS")
 public:
  enum PlotPaperUnits { kInches = 0, kMillimeters = 1, kPixels = 2 };
  enum PlotRotation { k0degrees = 0, k90degrees = 1, k180degrees = 2, k270degrees = 3 };
  enum PlotType { kDisplay = 0, kExtents = 1, kLimits = 2, kView = 3, kWindow = 4, kLayout = 5 };
  enum StdScaleType {
    kScaleToFit = 0, k1_128in_1ft, k1_64in_1ft, k1_32in_1ft, k1_16in_1ft, k3_32in_1ft, k1_8in_1ft, k3_16in_1ft,
    k1_4in_1ft, k3_8in_1ft, k1_2in_1ft, k3_4in_1ft, k1in_1ft, k3in_1ft, k6in_1ft, k1ft_1ft, k1_1, k1_2, k1_4,
    k1_8, k1_10, k1_16, k1_20, k1_30, k1_40, k1_50, k1_100, k2_1, k4_1, k8_1, k10_1, k100_1, k1000_1, k1and1_2in_1ft
  };
  enum ShadePlotType { kAsDisplayed = 0, kWireframe = 1, kHidden = 2, kRendered = 3 };
  enum ShadePlotResLevel { kDraft = 0, kPreview = 1, kNormal = 2, kPresentation = 3, kMaximum = 4, kCustom = 5 };
  // DXF 70 bits.
  enum Flags {
    kPlotViewportBorders = 1, kShowPlotStyles = 2, kPlotCentered = 4, kPlotHidden = 8, kUseStandardScale = 16,
    kPlotPlotStyles = 32, kScaleLineweights = 64, kPrintLineweights = 128, kDrawViewportsFirst = 512,
    kModelType = 1024, kUpdatePaper = 2048, kZoomToPaperOnUpdate = 4096, kInitializing = 8192, kPrevPlotInit = 16384
  };

  ODDB_FIELD(OdString, PlotSettingsName, m_name)  // page setup name (DXF 1)
  // The device (DXF 2): a layout without a device reads back as "None".
  OdString queryDeviceName() const { return m_device.isEmpty() ? OdString(u"None") : m_device; }
  const OdString& queryStoredDeviceName() const { return m_device; }
  void changeDeviceName(const OdString& v) { assertWriteEnabled(); m_device = v; }
  ODDB_FIELD(OdString, PaperSizeName, m_paperName)  // canonical media name (DXF 4)
  ODDB_FIELD(OdString, PlotViewName, m_viewName)    // DXF 6
  ODDB_FIELD(OdString, StyleSheetName, m_styleSheet)  // DXF 7: plot style table file name
  // Margins in millimetres (DXF 40..43): unprintable area of the paper.
  ODDB_FIELD_D(double, LeftMargin, m_marginLeft, 7.5)
  ODDB_FIELD_D(double, BottomMargin, m_marginBottom, 20.0)
  ODDB_FIELD_D(double, RightMargin, m_marginRight, 7.5)
  ODDB_FIELD_D(double, TopMargin, m_marginTop, 20.0)
  // Paper size in millimetres (DXF 44, 45).
  ODDB_FIELD_D(OdGePoint2d, PaperSize, m_paperSize, OdGePoint2d(210.0, 297.0))
  void queryPaperSize(double& w, double& h) const { w = m_paperSize.x; h = m_paperSize.y; }
  ODDB_FIELD(OdGePoint2d, PlotOrigin, m_origin)  // DXF 46, 47, millimetres
  void queryPlotOrigin(double& x, double& y) const { x = m_origin.x; y = m_origin.y; }
  // Plot window corners (DXF 48, 49 and 140, 141).
  ODDB_FIELD(OdGePoint2d, PlotWindowMin, m_windowMin)
  ODDB_FIELD(OdGePoint2d, PlotWindowMax, m_windowMax)
  void queryPlotWindow(double& xmin, double& ymin, double& xmax, double& ymax) const {
    xmin = m_windowMin.x; ymin = m_windowMin.y; xmax = m_windowMax.x; ymax = m_windowMax.y;
  }
  // Custom print scale: paper units (DXF 142) per drawing units (DXF 143).
  ODDB_FIELD_D(double, CustomPrintScaleNumerator, m_scaleNum, 1.0)
  ODDB_FIELD_D(double, CustomPrintScaleDenominator, m_scaleDen, 1.0)
  void queryCustomScale(double& numerator, double& denominator) const { numerator = m_scaleNum; denominator = m_scaleDen; }
  ODDB_FIELD_D(int, PlotSettingsFlags, m_flags, kUseStandardScale | kPlotPlotStyles | kPrintLineweights)
  ODDB_FIELD_D(int, PaperUnits, m_units, kMillimeters)  // DXF 72
  PlotPaperUnits queryPlotPaperUnits() const { return static_cast<PlotPaperUnits>(m_units); }
  ODDB_FIELD_D(int, Rotation, m_rotation, k0degrees)  // DXF 73
  PlotRotation queryPlotRotation() const { return static_cast<PlotRotation>(m_rotation); }
  ODDB_FIELD_D(int, PlotType, m_plotType, kLayout)  // DXF 74
  ODDB_FIELD_D(int, StandardScaleType, m_stdScaleType, kScaleToFit)  // DXF 75
  ODDB_FIELD_D(double, StandardScaleValue, m_stdScale, 1.0)  // DXF 147: the standard scale as a factor
  ODDB_FIELD_D(double, PaperImageOriginX, m_imgOriginX, 0.0)  // DXF 148
  ODDB_FIELD_D(double, PaperImageOriginY, m_imgOriginY, 0.0)  // DXF 149
  OdGePoint2d queryPaperImageOrigin() const { return {m_imgOriginX, m_imgOriginY}; }
  void changePaperImageOrigin(const OdGePoint2d& p) { assertWriteEnabled(); m_imgOriginX = p.x; m_imgOriginY = p.y; }
  ODDB_FIELD_D(int, ShadePlotMode, m_shadeMode, kAsDisplayed)  // DXF 76
  int queryShadePlotQuality() const { return m_shadeRes; }  // DXF 77
  void changeShadePlotQuality(int v);
  int queryShadePlotDpi() const { return m_shadeDpi; }  // DXF 78
  // Accepted only with quality kCustom and a value of at least 100; else eInvalidInput.
  void changeShadePlotDpi(int dpi);
  void dbSetShadePlotQuality(int res, int dpi) { m_shadeRes = res; m_shadeDpi = dpi; }  // readers: as stored
  ODDB_FIELD(OdDbObjectId, ShadePlotId, m_shadePlotId)  // DXF 333

  // Flag accessors (DXF 70).
  bool testPlotViewportBorders() const { return flag(kPlotViewportBorders); }
  bool testShowPlotStyles() const { return flag(kShowPlotStyles); }
  void changeShowPlotStyles(bool v) { setFlag(kShowPlotStyles, v); }
  bool testCentered() const { return flag(kPlotCentered); }
  void changeCentered(bool v) { setFlag(kPlotCentered, v); }
  bool testPlotHidden() const { return flag(kPlotHidden); }
  void changePlotHidden(bool v) { setFlag(kPlotHidden, v); }
  bool testUseStandardScale() const { return flag(kUseStandardScale); }
  void changeUseStandardScale(bool v) { setFlag(kUseStandardScale, v); }
  bool testPlotPlotStyles() const { return flag(kPlotPlotStyles); }
  void changePlotPlotStyles(bool v) { setFlag(kPlotPlotStyles, v); }
  bool testScaleLineweights() const { return flag(kScaleLineweights); }
  void changeScaleLineweights(bool v) { setFlag(kScaleLineweights, v); }
  bool testPrintLineweights() const { return flag(kPrintLineweights); }
  void changePrintLineweights(bool v) { setFlag(kPrintLineweights, v); }
  bool testDrawViewportsFirst() const { return flag(kDrawViewportsFirst); }
  void changeDrawViewportsFirst(bool v) { setFlag(kDrawViewportsFirst, v); }
  bool testModelType() const { return flag(kModelType); }
  void changeModelType(bool v) { setFlag(kModelType, v); }

 protected:
  bool flag(int bit) const { return (m_flags & bit) != 0; }
  void setFlag(int bit, bool v) { assertWriteEnabled(); m_flags = v ? (m_flags | bit) : (m_flags & ~bit); }

 private:
  OdString m_device;
  int m_shadeRes = kNormal;
  int m_shadeDpi = 300;
};
using OdDbPlotSettingsPtr = OdSmartPtr<OdDbPlotSettings>;

class OdDbLayout : public OdDbPlotSettings {
  ODDB_DECLARE_MEMBERS(OdDbLayout, "LAYOUT")
 public:
  ODDB_FIELD(OdString, LayoutName, m_layoutName)  // DXF 1 of the AcDbLayout part
  OdString getLayoutName() const { return m_layoutName; }
  ODDB_FIELD_D(int, TabOrder, m_tabOrder, 0)  // DXF 71
  ODDB_FIELD_D(int, LayoutFlags, m_layoutFlags, 0)  // DXF 70: 1 PSLTSCALE, 2 LIMCHECK
  ODDB_FIELD(OdDbObjectId, BlockTableRecordId, m_blockId)  // DXF 330 of the AcDbLayout part
  OdDbObjectId getBlockTableRecordId() const { return m_blockId; }
  ODDB_FIELD(OdGePoint2d, LimitsMin, m_limMin)
  ODDB_FIELD_D(OdGePoint2d, LimitsMax, m_limMax, OdGePoint2d(12, 9))
  ODDB_FIELD(OdGePoint3d, InsertionBase, m_insBase)
  ODDB_FIELD_D(OdGePoint3d, ExtentsMin, m_extMin, OdGePoint3d(1e20, 1e20, 1e20))
  ODDB_FIELD_D(OdGePoint3d, ExtentsMax, m_extMax, OdGePoint3d(-1e20, -1e20, -1e20))
  // The stored extents; eInvalidExtents when none are stored (min above max).
  OdResult queryExtents(OdGeExtents3d& ext) const;
  ODDB_FIELD(OdGePoint3d, UcsOrigin, m_ucsOrigin)
  ODDB_FIELD_D(OdGeVector3d, UcsXAxis, m_ucsX, OdGeVector3d(1, 0, 0))
  ODDB_FIELD_D(OdGeVector3d, UcsYAxis, m_ucsY, OdGeVector3d(0, 1, 0))
  ODDB_FIELD_D(double, Elevation, m_elevation, 0.0)
  ODDB_FIELD(OdDbObjectId, NamedUcsId, m_namedUcs)  // DXF 345
  ODDB_FIELD(OdDbObjectId, BaseUcsId, m_baseUcs)    // DXF 346
  ODDB_FIELD_D(int, UcsOrthoType, m_ucsOrtho, 1)   // DXF 76
  // The viewport that was last active (DXF 331); for paper layouts the overall viewport.
  ODDB_FIELD(OdDbObjectId, LastActiveViewportId, m_lastActiveVp)
  // The layout's first viewport: the paper-space viewport entity numbered 1 (the sheet).
  OdDbObjectId queryFirstViewportId() const;
};
using OdDbLayoutPtr = OdSmartPtr<OdDbLayout>;
