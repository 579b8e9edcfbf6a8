#pragma once
// The topology and curves of ACIS records as the edge and face builders read them: each
// record's body and that body's placement, vertices' points, and an edge's curve between
// its vertices. Fields are found by what they point to, not by their place, so that the
// save versions, which add fields between them, read alike.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "OdGiAcis.h"

namespace odgi_acis {

using Tok = OdGiAcisToken;

bool endsWith(const std::string& s, std::string_view tail);
inline bool isLoop(const OdGiAcisRecord& r) { return r.type == "loop" || endsWith(r.type, "-loop"); }
// A sense field: "forward" or "reversed" in text, false or true in the binary form.
inline bool isSense(const Tok& t, bool& reversed) {
  if (t.kind != Tok::kWord) return false;
  if (t.word == "forward" || t.word == "F") return reversed = false, true;
  if (t.word == "reversed" || t.word == "T") return reversed = true, true;
  return false;
}

// A body's placement: p' = scale (x r0 + y r1 + z r2) + t.
struct Placement {
  OdGeVector3d r[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  OdGeVector3d t;
  double scale = 1;
  OdGeVector3d vec(const OdGeVector3d& v) const { return (r[0] * v.x + r[1] * v.y + r[2] * v.z) * scale; }
  OdGePoint3d pt(const OdGePoint3d& p) const { return OdGePoint3d() + vec(p - OdGePoint3d()) + t; }
};

// The points budget shared by everything one entity's data makes.
struct Budget {
  std::size_t used = 0, max = 0;
  bool truncated = false;
  bool take(std::size_t n) {
    used += n;
    if (used <= max) return true;
    truncated = true;
    return false;
  }
};

// The geometry of one edge in its body's coordinates: an elliptic arc or a polyline,
// running from its start vertex to its end vertex.
struct EdgeCurve {
  bool isArc = false;
  OdGiAcisArc arc;                  // isArc: t0 at the start vertex; t1 may be less than t0
  std::vector<OdGePoint3d> points;  // !isArc
};

class Model {
 public:
  explicit Model(const OdGiAcisData& d);

  const OdGiAcisData& data() const { return m_d; }
  const OdGiAcisRecord* target(const Tok& t) const;
  // The numbers after the record's last pointer, up to its sub-type data.
  static std::vector<double> trailingNumbers(const OdGiAcisRecord& r);
  const Placement& placement(std::size_t record) const;
  bool vertexPoint(const OdGiAcisRecord* vx, OdGePoint3d& p) const;
  // The edge's curve from its start vertex to its end vertex; false for a curve of a kind
  // not drawn or one that does not read.
  bool edge(const OdGiAcisRecord& e, Budget& b, EdgeCurve& out) const;
  // The points of the edge's start and end vertices (the same for a closed edge).
  bool edgeEnds(const OdGiAcisRecord& e, OdGePoint3d& p0, OdGePoint3d& p1) const;

 private:
  // Where the pointers to the edge's start and end vertices stand among its fields (the
  // end's is the start's for a closed edge); false without a vertex.
  bool vertexFields(const OdGiAcisRecord& e, std::size_t& at0, std::size_t& at1) const;
  bool ellipse(const OdGiAcisRecord& c, const OdGePoint3d& p0, const OdGePoint3d& p1, bool closed, double span,
               bool reversed, Budget& b, EdgeCurve& out) const;
  bool spline(const OdGiAcisRecord& c, const OdGePoint3d& p0, const OdGePoint3d& p1, bool closed, Budget& b,
              EdgeCurve& out) const;

  const OdGiAcisData& m_d;
  std::vector<int> m_bodyOf;
  std::vector<Placement> m_placements;
  Placement m_none;
};

}  // namespace odgi_acis
