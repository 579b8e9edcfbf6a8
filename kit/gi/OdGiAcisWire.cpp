// The edges of ACIS bodies as wires: each edge runs along its curve between its two
// vertices.
#include <algorithm>
#include <cmath>

#include "OdGiAcisModel.h"
#include "OdGiVectorizerImpl.h"

namespace {

using namespace odgi_acis;

// Walks all records in order and turns each edge into an arc or polyline mapped by its body's
// placement. Loop-less faces become circles.
class Wirer {
 public:
  // One budget covers every point this wireframe makes.
  Wirer(const OdGiAcisData& d, const OdGiAcisOptions& o, OdGiAcisWire& w) : m_model(d), m_w(w) { m_budget.max = o.maxPoints; }

  void run() {
    const auto& recs = m_model.data().records;
    // Stops at the first record after the budget is exceeded.
    for (std::size_t i = 0; i < recs.size() && !m_budget.truncated; ++i) {
      const Placement& pl = m_model.placement(i);
      if (recs[i].type == "face") {
        unboundedFace(recs[i], pl);
        continue;
      }
      if (recs[i].type != "edge" && !endsWith(recs[i].type, "-edge")) continue;
      // Every edge record counts, and skipped counts those whose curve did not read.
      ++m_w.edges;
      EdgeCurve c;
      if (!m_model.edge(recs[i], m_budget, c)) {
        ++m_w.skipped;
      } else if (c.isArc) {
        OdGiAcisArc a = c.arc;
        // Swapping turns, for example, (0, -3π/2) into (-3π/2, 0), which covers the same points
        // with t0 ≤ t1.
        if (a.t1 < a.t0) std::swap(a.t0, a.t1);
        m_w.arcs.push_back({pl.pt(a.centre), pl.vec(a.major), pl.vec(a.minor), a.t0, a.t1});
      } else {
        for (auto& p : c.points) p = pl.pt(p);
        m_w.polylines.push_back(std::move(c.points));
      }
    }
    m_w.truncated = m_budget.truncated;
  }

 private:
  // A face without loops has no edges to show it (a whole torus or sphere): its
  // surface's circles stand in for them, as the isolines of a wireframe do.
  void unboundedFace(const OdGiAcisRecord& f, const Placement& pl) {
    const OdGiAcisRecord* surface = nullptr;
    for (const Tok& t : f.tokens) {
      const OdGiAcisRecord* r = m_model.target(t);
      // Any loop pointer means the face's edges draw it, so nothing is added.
      if (r && isLoop(*r)) return;
      if (r && endsWith(r->type, "-surface")) surface = r;
    }
    if (!surface) return;
    std::vector<double> v = Model::trailingNumbers(*surface);
    for (double x : v)
      if (!std::isfinite(x)) return;
    auto circle = [&](const OdGePoint3d& c, const OdGeVector3d& n, double r) {
      // Each circle costs 64 points. Once the budget fails, no more circles are added.
      if (!(r > 0) || n.isZeroLength(1e-300) || !m_budget.take(64)) return;
      OdGeVector3d x = odArbitraryXAxis(n.normal()) * r, y = n.normal().crossProduct(x);
      m_w.arcs.push_back({pl.pt(c), pl.vec(x), pl.vec(y), 0, Od2PI});
    };
    if (surface->type == "torus-surface" && v.size() >= 8) {
      OdGePoint3d c(v[0], v[1], v[2]);
      OdGeVector3d n(v[3], v[4], v[5]);
      const double major = std::fabs(v[6]), minor = std::fabs(v[7]);
      if (n.isZeroLength(1e-300)) return;
      const OdGeVector3d up = n.normal() * minor;
      // Outer equator, then inner equator only when there is a hole, then the top and bottom
      // circles at the tube's height.
      circle(c, n, major + minor);
      if (major > minor) circle(c, n, major - minor);
      circle(c + up, n, major);
      circle(c - up, n, major);
    } else if (surface->type == "sphere-surface" && v.size() >= 4) {
      OdGePoint3d c(v[0], v[1], v[2]);
      const double r = std::fabs(v[3]);
      // Three great circles about the body's own axes.
      circle(c, OdGeVector3d(0, 0, 1), r);
      circle(c, OdGeVector3d(0, 1, 0), r);
      circle(c, OdGeVector3d(1, 0, 0), r);
    }
  }

  Model m_model;
  OdGiAcisWire& m_w;
  Budget m_budget;
};

}  // namespace

OdGiAcisWire odgiAcisWireframe(const OdGiAcisData& data, const OdGiAcisOptions& o) {
  OdGiAcisWire w;
  Wirer(data, o, w).run();
  // Also flags truncation that happened while reading the records.
  w.truncated = w.truncated || data.truncated;
  return w;
}
