/*
 * Helpers for the print tests, which drive the command-line tools kitprint, kitrender, kitdump and
 * pdftoppm and compare where their ink falls. printAndCompare runs the chain: printPage runs
 * kitprint with --info, reads its page report through parseInfo, checks the page's turn and
 * rasterises the PDF. kitrender then draws the same camera at the size of the page's output
 * rectangle. Both images are cut to the clipped area they share and compared both ways with
 * inkCovered. sampleDrawings and fixtureTestName supply the parameters and names of the
 * parameterised suites.
 */
#include "print_tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTransform>
#include <algorithm>
#include <filesystem>

#include <sstream>
#include <vector>

namespace printcheck {

// The tool counts as present exactly when `pdftoppm -v` exits with status 0.
bool havePdftoppm() { return run("pdftoppm -v").exitCode == 0; }

// Wraps the text in single quotes for a POSIX shell, and each embedded quote becomes '\'' (close,
// escaped quote, reopen). For example, it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The first word of each line picks the fields it fills. The paper line's third word is read and
// thrown away. Camera words are joined with commas to match the eleven-number sscanf format its
// readers use.
PageInfo parseInfo(const std::string& output) {
  PageInfo info;
  std::istringstream in(output);
  std::string line;
  int seen = 0;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string key;
    l >> key;
    if (key == "paper") {
      std::string page;
      l >> info.paperW >> info.paperH >> page >> info.pageX >> info.pageY;
      ++seen;
    } else if (key == "output") {
      l >> info.outLeft >> info.outTop >> info.outRight >> info.outBottom;
      ++seen;
    } else if (key == "clip") {
      l >> info.clipLeft >> info.clipTop >> info.clipRight >> info.clipBottom;
      ++seen;
    } else if (key == "camera") {
      std::string v, all;
      while (l >> v) all += (all.empty() ? "" : ",") + v;
      info.camera = all;
      ++seen;
    } else if (key == "settings") {
      // The rotation number starts just after the 10 characters of " rotation ". atoi yields 0
      // when no digits follow, and a page with no settings line keeps the PageInfo default.
      const auto at = line.find(" rotation ");
      if (at != std::string::npos) info.rotation = std::atoi(line.c_str() + at + 10);
    }
  }
  // The report counts as complete only when four keyed lines (paper, output, clip, camera) were
  // seen; the settings line does not count.
  info.ok = seen == 4;
  return info;
}

// A pixel is ink when any channel is below 224. Pale anti-aliasing fringe is ignored, but any real
// colour, not only dark, counts.
bool isInk(QRgb p) { return qRed(p) < 224 || qGreen(p) < 224 || qBlue(p) < 224; }

int inkCount(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += isInk(img.pixel(x, y));
  return n;
}

// Gives the share of a's ink pixels that have some of b's ink within radius on both axes, a square
// of side 2r+1. Only the top-left overlap of the two sizes is compared. b's ink is first grown
// along rows, and each a pixel then searches that grown map along its column. With radius 2, a
// pixel at (10,10) counts if b has ink anywhere in x 8..12, y 8..12. With no ink in a, the result
// is 1.0.
double inkCovered(const QImage& a, const QImage& b, int radius) {
  const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
  // b's ink grown by the radius (a square: each axis in turn).
  std::vector<char> ink(std::size_t(w) * h), grown(std::size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ink[std::size_t(y) * w + x] = isInk(b.pixel(x, y));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      char v = 0;
      // The search stops at the first ink found, because one hit is enough.
      for (int d = -radius; d <= radius && !v; ++d)
        if (x + d >= 0 && x + d < w) v = ink[std::size_t(y) * w + x + d];
      grown[std::size_t(y) * w + x] = v;
    }
  long total = 0, covered = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!isInk(a.pixel(x, y))) continue;
      ++total;
      for (int d = -radius; d <= radius; ++d)
        if (y + d >= 0 && y + d < h && grown[std::size_t(y + d) * w + x]) {
          ++covered;
          break;
        }
    }
  return total ? double(covered) / double(total) : 1.0;
}

// Tool binaries are found under the build tree's tools folder.
const std::string kTools = std::string(ZARVIK_BINARY_DIR) + "/tools/";

// kitdump's output may carry text before its JSON, so parsing starts at the first '{'. Without one
// the list is empty, which the PDF test asserts against.
std::vector<std::string> layoutsOf(const std::string& file) {
  Outcome r = run(kTools + "kitdump --json " + quote(file));
  std::vector<std::string> names;
  const auto pos = r.output.find('{');
  if (pos == std::string::npos) return names;
  QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.output.substr(pos)));
  for (const QJsonValue& l : doc.object().value("layouts").toArray()) names.push_back(l.toObject().value("name").toString().toStdString());
  return names;
}

QImage printPage(const std::string& file, const std::string& layout, bool bands, const std::string& extra,
                 const QString& dir, int dpi, PageInfo& info, std::string& error) {
  // Every call reuses the same page.pdf and page file names in dir. pdftoppm -singlefile appends
  // .png to the name it is given, hence the + ".png" below.
  const std::string pdf = (dir + "/page.pdf").toStdString(), png = (dir + "/page").toStdString();
  Outcome p = run(kTools + "kitprint " + quote(file) + " -o " + quote(pdf) + " --layout " + quote(layout) +
                  (bands ? " --bands" : " --direct") + " --dpi " + std::to_string(dpi) + " --info" + extra);
  if (p.exitCode != 0) {
    error = "kitprint: " + p.output;
    return {};
  }
  info = parseInfo(p.output);
  // A layout turned a quarter (landscape on an upright sheet) must read upright on its page,
  // not upside down; three quarters and a half turn come out turned half round.
  if (info.ok && info.flipped() != (info.rotation == 2 || info.rotation == 3)) {
    error = "rotation " + std::to_string(info.rotation) + (info.flipped() ? " printed upside down" : " printed upright");
    return {};
  }
  if (!info.ok) {
    error = "kitprint --info: " + p.output;
    return {};
  }
  Outcome t = run("pdftoppm -r " + std::to_string(dpi) + " -png -singlefile " + quote(pdf) + " " + quote(png));
  QImage printed(QString::fromStdString(png + ".png"));
  if (t.exitCode != 0 || printed.isNull()) {
    error = "pdftoppm: " + t.output;
    return {};
  }
  return printed;
}

// An empty camera means the one kitprint reported is used. within, when given, narrows the
// compared area to that part of the drawing.
Compared printAndCompare(const std::string& file, const std::string& layout, bool bands, const std::string& extra,
                         const QString& dir, int dpi, const std::string& camera, const WorldRect* within) {
  Compared c;
  PageInfo info;
  const QImage printed = printPage(file, layout, bands, extra, dir, dpi, info, c.error);
  if (printed.isNull()) return c;
  // labs is used because the report may give either edge first. The render is made exactly the
  // output rectangle's size, so its pixels line up with the print's.
  const long ow = std::labs(info.outRight - info.outLeft), oh = std::labs(info.outBottom - info.outTop);
  const std::string rendered = (dir + "/render.png").toStdString();
  Outcome k = run(kTools + "kitrender " + quote(file) + " -o " + quote(rendered) + " --layout " + quote(layout) +
                  " --background 0xFFFFFF --size " + std::to_string(ow) + "x" + std::to_string(oh) + " --camera " +
                  (camera.empty() ? info.camera : camera));
  QImage render(QString::fromStdString(rendered));
  if (k.exitCode != 0 || render.isNull()) {
    c.error = "kitrender: " + k.output;
    return c;
  }
  // A flipped page is the picture turned by half a turn.
  if (info.flipped()) render = render.transformed(QTransform().rotate(180));
  const QRect out(int(std::min(info.outLeft, info.outRight)), int(std::min(info.outTop, info.outBottom)), int(ow),
                  int(oh));
  // The right and bottom are taken minus one because QRect's two-point constructor includes both
  // corners. The clip is then held inside the output rectangle.
  const QRect clip = QRect(QPoint(int(info.clipLeft), int(info.clipTop)),
                           QPoint(int(info.clipRight) - 1, int(info.clipBottom) - 1)).intersected(out);
  // Shrink by a pixel: the edge of the clip is where rounding differs.
  QRect area = clip.adjusted(1, 1, -1, -1);
  if (within) {
    // Only what lies within that part of the drawing, by the camera kitrender was given.
    double t[11] = {};
    const std::string cam = camera.empty() ? info.camera : camera;
    if (std::sscanf(cam.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf", &t[0], &t[1], &t[2], &t[3], &t[4], &t[5],
                    &t[6], &t[7], &t[8], &t[9], &t[10]) == 11) {
      // The formulas treat t[0], t[1] as the view centre and t[9], t[10] as its width and height.
      // For t[0]=100, t[9]=50 and ow=500, x=75 maps to out.left() and x=125 to out.left()+500. py
      // flips the axis, so y = t[1]+t[10]/2 lands on the top row.
      auto px = [&](double x) { return out.left() + (x - (t[0] - t[9] / 2)) / t[9] * double(ow); };
      auto py = [&](double y) { return out.top() + ((t[1] + t[10] / 2) - y) / t[10] * double(oh); };
      // within's y1 gives the top edge because pixel rows grow downward. Two pixels come off each
      // side to skip edge rounding.
      area &= QRect(QPoint(int(px(within->x0)) + 2, int(py(within->y1)) + 2), QPoint(int(px(within->x1)) - 2, int(py(within->y0)) - 2));
    }
  }
  // The printed image is the whole page, so the area moves by the page offset. The render covers
  // only the output rectangle, so it moves back by that rectangle's corner. Both are converted to
  // one format for pixel reads.
  const QImage a = printed.copy(area.translated(info.pageX, info.pageY)).convertToFormat(QImage::Format_RGB32);
  const QImage b = render.copy(area.translated(-out.topLeft())).convertToFormat(QImage::Format_RGB32);
  c.printInk = inkCount(a);
  c.renderInk = inkCount(b);
  // The check runs both ways: printInked is print ink found near render ink, and renderInked the
  // reverse. A missing stroke therefore fails one direction and a stray one fails the other.
  c.printInked = inkCovered(a, b, 2);
  c.renderInked = inkCovered(b, a, 2);
  return c;
}


// Only files directly in the two folders are listed, not subfolders. The error_code turns a
// missing folder into no entries, and sorting keeps the test order stable.
std::vector<std::string> sampleDrawings() {
  namespace fs = std::filesystem;
  const fs::path fixtures = ZARVIK_FIXTURES_DIR;
  std::vector<std::string> files;
  for (const char* sub : {"drawings/dwg", "drawings/dxf"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fixtures / sub, ec))
      if (e.is_regular_file() && (e.path().extension() == ".dwg" || e.path().extension() == ".dxf"))
        files.push_back(std::string(sub) + "/" + e.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  // This path names no existing file, so the single instance it creates skips with its
  // fixture-missing message instead of the suite having no tests.
  if (files.empty()) files.push_back("drawings/none");  // skips with its message
  return files;
}

// googletest parameter names allow only letters, digits and underscores, so every other character
// becomes '_'. The extension is appended without its dot, which keeps a .dwg and a .dxf of the
// same stem apart: "sample 2018.dwg" becomes "sample_2018_dwg".
std::string fixtureTestName(const ::testing::TestParamInfo<std::string>& info) {
  namespace fs = std::filesystem;
  std::string n = fs::path(info.param).stem().string();
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  const std::string ext = fs::path(info.param).extension().string();
  return n + (ext.empty() ? std::string() : "_" + ext.substr(1));
}

}  // namespace printcheck
