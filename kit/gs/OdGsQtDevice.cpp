#include "OdGsQtDevice.h"

#include <QFile>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>
#include <time.h>

#include "LayerVisibility.h"
#include "OdStreamBuf.h"

#include "OdGsQtFonts.h"
#include "OdGsQtPainter.h"
#include "OdGsQtWorkers.h"

namespace {
// Threads pay off from about this many primitives in sight.
constexpr std::size_t kBandPrims = 20000;
// Bands drawn at once at most, when the host leaves the number to the device: a band's
// rows of a screen-sized picture stay within a core's own cache.
constexpr int kMaxBands = 8;
// Strips for each thread, and the fewest rows of a strip. More strips than threads even
// out the threads' shares, but each strip walks the list's index and draws what crosses its
// edges again: on drawings of small scattered entities that costs more than it evens out.
constexpr int kStripsPerThread = 1;
constexpr int kMinStripRows = 16;
}  // namespace


OdGsQtDevice::OdGsQtDevice(bool bitmapDevice) : m_bitmap(bitmapDevice), m_antialias(!bitmapDevice) {
  auto boolProp = [this](const char* name, bool* member) {
    m_props->define(
        OdString(name), [member](const OdRxObjectPtr& v) {
          auto b = OdSmartPtr<OdRxVariantValue>::tryCast(v);
          if (b) *member = b->getBool();
        },
        [member]() { return OdRxObjectPtr(new OdRxVariantValue(*member)); });
  };
  boolProp("DoubleBufferEnabled", &m_doubleBuffer);
  boolProp("EnableSoftwareHLR", &m_hlr);
  boolProp("DiscardBackFaces", &m_discardBackFaces);
  boolProp("Antialiasing", &m_antialias);
  m_props->define(
      OdString("WindowHWND"), [this](const OdRxObjectPtr& v) {
        auto p = OdSmartPtr<OdRxVariantValue>::tryCast(v);
        m_window = p ? p->getPointer() : nullptr;
      },
      [this]() { return OdRxObjectPtr(new OdRxVariantValue(m_window)); });
  // The device context of this platform is a QPainter.
  m_props->define(
      OdString("WindowHDC"), [this](const OdRxObjectPtr& v) {
        auto p = OdSmartPtr<OdRxVariantValue>::tryCast(v);
        m_painter = p ? static_cast<QPainter*>(p->getPointer()) : nullptr;
      },
      [this]() { return OdRxObjectPtr(new OdRxVariantValue(static_cast<void*>(m_painter))); });
  if (m_bitmap)
    m_props->define(OdString("RasterImage"), nullptr,
                    [this]() { return OdRxObjectPtr(new OdRxVariantValue(static_cast<void*>(&m_image))); });
}

struct OdGsQtDevice::PictureKey {
  OdGsDCRect output;
  ODCOLORREF background = 0;
  std::vector<ODCOLORREF> palette;
  bool antialias = false;
  // The one view: everything but where the camera is.
  double linear[3][3] = {};
  double tx = 0, ty = 0;
  double lwScale = 0;
  int renderMode = 0;
  std::int64_t bgOverride = -1;
  std::vector<const void*> lists;
  std::vector<std::uint8_t> hidden;

  bool sameButOffset(const PictureKey& o) const {
    if (output.m_min.x != o.output.m_min.x || output.m_min.y != o.output.m_min.y || output.m_max.x != o.output.m_max.x ||
        output.m_max.y != o.output.m_max.y || background != o.background || palette != o.palette ||
        antialias != o.antialias || lwScale != o.lwScale || renderMode != o.renderMode || bgOverride != o.bgOverride ||
        lists != o.lists || hidden != o.hidden)
      return false;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        if (linear[r][c] != o.linear[r][c]) return false;
    return true;
  }
};

OdGsQtDevice::~OdGsQtDevice() = default;

void OdGsQtDevice::setPanning(bool on) {
  m_panning = on;
  if (!on) {
    m_picture.reset();
    invalidate();
  }
}

void OdGsQtDevice::invalidateAll() {
  m_picture.reset();
  OdGsDevice::invalidateAll();
}

std::unique_ptr<OdGsQtDevice::PictureKey> OdGsQtDevice::pictureKey() {
  // One plain view over the whole output: a model layout.
  const OdGsView* view = nullptr;
  for (auto& v : m_views) {
    if (!v->isVisible()) continue;
    if (view) return nullptr;
    view = v.get();
  }
  if (!view || view->testPerspective() || !view->queryViewportClipRegion().empty() || view->testViewportBorderVisible())
    return nullptr;
  double l, t, r, b;
  view->queryViewportPixels(l, t, r, b);
  const long L = std::min(m_output.m_min.x, m_output.m_max.x), T = std::min(m_output.m_min.y, m_output.m_max.y);
  if (l != L || t != T || r != L + outputWidth() || b != T + outputHeight()) return nullptr;
  auto key = std::make_unique<PictureKey>();
  key->output = m_output;
  key->background = m_background;
  key->palette = m_palette;
  key->antialias = m_antialias;
  const OdGeMatrix3d m = view->queryWorldToDeviceMatrix();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) key->linear[i][j] = m.entry[i == 2 ? 3 : i][j];
  key->tx = m.entry[0][3];
  key->ty = m.entry[1][3];
  key->lwScale = view->queryLineweightScale();
  key->renderMode = int(view->queryRenderMode());
  key->bgOverride = view->queryBackgroundOverride();
  auto addList = [&](const OdGiDisplayList* dl, OdGsModel* model) {
    key->lists.push_back(dl);
    if (!dl) return;
    std::vector<std::uint8_t> h1, h2;
    odGsHiddenLayers(*dl, model, *view, h1, h2);
    key->hidden.insert(key->hidden.end(), h1.begin(), h1.end());
    key->hidden.insert(key->hidden.end(), h2.begin(), h2.end());
  };
  for (auto& u : view->underlays()) addList(u.get(), nullptr);
  for (auto& root : view->roots())
    addList(root.model ? root.model->displayList(root.key).get() : nullptr, root.model);
  return key;
}

bool OdGsQtDevice::shiftPicture(const PictureKey& now) {
  if (!m_picture || !now.sameButOffset(*m_picture)) return false;
  const double fx = now.tx - m_picture->tx, fy = now.ty - m_picture->ty;
  const long W = outputWidth(), H = outputHeight();
  if (!(std::fabs(fx) < W && std::fabs(fy) < H)) return false;
  const int dx = int(std::lround(fx)), dy = int(std::lround(fy));
  if (std::fabs(fx - dx) > 0.01 || std::fabs(fy - dy) > 0.01) return false;
  // Rows move up or down, each row's pixels left or right.
  const int w = int(W), h = int(H);
  const qsizetype bpl = m_image.bytesPerLine();
  uchar* bits = m_image.bits();
  const int keepW = w - std::abs(dx);
  if (dy > 0) {
    for (int y = h - 1; y >= dy; --y)
      std::memmove(bits + y * bpl + std::max(dx, 0) * 4, bits + (y - dy) * bpl + std::max(-dx, 0) * 4, std::size_t(keepW) * 4);
  } else {
    for (int y = 0; y < h + dy; ++y)
      std::memmove(bits + y * bpl + std::max(dx, 0) * 4, bits + (y - dy) * bpl + std::max(-dx, 0) * 4, std::size_t(keepW) * 4);
  }
  // The strips that come into view.
  Stats total;
  std::size_t pixels = 0;
  auto strip = [&](const QRect& r) {
    if (r.isEmpty()) return;
    paintImageRect(r);
    total.primsDrawn += m_stats.primsDrawn;
    total.primsCulled += m_stats.primsCulled;
    total.chunksCulled += m_stats.chunksCulled;
    total.groupsCulled += m_stats.groupsCulled;
    total.dots += m_stats.dots;
    total.slowestBandMs = std::max(total.slowestBandMs, m_stats.slowestBandMs);
    pixels += std::size_t(r.width()) * std::size_t(r.height());
  };
  const QRect rows = dy > 0 ? QRect(0, 0, w, dy) : QRect(0, h + dy, w, -dy);
  const int restTop = dy > 0 ? dy : 0, restH = h - std::abs(dy);
  strip(rows);
  strip(dx > 0 ? QRect(0, restTop, dx, restH) : QRect(w + dx, restTop, -dx, restH));
  m_stats = total;
  m_stats.shifted = true;
  m_stats.stripPixels = pixels;
  m_valid = true;
  return true;
}

void OdGsQtDevice::paintImageRect(const QRect& r) {
  const long L = std::min(m_output.m_min.x, m_output.m_max.x), T = std::min(m_output.m_min.y, m_output.m_max.y);
  const qsizetype bpl = m_image.bytesPerLine();
  QImage sub(m_image.bits() + r.top() * bpl + r.left() * 4, r.width(), r.height(), bpl, QImage::Format_RGB32);
  OdGsRaster raster;
  raster.bits = reinterpret_cast<std::uint32_t*>(sub.bits());
  raster.stride = int(bpl / 4);
  raster.ox = int(L) + r.left();
  raster.oy = int(T) + r.top();
  raster.clip = sub.rect();
  raster.width = sub.width();
  raster.height = sub.height();
  QPainter ip(&sub);
  ip.translate(-double(raster.ox), -double(raster.oy));
  paintViews(ip, &raster);
}

void OdGsQtDevice::paint(QPainter& p) { paintViews(p, nullptr); }

namespace {
// Fills rows [top, bottom) of the raster's clip with an opaque colour, as QPainter's
// fillRect does on an image of 32-bit pixels.
void fillRows(const OdGsRaster& r, int top, int bottom, std::uint32_t pixel) {
  const int left = r.clip.left(), width = r.clip.width();
  for (int y = top; y < bottom; ++y) std::fill_n(r.bits + std::size_t(y) * std::size_t(r.stride) + left, width, pixel);
}
}  // namespace

void OdGsQtDevice::paintViews(QPainter& p, const OdGsRaster* raster) {
  m_stats = Stats{};
  ODCOLORREF bg = m_background;
  long L = std::min(m_output.m_min.x, m_output.m_max.x), T = std::min(m_output.m_min.y, m_output.m_max.y);
  QRect out{int(L), int(T), int(outputWidth()), int(outputHeight())};
  const std::uint32_t bgPixel = 0xFF000000u | qRgb(ODGETRED(bg), ODGETGREEN(bg), ODGETBLUE(bg));
  // The view's clip on the raster's image: only where the fast paths may draw.
  auto rasterClipOf = [&](const QRectF& rect) {
    QRect vr(int(std::ceil(rect.left())) - raster->ox, int(std::ceil(rect.top())) - raster->oy,
             int(std::floor(rect.right())) - int(std::ceil(rect.left())),
             int(std::floor(rect.bottom())) - int(std::ceil(rect.top())));
    return raster->clip.intersected(vr);
  };
  // One plain view over the whole image: the background is filled by the threads that
  // draw its first list, each in its own strip, rather than all of it beforehand.
  bool clearLater = false;
  if (raster && raster->clip == QRect(0, 0, raster->width, raster->height)) {
    const OdGsView* only = nullptr;
    int visible = 0;
    for (auto& view : m_views)
      if (view->isVisible()) ++visible, only = view.get();
    if (visible == 1 && only->queryViewportClipRegion().empty() && !drawsViewItself(*only)) {
      double l, t, r, b;
      only->queryViewportPixels(l, t, r, b);
      clearLater = r > l && b > t && rasterClipOf(QRectF(l, t, r - l, b - t)) == raster->clip;
    }
  }
  auto clearNow = [&] {
    if (clearLater) fillRows(*raster, raster->clip.top(), raster->clip.bottom() + 1, bgPixel);
    clearLater = false;
  };
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  if (!clearLater) p.fillRect(out, QColor(ODGETRED(bg), ODGETGREEN(bg), ODGETBLUE(bg)));
  for (auto& view : m_views) {
    if (!view->isVisible()) continue;
    double l, t, r, b;
    view->queryViewportPixels(l, t, r, b);
    QRectF rect(l, t, r - l, b - t);
    if (rect.width() <= 0 || rect.height() <= 0) continue;
    p.save();
    // A view's clip lies within the one the painter came with (a printer's printable area).
    QPainterPath clip;
    const auto& polys = view->queryViewportClipRegion();
    if (!polys.empty()) {
      clip.setFillRule(Qt::OddEvenFill);
      for (auto& poly : polys) {
        QPolygonF q;
        for (auto& pt : poly) q << QPointF(pt.x, pt.y);
        clip.addPolygon(q);
        clip.closeSubpath();
      }
      QPainterPath r2;
      r2.addRect(rect);
      p.setClipPath(clip.intersected(r2), Qt::IntersectClip);
    } else {
      p.setClipRect(rect.intersected(QRectF(out)), Qt::IntersectClip);
    }
    // Within the image filled later: the same pixels in the same colour.
    if (view->fillsBackground() && !clearLater) p.fillRect(rect, QColor(ODGETRED(bg), ODGETGREEN(bg), ODGETBLUE(bg)));
    // The fast path needs a plain rectangular clip on the device's own image.
    OdGsRaster r2;
    if (raster && polys.empty()) {
      r2 = *raster;
      r2.clip = rasterClipOf(rect);
    }
    // Smooth edges for what the lists draw; the view's own fills and borders stay sharp.
    p.setRenderHint(QPainter::Antialiasing, m_antialias);
    const bool own = paintView(p, *view);
    OdGsQtPainter painter(*this, p, *view, raster && polys.empty() ? &r2 : nullptr);
    auto draw = [&](const OdGiDisplayList& dl, OdGsModel* model) {
      if (painter.showsPartOf(dl)) dl.prepareIndex();
      const int threads = raster && polys.empty() ? bandsFor(dl, r2) : 1;
      if (threads > 1 && painter.primsInSight(dl, kBandPrims)) {
        // A thread done early takes the next strip (of a thread not started yet).
        const int strips = std::min(threads * kStripsPerThread, r2.clip.height() / kMinStripRows);
        const bool clear = clearLater;
        clearLater = false;
        drawInBands(p, *view, r2, dl, model, painter.bandEdges(dl, r2.clip.top(), r2.clip.bottom() + 1, strips),
                    threads, clear ? &bgPixel : nullptr);
      } else {
        clearNow();
        painter.drawList(dl, model);
      }
    };
    for (auto& u : view->underlays())
      if (u && !own) draw(*u, nullptr);
    for (auto& root : view->roots()) {
      if (!root.model || own) continue;
      OdGiDisplayListPtr dl = root.model->displayList(root.key);
      if (dl) draw(*dl, root.model);
    }
    clearNow();
    p.restore();
    if (view->testViewportBorderVisible()) {
      std::uint32_t c;
      int w;
      view->queryViewportBorderProps(c, w);
      QPen pen(QColor(ODGETRED(c), ODGETGREEN(c), ODGETBLUE(c)));
      pen.setWidth(std::max(1, w));
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      if (!polys.empty()) {
        p.drawPath(clip);
      } else {
        p.drawRect(QRectF(rect.left(), rect.top(), rect.width() - 1, rect.height() - 1));
      }
    }
  }
  clearNow();
  p.restore();
  m_valid = true;
}

int OdGsQtDevice::bandsFor(const OdGiDisplayList& list, const OdGsRaster& raster) const {
  // Threads pay off on lists that take milliseconds, on pictures of a screen's size.
  if (list.prims.size() < kBandPrims || raster.clip.height() < 256 || raster.clip.width() < 256 || raster.width <= 0)
    return 1;
  int n = m_bandThreads > 0 ? m_bandThreads : std::min(kMaxBands, int(std::thread::hardware_concurrency()));
  return std::clamp(n, 1, raster.clip.height() / 64);
}

// Each strip has its own painter on the rows of the device's image it covers; the
// primitives are clipped to the view as for one picture, so a line crossing from one strip
// to the next takes the same pixels as it would drawn whole.
void OdGsQtDevice::drawInBands(QPainter& p, const OdGsView& view, const OdGsRaster& raster,
                               const OdGiDisplayList& list, OdGsModel* model, const std::vector<int>& edges,
                               int threads, const std::uint32_t* clearTo) {
  const int strips = int(edges.size()) - 1;
  threads = std::clamp(threads, 1, std::max(1, strips));
  std::vector<std::uint8_t> hide1, hide2;
  odGsHiddenLayers(list, model, view, hide1, hide2);
  std::vector<Stats> stats(static_cast<std::size_t>(threads));
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(strips));
  const QRect clip = raster.clip;
  const QPainter::RenderHints hints = p.renderHints();
  std::vector<double> cpuMs(static_cast<std::size_t>(strips), 0.0);
  std::atomic<int> nextStrip{0};
  auto strip = [&](int k, int w) {
    timespec t0{}, t1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    try {
      const int top = edges[std::size_t(k)], bottom = edges[std::size_t(k) + 1];
      if (clearTo) fillRows(raster, top, bottom, *clearTo);
      OdGsRaster r = raster;
      QImage rows;
      if (m_antialias) {
        // Smooth: every thin line goes on the image itself, where strips meet exactly; Qt
        // draws into the strip's rows alone.
        rows = QImage(reinterpret_cast<uchar*>(raster.bits + std::size_t(top) * std::size_t(raster.stride)),
                      clip.right() + 1, bottom - top, qsizetype(raster.stride) * 4, QImage::Format_RGB32);
        r.bits = reinterpret_cast<std::uint32_t*>(rows.bits());
        r.oy = raster.oy + top;
        r.clip = QRect(clip.left(), 0, clip.width(), bottom - top);
      } else {
        // Sharp: Qt's thin lines start afresh where the picture ends, so each strip paints
        // on the whole picture (an image of its own over the same pixels), clipped to its rows.
        rows = QImage(reinterpret_cast<uchar*>(raster.bits), raster.width, raster.height,
                      qsizetype(raster.stride) * 4, QImage::Format_RGB32);
        r.clip = QRect(clip.left(), top, clip.width(), bottom - top);
      }
      QPainter bp(&rows);
      bp.translate(-double(r.ox), -double(r.oy));
      bp.setClipRect(QRect(r.clip.left() + r.ox, r.clip.top() + r.oy, r.clip.width(), r.clip.height()));
      bp.setRenderHints(hints);
      OdGsQtPainter painter(*this, bp, view, &r, &stats[std::size_t(w)], w);
      painter.drawList(list, hide1, hide2);
    } catch (...) {
      errors[std::size_t(k)] = std::current_exception();
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    cpuMs[std::size_t(k)] = (t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) / 1e6;
  };
  auto worker = [&](int w) {
    for (int k; (k = nextStrip.fetch_add(1, std::memory_order_relaxed)) < strips;) strip(k, w);
  };
  // Glyph caches by thread: each used by one thread at a time.
  if (m_glyphs.size() < std::size_t(threads)) m_glyphs.resize(std::size_t(threads));
  if (!m_workers) m_workers = std::make_unique<OdGsQtWorkers>();
  m_workers->run(threads, worker);
  for (const Stats& s : stats) {
    m_stats.primsDrawn += s.primsDrawn;
    m_stats.primsCulled += s.primsCulled;
    m_stats.chunksCulled += s.chunksCulled;
    m_stats.chunksDotted += s.chunksDotted;
    m_stats.groupsCulled += s.groupsCulled;
    m_stats.dots += s.dots;
  }
  for (double ms : cpuMs) m_stats.slowestBandMs = std::max(m_stats.slowestBandMs, ms);
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
}

void OdGsQtDevice::redrawViews() {
  long L = std::min(m_output.m_min.x, m_output.m_max.x), T = std::min(m_output.m_min.y, m_output.m_max.y);
  long W = outputWidth(), H = outputHeight();
  if (W <= 0 || H <= 0) return;
  if (m_painter && !m_doubleBuffer && !m_bitmap) {
    paint(*m_painter);
    return;
  }
  // Keep the buffer within what a screen or a print band needs.
  if (W > 32768 || H > 32768 || double(W) * double(H) > 4.0e8) throw OdError(eOutOfMemory, "output too large");
  if (m_image.width() != W || m_image.height() != H) {
    m_image = QImage(int(W), int(H), QImage::Format_RGB32);
    m_picture.reset();
  }
  std::unique_ptr<PictureKey> key = m_panning ? pictureKey() : nullptr;
  if (key && shiftPicture(*key)) {
    m_picture = std::move(key);
  } else {
    m_picture = std::move(key);
    OdGsRaster raster;
    raster.bits = reinterpret_cast<std::uint32_t*>(m_image.bits());
    raster.stride = int(m_image.bytesPerLine() / 4);
    raster.ox = int(L);
    raster.oy = int(T);
    raster.clip = m_image.rect();
    raster.width = m_image.width();
    raster.height = m_image.height();
    QPainter ip(&m_image);
    ip.translate(-double(L), -double(T));
    paintViews(ip, &raster);
  }
  if (m_painter && !m_bitmap) m_painter->drawImage(QPoint(int(L), int(T)), m_image);
}

QImage OdGsQtDevice::renderRegion(const QRect& region) {
  QImage img(region.size(), QImage::Format_RGB32);
  OdGsRaster raster;
  raster.bits = reinterpret_cast<std::uint32_t*>(img.bits());
  raster.stride = int(img.bytesPerLine() / 4);
  raster.ox = region.left();
  raster.oy = region.top();
  raster.clip = img.rect();
  raster.width = img.width();
  raster.height = img.height();
  // Pixels beyond the output (a band's overlap past the edge) show the background, not stale memory.
  img.fill(QColor(ODGETRED(m_background), ODGETGREEN(m_background), ODGETBLUE(m_background)));
  QPainter p(&img);
  p.translate(-double(region.left()), -double(region.top()));
  paintViews(p, &raster);
  return img;
}

QPainterPath OdGsQtDevice::glyphPath(int slot, OdGiFont* font, char32_t ch, bool& filled, double& advance) {
  QHash<GlyphKey, Glyph>& glyphs = m_glyphs[std::size_t(slot)];
  const GlyphKey key{font, ch};
  auto it = glyphs.find(key);
  if (it == glyphs.end()) {
    // Made from the font's contours for this slot alone, never copied from another slot's.
    Glyph made;
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    const OdGiGlyph* g = font->glyph(ch);
    made.advance = g ? g->advance : 0.8;
    if (g) {
      made.filled = g->filled;
      made.path.setFillRule(Qt::WindingFill);
      for (auto& c : g->contours) {
        if (c.empty()) continue;
        made.path.moveTo(c[0].x, c[0].y);
        for (std::size_t i = 1; i < c.size(); ++i) made.path.lineTo(c[i].x, c[i].y);
        if (made.filled) made.path.closeSubpath();
      }
    }
    it = glyphs.insert(key, made);
  }
  filled = it->filled;
  advance = it->advance;
  return it->path;
}

QImage OdGsQtDevice::loadImage(const std::u16string& path) {
  std::lock_guard<std::mutex> lock(m_cacheMutex);
  QString p = QString::fromUtf16(path.data(), qsizetype(path.size()));
  auto it = m_images.find(p);
  if (it == m_images.end()) {
    QImage img;
    int fd = -1;
    try {
      if (!p.isEmpty()) fd = odOpenRegularFileForRead(OdString(path));
    } catch (const OdError&) {
      fd = -1;  // a missing image or one that is not a file draws as its frame
    }
    QFile file;
    bool opened = fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (fd >= 0 && !opened) ::close(fd);
    if (opened) {
      QImageReader reader(&file);
      // Decoding is bounded: huge images are read scaled down.
      QSize sz = reader.size();
      if (sz.isValid() && double(sz.width()) * sz.height() > 64.0e6)
        reader.setScaledSize(sz.scaled(8000, 8000, Qt::KeepAspectRatio));
      reader.read(&img);
    }
    it = m_images.insert(p, img);
  }
  return *it;
}

OdGiFontResolver* OdGsQtDevice::defaultFontResolver() { return &odgsDefaultFontResolver(); }

OdGsDevicePtr OdGsQtModule::createScreenDevice() { return OdGsDevicePtr(new OdGsQtDevice(false)); }
OdGsDevicePtr OdGsQtModule::createBitmapDevice() { return OdGsDevicePtr(new OdGsQtDevice(true)); }

OdRxModulePtr odgsWinGdiModuleEntry(const OdString& name) { return OdRxModulePtr(new OdGsQtModule(name)); }
