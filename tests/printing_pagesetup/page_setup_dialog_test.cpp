// The page setup dialog offscreen, on a drawing's layouts and a fake printer catalogue:
// each group writes the layout, refusals keep the old value and say why.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ExHostAppServices.h"
#include "OdDbDatabase.h"
#include "OdDbPlotSettingsValidatorImpl.h"
#include "OdDbSymbolTable.h"
#include "PageSetupDlg.h"
#include "QtTestEnv.h"
#include "ZkMessageBox.h"

namespace {
namespace fs = std::filesystem;

// Builds one paper entry for the fake catalogue. Every paper gets 4 mm left and right margins and
// 6 mm top and bottom margins, which is why OpeningShowsTheLayout reads "4" and "6" from the
// margin fields. Units default to 1; the inch papers pass 0, the same value queryPaperUnits
// reports once inches are chosen.
PrinterMedia paper(const char* canonical, const char* display, double w, double h, int units = 1) {
  PrinterMedia m;
  m.canonicalName = canonical;
  m.displayName = OdString::fromUtf8(display);
  m.widthMm = w;
  m.heightMm = h;
  m.leftMm = m.rightMm = 4;
  m.topMm = m.bottomMm = 6;
  m.defaultUnits = units;
  return m;
}

// Host services whose support-file search looks in one folder.
class Host : public ExHostAppServices {
 public:
  // The folder that findFile searches. SetUp names it after the process id and TearDown deletes
  // it.
  fs::path folder;
  // Resolves a name only when that file exists in the folder, and returns an empty string
  // otherwise. After the editor test deletes monochrome.ctb, this lookup fails and no editor
  // opens.
  OdString findFile(const OdString& name, OdDbDatabase*, OdDb::FindFileHint) override {
    const fs::path p = folder / name.toUtf8();
    return fs::exists(p) ? OdString(p.string()) : OdString();
  }
  // Reference counting does nothing here, so the host's lifetime is simply that of the fixture
  // member whose address SetUp hands to the database.
  void addRef() override {}
  void release() override {}
};

// Shared state for each test: a validator over a fake printer catalogue, installed globally; a
// fresh database with its two layouts split into model and paperLayout; a scripted window pick;
// and a recorder for the message boxes the dialog raises.
struct PageSetup : ::testing::Test {
  Host host;
  std::shared_ptr<FakePrinterCatalogue> printers = std::make_shared<FakePrinterCatalogue>();
  // The validator keeps the shared catalogue. Printers a test adds before opening the dialog, as
  // in ANewPrinterKeepsThePaperBySizeElseTakesItsOwnDefault, therefore appear in the dialog.
  OdSmartPtr<OdDbPlotSettingsValidatorImpl> validator = new OdDbPlotSettingsValidatorImpl(printers);
  OdDbDatabasePtr db = OdDbDatabase::create();
  OdDbLayoutPtr model, paperLayout;
  std::vector<OdGePoint3d> picks;  // what the next window pick answers: two points, or none (cancelled)
  // Counts every pick request, whether answered or cancelled. WindowPickFillsThePlotWindow expects
  // 3: one from choosing the window area and two from button clicks.
  int pickCount = 0;
  std::unique_ptr<CPageSetupDlg> dlg;
  ZkMessageBoxRecorder messages;

  void SetUp() override {
    host.folder = fs::temp_directory_path() / ("zk_pagesetup_" + std::to_string(::getpid()));
    fs::create_directories(host.folder);
    // This file holds text that is not a plot style table, yet it is still listed. The editor test
    // expects to receive a null table from it.
    std::ofstream(host.folder / "monochrome.ctb") << "not a table";
    std::ofstream(host.folder / "grey.ctb") << "x";
    // Style sheets are listed from the same folder that findFile searches, so a listed name can
    // also be opened.
    validator->setStyleSheetFolders([this] { return std::vector<OdString>{OdString(host.folder.string())}; });
    // Office Laser has metric A4 and A3 plus an inch Letter. Plotter shares A3 but lacks A4, and
    // Empty Printer has no papers. The last field is the index of the printer's own paper, as the
    // later cups-pdf case shows.
    printers->addPrinter({u"Office Laser",
                          {paper("A4", "A4", 210, 297), paper("A3", "A3", 297, 420), paper("Letter", "信纸", 215.9, 279.4, 0)},
                          0});
    printers->addPrinter({u"Plotter", {paper("A1", "A1", 594, 841), paper("A3", "A3", 297, 420)}, 0});
    printers->addPrinter({u"Empty Printer", {}, 0});
    odDbSetPlotSettingsValidator(validator);
    db->setHostServices(&host);
    // A new database holds one model layout and one paper layout. The conditional assigns each to
    // its member, and the ASSERT below stops the test if either is missing.
    for (const OdDbObjectId& id : db->queryLayoutIds()) {
      OdDbLayoutPtr l = id.openAs<OdDbLayout>(OdDb::kForWrite);
      (l->testModelType() ? model : paperLayout) = l;
    }
    ASSERT_TRUE(model && paperLayout);
    // Both start on a printer that is there, with a known paper.
    for (OdDbLayout* l : {model.get(), paperLayout.get()}) ASSERT_EQ(validator->applyDeviceAndPaper(l, u"Office Laser", u"A4"), eOk);
  }
  // The dialog is destroyed before the global validator is cleared, and only then is the temporary
  // folder removed.
  void TearDown() override {
    dlg.reset();
    odDbSetPlotSettingsValidator(nullptr);
    fs::remove_all(host.folder);
  }

  // Replaces any earlier dialog, since several tests open more than once. The pick callback counts
  // each request and answers only when picks holds exactly two points; otherwise it returns false,
  // which stands for a cancelled pick.
  CPageSetupDlg& open(OdDbLayout* layout) {
    dlg = std::make_unique<CPageSetupDlg>(layout, [this](OdGePoint3d& a, OdGePoint3d& b) {
      ++pickCount;
      if (picks.size() != 2) return false;
      a = picks[0];
      b = picks[1];
      return true;
    });
    EXPECT_TRUE(dlg->OnInitDialog());
    return *dlg;
  }
  template <class W>
  W* ctl(int id) {
    // Controls are found by object name, which is the decimal text of their numeric id. A missing
    // control fails the test and reports the id.
    W* w = dlg->findChild<W*>(QString::number(id));
    EXPECT_TRUE(w) << id;
    return w;
  }
  // Returns every entry of a combo in display order, so whole lists can be compared.
  QStringList items(int id) {
    QStringList out;
    auto* c = ctl<QComboBox>(id);
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }
  // What a user does: choose an entry, click, type and leave.
  void choose(int id, const QString& text) {
    auto* c = ctl<QComboBox>(id);
    const int i = c->findText(text);
    ASSERT_GE(i, 0) << id << " " << text.toStdString();
    c->setCurrentIndex(i);
    emit c->activated(i);
  }
  void click(int id) { ctl<QAbstractButton>(id)->click(); }
  // setText emits no editingFinished, so the signal is emitted here to stand for leaving the
  // field.
  void type(int id, const QString& text) {
    auto* e = ctl<QLineEdit>(id);
    e->setText(text);
    emit e->editingFinished();
  }
  QString text(int id) { return ctl<QLineEdit>(id)->text(); }
};

// Converts UTF-8 literals so the expected Chinese labels compare equal to the widgets' QStrings.
QString U(const char* s) { return QString::fromUtf8(s); }

TEST_F(PageSetup, OpeningShowsTheLayout) {
  // The sheet is stored as "GREY.ctb", but the list selects "grey.ctb", so the match ignores case.
  model->changePlotType(OdDbPlotSettings::kExtents);
  model->changeStyleSheetName(u"GREY.ctb");
  open(model.get());
  EXPECT_EQ(dlg->windowTitle(), U("打印页面设置"));
  EXPECT_EQ(items(1143), (QStringList{"None", "Office Laser", "Plotter", "Empty Printer"}));
  EXPECT_EQ(ctl<QComboBox>(1143)->currentText(), "Office Laser");
  EXPECT_EQ(items(1135), (QStringList{"A4", "A3", U("信纸")}));
  EXPECT_EQ(ctl<QComboBox>(1135)->currentText(), "A4");
  EXPECT_EQ(items(1148), (QStringList{U("显示"), U("充满"), U("图形界限"), U("窗口")}));
  EXPECT_EQ(ctl<QComboBox>(1148)->currentText(), U("充满"));
  EXPECT_EQ(ctl<QComboBox>(1136)->count(), 33);
  // The list is "None" followed by the folder's .ctb files in alphabetical order, whether or not
  // their contents are valid tables.
  EXPECT_EQ(items(1268), (QStringList{"None", "grey.ctb", "monochrome.ctb"}));
  EXPECT_EQ(ctl<QComboBox>(1268)->currentText(), "grey.ctb");
  EXPECT_EQ(items(1150), (QStringList{U("按显示"), U("线框"), U("消隐"), U("渲染")}));
  EXPECT_EQ(items(1275), (QStringList{U("草稿"), U("预览"), U("常规"), U("演示"), U("最大"), U("自定义")}));
  EXPECT_EQ(text(1274), "A4");
  EXPECT_EQ(text(1270), "4");
  EXPECT_EQ(text(1272), "6");
  // On the model layout the paper-space options are off.
  for (int id : {1265, 1263, 1276, 1260}) EXPECT_FALSE(ctl<QWidget>(id)->isEnabled()) << id;
  EXPECT_TRUE(messages.Calls().empty());
}

TEST_F(PageSetup, PlotAreaListFollowsTheSpaceAndItsNamedViews) {
  // A paper-space named view alone adds no entry to the model layout's list, and the view combo
  // stays disabled.
  auto views = db->queryViewTableId().openAs<OdDbViewTable>(OdDb::kForWrite);
  auto paperView = OdDbViewTableRecord::createObject();
  paperView->changeName(u"Sheet");
  paperView->changePaperSpaceView(true);
  views->add(paperView);
  open(model.get());
  EXPECT_EQ(items(1148), (QStringList{U("显示"), U("充满"), U("图形界限"), U("窗口")}));
  EXPECT_FALSE(ctl<QComboBox>(1149)->isEnabled());

  // A model-space view inserts an entry before the last one. The view combo lists only model-space
  // views, so "Sheet" is absent.
  auto front = OdDbViewTableRecord::createObject();
  front->changeName(u"Front");
  views->add(front);
  open(model.get());
  EXPECT_EQ(items(1148), (QStringList{U("显示"), U("充满"), U("图形界限"), U("视口"), U("窗口")}));
  EXPECT_EQ(items(1149), QStringList{"Front"});
  // That entry stores kView, shows the view list and hides 1257, the button the window test clicks
  // to pick again.
  choose(1148, U("视口"));
  EXPECT_EQ(model->queryPlotType(), OdDbPlotSettings::kView);
  EXPECT_FALSE(ctl<QWidget>(1149)->isHidden());
  EXPECT_TRUE(ctl<QWidget>(1257)->isHidden());
  choose(1149, "Front");
  EXPECT_EQ(model->queryPlotViewName(), OdString(u"Front"));

  open(paperLayout.get());
  EXPECT_EQ(items(1148), (QStringList{U("显示"), U("充满"), U("布局"), U("视口"), U("窗口")}));
  EXPECT_EQ(items(1149), QStringList{"Sheet"});
}

TEST_F(PageSetup, EveryGroupWritesTheLayout) {
  open(paperLayout.get());
  OdDbLayout& l = *paperLayout;
  choose(1143, "Plotter");  // the old paper A4 is not there: the first paper
  EXPECT_EQ(l.queryDeviceName(), OdString(u"Plotter"));
  EXPECT_EQ(l.queryPaperSizeName(), OdString(u"A1"));
  choose(1135, "A3");
  EXPECT_EQ(l.queryPaperSizeName(), OdString(u"A3"));
  choose(1143, "Office Laser");  // A3 is there too: kept
  EXPECT_EQ(l.queryPaperSizeName(), OdString(u"A3"));

  choose(1148, U("充满"));
  EXPECT_EQ(l.queryPlotType(), OdDbPlotSettings::kExtents);
  // Centring disables the origin fields. The second click turns centring off so the typed origin
  // is written.
  click(1258);
  EXPECT_TRUE(l.testCentered());
  EXPECT_FALSE(ctl<QWidget>(1137)->isEnabled());
  click(1258);
  type(1137, "12.5");
  type(1138, "-3");
  EXPECT_EQ(l.queryPlotOrigin(), OdGePoint2d(12.5, -3));

  // "1:50" is stored as standard scale type 25 and is also written out as numerator 1 and
  // denominator 50.
  choose(1136, "1:50");
  EXPECT_TRUE(l.testUseStandardScale());
  EXPECT_EQ(l.queryStandardScaleType(), 25);
  EXPECT_EQ(text(1139), "1");
  EXPECT_EQ(text(1140), "50");
  EXPECT_EQ(ctl<QLabel>(1145)->text(), "units");
  // Typing a numerator turns the standard scale off, stores 3:50, and moves the combo to its last
  // entry.
  type(1139, "3");
  double n = 0, d = 0;
  l.queryCustomScale(n, d);
  EXPECT_FALSE(l.testUseStandardScale());
  EXPECT_EQ(n, 3);
  EXPECT_EQ(d, 50);
  EXPECT_EQ(ctl<QComboBox>(1136)->currentText(), U("自定义"));
  // 1259 switches to standard scale type 0 with value 0 and disables the numerator field. The
  // second click switches it off again.
  click(1259);
  EXPECT_TRUE(l.testUseStandardScale());
  EXPECT_EQ(l.queryStandardScaleType(), 0);
  EXPECT_EQ(l.queryStandardScaleValue(), 0);
  EXPECT_FALSE(ctl<QWidget>(1139)->isEnabled());
  click(1259);
  EXPECT_FALSE(l.testUseStandardScale());
  click(1260);
  EXPECT_TRUE(l.testScaleLineweights());

  // Changing units keeps the physical scale: 50 mm per unit becomes a denominator of 50 × 25.4 =
  // 1270.
  choose(1282, "inches");
  EXPECT_EQ(l.queryPaperUnits(), 0);
  l.queryCustomScale(n, d);
  EXPECT_DOUBLE_EQ(d, 50 * 25.4);  // the same physical scale in inches

  click(1142);  // 横向 on an upright sheet
  EXPECT_EQ(l.queryRotation(), 1);
  // A further click on 1261 moves the stored rotation from 1 to 3.
  click(1261);
  EXPECT_EQ(l.queryRotation(), 3);

  click(1264);  // plot with styles off: lineweights become the layout's own choice
  EXPECT_FALSE(l.testPlotPlotStyles());
  EXPECT_TRUE(ctl<QWidget>(1262)->isEnabled());
  click(1262);
  EXPECT_FALSE(l.testPrintLineweights());
  click(1265);
  EXPECT_TRUE(l.testDrawViewportsFirst());
  click(1263);
  EXPECT_TRUE(l.testPlotHidden());
  // Turning styles back on disables 1262 and shows it checked.
  click(1264);
  EXPECT_TRUE(l.testPlotPlotStyles());
  EXPECT_FALSE(ctl<QWidget>(1262)->isEnabled());
  EXPECT_TRUE(ctl<QCheckBox>(1262)->isChecked());
  EXPECT_FALSE(l.testPrintLineweights());  // written only by the next click on an option

  // The last quality entry stores 5, and the DPI field then accepts 450.
  choose(1275, U("自定义"));
  EXPECT_EQ(l.queryShadePlotQuality(), 5);
  type(1152, "450");
  EXPECT_EQ(l.queryShadePlotDpi(), 450);
  EXPECT_FALSE(ctl<QWidget>(1150)->isEnabled());  // paper space: the mode is the viewports'

  // Choosing a table enables the edit button 1269. "None" clears the name and disables the button
  // again.
  choose(1268, "monochrome.ctb");
  EXPECT_EQ(l.queryStyleSheetName(), OdString(u"monochrome.ctb"));
  EXPECT_TRUE(ctl<QWidget>(1269)->isEnabled());
  click(1276);
  EXPECT_TRUE(l.testShowPlotStyles());
  choose(1268, "None");
  EXPECT_TRUE(l.queryStyleSheetName().isEmpty());
  EXPECT_FALSE(ctl<QWidget>(1269)->isEnabled());

  choose(1148, U("布局"));
  EXPECT_EQ(l.queryPlotType(), OdDbPlotSettings::kLayout);
  EXPECT_FALSE(ctl<QWidget>(1259)->isEnabled());
  EXPECT_TRUE(messages.Calls().empty());
}

// Quality 5 and DPI 300 are set before opening. Mode 1 disables both controls, the last mode
// re-enables them, and the field shows the stored 300.
TEST_F(PageSetup, ShadeQualityAndDpiFollowTheModelLayoutsMode) {
  model->changeShadePlotQuality(5);
  model->changeShadePlotDpi(300);
  open(model.get());
  choose(1150, U("线框"));
  EXPECT_EQ(model->queryShadePlotMode(), 1);
  EXPECT_FALSE(ctl<QWidget>(1275)->isEnabled());
  EXPECT_FALSE(ctl<QWidget>(1152)->isEnabled());
  choose(1150, U("渲染"));
  EXPECT_TRUE(ctl<QWidget>(1275)->isEnabled());
  EXPECT_TRUE(ctl<QWidget>(1152)->isEnabled());
  EXPECT_EQ(text(1152), "300");
}

TEST_F(PageSetup, WindowPickFillsThePlotWindow) {
  open(model.get());
  // The corners are given in reverse order. The stored window is min to max: (40,30) and (-10,5)
  // become -10,5 to 40,30, and the four fields show the same values.
  picks = {OdGePoint3d(40, 30, 0), OdGePoint3d(-10, 5, 0)};
  choose(1148, U("窗口"));
  EXPECT_EQ(pickCount, 1);
  EXPECT_EQ(model->queryPlotType(), OdDbPlotSettings::kWindow);
  double x0, y0, x1, y1;
  model->queryPlotWindow(x0, y0, x1, y1);
  EXPECT_EQ((std::vector<double>{x0, y0, x1, y1}), (std::vector<double>{-10, 5, 40, 30}));
  EXPECT_EQ((QStringList{text(1277), text(1278), text(1279), text(1280)}), (QStringList{"-10", "5", "40", "30"}));
  EXPECT_FALSE(ctl<QWidget>(1257)->isHidden());
  EXPECT_FALSE(dlg->isHidden() && dlg->isVisible());

  // A cancelled pick keeps the old window; so does a window without area, with a reason.
  picks.clear();
  // With picks empty, the callback returns false: the window is unchanged and no message is
  // raised.
  click(1257);
  // Both corners share x = 7, so the window has no width. It is refused, the old window stays and
  // message 41803 is recorded.
  picks = {OdGePoint3d(7, 1, 0), OdGePoint3d(7, 9, 0)};
  click(1257);
  EXPECT_EQ(pickCount, 3);
  model->queryPlotWindow(x0, y0, x1, y1);
  EXPECT_EQ((std::vector<double>{x0, y0, x1, y1}), (std::vector<double>{-10, 5, 40, 30}));
  EXPECT_EQ(messages.Ids(), std::vector<unsigned>{41803});
}

TEST_F(PageSetup, RefusedValuesKeepTheOldOneAndSayWhy) {
  open(paperLayout.get());
  OdDbLayout& l = *paperLayout;
  // A zero denominator is refused: the denominator stays 1 and its field shows "1" again, while
  // the numerator 2 is kept.
  type(1139, "2");
  type(1140, "0");  // an infinite scale
  double n = 0, d = 0;
  l.queryCustomScale(n, d);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(text(1140), "1");
  type(1139, "-4");
  l.queryCustomScale(n, d);
  EXPECT_EQ(n, 2);
  type(1139, "abc");  // not a number
  l.queryCustomScale(n, d);
  EXPECT_EQ(n, 2);
  // Messages are recorded in order: 41802 for the zero denominator, 41802 for -4, and 41801 for
  // text that is not a number.
  EXPECT_EQ(messages.Ids(), (std::vector<unsigned>{41802, 41802, 41801}));

  // The DPI below 100: the dialog stays, the DPI stays, the reason is given.
  type(1139, "2");
  choose(1275, U("自定义"));
  // 50 is refused: the stored DPI stays 300, the field shows 300 again, 41804 is recorded, and the
  // dialog is not accepted.
  type(1152, "50");
  EXPECT_EQ(l.queryShadePlotDpi(), 300);
  EXPECT_EQ(text(1152), "300");
  EXPECT_EQ(messages.Ids().back(), 41804u);
  EXPECT_FALSE(dlg->result() == QDialog::Accepted);
}

TEST_F(PageSetup, UninstalledPlotterFallsBackAndAPrinterWithoutPapersShowsNone) {
  // A device missing from the catalogue becomes "None". The paper becomes "none_user_media" but
  // keeps its 594 × 841 size.
  paperLayout->changeDeviceName(u"Gone Plotter.pc3");
  paperLayout->changePaperSizeName(u"ISO_A1_(594.00_x_841.00_MM)");
  paperLayout->changePaperSize(OdGePoint2d(594, 841));
  open(paperLayout.get());
  EXPECT_EQ(paperLayout->queryDeviceName(), OdString(u"None"));
  EXPECT_EQ(ctl<QComboBox>(1143)->currentText(), "None");
  EXPECT_EQ(paperLayout->queryPaperSizeName(), OdString(u"none_user_media"));
  double w = 0, h = 0;
  paperLayout->queryPaperSize(w, h);
  EXPECT_EQ(w, 594);  // the sheet is kept under user media
  EXPECT_EQ(h, 841);

  // A printer without papers leaves the paper combo empty at index -1, and CanonicalMediaName
  // finds nothing for "A4".
  choose(1143, "Empty Printer");
  EXPECT_EQ(paperLayout->queryDeviceName(), OdString(u"Empty Printer"));
  EXPECT_EQ(ctl<QComboBox>(1135)->count(), 0);
  EXPECT_EQ(ctl<QComboBox>(1135)->currentIndex(), -1);  // the placeholder: paper unknown
  EXPECT_TRUE(dlg->CanonicalMediaName(u"A4").isEmpty());
}

TEST_F(PageSetup, ANewPrinterKeepsThePaperBySizeElseTakesItsOwnDefault) {
  // A print queue naming its papers its own way; its own paper is A4, not its first.
  printers->addPrinter({u"cups-pdf",
                        {paper("11x14", "11x14", 279.4, 355.6, 0), paper("Letter", "Letter", 215.9, 279.4, 0),
                         paper("A4", "A4", 210, 297)},
                        2});
  printers->addPrinter({u"Photo", {paper("10x15", "10x15cm", 100, 150), paper("A5", "A5", 148, 210)}, 1});
  // The stored size is 279.4 × 215.9 under a name that no printer has. cups-pdf has a Letter of
  // the same size, turned, so Letter is chosen by size rather than by name.
  paperLayout->changeDeviceName(u"None");
  paperLayout->changePaperSizeName(u"ANSI_A_(11.00_x_8.50_Inches)");
  paperLayout->changePaperSize(OdGePoint2d(279.4, 215.9));  // Letter turned
  open(paperLayout.get());
  choose(1143, "cups-pdf");
  EXPECT_EQ(paperLayout->queryPaperSizeName(), OdString(u"Letter"));
  EXPECT_EQ(ctl<QComboBox>(1135)->currentText(), "Letter");
  // Photo has no paper of that size, so its own paper at index 1, A5, is taken. cups-pdf then has
  // no A5 and falls back to index 2, A4.
  choose(1143, "Photo");  // no Letter there: its own paper
  EXPECT_EQ(paperLayout->queryPaperSizeName(), OdString(u"A5"));
  EXPECT_EQ(ctl<QComboBox>(1135)->currentText(), "A5");
  choose(1143, "cups-pdf");  // nor A5 here: again its own, A4
  EXPECT_EQ(paperLayout->queryPaperSizeName(), OdString(u"A4"));
  EXPECT_EQ(ctl<QComboBox>(1135)->currentText(), "A4");
}

TEST_F(PageSetup, NumbersShowRoundedAndAFieldLeftAsShownKeepsItsValue) {
  // 11.55f widened to double is not exactly 11.55, and the denominator has more digits than the
  // field shows. Both are shown rounded: "11.55" and "2.584895".
  const double offset = double(11.55f);  // stored in single precision by the program that wrote it
  const double denominator = 2.58489546470837;
  paperLayout->changePlotOrigin(OdGePoint2d(offset, 20));
  paperLayout->changeUseStandardScale(false);
  paperLayout->changeCustomPrintScaleNumerator(1);
  paperLayout->changeCustomPrintScaleDenominator(denominator);
  open(paperLayout.get());
  EXPECT_EQ(text(1137), "11.55");
  EXPECT_EQ(text(1140), "2.584895");
  EXPECT_EQ(text(1270), "4");  // margins
  // Passing through the fields changes nothing.
  type(1137, text(1137));
  type(1140, text(1140));
  double x = 0, y = 0, n = 0, d = 0;
  paperLayout->queryPlotOrigin(x, y);
  paperLayout->queryCustomScale(n, d);
  EXPECT_EQ(x, offset);
  EXPECT_EQ(d, denominator);
  type(1140, "2.5");  // a value typed is taken as typed
  paperLayout->queryCustomScale(n, d);
  EXPECT_EQ(d, 2.5);
}

TEST_F(PageSetup, PaperWithOtherUnitsSwitchesTheUnitsAndConvertsTheScale) {
  open(paperLayout.get());
  // Sets a 1:10 scale in millimetres. The inch paper then switches units to 0 and the denominator
  // to 10 × 25.4 = 254.
  type(1139, "1");
  type(1140, "10");
  ASSERT_EQ(paperLayout->queryPaperUnits(), 1);
  choose(1135, U("信纸"));  // an inch paper
  EXPECT_EQ(paperLayout->queryPaperUnits(), 0);
  EXPECT_EQ(ctl<QComboBox>(1282)->currentText(), "inches");
  double n = 0, d = 0;
  paperLayout->queryCustomScale(n, d);
  EXPECT_DOUBLE_EQ(d, 10 * 25.4);
  // The orientation shown stays: upright on the new sheet too.
  EXPECT_TRUE(ctl<QRadioButton>(1141)->isChecked());
  EXPECT_EQ(paperLayout->queryRotation(), 0);
}

TEST_F(PageSetup, PlotStyleEditorOpensOnTheFoundTable) {
  QString editedPath;
  int runs = 0;
  // The editor hook is static, so it is saved here and restored at the end. The fake receives the
  // full path found in the folder, returns false, and the sheet name stays as chosen.
  auto saved = CPageSetupDlg::s_editPlotStyleTable;
  CPageSetupDlg::s_editPlotStyleTable = [&](QWidget*, const QString& path, OdPsPlotStyleTablePtr& table) {
    ++runs;
    editedPath = path;
    EXPECT_FALSE(table);  // the file holds no table: the editor gets none
    return false;
  };
  open(paperLayout.get());
  choose(1268, "monochrome.ctb");
  click(1269);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(editedPath, QString::fromStdString((host.folder / "monochrome.ctb").string()));
  EXPECT_EQ(paperLayout->queryStyleSheetName(), OdString(u"monochrome.ctb"));
  // Once the file is gone, findFile fails and the second click opens nothing, so runs stays at 1.
  fs::remove(host.folder / "monochrome.ctb");
  click(1269);  // not found: nothing opens
  EXPECT_EQ(runs, 1);
  CPageSetupDlg::s_editPlotStyleTable = saved;
}

TEST_F(PageSetup, WithoutAValidatorNothingIsFilled) {
  // Without a validator, OnInitDialog returns false and the printer combo stays empty. Each
  // handler is then called directly, with no pick callback, and must return without reaching a
  // validator.
  odDbSetPlotSettingsValidator(nullptr);
  CPageSetupDlg d(paperLayout.get(), nullptr);
  EXPECT_FALSE(d.OnInitDialog());
  EXPECT_EQ(d.findChild<QComboBox*>("1143")->count(), 0);
  d.OnSelchangeDevice();  // no handler reaches the missing validator
  d.OnPickWindow();
  d.OnKillfocusCustomScale();
}

}  // namespace
