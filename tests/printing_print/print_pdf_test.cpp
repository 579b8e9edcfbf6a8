// Printing to PDF as a user does, checked against the renderer: every layout of the sample
// drawings, and model space with its extents, printed through the bitmap bands and through
// the 2D device straight onto the PDF painter, turned into pixels by pdftoppm, must put its
// ink where kitrender puts it for the same camera at the same size.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTransform>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <map>

#include "OdPsPlotStyleServicesImpl.h"
#include "OdStreamBuf.h"
#include "print_tools.h"

namespace fs = std::filesystem;
using namespace printcheck;

namespace {

const std::string kTools = std::string(ZARVIK_BINARY_DIR) + "/tools/";
const fs::path kFixtures = ZARVIK_FIXTURES_DIR;
constexpr int kDpi = 150;  // pages wider and taller than one band: bands meet both ways

std::vector<std::string> layoutsOf(const std::string& file) {
  Outcome r = run(kTools + "kitdump --json " + quote(file));
  std::vector<std::string> names;
  const auto pos = r.output.find('{');
  if (pos == std::string::npos) return names;
  QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.output.substr(pos)));
  for (const QJsonValue& l : doc.object().value("layouts").toArray()) names.push_back(l.toObject().value("name").toString().toStdString());
  return names;
}

struct Compared {
  double printInked = 0, renderInked = 0;  // share of each side's ink the other covers
  int printInk = 0, renderInk = 0;
  std::string error;
};

// Prints one layout and compares it with kitrender; extra: more kitprint arguments.
Compared printAndCompare(const std::string& file, const std::string& layout, bool bands, const std::string& extra,
                         const QString& dir) {
  Compared c;
  const std::string pdf = (dir + "/page.pdf").toStdString(), png = (dir + "/page").toStdString();
  Outcome p = run(kTools + "kitprint " + quote(file) + " -o " + quote(pdf) + " --layout " + quote(layout) +
                  (bands ? " --bands" : " --direct") + " --dpi " + std::to_string(kDpi) + " --info" + extra);
  if (p.exitCode != 0) {
    c.error = "kitprint: " + p.output;
    return c;
  }
  PageInfo info = parseInfo(p.output);
  // A layout turned a quarter (landscape on an upright sheet) must read upright on its page,
  // not upside down; three quarters and a half turn come out turned half round.
  if (info.ok && info.flipped() != (info.rotation == 2 || info.rotation == 3)) {
    c.error = "rotation " + std::to_string(info.rotation) + (info.flipped() ? " printed upside down" : " printed upright");
    return c;
  }
  if (!info.ok) {
    c.error = "kitprint --info: " + p.output;
    return c;
  }
  Outcome t = run("pdftoppm -r " + std::to_string(kDpi) + " -png -singlefile " + quote(pdf) + " " + quote(png));
  QImage printed(QString::fromStdString(png + ".png"));
  if (t.exitCode != 0 || printed.isNull()) {
    c.error = "pdftoppm: " + t.output;
    return c;
  }
  const long ow = std::labs(info.outRight - info.outLeft), oh = std::labs(info.outBottom - info.outTop);
  const std::string rendered = (dir + "/render.png").toStdString();
  Outcome k = run(kTools + "kitrender " + quote(file) + " -o " + quote(rendered) + " --layout " + quote(layout) +
                  " --background 0xFFFFFF --size " + std::to_string(ow) + "x" + std::to_string(oh) + " --camera " +
                  info.camera + (extra.find("--style-sheet") == std::string::npos ? "" : ""));
  QImage render(QString::fromStdString(rendered));
  if (k.exitCode != 0 || render.isNull()) {
    c.error = "kitrender: " + k.output;
    return c;
  }
  // A flipped page is the picture turned by half a turn.
  if (info.flipped()) render = render.transformed(QTransform().rotate(180));
  const QRect out(int(std::min(info.outLeft, info.outRight)), int(std::min(info.outTop, info.outBottom)), int(ow),
                  int(oh));
  const QRect clip = QRect(QPoint(int(info.clipLeft), int(info.clipTop)),
                           QPoint(int(info.clipRight) - 1, int(info.clipBottom) - 1)).intersected(out);
  // Shrink by a pixel: the edge of the clip is where rounding differs.
  const QRect area = clip.adjusted(1, 1, -1, -1);
  const QImage a = printed.copy(area.translated(info.pageX, info.pageY)).convertToFormat(QImage::Format_RGB32);
  const QImage b = render.copy(area.translated(-out.topLeft())).convertToFormat(QImage::Format_RGB32);
  c.printInk = inkCount(a);
  c.renderInk = inkCount(b);
  c.printInked = inkCovered(a, b, 2);
  c.renderInked = inkCovered(b, a, 2);
  return c;
}

class PrintToPdf : public ::testing::TestWithParam<std::string> {};

TEST_P(PrintToPdf, InkFallsWhereTheRendererPutsIt) {
  const fs::path file = kFixtures / GetParam();
  if (!fs::exists(file)) GTEST_SKIP() << "fixture missing: " << file;
  if (!havePdftoppm()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::vector<std::pair<std::string, std::string>> runs;  // layout, extra arguments
  for (const std::string& l : layoutsOf(file.string())) runs.emplace_back(l, "");
  ASSERT_FALSE(runs.empty()) << "no layouts in " << file;
  runs.emplace_back("Model", " --extents");
  for (const auto& [layout, extra] : runs) {
    for (bool bands : {true, false}) {
      Compared c = printAndCompare(file.string(), layout, bands, extra, dir.path());
      SCOPED_TRACE(layout + extra + (bands ? " bands" : " direct"));
      ASSERT_TRUE(c.error.empty()) << c.error;
      std::printf("%s %s%s %s: ink %d/%d px, print covered %.2f%%, render covered %.2f%%\n", GetParam().c_str(),
                  layout.c_str(), extra.c_str(), bands ? "bands" : "direct", c.printInk, c.renderInk,
                  100 * c.printInked, 100 * c.renderInked);
      EXPECT_GT(c.printInked, 0.95);
      EXPECT_GT(c.renderInked, 0.95);
    }
  }
}

// Every drawing at the top of the sample folders (32 files, about two minutes on one core).
std::vector<std::string> sampleDrawings() {
  std::vector<std::string> files;
  for (const char* sub : {"drawings/dwg", "drawings/dxf"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(kFixtures / sub, ec))
      if (e.is_regular_file() && (e.path().extension() == ".dwg" || e.path().extension() == ".dxf"))
        files.push_back(std::string(sub) + "/" + e.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) files.push_back("drawings/none");  // skips with its message
  return files;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PrintToPdf, ::testing::ValuesIn(sampleDrawings()), [](const auto& info) {
  std::string n = fs::path(info.param).stem().string();
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  const std::string ext = fs::path(info.param).extension().string();
  return n + (ext.empty() ? std::string() : "_" + ext.substr(1));
});


// A monochrome table made from a real CTB: every style plots black.
bool writeMonochrome(const fs::path& from, const QString& to) {
  auto services = odrxCreate<OdPsPlotStyleServicesImpl>();
  auto in = OdFileStream::open(OdString(from.string()));
  OdPsPlotStyleTablePtr table = services->readPlotStyleFile(in.get());
  for (unsigned i = 0; i < table->plotStyleCount(); ++i) {
    OdPsPlotStylePtr st = table->plotStyleByIndex(i);
    OdPsPlotStyleValues v;
    st->getValues(v);
    v.m_color = OdCmPackedColor::byColor(0x000000);
    v.m_colorPolicy |= OdPs::kOwnColor;
    st->setValues(v);
  }
  odWriteFileAtomically(OdString(to.toStdString()), [&](OdStreamBuf& s) { services->writePlotStyleFile(&s, table.get()); });
  return true;
}

struct Colours {
  int ink = 0, coloured = 0;
};
Colours coloursOf(const QImage& img) {
  Colours c;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      if (!isInk(p)) continue;
      ++c.ink;
      const int hi = std::max({qRed(p), qGreen(p), qBlue(p)}), lo = std::min({qRed(p), qGreen(p), qBlue(p)});
      c.coloured += hi - lo > 24;
    }
  return c;
}

TEST(PrintToPdfMonochrome, EveryLinePrintsBlack) {
  const fs::path file = kFixtures / "drawings/dwg/sample_2018.dwg";
  const fs::path ctb = kFixtures / "plotstyles/neiljackson_test_fodder_setaside_acad_factoryOriginal.ctb";
  if (!fs::exists(file) || !fs::exists(ctb)) GTEST_SKIP() << "fixtures missing";
  if (!havePdftoppm()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(writeMonochrome(ctb, dir.filePath("monochrome.ctb")));
  for (bool styled : {false, true}) {
    for (const char* mode : {"--bands", "--direct"}) {
      SCOPED_TRACE(std::string(styled ? "monochrome.ctb " : "no table ") + mode);
      const std::string pdf = dir.filePath("mono.pdf").toStdString(), png = dir.filePath("mono").toStdString();
      Outcome p = run(kTools + "kitprint " + quote(file.string()) + " -o " + quote(pdf) + " --layout Model --extents " +
                      mode + " --dpi 100" +
                      (styled ? " --style-sheet monochrome.ctb --search " + quote(dir.path().toStdString()) : ""));
      ASSERT_EQ(p.exitCode, 0) << p.output;
      ASSERT_EQ(run("pdftoppm -r 100 -png -singlefile " + quote(pdf) + " " + quote(png)).exitCode, 0);
      Colours c = coloursOf(QImage(QString::fromStdString(png + ".png")));
      EXPECT_GT(c.ink, 500);
      if (styled) EXPECT_EQ(c.coloured, 0) << "of " << c.ink << " ink pixels";
      else EXPECT_GT(c.coloured, 100);  // the drawing has colours: the table is what makes them black
    }
  }
}

TEST(Kitprint, ErrorsAreOneLineAndLeaveNoFile) {
  const fs::path file = kFixtures / "drawings/dwg/sample_2018.dwg";
  if (!fs::exists(file)) GTEST_SKIP() << "fixture missing: " << file;
  QTemporaryDir dir;
  const std::string out = dir.filePath("out.pdf").toStdString();
  const std::string base = kTools + "kitprint " + quote(file.string()) + " -o " + quote(out);
  for (const char* args : {" --dpi 0", " --dpi 30000", " --dpi x", " --rotation 4", " --unknown", " --window 1,2,3",
                           " --scale 1"}) {
    SCOPED_TRACE(args);
    Outcome r = run(base + args);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("usage: kitprint"), std::string::npos) << r.output;
  }
  struct Case {
    const char* args;
    const char* says;
  } refused[] = {
      {" --window 5,5,5,40", "没有可打印的内容"},
      {" --window 0,0,10,10 --scale 1:0", "没有可打印的内容"},
      {" --layout NoSuchLayout", "kitprint:"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.args);
    Outcome r = run(base + c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_FALSE(fs::exists(out));
  }
  Outcome missing = run(kTools + "kitprint /nonexistent.dwg -o " + quote(out));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_FALSE(fs::exists(out));
  Outcome ok = run(base + " --window 0,0,10,10");
  EXPECT_EQ(ok.exitCode, 0) << ok.output;
  EXPECT_TRUE(fs::exists(out));
}

}  // namespace
