// What a redraw works through: the list in chunks, groups and units of its spatial index,
// the bands a picture is cut into, and where and in what colour a primitive lands.
#include "OdGsQtPainter.h"

namespace {
// Primitives from the start of a unit whose data is asked for ahead.
constexpr std::size_t kPrefetchPrims = 5;

// The first bit set at or after from, in a bit set of end bits (end when none is).
std::size_t nextSetBit(const std::vector<std::uint64_t>& set, std::size_t from, std::size_t end) {
  if (from >= end) return end;
  std::size_t w = from >> 6;
  std::uint64_t bits = set[w] & (~std::uint64_t(0) << (from & 63));
  while (!bits) {
    if (++w >= set.size()) return end;
    bits = set[w];
  }
  return std::min(end, (w << 6) + std::size_t(__builtin_ctzll(bits)));
}
}  // namespace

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

bool OdGsQtPainter::primsInSight(const OdGiDisplayList& dl, std::size_t atLeast) const {
  const std::size_t n = dl.prims.size();
  std::size_t count = 0;
  for (std::size_t c = 0; c * OdGiDisplayList::kChunk < n && count < atLeast; ++c) {
    const std::size_t size = std::min<std::size_t>(OdGiDisplayList::kChunk, n - c * OdGiDisplayList::kChunk);
    QRectF box;
    if (c < dl.chunkExtents.size()) {
      const OdGeExtents3d& e = dl.chunkExtents[c];
      if (!e.isValidExtents()) continue;
      if (screenBox(e, box) && (outside(box) || (box.width() < 1.0 && box.height() < 1.0))) continue;
    }
    count += size;
  }
  return count >= atLeast;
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
  if (indexed) markChunksToTest(dl);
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
    if (g < dl.groups.size() && dl.groups[g].last <= i) g = groupFrom(g, i);
    const bool inGroup = g < dl.groups.size() && dl.groups[g].first <= i;
    const bool unitStart = !inGroup || dl.groups[g].first == i;
    if (indexed && i >= walkEnd) {
      if (!inSight(inGroup ? dl.groups[g].first : i)) {
        // On to the next unit in sight, or to where the next chunk is entered.
        // Chunks in between that would be entered only to be found in sight and larger
        // than a pixel are not entered.
        const std::size_t nextChunk = nextChunkToTest(c + 1);
        if (unitStart)
          i = std::min(nextInSight(i + 1), std::size_t(ix.firstUnitFromChunk(nextChunk)));
        else
          i = std::min<std::size_t>(dl.groups[g].last, nextChunk * OdGiDisplayList::kChunk);
        // Chunks passed over whole: nothing in them is in sight.
        if (i / OdGiDisplayList::kChunk > c + 1) m_stats.chunksCulled += i / OdGiDisplayList::kChunk - c - 1;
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
    if (indexed && unitStart) prefetchAhead(inGroup ? dl.groups[g].last : i + 1);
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
    // Spread over the node's own rows and columns: of a node reaching out of the picture,
    // only the share inside counts (else its edge rows would seem to hold all of its work).
    const double y0 = box.top() - oy - top, y1 = box.bottom() - oy - top;
    const int r0 = std::clamp(int(std::floor(y0)), 0, rows - 1);
    const int r1 = std::clamp(int(std::ceil(y1)), r0 + 1, rows);
    double across = 1;
    if (box.width() > 1) {
      const double l = std::max(box.left(), m_viewRect.left()), r = std::min(box.right(), m_viewRect.right());
      across = std::clamp((r - l) / box.width(), 0.0, 1.0);
    }
    const double w = double(node.prims) * across / std::max(y1 - y0, double(r1 - r0));
    step[std::size_t(r0)] += w;
    step[std::size_t(r1)] -= w;
    total += w * (r1 - r0);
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

void OdGsQtPainter::prefetchAhead(std::size_t from) const {
  // Three stages, each asked for a unit or two before it is needed: the primitives of the
  // fourth unit ahead, what the third one's first primitives point at, and the picture's
  // rows where the next one lands (small primitives blend a few pixels at scattered places).
  const OdGiDisplayList& dl = *m_dl;
  const std::size_t n = dl.prims.size();
  const std::size_t u1 = nextInSight(from);
  // Units in sight one after another (a drawing in spatial order): the memory is read in
  // order, and the processor asks for it ahead without help.
  if (u1 >= n || u1 == from) return;
  const std::size_t u2 = nextInSight(u1 + 1);
  const std::size_t u3 = u2 < n ? nextInSight(u2 + 1) : n;
  if (u3 < n) {
    const std::size_t u4 = nextInSight(u3 + 1);
    if (u4 < n) {
      // A small entity's primitives: a few lines of memory from its first.
      const char* p4 = reinterpret_cast<const char*>(&dl.prims[u4]);
      const char* end = reinterpret_cast<const char*>(dl.prims.data() + n);
      for (int k = 0; k < 3 && p4 + 64 * k < end; ++k) __builtin_prefetch(p4 + 64 * k);
    }
    // What the first primitives of the unit point at (those of the next unit maybe too).
    for (std::size_t k = u3; k < std::min(n, u3 + kPrefetchPrims); ++k) {
      const OdGiPrim& q = dl.prims[k];
      switch (q.kind) {
        case OdGiPrimKind::kPolyline:
        case OdGiPrimKind::kPolygon:
        case OdGiPrimKind::kPoint:
          if (q.pts < dl.points.size()) __builtin_prefetch(&dl.points[q.pts]);
          break;
        case OdGiPrimKind::kArc:
          if (q.aux < dl.doubles.size()) {
            __builtin_prefetch(&dl.doubles[q.aux]);
            __builtin_prefetch(&dl.doubles[q.aux] + 8);
          }
          break;
        case OdGiPrimKind::kText:
          if (q.aux < dl.texts.size()) __builtin_prefetch(&dl.texts[q.aux]);
          break;
        default:
          break;
      }
    }
  }
  if (!m_useRaster || m_persp) return;
  const OdGiPrim& q = dl.prims[u1];
  const OdGePoint3d* at = nullptr;
  switch (q.kind) {
    case OdGiPrimKind::kPolyline:
    case OdGiPrimKind::kPolygon:
    case OdGiPrimKind::kPoint:
      if (q.pts < dl.points.size()) at = &dl.points[q.pts];
      break;
    case OdGiPrimKind::kText:
      if (q.aux < dl.texts.size()) at = &dl.texts[q.aux].origin;
      break;
    default:
      break;
  }
  if (!at) return;
  const Px p = px(*at);
  if (!p.ok || !(std::fabs(p.x) < 1e9 && std::fabs(p.y) < 1e9)) return;
  const int x = floorPx(p.x) - m_raster.ox, y = floorPx(p.y) - m_raster.oy;
  const QRect& cl = m_raster.clip;
  if (x < cl.left() || x > cl.right()) return;
  for (int r = std::max(cl.top(), y - 2); r <= std::min(cl.bottom(), y + 1); ++r)
    __builtin_prefetch(m_raster.bits + std::size_t(r) * std::size_t(m_raster.stride) + std::size_t(x), 1);
}

void OdGsQtPainter::markChunksToTest(const OdGiDisplayList& dl) {
  // A chunk out of sight need not be entered: a unit in sight starting in it is found by
  // the index, and the walk enters the chunk there; the others draw nothing. Empty chunks
  // and those under a pixel decide something wherever they lie. Their size on the screen is
  // the one screenBox gives (the index is asked in parallel views only).
  const std::size_t chunks = dl.chunkExtents.size();
  m_chunksToTest.assign(chunks / 64 + 1, 0);
  const auto& m = m_m.entry;
  const double a0 = std::fabs(m[0][0]), a1 = std::fabs(m[0][1]), a2 = std::fabs(m[0][2]);
  const double b0 = std::fabs(m[1][0]), b1 = std::fabs(m[1][1]), b2 = std::fabs(m[1][2]);
  for (std::size_t c = 0; c < chunks; ++c) {
    const OdGeExtents3d& e = dl.chunkExtents[c];
    bool test = !e.isValidExtents();
    if (!test) {
      const OdGePoint3d& lo = e.minPoint();
      const OdGePoint3d& hi = e.maxPoint();
      const double hx = (hi.x - lo.x) / 2, hy = (hi.y - lo.y) / 2, hz = (hi.z - lo.z) / 2;
      const double rx = a0 * hx + a1 * hy + a2 * hz, ry = b0 * hx + b1 * hy + b2 * hz;
      test = 2 * rx < 1.0 && 2 * ry < 1.0;
    }
    if (test) m_chunksToTest[c >> 6] |= std::uint64_t(1) << (c & 63);
  }
}

std::size_t OdGsQtPainter::nextChunkToTest(std::size_t from) const {
  const std::size_t end = m_dl->chunkExtents.size();
  return from >= end ? from : nextSetBit(m_chunksToTest, from, end);
}

std::size_t odgs_qt::groupAfter(const std::vector<OdGiPrimGroup>& groups, std::size_t n, std::size_t g, std::size_t i) {
  // Groups end in order: a few steps one by one (through memory in order); further on, a
  // guess from how the groups left spread over the primitives left, strides doubling from
  // it until they bracket the answer, and halving back. A walk over units far apart pays a
  // few steps for each, near where it looks.
  for (int k = 0; k < 16; ++k, ++g)
    if (g >= groups.size() || groups[g].last > i) return g;
  // Now groups[g - 1] ends by i.
  const std::size_t count = groups.size();
  if (g >= count) return count;
  auto endsBy = [&](std::size_t k) { return groups[k].last <= i; };
  // The first group in (lo, hi] that does not end by i, lo ending by it.
  auto firstAfter = [&](std::size_t lo, std::size_t hi) {
    return std::size_t(std::partition_point(groups.begin() + std::ptrdiff_t(lo) + 1,
                                            groups.begin() + std::ptrdiff_t(hi),
                                            [i](const OdGiPrimGroup& gr) { return gr.last <= i; }) -
                       groups.begin());
  };
  const std::size_t from = groups[g - 1].last;
  std::size_t guess = g;
  if (n > from && i > from) guess = g + std::size_t(double(count - g) * double(i - from) / double(n - from));
  guess = std::clamp(guess, g, count - 1);
  std::size_t step = 1;
  if (endsBy(guess)) {
    std::size_t lo = guess, hi = guess + 1;
    while (hi < count && endsBy(hi)) {
      lo = hi;
      step *= 2;
      hi = lo + step;
    }
    return firstAfter(lo, std::min(hi, count));
  }
  for (std::size_t hi = guess; hi > g; step *= 2) {
    const std::size_t at = hi - std::min(step, hi - g);
    if (endsBy(at)) return firstAfter(at, hi);
    hi = at;
  }
  return g;
}

std::size_t OdGsQtPainter::groupFrom(std::size_t g, std::size_t i) const {
  return groupAfter(m_dl->groups, m_dl->prims.size(), g, i);
}

bool OdGsQtPainter::inSight(std::size_t start) const { return (m_inSight[start >> 6] >> (start & 63)) & 1; }

std::size_t OdGsQtPainter::nextInSight(std::size_t from) const {
  return nextSetBit(m_inSight, from, m_dl->prims.size());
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
