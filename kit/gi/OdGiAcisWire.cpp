// The edges of ACIS bodies as wires: each edge runs along its curve between its two
// vertices. Fields are found by what they point to, not by their place, so that the
// save versions, which add fields between them, read alike.
#include <algorithm>
#include <cmath>

#include "OdGiAcis.h"
#include "OdGiVectorizerImpl.h"

namespace {

using Tok = OdGiAcisToken;

bool fin(const OdGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool fin(const OdGeVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool endsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A body's placement: p' = scale (x r0 + y r1 + z r2) + t.
struct Placement {
  OdGeVector3d r[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  OdGeVector3d t;
  double scale = 1;
  OdGeVector3d vec(const OdGeVector3d& v) const { return (r[0] * v.x + r[1] * v.y + r[2] * v.z) * scale; }
  OdGePoint3d pt(const OdGePoint3d& p) const { return OdGePoint3d() + vec(p - OdGePoint3d()) + t; }
};

class Wirer {
 public:
  Wirer(const OdGiAcisData& d, const OdGiAcisOptions& o, OdGiAcisWire& w) : m_d(d), m_o(o), m_w(w) {}

  void run() {
    const auto& recs = m_d.records;
    std::vector<int> bodyOf(recs.size(), -1);
    std::vector<Placement> placements;
    // Each body's records, found by following pointers from it.
    for (std::size_t i = 0; i < recs.size(); ++i) {
      if (recs[i].type != "body") continue;
      int body = static_cast<int>(placements.size());
      Placement pl;
      for (const Tok& t : recs[i].tokens)
        if (const OdGiAcisRecord* tr = target(t); tr && tr->type == "transform") readTransform(*tr, pl);
      placements.push_back(pl);
      std::vector<std::size_t> todo{i};
      bodyOf[i] = body;
      while (!todo.empty()) {
        std::size_t k = todo.back();
        todo.pop_back();
        for (const Tok& t : recs[k].tokens) {
          if (t.kind != Tok::kPtr || t.num < 0 || t.num >= double(recs.size())) continue;
          auto j = static_cast<std::size_t>(t.num);
          if (bodyOf[j] >= 0) continue;
          bodyOf[j] = body;
          todo.push_back(j);
        }
      }
    }
    const Placement none;
    for (std::size_t i = 0; i < recs.size(); ++i) {
      if (m_w.truncated) return;
      const Placement& pl = bodyOf[i] >= 0 ? placements[static_cast<std::size_t>(bodyOf[i])] : none;
      if (recs[i].type == "face") {
        unboundedFace(recs[i], pl);
        continue;
      }
      if (recs[i].type != "edge" && !endsWith(recs[i].type, "-edge")) continue;
      ++m_w.edges;
      if (!edge(recs[i], pl)) ++m_w.skipped;
    }
  }

 private:
  const OdGiAcisRecord* target(const Tok& t) const {
    if (t.kind != Tok::kPtr || t.num < 0 || t.num >= double(m_d.records.size())) return nullptr;
    return &m_d.records[static_cast<std::size_t>(t.num)];
  }

  // The numbers after the record's last pointer, up to its sub-type data.
  static std::vector<double> trailingNumbers(const OdGiAcisRecord& r) {
    std::vector<double> v;
    for (const Tok& t : r.tokens) {
      if (t.kind == Tok::kPtr) v.clear();
      else if (t.kind == Tok::kOpen) break;
      else if (t.kind == Tok::kNum) v.push_back(t.num);
    }
    return v;
  }

  static void readTransform(const OdGiAcisRecord& r, Placement& pl) {
    // The last thirteen: the rotation rows, the translation and the scale.
    std::vector<double> v = trailingNumbers(r);
    if (v.size() < 13) return;
    v.erase(v.begin(), v.end() - 13);
    for (double x : v)
      if (!std::isfinite(x)) return;
    for (int k = 0; k < 3; ++k) pl.r[k] = OdGeVector3d(v[k * 3], v[k * 3 + 1], v[k * 3 + 2]);
    pl.t = OdGeVector3d(v[9], v[10], v[11]);
    pl.scale = v[12];
  }

  bool vertexPoint(const OdGiAcisRecord* vx, OdGePoint3d& p) const {
    if (!vx) return false;
    for (const Tok& t : vx->tokens) {
      const OdGiAcisRecord* pr = target(t);
      if (!pr || pr->type != "point") continue;
      std::vector<double> v = trailingNumbers(*pr);
      if (v.size() < 3) return false;
      p = OdGePoint3d(v[v.size() - 3], v[v.size() - 2], v[v.size() - 1]);
      return fin(p);
    }
    return false;
  }

  // A face without loops has no edges to show it (a whole torus or sphere): its
  // surface's circles stand in for them, as the isolines of a wireframe do.
  void unboundedFace(const OdGiAcisRecord& f, const Placement& pl) {
    const OdGiAcisRecord* surface = nullptr;
    for (const Tok& t : f.tokens) {
      const OdGiAcisRecord* r = target(t);
      if (r && (r->type == "loop" || endsWith(r->type, "-loop"))) return;
      if (r && endsWith(r->type, "-surface")) surface = r;
    }
    if (!surface) return;
    std::vector<double> v = trailingNumbers(*surface);
    for (double x : v)
      if (!std::isfinite(x)) return;
    auto circle = [&](const OdGePoint3d& c, const OdGeVector3d& n, double r) {
      if (!(r > 0) || n.isZeroLength(1e-300) || !budget(64)) return;
      OdGeVector3d x = odArbitraryXAxis(n.normal()) * r, y = n.normal().crossProduct(x);
      m_w.arcs.push_back({pl.pt(c), pl.vec(x), pl.vec(y), 0, Od2PI});
    };
    if (surface->type == "torus-surface" && v.size() >= 8) {
      OdGePoint3d c(v[0], v[1], v[2]);
      OdGeVector3d n(v[3], v[4], v[5]);
      const double major = std::fabs(v[6]), minor = std::fabs(v[7]);
      if (n.isZeroLength(1e-300)) return;
      const OdGeVector3d up = n.normal() * minor;
      circle(c, n, major + minor);
      if (major > minor) circle(c, n, major - minor);
      circle(c + up, n, major);
      circle(c - up, n, major);
    } else if (surface->type == "sphere-surface" && v.size() >= 4) {
      OdGePoint3d c(v[0], v[1], v[2]);
      const double r = std::fabs(v[3]);
      circle(c, OdGeVector3d(0, 0, 1), r);
      circle(c, OdGeVector3d(0, 1, 0), r);
      circle(c, OdGeVector3d(1, 0, 0), r);
    }
  }

  bool budget(std::size_t n) {
    m_points += n;
    if (m_points <= m_o.maxPoints) return true;
    m_w.truncated = true;
    return false;
  }

  bool edge(const OdGiAcisRecord& e, const Placement& pl) {
    const OdGiAcisRecord *v0 = nullptr, *v1 = nullptr, *curve = nullptr;
    std::size_t v0At = 0, v1At = 0;
    bool reversed = false;
    for (std::size_t k = 0; k < e.tokens.size(); ++k) {
      const Tok& t = e.tokens[k];
      if (t.kind == Tok::kWord && curve && (t.word == "reversed" || t.word == "forward")) reversed = t.word == "reversed";
      const OdGiAcisRecord* r = target(t);
      if (!r) continue;
      if (r->type == "vertex" || endsWith(r->type, "-vertex")) {
        if (!v0) { v0 = r; v0At = k; }
        else if (!v1) { v1 = r; v1At = k; }
      } else if (endsWith(r->type, "curve") && r->type != "pcurve") {
        curve = r;
      }
    }
    if (!v1) v1 = v0, v1At = v0At;
    OdGePoint3d p0, p1;
    if (!curve || !vertexPoint(v0, p0) || !vertexPoint(v1, p1)) return false;
    // The edge's parameters follow each vertex in the versions that store them.
    double span = -1;
    if (v0At + 1 < e.tokens.size() && v1At + 1 < e.tokens.size() && e.tokens[v0At + 1].kind == Tok::kNum &&
        e.tokens[v1At + 1].kind == Tok::kNum) {
      span = e.tokens[v1At + 1].num - e.tokens[v0At + 1].num;
      if (!std::isfinite(span) || span < 0) span = -1;
    }
    const bool closed = v0 == v1 || p0.isEqualTo(p1, 1e-12);
    if (curve->type == "straight-curve") {
      if (closed || !budget(2)) return false;
      m_w.polylines.push_back({pl.pt(p0), pl.pt(p1)});
      return true;
    }
    if (curve->type == "ellipse-curve") return ellipse(*curve, p0, p1, closed, span, reversed, pl);
    if (curve->type == "intcurve-curve") return spline(*curve, p0, p1, closed, pl);
    return false;
  }

  bool ellipse(const OdGiAcisRecord& c, const OdGePoint3d& p0, const OdGePoint3d& p1, bool closed, double span,
               bool reversed, const Placement& pl) {
    std::vector<double> v = trailingNumbers(c);
    if (v.size() < 10) return false;
    OdGePoint3d centre(v[0], v[1], v[2]);
    OdGeVector3d normal(v[3], v[4], v[5]), major(v[6], v[7], v[8]);
    double ratio = v[9];
    if (!fin(centre) || !fin(normal) || !fin(major) || !std::isfinite(ratio) || normal.isZeroLength(1e-300) ||
        major.isZeroLength(1e-300) || ratio <= 0 || ratio > 1e6)
      return false;
    OdGeVector3d minor = normal.normal().crossProduct(major) * ratio;
    auto param = [&](const OdGePoint3d& p) {
      OdGeVector3d d = p - centre;
      return std::atan2(d.dotProduct(minor) / minor.lengthSqrd(), d.dotProduct(major) / major.lengthSqrd());
    };
    double a0 = param(p0), a1 = param(p1);
    double t0, t1;
    if (closed) {
      t0 = a0;
      t1 = a0 + Od2PI;
    } else {
      double ccw = std::fmod(a1 - a0 + 2 * Od2PI, Od2PI);
      // Which of the two arcs between the vertices: the one as long as the edge's
      // parameters say, or else the one the edge's sense runs along.
      bool along = span >= 0 ? std::fabs(ccw - span) <= std::fabs(Od2PI - ccw - span) : !reversed;
      if (along) {
        t0 = a0;
        t1 = a0 + ccw;
      } else {
        t0 = a1;
        t1 = a1 + (Od2PI - ccw);
      }
    }
    if (!(t1 > t0) || !budget(64)) return false;
    m_w.arcs.push_back({pl.pt(centre), pl.vec(major), pl.vec(minor), t0, t1});
    return true;
  }

  // The B-spline that approximates an intersection or exact curve: "nubs" or "nurbs",
  // the degree, the closure, the distinct knots with their multiplicities (the end ones
  // one less than the degree plus one), then the control points (with weights for nurbs).
  bool spline(const OdGiAcisRecord& c, const OdGePoint3d& p0, const OdGePoint3d& p1, bool closed,
              const Placement& pl) {
    const auto& t = c.tokens;
    std::size_t k = 0;
    while (k < t.size() && !(t[k].kind == Tok::kWord && (t[k].word == "nubs" || t[k].word == "nurbs"))) ++k;
    if (k >= t.size()) return false;
    const bool rational = t[k].word == "nurbs";
    ++k;
    auto number = [&](double& out) {
      while (k < t.size() && t[k].kind == Tok::kWord) ++k;  // the closure and other words between
      if (k >= t.size() || t[k].kind != Tok::kNum || !std::isfinite(t[k].num)) return false;
      out = t[k++].num;
      return true;
    };
    double degree, distinct;
    if (!number(degree) || degree < 1 || degree > 25 || degree != std::floor(degree)) return false;
    if (!number(distinct) || distinct < 2 || distinct > double(t.size())) return false;
    std::vector<double> knots;
    for (int i = 0; i < int(distinct); ++i) {
      double value, mult;
      if (!number(value) || !number(mult) || mult < 1 || mult > degree + 1 || mult != std::floor(mult)) return false;
      if (!budget(std::size_t(mult))) return false;
      knots.insert(knots.end(), std::size_t(mult), value);
    }
    const int deg = int(degree);
    // The stored ends hold the degree; de Boor wants one more at each.
    knots.insert(knots.begin(), knots.front());
    knots.push_back(knots.back());
    const long count = long(knots.size()) - deg - 1;
    if (count < deg + 1 || std::size_t(count) * (rational ? 4 : 3) > t.size()) return false;
    std::vector<OdGePoint3d> ctrl;
    std::vector<double> weights;
    for (long i = 0; i < count; ++i) {
      double x, y, z, w = 1;
      if (!number(x) || !number(y) || !number(z) || (rational && !number(w))) return false;
      ctrl.emplace_back(x, y, z);
      if (rational) weights.push_back(w);
    }
    std::vector<OdGePoint3d> pts;
    if (!budget(std::clamp<std::size_t>(ctrl.size() * 10, 16, 4000)) || !odgi_detail::evalSpline(deg, knots, ctrl, weights, pts))
      return false;
    // The edge may use a part of the curve: from the sample nearest one vertex to the one
    // nearest the other.
    if (!closed) {
      auto nearest = [&](const OdGePoint3d& p) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < pts.size(); ++i)
          if (pts[i].distanceTo(p) < pts[best].distanceTo(p)) best = i;
        return best;
      };
      std::size_t a = nearest(p0), b = nearest(p1);
      const bool forward = a <= b;
      if (!forward) std::swap(a, b);
      pts = std::vector<OdGePoint3d>(pts.begin() + long(a), pts.begin() + long(b) + 1);
      pts.front() = forward ? p0 : p1;
      pts.back() = forward ? p1 : p0;
    }
    for (auto& p : pts) p = pl.pt(p);
    if (pts.size() < 2) return false;
    m_w.polylines.push_back(std::move(pts));
    return true;
  }

  const OdGiAcisData& m_d;
  const OdGiAcisOptions& m_o;
  OdGiAcisWire& m_w;
  std::size_t m_points = 0;
};

}  // namespace

OdGiAcisWire odgiAcisWireframe(const OdGiAcisData& data, const OdGiAcisOptions& o) {
  OdGiAcisWire w;
  Wirer(data, o, w).run();
  w.truncated = w.truncated || data.truncated;
  return w;
}
