/*
 * Builds, for each body record, the set of records reachable from it and that body's placement,
 * then turns edge records into elliptic arcs or sampled polylines. The constructor must run first,
 * because placement() depends on m_bodyOf, which maps each record index to the first body whose
 * pointer walk reached it. edge() finds the curve, the sense and the vertex fields by what tokens
 * point to, then hands the work to ellipse() or spline(). Each of those charges the shared Budget
 * before it writes output. All coordinates stay in the body's own frame, and callers apply the
 * Placement.
 */
#include "OdGiAcisModel.h"

#include <algorithm>
#include <cmath>

#include "OdGiVectorizerImpl.h"

namespace odgi_acis {

namespace {

bool fin(const OdGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool fin(const OdGeVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Leaves pl untouched, normally the identity, when there are fewer than thirteen trailing numbers
// or any of them is not finite.
void readTransform(const OdGiAcisRecord& r, Placement& pl) {
  // The last thirteen: the rotation rows, the translation and the scale.
  std::vector<double> v = Model::trailingNumbers(r);
  if (v.size() < 13) return;
  // With fifteen trailing numbers, the first two are dropped. v[0..8] then become the three rows,
  // v[9..11] the translation and v[12] the scale.
  v.erase(v.begin(), v.end() - 13);
  for (double x : v)
    if (!std::isfinite(x)) return;
  for (int k = 0; k < 3; ++k) pl.r[k] = OdGeVector3d(v[k * 3], v[k * 3 + 1], v[k * 3 + 2]);
  pl.t = OdGeVector3d(v[9], v[10], v[11]);
  pl.scale = v[12];
}

}  // namespace

bool endsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// m_bodyOf starts at -1 for every record, meaning the record belongs to no body.
Model::Model(const OdGiAcisData& d) : m_d(d), m_bodyOf(d.records.size(), -1) {
  const auto& recs = d.records;
  // Each body's records, found by following pointers from it.
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (recs[i].type != "body") continue;
    // A body's index is its position among body records in file order, which is also its slot in
    // m_placements.
    int body = static_cast<int>(m_placements.size());
    Placement pl;
    for (const Tok& t : recs[i].tokens)
      if (const OdGiAcisRecord* tr = target(t); tr && tr->type == "transform") readTransform(*tr, pl);
    m_placements.push_back(pl);
    // A depth-first walk over pointer tokens. It claims every record reachable from this body.
    std::vector<std::size_t> todo{i};
    m_bodyOf[i] = body;
    while (!todo.empty()) {
      std::size_t k = todo.back();
      todo.pop_back();
      for (const Tok& t : recs[k].tokens) {
        // Skips non-pointer tokens, and pointers outside the record range such as negative
        // indexes.
        if (t.kind != Tok::kPtr || t.num < 0 || t.num >= double(recs.size())) continue;
        auto j = static_cast<std::size_t>(t.num);
        // A record already claimed is not visited again. This ends cycles, and a record shared by
        // two bodies keeps the first body.
        if (m_bodyOf[j] >= 0) continue;
        m_bodyOf[j] = body;
        todo.push_back(j);
      }
    }
  }
}

const Placement& Model::placement(std::size_t record) const {
  // Records reached from no body get m_none, the identity placement.
  if (record >= m_bodyOf.size() || m_bodyOf[record] < 0) return m_none;
  return m_placements[static_cast<std::size_t>(m_bodyOf[record])];
}

const OdGiAcisRecord* Model::target(const Tok& t) const {
  // Negative or out-of-range pointers give nullptr, so callers can treat them as absent.
  if (t.kind != Tok::kPtr || t.num < 0 || t.num >= double(m_d.records.size())) return nullptr;
  return &m_d.records[static_cast<std::size_t>(t.num)];
}

std::vector<double> Model::trailingNumbers(const OdGiAcisRecord& r) {
  std::vector<double> v;
  for (const Tok& t : r.tokens) {
    // Each pointer restarts the list, and an opening brace ends the scan. For tokens $1 5 $2 1 2 3
    // { 4 }, the result is 1 2 3.
    if (t.kind == Tok::kPtr) v.clear();
    else if (t.kind == Tok::kOpen) break;
    else if (t.kind == Tok::kNum) v.push_back(t.num);
  }
  return v;
}

bool Model::vertexPoint(const OdGiAcisRecord* vx, OdGePoint3d& p) const {
  if (!vx) return false;
  for (const Tok& t : vx->tokens) {
    const OdGiAcisRecord* pr = target(t);
    // Only the first pointer to a point record is used. If that record lacks three numbers, the
    // vertex fails and later pointers are not tried.
    if (!pr || pr->type != "point") continue;
    std::vector<double> v = trailingNumbers(*pr);
    if (v.size() < 3) return false;
    p = OdGePoint3d(v[v.size() - 3], v[v.size() - 2], v[v.size() - 1]);
    return fin(p);
  }
  return false;
}

bool Model::vertexFields(const OdGiAcisRecord& e, std::size_t& at0, std::size_t& at1) const {
  int found = 0;
  // Records k as a token index, not a record index, so callers can look at the token right after
  // it.
  for (std::size_t k = 0; k < e.tokens.size() && found < 2; ++k) {
    const OdGiAcisRecord* r = target(e.tokens[k]);
    if (!r || (r->type != "vertex" && !endsWith(r->type, "-vertex"))) continue;
    (found++ == 0 ? at0 : at1) = k;
  }
  // A single vertex pointer means both ends share it.
  if (found == 1) at1 = at0;
  return found > 0;
}

bool Model::edgeEnds(const OdGiAcisRecord& e, OdGePoint3d& p0, OdGePoint3d& p1) const {
  std::size_t at0 = 0, at1 = 0;
  return vertexFields(e, at0, at1) && vertexPoint(target(e.tokens[at0]), p0) && vertexPoint(target(e.tokens[at1]), p1);
}

bool Model::edge(const OdGiAcisRecord& e, Budget& b, EdgeCurve& out) const {
  const OdGiAcisRecord* curve = nullptr;
  bool reversed = false;
  for (const Tok& t : e.tokens) {
    // Only sense words after the curve pointer count. A later sense word overrides an earlier one.
    if (curve) isSense(t, reversed);  // the edge's sense follows its curve
    const OdGiAcisRecord* r = target(t);
    // pcurve records are excluded. The last matching pointer wins.
    if (r && endsWith(r->type, "curve") && r->type != "pcurve") curve = r;
  }
  std::size_t v0At = 0, v1At = 0;
  if (!curve || !vertexFields(e, v0At, v1At)) return false;
  const OdGiAcisRecord* v0 = target(e.tokens[v0At]);
  const OdGiAcisRecord* v1 = target(e.tokens[v1At]);
  OdGePoint3d p0, p1;
  if (!vertexPoint(v0, p0) || !vertexPoint(v1, p1)) return false;
  // The edge's parameters follow each vertex in the versions that store them.
  double span = -1;
  // Both vertex pointers must be followed by a number. A negative or non-finite difference leaves
  // span at -1, meaning unknown.
  if (v0At + 1 < e.tokens.size() && v1At + 1 < e.tokens.size() && e.tokens[v0At + 1].kind == Tok::kNum &&
      e.tokens[v1At + 1].kind == Tok::kNum) {
    span = e.tokens[v1At + 1].num - e.tokens[v0At + 1].num;
    if (!std::isfinite(span) || span < 0) span = -1;
  }
  // Closed when both ends are the same vertex record or their points coincide within 1e-12.
  const bool closed = v0 == v1 || p0.isEqualTo(p1, 1e-12);
  if (curve->type == "straight-curve") {
    // A closed straight edge would have zero length, so it is rejected. Two points are charged to
    // the budget.
    if (closed || !b.take(2)) return false;
    out.isArc = false;
    out.points = {p0, p1};
    return true;
  }
  if (curve->type == "ellipse-curve") return ellipse(*curve, p0, p1, closed, span, reversed, b, out);
  if (curve->type == "intcurve-curve") {
    if (!spline(*curve, p0, p1, closed, b, out)) return false;
    // A closed spline has no vertex order to follow, so a reversed sense flips its samples.
    if (closed && reversed) std::reverse(out.points.begin(), out.points.end());
    return true;
  }
  return false;
}

bool Model::ellipse(const OdGiAcisRecord& c, const OdGePoint3d& p0, const OdGePoint3d& p1, bool closed, double span,
                    bool reversed, Budget& b, EdgeCurve& out) const {
  std::vector<double> v = trailingNumbers(c);
  // Needs centre, normal, major axis and ratio, which is ten numbers.
  if (v.size() < 10) return false;
  OdGePoint3d centre(v[0], v[1], v[2]);
  OdGeVector3d normal(v[3], v[4], v[5]), major(v[6], v[7], v[8]);
  double ratio = v[9];
  if (!fin(centre) || !fin(normal) || !fin(major) || !std::isfinite(ratio) || normal.isZeroLength(1e-300) ||
      major.isZeroLength(1e-300) || ratio <= 0 || ratio > 1e6)
    return false;
  // minor is perpendicular to major, with length ratio times the length of the unit normal crossed
  // with major.
  OdGeVector3d minor = normal.normal().crossProduct(major) * ratio;
  auto param = [&](const OdGePoint3d& p) {
    OdGeVector3d d = p - centre;
    // Dividing by squared lengths gives cos t and sin t for a point centre + major cos t + minor
    // sin t.
    return std::atan2(d.dotProduct(minor) / minor.lengthSqrd(), d.dotProduct(major) / major.lengthSqrd());
  };
  double a0 = param(p0), a1 = param(p1);
  double t1;
  if (closed) {
    // A closed ellipse makes a full turn in the direction of its sense.
    t1 = reversed ? a0 - Od2PI : a0 + Od2PI;
  } else {
    // Adding 2·2π keeps fmod's argument positive. For a0 = 0 and a1 = π/2, ccw = π/2; with span =
    // 3π/2, the clockwise arc matches exactly, so t1 = -3π/2.
    double ccw = std::fmod(a1 - a0 + 2 * Od2PI, Od2PI);
    // Which of the two arcs between the vertices: the one as long as the edge's
    // parameters say, or else the one the edge's sense runs along.
    bool along = span >= 0 ? std::fabs(ccw - span) <= std::fabs(Od2PI - ccw - span) : !reversed;
    t1 = along ? a0 + ccw : a0 - (Od2PI - ccw);
  }
  // Rejects zero-length or non-finite arcs, and charges 64 points.
  if (!(t1 != a0) || !std::isfinite(t1) || !b.take(64)) return false;
  out.isArc = true;
  out.arc = {centre, major, minor, a0, t1};
  return true;
}

// The B-spline that approximates an intersection or exact curve: "nubs" or "nurbs",
// the degree, the closure, the distinct knots with their multiplicities (the end ones
// one less than the degree plus one), then the control points (with weights for nurbs).
bool Model::spline(const OdGiAcisRecord& c, const OdGePoint3d& p0, const OdGePoint3d& p1, bool closed, Budget& b,
                   EdgeCurve& out) const {
  const auto& t = c.tokens;
  std::size_t k = 0;
  while (k < t.size() && !(t[k].kind == Tok::kWord && (t[k].word == "nubs" || t[k].word == "nurbs"))) ++k;
  // A curve record with neither word gives no spline.
  if (k >= t.size()) return false;
  const bool rational = t[k].word == "nurbs";
  ++k;
  auto number = [&](double& o) {
    while (k < t.size() && t[k].kind == Tok::kWord) ++k;  // the closure and other words between
    if (k >= t.size() || t[k].kind != Tok::kNum || !std::isfinite(t[k].num)) return false;
    o = t[k++].num;
    return true;
  };
  double degree, distinct;
  // The degree must be an integer from 1 to 25.
  if (!number(degree) || degree < 1 || degree > 25 || degree != std::floor(degree)) return false;
  // Bounded by the token count, so a corrupt count cannot drive a long loop.
  if (!number(distinct) || distinct < 2 || distinct > double(t.size())) return false;
  std::vector<double> knots;
  for (int i = 0; i < int(distinct); ++i) {
    double value, mult;
    // Each multiplicity must be an integer from 1 to degree + 1. Each repeated knot is charged to
    // the budget.
    if (!number(value) || !number(mult) || mult < 1 || mult > degree + 1 || mult != std::floor(mult)) return false;
    if (!b.take(std::size_t(mult))) return false;
    knots.insert(knots.end(), std::size_t(mult), value);
  }
  const int deg = int(degree);
  // The stored ends hold the degree; de Boor wants one more at each.
  knots.insert(knots.begin(), knots.front());
  knots.push_back(knots.back());
  const long count = long(knots.size()) - deg - 1;
  // Checks that enough tokens exist for the control points before reading them. Three numbers are
  // needed per point, or four for nurbs.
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
  // The charge is ten per control point, clamped between 16 and 4000. For example, four control
  // points cost 40.
  if (!b.take(std::clamp<std::size_t>(ctrl.size() * 10, 16, 4000)) ||
      !odgi_detail::evalSpline(deg, knots, ctrl, weights, pts))
    return false;
  // The edge may use a part of the curve: from the sample nearest one vertex to the one
  // nearest the other.
  if (!closed) {
    // Linear search for the sample closest to p.
    auto nearest = [&](const OdGePoint3d& p) {
      std::size_t best = 0;
      for (std::size_t i = 1; i < pts.size(); ++i)
        if (pts[i].distanceTo(p) < pts[best].distanceTo(p)) best = i;
      return best;
    };
    std::size_t a = nearest(p0), z = nearest(p1);
    // When the vertices map to samples in descending order, the slice is taken ascending and then
    // reversed, so it still runs from p0 to p1.
    const bool forward = a <= z;
    if (!forward) std::swap(a, z);
    pts = std::vector<OdGePoint3d>(pts.begin() + long(a), pts.begin() + long(z) + 1);
    if (!forward) std::reverse(pts.begin(), pts.end());
    // The ends are snapped to the exact vertex points.
    pts.front() = p0;
    pts.back() = p1;
  }
  // Both vertices nearest the same sample leave one point, which fails here.
  if (pts.size() < 2) return false;
  out.isArc = false;
  out.points = std::move(pts);
  return true;
}

}  // namespace odgi_acis
