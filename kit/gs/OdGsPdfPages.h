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
// The part of a page scaled to `scaled` pixels that lies in `part` (pixels of that scaled
// page), faded towards white by `fade` percent and in greys when `monochrome`. Null when
// the file cannot be read or the part is empty or too large to render.
QImage renderPart(const std::u16string& path, int page, QSize scaled, QRect part, int fade, bool monochrome);

// The largest part rendered at once, in pixels a side.
inline constexpr int kMaxRenderSide = 4096;

}  // namespace odgs_pdf
