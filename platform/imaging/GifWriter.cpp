/*
 * Builds a palette and writes a one-frame GIF into memory through giflib. Opaque pixels (alpha 128
 * or more) are counted into a histogram of 5 bits per channel; up to maxColors distinct colours
 * are kept exactly, else median cut splits the cells into boxes and a few k-means rounds refine
 * their colours. encodeGif reserves one slot after the palette for transparent pixels, maps every
 * other pixel by an exact palette match or its cell's nearest colour, and sets out only when the
 * whole file was written.
 */
#include "GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace imaging {

namespace {

bool isOpaque(QRgb p) { return qAlpha(p) >= 128; }

// Keeps the top 5 bits of each channel, giving 32768 cells: red 200, green 100, blue 50 give
// 25·1024 + 12·32 + 6 = 25990.
int cellOf(QRgb p) { return (qRed(p) >> 3) << 10 | (qGreen(p) >> 3) << 5 | (qBlue(p) >> 3); }

// One occupied histogram cell: index is its 15-bit key, count its opaque pixels.
struct Cell {
  int index;
  std::uint64_t count;
  int rgb[3];  // mean colour of the pixels in the cell
};

struct Box {
  std::size_t begin, end;  // range in the cell list
  std::uint64_t count;
  int axis;      // the channel of widest spread
  double error;  // squared error of the box's mean colour over its pixels
};

// Per channel the error is Σn·x² − (Σn·x)²/N, the weighted squared spread: two one-pixel cells
// with red 0 and 10 give 100 − 100/2 = 50.
void measure(Box& box, const std::vector<Cell>& cells) {
  double sum[3] = {0, 0, 0}, sq[3] = {0, 0, 0};
  box.count = 0;
  for (std::size_t i = box.begin; i < box.end; ++i) {
    const double n = double(cells[i].count);
    box.count += cells[i].count;
    for (int c = 0; c < 3; ++c) {
      sum[c] += n * cells[i].rgb[c];
      sq[c] += n * cells[i].rgb[c] * cells[i].rgb[c];
    }
  }
  box.axis = 0;
  box.error = 0;
  double widest = -1;
  for (int c = 0; c < 3; ++c) {
    // An empty box gets zero error and so is never chosen for splitting.
    double e = box.count ? sq[c] - sum[c] * sum[c] / double(box.count) : 0;
    box.error += e;
    if (e > widest) {
      widest = e;
      box.axis = c;
    }
  }
}

// At most 3·255² = 195075, well within int.
int distance2(const int a[3], QRgb b) {
  int dr = a[0] - qRed(b), dg = a[1] - qGreen(b), db = a[2] - qBlue(b);
  return dr * dr + dg * dg + db * db;
}

int nearestIndex(const std::vector<QRgb>& palette, const int rgb[3]) {
  // Ties go to the lowest index; an empty palette gives 0.
  int best = 0, bestDist = 1 << 30;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    int d = distance2(rgb, palette[i]);
    if (d < bestDist) {
      bestDist = d;
      best = int(i);
    }
  }
  return best;
}

}  // namespace

std::vector<QRgb> medianCutPalette(const QImage& source, int maxColors) {
  const QImage img = source.convertToFormat(QImage::Format_ARGB32);
  std::vector<QRgb> palette;
  if (maxColors <= 0) return palette;

  // Few colours: keep them exactly.
  std::vector<QRgb> exact;
  bool tooMany = false;
  std::vector<std::uint64_t> count(32768, 0), sum(32768 * 3, 0);
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      if (!isOpaque(row[x])) continue;
      // Alpha is forced to 255 so colours that differ only in alpha count once.
      QRgb c = row[x] | 0xFF000000u;
      // Collecting stops after maxColors + 1 distinct colours, which bounds the linear search.
      if (!tooMany && std::find(exact.begin(), exact.end(), c) == exact.end()) {
        exact.push_back(c);
        tooMany = int(exact.size()) > maxColors;
      }
      int cell = cellOf(c);
      ++count[std::size_t(cell)];
      sum[std::size_t(cell) * 3] += qRed(c);
      sum[std::size_t(cell) * 3 + 1] += qGreen(c);
      sum[std::size_t(cell) * 3 + 2] += qBlue(c);
    }
  }
  // No opaque pixels give an empty palette; the sort gives a fixed order.
  if (!tooMany) {
    std::sort(exact.begin(), exact.end());
    return exact;
  }

  std::vector<Cell> cells;
  for (int i = 0; i < 32768; ++i) {
    std::uint64_t n = count[std::size_t(i)];
    if (!n) continue;
    Cell cell{i, n, {}};
    // Rounded mean: (sum + n/2) / n.
    for (int c = 0; c < 3; ++c) cell.rgb[c] = int((sum[std::size_t(i) * 3 + c] + n / 2) / n);
    cells.push_back(cell);
  }
  std::vector<Box> boxes{{0, cells.size(), 0, 0, 0}};
  measure(boxes[0], cells);
  while (int(boxes.size()) < maxColors) {
    // Split the box whose colour is furthest from its pixels, across its widest channel.
    int best = -1;
    double worst = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i)
      if (boxes[i].end - boxes[i].begin >= 2 && boxes[i].error > worst) {
        worst = boxes[i].error;
        best = int(i);
      }
    if (best < 0) break;
    Box box = boxes[std::size_t(best)];
    const int axis = box.axis;
    // Only the chosen box's range is reordered, so the other boxes' ranges stay valid.
    std::sort(cells.begin() + long(box.begin), cells.begin() + long(box.end),
              [axis](const Cell& a, const Cell& b) { return a.rgb[axis] < b.rgb[axis]; });
    std::uint64_t half = box.count / 2, acc = 0;
    std::size_t split = box.begin;
    while (split < box.end - 1 && acc + cells[split].count <= half) acc += cells[split++].count;
    split = std::clamp(split, box.begin + 1, box.end - 1);
    Box a{box.begin, split, 0, 0, 0}, b{split, box.end, 0, 0, 0};
    measure(a, cells);
    measure(b, cells);
    // The first half takes the old box's slot and the second is appended, so boxes still cover
    // every cell once.
    boxes[std::size_t(best)] = a;
    boxes.push_back(b);
  }
  for (const Box& b : boxes) {
    std::uint64_t s[3] = {0, 0, 0}, n = 0;
    for (std::size_t i = b.begin; i < b.end; ++i) {
      for (int c = 0; c < 3; ++c) s[c] += std::uint64_t(cells[i].rgb[c]) * cells[i].count;
      n += cells[i].count;
    }
    palette.push_back(qRgb(int((s[0] + n / 2) / n), int((s[1] + n / 2) / n), int((s[2] + n / 2) / n)));
  }

  // A few rounds of k-means move each colour to the centre of the pixels nearest to it.
  for (int round = 0; round < 4; ++round) {
    // Four sums per colour: red, green, blue weighted by pixel count, then the count.
    std::vector<double> acc(palette.size() * 4, 0.0);
    for (const Cell& cell : cells) {
      int k = nearestIndex(palette, cell.rgb);
      for (int c = 0; c < 3; ++c) acc[std::size_t(k) * 4 + c] += double(cell.count) * cell.rgb[c];
      acc[std::size_t(k) * 4 + 3] += double(cell.count);
    }
    for (std::size_t k = 0; k < palette.size(); ++k) {
      const double n = acc[k * 4 + 3];
      // A colour that no cell chose keeps its value.
      if (n > 0)
        palette[k] = qRgb(int(acc[k * 4] / n + 0.5), int(acc[k * 4 + 1] / n + 0.5), int(acc[k * 4 + 2] / n + 0.5));
    }
  }
  return palette;
}

namespace {

// giflib's output callback: UserData is the array given to EGifOpen, and returning n tells it
// every byte was taken.
int writeToArray(GifFileType* gif, const GifByteType* data, int n) {
  static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), n);
  return n;
}

}  // namespace

bool encodeGif(const QImage& image, QByteArray& out, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (image.isNull()) return fail(QStringLiteral("no picture"));
  // GIF stores width and height in 16 bits.
  if (image.width() > 65535 || image.height() > 65535) return fail(QStringLiteral("too large for GIF"));
  const QImage img = image.convertToFormat(QImage::Format_ARGB32);
  if (img.isNull()) return fail(QStringLiteral("out of memory"));

  bool transparent = false;
  // Only a picture with an alpha channel is scanned, and the scan stops at the first transparent
  // pixel.
  if (image.hasAlphaChannel())
    for (int y = 0; y < img.height() && !transparent; ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if (!isOpaque(row[x])) {
          transparent = true;
          break;
        }
    }
  std::vector<QRgb> palette = medianCutPalette(img, transparent ? 255 : 256);
  const int transparentIndex = transparent ? int(palette.size()) : -1;
  // The colour table must be a power of two, at least 2: five colours plus the transparent slot
  // make 6, rounded to 8.
  int colors = 2;
  while (colors < int(palette.size()) + (transparent ? 1 : 0)) colors *= 2;

  // Slots past the palette stay black.
  std::vector<GifColorType> map(std::size_t(colors), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < palette.size(); ++i)
    map[i] = GifColorType{GifByteType(qRed(palette[i])), GifByteType(qGreen(palette[i])), GifByteType(qBlue(palette[i]))};

  // Palette colours map to themselves.
  std::unordered_map<QRgb, int> exact;
  for (std::size_t i = 0; i < palette.size(); ++i) exact.emplace(palette[i], int(i));
  // Other colours take the palette colour nearest to the mean of their histogram cell.
  std::vector<int> cellIndex(32768, -1);
  {
    // The palette moved in k-means, so each cell's mean is matched again to its nearest final
    // colour.
    std::vector<std::uint64_t> sum(32768 * 4, 0);
    for (int y = 0; y < img.height(); ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < img.width(); ++x) {
        if (!isOpaque(row[x])) continue;
        std::uint64_t* cell = &sum[std::size_t(cellOf(row[x])) * 4];
        cell[0] += qRed(row[x]);
        cell[1] += qGreen(row[x]);
        cell[2] += qBlue(row[x]);
        cell[3] += 1;
      }
    }
    for (std::size_t i = 0; i < 32768; ++i) {
      const std::uint64_t* cell = &sum[i * 4];
      if (!cell[3]) continue;
      int mean[3];
      for (int c = 0; c < 3; ++c) mean[c] = int((cell[c] + cell[3] / 2) / cell[3]);
      cellIndex[i] = nearestIndex(palette, mean);
    }
  }

  std::vector<GifByteType> line(std::size_t(img.width()));
  QByteArray data;
  int err = 0;
  GifFileType* gif = EGifOpen(&data, writeToArray, &err);
  if (!gif) return fail(QString::fromUtf8(GifErrorString(err)));
  ColorMapObject* cmap = GifMakeMapObject(colors, map.data());
  bool ok = cmap != nullptr;
  // Set before the screen descriptor so the file is marked GIF89, which the transparency extension
  // needs.
  if (ok && transparent) EGifSetGifVersion(gif, true);
  ok = ok && EGifPutScreenDesc(gif, img.width(), img.height(), 8, 0, cmap) == GIF_OK;
  if (ok && transparent) {
    // Graphic control block: flag 0x01 marks a transparent colour, the delay is zero and the last
    // byte is the reserved index.
    GifByteType gce[4] = {0x01, 0, 0, GifByteType(transparentIndex)};
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, img.width(), img.height(), false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      QRgb p = row[x];
      if (!isOpaque(p)) {
        line[std::size_t(x)] = GifByteType(transparentIndex);
        continue;
      }
      p |= 0xFF000000u;
      int index = -1;
      auto it = exact.find(p);
      if (it != exact.end()) {
        index = it->second;
      } else {
        index = std::max(cellIndex[std::size_t(cellOf(p))], 0);
      }
      line[std::size_t(x)] = GifByteType(index);
    }
    ok = EGifPutLine(gif, line.data(), img.width()) == GIF_OK;
  }
  // giflib's error is read here, before closing frees the handle.
  if (!ok) err = gif->Error;
  GifFreeMapObject(cmap);
  int closeErr = 0;
  // A close error replaces the reason only when nothing failed earlier, so the first failure is
  // reported.
  if (EGifCloseFile(gif, &closeErr) != GIF_OK && ok) {
    ok = false;
    err = closeErr;
  }
  if (!ok) return fail(QString::fromUtf8(GifErrorString(err)));
  // On any failure out keeps its earlier content.
  out = data;
  return true;
}

}  // namespace imaging
