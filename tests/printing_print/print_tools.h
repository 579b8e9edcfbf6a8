#pragma once
// Running the instruments (kitprint, kitrender, pdftoppm) and comparing where ink falls.
#include <QImage>
#include <string>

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

}  // namespace printcheck
