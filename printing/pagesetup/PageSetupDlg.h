#pragma once
// The page setup dialog ("打印页面设置"): edits the plot settings of one layout in place.
// Every change goes to the layout at once through the kit's plot settings validator, and
// the groups are redrawn from the layout; the caller's transaction undoes it all on Cancel.
#include <functional>

#include <QDialog>

#include "OdDbPlotSettingsValidator.h"
#include "OdGe.h"
#include "OdPsPlotStyles.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;
class QLayout;

class CPageSetupDlg : public QDialog {
  Q_OBJECT
 public:
  // Picks two corner points in the active drawing view; false when there is no drawing
  // view or the pick was cancelled. The shell hands this in.
  using PickPoints = std::function<bool(OdGePoint3d& first, OdGePoint3d& second)>;

  // The layout is the caller's, open for write while the dialog lives.
  CPageSetupDlg(OdDbPlotSettings* layout, PickPoints pick, QWidget* parent = nullptr);
  ~CPageSetupDlg() override;

  // Fills and selects every control; false (controls left empty and disabled) when the
  // layout has no database, the database no host services or those no validator.
  bool OnInitDialog();
  // Runs the dialog modally and answers IDOK or IDCANCEL. Unlike QDialog::exec, the
  // dialog may hide itself meanwhile (the window pick) without ending.
  int DoModal();

  // The plot style table editor (tests replace it).
  static std::function<bool(QWidget* parent, const QString& path, OdPsPlotStyleTablePtr& table)> s_editPlotStyleTable;

  // Handlers, named as the controls' notifications; public for the offscreen tests.
  void OnSelchangeDevice();
  void OnSelchangePaper();
  void OnSelchangePlotArea();
  void OnSelchangeView();
  void OnPickWindow();
  void OnSelchangeStyleSheet();
  void OnEditPlotStyleTable();
  void OnShowPlotStyles();
  void OnPlotOption();
  void OnSelchangeShadePlot();
  void OnSelchangeShadeQuality();
  void OnKillfocusShadeDpi();
  void OnSelchangeStdScale();
  void OnKillfocusCustomScale();
  void OnFitToPaper();
  void OnScaleLineweights();
  void OnSelchangeUnits();
  void OnOrientation();
  void OnKillfocusOffset();
  void OnCenterPlot();

  // The display name's canonical paper name; "" when the device has no papers.
  OdString CanonicalMediaName(const OdString& displayName);

 protected:
  void accept() override;

 private:
  // The fields exchanged with the controls.
  struct Fields {
    int showPlotStyles = 0, printLineweights = 0, plotWithStyles = 0, paperSpaceLast = 0, hidePaperSpace = 0;
    int dpi = 0;
    double windowMinX = 0, windowMinY = 0, windowMaxX = 0, windowMaxY = 0;
    double numerator = 1, denominator = 1;
    int fit = 0, scaleLineweights = 0, orientation = 0, upsideDown = 0, centered = 0;
    double offsetX = 0, offsetY = 0;
    double originX = 0, originY = 0;
    double marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    QString unitLabel, offsetXLabel, offsetYLabel, canonicalPaperName;
  };

  // The controls, their places and their notifications, in these steps.
  void BuildControls();
  void CreateControls();
  QLayout* LayOutLeftColumn();
  QLayout* LayOutRightColumn();
  QLayout* LayOutFigures();
  QWidget* MakeButtons();
  void ConnectNotifications();
  // Controls to fields (a number that does not parse is refused with a message, its field
  // keeps the value it had) and back.
  bool ReadFields();
  void ShowFields();
  bool ReadNumber(QLineEdit* edit, double& value);

  void ApplyDeviceAndMedia(OdString& device, const OdString& paper, bool skipUnchanged);
  int DefaultUnitsOfMedia();
  void FillDeviceList();
  void FillMediaList();
  void RefreshPlotArea(bool refill);
  bool HasNamedViewOfSpace();
  void PickWindow();
  void FillViewList(bool refill);
  void RefreshWindowFields();
  void RefreshPlotOptions();
  void RefreshShadePlot(bool refill);
  void RefreshStyleSheets(bool refill);
  void FillUnitsList();
  void RefreshScaleGroup(bool refill);
  void RefreshOrientation();
  void RefreshOffsetGroup();
  // Reports a value the validator or the layout refused; the layout keeps the old one.
  void Refused(unsigned messageId);
  bool Ready() const { return m_pValidator && m_pLayout; }
  // Runs a handler's body: not without a validator nor inside another handler; the fields
  // are read first (the body learns whether they all parsed).
  void Handle(const std::function<void(bool fieldsRead)>& body);
  // The refreshes after a scale or orientation change, and after an offset change.
  void RefreshAfterScaleChange();
  void RefreshAfterOffsetChange();

  // Handlers do not run inside one another: a message box takes the focus from an edit,
  // whose focus-lost notification would otherwise start its handler again.
  struct HandlerScope {
    bool& busy;
    bool entered;
    explicit HandlerScope(bool& b) : busy(b), entered(!b) { busy = true; }
    ~HandlerScope() {
      if (entered) busy = false;
    }
  };

  OdDbPlotSettings* m_pLayout;
  OdDbPlotSettingsValidatorPtr m_pValidator;
  PickPoints m_pick;
  Fields m_f;
  bool m_bInHandler = false;

  // Controls, by the resource's ids.
  QComboBox *m_cbStyleSheet, *m_cbDevice, *m_cbPaper, *m_cbPlotArea, *m_cbStdScale, *m_cbShadeQuality,
      *m_cbShadePlot, *m_cbView, *m_cbUnits;
  QCheckBox *m_chkShowStyles, *m_chkLineweights, *m_chkPlotStyles, *m_chkPaperLast, *m_chkHidePaper;
  QCheckBox *m_chkCenter, *m_chkFit, *m_chkScaleLw, *m_chkUpsideDown;
  QRadioButton *m_rbPortrait, *m_rbLandscape;
  QLineEdit *m_edDpi, *m_edOffsetX, *m_edOffsetY, *m_edNumerator, *m_edDenominator;
  QLineEdit *m_edWinMinX, *m_edWinMinY, *m_edWinMaxX, *m_edWinMaxY;
  QLineEdit *m_edMarginL, *m_edMarginR, *m_edMarginT, *m_edMarginB, *m_edOriginX, *m_edOriginY, *m_edCanonical;
  QLabel *m_lblUnit, *m_lblOffsetX, *m_lblOffsetY;
  QPushButton *m_btnPickWindow, *m_btnEditStyle;
  QGroupBox* m_grpCanonical;
};
