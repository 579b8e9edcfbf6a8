// Lines, arcs, areas and endless lines: straight onto the image where they are thin and
// opaque, in batches through Qt for the rest.
#include "OdGsQtPainter.h"

namespace odgs_qt {

// Each edge gives p * t <= q. Entering edges (p < 0) raise t0, leaving edges lower t1, and nothing
// remains once t0 would pass t1. A segment parallel to an edge is kept only on its inner side.
// Example: (-10, 5) to (10, 5) with left edge 0 gives t = -10 / -20 = 0.5, so x0 becomes 0.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, const QRectF& r) {
  double t0 = 0, t1 = 1, dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - r.left(), r.right() - x0, y0 - r.top(), r.bottom() - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
    } else {
      double t = q[i] / p[i];
      if (p[i] < 0) {
        if (t > t1) return false;
        if (t > t0) t0 = t;
      } else {
        if (t < t0) return false;
        if (t < t1) t1 = t;
      }
    }
  }
  // All four new ends are computed from the old x0 and y0 before any of them is overwritten.
  double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy, nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
  x0 = nx0; y0 = ny0; x1 = nx1; y1 = ny1;
  return true;
}

// Clips against one edge per pass. Each pass keeps the inside vertices and adds the crossing point
// wherever a side goes in or out; the last vertex wraps to the first. It stops early once nothing
// is left.
QPolygonF clipPolygon(const QPolygonF& in, const QRectF& r) {
  QPolygonF poly = in;
  for (int edge = 0; edge < 4 && !poly.isEmpty(); ++edge) {
    auto inside = [&](const QPointF& p) {
      switch (edge) {
        case 0: return p.x() >= r.left();
        case 1: return p.x() <= r.right();
        case 2: return p.y() >= r.top();
        default: return p.y() <= r.bottom();
      }
    };
    auto cross = [&](const QPointF& a, const QPointF& b) {
      double t;
      switch (edge) {
        // Only called when a and b lie on opposite sides of the edge, so the divisor is never
        // zero.
        case 0: t = (r.left() - a.x()) / (b.x() - a.x()); break;
        case 1: t = (r.right() - a.x()) / (b.x() - a.x()); break;
        case 2: t = (r.top() - a.y()) / (b.y() - a.y()); break;
        default: t = (r.bottom() - a.y()) / (b.y() - a.y()); break;
      }
      return a + (b - a) * t;
    };
    QPolygonF out;
    for (int i = 0; i < poly.size(); ++i) {
      const QPointF& a = poly[i];
      const QPointF& b = poly[(i + 1) % poly.size()];
      bool ia = inside(a), ib = inside(b);
      if (ia) out << a;
      if (ia != ib) out << cross(a, b);
    }
    poly = out;
  }
  return poly;
}

}  // namespace odgs_qt

// Ends are floored to window pixels, then moved to image pixels by (ox, oy). The error term covers
// all octants with dy kept negative. Unchecked by default, so the caller must have put both ends
// inside the clip. With checked set, every pixel is tested.
inline void OdGsQtPainter::rasterLine(double fx0, double fy0, double fx1, double fy1, QRgb c, bool checked) {
  auto fl = [](double v) { int i = int(v); return i - (v < i); };
  int x0 = fl(fx0) - m_raster.ox, y0 = fl(fy0) - m_raster.oy;
  int x1 = fl(fx1) - m_raster.ox, y1 = fl(fy1) - m_raster.oy;
  const QRect& cl = m_raster.clip;
  std::uint32_t v = c | 0xFF000000u;
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  std::uint32_t* bits = m_raster.bits;
  std::size_t stride = std::size_t(m_raster.stride);
  for (;;) {
    if (!checked || (x0 >= cl.left() && x0 <= cl.right() && y0 >= cl.top() && y0 <= cl.bottom()))
      bits[std::size_t(y0) * stride + std::size_t(x0)] = v;
    // Both end pixels are set.
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

// Red and blue are blended in one multiply, each in its own byte with room above it, and green
// alone. Coverage a is out of 256. Example: red 200 over 100 at a = 128 gives (200 * 128 + 100 *
// 128) >> 8 = 150. The result's alpha is always 255.
inline void OdGsQtPainter::blend(int x, int y, std::uint32_t c, int a) {
  std::uint32_t& d = m_raster.bits[std::size_t(y) * std::size_t(m_raster.stride) + std::size_t(x)];
  const std::uint32_t rb = (((c & 0xFF00FFu) * a + (d & 0xFF00FFu) * std::uint32_t(256 - a)) >> 8) & 0xFF00FFu;
  const std::uint32_t g = (((c & 0x00FF00u) * a + (d & 0x00FF00u) * std::uint32_t(256 - a)) >> 8) & 0x00FF00u;
  d = 0xFF000000u | rb | g;
}

// Taking off half a pixel puts pixel centres on whole coordinates, so a coordinate's fraction is
// its share between two pixels. The run follows the axis of larger extent, so the other axis moves
// at most one pixel per step.
inline void OdGsQtPainter::smoothLine(double fx0, double fy0, double fx1, double fy1, QRgb c) {
  double x0 = fx0 - m_raster.ox - 0.5, y0 = fy0 - m_raster.oy - 0.5;
  double x1 = fx1 - m_raster.ox - 0.5, y1 = fy1 - m_raster.oy - 0.5;
  const std::uint32_t v = c & 0xFFFFFFu;
  if (std::fabs(y1 - y0) > std::fabs(x1 - x0))
    smoothRun<true>(y0, x0, y1, x1, v);
  else
    smoothRun<false>(x0, y0, x1, y1, v);
}

template <bool Steep>
inline void OdGsQtPainter::smoothRun(double a0, double b0, double a1, double b1, std::uint32_t v) {
  if (a0 > a1) { std::swap(a0, a1); std::swap(b0, b1); }
  const QRect& cl = m_raster.clip;
  // Unsigned compares: x - l below zero wraps to a large number, so one test per axis covers both
  // sides of the clip.
  const unsigned w = unsigned(cl.width()), h = unsigned(cl.height());
  const int l = cl.left(), t = cl.top();
  auto plot = [&](int a, int b, int cov) {
    const int x = Steep ? b : a, y = Steep ? a : b;
    if (cov <= 0 || unsigned(x - l) >= w || unsigned(y - t) >= h) return;
    blend(x, y, v, cov);
  };
  const double len = a1 - a0;
  if (len < 1.5) {
    // About a pixel long: its weight spread over the four pixels around its middle.
    const double ac = (a0 + a1) / 2, bc = (b0 + b1) / 2;
    const int ai = floorPx(ac), bi = floorPx(bc);
    const int fa = int((ac - ai) * 256), fb = int((bc - bi) * 256);
    // Coverage is the length in 256ths, at least 96 so that a very short piece still shows, and at
    // most 256. Length 0.25 gives 64, raised to 96; length 1.2 gives 307, cut to 256.
    const int cov = std::clamp(int(len * 256 + 0.5), 96, 256);
    // c0 and c1 split cov between columns a and a + 1 by fa. Each share is then split between b
    // and b + 1 by fb.
    const int c0 = (256 - fa) * cov >> 8, c1 = fa * cov >> 8;
    plot(ai, bi, (256 - fb) * c0 >> 8);
    plot(ai, bi + 1, fb * c0 >> 8);
    plot(ai + 1, bi, (256 - fb) * c1 >> 8);
    plot(ai + 1, bi + 1, fb * c1 >> 8);
    return;
  }
  // ia and ib are the pixels whose centres are nearest the ends. bf is b at ia in 16.16 fixed
  // point and gf its step per pixel, so the loop adds integers only.
  const int ia = floorPx(a0 + 0.5), ib = floorPx(a1 + 0.5);
  const double grad = (b1 - b0) / len;
  const auto floor64 = [](double v) {
    const auto i = std::int64_t(v);
    return i - (v < double(i));
  };
  std::int64_t bf = floor64((b0 + grad * (ia - a0)) * 65536.0 + 0.5);
  const std::int64_t gf = floor64(grad * 65536.0 + 0.5);
  // End pixels get coverage by how much of them the segment spans. Example: a0 = 2.3 gives ia = 2
  // and first = (2.5 - 2.3) * 256 + 0.5, which truncates to 51.
  const int first = std::clamp(int((ia + 0.5 - a0) * 256 + 0.5), 0, 256);
  const int last = std::clamp(int((a1 - (ib - 0.5)) * 256 + 0.5), 0, 256);
  for (int a = ia; a <= ib; ++a, bf += gf) {
    const int cov = a == ia ? first : a == ib ? last : 256;
    // The integer part picks the lower-numbered pixel of the pair, and the next 8 bits give the
    // share of the one after it. Example: b = 5.25 gives bi = 5 and f = 64, so 192 goes to pixel 5
    // and 64 to pixel 6.
    const int bi = int(bf >> 16);
    const int f = int((bf >> 8) & 0xFF);
    plot(a, bi, (256 - f) * cov >> 8);
    plot(a, bi + 1, f * cov >> 8);
  }
}

// Batched lines share one pen, so a change of colour or width sends the batch out first. Setting
// the same pen again does nothing.
void OdGsQtPainter::setPen(QRgb c, int w) {
  if (c != m_penColor || w != m_penWidth) {
    flushLines();
    m_penColor = c;
    m_penWidth = w;
  }
}

// Thin opaque lines go straight onto the image when a raster is in use. Everything else is clipped
// to the view and batched, sent to Qt at 4096 lines or at a pen change.
void OdGsQtPainter::addLine(double x0, double y0, double x1, double y1) {
  if (m_useRaster && m_penWidth == 1 && qAlpha(m_penColor) == 255) {
    const QRectF& r = m_rasterClip;
    // Both ends inside the raster clip: drawn as they are, with no per-pixel test.
    bool inside = x0 >= r.left() && x0 <= r.right() && x1 >= r.left() && x1 <= r.right() && y0 >= r.top() &&
                  y0 <= r.bottom() && y1 >= r.top() && y1 <= r.bottom();
    if (inside) {
      if (m_smooth)
        smoothLine(x0, y0, x1, y1, m_penColor);
      else
        rasterLine(x0, y0, x1, y1, m_penColor);
      return;
    }
    // Clipped against the view, the same for a whole picture and for each print band,
    // so that a line crossing a band edge takes the same pixels in both.
    if (!clipSegment(x0, y0, x1, y1, m_clip)) return;
    // A smooth line covers the pixel beside it too.
    if (std::max(x0, x1) < r.left() - 1 || std::min(x0, x1) > r.right() + 1 || std::max(y0, y1) < r.top() - 1 ||
        std::min(y0, y1) > r.bottom() + 1)
      return;
    if (m_smooth)
      smoothLine(x0, y0, x1, y1, m_penColor);
    else
      rasterLine(x0, y0, x1, y1, m_penColor, true);
    return;
  }
  if (!clipSegment(x0, y0, x1, y1, m_clip)) return;
  m_lines.emplace_back(x0, y0, x1, y1);
  if (m_lines.size() >= 4096) flushLines();
}

// Dots outside the cull rectangle are dropped first. An opaque dot on a raster sets one image
// pixel. Others are batched by colour and go out when the colour changes.
void OdGsQtPainter::addDot(const QPointF& p, QRgb c) {
  if (!inside(m_cull, p)) return;
  if (m_useRaster && qAlpha(c) == 255) {
    if (!inside(m_rasterClip, p)) return;
    int x = int(p.x()) - m_raster.ox, y = int(p.y()) - m_raster.oy;
    m_raster.bits[std::size_t(y) * std::size_t(m_raster.stride) + std::size_t(x)] = c | 0xFF000000u;
    ++m_stats.dots;
    return;
  }
  if (c != m_dotColor) {
    flushDots();
    m_dotColor = c;
  }
  m_dots.push_back(p);
  ++m_stats.dots;
}

// The box comes min first. Off the cull rectangle it is counted as culled. Under a pixel both ways
// it becomes a dot at its middle, for example a 0.8 by 0.9 box; 0.8 by 1.0 is drawn. Both return
// false, so the caller draws nothing more.
inline bool OdGsQtPainter::boxToDraw(double x0, double y0, double x1, double y1, const OdGiPrim& pr, QRgb& c) {
  if (x1 < m_cull.left() || x0 > m_cull.right() || y1 < m_cull.top() || y0 > m_cull.bottom()) {
    ++m_stats.primsCulled;
    return false;
  }
  c = colorOf(pr);
  if (x1 - x0 < 1.0 && y1 - y0 < 1.0) {
    addDot(QPointF((x0 + x1) / 2, (y0 + y1) / 2), c);
    return false;
  }
  ++m_stats.primsDrawn;
  return true;
}

void OdGsQtPainter::flushLines() {
  if (m_lines.empty()) return;
  QPen pen(QColor::fromRgba(m_penColor));
  pen.setWidth(m_penWidth);
  // Thin lines stay one pixel of whatever shows them (a print preview scaled down, a PDF zoomed).
  pen.setCosmetic(m_penWidth <= 1);
  // Wide lines get round caps, so the separate segments of a batched polyline meet with round
  // ends.
  pen.setCapStyle(m_penWidth > 1 ? Qt::RoundCap : Qt::SquareCap);
  pen.setJoinStyle(Qt::RoundJoin);
  m_p.setPen(pen);
  m_p.drawLines(m_lines.data(), int(m_lines.size()));
  m_lines.clear();
}

void OdGsQtPainter::flushDots() {
  if (m_dots.empty()) return;
  QPen pen(QColor::fromRgba(m_dotColor));
  pen.setWidth(1);
  pen.setCosmetic(true);
  m_p.setPen(pen);
  m_p.drawPoints(m_dots.data(), int(m_dots.size()));
  m_dots.clear();
}

void OdGsQtPainter::flush() {
  flushLines();
  flushDots();
}

// There are three ways to draw. With no linetype, no dashes or a pattern under 3 pixels, the line
// is drawn plain. More than 20000 patterns along it is also plain. Otherwise the dash list is
// walked, and the current dash k and what is left of it carry over from segment to segment.
void OdGsQtPainter::strokePolyline(const std::vector<QPointF>& pts, bool closed, const OdGiPrim& pr) {
  if (pts.size() < 2) return;
  // Linetype 0, or an index past the list, means none.
  const OdGiLinetype* lt = pr.linetype && pr.linetype < m_dl->linetypes.size() ? &m_dl->linetypes[pr.linetype] : nullptr;
  double patPx = lt ? lt->patternLength * m_pxPerUnit : 0;
  std::size_t n = pts.size();
  std::size_t segs = closed ? n : n - 1;
  if (!lt || lt->dashes.empty() || !(patPx >= 3.0)) {
    // Vertices closer than a pixel to the last one drawn are passed over: dense curves
    // far out cost a few segments, not one per vertex.
    QPointF a = pts[0];
    for (std::size_t i = 1; i <= segs; ++i) {
      const QPointF& b = pts[i % n];
      // The last segment is never skipped, so the end or the closing vertex is always reached.
      // Vertices 0.5 apart give one line per second vertex.
      if (i < segs && std::fabs(b.x() - a.x()) < 0.75 && std::fabs(b.y() - a.y()) < 0.75) continue;
      addLine(a.x(), a.y(), b.x(), b.y());
      a = b;
    }
    return;
  }
  // Too many dashes on screen look continuous; keep the work bounded.
  double total = 0;
  for (std::size_t i = 0; i < segs; ++i) {
    QPointF d = pts[(i + 1) % n] - pts[i];
    total += len2(d.x(), d.y());
  }
  // Example: 100000 pixels of line with a 4-pixel pattern holds 25000 patterns, so it is drawn
  // plain.
  if (total / patPx > 20000) {
    for (std::size_t i = 0; i < segs; ++i) addLine(pts[i].x(), pts[i].y(), pts[(i + 1) % n].x(), pts[(i + 1) % n].y());
    return;
  }
  std::size_t k = 0;
  // left holds the pixels still to go in dash k. Negative entries are gaps and draw nothing, and 0
  // is a dot.
  double left = std::fabs(lt->dashes[0]) * m_pxPerUnit;
  bool elements = !lt->elements.empty();
  bool first = true;
  for (std::size_t i = 0; i < segs; ++i) {
    QPointF a = pts[i], b = pts[(i + 1) % n];
    double len = len2(b.x() - a.x(), b.y() - a.y());
    if (len <= 0) continue;
    QPointF dir = (b - a) / len;
    double pos = 0;
    // Elements of dash 0 are drawn once, at the start of the first segment with non-zero length.
    if (elements && first) drawLinetypeElements(*lt, 0, a, dir);
    first = false;
    while (pos < len) {
      double dash = lt->dashes[k];
      // A step ends at whichever comes first, the end of the dash or the end of the segment.
      double step = std::min(left, len - pos);
      if (dash > 0) {
        QPointF p0 = a + dir * pos, p1 = a + dir * (pos + step);
        addLine(p0.x(), p0.y(), p1.x(), p1.y());
      } else if (dash == 0 && left == 0) {
        addDot(a + dir * pos, m_penColor);
      }
      pos += step;
      left -= step;
      // A dash counts as used up within 1e-9 pixel, so rounding leaves no tiny remainder to walk
      // as a step of its own.
      if (left <= 1e-9) {
        k = (k + 1) % lt->dashes.size();
        left = std::fabs(lt->dashes[k]) * m_pxPerUnit;
        if (elements) drawLinetypeElements(*lt, k, a + dir * pos, dir);
        if (lt->dashes[k] == 0) {
          addDot(a + dir * pos, m_penColor);
        }
      }
    }
  }
}

void OdGsQtPainter::drawPrim(const OdGiPrim& pr) {
  const OdGiDisplayList& dl = *m_dl;
  switch (pr.kind) {
    case OdGiPrimKind::kPoint: {
      Px q = px(dl.points[pr.pts]);
      if (q.ok) addDot(QPointF(q.x, q.y), colorOf(pr));
      break;
    }
    case OdGiPrimKind::kPolyline: {
      if ((pr.flags & kPrimEndless) && pr.npts == 2) {
        drawEndless(pr);
        break;
      }
      // A lone solid one-pixel segment in a parallel view is tested through boxToDraw and goes
      // straight to addLine.
      if (pr.npts == 2 && pr.linetype == 0 && !m_persp && widthOf(pr) == 1) {
        // The common single segment, without the general polyline's bookkeeping.
        Px a = px(dl.points[pr.pts]), b = px(dl.points[pr.pts + 1]);
        if (!a.ok || !b.ok) break;
        double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
        QRgb c;
        if (!boxToDraw(x0, y0, x1, y1, pr, c)) break;
        setPen(c, 1);
        addLine(a.x, a.y, b.x, b.y);
        break;
      }
      m_tmp.clear();
      double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
      for (std::uint32_t i = 0; i < pr.npts; ++i) {
        Px q = px(dl.points[pr.pts + i]);
        // A vertex that does not project splits the polyline. The run so far goes out on its own,
        // open, and a new run starts.
        if (!q.ok) {
          if (m_tmp.size() > 1) emitPolyline(pr, false);
          m_tmp.clear();
          continue;
        }
        m_tmp.emplace_back(q.x, q.y);
        x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
      }
      // The cull and dot tests use the box of every projected vertex, including those of runs
      // already sent.
      if (m_tmp.empty()) break;
      QRectF box(QPointF(x0, y0), QPointF(x1, y1));
      if (x1 < m_cull.left() || x0 > m_cull.right() || y1 < m_cull.top() || y0 > m_cull.bottom()) {
        ++m_stats.primsCulled;
        break;
      }
      if (x1 - x0 < 1.0 && y1 - y0 < 1.0) {
        addDot(box.center(), colorOf(pr));
        break;
      }
      emitPolyline(pr, (pr.flags & kPrimClosed) != 0);
      break;
    }
    case OdGiPrimKind::kArc: drawArc(pr); break;
    case OdGiPrimKind::kPolygon: drawPolygon(pr); break;
    case OdGiPrimKind::kText: drawText(pr); break;
    case OdGiPrimKind::kImage: drawImage(pr); break;
  }
}

// In a parallel view the line is rebuilt on screen from its base pixel and direction. In
// perspective, or when the base does not project, points 1e6 along it come from the list and are
// projected. Either way the result is clipped to the view.
void OdGsQtPainter::drawEndless(const OdGiPrim& pr) {
  const OdGiDisplayList& dl = *m_dl;
  const OdGePoint3d& base = dl.points[pr.pts];
  Px a = px(base);
  double x0, y0, x1, y1;
  if (!m_persp && a.ok) {
    // The direction through the matrix alone: far out, base and base + direction fall
    // on the same pixel coordinates.
    const QPointF d = vecPx(dl.points[pr.pts + 1] - base);
    double dx = d.x(), dy = d.y(), len = std::hypot(dx, dy);
    if (!(len > 0) || !std::isfinite(len)) {
      // Seen end-on.
      if (m_cull.contains(QPointF(a.x, a.y))) addDot(QPointF(a.x, a.y), colorOf(pr));
      return;
    }
    // Past the farthest corner of the clip rectangle, in steps of the direction.
    double far = 0;
    for (const QPointF& q : {m_clip.topLeft(), m_clip.topRight(), m_clip.bottomLeft(), m_clip.bottomRight()})
      far = std::max(far, std::hypot(q.x() - a.x, q.y() - a.y));
    // The steps reach the farthest corner plus one: a corner 500 pixels away and a direction 2
    // pixels long give t = 251.
    double t = far / len + 1;
    // A ray starts at its base. A construction line reaches as far back as forward.
    x0 = (pr.flags & kPrimRay) ? a.x : a.x - dx * t;
    y0 = (pr.flags & kPrimRay) ? a.y : a.y - dy * t;
    x1 = a.x + dx * t;
    y1 = a.y + dy * t;
  } else {
    OdGePoint3d p0, p1;
    dl.endlessPoints(pr, 1e6, p0, p1);
    Px q0 = px(p0), q1 = px(p1);
    if (!q0.ok || !q1.ok) return;
    x0 = q0.x; y0 = q0.y; x1 = q1.x; y1 = q1.y;
  }
  if (!clipSegment(x0, y0, x1, y1, m_clip)) {
    ++m_stats.primsCulled;
    return;
  }
  m_tmp.assign({QPointF(x0, y0), QPointF(x1, y1)});
  emitPolyline(pr, false);
}

// Counts one primitive and draws m_tmp in the primitive's colour and width. Wide solid runs of
// three or more points go to Qt as one polyline with round joins. Anything else goes segment by
// segment through strokePolyline.
void OdGsQtPainter::emitPolyline(const OdGiPrim& pr, bool closed) {
  ++m_stats.primsDrawn;
  int w = widthOf(pr);
  setPen(colorOf(pr), w);
  if (w > 1 && m_tmp.size() > 2) {
    // Wide polylines need joins: drawn on their own.
    flushLines();
    QPen pen(QColor::fromRgba(m_penColor));
    pen.setWidth(w);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    if (pr.linetype == 0) {
      std::vector<QPointF> c;
      // Points are held within 1e5 pixels of the clip rectangle, so the coordinates handed to Qt
      // stay bounded.
      for (auto& p : m_tmp) c.push_back(QPointF(std::clamp(p.x(), m_clip.left() - 1e5, m_clip.right() + 1e5),
                                                std::clamp(p.y(), m_clip.top() - 1e5, m_clip.bottom() + 1e5)));
      m_p.setPen(pen);
      m_p.setBrush(Qt::NoBrush);
      if (closed)
        m_p.drawPolygon(c.data(), int(c.size()));
      else
        m_p.drawPolyline(c.data(), int(c.size()));
      return;
    }
  }
  strokePolyline(m_tmp, closed, pr);
}

// The doubles at aux hold the centre, two axis vectors a and b, and the start and end parameters.
// The curve is c + a cos t + b sin t, so ellipses work too. A parallel view maps the axes to the
// screen once; perspective projects each vertex.
void OdGsQtPainter::drawArc(const OdGiPrim& pr) {
  const double* d = &m_dl->doubles[pr.aux];
  OdGePoint3d c(d[0], d[1], d[2]);
  OdGeVector3d a(d[3], d[4], d[5]), b(d[6], d[7], d[8]);
  double t0 = d[9], t1 = d[10];
  Px pc = px(c);
  QPointF ma = vecPx(a), mb = vecPx(b);
  // The larger radius (one root: the root keeps the order).
  double r = std::sqrt(std::max(ma.x() * ma.x() + ma.y() * ma.y(), mb.x() * mb.x() + mb.y() * mb.y()));
  if (!m_persp && pc.ok) {
    if (pc.x + r < m_cull.left() || pc.x - r > m_cull.right() || pc.y + r < m_cull.top() || pc.y - r > m_cull.bottom()) {
      ++m_stats.primsCulled;
      return;
    }
    if (r < 0.7) {
      addDot(QPointF(pc.x, pc.y), colorOf(pr));
      return;
    }
  }
  double sweep = t1 - t0;
  if (!(sweep > 0)) return;
  sweep = std::min(sweep, Od2PI);
  // Chords within 0.3 pixels of the curve; small circles take the fewest.
  double tol = 0.3;
  // step is the angle whose chord sags tol off a circle of radius r. For r = 100, 2 acos(0.997) is
  // about 0.155, so a full circle takes 41 chords. Radii up to 3 use one radian.
  double step = r > 3 ? 2.0 * std::acos(std::max(-1.0, 1.0 - tol / r)) : 1.0;
  if (!(step > 1e-4)) step = 1e-4;
  // n stays between 4 (3 for radii up to 3) and 4096.
  int n = int(std::clamp(std::ceil(sweep / step), r > 3 ? 4.0 : 3.0, 4096.0));
  m_tmp.clear();
  // Turning by a fixed step: one sine and cosine per arc, not per vertex.
  const double dt = sweep / n;
  double cd, sd, ct, st;
  sinCos(dt, sd, cd);
  sinCos(t0, st, ct);
  for (int i = 0; i <= n; ++i) {
    if (i > 0) {
      const double c2 = ct * cd - st * sd;
      st = st * cd + ct * sd;
      ct = c2;
    }
    if (!m_persp && pc.ok) {
      m_tmp.emplace_back(pc.x + ma.x() * ct + mb.x() * st, pc.y + ma.y() * ct + mb.y() * st);
    } else {
      Px q = px(c + a * ct + b * st);
      if (q.ok) m_tmp.emplace_back(q.x, q.y);
    }
  }
  // For a closed arc the last vertex is dropped, and closing the polyline joins back to the first.
  if (pr.flags & kPrimClosed && m_tmp.size() > 2) m_tmp.pop_back();
  emitPolyline(pr, (pr.flags & kPrimClosed) != 0);
}

// ints at aux hold the loop count, each loop's vertex count, then for gradients the second colour
// and an index into doubles. Loops are read one after another from pts, and vertices that do not
// project are left out. All loops share one path and its fill rule.
void OdGsQtPainter::drawPolygon(const OdGiPrim& pr) {
  const OdGiDisplayList& dl = *m_dl;
  std::uint32_t nLoops = dl.ints[pr.aux];
  QPainterPath path;
  path.setFillRule(pr.flags & kPrimOddEven ? Qt::OddEvenFill : Qt::WindingFill);
  std::uint32_t base = pr.pts;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  std::vector<QPolygonF> polys;
  for (std::uint32_t l = 0; l < nLoops; ++l) {
    std::uint32_t cnt = dl.ints[pr.aux + 1 + l];
    QPolygonF poly;
    poly.reserve(cnt);
    for (std::uint32_t i = 0; i < cnt; ++i) {
      Px q = px(dl.points[base + i]);
      if (!q.ok) continue;
      poly << QPointF(q.x, q.y);
      x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
    }
    base += cnt;
    polys.push_back(std::move(poly));
  }
  QRgb col;
  // One cull and dot test covers the box of all loops. The flush that follows keeps batched lines
  // under the fill.
  if (!boxToDraw(x0, y0, x1, y1, pr, col)) return;
  flush();
  // Only a polygon reaching past the clip rectangle is clipped, each loop on its own.
  bool big = x0 < m_clip.left() || x1 > m_clip.right() || y0 < m_clip.top() || y1 > m_clip.bottom();
  for (auto& poly : polys) {
    if (poly.size() < 2) continue;
    if (big) poly = clipPolygon(poly, m_clip);
    if (poly.size() >= 2) path.addPolygon(poly), path.closeSubpath();
  }
  m_p.setPen(Qt::NoPen);
  if (pr.flags & kPrimGradient) {
    std::uint32_t c2 = dl.ints[pr.aux + 1 + nLoops];
    std::uint32_t di = dl.ints[pr.aux + 2 + nLoops];
    // A direction index past the end of doubles falls back to the x direction.
    QPointF d = di + 2 < dl.doubles.size() ? vecPx(OdGeVector3d(dl.doubles[di], dl.doubles[di + 1], dl.doubles[di + 2]))
                                          : QPointF(1, 0);
    double len = std::hypot(d.x(), d.y());
    d = len > 0 ? d / len : QPointF(1, 0);
    QRectF box = path.boundingRect();
    QPointF c = box.center();
    // half is the box's half extent along d, so the gradient runs across the whole box: a 100 by
    // 40 box with d = (1, 0) gives 50.
    double half = std::fabs(d.x()) * box.width() / 2 + std::fabs(d.y()) * box.height() / 2;
    QLinearGradient g(c - d * half, c + d * half);
    g.setColorAt(0, QColor::fromRgba(col));
    g.setColorAt(1, QColor((c2 >> 16) & 0xFF, (c2 >> 8) & 0xFF, c2 & 0xFF));
    m_p.setBrush(g);
    m_p.drawPath(path);
    m_p.setBrush(Qt::NoBrush);
    // Forgets the batched pen, since the painter's pen is now NoPen.
    m_penColor = 0;
    m_penWidth = -1;
    return;
  }
  m_p.setBrush(QColor::fromRgba(col));
  m_p.drawPath(path);
  m_p.setBrush(Qt::NoBrush);
  m_penColor = 0;
  m_penWidth = -1;
  // A thin outline keeps slivers visible, as a filled area one pixel wide still shows.
  if (!(pr.flags & kPrimBackground)) strokeThin(path, QTransform(), col);
}

// On a smooth raster with an opaque colour, each path element becomes a one-pixel addLine mapped
// by tr, and a moveTo starts a new run. Curve elements are joined as straight lines. Otherwise Qt
// strokes the path under tr with a cosmetic zero-width pen.
void OdGsQtPainter::strokeThin(const QPainterPath& path, const QTransform& tr, QRgb col) {
  if (m_useRaster && m_smooth && qAlpha(col) == 255) {
    setPen(col, 1);
    QPointF from;
    for (int i = 0; i < path.elementCount(); ++i) {
      const QPainterPath::Element& e = path.elementAt(i);
      const QPointF to = tr.map(QPointF(e.x, e.y));
      if (!e.isMoveTo()) addLine(from.x(), from.y(), to.x(), to.y());
      from = to;
    }
    return;
  }
  flush();
  QTransform saved = m_p.transform();
  m_p.setTransform(tr * saved);
  QPen pen(QColor::fromRgba(col), 0);
  m_p.setPen(pen);
  m_p.setBrush(Qt::NoBrush);
  m_p.drawPath(path);
  m_p.setTransform(saved);
  m_penColor = 0;
  m_penWidth = -1;
}

