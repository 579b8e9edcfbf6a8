// Support-file search, the AutoCAD look-ups, the font test, the plot-style variable and
// the progress meter.
#include <cstdlib>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "AppFixture.h"
#include "FakeRegistry.h"
#include "OdDbDatabase.h"
#include "ResStrings.h"
#include "ZkFrameWnd.h"

namespace {
const OdString kProduct = u"SOFTWARE\\Autodesk\\AutoCAD\\R17.2\\ACAD-7001:804";

class Hosting : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    for (const char* f : {"acad/Fonts/afont.shx", "acad/Support/asupp.shx", "sup2/romans.shx", "sup1/sub/Txt.SHX",
                          "sup1/hatch.pat", "sup1/arial.ttf", "sup1/wood.jpg", "maps/wood.jpg", "plot/cfg/x.pc3",
                          "plot/styles/mono.ctb", "plot/styles/named.STB", "plot/desc/p.pmp", "prog/Fonts/progfont.shx",
                          "prog/Fonts/star*.shx", "sup2/plan.pdf"})
      touchFile(path(f));
    using R = RegistryRoot;
    for (R root : {R::LocalMachine, R::CurrentUser}) {
      reg.SetValue(root, u"SOFTWARE\\Autodesk\\AutoCAD", u"CurVer", u"R17.2");
      reg.SetValue(root, u"SOFTWARE\\Autodesk\\AutoCAD\\R17.2", u"CurVer", u"ACAD-7001:804");
      reg.AddKey(root, kProduct);
    }
    reg.SetValue(R::LocalMachine, kProduct, u"AcadLocation", od(path("acad")));
    // The profile key has no default value: its first subkey names the current profile.
    const OdString general = kProduct + u"\\Profiles\\<<Unnamed Profile>>\\General";
    reg.SetValue(R::CurrentUser, general, u"ACAD", od(path("sup1") + ";" + path("sup2")));
    reg.SetValue(R::CurrentUser, general, u"AVEMAPS", od(path("maps")));
    reg.SetValue(R::CurrentUser, general, u"PrinterConfigDir", od(path("plot/cfg")));
    reg.SetValue(R::CurrentUser, general, u"PrinterStyleSheetDir", od(path("plot/styles")));
    reg.SetValue(R::CurrentUser, general, u"PrinterDescDir", od(path("plot/desc")));
    SetAcadRegistry(&reg);
    g_strProgramFontsFolder = od(programDir + "/Fonts/");
    g_strAcadInstallFolder = GetAcadInstallFolder();
  }
  void TearDown() override {
    SetAcadRegistry(nullptr);
    AppFixture::TearDown();
  }
  static OdString od(const QString& s) { return toOdString(s); }
  CFakeRegistry reg;
};
}  // namespace

TEST_F(Hosting, SupportFileSearchAsATable) {
  struct Case {
    const char* name;
    int hint;
    const char* found;  // relative to the test folder; "" for none
  };
  const Case cases[] = {
      {"romans", 1, "sup2/romans.shx"},            // ".shx" added, second folder of the path
      {"ROMANS.SHX", 2, "sup2/romans.shx"},        // any case
      {"sub\\txt", 1, "sup1/sub/Txt.SHX"},         // "\" separators
      {"hatch.pat", 6, "sup1/hatch.pat"},
      {"arial.ttf", 3, "sup1/arial.ttf"},
      {"progfont", 8, "prog/Fonts/progfont.shx"},  // then the program's fonts
      {"afont", 1, "acad/Fonts/afont.shx"},        // then AutoCAD's fonts
      {"asupp", 1, "acad/Support/asupp.shx"},      // then AutoCAD's support folder
      {"missing", 1, ""},
      {"maps/wood.jpg", 10, "maps/wood.jpg"},      // texture maps by base name
      {"C:\\tex\\WOOD.JPG", 10, "maps/wood.jpg"},
      {"hatch.pat", 10, ""},                       // only along the texture path
      {"romans", 4, ""},                           // images and underlays only as named
      {"C:\\plans\\plan.pdf", 9, "sup2/plan.pdf"},   // underlays along the support path by name
      {"wood.jpg", 4, "sup1/wood.jpg"},              // images too
      {"plan.pdf", 0, ""},                         // other kinds are not searched
      {"mono.CTB", 0, "plot/styles/mono.ctb"},     // plot files whatever the kind
      {"named.stb", 7, "plot/styles/named.STB"},
      {"x.pc3", 5, "plot/cfg/x.pc3"},
      {"p.PMP", 1, "plot/desc/p.pmp"},
      {"nothere.ctb", 1, ""},
  };
  for (const Case& c : cases) {
    const OdString got = app->FindSupportFile(OdString(c.name), nullptr, c.hint);
    const OdString want = *c.found ? od(path(c.found)) : OdString();
    EXPECT_EQ(got.toUtf8(), want.toUtf8()) << c.name << " kind " << c.hint;
  }
  // The kit's own search comes first: a readable path is returned as it is.
  const OdString full = od(path("sup1/hatch.pat"));
  EXPECT_EQ(app->findFile(full, nullptr, OdDb::kTextureMapFile), full);
}

TEST_F(Hosting, RegistryFallbackOnlyForCurrentEntries) {
  EXPECT_EQ(GetAcadInstallFolder(), od(path("acad")));
  EXPECT_EQ(GetAcadProfileKey(), kProduct + u"\\Profiles\\<<Unnamed Profile>>");
  // A default value names the profile when there is one.
  reg.SetValue(RegistryRoot::CurrentUser, kProduct + u"\\Profiles", OdString(), u"Mine");
  EXPECT_EQ(GetAcadProfileKey(), kProduct + u"\\Profiles\\Mine");
  EXPECT_TRUE(GetAcadSupportPath().isEmpty());  // "Mine" has no "\General"
  // A missing value of a key with subkeys reads as nothing, not as the subkey's name.
  reg.AddKey(RegistryRoot::LocalMachine, kProduct + u"\\Applications");
  reg.SetValue(RegistryRoot::LocalMachine, kProduct, u"AcadLocation", u"");
  OdString value = u"untouched";
  EXPECT_FALSE(ReadRegistryString(RegistryRoot::LocalMachine, kProduct, u"Other", value, 1024));
  EXPECT_TRUE(value.isEmpty());
  value = u"untouched";
  EXPECT_FALSE(ReadRegistryString(RegistryRoot::LocalMachine, u"SOFTWARE\\None", u"CurVer", value, 32, true));
  EXPECT_EQ(value, OdString(u"untouched"));
  // Texts are cut to the buffer less one character.
  reg.SetValue(RegistryRoot::LocalMachine, u"SOFTWARE\\Autodesk\\AutoCAD", u"CurVer", OdString(40, u'v'));
  EXPECT_TRUE(ReadRegistryString(RegistryRoot::LocalMachine, u"SOFTWARE\\Autodesk\\AutoCAD", u"CurVer", value, 32, true));
  EXPECT_EQ(value.length(), 31u);
}

TEST_F(Hosting, FontFileExistsTakesTheNameLiterally) {
  struct Case {
    const char* name;
    bool exists;
  };
  const Case cases[] = {
      {"progfont", true}, {"PROGFONT.SHX", true}, {"afont", true}, {"asupp.shx", true}, {"x.PAT", true},
      {"y.ttc", true},    {"z.TTF", true},        {"missing", false}, {"*", false},     {"prog*", false},
      {"?rogfont", false}, {"star*", true},
  };
  for (const Case& c : cases) EXPECT_EQ(FontFileExists(OdString(c.name)), c.exists) << c.name;
  g_strAcadInstallFolder.clear();
  EXPECT_FALSE(FontFileExists(u"afont"));
}

TEST_F(Hosting, PlotStyleVariableKeepsTheUsersElseAutoCADsElseTheProgramsOwn) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  const QString own = data.path() + "/Quorlan/Zarvik Plus/PlotStyles";
  SetPlotStylePathEnv(std::nullopt);
  ASSERT_NE(std::getenv("DDPLOTSTYLEPATHS"), nullptr);
  EXPECT_EQ(QString(std::getenv("DDPLOTSTYLEPATHS")), path("plot/styles"));
  EXPECT_FALSE(QFileInfo::exists(own));  // AutoCAD's folder: ours is not made
  SetPlotStylePathEnv(std::string("/home/u/tables;/srv/tables"));  // the user's own stays
  EXPECT_EQ(QString(std::getenv("DDPLOTSTYLEPATHS")), "/home/u/tables;/srv/tables");
  SetAcadRegistry(nullptr);  // no AutoCAD: the program's own folder, made on first use
  SetPlotStylePathEnv(std::nullopt);
  ASSERT_NE(std::getenv("DDPLOTSTYLEPATHS"), nullptr);
  EXPECT_EQ(QString(std::getenv("DDPLOTSTYLEPATHS")), own);
  EXPECT_TRUE(QFileInfo(own).isDir());
  // A table saved there is found by name.
  touchFile(own + "/saved.ctb");
  EXPECT_EQ(app->FindSupportFile(u"saved.ctb", nullptr, 0), od(own + "/saved.ctb"));
  ::unsetenv("DDPLOTSTYLEPATHS");
  QDir(own).removeRecursively();
  // Without AutoCAD every look-up is empty, yet the program's fonts are still found.
  EXPECT_TRUE(GetAcadInstallFolder().isEmpty());
  EXPECT_TRUE(GetAcadSupportPath().isEmpty());
  EXPECT_EQ(app->FindSupportFile(u"progfont", nullptr, 1), od(path("prog/Fonts/progfont.shx")));
  EXPECT_TRUE(app->FindSupportFile(u"mono.ctb", nullptr, 0).isEmpty());
  // A table that came with the drawing is found beside it, and only there.
  touchFile(path("job/mono.ctb"));
  OdDbDatabasePtr db = OdDbDatabase::create();
  db->setFilename(od(path("job/plan.dwg")));
  EXPECT_EQ(app->FindSupportFile(u"mono.ctb", db.get(), 0), od(path("job/mono.ctb")));
  EXPECT_TRUE(app->FindSupportFile(u"other.ctb", db.get(), 0).isEmpty());
  EXPECT_TRUE(app->FindSupportFile(u"mono.ctb", nullptr, 0).isEmpty());
}

namespace {
struct ProgressFrame : ZkFrameWnd {
  bool SetStatusText(const QString& t) override { texts << t; return true; }
  void SetProgressPos(int p) override { positions.push_back(p); }
  void ShowProgress(bool s) override { shown.push_back(s); }
  QStringList texts;
  std::vector<int> positions;
  std::vector<bool> shown;
};
}  // namespace

using Progress = AppFixture;

TEST_F(Progress, MeterArithmetic) {
  auto* frame = new ProgressFrame;
  app->SetMainWnd(frame);
  ExHostAppServices* meter = app.get();  // as the kit reaches it

  meter->setLimit(4);
  meter->start(u"ignored");
  EXPECT_EQ(frame->shown, std::vector<bool>{true});
  for (int i = 0; i < 4; ++i) meter->meterProgress();
  meter->stop();
  EXPECT_EQ(frame->positions, (std::vector<int>{0, 25, 50, 75, 100}));
  EXPECT_EQ(frame->texts.back(), QString::fromUtf8("处理文档已完成<100%>"));

  struct Case {
    int limit, steps;
    std::vector<int> shown;
  };
  const Case cases[] = {
      {0, 3, {0, 100, 100}},          // a limit of 0 is 1; 200 shows as 100
      {10, 14, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 10, 20, 30}},  // above 100 shown less 100
      {1000, 12, {0, 1}},            // a percentage already shown is not shown again
  };
  for (const Case& c : cases) {
    frame->positions.clear();
    meter->setLimit(c.limit);
    meter->start();
    for (int i = 0; i < c.steps; ++i) meter->meterProgress();
    EXPECT_EQ(frame->positions, c.shown) << c.limit;
  }
  // The limit persists across runs; the end shows 100 unless it was already shown.
  meter->setLimit(2);
  meter->start();
  meter->meterProgress();
  meter->meterProgress();
  meter->meterProgress();
  frame->positions.clear();
  meter->stop();
  EXPECT_TRUE(frame->positions.empty());
  delete frame;
}
