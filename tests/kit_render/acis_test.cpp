// ACIS data of regions, solids and bodies: read as text and as binary, its edges drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "Drawing.h"
#include "ExHostAppServices.h"
#include "AcisSab.h"
#include "OdGiAcis.h"

using namespace kitrender_test;
namespace fs = std::filesystem;

namespace {

// One body placed at (10, 20): a straight edge (0,0)-(5,0), a full circle of radius 2, a
// quarter of a circle of radius 3 from (3,0) to (0,3), and a quadratic B-spline from
// (0,0) through (1,1) to (2,0); its loop's coedges lead from the body to every edge.
const char* const kSat[] = {
    "700 0 1 0",
    "@11 Zarvik test @12 ACIS 7.0 NT @24 Thu Jan 01 00:00:00 2026",
    "1 9.9999999999999995e-07 1e-10",
    "body $-1 -1 $-1 $1 $-1 $2 #",
    "lump $-1 -1 $-1 $-1 $3 $0 #",
    "transform $-1 -1 1 0 0 0 1 0 0 0 1 10 20 0 1 no_rotate no_reflect no_shear #",
    "shell $-1 -1 $-1 $-1 $-1 $4 $-1 $1 #",
    "face $-1 -1 $-1 $-1 $5 $3 $-1 $-1 forward single out #",
    "loop $-1 -1 $-1 $-1 $6 $4 #",
    "coedge $-1 -1 $-1 $29 $31 $-1 $7 forward $5 $-1 #",
    "edge $-1 -1 $-1 $8 0 $9 5 $6 $10 forward @7 unknown #",
    "vertex $-1 -1 $-1 $7 $11 #",
    "vertex $-1 -1 $-1 $7 $12 #",
    "straight-curve $-1 -1 $-1 0 0 0 1 0 0 I I #",
    "point $-1 -1 $-1 0 0 0 #",
    "point $-1 -1 $-1 5 0 0 #",
    "edge $-1 -1 $-1 $14 0 $14 6.2831853071795862 $29 $15 forward @7 unknown #",
    "vertex $-1 -1 $-1 $13 $16 #",
    "ellipse-curve $-1 -1 $-1 0 0 0 0 0 1 2 0 0 1 I I #",
    "point $-1 -1 $-1 2 0 0 #",
    // Reversed: it runs from (0,3) to (3,0); its parameters still span a quarter turn.
    "edge $-1 -1 $-1 $18 -1.5707963267948966 $19 0 $30 $20 reversed @7 unknown #",
    "vertex $-1 -1 $-1 $17 $22 #",
    "vertex $-1 -1 $-1 $17 $21 #",
    "ellipse-curve $-1 -1 $-1 0 0 0 0 0 1 3 0 0 1 I I #",
    "point $-1 -1 $-1 3 0 0 #",
    "point $-1 -1 $-1 0 3 0 #",
    "edge $-1 -1 $-1 $24 0 $25 1 $31 $26 forward @7 unknown #",
    "vertex $-1 -1 $-1 $23 $27 #",
    "vertex $-1 -1 $-1 $23 $28 #",
    "intcurve-curve $-1 -1 $-1 forward { exactcur full nubs 2 open 2 0 2 1 2 0 0 0 1 2 0 2 0 0 0 null_surface "
    "null_surface nullbs nullbs } I I #",
    "point $-1 -1 $-1 0 0 0 #",
    "point $-1 -1 $-1 2 0 0 #",
    "coedge $-1 -1 $-1 $30 $6 $-1 $13 forward $5 $-1 #",
    "coedge $-1 -1 $-1 $31 $29 $-1 $17 forward $5 $-1 #",
    "coedge $-1 -1 $-1 $6 $30 $-1 $23 forward $5 $-1 #",
    "wedge_attrib-unknown $-1 -1 $-1 $0 { 1 2 3 } #",  // a kind no reader knows: kept, not drawn
    "End-of-ACIS-data",
};

std::vector<OdAnsiString> satLines() { return {std::begin(kSat), std::end(kSat)}; }

OdGePoint3d at(const OdGiAcisArc& a, double t) {
  return a.centre + a.major * std::cos(t) + a.minor * std::sin(t);
}

void expectSampleWire(const OdGiAcisWire& w) {
  EXPECT_EQ(w.edges, 4);
  EXPECT_EQ(w.skipped, 0);
  EXPECT_FALSE(w.truncated);
  ASSERT_EQ(w.polylines.size(), 2u);
  ASSERT_EQ(w.arcs.size(), 2u);
  const OdGeVector3d place(10, 20, 0);
  const auto& line = w.polylines[0];
  ASSERT_EQ(line.size(), 2u);
  EXPECT_TRUE(line[0].isEqualTo(OdGePoint3d(0, 0, 0) + place, 1e-9));
  EXPECT_TRUE(line[1].isEqualTo(OdGePoint3d(5, 0, 0) + place, 1e-9));
  const OdGiAcisArc& full = w.arcs[0];
  EXPECT_NEAR(full.t1 - full.t0, 2 * M_PI, 1e-9);
  EXPECT_NEAR(full.major.length(), 2, 1e-9);
  EXPECT_TRUE(full.centre.isEqualTo(OdGePoint3d(10, 20, 0), 1e-9));
  // The quarter, not the three quarters on the other side of its ends.
  const OdGiAcisArc& quarter = w.arcs[1];
  EXPECT_NEAR(quarter.t1 - quarter.t0, M_PI / 2, 1e-9);
  EXPECT_TRUE(at(quarter, (quarter.t0 + quarter.t1) / 2).isEqualTo(OdGePoint3d(3 / std::sqrt(2.0), 3 / std::sqrt(2.0), 0) + place, 1e-9));
  const auto& spline = w.polylines[1];
  ASSERT_GE(spline.size(), 3u);
  EXPECT_TRUE(spline.front().isEqualTo(OdGePoint3d(0, 0, 0) + place, 1e-9));
  EXPECT_TRUE(spline.back().isEqualTo(OdGePoint3d(2, 0, 0) + place, 1e-9));
  EXPECT_TRUE(spline[spline.size() / 2].isEqualTo(OdGePoint3d(1, 1, 0) + place, 1e-6));
}

}  // namespace

TEST(Acis, TextAndBinaryGiveTheSameEdges) {
  OdGiAcisData sat = odgiReadSat(satLines());
  EXPECT_EQ(sat.version, 700);
  EXPECT_FALSE(sat.truncated);
  ASSERT_EQ(sat.records.size(), 33u);
  EXPECT_EQ(sat.records[32].type, "wedge_attrib-unknown");
  expectSampleWire(odgiAcisWireframe(sat));
  OdGiAcisData sab = odgiReadSab(sabOf(satLines()));
  EXPECT_EQ(sab.version, 700);
  ASSERT_EQ(sab.records.size(), 33u);
  expectSampleWire(odgiAcisWireframe(sab));
}

TEST(Acis, BadDataEndsTheReadingNotTheProgram) {
  // Cut anywhere, the binary form gives what was whole before the cut.
  std::vector<std::uint8_t> sab = sabOf(satLines());
  for (std::size_t n = 0; n < sab.size(); n += 7) {
    OdGiAcisWire w = odgiAcisWireframe(odgiReadSab(std::span(sab.data(), n)));
    EXPECT_LE(w.edges, 4);
  }
  // Pointers out of range, a spline whose counts overrun it, numbers that are not.
  std::vector<OdAnsiString> bad = satLines();
  bad[10] = "edge $-1 -1 $-1 $800 0 $-7 5 $6 $10 forward @7 unknown #";
  bad[29] = "intcurve-curve $-1 -1 $-1 forward { exactcur full nubs 3 open 900000 0 2 1 2 } I I #";
  bad[18] = "ellipse-curve $-1 -1 $-1 0 0 0 0 0 0 nan 0 0 1 I I #";
  OdGiAcisWire w = odgiAcisWireframe(odgiReadSat(bad));
  EXPECT_EQ(w.edges, 4);
  EXPECT_EQ(w.skipped, 3);
  // The bound on the work stops a reading that would run away.
  OdGiAcisOptions small;
  small.maxTokens = 50;
  EXPECT_TRUE(odgiReadSat(satLines(), small).truncated);
}

// A 3D solid in a DXF file: its SAT lines stored with each character mirrored.
TEST(Acis, SolidInDxfDrawsItsEdges) {
  std::string dxf = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                    "0\n3DSOLID\n5\n2A\n8\n0\n62\n1\n100\nAcDbEntity\n100\nAcDbModelerGeometry\n70\n1\n";
  for (const char* line : kSat) {
    std::string enc(line);
    for (char& c : enc)
      if (c != ' ') c = char(159 - (unsigned char)c);
    dxf += "1\n" + enc + "\n";
  }
  dxf += "0\nENDSEC\n0\nEOF\n";
  const fs::path path = fs::temp_directory_path() / "zk_acis_solid.dxf";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(dxf.data(), 1, dxf.size(), f);
    std::fclose(f);
  }
  ExHostAppServices host;
  Drawing d;
  d.db = host.readDrawingFile(OdString(path.string()));
  fs::remove(path);
  d.render(400, 400);
  OdGeExtents3d e = d.helper->worldExtents();
  ASSERT_TRUE(e.isValidExtents());
  // The circle of radius 3 reaches to x 13 and y 23, the full circle down to y 18.
  EXPECT_NEAR(e.minPoint().x, 8, 0.05);
  EXPECT_NEAR(e.maxPoint().x, 15, 0.05);
  EXPECT_NEAR(e.minPoint().y, 18, 0.05);
  EXPECT_NEAR(e.maxPoint().y, 23, 0.05);
  EXPECT_GT(d.countNot(0), 200);
}

// Every solid of the sample shows its edges (a whole torus, which has none, its circles).
TEST(Acis, EverySolidOfTheSampleDraws) {
  const fs::path file = fs::path(ZARVIK_FIXTURES_DIR) / "drawings/dwg/solids_2007.dwg";
  if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
  ExHostAppServices host;
  OdDbDatabasePtr db = host.readDrawingFile(OdString(file.string()));
  auto ms = db->queryModelSpaceId().openAs<OdDbBlockTableRecord>(OdDb::kForRead);
  int solids = 0, drawn = 0, edges = 0, skipped = 0;
  for (const OdDbObjectId& id : ms->queryEntityIds()) {
    auto s = OdSmartPtr<OdDb3dSolid>::tryCast(id.openObject());
    if (!s) continue;
    ++solids;
    OdGiAcisData data = s->querySatLines().empty() ? odgiReadSab(s->querySabData()) : odgiReadSat(s->querySatLines());
    EXPECT_FALSE(data.truncated) << solids;
    OdGiAcisWire w = odgiAcisWireframe(data);
    edges += w.edges;
    skipped += w.skipped;
    if (!w.polylines.empty() || !w.arcs.empty()) ++drawn;
  }
  std::printf("  %d solids, %d drawn, %d edges, %d not drawn\n", solids, drawn, edges, skipped);
  EXPECT_EQ(solids, 58);
  EXPECT_EQ(drawn, solids);
  EXPECT_LT(skipped, edges / 20);
}
