#include "print_tools.h"

#include <sstream>
#include <vector>

namespace printcheck {

bool havePdftoppm() { return run("pdftoppm -v").exitCode == 0; }

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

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
      const auto at = line.find(" rotation ");
      if (at != std::string::npos) info.rotation = std::atoi(line.c_str() + at + 10);
    }
  }
  info.ok = seen == 4;
  return info;
}

bool isInk(QRgb p) { return qRed(p) < 224 || qGreen(p) < 224 || qBlue(p) < 224; }

int inkCount(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += isInk(img.pixel(x, y));
  return n;
}

double inkCovered(const QImage& a, const QImage& b, int radius) {
  const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
  // b's ink grown by the radius (a square: each axis in turn).
  std::vector<char> ink(std::size_t(w) * h), grown(std::size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ink[std::size_t(y) * w + x] = isInk(b.pixel(x, y));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      char v = 0;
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

}  // namespace printcheck
