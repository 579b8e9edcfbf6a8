// Faces of ACIS bodies filled for the shaded modes: on their surfaces, within their loops.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "AcisSab.h"
#include "Drawing.h"
#include "ExHostAppServices.h"
#include "OdGiAcis.h"
#include "OdGsDxDevice.h"
#include "OdGsOffscreenRenderer.h"

using namespace kitrender_test;
namespace fs = std::filesystem;

namespace {

// SAT records written by index, as a modeller writes them.
struct Sat {
  // Each record's position in this vector is the index that other records cite as "$n".
  std::vector<std::string> recs;
  // Takes an index now and leaves the text empty to be filled in later. This lets a record point
  // to records written after it, such as a vertex whose point follows it.
  int reserve() {
    recs.emplace_back();
    return int(recs.size()) - 1;
  }
  int add(const std::string& s) {
    recs.push_back(s);
    return int(recs.size()) - 1;
  }
  // With i of -1 this gives "$-1", the null pointer that the records use throughout.
  static std::string p(int i) { return "$" + std::to_string(i); }
  static std::string xyz(const OdGePoint3d& q) {
    char b[96];
    std::snprintf(b, sizeof b, "%.17g %.17g %.17g", q.x, q.y, q.z);
    return b;
  }
  static std::string xyz(const OdGeVector3d& q) { return xyz(OdGePoint3d() + q); }
  // The vertex takes index v and its point takes v + 1, because the vertex is reserved first.
  int vertex(const OdGePoint3d& q) {
    int v = reserve();
    int pt = add("point $-1 -1 $-1 " + xyz(q) + " #");
    recs[std::size_t(v)] = "vertex $-1 -1 $-1 $-1 " + p(pt) + " #";
    return v;
  }
  int line(int v0, int v1, const OdGePoint3d& a, const OdGePoint3d& b) {
    int e = reserve();
    // The line is rooted at a and runs along the unit direction toward b. The edge then spans
    // parameters 0 to the length, which is 2 for each cube edge.
    int c = add("straight-curve $-1 -1 $-1 " + xyz(a) + " " + xyz((b - a).normal()) + " I I #");
    recs[std::size_t(e)] = "edge $-1 -1 $-1 " + p(v0) + " 0 " + p(v1) + " " + std::to_string(a.distanceTo(b)) +
                           " $-1 " + p(c) + " forward @7 unknown #";
    return e;
  }
  // A whole circle about +z through (centre + r x).
  int circle(const OdGePoint3d& centre, double r) {
    // The circle's single vertex is both its start and its end, and the edge spans the parameters
    // 0 to 2π.
    int v = vertex(centre + OdGeVector3d(r, 0, 0));
    int e = reserve();
    // The fields are the centre, the normal (0,0,1), the major axis (r,0,0) and a ratio of 1,
    // which gives a circle.
    int c = add("ellipse-curve $-1 -1 $-1 " + xyz(centre) + " 0 0 1 " + std::to_string(r) + " 0 0 1 I I #");
    recs[std::size_t(e)] = "edge $-1 -1 $-1 " + p(v) + " 0 " + p(v) + " 6.2831853071795862 $-1 " + p(c) + " forward @7 unknown #";
    return e;
  }
  // A face of loops of (edge, coedge runs along the edge) on a surface record.
  int face(int shell, const std::string& surface, const std::vector<std::vector<std::pair<int, bool>>>& loops,
           bool reversed = false) {
    // The face is reserved first, then its surface. All loop indices are reserved before any
    // coedge is written, so each loop record can point to the loop after it.
    int f = reserve();
    int s = add(surface);
    std::vector<int> loopIds;
    for (std::size_t l = 0; l < loops.size(); ++l) loopIds.push_back(reserve());
    for (std::size_t l = 0; l < loops.size(); ++l) {
      std::vector<int> ces;
      for (std::size_t k = 0; k < loops[l].size(); ++k) ces.push_back(reserve());
      // The coedges of a loop form a ring: next is k + 1 and previous is k - 1, both modulo the
      // count. With four coedges, coedge 0's previous is coedge 3.
      for (std::size_t k = 0; k < ces.size(); ++k)
        recs[std::size_t(ces[k])] = "coedge $-1 -1 $-1 " + p(ces[(k + 1) % ces.size()]) + " " +
                                    p(ces[(k + ces.size() - 1) % ces.size()]) + " $-1 " + p(loops[l][k].first) +
                                    (loops[l][k].second ? " forward " : " reversed ") + p(loopIds[l]) + " $-1 #";
      // Loops are chained in order, and the last one ends with $-1.
      recs[std::size_t(loopIds[l])] =
          "loop $-1 -1 $-1 " + p(l + 1 < loops.size() ? loopIds[l + 1] : -1) + " " + p(ces[0]) + " " + p(f) + " #";
    }
    // A face with no loops points to $-1, as the whole sphere and the whole torus below do.
    recs[std::size_t(f)] = "face $-1 -1 $-1 $-1 " + p(loopIds.empty() ? -1 : loopIds[0]) + " " + p(shell) + " $-1 " +
                           p(s) + (reversed ? " reversed" : " forward") + " single out #";
    return f;
  }
  // The header and a body, lump and shell; faces go after.
  int begin() {
    // These records cite indices 0, 1 and 2 directly, so begin must be the first call on an empty
    // Sat. Body $0 leads to lump $1, the lump leads to shell $2 and back to $0, and the shell
    // points back to the lump.
    add("body $-1 -1 $-1 $1 $-1 $-1 #");
    add("lump $-1 -1 $-1 $-1 $2 $0 #");
    return add("shell $-1 -1 $-1 $-1 $-1 $-1 $-1 $1 #");
  }
  // The three header lines come first, then every record, then the terminator.
  std::vector<OdAnsiString> lines() const {
    std::vector<OdAnsiString> l{"700 0 1 0", "@11 Zarvik test @12 ACIS 7.0 NT @24 Thu Jan 01 00:00:00 2026",
                                "1 9.9999999999999995e-07 1e-10"};
    for (const auto& r : recs) l.emplace_back(r.c_str());
    l.emplace_back("End-of-ACIS-data");
    return l;
  }
  OdGiAcisData data() const { return odgiReadSat(lines()); }
  // The binary form, where senses are true and false.
  OdGiAcisData binary() const { return odgiReadSab(sabOf(lines())); }
};

std::string plane(const OdGePoint3d& root, const OdGeVector3d& n) {
  // The surface's x axis is derived from the normal by odArbitraryXAxis.
  return "plane-surface $-1 -1 $-1 " + Sat::xyz(root) + " " + Sat::xyz(n) + " " + Sat::xyz(odArbitraryXAxis(n)) +
         " forward_v I I I I #";
}

double area(const OdGiAcisFacet& f) {
  // A triangle is half the length of one cross product. A quad is split along p0–p2 and both
  // halves are summed. For the unit square (0,0),(1,0),(1,1),(0,1), both cross products have z 1,
  // so the sum is 2 and the area is 1.
  OdGeVector3d a = (f.p[1] - f.p[0]).crossProduct(f.p[2] - f.p[0]);
  if (f.n == 4) a += (f.p[2] - f.p[0]).crossProduct(f.p[3] - f.p[0]);
  return a.length() / 2;
}

std::map<std::uint32_t, double> areaByFace(const OdGiAcisSurfaces& s) {
  std::map<std::uint32_t, double> m;
  // A face with no facets never gets a key, so the map's size counts only the faces that were
  // filled.
  for (const auto& f : s.facets) m[f.face] += area(f);
  return m;
}

// The cube [0, 2]^3 with its twelve edges shared by six square faces.
OdGiAcisData cube() {
  Sat s;
  int shell = s.begin();
  OdGePoint3d P[8];
  int V[8];
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the coordinates: bit 0 for x, bit 1 for y, bit 2 for z. So i = 5 gives
    // (2,0,2).
    P[i] = OdGePoint3d(i & 1 ? 2 : 0, i & 2 ? 2 : 0, i & 4 ? 2 : 0);
    V[i] = s.vertex(P[i]);
  }
  std::map<std::pair<int, int>, int> edges;
  // Each unordered corner pair gets one edge, shared by the two faces that meet there. The coedge
  // runs forward when walked from the lower corner to the higher one, so 0→2 is forward and 3→1 is
  // reversed.
  auto edge = [&](int a, int b) -> std::pair<int, bool> {
    auto key = std::minmax(a, b);
    auto it = edges.find(key);
    if (it == edges.end()) it = edges.emplace(key, s.line(V[key.first], V[key.second], P[key.first], P[key.second])).first;
    return {it->second, a < b};
  };
  // Corners of each face counterclockwise seen from outside, with its outward normal.
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  const OdGeVector3d normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  for (int f = 0; f < 6; ++f) {
    std::vector<std::pair<int, bool>> loop;
    for (int k = 0; k < 4; ++k) loop.push_back(edge(quads[f][k], quads[f][(k + 1) % 4]));
    // Each plane is rooted at the face's first corner, with its outward normal.
    s.face(shell, plane(P[quads[f][0]], normals[f]), {loop});
  }
  return s.data();
}

}  // namespace

TEST(AcisFaces, CubeFacesFillTheirSquares) {
  // The cube's 6 faces should each fill 4 units of area with flat facets inside [0, 2]^3, allowing
  // 1e-9 for rounding.
  OdGiAcisSurfaces s = odgiAcisFaces(cube());
  EXPECT_EQ(s.faces, 6);
  EXPECT_EQ(s.skipped, 0);
  EXPECT_FALSE(s.truncated);
  auto areas = areaByFace(s);
  ASSERT_EQ(areas.size(), 6u);
  for (auto& [face, a] : areas) EXPECT_NEAR(a, 4, 1e-9) << face;
  for (const auto& f : s.facets) {
    EXPECT_FALSE(f.curved);
    for (int k = 0; k < f.n; ++k)
      for (double c : {f.p[k].x, f.p[k].y, f.p[k].z}) {
        EXPECT_GE(c, -1e-9);
        EXPECT_LE(c, 2 + 1e-9);
      }
  }
}

// Every facet corner on the face's surface, within its loops, the facets' area that of the
// part the loops bound; as text and as binary data.
TEST(AcisFaces, FacesLieOnTheirSurfacesWithinTheirLoops) {
  struct Case {
    const char* name;
    std::function<void(Sat&, int)> build;
    double area;                                   // of the curved face
    std::function<double(const OdGePoint3d&)> off;  // distance off the surface
    std::function<bool(const OdGePoint3d&)> within;
    bool curved = true;
  };
  const double r = 1.5;
  // Each lambda gives the distance off its surface: radial distance off the cylinder's axis, and
  // distance from the origin for the sphere.
  auto onCylinder = [r](const OdGePoint3d& q) { return std::fabs(std::hypot(q.x, q.y) - r); };
  auto onSphere = [r](const OdGePoint3d& q) { return std::fabs(q.asVector().length() - r); };
  const std::string cylinder = "cone-surface $-1 -1 $-1 0 0 0 0 0 1 1.5 0 0 1 I I 0 1 1.5 forward I I I I #";
  const std::string sphere = "sphere-surface $-1 -1 $-1 0 0 0 1.5 1 0 0 0 0 1 forward_v I I I I #";
  const std::vector<Case> cases = {
      {"square plate with a round hole",
       [&](Sat& s, int shell) {
         OdGePoint3d P[4] = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
         int V[4];
         for (int i = 0; i < 4; ++i) V[i] = s.vertex(P[i]);
         std::vector<std::pair<int, bool>> outer;
         for (int i = 0; i < 4; ++i) outer.push_back({s.line(V[i], V[(i + 1) % 4], P[i], P[(i + 1) % 4]), true});
         // The outer square runs forward and the hole's circle runs reversed. The face's area is
         // 16 - π·2.25, about 8.93.
         s.face(shell, plane({0, 0, 0}, {0, 0, 1}), {outer, {{s.circle({0, 0, 0}, r), false}}});
       },
       16 - OdPI * r * r, [](const OdGePoint3d& q) { return std::fabs(q.z); },
       [r](const OdGePoint3d& q) { return std::hypot(q.x, q.y) > r * std::cos(OdPI / 72) - 1e-9; }, false},
      {"cylinder between two circles",
       [&](Sat& s, int shell) {
         int lo = s.circle({0, 0, 0}, r), hi = s.circle({0, 0, 3}, r);
         // The lower circle is forward and the upper one reversed. The side area is 2π·1.5·3,
         // about 28.27.
         s.face(shell, cylinder, {{{lo, true}}, {{hi, false}}});
       },
       Od2PI * r * 3, onCylinder, [](const OdGePoint3d& q) { return q.z > -1e-9 && q.z < 3 + 1e-9; }},
      {"upper half of a sphere",
       [&](Sat& s, int shell) { s.face(shell, sphere, {{{s.circle({0, 0, 0}, r), true}}}); },
       Od2PI * r * r, onSphere, [](const OdGePoint3d& q) { return q.z > -1e-9; }},
      {"lower half of a sphere",
       [&](Sat& s, int shell) { s.face(shell, sphere, {{{s.circle({0, 0, 0}, r), false}}}); },
       Od2PI * r * r, onSphere, [](const OdGePoint3d& q) { return q.z < 1e-9; }},
      {"whole sphere", [&](Sat& s, int shell) { s.face(shell, sphere, {}); }, 2 * Od2PI * r * r, onSphere,
       [](const OdGePoint3d&) { return true; }},
      {"whole torus",
       [&](Sat& s, int shell) { s.face(shell, "torus-surface $-1 -1 $-1 0 0 0 0 0 1 4 1.5 1 0 0 forward_v I I I I #", {}); },
       Od2PI * 4 * Od2PI * r,
       [r](const OdGePoint3d& q) { return std::fabs(std::hypot(std::hypot(q.x, q.y) - 4, q.z) - r); },
       [](const OdGePoint3d&) { return true; }},
  };
  // Every case is built twice, once read as SAT text and once as binary.
  for (const Case& c : cases)
    for (bool binary : {false, true}) {
    SCOPED_TRACE(std::string(c.name) + (binary ? " binary" : " text"));
    Sat s;
    c.build(s, s.begin());
    OdGiAcisSurfaces out = odgiAcisFaces(binary ? s.binary() : s.data());
    EXPECT_EQ(out.faces, 1);
    EXPECT_EQ(out.skipped, 0);
    ASSERT_FALSE(out.facets.empty());
    double a = 0;
    int off = 0, outside = 0;
    for (const auto& f : out.facets) {
      EXPECT_EQ(f.curved, c.curved);
      a += area(f);
      for (int k = 0; k < f.n; ++k) {
        // Bad corners are counted rather than failing per point, so one EXPECT reports the whole
        // face.
        off += c.off(f.p[k]) > 1e-9;
        outside += !c.within(f.p[k]);
      }
    }
    EXPECT_EQ(off, 0);
    EXPECT_EQ(outside, 0);
    // Facets are chords of the surface and of round edges: within a little of its area.
    EXPECT_NEAR(a, c.area, c.area * 0.01);
  }
}

TEST(AcisFaces, BadDataIsSkippedWithinBounds) {
  OdGiAcisData good = cube();
  // A loop's coedge whose next leads to itself, never back to the first: that face left out.
  OdGiAcisData cyclic = good;
  int coedges = 0;
  // The coedge text written by face has its next pointer at token 3. Setting it to the record's
  // own index makes the loop never return to its first coedge.
  for (auto& r : cyclic.records)
    if (r.type == "coedge" && ++coedges == 2) r.tokens[3].num = double(&r - cyclic.records.data());
  OdGiAcisSurfaces s = odgiAcisFaces(cyclic);
  // The broken face still counts among the 6 but is skipped, leaving 5 faces with area.
  EXPECT_EQ(s.faces, 6);
  EXPECT_EQ(s.skipped, 1);
  EXPECT_FALSE(s.truncated);
  EXPECT_EQ(areaByFace(s).size(), 5u);
  // A curve of a kind not known: the loop runs straight between its vertices there.
  OdGiAcisData curve = good;
  for (auto& r : curve.records)
    if (r.type == "straight-curve") {
      r.type = "helix-curve";
      break;
    }
  s = odgiAcisFaces(curve);
  EXPECT_EQ(s.skipped, 0);
  for (auto& [face, a] : areaByFace(s)) EXPECT_NEAR(a, 4, 1e-9) << face;
  // A surface of a kind not known, or of numbers that are not: filled in the plane of its
  // loops while they lie in one, else left out.
  OdGiAcisData odd = good;
  int changed = 0;
  for (auto& r : odd.records)
    if (r.type == "plane-surface" && changed < 2) {
      if (changed++ == 0) r.type = "warped-surface";
      else for (auto& t : r.tokens) if (t.kind == OdGiAcisToken::kNum) t.num = NAN;
    }
  s = odgiAcisFaces(odd);
  EXPECT_EQ(s.skipped, 0);
  for (auto& [face, a] : areaByFace(s)) EXPECT_NEAR(a, 4, 1e-9) << face;
  Sat tube;
  int shell = tube.begin();
  int lo = tube.circle({0, 0, 0}, 1), hi = tube.circle({0, 0, 3}, 1);
  // The tube's two circles lie in different planes, so an unknown surface leaves no plane to fill
  // in, and the face is skipped.
  tube.face(shell, "warped-surface $-1 -1 $-1 0 0 0 #", {{{lo, true}}, {{hi, false}}});
  s = odgiAcisFaces(tube.data());
  EXPECT_EQ(s.skipped, 1);
  EXPECT_TRUE(s.facets.empty());
  // The points bound.
  OdGiAcisOptions small;
  // A limit of 20 points is too few for all six cube faces, so the result must report truncation.
  small.maxPoints = 20;
  s = odgiAcisFaces(good, small);
  EXPECT_TRUE(s.truncated);
}

// The sample's solids shaded: their faces fill what their edges outline.
TEST(AcisFaces, SampleSolidsShadedFillTheirWireframe) {
  const fs::path file = fs::path(ZARVIK_FIXTURES_DIR) / "drawings/dwg/solids_2007.dwg";
  if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
  app();
  // The graphics modules are registered by name so the renderer can load "WinDirectX.gs" below.
  odrxInitStaticModuleMap({{OdString("WinGDI.gs"), odgsWinGdiModuleEntry}, {OdString("WinDirectX.gs"), odgsWinDirectXModuleEntry}});
  ExHostAppServices host;
  OdDbDatabasePtr db = host.readDrawingFile(OdString(file.string()));
  auto ms = db->queryModelSpaceId().openAs<OdDbBlockTableRecord>(OdDb::kForRead);
  int faces = 0, skipped = 0;
  std::size_t facets = 0;
  for (const OdDbObjectId& id : ms->queryEntityIds()) {
    auto sol = OdSmartPtr<OdDb3dSolid>::tryCast(id.openObject());
    if (!sol) continue;
    // SAT text is used when the solid has it, and the SAB bytes otherwise.
    OdGiAcisData data = sol->querySatLines().empty() ? odgiReadSab(sol->querySabData()) : odgiReadSat(sol->querySatLines());
    OdGiAcisSurfaces s = odgiAcisFaces(data);
    EXPECT_FALSE(s.truncated);
    faces += s.faces;
    skipped += s.skipped;
    facets += s.facets.size();
  }
  std::printf("  %d faces, %d not filled, %zu facets\n", faces, skipped, facets);
  EXPECT_EQ(skipped, 0);

  // Seen from above and from a corner: wireframe and shaded pictures of the same view.
  OdGsOffscreenRenderer r;
  OdGsOffscreenOptions o;
  o.width = 800, o.height = 600, o.background = 0xFFFFFF;
  o.device = u"WinDirectX.gs";
  // This first wireframe render is used only for its world extents, which frame both views.
  o.renderMode = 0;
  r.render(db.get(), o);
  OdGeExtents3d e = r.helper()->worldExtents();
  ASSERT_TRUE(e.isValidExtents());
  for (OdGeVector3d dir : {OdGeVector3d(0, 0, 1), OdGeVector3d(1, -1, 1)}) {
    SCOPED_TRACE(dir.z == 1 && dir.x == 0 ? "above" : "corner");
    o.camera = true;
    // The camera aims at the centre of the extents. The field is 1.1 times the extents' diagonal,
    // so the whole model fits whichever way it turns.
    o.target = e.minPoint() + (e.maxPoint() - e.minPoint()) / 2;
    o.direction = dir;
    // The view from above uses y as up, and the corner view uses z.
    o.up = dir.x == 0 ? OdGeVector3d(0, 1, 0) : OdGeVector3d(0, 0, 1);
    o.fieldWidth = o.fieldHeight = e.minPoint().distanceTo(e.maxPoint()) * 1.1;
    o.renderMode = 0;
    QImage wire = r.render(db.get(), o);
    o.renderMode = 4;  // smooth shading without edges
    QImage shaded = r.render(db.get(), o);
    // Ink is any pixel that is not the white background.
    auto ink = [](const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF; };
    QRect wb, sb;
    int wirePx = 0, covered = 0, filled = 0;
    for (int y = 0; y < wire.height(); ++y)
      for (int x = 0; x < wire.width(); ++x) {
        // The shaded box and count take in every pixel, while the wire figures take in only pixels
        // that have wire ink.
        if (ink(shaded, x, y)) sb |= QRect(x, y, 1, 1), ++filled;
        if (!ink(wire, x, y)) continue;
        wb |= QRect(x, y, 1, 1);
        ++wirePx;
        bool near = false;
        // A wire pixel counts as covered when shaded ink lies anywhere in the 5×5 square around
        // it.
        for (int dy = -2; dy <= 2 && !near; ++dy)
          for (int dx = -2; dx <= 2 && !near; ++dx)
            near = wire.rect().contains(x + dx, y + dy) && ink(shaded, x + dx, y + dy);
        covered += near;
      }
    std::printf("  wire %d px in %dx%d, shaded %d px in %dx%d, %d wire px covered\n", wirePx, wb.width(), wb.height(),
                filled, sb.width(), sb.height(), covered);
    ASSERT_GT(wirePx, 1000);
    // Faces where the edges are, and little else.
    EXPECT_GT(covered, wirePx * 97 / 100);
    // The shaded outline may differ from the wireframe's by at most 3 pixels on each side.
    EXPECT_LE(std::abs(sb.left() - wb.left()), 3);
    EXPECT_LE(std::abs(sb.right() - wb.right()), 3);
    EXPECT_LE(std::abs(sb.top() - wb.top()), 3);
    EXPECT_LE(std::abs(sb.bottom() - wb.bottom()), 3);
    // At least twice as many shaded pixels as wire pixels shows that the faces fill between the
    // edges, not just along them.
    EXPECT_GT(filled, wirePx * 2);
  }
}
