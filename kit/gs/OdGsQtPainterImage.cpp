// Raster images and PDF pages, clipped and faded as the drawing says.
#include "OdGsQtPainter.h"
#include "OdGsPdfPages.h"

// Batched lines and dots are sent first so that they stay under the image in paint order. Only
// then is the image counted as drawn.
void OdGsQtPainter::drawImage(const OdGiPrim& pr) {
  const OdGiImage& im = m_dl->images[pr.aux];
  // Image rows run down while v points up, so pixel (0, 0) is the corner at origin + v * heightPx.
  // The transform maps x along u and y against v.
  Px o = px(im.origin + im.v * im.heightPx);
  if (!o.ok) return;
  QPointF U = vecPx(im.u), V = vecPx(im.v);
  QTransform tr(U.x(), U.y(), -V.x(), -V.y(), o.x, o.y);
  QRectF box = tr.mapRect(QRectF(0, 0, im.widthPx, im.heightPx));
  if (box.right() < m_cull.left() || box.left() > m_cull.right() || box.bottom() < m_cull.top() || box.top() > m_cull.bottom()) return;
  flush();
  ++m_stats.primsDrawn;
  const QImage image = im.pdfPage >= 0 ? QImage() : m_dev.loadImage(im.path);
  const QImage* img = image.isNull() ? nullptr : &image;
  QTransform saved = m_p.transform();
  m_p.setTransform(tr * saved);
  QPainterPath clipPath;
  if (im.clip.size() >= 3) {
    QPolygonF poly;
    // Clip vertices have y up in image pixels. They are flipped into the y-down space that the
    // painter now draws in.
    for (auto& c : im.clip) poly << QPointF(c.x, im.heightPx - c.y);
    clipPath.addPolygon(poly);
    m_p.save();
    m_p.setClipPath(clipPath, Qt::IntersectClip);
  }
  // A PDF page that fails to render falls through to the other branches. With no image loaded for
  // it, it is drawn as its outline. So is any image with no data, or one whose screen box is 20000
  // pixels or more across.
  if (im.pdfPage >= 0 && drawPdfPage(im, tr, saved)) {
  } else if (img && !img->isNull() && box.width() < 20000 && box.height() < 20000) {
    m_p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_p.drawImage(QRectF(0, 0, im.widthPx, im.heightPx), *img);
  } else {
    QPen pen(QColor::fromRgba(colorOf(pr)));
    pen.setCosmetic(true);
    m_p.setPen(pen);
    m_p.setBrush(Qt::NoBrush);
    m_p.drawRect(QRectF(0, 0, im.widthPx, im.heightPx));
  }
  if (im.clip.size() >= 3) m_p.restore();
  m_p.setTransform(saved);
  m_penColor = 0;
  m_penWidth = -1;
}

// A PDF page rendered at the resolution it is shown at, only the part in view. The painter
// draws in the page's own units (origin at its top-left corner, y down) through `tr`.
bool OdGsQtPainter::drawPdfPage(const OdGiImage& im, const QTransform& tr, const QTransform& outer) {
  bool invertible = false;
  const QTransform back = tr.inverted(&invertible);
  if (!invertible) return false;
  // The cull rectangle taken back into page units, cut to the page and to the clip polygon's
  // bounds: only this part is rendered.
  QRectF shown = back.mapRect(m_cull) & QRectF(0, 0, im.widthPx, im.heightPx);
  if (im.clip.size() >= 3) {
    QPolygonF poly;
    for (auto& c : im.clip) poly << QPointF(c.x, im.heightPx - c.y);
    shown &= poly.boundingRect();
  }
  if (shown.isEmpty()) return true;
  // Device pixels per unit of the page.
  const double perUnit = std::max(std::hypot(tr.m11(), tr.m12()), std::hypot(tr.m21(), tr.m22())) *
                         std::sqrt(std::fabs(outer.determinant()));
  // The larger axis scale of tr times the area scale of the outer transform. k is then cut so that
  // the shown part's longer side stays within kMaxRenderSide pixels: a part twice that wide halves
  // k.
  double k = perUnit;
  const double side = std::max(shown.width(), shown.height()) * k;
  if (!(side > 0) || !std::isfinite(side)) return true;
  if (side > odgs_pdf::kMaxRenderSide) k *= odgs_pdf::kMaxRenderSide / side;
  const double sw = im.widthPx * k, sh = im.heightPx * k;
  // A page under a pixel either way returns true and draws nothing. One over 1e9 pixels returns
  // false, so its outline is drawn.
  if (!(sw >= 1 && sh >= 1) || sw > 1e9 || sh > 1e9) return sw < 1 || sh < 1;  // a page smaller than a pixel
  const QSize scaled(int(std::ceil(sw)), int(std::ceil(sh)));
  QRect part = QRectF(shown.left() * k, shown.top() * k, shown.width() * k, shown.height() * k).toAlignedRect();
  part &= QRect(QPoint(0, 0), scaled);
  odgs_pdf::Look look;
  look.fade = im.fade;
  look.monochrome = im.monochrome;
  if (im.adjustForBackground) {
    const std::int64_t o = m_view.queryBackgroundOverride();
    const ODCOLORREF bg = o >= 0 ? ODCOLORREF(o) : m_dev.queryBackgroundColor();
    // Greys are inverted on a dark background. Weights 11, 16 and 5 out of 32 give a luminance,
    // and under 128 counts as dark: black gives 0 against 4096.
    look.invertGreys = ODGETRED(bg) * 11 + ODGETGREEN(bg) * 16 + ODGETBLUE(bg) * 5 < 128 * 32;
  }
  const QImage page = odgs_pdf::renderPart(im.path, im.pdfPage, scaled, part, look);
  if (page.isNull()) return false;
  m_p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // The rendered part goes back into page units by dividing by k, and the painter scales it to the
  // screen.
  m_p.drawImage(QRectF(part.left() / k, part.top() / k, part.width() / k, part.height() / k), page);
  return true;
}
