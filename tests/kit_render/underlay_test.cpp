// Drawings made by an independent program (python3-ezdxf) with PDF and DWF underlays and
// with multiline text at every attachment point: each draws what it should.
#include <gtest/gtest.h>

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <filesystem>
#include <set>

#include "Drawing.h"
#include "ExHostAppServices.h"
#include "OdDbUnderlay.h"
#include "OdGiVectorizer.h"
#include "RunCommand.h"

namespace fs = std::filesystem;

namespace {

using namespace kitrender_test;

constexpr double kPageW = 4, kPageH = 3;  // inches

// A PDF of three pages of 4 x 3 inches: the first red on its left half and blue on its
// right, the second green, the third black.
void writePdf(const fs::path& file) {
  QPdfWriter pdf(QString::fromStdString(file.string()));
  pdf.setResolution(72);
  pdf.setPageSize(QPageSize(QSizeF(kPageW, kPageH), QPageSize::Inch));
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter p(&pdf);
  const int w = int(kPageW * 72), h = int(kPageH * 72);
  p.fillRect(QRect(0, 0, w / 2, h), Qt::red);
  p.fillRect(QRect(w / 2, 0, w - w / 2, h), Qt::blue);
  pdf.newPage();
  p.fillRect(QRect(0, 0, w, h), Qt::green);
  pdf.newPage();
  p.fillRect(QRect(0, 0, w, h), Qt::black);
}

// The drawings, made once; empty with the reason when they cannot be made.
const fs::path& fixtures(std::string& why) {
  static std::string reason;
  static const fs::path dir = [] {
    app();
    fs::path d = fs::temp_directory_path() / ("zarvik_underlays_" + std::to_string(::getpid()));
    fs::create_directories(d);
    writePdf(d / "page.pdf");
    CommandOutcome r = runCommand("/usr/bin/python3 " + std::string(ZARVIK_SOURCE_DIR) +
                                  "/tests/kit_render/ezdxf_underlays.py '" + d.string() + "' 4 3");
    if (r.exitCode == 3) reason = "/usr/bin/python3 has no ezdxf";
    else if (r.exitCode != 0) reason = "ezdxf could not write the drawings: " + r.output;
    return d;
  }();
  why = reason;
  return dir;
}

// The entities of a kind in model space of one of the drawings (read into db).
template <class T>
std::vector<const T*> entitiesOf(const fs::path& file, OdDbDatabasePtr& db) {
  ExHostAppServices host;
  db = host.readDrawingFile(OdString(file.string()));
  std::vector<const T*> found;
  const auto* ms = dynamic_cast<const OdDbBlockTableRecord*>(db->queryModelSpaceId().stub()->object.get());
  for (const OdDbObjectId& id : ms->queryEntityIds())
    if (const auto* e = dynamic_cast<const T*>(id.stub()->object.get())) found.push_back(e);
  return found;
}

struct Picture : Drawing {
  explicit Picture(const fs::path& file) {
    ExHostAppServices host;
    db = host.readDrawingFile(OdString(file.string()));
    render(400, 300);
  }
  QRgb atWorld(double x, double y) const {
    OdGePoint3d s = helper->viewAtIndex(0)->worldToPixel(OdGePoint3d(x, y, 0));
    return at(int(std::lround(s.x)), int(std::lround(s.y)));
  }
  bool litNearWorld(double x, double y) const {
    OdGePoint3d s = helper->viewAtIndex(0)->worldToPixel(OdGePoint3d(x, y, 0));
    return litNear(*this, int(std::lround(s.x)), int(std::lround(s.y)));
  }
  // Pixels of a pure colour anywhere.
  int count(QRgb colour) const {
    int n = 0;
    const QImage& img = dev->image();
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += colourOf(img.pixel(x, y)) == colour;
    return n;
  }
  // The main colour of a pixel: red, green, blue, white or none.
  static QRgb colourOf(QRgb c) {
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    if (r > 200 && g > 200 && b > 200) return 0xFFFFFF;
    if (r > 200 && g < 60 && b < 60) return 0xFF0000;
    if (g > 100 && r < 60 && b < 60) return 0x00FF00;
    if (b > 200 && r < 60 && g < 60) return 0x0000FF;
    return 0;
  }
};

TEST(Underlays, EzdxfDrawingsShowThePageFoundOrTheFrameOfTheFileMissing) {
  std::string why;
  const fs::path& dir = fixtures(why);
  if (!why.empty()) GTEST_SKIP() << why;
  struct Point {
    double x, y;
    QRgb colour;  // the page's colour there; 0: not the page (the black background)
  };
  struct Case {
    const char* file;
    std::vector<Point> points;
    bool coloured;  // any pixel red, green or blue
    int frame;      // the clip boundary drawn as a frame (its lower and left edges); -1: not asked
  };
  const Case cases[] = {
      // Named by a path from another machine: found by its name beside the drawing.
      {"found.dxf", {{1, 1.5, 0xFF0000}, {3, 1.5, 0x0000FF}}, true, -1},
      {"page2.dxf", {{1, 1.5, 0x00FF00}, {3, 1.5, 0x00FF00}}, true, -1},
      // Black on the black background unless the underlay asks for its colours adjusted.
      {"dark.dxf", {{1, 1.5, 0}, {3, 1.5, 0}}, false, 0},
      {"adjusted.dxf", {{1, 1.5, 0xFFFFFF}, {3, 1.5, 0xFFFFFF}}, false, -1},
      // Clipped to the right half: the red half is not drawn.
      {"clipped.dxf", {{1, 1.5, 0}, {3, 1.5, 0x0000FF}}, true, -1},
      {"missing.dxf", {{1, 1.5, 0}, {3, 1.5, 0}}, false, 1},
      {"dwf.dxf", {{1, 1.5, 0}, {3, 1.5, 0}}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Picture pic(dir / c.file);
    ASSERT_TRUE(pic.db);
    for (const Point& p : c.points) EXPECT_EQ(Picture::colourOf(pic.atWorld(p.x, p.y)), p.colour) << p.x << "," << p.y;
    EXPECT_EQ(pic.count(0xFF0000) + pic.count(0x0000FF) + pic.count(0x00FF00) > 0, c.coloured);
    if (c.frame >= 0) EXPECT_EQ(pic.litNearWorld(kPageW / 2, 0) && pic.litNearWorld(0, kPageH / 2), c.frame == 1);
    if (c.frame == 1) {
      // The file's name along the top of the frame, nothing further down.
      const QRect top(pic.helper->viewAtIndex(0)->worldToPixel({0.05, kPageH - 0.05, 0}).x,
                      pic.helper->viewAtIndex(0)->worldToPixel({0.05, kPageH - 0.05, 0}).y, 100, 20);
      EXPECT_GT(pic.countNot(0, top), 20);
      const OdGePoint3d mid = pic.helper->viewAtIndex(0)->worldToPixel({kPageW / 2, kPageH / 3, 0});
      EXPECT_EQ(pic.countNot(0, QRect(int(mid.x) - 40, int(mid.y) - 20, 80, 40)), 0);
    }
  }
}

TEST(Underlays, WithoutFileOrFrameTheNameShowsInABoxAtThePosition) {
  std::string why;
  const fs::path& dir = fixtures(why);
  if (!why.empty()) GTEST_SKIP() << why;
  OdDbDatabasePtr db;
  const auto underlays = entitiesOf<OdDbPdfReference>(dir / "unframed.dxf", db);
  ASSERT_EQ(underlays.size(), 1u);
  OdGiDisplayList dl;
  OdGiVectorizer(db.get(), nullptr).vectorizeEntity(underlays[0], dl);
  dl.finish();
  ASSERT_EQ(dl.texts.size(), 1u);
  EXPECT_EQ(dl.texts[0].chars, U"nowhere.pdf");
  EXPECT_TRUE(dl.images.empty());
  const OdGeExtents3d box = dl.extents();
  ASSERT_TRUE(box.isValidExtents());
  EXPECT_NEAR(box.minPoint().x, 0, 1e-9);
  EXPECT_NEAR(box.minPoint().y, 0, 1e-9);
  EXPECT_GT(box.maxPoint().x, 11 * 0.25 * 0.5);  // the box holds the name
}

// The baseline of multiline text of height 10 at (0, 0): one line whether or not a paragraph
// break ends it, placed by its attachment point.
TEST(MTextLayout, AClosingParagraphBreakIsNoLineAtAnyAttachment) {
  std::string why;
  const fs::path& dir = fixtures(why);
  if (!why.empty()) GTEST_SKIP() << why;
  OdDbDatabasePtr db;
  const auto texts = entitiesOf<OdDbMText>(dir / "mtext.dxf", db);
  EXPECT_EQ(texts.size(), 18u);
  for (const OdDbMText* t : texts) {
    const std::string layer = t->queryLayerName().toUtf8();
    SCOPED_TRACE(layer);
    ASSERT_EQ(layer.size(), 3u);
    const int row = (layer[1] - '1') / 3;  // top, middle, bottom
    OdGiDisplayList dl;
    OdGiVectorizer(db.get(), nullptr).vectorizeEntity(t, dl);
    ASSERT_EQ(dl.texts.size(), 1u);
    EXPECT_NEAR(dl.texts[0].origin.y, row == 0 ? -10 : row == 1 ? -5 : 0, 1e-9);
  }
}

// A line the author fitted to the box, in a font that is narrower than the one drawing it:
// the height stored with the text says it was one line, so it stays one.
TEST(MTextLayout, ALineFittedToTheWidthStaysOneLineInAWiderFont) {
  auto lines = [](double width, double storedHeight, const char16_t* text) {
    auto t = OdDbMText::createObject();
    t->changeContents(OdString(text));
    t->changeTextHeight(1);
    t->changeWidth(width);
    t->changeActualHeight(storedHeight);
    OdGiDisplayList dl;
    OdGiVectorizer(nullptr, nullptr).vectorizeEntity(t.get(), dl);
    std::set<double> baselines;
    for (const auto& r : dl.texts) baselines.insert(std::round(r.origin.y * 1000) / 1000);
    return baselines.size();
  };
  // What the text measures here on one line.
  auto t = OdDbMText::createObject();
  t->changeContents(OdString(u"WIDE WORDS HERE"));
  t->changeTextHeight(1);
  OdGiDisplayList dl;
  OdGiVectorizer(nullptr, nullptr).vectorizeEntity(t.get(), dl);
  dl.finish();
  const double natural = dl.extents().maxPoint().x - dl.extents().minPoint().x;
  ASSERT_GT(natural, 5);
  struct Case {
    double width, storedHeight;
    const char16_t* text;
    std::size_t lines;
  };
  const double two = 1 + 5.0 / 3.0, three = 1 + 2 * 5.0 / 3.0;
  const Case cases[] = {
      {natural * 0.8, 1, u"WIDE WORDS HERE", 1},        // fitted by the author: one line
      {natural * 0.8, 0, u"WIDE WORDS HERE", 2},        // nothing stored: wrapped at the width
      {natural * 0.8, two, u"WIDE WORDS HERE", 2},      // the author's font wrapped it too
      {natural * 0.55, two, u"WIDE WORDS HERE", 2},     // two lines, not the three the width gives
      {natural * 0.3, three, u"WIDE WORDS HERE", 3},    // wrapped where it was made as well
      {natural * 0.8, two, u"WIDE WORDS HERE\\PMORE", 2},  // paragraphs count as lines
      {natural * 0.8, 0.2, u"WIDE WORDS HERE", 2},      // a stored height too small says nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    SCOPED_TRACE(c.storedHeight);
    EXPECT_EQ(lines(c.width, c.storedHeight, c.text), c.lines);
  }
}

}  // namespace
