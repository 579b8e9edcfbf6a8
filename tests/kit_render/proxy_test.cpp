// Proxy graphics: the decoder on metafiles built here, the vectorizer on entities that
// carry them, and the sample drawings whose custom-class entities only they show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "OdGiProxyGraphics.h"
#include "OdGiVectorizer.h"

namespace {

// A command of a metafile: fields appended in the file's layout.
struct Cmd {
  // Command type code, written after the size field by Meta::bytes.
  std::uint32_t type = 0;
  // Payload bytes only; the 8-byte size-and-type header is added later by Meta::bytes.
  std::vector<std::uint8_t> b;
  // Appends the low 32 bits little-endian; negatives wrap modulo 2^32, so l(-4) writes FC FF FF FF
  // and l(0xFFFFFFFE) fits unchanged.
  Cmd& l(std::int64_t v) {
    std::uint32_t u = std::uint32_t(v);
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(u >> (8 * i)));
    return *this;
  }
  // Copies the double's 8 bytes in host order, with no conversion.
  Cmd& d(double v) {
    std::uint8_t x[8];
    std::memcpy(x, &v, 8);
    b.insert(b.end(), x, x + 8);
    return *this;
  }
  // A point is three doubles, 24 bytes; z defaults to 0 so 2D points still fill all three.
  Cmd& p(double x, double y, double z = 0) { return d(x).d(y).d(z); }
  // Padding counts only the string's own bytes: "AB" is 3 bytes with its terminator, so one 0xCD
  // pad follows; a 4-byte string plus terminator gets three. This keeps alignment only because
  // every earlier field is 4 or 8 bytes.
  Cmd& s(const char* str) {  // 8-bit, zero-terminated, padded
    std::size_t n = std::strlen(str) + 1;
    b.insert(b.end(), str, str + n);
    while (n++ % 4) b.push_back(0xCD);  // padding is whatever the writer had
    return *this;
  }
  // Each code unit goes low byte first, then a two-byte terminator, then zeros until the whole
  // payload is a multiple of 4.
  Cmd& u(const std::u16string& str) {  // UTF-16, zero-terminated, padded
    for (char16_t c : str) b.push_back(std::uint8_t(c)), b.push_back(std::uint8_t(c >> 8));
    b.push_back(0), b.push_back(0);
    while (b.size() % 4) b.push_back(0);
    return *this;
  }
  // Sixteen doubles, row by row, 128 bytes in all.
  Cmd& m(const OdGeMatrix3d& mat) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) d(mat(r, c));
    return *this;
  }
};

// Builds a whole metafile: commands in order, serialised with a header of total size and count.
struct Meta {
  std::vector<Cmd> cmds;
  // The returned reference points into cmds and can move on the next add, so callers finish
  // filling one command before adding another.
  Cmd& add(std::uint32_t type) {
    cmds.emplace_back().type = type;
    return cmds.back();
  }
  // Each command is written as size, type, payload, where size counts its own 8-byte header; a
  // two-point polyline has a 4-byte count plus 48 bytes of points, so size 60.
  std::vector<std::uint8_t> bytes() const {
    // Eight zero bytes reserve the header, filled once the total is known.
    std::vector<std::uint8_t> out(8);
    for (const Cmd& c : cmds) {
      std::uint32_t size = std::uint32_t(8 + c.b.size()), t = c.type;
      for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(size >> (8 * i)));
      for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(t >> (8 * i)));
      out.insert(out.end(), c.b.begin(), c.b.end());
    }
    // The total includes the 8-byte header itself.
    std::uint32_t total = std::uint32_t(out.size()), n = std::uint32_t(cmds.size());
    std::memcpy(out.data(), &total, 4);
    std::memcpy(out.data() + 4, &n, 4);
    return out;
  }
};

// Polylines as a flat list of point lists; a closed one repeats no point.
struct Rec : OdGiProxySink {
  // Traits from the most recent traits call; each polyline snapshots it.
  OdGiProxyTraits last;
  int traitCalls = 0;
  std::vector<std::vector<OdGePoint3d>> lines;
  // Parallel to lines: whether each polyline was reported closed.
  std::vector<bool> closed;
  // One entry per filled area, each a list of loops; a hole adds a second loop.
  std::vector<std::vector<std::vector<OdGePoint3d>>> fills;
  struct Arc {
    OdGePoint3d c;
    OdGeVector3d major, minor;
    double t0, t1;
    // Point at parameter t on the arc's ellipse, so at(t0) and at(t1) give the ends.
    OdGePoint3d at(double t) const { return c + major * std::cos(t) + minor * std::sin(t); }
  };
  std::vector<Arc> arcs;
  std::vector<std::vector<OdGePoint3d>> faces;
  std::vector<OdGiProxyText> texts;
  std::vector<std::tuple<OdGePoint3d, OdGeVector3d, bool>> xlines;
  int lwpolylines = 0;
  // Parallel to lines: the traits in force when that polyline arrived.
  std::vector<OdGiProxyTraits> traitsAtLine;

  void traits(const OdGiProxyTraits& t) override { last = t, ++traitCalls; }
  void polyline(std::vector<OdGePoint3d> pts, bool c) override {
    lines.push_back(std::move(pts));
    closed.push_back(c);
    traitsAtLine.push_back(last);
  }
  void polygon(std::vector<std::vector<OdGePoint3d>> loops) override { fills.push_back(std::move(loops)); }
  void arc(const OdGePoint3d& c, const OdGeVector3d& a, const OdGeVector3d& b, double t0, double t1) override {
    arcs.push_back({c, a, b, t0, t1});
  }
  void face(std::vector<OdGePoint3d> pts) override { faces.push_back(std::move(pts)); }
  void text(const OdGiProxyText& t) override { texts.push_back(t); }
  void xline(const OdGePoint3d& b, const OdGeVector3d& d, bool ray) override { xlines.emplace_back(b, d, ray); }
  // Only counts calls; the polyline and matrix are not kept.
  void lwpolyline(const OdDbPolyline&, const OdGeMatrix3d&) override { ++lwpolylines; }
};

// Serialises the metafile and runs the decoder into the recorder.
OdGiProxyDecodeResult decode(const Meta& m, Rec& r) { return odgiDecodeProxyGraphics(m.bytes(), r); }

// Distance test; the default 1e-9 suits exact inputs, and some checks pass their own tolerance.
bool near(const OdGePoint3d& a, const OdGePoint3d& b, double tol = 1e-9) { return a.distanceTo(b) <= tol; }

// Command type codes written into each Cmd; codes the decoder does not know, such as 99 below, are
// meant to be skipped.
enum : std::uint32_t {
  kCircle = 2, kCircle3 = 3, kArc = 4, kArc3 = 5, kPolyline = 6, kPolygon = 7, kMesh = 8, kShell = 9, kText = 10,
  kText2 = 11, kXline = 12, kRay = 13, kColor = 14, kLayer = 16, kLinetype = 18, kMarker = 19, kFill = 20,
  kTrueColor = 22, kLineweight = 23, kLtScale = 24, kThickness = 25, kPlotStyle = 26, kPushClip = 27, kPopClip = 28,
  kPushXform = 29, kPopXform = 31, kLwPolyline = 33, kUText = 36, kUText2 = 38
};

TEST(ProxyGraphics, DecodesEveryPrimitiveKind) {
  // A metafile builder paired with checks on what the recorder received.
  struct Case {
    const char* name;
    std::function<void(Meta&)> build;
    std::function<void(const Rec&)> check;
  };
  const Case cases[] = {
      {"circle", [](Meta& m) { m.add(kCircle).p(1, 2, 0).d(3).p(0, 0, 1); },
       [](const Rec& r) {
         ASSERT_EQ(r.arcs.size(), 1u);
         EXPECT_TRUE(near(r.arcs[0].c, {1, 2, 0}));
         EXPECT_NEAR(r.arcs[0].major.length(), 3, 1e-12);
         // A circle's sweep must be one full turn.
         EXPECT_NEAR(r.arcs[0].t1 - r.arcs[0].t0, Od2PI, 1e-12);
       }},
      {"circle through three points", [](Meta& m) { m.add(kCircle3).p(0, 0).p(2, 0).p(1, 1); },
       [](const Rec& r) {
         ASSERT_EQ(r.arcs.size(), 1u);
         // The circumcentre of (0,0), (2,0), (1,1) is (1,0), one unit from each.
         EXPECT_TRUE(near(r.arcs[0].c, {1, 0, 0}, 1e-12));
         EXPECT_NEAR(r.arcs[0].major.length(), 1, 1e-12);
       }},
      {"arc by centre, counter-clockwise",
       [](Meta& m) { m.add(kArc).p(0, 0).d(2).p(0, 0, 1).p(0, 1, 0).d(OdPI / 2).l(0); },
       [](const Rec& r) {
         ASSERT_EQ(r.arcs.size(), 1u);
         // Radius 2 from the start vector (0,1,0): start is (0,2,0); a quarter turn about +z
         // reaches (-2,0,0).
         EXPECT_TRUE(near(r.arcs[0].at(r.arcs[0].t0), {0, 2, 0}));
         EXPECT_TRUE(near(r.arcs[0].at(r.arcs[0].t1), {-2, 0, 0}));
       }},
      {"arc by centre, negative sweep",
       [](Meta& m) { m.add(kArc).p(0, 0).d(2).p(0, 0, 1).p(0, 1, 0).d(-OdPI / 2).l(0); },
       [](const Rec& r) {
         ASSERT_EQ(r.arcs.size(), 1u);
         // The same start turned a quarter clockwise ends at (2,0,0).
         EXPECT_TRUE(near(r.arcs[0].at(r.arcs[0].t1), {2, 0, 0}));
       }},
      {"arc through three points, both ways round",
       [](Meta& m) {
         m.add(kArc3).p(1, 0).p(0, 1).p(-1, 0).l(0);
         m.add(kArc3).p(-1, 0).p(0, -1).p(1, 0).l(0);
       },
       [](const Rec& r) {
         ASSERT_EQ(r.arcs.size(), 2u);
         for (int i = 0; i < 2; ++i) {
           const auto& a = r.arcs[i];
           // For both arcs the start is the first point, the end the third, and the middle
           // parameter lands on the second point.
           EXPECT_TRUE(near(a.at(a.t0), {i ? -1.0 : 1.0, 0, 0}, 1e-12)) << i;
           EXPECT_TRUE(near(a.at(a.t1), {i ? 1.0 : -1.0, 0, 0}, 1e-12)) << i;
           EXPECT_TRUE(near(a.at((a.t0 + a.t1) / 2), {0, i ? -1.0 : 1.0, 0}, 1e-12)) << i;
         }
       }},
      {"sector and chord outlines with fill off",
       [](Meta& m) {
         // The final field differs, 1 then 2; the checks show it picks a sector outline versus a
         // chord.
         m.add(kArc).p(0, 0).d(1).p(0, 0, 1).p(1, 0, 0).d(OdPI / 2).l(1);
         m.add(kArc).p(0, 0).d(1).p(0, 0, 1).p(1, 0, 0).d(OdPI / 2).l(2);
       },
       [](const Rec& r) {
         ASSERT_EQ(r.arcs.size(), 2u);
         ASSERT_EQ(r.lines.size(), 2u);
         EXPECT_EQ(r.lines[0].size(), 3u);  // to the centre and back out
         EXPECT_TRUE(near(r.lines[0][1], {0, 0, 0}));
         EXPECT_EQ(r.lines[1].size(), 2u);  // the chord
       }},
      {"filled circle is an area",
       [](Meta& m) {
         // Fill stays on for the commands that follow, so the circle comes out as a polygon of
         // many points instead of an arc.
         m.add(kFill).l(1);
         m.add(kCircle).p(0, 0).d(1).p(0, 0, 1);
       },
       [](const Rec& r) {
         EXPECT_TRUE(r.arcs.empty());
         ASSERT_EQ(r.fills.size(), 1u);
         EXPECT_GT(r.fills[0][0].size(), 32u);
       }},
      {"polyline, polygon outline, polygon filled",
       [](Meta& m) {
         // Three points each: open polyline, closed outline, then a filled triangle with no
         // repeated point.
         m.add(kPolyline).l(3).p(0, 0).p(1, 0).p(1, 1);
         m.add(kPolygon).l(3).p(0, 0).p(1, 0).p(1, 1);
         m.add(kFill).l(1);
         m.add(kPolygon).l(3).p(0, 0).p(1, 0).p(1, 1);
       },
       [](const Rec& r) {
         ASSERT_EQ(r.lines.size(), 2u);
         EXPECT_FALSE(r.closed[0]);
         EXPECT_TRUE(r.closed[1]);
         ASSERT_EQ(r.fills.size(), 1u);
         EXPECT_EQ(r.fills[0][0].size(), 3u);
       }},
      {"mesh: grid edges and faces, trait arrays read past",
       [](Meta& m) {
         // Two rows of three points at (k, r): a 2 by 3 grid has 4 row edges plus 3 column edges,
         // 7, and 2 faces.
         Cmd& c = m.add(kMesh).l(2).l(3);
         for (int r = 0; r < 2; ++r)
           for (int k = 0; k < 3; ++k) c.p(k, r);
         c.l(0x41);  // edges: colours and visibilities (7 edges)
         for (int i = 0; i < 7; ++i) c.l(1);
         // The first edge is marked invisible, leaving 6 drawn edges.
         for (int i = 0; i < 7; ++i) c.l(i == 0 ? 0 : 1);
         c.l(0x80);  // faces: normals
         for (int i = 0; i < 2; ++i) c.p(0, 0, 1);
         // No vertex trait arrays.
         c.l(0);
         m.add(kPolyline).l(2).p(9, 9).p(10, 10);  // still in step after the mesh
       },
       [](const Rec& r) {
         EXPECT_EQ(r.lines.size(), 7u);  // 6 visible edges and the polyline after
         EXPECT_TRUE(near(r.lines.back()[1], {10, 10, 0}));
         EXPECT_EQ(r.faces.size(), 2u);
       }},
      {"shell: faces, a hole, fill",
       [](Meta& m) {
         m.add(kFill).l(1);
         // Eight points: an outer 4 by 4 square, then an inner square from (1,1) to (2,2).
         Cmd& c = m.add(kShell).l(8);
         for (auto [x, y] : {std::pair{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {2, 1}, {2, 2}, {1, 2}}) c.p(x, y);
         // Ten face-list entries: a loop of 4 over points 0 to 3, then a loop of -4 over points 4
         // to 7, which the checks show becomes the hole in the same fill.
         c.l(10).l(4).l(0).l(1).l(2).l(3).l(-4).l(4).l(5).l(6).l(7);
         c.l(0).l(0).l(0);
         m.add(kFill).l(0);
         Cmd& e = m.add(kShell).l(4);
         for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) e.p(x, y);
         // Eight entries: triangles 0,1,2 and 0,2,3, drawn as edges because fill was turned off.
         e.l(8).l(3).l(0).l(1).l(2).l(3).l(0).l(2).l(3);
         e.l(0).l(0).l(0);
       },
       [](const Rec& r) {
         ASSERT_EQ(r.fills.size(), 1u);
         EXPECT_EQ(r.fills[0].size(), 2u);  // the square with its hole
         EXPECT_EQ(r.lines.size(), 6u);     // two triangles' edges with fill off
         EXPECT_EQ(r.faces.size(), 2u);     // the holed face is no simple face
       }},
      {"text and unicode text",
       [](Meta& m) {
         // Origin (5,5), normal +z, direction (0,1,0), height 2, width factor 0.5, oblique 0.
         m.add(kText).p(5, 5).p(0, 0, 1).p(0, 1, 0).d(2).d(0.5).d(0).s("AB");
         m.add(kUText).p(0, 0).p(0, 0, 1).p(1, 0, 0).d(1).d(1).d(0).u(u"\u4E2D\u6587");
       },
       [](const Rec& r) {
         ASSERT_EQ(r.texts.size(), 2u);
         EXPECT_EQ(r.texts[0].text, u"AB");
         EXPECT_TRUE(near(r.texts[0].origin, {5, 5, 0}));
         EXPECT_TRUE(r.texts[0].xAxis.isEqualTo({0, 1, 0}, 1e-12));   // height 2 x width 0.5 along y
         EXPECT_TRUE(r.texts[0].yAxis.isEqualTo({-2, 0, 0}, 1e-12));  // up is left of the baseline
         EXPECT_FALSE(r.texts[0].hasFont);
         EXPECT_EQ(r.texts[1].text, u"\u4E2D\u6587");
       }},
      {"second text forms with their fonts",
       [](Meta& m) {
         m.add(kText2).p(0, 0).p(0, 0, 1).p(1, 0, 0).s("A%%dBC").l(5).l(0).d(3).d(1).d(0).d(1)
             .l(1).l(0).l(0).l(1).l(0).s("romans.shx").s("gbcbig.shx");
         m.add(kUText2).p(0, 0).p(0, 0, 1).p(1, 0, 0).u(u"M0921").l(-1).l(0).d(2).d(1).d(0).d(1)
             .l(0).l(1).l(0).l(0).l(1).l(1).l(0).l(134).l(2).u(u"\u5B8B\u4F53").u(u"").u(u"");
       },
       [](const Rec& r) {
         ASSERT_EQ(r.texts.size(), 2u);
         EXPECT_EQ(r.texts[0].text, u"A%%dB");  // cut to its length
         EXPECT_TRUE(r.texts[0].backwards);
         EXPECT_TRUE(r.texts[0].underline);
         EXPECT_EQ(r.texts[0].font.fileName, u"romans.shx");
         EXPECT_EQ(r.texts[0].font.bigFontName, u"gbcbig.shx");
         EXPECT_NEAR(r.texts[0].yAxis.length(), 3, 1e-12);
         EXPECT_EQ(r.texts[1].text, u"M0921");
         EXPECT_TRUE(r.texts[1].upsideDown && r.texts[1].overline && r.texts[1].font.bold);
         EXPECT_EQ(r.texts[1].font.typeface, u"\u5B8B\u4F53");
       }},
      {"construction line and ray",
       [](Meta& m) {
         m.add(kXline).p(1, 1).p(2, 1);
         m.add(kRay).p(0, 0).p(0, -5);
       },
       [](const Rec& r) {
         ASSERT_EQ(r.xlines.size(), 2u);
         EXPECT_FALSE(std::get<2>(r.xlines[0]));
         // The ray's direction (0,-5,0) arrives scaled to unit length.
         EXPECT_TRUE(std::get<1>(r.xlines[1]).isEqualTo({0, -1, 0}, 1e-12));
         EXPECT_TRUE(std::get<2>(r.xlines[1]));
       }},
  };
  // Each case gets its own metafile and recorder, so no traits or transforms carry over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Meta m;
    c.build(m);
    Rec r;
    OdGiProxyDecodeResult res = decode(m, r);
    EXPECT_FALSE(res.truncated);
    EXPECT_EQ(res.unknown, 0u);
    // Every command added must be counted as read.
    EXPECT_EQ(res.commands, m.cmds.size());
    c.check(r);
  }
}

TEST(ProxyGraphics, AttributesSetWhatFollows) {
  Meta m;
  // Each line records the traits set so far, so traitsAtLine shows each group's effect.
  auto line = [&] { m.add(kPolyline).l(2).p(0, 0).p(1, 0); };
  line();
  // Per the checks: colour 256 means by layer, layer index 3, linetype 0x7FFF by layer, lineweight
  // 50.
  m.add(kColor).l(256), m.add(kLayer).l(3), m.add(kLinetype).l(0x7FFF), m.add(kLineweight).l(50);
  line();
  // Colour 0 means by block, as does linetype 0xFFFFFFFE; the layer is not touched and stays 3.
  m.add(kColor).l(0), m.add(kLinetype).l(0xFFFFFFFE), m.add(kLtScale).d(2.5), m.add(kThickness).d(4);
  line();
  m.add(kColor).l(5), m.add(kLinetype).l(2), m.add(kMarker).l(77), m.add(kPlotStyle).l(3).l(7);
  line();
  // The checks take the low 24 bits of this true colour as RGB 0x112233.
  m.add(kTrueColor).l(0xC2112233), m.add(kLinetype).l(0xFFFFFFFF), m.add(kLineweight).l(-2);
  line();
  m.add(kTrueColor).l(0xC1000000);
  line();
  Rec r;
  decode(m, r);
  // One snapshot per line, six in all.
  ASSERT_EQ(r.traitsAtLine.size(), 6u);
  const auto& t = r.traitsAtLine;
  EXPECT_EQ(t[0].colorKind, OdGiProxyTraits::kEntity);
  EXPECT_EQ(t[0].layer, -1);
  EXPECT_EQ(t[0].linetypeKind, OdGiProxyTraits::kLtEntity);
  EXPECT_EQ(t[0].lineweight, -4);
  EXPECT_EQ(t[1].colorKind, OdGiProxyTraits::kByLayer);
  EXPECT_EQ(t[1].layer, 3);
  EXPECT_EQ(t[1].linetypeKind, OdGiProxyTraits::kLtByLayer);
  EXPECT_EQ(t[1].lineweight, 50);
  EXPECT_EQ(t[2].colorKind, OdGiProxyTraits::kByBlock);
  EXPECT_EQ(t[2].linetypeKind, OdGiProxyTraits::kLtByBlock);
  EXPECT_EQ(t[2].linetypeScale, 2.5);
  EXPECT_EQ(t[2].thickness, 4);
  EXPECT_EQ(t[3].colorKind, OdGiProxyTraits::kAci);
  EXPECT_EQ(t[3].color, 5u);
  EXPECT_EQ(t[3].linetypeKind, OdGiProxyTraits::kLtIndex);
  EXPECT_EQ(t[3].linetype, 2);
  EXPECT_EQ(t[3].plotStyleType, 3);
  EXPECT_EQ(t[3].plotStyleIndex, 7);
  EXPECT_EQ(t[4].colorKind, OdGiProxyTraits::kRgb);
  EXPECT_EQ(t[4].color, 0x112233u);
  EXPECT_EQ(t[4].linetypeKind, OdGiProxyTraits::kLtByLayer);
  EXPECT_EQ(t[4].lineweight, -2);
  EXPECT_EQ(t[4].layer, 3);  // kept until changed
  EXPECT_EQ(t[5].colorKind, OdGiProxyTraits::kByBlock);
}

TEST(ProxyGraphics, TransformsAndClipBoundariesNest) {
  Meta m;
  // Scaling by 2 then moving 10 along x: (1,1) becomes (2,2), then (12,2).
  m.add(kPushXform).m(OdGeMatrix3d::translation({10, 0, 0}) * OdGeMatrix3d::scaling(2));
  m.add(kPolyline).l(2).p(1, 1).p(2, 1);                                     // -> (12,2) (14,2)
  // The rotation is applied before the outer push: the centre (1,0) turns to (0,1), scales to
  // (0,2) and moves to (10,2); radius 1 becomes 2.
  m.add(kPushXform).m(OdGeMatrix3d::rotation(OdPI / 2, {0, 0, 1}));
  m.add(kCircle).p(1, 0).d(1).p(0, 0, 1);                                    // centre -> (10,2)
  m.add(kText).p(1, 0).p(0, 0, 1).p(1, 0, 0).d(1).d(1).d(0).s("X");          // baseline up the y axis
  m.add(kPopXform);
  m.add(kPopXform);
  m.add(kPolyline).l(2).p(1, 1).p(2, 1);                                     // as it is
  // A rectangle given by two corners: lines crossing it keep their inside parts.
  Cmd& c = m.add(kPushClip).p(0, 0, 1).p(0, 0, 0).l(2).d(0).d(0).d(10).d(10);
  c.m(OdGeMatrix3d()).m(OdGeMatrix3d()).l(0).l(0).d(0).d(0).l(0);
  // Crosses the rectangle from (0,0) to (10,10) and keeps only (0,5) to (10,5).
  m.add(kPolyline).l(2).p(-5, 5).p(15, 5);
  // Clipped to (0,2), (5,2), (5,10): the part outside at either end is cut.
  m.add(kPolyline).l(3).p(-5, 2).p(5, 2).p(5, 20);
  m.add(kText).p(20, 20).p(0, 0, 1).p(1, 0, 0).d(1).d(1).d(0).s("outside");
  m.add(kFill).l(1);
  // The filled square from -5 to 5 keeps only its quarter from 0 to 5.
  m.add(kPolygon).l(4).p(-5, -5).p(5, -5).p(5, 5).p(-5, 5);
  m.add(kPopClip);
  m.add(kPopClip);  // one too many: ignored
  m.add(kPolyline).l(2).p(-5, 5).p(15, 5);
  Rec r;
  OdGiProxyDecodeResult res = decode(m, r);
  EXPECT_FALSE(res.truncated);
  // In order: the transformed line, the untransformed one, two clipped lines, and the line after
  // the clip is popped.
  ASSERT_EQ(r.lines.size(), 5u);
  EXPECT_TRUE(near(r.lines[0][0], {12, 2, 0}) && near(r.lines[0][1], {14, 2, 0}));
  ASSERT_EQ(r.arcs.size(), 1u);
  EXPECT_TRUE(near(r.arcs[0].c, {10, 2, 0}, 1e-12));
  EXPECT_NEAR(r.arcs[0].major.length(), 2, 1e-12);
  ASSERT_EQ(r.texts.size(), 1u);  // the one outside the clip is dropped
  // The text direction (1,0,0) turns to (0,1,0) and is scaled by 2.
  EXPECT_TRUE(r.texts[0].xAxis.isEqualTo({0, 2, 0}, 1e-12));
  EXPECT_TRUE(near(r.lines[1][0], {1, 1, 0}));
  EXPECT_TRUE(near(r.lines[2][0], {0, 5, 0}) && near(r.lines[2][1], {10, 5, 0}));
  ASSERT_EQ(r.lines[3].size(), 3u);
  EXPECT_TRUE(near(r.lines[3][0], {0, 2, 0}) && near(r.lines[3][2], {5, 10, 0}));
  ASSERT_EQ(r.fills.size(), 1u);
  for (auto& p : r.fills[0][0]) EXPECT_TRUE(p.x >= -1e-9 && p.y >= -1e-9 && p.x <= 5 + 1e-9 && p.y <= 5 + 1e-9);
  EXPECT_TRUE(near(r.lines[4][0], {-5, 5, 0}));  // after the pop: whole again
}

TEST(ProxyGraphics, BadInputEndsOnlyWhatIsBad) {
  // Puts a known-good polyline on each side of the middle, so the line count shows whether
  // decoding went on past it.
  auto withLine = [](std::function<void(Meta&)> middle) {
    Meta m;
    m.add(kPolyline).l(2).p(0, 0).p(1, 0);
    middle(m);
    m.add(kPolyline).l(2).p(0, 1).p(1, 1);
    return m;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // Polylines expected after decoding; 2 means reading continued past the middle.
    std::size_t lines;
    bool truncated;
  };
  auto bytesOf = [](const Meta& m) { return m.bytes(); };
  std::vector<Case> cases;
  // Zero bytes, not even a header, decode to nothing and are not marked truncated.
  cases.push_back({"empty", {}, 0, false});
  cases.push_back({"unknown command skipped by its size",
                   bytesOf(withLine([](Meta& m) { m.add(99).l(1).l(2).l(3); })), 2, false});
  cases.push_back({"non-finite point skips that polyline only",
                   bytesOf(withLine([](Meta& m) { m.add(kPolyline).l(2).p(0, NAN).p(1, 0); })), 2, false});
  // Claims 2^30 points with one given, so reading stops there and the trailing line is lost.
  cases.push_back({"count past the data", bytesOf(withLine([](Meta& m) { m.add(kPolyline).l(0x40000000).p(0, 0); })), 1, true});
  cases.push_back({"string without its end", bytesOf(withLine([](Meta& m) {
                     Cmd& c = m.add(kText).p(0, 0).p(0, 0, 1).p(1, 0, 0).d(1).d(1).d(0);
                     // Four bytes end the command with no terminator.
                     c.b.insert(c.b.end(), {'a', 'b', 'c', 'd'});
                   })), 1, true});
  cases.push_back({"embedded polyline of garbage bits", bytesOf(withLine([](Meta& m) {
                     m.add(kLwPolyline).l(4).l(-1);
                   })), 1, true});
  {
    Meta m = withLine([](Meta&) {});
    auto b = m.bytes();
    std::uint32_t bad = 4;  // the second command's size below its own header
    // Header 8, first command's size and type 8, its count 4 and two points 48: the offset of the
    // second command's size field.
    std::memcpy(b.data() + 8 + 8 + 4 + 48, &bad, 4);
    cases.push_back({"size below the header", b, 1, true});
    bad = 1000;
    std::memcpy(b.data() + 8 + 8 + 4 + 48, &bad, 4);
    cases.push_back({"size past the end", b, 1, true});
    // Fresh bytes, since b was altered above.
    b = m.bytes();
    // Cutting 5 bytes breaks the last command; the count of 9 also claims seven commands that
    // never exist.
    b.resize(b.size() - 5);
    std::uint32_t n = 9;
    std::memcpy(b.data() + 4, &n, 4);
    cases.push_back({"more commands counted than there are", b, 1, true});
  }
  {
    Meta m;
    // Two hundred pushes with no pop; the checks show the nesting limit ends decoding before the
    // polyline.
    for (int i = 0; i < 200; ++i) m.add(kPushXform).m(OdGeMatrix3d());
    m.add(kPolyline).l(2).p(0, 0).p(1, 0);
    cases.push_back({"transforms nested without end", m.bytes(), 0, true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rec r;
    OdGiProxyDecodeResult res = odgiDecodeProxyGraphics(c.bytes, r);
    EXPECT_EQ(r.lines.size(), c.lines);
    EXPECT_EQ(res.truncated, c.truncated);
  }
}

// A drawing with layers to name by index and proxy entities to draw.
struct ProxyDb {
  OdDbDatabasePtr db = OdDbDatabase::create();
  OdDbObjectId addLayer(const char* name, int aci) {
    auto l = OdDbLayerTableRecord::createObject();
    l->changeName(OdString(name));
    l->changeColor(OdCmColor::fromIndex(aci));
    return db->queryLayerTableId().openAs<OdDbLayerTable>(OdDb::kForWrite)->add(l);
  }
  // Position of the layer among the table's record ids, the index a layer command uses; an absent
  // id yields the count of records.
  int indexOf(const OdDbObjectId& layer) const {
    const auto& ids = db->queryLayerTableId().openAs<OdDbLayerTable>()->queryRecordIds();
    return int(std::find(ids.begin(), ids.end(), layer) - ids.begin());
  }
  template <class T = OdDbProxyEntity>
  OdDbObjectId addProxy(const OdDbObjectId& owner, const Meta& m, const OdDbObjectId& layer, int aci = 256) {
    auto e = T::createObject();
    e->changeLayerId(layer);
    if (aci != 256) e->changeColor(OdCmColor::fromIndex(aci));
    e->changeProxyGraphics(m.bytes());
    return owner.openAs<OdDbBlockTableRecord>(OdDb::kForWrite)->appendOdDbEntity(e);
  }
  // Vectorizes every entity in the block into one display list.
  OdGiDisplayListPtr draw(const OdDbObjectId& block) {
    OdGiVectorizer v(db.get(), nullptr);
    return v.vectorizeBlock(block);
  }
};

// The colour of the primitive starting at x (lines from (x,0) to (x+1,0)).
const OdGiPrim* primAt(const OdGiDisplayList& dl, double x) {
  // First polyline whose first point is (x, 0); null if none.
  for (const OdGiPrim& p : dl.prims)
    if (p.kind == OdGiPrimKind::kPolyline && p.npts && std::fabs(dl.points[p.pts].x - x) < 1e-9 &&
        std::fabs(dl.points[p.pts].y) < 1e-6)
      return &p;
  return nullptr;
}

TEST(ProxyGraphics, SubEntityTraitsResolveAgainstTheEntityItsLayerAndItsBlock) {
  ProxyDb d;
  // WALL is colour 1 and WINDOW colour 5, so each resolved colour shows which rule applied.
  OdDbObjectId wall = d.addLayer("WALL", 1), window = d.addLayer("WINDOW", 5);
  Meta m;
  auto line = [&](double x) { m.add(kPolyline).l(2).p(x, 0).p(x + 1, 0); };
  line(0);                                                // the entity's own colour
  // Switches the sub-entity layer to WINDOW by its table index, with colour by layer.
  m.add(kLayer).l(d.indexOf(window)), m.add(kColor).l(256);
  line(10);                                               // by the named layer
  m.add(kColor).l(0);
  // In model space the entity's own colour is by layer on WALL, so by block resolves to 1.
  line(20);                                               // by block: the entity here
  m.add(kColor).l(3);
  line(30);
  m.add(kTrueColor).l(0xC2102030);
  line(40);
  // An entity by block inside a block: the reference's colour reaches "by block" graphics.
  OdDbObjectId blk = [&] {
    auto b = OdDbBlockTableRecord::createObject();
    b->changeName(OdString("TCH"));
    return d.db->queryBlockTableId().openAs<OdDbBlockTable>(OdDb::kForWrite)->add(b);
  }();
  // The same metafile three times: model space with its own colour, paper space with colour 2, and
  // inside block TCH by block.
  d.addProxy(d.db->queryModelSpaceId(), m, wall, 256);
  d.addProxy<OdDbUnknownEntity>(d.db->queryPaperSpaceId(), m, wall, 2);
  d.addProxy(blk, m, wall, 0);
  auto ref = OdDbBlockReference::createObject();
  ref->changeBlockTableRecord(blk);
  ref->changePosition({0, 100, 0});
  // Colour 6 on the reference reaches graphics inside the block that resolve by block.
  ref->changeColor(OdCmColor::fromIndex(6));
  d.db->queryModelSpaceId().openAs<OdDbBlockTableRecord>(OdDb::kForWrite)->appendOdDbEntity(ref);

  OdGiDisplayListPtr model = d.draw(d.db->queryModelSpaceId());
  struct Want { double x; OdGiColor color; OdDbObjectId layer; };
  // Lines from 10 onward sit on WINDOW, set by the layer command; the first keeps the entity's
  // layer.
  const Want top[] = {{0, OdGiColor::aci(1), wall}, {10, OdGiColor::aci(5), window}, {20, OdGiColor::aci(1), window},
                      {30, OdGiColor::aci(3), window}, {40, OdGiColor::rgb(0x102030), window}};
  for (const Want& w : top) {
    SCOPED_TRACE(w.x);
    const OdGiPrim* p = primAt(*model, w.x);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->color, w.color);
    EXPECT_EQ(model->layerKeys[p->layer], odgiKeyOf(w.layer == wall ? wall : window));
    EXPECT_EQ(model->layerKeys[p->layer2], odgiKeyOf(wall));  // freezing the entity's layer hides it all
  }
  // Inside the block (moved up 100): by block follows the reference.
  int inBlock = 0;
  // Polylines starting at y 100 come from the block reference, five in all.
  for (const OdGiPrim& p : model->prims)
    if (p.kind == OdGiPrimKind::kPolyline && std::fabs(model->points[p.pts].y - 100) < 1e-9) {
      ++inBlock;
      double x = model->points[p.pts].x;
      // Both the entity's own colour (by block) and by block graphics resolve to the reference's
      // 6.
      if (x == 0 || x == 20) EXPECT_EQ(p.color, OdGiColor::aci(6)) << x;
    }
  EXPECT_EQ(inBlock, 5);
  OdGiDisplayListPtr paper = d.draw(d.db->queryPaperSpaceId());
  ASSERT_TRUE(primAt(*paper, 20));
  // In paper space by block resolves to the entity's own colour 2; by layer still follows WINDOW.
  EXPECT_EQ(primAt(*paper, 20)->color, OdGiColor::aci(2));
  EXPECT_EQ(primAt(*paper, 10)->color, OdGiColor::aci(5));
}

TEST(ProxyGraphics, BadGraphicsEndThatEntityAndNotTheDrawing) {
  ProxyDb d;
  Meta bad;
  bad.add(kPolyline).l(2).p(0, 0).p(1, 0);
  // Claims 1000 points with one given; decoding of this entity stops, but its first line was
  // already recorded.
  bad.add(kPolyline).l(1000).p(0, 0);
  Meta good;
  good.add(kPolyline).l(2).p(5, 0).p(6, 0);
  d.addProxy(d.db->queryModelSpaceId(), bad, d.db->queryLayerZeroId());
  d.addProxy(d.db->queryModelSpaceId(), good, d.db->queryLayerZeroId());
  OdGiDisplayListPtr dl = d.draw(d.db->queryModelSpaceId());
  EXPECT_TRUE(primAt(*dl, 0));
  // The next entity is still drawn.
  EXPECT_TRUE(primAt(*dl, 5));
}

}  // namespace
