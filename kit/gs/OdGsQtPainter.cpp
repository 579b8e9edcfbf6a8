#include "OdGsQtPainter.h"

#include "OdGsPdfPages.h"

namespace odgs_qt {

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
  double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy, nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
  x0 = nx0; y0 = ny0; x1 = nx1; y1 = ny1;
  return true;
}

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

OdGsQtPainter::OdGsQtPainter(OdGsQtDevice& dev, QPainter& p, const OdGsView& view, const OdGsRaster* raster,
              OdGsQtDevice::Stats* stats, int slot)
    : m_dev(dev), m_p(p), m_view(view), m_stats(stats ? *stats : dev.m_stats), m_slot(slot) {
  if (raster && raster->bits && !raster->clip.isEmpty()) {
    m_raster = *raster;
    m_rasterClip = QRectF(m_raster.clip.left() + m_raster.ox, m_raster.clip.top() + m_raster.oy,
                          m_raster.clip.width() - 0.001, m_raster.clip.height() - 0.001);
    m_useRaster = true;
  }
  m_m = view.queryWorldToDeviceMatrix();
  m_persp = view.testPerspective();
  double l, t, r, b;
  view.queryViewportPixels(l, t, r, b);
  m_viewRect = QRectF(l, t, r - l, b - t);
  m_viewCull = m_cull = m_viewRect.adjusted(-2, -2, 2, 2);
  m_clip = m_viewRect.adjusted(-kMargin, -kMargin, kMargin, kMargin);
  m_palette = dev.queryPalette();
  m_lwScale = view.queryLineweightScale();
  double ps = view.queryPixelSize();
  m_pxPerUnit = ps > 0 ? 1.0 / ps : 1.0;
  m_smooth = dev.m_antialias;
  m_useIndex = dev.m_spatialIndex;
}

void OdGsQtPainter::drawList(const OdGiDisplayList& dl, OdGsModel* model) {
  // Hidden layers: off or frozen for the primitive's own layer; frozen for the
  // layer of the outermost block reference.
  odGsHiddenLayers(dl, model, m_view, m_hide1, m_hide2);
  drawWithHidden(dl);
}

std::size_t OdGsQtPainter::primsInSight(const OdGiDisplayList& dl) const {
  const std::size_t n = dl.prims.size();
  std::size_t count = 0;
  for (std::size_t c = 0; c * OdGiDisplayList::kChunk < n; ++c) {
    const std::size_t size = std::min<std::size_t>(OdGiDisplayList::kChunk, n - c * OdGiDisplayList::kChunk);
    QRectF box;
    if (c < dl.chunkExtents.size()) {
      const OdGeExtents3d& e = dl.chunkExtents[c];
      if (!e.isValidExtents()) continue;
      if (screenBox(e, box) && (outside(box) || (box.width() < 1.0 && box.height() < 1.0))) continue;
    }
    count += size;
  }
  return count;
}

void OdGsQtPainter::drawList(const OdGiDisplayList& dl, const std::vector<std::uint8_t>& hide1, const std::vector<std::uint8_t>& hide2) {
  m_hide1 = hide1;
  m_hide2 = hide2;
  drawWithHidden(dl);
}

void OdGsQtPainter::drawWithHidden(const OdGiDisplayList& dl) {
  m_dl = &dl;
  if (m_useRaster) {
    // Only what reaches the image (a band of it) matters: wide pens reach half their
    // width past their geometry, the text and shapes of linetypes further.
    bool elements = false;
    for (const OdGiLinetype& lt : dl.linetypes) elements = elements || !lt.elements.empty();
    const double reach = 2 + (m_lwScale > 0 ? std::min(200.0, 211 * m_lwScale) / 2 + 1 : 0) + (elements ? 64 : 0);
    m_cull = m_viewCull.intersected(m_rasterClip.adjusted(-reach, -reach, reach, reach));
  }
  // Units (a group, a primitive outside groups) the index finds out of sight are passed
  // over: they would draw nothing. Everything else takes the same steps as without it.
  const bool indexed = markInSight(dl);
  const OdGiSpatialIndex& ix = dl.index;
  const std::size_t n = dl.prims.size();
  const std::size_t none = ~std::size_t(0);
  std::size_t checkedChunk = none, g = 0, walkEnd = 0;
  for (std::size_t i = 0; i < n;) {
    // A chunk out of sight is passed over whole; one smaller than a pixel is one dot
    // in the colour of its first visible primitive. A group may end inside a chunk:
    // the chunk is then tested from there on.
    const std::size_t c = i / OdGiDisplayList::kChunk;
    if (c != checkedChunk) {
      checkedChunk = c;
      const std::size_t chunkEnd = std::min(n, (c + 1) * OdGiDisplayList::kChunk);
      if (c < dl.chunkExtents.size()) {
        const OdGeExtents3d& e = dl.chunkExtents[c];
        if (!e.isValidExtents()) {
          i = chunkEnd;
          continue;
        }
        QRectF box;
        if (screenBox(e, box)) {
          if (outside(box)) {
            ++m_stats.chunksCulled;
            i = chunkEnd;
            continue;
          }
          if (box.width() < 1.0 && box.height() < 1.0) {
            for (std::size_t k = i; k < chunkEnd; ++k) {
              const OdGiPrim& pr = dl.prims[k];
              if (!visible(pr)) continue;
              addDot(box.center(), colorOf(pr));
              break;
            }
            ++m_stats.chunksDotted;
            i = chunkEnd;
            continue;
          }
        }
      }
    }
    while (g < dl.groups.size() && dl.groups[g].last <= i) ++g;
    const bool inGroup = g < dl.groups.size() && dl.groups[g].first <= i;
    const bool unitStart = !inGroup || dl.groups[g].first == i;
    if (indexed && i >= walkEnd) {
      if (!inSight(inGroup ? dl.groups[g].first : i)) {
        // On to the next unit in sight, or to where the next chunk is entered.
        if (unitStart)
          i = std::min(nextInSight(i + 1), std::size_t(ix.firstUnitFromChunk(c + 1)));
        else
          i = std::min<std::size_t>(dl.groups[g].last, (c + 1) * OdGiDisplayList::kChunk);
        continue;
      }
      if (!unitStart) walkEnd = dl.groups[g].last;
    }
    // One entity's primitives (a block reference, multiline text) out of sight at once.
    if (inGroup && unitStart) {
      const OdGiPrimGroup& gr = dl.groups[g];
      const float* b = gr.box;
      if (b[0] <= b[3] && b[1] <= b[4] && b[2] <= b[5]) {
        QRectF box;
        if (screenBox(OdGeExtents3d(OdGePoint3d(b[0], b[1], b[2]), OdGePoint3d(b[3], b[4], b[5])), box)) {
          if (outside(box)) {
            ++m_stats.groupsCulled;
            i = gr.last;
            continue;
          }
          if (box.width() < 1.0 && box.height() < 1.0) {
            for (std::size_t k = i; k < gr.last; ++k) {
              const OdGiPrim& pr = dl.prims[k];
              if (!visible(pr)) continue;
              addDot(box.center(), colorOf(pr));
              break;
            }
            i = gr.last;
            continue;
          }
        }
      }
      walkEnd = gr.last;
    }
    const OdGiPrim& pr = dl.prims[i++];
    if (visible(pr)) drawPrim(pr);
  }
  flush();
}

bool OdGsQtPainter::showsPartOf(const OdGiDisplayList& dl) const {
  if (!m_useIndex || m_persp) return false;
  OdGeExtents3d all;
  for (const OdGeExtents3d& e : dl.chunkExtents) all.addExt(e);
  QRectF box;
  return all.isValidExtents() && (!screenBox(all, box) || !m_viewCull.contains(box));
}

bool OdGsQtPainter::markInSight(const OdGiDisplayList& dl) {
  const OdGiSpatialIndex& ix = dl.index;
  const OdGiSpatialIndex::Node* root = ix.root();
  if (!m_useIndex || m_persp || !root) return false;
  QRectF box;
  auto boxOf = [&](const OdGiSpatialIndex::Node& node) {
    const float* b = node.box;
    return screenBox(OdGeExtents3d(OdGePoint3d(b[0], b[1], b[2]), OdGePoint3d(b[3], b[4], b[5])), box);
  };
  // All in sight: nothing to pass over.
  if (!boxOf(*root) || m_cull.contains(box)) return false;
  m_inSight.assign(dl.prims.size() / 64 + 1, 0);
  auto mark = [&](std::uint32_t start) { m_inSight[start >> 6] |= std::uint64_t(1) << (start & 63); };
  for (std::uint32_t s : ix.always()) mark(s);
  const auto& nodes = ix.nodes();
  const auto& starts = ix.unitStarts();
  std::vector<std::uint32_t>& stack = m_stack;
  stack.assign(1, std::uint32_t(root - nodes.data()));
  while (!stack.empty()) {
    const OdGiSpatialIndex::Node& node = nodes[stack.back()];
    stack.pop_back();
    if (boxOf(node) && outside(box)) continue;
    if (ix.isLeaf(node)) {
      for (std::uint32_t k = 0; k < node.count; ++k) mark(starts[node.first + k]);
    } else {
      for (std::uint32_t k = 0; k < node.count; ++k) stack.push_back(node.first + k);
    }
  }
  return true;
}

std::vector<int> OdGsQtPainter::bandEdges(const OdGiDisplayList& dl, int top, int bottom, int bands) const {
  std::vector<int> edges(static_cast<std::size_t>(bands) + 1);
  const int rows = bottom - top;
  for (int k = 0; k <= bands; ++k) edges[std::size_t(k)] = top + rows * k / bands;
  const OdGiSpatialIndex::Node* root = dl.index.root();
  if (m_persp || !root || rows < 2 * bands) return edges;
  // The primitives in sight spread over the rows each leaf covers, and a floor for the
  // rows themselves.
  std::vector<double> step(static_cast<std::size_t>(rows) + 1, 0.0);
  const auto& nodes = dl.index.nodes();
  std::vector<std::uint32_t> stack(1, std::uint32_t(root - nodes.data()));
  const double oy = m_useRaster ? m_raster.oy : 0;
  double total = 0;
  while (!stack.empty()) {
    const OdGiSpatialIndex::Node& node = nodes[stack.back()];
    stack.pop_back();
    const float* b = node.box;
    QRectF box;
    if (!screenBox(OdGeExtents3d(OdGePoint3d(b[0], b[1], b[2]), OdGePoint3d(b[3], b[4], b[5])), box)) continue;
    if (outside(box)) continue;
    if (!dl.index.isLeaf(node) && box.height() > 8) {
      for (std::uint32_t k = 0; k < node.count; ++k) stack.push_back(node.first + k);
      continue;
    }
    const int r0 = std::clamp(int(std::floor(box.top() - oy)) - top, 0, rows - 1);
    const int r1 = std::clamp(int(std::ceil(box.bottom() - oy)) - top, r0 + 1, rows);
    const double w = double(node.prims) / (r1 - r0);
    step[std::size_t(r0)] += w;
    step[std::size_t(r1)] -= w;
    total += node.prims;
  }
  if (!(total > 0)) return edges;
  const double floor = total * 0.05 / rows;
  std::vector<double> cumulative(static_cast<std::size_t>(rows) + 1, 0.0);
  double density = 0;
  for (int r = 0; r < rows; ++r) {
    density += step[std::size_t(r)];
    cumulative[std::size_t(r) + 1] = cumulative[std::size_t(r)] + std::max(0.0, density) + floor;
  }
  // Each band takes an equal share, and at least a few rows.
  constexpr int kMinRows = 8;
  for (int k = 1; k < bands; ++k) {
    const double want = cumulative.back() * k / bands;
    const int r = int(std::lower_bound(cumulative.begin(), cumulative.end(), want) - cumulative.begin());
    edges[std::size_t(k)] =
        std::clamp(top + r, edges[std::size_t(k) - 1] + kMinRows, bottom - (bands - k) * kMinRows);
  }
  return edges;
}

bool OdGsQtPainter::inSight(std::size_t start) const { return (m_inSight[start >> 6] >> (start & 63)) & 1; }

std::size_t OdGsQtPainter::nextInSight(std::size_t from) const {
  const std::size_t n = m_dl->prims.size();
  if (from >= n) return n;
  std::size_t w = from >> 6;
  std::uint64_t bits = m_inSight[w] & (~std::uint64_t(0) << (from & 63));
  while (!bits) {
    if (++w >= m_inSight.size()) return n;
    bits = m_inSight[w];
  }
  return std::min(n, (w << 6) + std::size_t(__builtin_ctzll(bits)));
}

bool OdGsQtPainter::visible(const OdGiPrim& pr) const {
  if (pr.layer < m_hide1.size() && m_hide1[pr.layer]) return false;
  if (pr.layer2 < m_hide2.size() && m_hide2[pr.layer2]) return false;
  return true;
}

QRgb OdGsQtPainter::colorOf(const OdGiPrim& pr) const {
  if (pr.flags & kPrimBackground) {
    std::int64_t o = m_view.queryBackgroundOverride();
    ODCOLORREF c = o >= 0 ? ODCOLORREF(o) : m_dev.queryBackgroundColor();
    return qRgb(ODGETRED(c), ODGETGREEN(c), ODGETBLUE(c));
  }
  QRgb rgb;
  if (pr.color.isRgb()) {
    std::uint32_t v = pr.color.rgbValue();
    rgb = qRgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  } else {
    ODCOLORREF c = m_palette[pr.color.index()];
    rgb = qRgb(ODGETRED(c), ODGETGREEN(c), ODGETBLUE(c));
  }
  if (pr.transparency) rgb = qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), 255 - pr.transparency);
  return rgb;
}

int OdGsQtPainter::widthOf(const OdGiPrim& pr) const {
  if (m_lwScale <= 0 || pr.lineweight <= 0) return 1;
  return std::clamp(int(std::lround(pr.lineweight * m_lwScale)), 1, 200);
}

Px OdGsQtPainter::px(const OdGePoint3d& p) const {
  const auto& e = m_m.entry;
  double x = e[0][0] * p.x + e[0][1] * p.y + e[0][2] * p.z + e[0][3];
  double y = e[1][0] * p.x + e[1][1] * p.y + e[1][2] * p.z + e[1][3];
  if (m_persp) {
    double w = e[3][0] * p.x + e[3][1] * p.y + e[3][2] * p.z + e[3][3];
    if (w <= 1e-9) return {0, 0, false};
    x /= w;
    y /= w;
  }
  return {x, y, std::isfinite(x) && std::isfinite(y)};
}

QPointF OdGsQtPainter::vecPx(const OdGeVector3d& v) const {
  const auto& e = m_m.entry;
  return {e[0][0] * v.x + e[0][1] * v.y + e[0][2] * v.z, e[1][0] * v.x + e[1][1] * v.y + e[1][2] * v.z};
}

bool OdGsQtPainter::outside(const QRectF& box) const {
  return box.right() < m_cull.left() || box.left() > m_cull.right() || box.bottom() < m_cull.top() ||
         box.top() > m_cull.bottom();
}

bool OdGsQtPainter::screenBox(const OdGeExtents3d& e, QRectF& box) const {
  const OdGePoint3d& a = e.minPoint();
  const OdGePoint3d& b = e.maxPoint();
  if (!m_persp) {
    // A parallel view maps the box's centre and half size straight: no corner loop.
    const auto& m = m_m.entry;
    const double cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2, cz = (a.z + b.z) / 2;
    const double hx = (b.x - a.x) / 2, hy = (b.y - a.y) / 2, hz = (b.z - a.z) / 2;
    const double sx = m[0][0] * cx + m[0][1] * cy + m[0][2] * cz + m[0][3];
    const double sy = m[1][0] * cx + m[1][1] * cy + m[1][2] * cz + m[1][3];
    const double rx = std::fabs(m[0][0]) * hx + std::fabs(m[0][1]) * hy + std::fabs(m[0][2]) * hz;
    const double ry = std::fabs(m[1][0]) * hx + std::fabs(m[1][1]) * hy + std::fabs(m[1][2]) * hz;
    if (!std::isfinite(sx + sy + rx + ry)) return false;
    box = QRectF(sx - rx, sy - ry, 2 * rx, 2 * ry);
    return true;
  }
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (int i = 0; i < 8; ++i) {
    Px q = px(OdGePoint3d(i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z));
    if (!q.ok) return false;
    x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
  }
  box = QRectF(QPointF(x0, y0), QPointF(x1, y1));
  return true;
}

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
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

inline void OdGsQtPainter::blend(int x, int y, std::uint32_t c, int a) {
  std::uint32_t& d = m_raster.bits[std::size_t(y) * std::size_t(m_raster.stride) + std::size_t(x)];
  const std::uint32_t rb = (((c & 0xFF00FFu) * a + (d & 0xFF00FFu) * std::uint32_t(256 - a)) >> 8) & 0xFF00FFu;
  const std::uint32_t g = (((c & 0x00FF00u) * a + (d & 0x00FF00u) * std::uint32_t(256 - a)) >> 8) & 0x00FF00u;
  d = 0xFF000000u | rb | g;
}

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
    const int cov = std::clamp(int(len * 256 + 0.5), 96, 256);
    const int c0 = (256 - fa) * cov >> 8, c1 = fa * cov >> 8;
    plot(ai, bi, (256 - fb) * c0 >> 8);
    plot(ai, bi + 1, fb * c0 >> 8);
    plot(ai + 1, bi, (256 - fb) * c1 >> 8);
    plot(ai + 1, bi + 1, fb * c1 >> 8);
    return;
  }
  const int ia = floorPx(a0 + 0.5), ib = floorPx(a1 + 0.5);
  const double grad = (b1 - b0) / len;
  const auto floor64 = [](double v) {
    const auto i = std::int64_t(v);
    return i - (v < double(i));
  };
  std::int64_t bf = floor64((b0 + grad * (ia - a0)) * 65536.0 + 0.5);
  const std::int64_t gf = floor64(grad * 65536.0 + 0.5);
  const int first = std::clamp(int((ia + 0.5 - a0) * 256 + 0.5), 0, 256);
  const int last = std::clamp(int((a1 - (ib - 0.5)) * 256 + 0.5), 0, 256);
  for (int a = ia; a <= ib; ++a, bf += gf) {
    const int cov = a == ia ? first : a == ib ? last : 256;
    const int bi = int(bf >> 16);
    const int f = int((bf >> 8) & 0xFF);
    plot(a, bi, (256 - f) * cov >> 8);
    plot(a, bi + 1, f * cov >> 8);
  }
}

void OdGsQtPainter::setPen(QRgb c, int w) {
  if (c != m_penColor || w != m_penWidth) {
    flushLines();
    m_penColor = c;
    m_penWidth = w;
  }
}

void OdGsQtPainter::addLine(double x0, double y0, double x1, double y1) {
  if (m_useRaster && m_penWidth == 1 && qAlpha(m_penColor) == 255) {
    const QRectF& r = m_rasterClip;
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

void OdGsQtPainter::addDot(const QPointF& p, QRgb c) {
  if (!m_cull.contains(p)) return;
  if (m_useRaster && qAlpha(c) == 255) {
    if (!m_rasterClip.contains(p)) return;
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

void OdGsQtPainter::strokePolyline(const std::vector<QPointF>& pts, bool closed, const OdGiPrim& pr) {
  if (pts.size() < 2) return;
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
  if (total / patPx > 20000) {
    for (std::size_t i = 0; i < segs; ++i) addLine(pts[i].x(), pts[i].y(), pts[(i + 1) % n].x(), pts[(i + 1) % n].y());
    return;
  }
  std::size_t k = 0;
  double left = std::fabs(lt->dashes[0]) * m_pxPerUnit;
  bool elements = !lt->elements.empty();
  bool first = true;
  for (std::size_t i = 0; i < segs; ++i) {
    QPointF a = pts[i], b = pts[(i + 1) % n];
    double len = len2(b.x() - a.x(), b.y() - a.y());
    if (len <= 0) continue;
    QPointF dir = (b - a) / len;
    double pos = 0;
    if (elements && first) drawLinetypeElements(*lt, 0, a, dir);
    first = false;
    while (pos < len) {
      double dash = lt->dashes[k];
      double step = std::min(left, len - pos);
      if (dash > 0) {
        QPointF p0 = a + dir * pos, p1 = a + dir * (pos + step);
        addLine(p0.x(), p0.y(), p1.x(), p1.y());
      } else if (dash == 0 && left == 0) {
        addDot(a + dir * pos, m_penColor);
      }
      pos += step;
      left -= step;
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
        if (!q.ok) {
          if (m_tmp.size() > 1) emitPolyline(pr, false);
          m_tmp.clear();
          continue;
        }
        m_tmp.emplace_back(q.x, q.y);
        x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
      }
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
    double t = far / len + 1;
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

void OdGsQtPainter::drawArc(const OdGiPrim& pr) {
  const double* d = &m_dl->doubles[pr.aux];
  OdGePoint3d c(d[0], d[1], d[2]);
  OdGeVector3d a(d[3], d[4], d[5]), b(d[6], d[7], d[8]);
  double t0 = d[9], t1 = d[10];
  Px pc = px(c);
  QPointF ma = vecPx(a), mb = vecPx(b);
  double r = std::max(len2(ma.x(), ma.y()), len2(mb.x(), mb.y()));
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
  double step = r > 3 ? 2.0 * std::acos(std::max(-1.0, 1.0 - tol / r)) : 1.0;
  if (!(step > 1e-4)) step = 1e-4;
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
  if (pr.flags & kPrimClosed && m_tmp.size() > 2) m_tmp.pop_back();
  emitPolyline(pr, (pr.flags & kPrimClosed) != 0);
}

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
  if (!boxToDraw(x0, y0, x1, y1, pr, col)) return;
  flush();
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
    QPointF d = di + 2 < dl.doubles.size() ? vecPx(OdGeVector3d(dl.doubles[di], dl.doubles[di + 1], dl.doubles[di + 2]))
                                          : QPointF(1, 0);
    double len = std::hypot(d.x(), d.y());
    d = len > 0 ? d / len : QPointF(1, 0);
    QRectF box = path.boundingRect();
    QPointF c = box.center();
    double half = std::fabs(d.x()) * box.width() / 2 + std::fabs(d.y()) * box.height() / 2;
    QLinearGradient g(c - d * half, c + d * half);
    g.setColorAt(0, QColor::fromRgba(col));
    g.setColorAt(1, QColor((c2 >> 16) & 0xFF, (c2 >> 8) & 0xFF, c2 & 0xFF));
    m_p.setBrush(g);
    m_p.drawPath(path);
    m_p.setBrush(Qt::NoBrush);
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
    if (!filled && width <= 1) {
      strokeThin(path, QTransform::fromScale(1, -1) * tr, col);
      continue;
    }
    if (filled) {
      m_p.setTransform(QTransform::fromScale(1, -1) * tr * saved);
      m_p.fillPath(path, QColor::fromRgba(col));
      m_p.setTransform(saved);
    } else {
      // A wide stroke in device pixels, as lines are: a cosmetic pen would keep its width in
      // the pixels of whatever replays the drawing (a print preview shows the page smaller).
      m_p.strokePath((QTransform::fromScale(1, -1) * tr).map(path), pen);
    }
  }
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

void OdGsQtPainter::drawImage(const OdGiPrim& pr) {
  const OdGiImage& im = m_dl->images[pr.aux];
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
    for (auto& c : im.clip) poly << QPointF(c.x, im.heightPx - c.y);
    clipPath.addPolygon(poly);
    m_p.save();
    m_p.setClipPath(clipPath, Qt::IntersectClip);
  }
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
  double k = perUnit;
  const double side = std::max(shown.width(), shown.height()) * k;
  if (!(side > 0) || !std::isfinite(side)) return true;
  if (side > odgs_pdf::kMaxRenderSide) k *= odgs_pdf::kMaxRenderSide / side;
  const double sw = im.widthPx * k, sh = im.heightPx * k;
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
    look.invertGreys = ODGETRED(bg) * 11 + ODGETGREEN(bg) * 16 + ODGETBLUE(bg) * 5 < 128 * 32;
  }
  const QImage page = odgs_pdf::renderPart(im.path, im.pdfPage, scaled, part, look);
  if (page.isNull()) return false;
  m_p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  m_p.drawImage(QRectF(part.left() / k, part.top() / k, part.width() / k, part.height() / k), page);
  return true;
}
