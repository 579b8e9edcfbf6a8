#pragma once
// Running the instruments (kitprint, kitrender, pdftoppm) and comparing where ink falls.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <string>
#include <vector>

#include "RunCommand.h"

namespace printcheck {

using Outcome = CommandOutcome;
inline Outcome run(const std::string& command) { return runCommand(command); }
bool havePdftoppm();
std::string quote(const std::string& s);

// What kitprint --info tells of a printed page.
struct PageInfo {
  bool ok = false;
  int paperW = 0, paperH = 0, pageX = 0, pageY = 0;
  long outLeft = 0, outTop = 0, outRight = 0, outBottom = 0;
  long clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
  std::string camera;  // kitrender --camera value
  int rotation = 0;
  bool flipped() const { return outLeft > outRight; }
};
PageInfo parseInfo(const std::string& output);

// Ink: a pixel clearly darker than paper in some channel.
bool isInk(QRgb p);
// The share of a's ink that lies within `radius` pixels of b's ink (1 when a has none).
double inkCovered(const QImage& a, const QImage& b, int radius);
int inkCount(const QImage& img);

extern const std::string kTools;  // the instruments' folder, with its slash
// The layouts a drawing holds, by kitdump.
std::vector<std::string> layoutsOf(const std::string& file);

struct Compared {
  double printInked = 0, renderInked = 0;  // share of each side's ink the other covers
  int printInk = 0, renderInk = 0;
  std::string error;
};
struct WorldRect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// Prints one layout with kitprint (extra: more of its arguments) to PDF at dpi and turns the
// page into pixels; a null image and the error when a step fails or the page comes out turned.
QImage printPage(const std::string& file, const std::string& layout, bool bands, const std::string& extra,
                 const QString& dir, int dpi, PageInfo& info, std::string& error);
// Prints one layout with kitprint (extra: more of its arguments) to PDF at dpi, turns the page
// into pixels and compares its ink with kitrender's picture of the same camera at the same
// size: the camera given (target, direction, up, field as kitrender takes it), or else the one
// kitprint reports; within: only that part of the drawing is compared (a plan view's).
Compared printAndCompare(const std::string& file, const std::string& layout, bool bands, const std::string& extra,
                         const QString& dir, int dpi, const std::string& camera = {}, const WorldRect* within = nullptr);

// The drawings at the top of the sample folders, relative to them, and a test name for each.
std::vector<std::string> sampleDrawings();
std::string fixtureTestName(const ::testing::TestParamInfo<std::string>& info);

}  // namespace printcheck
