// Text and the text and shapes of linetypes: glyph outlines of the device's fonts.
#include "OdGsQtPainter.h"

void OdGsQtPainter::drawText(const OdGiPrim& pr) {
  const OdGiTextRun& t = m_dl->texts[pr.aux];
  Px o = px(t.origin);
  if (!o.ok) return;
  QPointF X = vecPx(t.xAxis), Y = vecPx(t.yAxis);
  if (m_persp) {
    Px ox = px(t.origin + t.xAxis), oy = px(t.origin + t.yAxis);
    if (!ox.ok || !oy.ok) return;
    X = QPointF(ox.x - o.x, ox.y - o.y);
    Y = QPointF(oy.x - o.x, oy.y - o.y);
  }
  double h = len2(Y.x(), Y.y());
  QPointF O(o.x, o.y);
  // Box of the run for culling.
  QPointF c[4] = {O - Y * 0.35, O - Y * 0.35 + X * t.width, O + Y * 1.2, O + Y * 1.2 + X * t.width};
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (auto& q : c) {
    x0 = std::min(x0, q.x()); x1 = std::max(x1, q.x());
    y0 = std::min(y0, q.y()); y1 = std::max(y1, q.y());
  }
  // Glyphs may stand out of the run's box a little (overhangs, slanted strokes).
  const double pad = 0.25 * h;
  if (!std::isfinite(x0 + x1 + y0 + y1) || x1 + pad < m_cull.left() || x0 - pad > m_cull.right() ||
      y1 + pad < m_cull.top() || y0 - pad > m_cull.bottom()) {
    ++m_stats.primsCulled;
    return;
  }
  QRgb col = colorOf(pr);
  if (h < 1.5 || (x1 - x0 < 1 && y1 - y0 < 1)) {
    // Too small to read: a stroke where the text is.
    if (x1 - x0 < 1 && y1 - y0 < 1) {
      addDot(O, col);
    } else {
      setPen(col, 1);
      QPointF a = O + Y * 0.4, b = O + Y * 0.4 + X * t.width;
      addLine(a.x(), a.y(), b.x(), b.y());
    }
    return;
  }
  ++m_stats.primsDrawn;
  flush();
  OdGiFont* font = t.font < m_dl->fonts.size() ? m_dl->fonts[t.font].get() : nullptr;
  if (!font) return;
  drawGlyphs(font, t.chars, O, X, Y, col, widthOf(pr));
  if (t.decorations) {
    setPen(col, 1);
    auto line = [&](double y) {
      QPointF a = O + Y * y, b = O + Y * y + X * t.width;
      addLine(a.x(), a.y(), b.x(), b.y());
    };
    if (t.decorations & 1) line(-0.2);
    if (t.decorations & 2) line(1.2);
    if (t.decorations & 4) line(0.5);
  }
}

void OdGsQtPainter::drawGlyphs(OdGiFont* font, const std::u32string& chars, QPointF O, QPointF X, QPointF Y, QRgb col, int width) {
  flush();
  // Linetype text is drawn in the middle of its line: the line's pen comes back after.
  const QRgb penColor = m_penColor;
  const int penWidth = m_penWidth;
  double h = std::hypot(Y.x(), Y.y());
  QTransform saved = m_p.transform();
  QPen pen(QColor::fromRgba(col));
  pen.setCosmetic(false);
  pen.setWidth(std::max(1, width));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  double next = 0;
  bool transformed = false;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    double off = next;
    double advance = 0;
    bool filled = false;
    const QPainterPath path = m_dev.glyphPath(m_slot, font, chars[i], filled, advance);
    next += advance;
    if (path.isEmpty()) continue;
    QPointF at = O + X * off;
    // Skip glyphs that are outside (long texts partly on screen).
    if (std::fabs(at.x() - m_viewRect.center().x()) > m_viewRect.width() + 4 * h + std::hypot(X.x(), X.y()) * 2 &&
        std::fabs(at.y() - m_viewRect.center().y()) > m_viewRect.height() + 4 * h)
      continue;
    QTransform tr(X.x(), X.y(), -Y.x(), -Y.y(), at.x(), at.y());
    if (filled) {
      // Filled glyphs one after another each set their own transformation; the painter's
      // comes back before anything else is drawn.
      m_p.setTransform(QTransform::fromScale(1, -1) * tr * saved);
      m_p.fillPath(path, QColor::fromRgba(col));
      transformed = true;
      continue;
    }
    if (transformed) {
      m_p.setTransform(saved);
      transformed = false;
    }
    if (width <= 1) {
      strokeThin(path, QTransform::fromScale(1, -1) * tr, col);
      continue;
    }
    // A wide stroke in device pixels, as lines are: a cosmetic pen would keep its width in
    // the pixels of whatever replays the drawing (a print preview shows the page smaller).
    m_p.strokePath((QTransform::fromScale(1, -1) * tr).map(path), pen);
  }
  if (transformed) m_p.setTransform(saved);
  flush();
  if (penWidth > 0) setPen(penColor, penWidth);
}

void OdGsQtPainter::drawLinetypeElements(const OdGiLinetype& lt, std::size_t k, QPointF at, QPointF dir) {
  for (const OdGiLinetypeElement& el : lt.elements) {
    if (el.dash != k) continue;
    double h = el.height * m_pxPerUnit;
    if (!(h >= 1.5) || h > 1e5) continue;
    OdGiFont* font = el.font < m_dl->fonts.size() ? m_dl->fonts[el.font].get() : nullptr;
    if (!font) continue;
    // Screen y grows downward: "up" of a segment is its direction turned the other way.
    double a = el.absoluteRotation ? el.rotation : std::atan2(-dir.y(), dir.x()) + el.rotation;
    QPointF x(std::cos(a), -std::sin(a)), y(-std::sin(a), -std::cos(a));
    QPointF perp(dir.y(), -dir.x());
    QPointF o = at + dir * (el.offsetX * m_pxPerUnit) + perp * (el.offsetY * m_pxPerUnit);
    drawGlyphs(font, el.text, o, x * h, y * h, m_penColor, 1);
  }
}

