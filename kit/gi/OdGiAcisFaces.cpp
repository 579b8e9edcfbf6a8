// The faces of ACIS bodies as facets: each face's edge loops are carried into its
// surface's parameters, the area they bound there is cut into trapezoids between the
// heights of its corners, and those are mapped back onto the surface, finer where it
// bends.
#include <algorithm>
#include <cmath>
#include <set>

#include "OdGiAcisModel.h"
#include "OdGiAcisSurface.h"

namespace {

using namespace odgi_acis;

using Poly = std::vector<OdGePoint2d>;

constexpr double kStep = Od2PI / 48;  // the largest angle one facet spans on a curved surface
constexpr int kArcSegments = 72;      // segments of a whole circle on the faces' borders
constexpr std::size_t kMaxLoopLength = 100000;
constexpr std::size_t kMaxWork = 50'000'000;

double wrapPi(double a) { return a - Od2PI * std::floor((a + OdPI) / Od2PI); }

bool isType(const OdGiAcisRecord& r, std::string_view name) {
  return r.type == name || endsWith(r.type, std::string("-") + std::string(name));
}

class Facer {
 public:
  Facer(const OdGiAcisData& d, const OdGiAcisOptions& o, OdGiAcisSurfaces& out) : m_model(d), m_out(out) {
    m_budget.max = o.maxPoints;
  }

  void run() {
    const auto& recs = m_model.data().records;
    for (std::size_t i = 0; i < recs.size() && !m_budget.truncated; ++i) {
      if (recs[i].type != "face") continue;
      ++m_out.faces;
      if (!face(recs[i], std::uint32_t(m_out.faces), m_model.placement(i))) ++m_out.skipped;
    }
    m_out.truncated = m_budget.truncated;
  }

 private:
  const OdGiAcisRecord* pointee(const OdGiAcisRecord& r, std::string_view type) const {
    for (const Tok& t : r.tokens)
      if (const OdGiAcisRecord* p = m_model.target(t); p && isType(*p, type)) return p;
    return nullptr;
  }

  // The points around one loop, coedge by coedge, each edge run in its coedge's sense.
  bool loopPoints(const OdGiAcisRecord& loop, std::vector<OdGePoint3d>& pts) {
    const OdGiAcisRecord* first = pointee(loop, "coedge");
    const OdGiAcisRecord* ce = first;
    std::set<const OdGiAcisRecord*> seen;
    while (ce) {
      if (!seen.insert(ce).second || seen.size() > kMaxLoopLength) return false;  // not back at the first
      const OdGiAcisRecord* e = nullptr;
      bool reversed = false;
      for (const Tok& t : ce->tokens) {
        if (const OdGiAcisRecord* p = m_model.target(t); p && !e && (p->type == "edge" || endsWith(p->type, "-edge")))
          e = p;
        else if (e && isSense(t, reversed))
          break;
      }
      EdgeCurve curve;
      if (!e) return false;
      std::vector<OdGePoint3d> run;
      if (!m_model.edge(*e, m_budget, curve)) {
        // A curve not drawn (or none: an edge that is a point, as at a cone's apex): the loop
        // runs straight between its vertices there.
        OdGePoint3d p0, p1;
        if (!m_model.edgeEnds(*e, p0, p1) || m_budget.truncated) return false;
        run = {p0, p1};
      } else if (curve.isArc) {
        const OdGiAcisArc& a = curve.arc;
        const int n = std::clamp(int(std::ceil(std::fabs(a.t1 - a.t0) / Od2PI * kArcSegments)), 2, kArcSegments);
        if (!m_budget.take(std::size_t(n))) return false;
        for (int k = 0; k <= n; ++k) {
          double t = a.t0 + (a.t1 - a.t0) * k / n;
          run.push_back(a.centre + a.major * std::cos(t) + a.minor * std::sin(t));
        }
      } else {
        run = std::move(curve.points);
      }
      if (reversed) std::reverse(run.begin(), run.end());
      for (const OdGePoint3d& p : run)
        if (pts.empty() || !p.isEqualTo(pts.back(), 1e-12)) pts.push_back(p);
      ce = pointee(*ce, "coedge");  // the next one
      if (ce == first) break;
    }
    if (pts.size() > 1 && pts.front().isEqualTo(pts.back(), 1e-12)) pts.pop_back();
    return pts.size() >= 2;
  }

  bool face(const OdGiAcisRecord& f, std::uint32_t index, const Placement& pl) {
    const OdGiAcisRecord* surfRec = nullptr;
    bool reversed = false;
    for (const Tok& t : f.tokens) {
      if (const OdGiAcisRecord* p = m_model.target(t); p && endsWith(p->type, "-surface")) surfRec = p;
      else if (surfRec && isSense(t, reversed))
        break;
    }
    std::vector<std::vector<OdGePoint3d>> loops;
    std::size_t count = 0;
    const OdGiAcisRecord* firstLoop = pointee(f, "loop");
    for (const OdGiAcisRecord* l = firstLoop; l; l = pointee(*l, "loop")) {
      if (count++ && l == firstLoop) break;
      if (count > kMaxLoopLength) return false;
      std::vector<OdGePoint3d> pts;
      if (!loopPoints(*l, pts)) return false;
      if (pts.size() >= 3) loops.push_back(std::move(pts));  // a point's loop (a cone's apex) bounds nothing
    }
    std::optional<Surface> s = surfRec ? readSurface(*surfRec) : std::nullopt;
    if (!s && !loops.empty()) s = planeThrough(loops);
    if (!s) return false;
    if (s->kind == Surface::kCone && !fitCone(*s, loops)) return false;
    const double side = (s->outward ? 1 : -1) * (reversed ? -1 : 1);
    std::vector<Poly> region;
    bool swapped = false;
    if (!regionOf(*s, loops, side, region, swapped)) return false;
    std::vector<OdGiAcisFacet> facets;
    if (!trapezoids(*s, region, swapped, index, facets)) return false;
    for (auto& ft : facets) {
      bool finite = true;
      for (int k = 0; k < ft.n; ++k) {
        ft.p[k] = pl.pt(ft.p[k]);
        finite = finite && std::isfinite(ft.p[k].x) && std::isfinite(ft.p[k].y) && std::isfinite(ft.p[k].z);
      }
      if (finite) m_out.facets.push_back(ft);
    }
    return true;
  }

  // The scale of a cone's base along its axis, from the heights and widths of the face's
  // edges where they differ enough, else from the half angle alone.
  static bool fitCone(Surface& s, const std::vector<std::vector<OdGePoint3d>>& loops) {
    double n = 0, sv = 0, sk = 0, svv = 0, svk = 0;
    for (const auto& loop : loops)
      for (const OdGePoint3d& p : loop) {
        double v = (p - s.c).dotProduct(s.z), k = s.coneScale(p);
        n += 1, sv += v, sk += k, svv += v * v, svk += v * k;
      }
    if (n == 0) return false;
    const double var = svv - sv * sv / n;
    if (var > 1e-12 * std::max(1.0, svv) && std::fabs(s.kv) > 0) {
      s.kv = (svk - sv * sk / n) / var;
      s.k0 = (sk - s.kv * sv) / n;
    } else if (std::fabs(s.kv) > 0) {
      s.k0 = 1;  // the base itself
    } else {
      s.k0 = sk / n;  // a cylinder
    }
    return std::isfinite(s.k0) && std::isfinite(s.kv);
  }

  // The loops as polygons in the surface's parameters whose even-odd inside is the face.
  // A loop that goes once around a periodic direction is cut at a seam and closed over
  // the far side of the other direction; with an odd count of those the far side or the
  // near one is chosen by the face's sense (on a cone: the apex's side).
  bool regionOf(const Surface& s, const std::vector<std::vector<OdGePoint3d>>& loops, double side,
                std::vector<Poly>& region, bool& swapped) {
    struct Loop {
      Poly uv;
      int wrapU = 0, wrapV = 0;
    };
    std::vector<Loop> ls;
    for (const auto& loop : loops) {
      if (loop.size() < 2) continue;
      Loop l;
      for (const OdGePoint3d& p : loop) {
        OdGePoint2d q = s.uv(p);
        if (!l.uv.empty()) {
          const OdGePoint2d& prev = l.uv.back();
          if (s.periodicU()) q.x = prev.x + wrapPi(q.x - prev.x);
          if (s.periodicV()) q.y = prev.y + wrapPi(q.y - prev.y);
        }
        l.uv.push_back(q);
      }
      if (s.periodicU()) l.wrapU = int(std::lround((l.uv.back().x + wrapPi(l.uv.front().x - l.uv.back().x) - l.uv.front().x) / Od2PI));
      if (s.periodicV()) l.wrapV = int(std::lround((l.uv.back().y + wrapPi(l.uv.front().y - l.uv.back().y) - l.uv.front().y) / Od2PI));
      if (std::abs(l.wrapU) > 1 || std::abs(l.wrapV) > 1 || (l.wrapU && l.wrapV)) return false;
      // On a curved surface each corner height starts a row of facets across the face: the
      // corners that bend the loop less than a facet's own error add nothing but rows.
      if (s.curved()) l.uv = simplified(l.uv, kStep * 0.02);
      ls.push_back(std::move(l));
    }
    const bool anyV = std::any_of(ls.begin(), ls.end(), [](const Loop& l) { return l.wrapV != 0; });
    const bool anyU = std::any_of(ls.begin(), ls.end(), [](const Loop& l) { return l.wrapU != 0; });
    if (anyU && anyV) return false;
    // Work with the wrapping direction as x.
    swapped = anyV;
    if (swapped)
      for (Loop& l : ls) {
        for (auto& q : l.uv) std::swap(q.x, q.y);
        std::swap(l.wrapU, l.wrapV);
      }
    const bool periodicX = swapped ? s.periodicV() : s.periodicU();
    const bool closedY = s.kind == Surface::kSphere || s.kind == Surface::kTorus;
    double yLo = 0, yHi = 0;
    if (s.kind == Surface::kSphere) yLo = -OdPI / 2, yHi = OdPI / 2;
    // A seam where no unwrapped loop crosses.
    double seam = 0;
    if (periodicX) {
      std::vector<std::pair<double, double>> spans;
      for (const Loop& l : ls)
        if (!l.wrapU) {
          auto [lo, hi] = std::minmax_element(l.uv.begin(), l.uv.end(), [](auto& a, auto& b) { return a.x < b.x; });
          spans.push_back({lo->x, hi->x});
        }
      auto crossed = [&](double c) {
        return std::any_of(spans.begin(), spans.end(), [&](auto& sp) {
          double a = sp.first + Od2PI * std::ceil((c - sp.first) / Od2PI - 1);  // c's turn at or after sp.first
          return c - a < sp.second - sp.first && c - a > 0;
        });
      };
      for (auto& sp : spans)
        if (!crossed(sp.second + 1e-9)) { seam = sp.second + 1e-9; break; }
    }
    double top = -1e300, bottom = 1e300;
    for (const Loop& l : ls)
      for (const auto& q : l.uv) top = std::max(top, q.y), bottom = std::min(bottom, q.y);
    if (s.kind == Surface::kTorus) {  // either direction goes around: the full turn past the loops
      yLo = ls.empty() ? -OdPI : bottom - 1e-9;
      yHi = yLo + Od2PI;
    }
    const double farY = closedY ? yHi : top + 1;
    int wrapping = 0;
    for (Loop& l : ls) {
      if (l.wrapU) {
        region.push_back(cutAtSeam(l.uv, l.wrapU, seam));
        region.back().push_back({seam + Od2PI, farY});
        region.back().push_back({seam, farY});
        ++wrapping;
        continue;
      }
      if (periodicX) {  // into the turn that starts at the seam
        double shift = Od2PI * std::floor((l.uv.front().x - seam) / Od2PI);
        for (auto& q : l.uv) q.x -= shift;
      }
      region.push_back(std::move(l.uv));
    }
    const double dir = swapped ? -side : side;  // the face lies left of its loops when side > 0
    if (wrapping % 2 == 1) {
      const Loop* w = nullptr;
      for (const Loop& l : ls)
        if (l.wrapU) w = &l;
      const bool faceAbove = (w->wrapU > 0) == (dir > 0);
      if (s.kind == Surface::kCone) {
        // Closed at the apex instead.
        if (!(std::fabs(s.kv) > 0)) return false;
        const double apex = -s.k0 / s.kv;
        for (Poly& p : region)
          if (p.size() >= 2 && p.back().y == farY && p[p.size() - 2].y == farY) p[p.size() - 1].y = p[p.size() - 2].y = apex;
      } else if (closedY && !faceAbove) {
        region.push_back({{seam, yLo}, {seam + Od2PI, yLo}, {seam + Od2PI, yHi}, {seam, yHi}});
      } else if (!closedY) {
        return false;
      }
    } else if (wrapping == 0 && closedY && !swapped) {
      // Only holes, or no loop at all: the whole surface around them.
      bool outer = false;
      for (const Poly& p : region) {
        double a = 0;
        for (std::size_t i = 0; i < p.size(); ++i) {
          const auto& q0 = p[i];
          const auto& q1 = p[(i + 1) % p.size()];
          a += q0.x * q1.y - q1.x * q0.y;
        }
        outer = outer || a * dir > 0;
      }
      if (!outer) {
        region.push_back({{seam, yLo}, {seam + Od2PI, yLo}, {seam + Od2PI, yHi}, {seam, yHi}});
      }
    }
    return !region.empty();
  }

  // The polyline without the points that lie within tol of the line through their
  // neighbours kept (Douglas-Peucker), its ends kept.
  static Poly simplified(const Poly& p, double tol) {
    if (p.size() < 4) return p;
    std::vector<char> keep(p.size(), 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<std::size_t, std::size_t>> todo{{0, p.size() - 1}};
    while (!todo.empty()) {
      auto [a, b] = todo.back();
      todo.pop_back();
      const double dx = p[b].x - p[a].x, dy = p[b].y - p[a].y, len = std::hypot(dx, dy);
      double worst = -1;
      std::size_t at = a;
      for (std::size_t i = a + 1; i < b; ++i) {
        const double d = len > 0 ? std::fabs((p[i].x - p[a].x) * dy - (p[i].y - p[a].y) * dx) / len
                                 : std::hypot(p[i].x - p[a].x, p[i].y - p[a].y);
        if (d > worst) worst = d, at = i;
      }
      if (worst > tol) {
        keep[at] = 1;
        todo.push_back({a, at});
        todo.push_back({at, b});
      }
    }
    Poly out;
    for (std::size_t i = 0; i < p.size(); ++i)
      if (keep[i]) out.push_back(p[i]);
    return out;
  }

  // A loop that goes once around x, from the seam to a turn past it.
  static Poly cutAtSeam(const Poly& uv, int wrap, double seam) {
    // Walk forward when it runs towards larger x, backward otherwise.
    Poly pts = uv;
    if (wrap < 0) std::reverse(pts.begin(), pts.end());
    const std::size_t n = pts.size();
    std::vector<OdGePoint2d> walk(pts);
    walk.push_back({pts.front().x + Od2PI, pts.front().y});
    // The segment that crosses the seam (at some turn).
    for (std::size_t i = 0; i < n; ++i) {
      const double a = walk[i].x, b = walk[i + 1].x;
      const double k = std::floor((b - seam) / Od2PI);
      const double at = seam + k * Od2PI;
      if (!(a < at && at <= b)) continue;
      const double t = (at - a) / (b - a), y = walk[i].y + t * (walk[i + 1].y - walk[i].y);
      Poly out{{seam, y}};
      for (std::size_t j = 1; j <= n; ++j) {
        OdGePoint2d q = walk[i + j <= n ? i + j : i + j - n];
        if (i + j > n) q.x += Od2PI;
        q.x -= k * Od2PI;
        out.push_back(q);
      }
      out.push_back({seam + Od2PI, y});
      return out;
    }
    // Touches the seam without crossing it: starts there.
    double shift = Od2PI * std::floor((pts.front().x - seam) / Od2PI);
    for (auto& q : walk) q.x -= shift;
    walk.front().x = seam;
    walk.back().x = seam + Od2PI;
    return walk;
  }

  struct SlabEdge {
    double x0, y0, x1, y1;  // y0 < y1
    double xAt(double y) const { return x0 + (y - y0) * (x1 - x0) / (y1 - y0); }
  };

  // The even-odd inside of the polygons as trapezoids between successive corner
  // heights, each mapped onto the surface in as many pieces as its bend needs.
  bool trapezoids(const Surface& s, const std::vector<Poly>& region, bool swapped, std::uint32_t index,
                  std::vector<OdGiAcisFacet>& facets) {
    std::vector<SlabEdge> edges;
    std::vector<double> ys;
    for (const Poly& p : region)
      for (std::size_t i = 0; i < p.size(); ++i) {
        const OdGePoint2d& a = p[i];
        const OdGePoint2d& b = p[(i + 1) % p.size()];
        if (!std::isfinite(a.x) || !std::isfinite(a.y)) return false;
        ys.push_back(a.y);
        if (a.y == b.y) continue;
        edges.push_back(a.y < b.y ? SlabEdge{a.x, a.y, b.x, b.y} : SlabEdge{b.x, b.y, a.x, a.y});
      }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::sort(edges.begin(), edges.end(), [](const SlabEdge& a, const SlabEdge& b) { return a.y0 < b.y0; });
    const bool angX = swapped ? s.angularV() : s.periodicU();
    const bool angY = swapped ? s.periodicU() : s.angularV();
    std::vector<const SlabEdge*> active;
    std::vector<std::pair<double, const SlabEdge*>> cross;
    std::size_t next = 0;
    for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
      const double y0 = ys[k], y1 = ys[k + 1], mid = (y0 + y1) / 2;
      while (next < edges.size() && edges[next].y0 <= y0) active.push_back(&edges[next++]);
      active.erase(std::remove_if(active.begin(), active.end(), [&](const SlabEdge* e) { return e->y1 <= y0; }), active.end());
      m_work += active.size();
      if (m_work > kMaxWork) {
        m_budget.truncated = true;
        return false;
      }
      cross.clear();
      for (const SlabEdge* e : active)
        if (e->y0 <= y0 && e->y1 >= y1) cross.push_back({e->xAt(mid), e});
      std::sort(cross.begin(), cross.end(), [](auto& a, auto& b) { return a.first < b.first; });
      for (std::size_t i = 0; i + 1 < cross.size(); i += 2) {
        const SlabEdge& l = *cross[i].second;
        const SlabEdge& r = *cross[i + 1].second;
        const double lx0 = l.xAt(y0), lx1 = l.xAt(y1), rx0 = r.xAt(y0), rx1 = r.xAt(y1);
        const double width = std::max(rx0 - lx0, rx1 - lx1);
        // Coincident edges (two loops closed along the same seam) bound nothing.
        if (!(width > 1e-12 * std::max({1.0, std::fabs(lx0), std::fabs(lx1)}))) continue;
        const int nx = angX ? std::clamp(int(std::ceil(width / kStep)), 1, 64) : 1;
        const int ny = angY ? std::clamp(int(std::ceil((y1 - y0) / kStep)), 1, 64) : 1;
        if (!m_budget.take(std::size_t(nx) * std::size_t(ny) * 4)) return false;
        auto at = [&](int i2, int j2) {
          const double t = double(j2) / ny, u = double(i2) / nx;
          const double y = y0 + (y1 - y0) * t;
          const double xl = lx0 + (lx1 - lx0) * t, xr = rx0 + (rx1 - rx0) * t;
          const double x = xl + (xr - xl) * u;
          return swapped ? s.at(y, x) : s.at(x, y);
        };
        for (int j = 0; j < ny; ++j)
          for (int i2 = 0; i2 < nx; ++i2) {
            OdGiAcisFacet f;
            f.p[0] = at(i2, j), f.p[1] = at(i2 + 1, j), f.p[2] = at(i2 + 1, j + 1), f.p[3] = at(i2, j + 1);
            f.face = index;
            f.curved = s.curved();
            facets.push_back(f);
          }
      }
    }
    return true;
  }

  Model m_model;
  OdGiAcisSurfaces& m_out;
  Budget m_budget;
  std::size_t m_work = 0;  // edges looked at across all slabs
};

}  // namespace

OdGiAcisSurfaces odgiAcisFaces(const OdGiAcisData& data, const OdGiAcisOptions& o) {
  OdGiAcisSurfaces out;
  Facer(data, o, out).run();
  out.truncated = out.truncated || data.truncated;
  return out;
}
