// Curve sampling shared by the entity kinds: bulge arcs, NURBS and fit-point curves.
#include "OdGiVectorizerImpl.h"

namespace odgi_detail {

// Points of an arc given by a bulge between two points (excluding the first point).
void bulgePoints(const OdGePoint2d& a, const OdGePoint2d& b, double bulge, std::vector<OdGePoint2d>& out,
                 std::vector<double>* params) {
  // A non-finite or near-zero bulge, or coincident ends, give a straight segment: only b, at
  // parameter 1.
  if (!fin(bulge) || std::fabs(bulge) < 1e-9 || a.isEqualTo(b, 1e-12)) {
    out.push_back(b);
    if (params) params->push_back(1.0);
    return;
  }
  // With the bulge bounded, the sweep 4·atan(bulge) stays below a full turn and the sagitta stays
  // finite.
  bulge = std::clamp(bulge, -1e4, 1e4);
  double theta = 4 * std::atan(bulge);
  OdGeVector2d chord = b - a;
  double c = chord.length();
  double r = c / (2 * std::sin(std::fabs(theta) / 2));
  OdGePoint2d mid(a.x + chord.x / 2, a.y + chord.y / 2);
  OdGeVector2d perp = chord.perpVector().normal();
  double h = r * std::cos(theta / 2);  // signed by the bulge through theta
  double sgn = bulge > 0 ? 1 : -1;
  OdGePoint2d centre = mid + perp * (h * sgn * (std::fabs(theta) > OdPI ? 1 : 1));
  // Recompute with the sagitta to get the correct side for large arcs.
  double s = bulge * c / 2;  // sagitta, signed
  OdGePoint2d arcMid = mid - perp * s;
  double d = (arcMid - mid).length();
  (void)d;
  // The centre comes from the sagitta s = bulge·c/2: it lies r2 = ((c/2)² + s²)/(2|s|) from the
  // arc's middle point, towards the chord. For bulge 1 from (0,0) to (2,0), c = 2, s = 1 and r2 =
  // 1, giving a half circle of radius 1 centred at (1,0).
  double r2 = ((c / 2) * (c / 2) + s * s) / (2 * std::fabs(s));
  centre = arcMid + (mid - arcMid).normal() * r2;
  // If the arc's middle point meets the chord's midpoint, the centre is set to the midpoint, since
  // the direction between them has no length.
  if ((mid - arcMid).length() < 1e-15) centre = mid;
  // Starting at a's angle and stepping by the signed theta follows the bulge's side.
  double a0 = std::atan2(a.y - centre.y, a.x - centre.x);
  // There is one step per π/32 of sweep, with at least 2. The half circle above takes 32 steps.
  int n = std::clamp(int(std::ceil(std::fabs(theta) / (OdPI / 32))), 2, 256);
  for (int i = 1; i <= n; ++i) {
    double t = a0 + theta * i / n;
    // The last point is b itself, so rounding never opens a gap to the next segment. Each param is
    // i/n, the share of the sweep reached.
    out.push_back(i == n ? b : OdGePoint2d(centre.x + r2 * std::cos(t), centre.y + r2 * std::sin(t)));
    if (params) params->push_back(double(i) / n);
  }
}

// A NURBS curve evaluated by de Boor; false when the data are inconsistent.
bool evalSpline(int degree, const std::vector<double>& knots, const std::vector<OdGePoint3d>& ctrl,
                const std::vector<double>& weights, std::vector<OdGePoint3d>& out) {
  int n = int(ctrl.size());
  // Degree p needs at least p+1 control points and exactly count+p+1 knots; degree 3 with 4 points
  // takes 8 knots.
  if (degree < 1 || degree > 25 || n < degree + 1 || int(knots.size()) != n + degree + 1) return false;
  bool rational = !weights.empty();
  // Weights that are present make the curve rational and must number one per control point.
  if (rational && int(weights.size()) != n) return false;
  for (std::size_t i = 0; i < knots.size(); ++i) {
    if (!fin(knots[i])) return false;
    // Knots must be finite and non-decreasing.
    if (i && knots[i] < knots[i - 1]) return false;
  }
  for (auto& p : ctrl)
    if (!fin(p)) return false;
  for (double w : weights)
    if (!fin(w) || w <= 0) return false;
  // The curve is defined from knots[degree] to knots[n], and that interval must have length.
  double t0 = knots[degree], t1 = knots[n];
  if (!(t1 > t0)) return false;
  // Ten samples are taken per control point, clamped to 16–4000, with both ends included: 4 points
  // give 41 points. Points are appended to out, and a failure while sampling leaves the ones
  // already added.
  int samples = std::clamp(n * 10, 16, 4000);
  std::vector<double> hx(degree + 1), hy(degree + 1), hz(degree + 1), hw(degree + 1);
  for (int si = 0; si <= samples; ++si) {
    double t = t0 + (t1 - t0) * si / samples;
    // k is the last span index, at most n−1, with knots[k] ≤ t, so t = t1 still falls in the last
    // span.
    int k = degree;
    while (k < n - 1 && knots[k + 1] <= t) ++k;
    // The span's p+1 points are multiplied by their weights, so the rational curve is interpolated
    // in homogeneous coordinates.
    for (int j = 0; j <= degree; ++j) {
      int idx = k - degree + j;
      double w = rational ? weights[idx] : 1.0;
      hx[j] = ctrl[idx].x * w;
      hy[j] = ctrl[idx].y * w;
      hz[j] = ctrl[idx].z * w;
      hw[j] = w;
    }
    for (int r = 1; r <= degree; ++r) {
      for (int j = degree; j >= r; --j) {
        int i = k - degree + j;
        // A zero-length interval at repeated knots takes a = 0 instead of dividing by zero.
        double den = knots[i + degree - r + 1] - knots[i];
        double a = den > 0 ? (t - knots[i]) / den : 0;
        hx[j] = (1 - a) * hx[j - 1] + a * hx[j];
        hy[j] = (1 - a) * hy[j - 1] + a * hy[j];
        hz[j] = (1 - a) * hz[j - 1] + a * hz[j];
        hw[j] = (1 - a) * hw[j - 1] + a * hw[j];
      }
    }
    // The result is divided back by the interpolated weight.
    double w = hw[degree];
    if (!(std::fabs(w) > 1e-300)) return false;
    out.emplace_back(hx[degree] / w, hy[degree] / w, hz[degree] / w);
  }
  return true;
}

// A curve through fit points (Catmull-Rom), for splines without usable control data.
void fitCurve(const std::vector<OdGePoint3d>& p, bool closed, std::vector<OdGePoint3d>& out) {
  std::size_t n = p.size();
  // With fewer than 3 points, out is replaced by them; otherwise points are appended.
  if (n < 3) {
    out = p;
    return;
  }
  // Neighbours past the ends wrap around on a closed curve; on an open curve the end point is
  // repeated.
  auto at = [&](long i) {
    if (closed) return p[std::size_t((i % long(n) + long(n)) % long(n))];
    return p[std::size_t(std::clamp(i, 0L, long(n) - 1))];
  };
  // Each segment runs from p1 towards p2 in 8 steps, from t = 0, which gives p1 exactly, up to
  // 7/8. One final point closes the curve: 4 open points give 3·8 + 1 = 25 points.
  long segs = closed ? long(n) : long(n) - 1;
  for (long i = 0; i < segs; ++i) {
    OdGePoint3d p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    for (int s = 0; s < 8; ++s) {
      double t = s / 8.0, t2 = t * t, t3 = t2 * t;
      auto f = [&](double a, double b, double c, double d) {
        return 0.5 * ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
      };
      out.emplace_back(f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y), f(p0.z, p1.z, p2.z, p3.z));
    }
  }
  out.push_back(closed ? p[0] : p.back());
}

}  // namespace odgi_detail
