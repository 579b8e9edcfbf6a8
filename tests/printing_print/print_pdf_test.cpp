// Printing to PDF as a user does, checked against the renderer: every layout of the sample
// drawings, and model space with its extents, printed through the bitmap bands and through
// the 2D device straight onto the PDF painter, turned into pixels by pdftoppm, must put its
// ink where kitrender puts it for the same camera at the same size.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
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

const fs::path kFixtures = ZARVIK_FIXTURES_DIR;
constexpr int kDpi = 150;  // pages wider and taller than one band: bands meet both ways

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
      Compared c = printAndCompare(file.string(), layout, bands, extra, dir.path(), kDpi);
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
INSTANTIATE_TEST_SUITE_P(Fixtures, PrintToPdf, ::testing::ValuesIn(sampleDrawings()), fixtureTestName);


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

// A drawing in named-plot-style mode (made by python3-ezdxf) printed with a named table:
// each square of lines takes the colour and width of the style its layer, its own name or its
// block reference gives it, the same through the bands and straight onto the page.
TEST(PrintToPdfNamedStyles, EachLinePrintsInItsStylesColourAndWidth) {
  if (!havePdftoppm()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string dxf = dir.filePath("named.dxf").toStdString();
  Outcome made = run("/usr/bin/python3 " + quote(std::string(ZARVIK_SOURCE_DIR) + "/tests/printing_print/ezdxf_named_styles.py") +
                     " " + quote(dxf));
  if (made.exitCode == 3) GTEST_SKIP() << "/usr/bin/python3 has no ezdxf";
  ASSERT_EQ(made.exitCode, 0) << made.output;
  // The table: "Normal" keeps the object's colour and width; "Blue" and "Black" set their own.
  auto services = odrxCreate<OdPsPlotStyleServicesImpl>();
  OdPsPlotStyleTablePtr table = services->createEmptyTable();
  std::vector<double> lw;
  for (int i = 0; i < 24; ++i) lw.push_back(defaultLineweight(i));
  table->setLineweights(lw);  // 0.50 mm is entry 11, 0.70 mm entry 14
  struct Style {
    const char* name;
    std::uint32_t rgb;
    double lineweightRef;
  } styles[] = {{"Normal", 0, 0}, {"Blue", 0x0000FF, 15}, {"Black", 0x000000, 12}};
  for (const Style& st : styles) {
    OdPsPlotStylePtr p = table->createNamedPlotStyle(OdString(st.name));
    OdPsPlotStyleValues v;
    if (std::string(st.name) != "Normal") {
      v.m_color = OdCmPackedColor::byColor(st.rgb);
      v.m_colorPolicy = OdPs::kOwnColor;
    }
    v.m_dLineweight = st.lineweightRef;
    p->setValues(v);
  }
  odWriteFileAtomically(OdString(dir.filePath("named.stb").toStdString()),
                        [&](OdStreamBuf& s) { services->writePlotStyleFile(&s, table.get()); });

  enum Colour { kBlue, kBlack, kGreen };
  struct Square {
    double edgeX, y;  // the side measured, inside the drawing's extents, and the square's bottom
    Colour colour;
    double widthMm;
    const char* what;
  } squares[] = {{40, 0, kBlue, 0.70, "layer RED, style by layer"},
                 {60, 0, kBlack, 0.50, "own style Black"},
                 {40, 60, kGreen, 0.25, "layer GREEN, style Normal"},
                 {60, 60, kBlue, 0.70, "block reference's style, by block"}};
  for (const char* mode : {"--bands", "--direct"}) {
    SCOPED_TRACE(mode);
    const std::string pdf = dir.filePath("named.pdf").toStdString(), png = dir.filePath("named").toStdString();
    Outcome p = run(kTools + "kitprint " + quote(dxf) + " -o " + quote(pdf) + " --layout Model --area extents " + mode +
                    " --dpi 150 --info --style-sheet named.stb --search " + quote(dir.path().toStdString()));
    ASSERT_EQ(p.exitCode, 0) << p.output;
    PageInfo info = parseInfo(p.output);
    ASSERT_TRUE(info.ok) << p.output;
    ASSERT_EQ(run("pdftoppm -r 150 -png -singlefile " + quote(pdf) + " " + quote(png)).exitCode, 0);
    QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    double cam[11];
    ASSERT_EQ(std::sscanf(info.camera.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf", &cam[0], &cam[1], &cam[2],
                          &cam[3], &cam[4], &cam[5], &cam[6], &cam[7], &cam[8], &cam[9], &cam[10]),
              11);
    const double ow = double(info.outRight - info.outLeft), oh = double(info.outBottom - info.outTop);
    auto toPixel = [&](double x, double y) {
      return QPoint(int(info.pageX + info.outLeft + (x - (cam[0] - cam[9] / 2)) / cam[9] * ow),
                    int(info.pageY + info.outTop + ((cam[1] + cam[10] / 2) - y) / cam[10] * oh));
    };
    for (const Square& sq : squares) {
      SCOPED_TRACE(sq.what);
      // Across the side at mid height: the run of ink, its width and its colour.
      const QPoint at = toPixel(sq.edgeX, sq.y + 20);
      int width = 0;
      long r = 0, g = 0, b = 0;
      for (int x = at.x() - 20; x <= at.x() + 20; ++x) {
        const QRgb px = page.pixel(x, at.y());
        if (!isInk(px)) continue;
        ++width;
        r += qRed(px), g += qGreen(px), b += qBlue(px);
      }
      ASSERT_GT(width, 0);
      r /= width, g /= width, b /= width;
      if (sq.colour == kBlue) EXPECT_TRUE(b > 150 && r < 100 && g < 100) << r << "," << g << "," << b;
      if (sq.colour == kBlack) EXPECT_TRUE(r < 90 && g < 90 && b < 90) << r << "," << g << "," << b;
      if (sq.colour == kGreen) EXPECT_TRUE(g > r + 60 && g > b + 60) << r << "," << g << "," << b;
      EXPECT_NEAR(width, sq.widthMm * 150 / 25.4, 1.6);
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
