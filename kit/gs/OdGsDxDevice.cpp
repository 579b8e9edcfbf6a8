/*
 * Renders a view in software with a depth buffer, for render modes from hidden line upward, and
 * paints the result through a QPainter. renderView clips the view's pixel rectangle to the device
 * output and hands it to a ZRenderer. ZRenderer first projects every display list's faces and
 * filled areas into a float depth buffer. It then draws lines, points, arcs, text and
 * curved-surface outlines, tested against that buffer with a small depth bias. Depth is eye z,
 * larger meaning nearer, and pixels nothing covers stay transparent.
 */
#include "OdGsDxDevice.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "LayerVisibility.h"

namespace {

// A vertex on the screen: pixel x, y inside the view's image and depth (eye z: larger is
// nearer the camera).
struct SV {
  // ok is false when the point cannot be placed on the screen; callers then drop the whole face,
  // polygon or segment.
  double x = 0, y = 0, z = 0;
  bool ok = false;
};

// One loop edge of a filled polygon in image pixels, used for scanline crossings.
struct Edge {
  double x0, y0, x1, y1;
};

// Renders the display lists of one view with a depth buffer.
class ZRenderer {
 public:
  // ox and oy are the image's top left in device pixels, subtracted from every projected point.
  // The depth buffer starts at minus infinity so any finite depth wins, and the image starts
  // transparent so untouched pixels show what lies beneath. A negative background override means
  // the device's own background.
  ZRenderer(const OdGsDevice& dev, const OdGsView& view, int w, int h, int ox, int oy)
      : m_view(view), m_w(w), m_h(h), m_ox(ox), m_oy(oy),
        m_img(w, h, QImage::Format_ARGB32_Premultiplied),
        m_z(std::size_t(w) * std::size_t(h), -std::numeric_limits<float>::infinity()) {
    m_img.fill(Qt::transparent);
    m_bits = reinterpret_cast<std::uint32_t*>(m_img.bits());
    m_stride = int(m_img.bytesPerLine() / 4);
    m_m = view.queryWorldToDeviceMatrix();
    m_v = view.queryViewingMatrix();
    m_persp = view.testPerspective();
    m_mode = int(view.queryRenderMode());
    m_palette = dev.queryPalette();
    std::int64_t o = view.queryBackgroundOverride();
    m_bg = o >= 0 ? ODCOLORREF(o) : dev.queryBackgroundColor();
    m_light = OdGeVector3d(0.3, 0.45, 1.0).normal();
  }

  QImage run() {
    std::vector<std::pair<const OdGiDisplayList*, OdGsModel*>> lists;
    for (auto& u : m_view.underlays())
      if (u) lists.push_back({u.get(), nullptr});
    // Holds each root's list for the whole render, since lists keeps only raw pointers.
    std::vector<OdGiDisplayListPtr> keep;
    for (auto& r : m_view.roots()) {
      if (!r.model) continue;
      keep.push_back(r.model->displayList(r.key));
      if (keep.back()) lists.push_back({keep.back().get(), r.model});
    }
    // Must come before drawing: it sets the bias every line test uses.
    depthRange(lists);
    // Surfaces first, then lines on top of them where nothing nearer hides them.
    for (auto& [dl, model] : lists) {
      // Layer hiding tables belong to one list, so they are refilled before each list in both
      // passes.
      hidden(*dl, model);
      surfaces(*dl);
    }
    for (auto& [dl, model] : lists) {
      hidden(*dl, model);
      lines(*dl);
      // Curved-surface outlines appear in hidden-line mode and the shaded-with-wireframe modes,
      // not in plain shaded modes.
      if (!shaded() || m_mode == OdGsView::kFlatShadedWithWireframe || m_mode == OdGsView::kGouraudShadedWithWireframe)
        outlines(*dl);
    }
    return m_img;
  }

 private:
  // --- set-up
  void depthRange(const std::vector<std::pair<const OdGiDisplayList*, OdGsModel*>>& lists) {
    // Takes the eye depth of all eight corners of each list's extents, widened by its face points;
    // the bias is 0.2% of the span. Depths 100 to 600 give a bias of 1. No valid extents, a flat
    // span, or a non-finite span use a span of 1.
    double lo = 1e300, hi = -1e300;
    for (auto& [dl, m] : lists) {
      OdGeExtents3d e = dl->extents();
      for (const OdGePoint3d& p : dl->facePoints) e.addPoint(p);
      if (!e.isValidExtents()) continue;
      for (int i = 0; i < 8; ++i) {
        const OdGePoint3d& a = e.minPoint();
        const OdGePoint3d& b = e.maxPoint();
        OdGePoint3d c(i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z);
        double z = eyeZ(c);
        lo = std::min(lo, z);
        hi = std::max(hi, z);
      }
    }
    double range = hi > lo ? hi - lo : 1.0;
    if (!std::isfinite(range)) range = 1.0;
    // Lines lying on a face must win against it despite rounding.
    m_bias = range * 2e-3;
  }

  void hidden(const OdGiDisplayList& dl, OdGsModel* model) {
    odGsHiddenLayers(dl, model, m_view, m_hide1, m_hide2);
  }
  // Layer numbers beyond a hiding table count as visible.
  bool visible(std::uint16_t layer, std::uint16_t layer2) const {
    if (layer < m_hide1.size() && m_hide1[layer]) return false;
    if (layer2 < m_hide2.size() && m_hide2[layer2]) return false;
    return true;
  }

  QRgb rgbOf(const OdGiColor& c) const {
    if (c.isRgb()) {
      // RGB colours are packed 0xRRGGBB; other colours index the device palette.
      std::uint32_t v = c.rgbValue();
      return qRgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    ODCOLORREF r = m_palette[c.index()];
    return qRgb(ODGETRED(r), ODGETGREEN(r), ODGETBLUE(r));
  }
  QRgb background() const { return qRgb(ODGETRED(m_bg), ODGETGREEN(m_bg), ODGETBLUE(m_bg)); }

  // Third row of the viewing matrix: only eye z is needed for depth.
  double eyeZ(const OdGePoint3d& p) const {
    const auto& e = m_v.entry;
    return e[2][0] * p.x + e[2][1] * p.y + e[2][2] * p.z + e[2][3];
  }
  // Maps world to device pixels, divides by w in perspective, then shifts into the image. A w at
  // or below 1e-9 is at or behind the eye, so the point comes back with ok false. Coordinates
  // beyond 1e7 are refused too, which keeps later int conversions in range.
  SV project(const OdGePoint3d& p) const {
    const auto& e = m_m.entry;
    SV s;
    s.x = e[0][0] * p.x + e[0][1] * p.y + e[0][2] * p.z + e[0][3];
    s.y = e[1][0] * p.x + e[1][1] * p.y + e[1][2] * p.z + e[1][3];
    if (m_persp) {
      double w = e[3][0] * p.x + e[3][1] * p.y + e[3][2] * p.z + e[3][3];
      if (w <= 1e-9) return s;
      s.x /= w;
      s.y /= w;
    }
    s.x -= m_ox;
    s.y -= m_oy;
    s.z = eyeZ(p);
    s.ok = std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && std::fabs(s.x) < 1e7 && std::fabs(s.y) < 1e7;
    return s;
  }
  // Unit normal in eye coordinates, turned toward the camera (faces are lit on both sides).
  OdGeVector3d eyeNormal(const OdGePoint3d* p, std::size_t n) const {
    OdGeVector3d nw(0, 0, 0);
    for (std::size_t i = 0; i < n; ++i) {  // Newell's method: robust for quads and polygons
      const OdGePoint3d& a = p[i];
      const OdGePoint3d& b = p[(i + 1) % n];
      nw.x += (a.y - b.y) * (a.z + b.z);
      nw.y += (a.z - b.z) * (a.x + b.x);
      nw.z += (a.x - b.x) * (a.y + b.y);
    }
    // The world normal is turned by the viewing matrix. A degenerate polygon gets the
    // camera-facing normal (0,0,1).
    OdGeVector3d ne = m_v * nw;
    double len = ne.length();
    if (!(len > 1e-300) || !std::isfinite(len)) return OdGeVector3d(0, 0, 1);
    ne = ne / len;
    if (ne.z < 0) ne = -ne;
    return ne;
  }
  float intensity(const OdGeVector3d& n) const {
    // Ambient 0.25 plus 0.75 of the absolute cosine to the light. A normal along the light gives
    // 1.0; one perpendicular to it gives 0.25.
    double d = std::fabs(n.dotProduct(m_light));
    return float(0.25 + 0.75 * d);
  }
  static QRgb shade(QRgb c, float k) {
    k = std::clamp(k, 0.0f, 1.0f);
    // Channels are scaled and rounded; plot sets alpha opaque.
    return qRgb(int(qRed(c) * k + 0.5f), int(qGreen(c) * k + 0.5f), int(qBlue(c) * k + 0.5f));
  }
  // Every mode numbered from kFlatShaded upward counts as shaded.
  bool shaded() const { return m_mode >= OdGsView::kFlatShaded; }
  bool smooth() const { return m_mode == OdGsView::kGouraudShaded || m_mode == OdGsView::kGouraudShadedWithWireframe; }

  // --- surfaces
  void surfaces(const OdGiDisplayList& dl) {
    // Vertex normals of smooth groups: the mean of the normals of the faces meeting there.
    std::map<std::tuple<std::uint32_t, double, double, double>, OdGeVector3d> vnormals;
    // Vertices match by smooth group and exact coordinates, so the same point in another group
    // keeps its own normal.
    auto key = [](std::uint32_t g, const OdGePoint3d& p) { return std::make_tuple(g, p.x, p.y, p.z); };
    if (shaded() && smooth()) {
      for (const OdGiFace& f : dl.faces) {
        if (!f.group || !visible(f.layer, f.layer2)) continue;
        const OdGePoint3d* p = &dl.facePoints[f.pts];
        OdGeVector3d n = eyeNormal(p, f.npts);
        // Unit face normals are summed; their direction is the mean, normalized when used.
        for (int i = 0; i < f.npts; ++i) vnormals[key(f.group, p[i])] += n;
      }
    }
    for (const OdGiFace& f : dl.faces) {
      if (!visible(f.layer, f.layer2)) continue;
      const OdGePoint3d* p = &dl.facePoints[f.pts];
      SV s[4];
      bool ok = true;
      // A face with any vertex that fails to project is dropped whole.
      for (int i = 0; i < f.npts; ++i) ok = ok && (s[i] = project(p[i])).ok;
      if (!ok) continue;
      QRgb base = rgbOf(f.color);
      float k[4] = {1, 1, 1, 1};
      bool lit = false;
      if (!shaded()) {
        base = background();  // hidden lines: faces hide what lies behind them
      } else {
        lit = true;
        OdGeVector3d fn = eyeNormal(p, f.npts);
        for (int i = 0; i < f.npts; ++i) {
          OdGeVector3d n = fn;
          if (smooth() && f.group) {
            auto it = vnormals.find(key(f.group, p[i]));
            // Faces outside any group, or whose summed normal vanished, use the flat face normal.
            if (it != vnormals.end() && it->second.length() > 1e-300) n = it->second.normal();
          }
          k[i] = intensity(n);
        }
      }
      triangle(s[0], s[1], s[2], k[0], k[1], k[2], base, lit);
      // A quad is split into triangles 0-1-2 and 0-2-3.
      if (f.npts == 4) triangle(s[0], s[2], s[3], k[0], k[2], k[3], base, lit);
    }
    // Filled planar areas (solids, wide lines, hatches) in their own colour.
    for (const OdGiPrim& pr : dl.prims) {
      if (pr.kind != OdGiPrimKind::kPolygon || !visible(pr.layer, pr.layer2)) continue;
      // Polygons with fewer than three points, or running past the point array, are skipped.
      if (pr.npts < 3 || std::size_t(pr.pts) + pr.npts > dl.points.size()) continue;
      QRgb c = (pr.flags & kPrimBackground) ? background() : rgbOf(pr.color);
      // A filled area gets one flat intensity from its plane.
      if (shaded()) c = shade(c, intensity(eyeNormal(&dl.points[pr.pts], pr.npts)));
      polygon(dl, pr, c);
    }
  }

  inline void plot(int x, int y, float z, QRgb c) {
    std::size_t i = std::size_t(y) * std::size_t(m_w) + std::size_t(x);
    // On equal depth the pixel already drawn stays, so the first surface wins ties.
    if (z <= m_z[i]) return;
    m_z[i] = z;
    m_bits[std::size_t(y) * std::size_t(m_stride) + std::size_t(x)] = c | 0xFF000000u;
  }

  void triangle(const SV& a, const SV& b, const SV& c, float ka, float kb, float kc, QRgb base, bool lit) {
    // Twice the signed screen area. Dividing by it gives barycentric weights that are positive
    // inside the triangle for either winding. Near-zero areas are skipped.
    double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (!(std::fabs(area) > 1e-12)) return;
    int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
    int x1 = std::min(m_w - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
    int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
    int y1 = std::min(m_h - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
    if (x0 > x1 || y0 > y1) return;
    // Slightly below zero so pixel centres on a shared edge are filled by both triangles rather
    // than by neither.
    const double eps = -1e-9;
    for (int y = y0; y <= y1; ++y) {
      double py = y + 0.5;
      for (int x = x0; x <= x1; ++x) {
        double px = x + 0.5;
        double w0 = ((c.x - b.x) * (py - b.y) - (c.y - b.y) * (px - b.x)) / area;
        double w1 = ((a.x - c.x) * (py - c.y) - (a.y - c.y) * (px - c.x)) / area;
        double w2 = 1.0 - w0 - w1;
        if (w0 < eps || w1 < eps || w2 < eps) continue;
        // Depth and intensity are interpolated linearly in screen space.
        float z = float(w0 * a.z + w1 * b.z + w2 * c.z);
        QRgb col = lit ? shade(base, float(w0 * ka + w1 * kb + w2 * kc)) : base;
        plot(x, y, z, col);
      }
    }
  }

  // Even-odd scanline fill of all loops; depth from the plane of the polygon on the screen.
  void polygon(const OdGiDisplayList& dl, const OdGiPrim& pr, QRgb color) {
    std::vector<Edge> edges;
    std::vector<SV> sv;
    // ints[aux] holds the loop count and the following ints hold the loop sizes. When aux is out
    // of range, the whole point run is one loop. Each size is capped by the points left.
    std::uint32_t loops = pr.aux < dl.ints.size() ? dl.ints[pr.aux] : 1;
    std::size_t at = pr.pts, end = std::size_t(pr.pts) + pr.npts;
    for (std::uint32_t l = 0; l < loops && at < end; ++l) {
      std::size_t idx = std::size_t(pr.aux) + 1 + l;
      std::size_t n = (loops == 1 || idx >= dl.ints.size()) ? end - at : std::min<std::size_t>(dl.ints[idx], end - at);
      if (n == 0) break;
      std::vector<SV> loop;
      for (std::size_t i = 0; i < n; ++i) {
        SV s = project(dl.points[at + i]);
        // One vertex that cannot be projected abandons the whole polygon.
        if (!s.ok) return;
        loop.push_back(s);
        sv.push_back(s);
      }
      for (std::size_t i = 0; i < n; ++i) {
        const SV& a = loop[i];
        const SV& b = loop[(i + 1) % n];
        edges.push_back({a.x, a.y, b.x, b.y});
      }
      at += n;
    }
    if (sv.size() < 3) return;
    // Plane z = A x + B y + C through the points (least squares keeps it stable).
    double sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0, sz = 0, sxz = 0, syz = 0, n = double(sv.size());
    for (const SV& s : sv) {
      sxx += s.x * s.x; sxy += s.x * s.y; syy += s.y * s.y; sx += s.x; sy += s.y; sz += s.z;
      sxz += s.x * s.z; syz += s.y * s.z;
    }
    // Solve [sxx sxy sx; sxy syy sy; sx sy n] [A B C] = [sxz syz sz].
    double m[3][4] = {{sxx, sxy, sx, sxz}, {sxy, syy, sy, syz}, {sx, sy, n, sz}};
    for (int c = 0; c < 3; ++c) {
      int piv = c;
      for (int r = c + 1; r < 3; ++r)
        if (std::fabs(m[r][c]) > std::fabs(m[piv][c])) piv = r;
      if (std::fabs(m[piv][c]) < 1e-12) return;  // seen edge-on: the outline is drawn as lines
      for (int k = 0; k < 4; ++k) std::swap(m[c][k], m[piv][k]);
      for (int r = 0; r < 3; ++r) {
        if (r == c) continue;
        double f = m[r][c] / m[c][c];
        for (int k = 0; k < 4; ++k) m[r][k] -= f * m[c][k];
      }
    }
    // After elimination the matrix is diagonal, so each unknown is its row's right-hand side over
    // its pivot.
    double A = m[0][3] / m[0][0], B = m[1][3] / m[1][1], C = m[2][3] / m[2][2];
    double ymin = 1e300, ymax = -1e300;
    for (const Edge& e : edges) {
      ymin = std::min({ymin, e.y0, e.y1});
      ymax = std::max({ymax, e.y0, e.y1});
    }
    int y0 = std::max(0, int(std::floor(ymin))), y1 = std::min(m_h - 1, int(std::ceil(ymax)));
    std::vector<double> xs;
    for (int y = y0; y <= y1; ++y) {
      double py = y + 0.5;
      xs.clear();
      for (const Edge& e : edges) {
        // An edge counts only where it crosses the scanline's centre, half-open at its ends. A
        // vertex shared by two edges is counted once, and horizontal edges never count.
        if ((e.y0 <= py) == (e.y1 <= py)) continue;
        xs.push_back(e.x0 + (py - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
      }
      std::sort(xs.begin(), xs.end());
      for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
        // Pixels whose centres lie between a pair of crossings are filled: a span from 2.3 to 5.7
        // fills pixels 2 to 5.
        int xa = std::max(0, int(std::ceil(xs[i] - 0.5))), xb = std::min(m_w - 1, int(std::floor(xs[i + 1] - 0.5)));
        for (int x = xa; x <= xb; ++x) plot(x, y, float(A * (x + 0.5) + B * py + C), color);
      }
    }
  }

  // --- lines
  void lines(const OdGiDisplayList& dl) {
    for (const OdGiPrim& pr : dl.prims) {
      if (!visible(pr.layer, pr.layer2)) continue;
      QRgb c = (pr.flags & kPrimBackground) ? background() : rgbOf(pr.color);
      switch (pr.kind) {
        case OdGiPrimKind::kPolyline:
        case OdGiPrimKind::kPolygon: {
          if (std::size_t(pr.pts) + pr.npts > dl.points.size()) break;
          // A filled area's outline counts only when it is seen edge-on (its fill then
          // covers no pixel); drawing it always would cover the fill's edge pixels.
          if (pr.kind == OdGiPrimKind::kPolygon) break;
          if ((pr.flags & kPrimEndless) && pr.npts == 2) {
            // Far past what the view shows; the segment is clipped to the image.
            OdGePoint3d a, b;
            // Reach is a hundred times the field size plus the point's distance from the target,
            // so the segment runs well past the image before clipping. A non-finite reach uses
            // 1e6.
            double reach = (m_view.queryFieldWidth() + m_view.queryFieldHeight()) * 100 +
                           dl.points[pr.pts].distanceTo(m_view.queryTarget());
            dl.endlessPoints(pr, std::isfinite(reach) ? reach : 1e6, a, b);
            segment(a, b, c);
            break;
          }
          bool closed = pr.flags & kPrimClosed;
          for (std::uint32_t i = 0; i + 1 < pr.npts; ++i) segment(dl.points[pr.pts + i], dl.points[pr.pts + i + 1], c);
          if (closed && pr.npts > 2) segment(dl.points[pr.pts + pr.npts - 1], dl.points[pr.pts], c);
          break;
        }
        case OdGiPrimKind::kArc: {
          // An arc takes 11 doubles: centre, two axis vectors, and start and end parameters. Its
          // points are centre + a cos t + b sin t.
          if (std::size_t(pr.aux) + 11 > dl.doubles.size()) break;
          const double* d = &dl.doubles[pr.aux];
          OdGePoint3d ctr(d[0], d[1], d[2]);
          OdGeVector3d a(d[3], d[4], d[5]), b(d[6], d[7], d[8]);
          double t0 = d[9], t1 = d[10];
          if (!std::isfinite(t0) || !std::isfinite(t1)) break;
          SV pc = project(ctr), pa = project(ctr + a), pb = project(ctr + b);
          double rpx = 8;
          if (pc.ok && pa.ok && pb.ok)
            rpx = std::max(std::hypot(pa.x - pc.x, pa.y - pc.y), std::hypot(pb.x - pc.x, pb.y - pc.y));
          // The segment count grows with the sweep and the square root of the on-screen radius,
          // clamped to 8 through 720. A full circle of radius 100 pixels gives ceil(2π·10) = 63
          // segments. A radius that cannot be projected is taken as 8 pixels.
          int n = std::clamp(int(std::ceil(std::fabs(t1 - t0) * std::sqrt(std::max(rpx, 1.0)))), 8, 720);
          OdGePoint3d prev = ctr + a * std::cos(t0) + b * std::sin(t0);
          for (int i = 1; i <= n; ++i) {
            double t = t0 + (t1 - t0) * i / n;
            OdGePoint3d p = ctr + a * std::cos(t) + b * std::sin(t);
            segment(prev, p, c);
            prev = p;
          }
          break;
        }
        case OdGiPrimKind::kPoint:
          if (pr.pts < dl.points.size()) {
            SV s = project(dl.points[pr.pts]);
            // A point is one pixel, depth-tested like a line.
            if (s.ok && s.x >= 0 && s.y >= 0 && s.x < m_w && s.y < m_h) plotLine(int(s.x), int(s.y), float(s.z), c);
          }
          break;
        case OdGiPrimKind::kText:
          if (pr.aux < dl.texts.size()) text(dl, dl.texts[pr.aux], c);
          break;
        case OdGiPrimKind::kImage:
          // Images are not drawn by this renderer.
          break;
      }
    }
  }

  // The outline of a curved surface (a cylinder's side, a sphere) where it turns away from
  // the eye: an edge between two faces of one smooth group that lie on the same side of it
  // on the screen, the surface folding back there. Drawn as a line in the faces' colour.
  void outlines(const OdGiDisplayList& dl) {
    // Each face's edges with the face's centre on the screen; sorted, an edge two faces
    // share comes twice in a row.
    struct Half {
      OdGePoint3d a, b;  // a before b
      double fx, fy;
      std::uint32_t group, face;
    };
    // Endpoints are put in lexicographic order first, so both faces give a shared edge the same
    // key whatever their winding.
    auto key = [](const Half& h) { return std::tie(h.a.x, h.a.y, h.a.z, h.b.x, h.b.y, h.b.z); };
    std::vector<Half> halves;
    for (std::size_t fi = 0; fi < dl.faces.size(); ++fi) {
      const OdGiFace& f = dl.faces[fi];
      if (!f.group || f.npts < 3 || f.npts > 4 || !visible(f.layer, f.layer2)) continue;
      if (std::size_t(f.pts) + f.npts > dl.facePoints.size()) continue;
      const OdGePoint3d* p = &dl.facePoints[f.pts];
      OdGePoint3d centre(0, 0, 0);
      for (int i = 0; i < f.npts; ++i) centre += p[i].asVector() / f.npts;
      // The face's centre on the screen decides on which side of each of its edges the face lies.
      const SV far = project(centre);
      if (!far.ok) continue;
      for (int i = 0; i < f.npts; ++i) {
        OdGePoint3d a = p[i], b = p[(i + 1) % f.npts];
        if (a == b) continue;
        if (std::tie(b.x, b.y, b.z) < std::tie(a.x, a.y, a.z)) std::swap(a, b);
        halves.push_back({a, b, far.x, far.y, f.group, std::uint32_t(fi)});
      }
    }
    std::sort(halves.begin(), halves.end(), [&](const Half& l, const Half& r) { return key(l) < key(r); });
    for (std::size_t i = 0; i < halves.size();) {
      std::size_t j = i + 1;
      while (j < halves.size() && key(halves[j]) == key(halves[i])) ++j;
      const Half& h0 = halves[i];
      const Half& h1 = halves[i + 1 < j ? i + 1 : i];
      // Only an edge shared by exactly two faces of one smooth group is a candidate. Edges of a
      // single face, or of three or more faces, are skipped.
      const bool pair = j - i == 2 && h0.group == h1.group;
      i = j;
      if (!pair) continue;
      const SV a = project(h0.a), b = project(h0.b);
      if (!a.ok || !b.ok) continue;
      const double dx = b.x - a.x, dy = b.y - a.y;
      // The sign of each cross product says on which side of the edge that face's centre lies.
      // Both on one side means the surface folds back there.
      const double c0 = dx * (h0.fy - a.y) - dy * (h0.fx - a.x), c1 = dx * (h1.fy - a.y) - dy * (h1.fx - a.x);
      // A face seen edge-on (no side) borders the outline too.
      const double tiny = 1e-9 * (dx * dx + dy * dy);
      const bool z0 = std::fabs(c0) <= tiny, z1 = std::fabs(c1) <= tiny;
      // Skipped when both faces are edge-on, or when they lie on opposite sides.
      if ((z0 && z1) || (!z0 && !z1 && (c0 > 0) != (c1 > 0))) continue;
      // Drawn in the first face's colour with the widened depth test.
      segment(h0.a, h0.b, rgbOf(dl.faces[h0.face].color), true);
    }
  }

  void text(const OdGiDisplayList& dl, const OdGiTextRun& run, QRgb c) {
    // A run whose font is missing draws nothing.
    if (run.font >= dl.fonts.size() || !dl.fonts[run.font]) return;
    OdGiFont* font = dl.fonts[run.font].get();
    double pen = 0;
    for (char32_t ch : run.chars) {
      const OdGiGlyph* g = font->glyph(ch);
      // Characters without a glyph are skipped and do not advance the pen.
      if (!g) continue;
      for (const auto& contour : g->contours) {
        for (std::size_t i = 0; i + 1 < contour.size(); ++i)
          segment(run.origin + run.xAxis * (pen + contour[i].x) + run.yAxis * contour[i].y,
                  run.origin + run.xAxis * (pen + contour[i + 1].x) + run.yAxis * contour[i + 1].y, c);
        // Filled glyph contours are closed with a last segment.
        if (g->filled && contour.size() > 2)
          segment(run.origin + run.xAxis * (pen + contour.back().x) + run.yAxis * contour.back().y,
                  run.origin + run.xAxis * (pen + contour.front().x) + run.yAxis * contour.front().y, c);
      }
      pen += g->advance;
    }
  }

  // An outline lies where its surface turns away: the pixel's own depth may be its surface's a
  // little nearer, so it is tested against the farthest depth about the pixel.
  inline void plotLine(int x, int y, float z, QRgb c, bool outline = false) {
    // Lines test against the buffer but never write depth, so lines do not hide one another. A
    // line within the bias behind a surface still draws: with bias 1, a line at depth 9.5 over a
    // face at 10 shows.
    std::size_t i = std::size_t(y) * std::size_t(m_w) + std::size_t(x);
    float limit = m_z[i];
    // The minimum is the farthest depth among the 3 by 3 neighbours.
    if (outline)
      for (int ny = std::max(0, y - 1); ny <= std::min(m_h - 1, y + 1); ++ny)
        for (int nx = std::max(0, x - 1); nx <= std::min(m_w - 1, x + 1); ++nx)
          limit = std::min(limit, m_z[std::size_t(ny) * std::size_t(m_w) + std::size_t(nx)]);
    if (z < limit - float(m_bias)) return;
    m_bits[std::size_t(y) * std::size_t(m_stride) + std::size_t(x)] = c | 0xFF000000u;
  }

  void segment(const OdGePoint3d& pa, const OdGePoint3d& pb, QRgb c, bool outline = false) {
    SV a = project(pa), b = project(pb);
    if (!a.ok || !b.ok) return;
    // Clip to the image (Liang-Barsky), carrying depth along.
    double t0 = 0, t1 = 1, dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    // The bounds stop just short of w and h, so a clipped end converts to the last pixel rather
    // than one past it.
    const double q[4] = {a.x, (m_w - 0.001) - a.x, a.y, (m_h - 0.001) - a.y};
    for (int i = 0; i < 4; ++i) {
      if (p[i] == 0) {
        if (q[i] < 0) return;
        continue;
      }
      double t = q[i] / p[i];
      if (p[i] < 0) {
        if (t > t1) return;
        t0 = std::max(t0, t);
      } else {
        if (t < t0) return;
        t1 = std::min(t1, t);
      }
    }
    double x0 = a.x + t0 * dx, y0 = a.y + t0 * dy, x1 = a.x + t1 * dx, y1 = a.y + t1 * dy;
    double z0 = a.z + t0 * (b.z - a.z), z1 = a.z + t1 * (b.z - a.z);
    // One step per pixel along the longer axis: (0,0) to (3,1) takes 3 steps and plots x 0, 1, 2,
    // 3. Coincident ends plot a single pixel.
    int steps = int(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))));
    if (steps == 0) {
      plotLine(int(x0), int(y0), float(z0), c, outline);
      return;
    }
    // Multiplied before divided: a step of a whole pixel lands on whole pixels, none skipped.
    for (int i = 0; i <= steps; ++i) {
      int x = int(x0 + (x1 - x0) * i / steps), y = int(y0 + (y1 - y0) * i / steps);
      // Rounding can still land just outside the image, so each pixel is checked.
      if (x < 0 || y < 0 || x >= m_w || y >= m_h) continue;
      plotLine(x, y, float(z0 + (z1 - z0) * i / steps), c, outline);
    }
  }

  const OdGsView& m_view;
  int m_w, m_h, m_ox, m_oy;
  QImage m_img;
  std::vector<float> m_z;
  std::uint32_t* m_bits = nullptr;
  int m_stride = 0;
  OdGeMatrix3d m_m, m_v;
  bool m_persp = false;
  int m_mode = 0;
  const ODCOLORREF* m_palette = nullptr;
  ODCOLORREF m_bg = 0;
  OdGeVector3d m_light;
  double m_bias = 0;
  std::vector<std::uint8_t> m_hide1, m_hide2;
};

}  // namespace

// The view's pixel edges round outward to whole pixels, inclusive, and are cut to the output
// rectangle: left 10.4 and right 20.2 give columns 10 to 20, 11 wide. origin is set even when the
// result is empty. More than 4e8 pixels raises eOutOfMemory instead of allocating the buffers.
QImage OdGsDxDevice::renderView(const OdGsView& view, QPoint& origin) {
  double l, t, r, b;
  view.queryViewportPixels(l, t, r, b);
  OdGsDCRect out = queryOutputRect();
  QRect full(QPoint(int(std::min(out.m_min.x, out.m_max.x)), int(std::min(out.m_min.y, out.m_max.y))),
             QSize(int(outputWidth()), int(outputHeight())));
  QRect vr = QRect(QPoint(int(std::floor(l)), int(std::floor(t))), QPoint(int(std::ceil(r)) - 1, int(std::ceil(b)) - 1))
                 .intersected(full);
  origin = vr.topLeft();
  if (vr.isEmpty()) return {};
  if (double(vr.width()) * vr.height() > 4.0e8) throw OdError(eOutOfMemory, "view too large");
  ZRenderer z(*this, view, vr.width(), vr.height(), vr.left(), vr.top());
  return z.run();
}

bool OdGsDxDevice::drawsViewItself(const OdGsView& view) const {
  // Modes from hidden line upward are drawn here; lower modes are not.
  return int(view.queryRenderMode()) >= OdGsView::kHiddenLine;
}

// Returns false without painting for modes this device does not draw. Otherwise it returns true,
// even when the view covers no pixel.
bool OdGsDxDevice::paintView(QPainter& painter, const OdGsView& view) {
  if (!drawsViewItself(view)) return false;
  QPoint origin;
  QImage img = renderView(view, origin);
  if (!img.isNull()) painter.drawImage(origin, img);
  return true;
}

OdGsDevicePtr OdGsDxModule::createScreenDevice() { return OdGsDevicePtr(new OdGsDxDevice(false)); }
OdGsDevicePtr OdGsDxModule::createBitmapDevice() { return OdGsDevicePtr(new OdGsDxDevice(true)); }

// Module entry point: builds the display module under the given name.
OdRxModulePtr odgsWinDirectXModuleEntry(const OdString& name) { return OdRxModulePtr(new OdGsDxModule(name)); }
