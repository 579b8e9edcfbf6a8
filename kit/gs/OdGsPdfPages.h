#pragma once
// Pages of PDF files drawn as underlays, rendered through Qt PDF. The files and the pages
// last rendered are kept for the whole process: the painters of every device and their
// band threads share them.
#include <QImage>
#include <QRect>
#include <QSizeF>
#include <string>

namespace odgs_pdf {

// Size in points of a page (from 0); false when the file is no PDF or has no such page.
bool pageSize(const std::u16string& path, int page, QSizeF& points);
// How a page is shown: faded towards white by `fade` percent, in greys when `monochrome`,
// its greys turned over (black to white) for a dark background when `invertGreys`.
struct Look {
  int fade = 0;
  bool monochrome = false, invertGreys = false;
  bool operator==(const Look&) const = default;
};
// The part of a page scaled to `scaled` pixels that lies in `part` (pixels of that scaled
// page), with its look. Null when the file cannot be read or the part is empty or too
// large to render.
QImage renderPart(const std::u16string& path, int page, QSize scaled, QRect part, Look look);

// The largest part rendered at once, in pixels a side.
inline constexpr int kMaxRenderSide = 4096;

}  // namespace odgs_pdf
