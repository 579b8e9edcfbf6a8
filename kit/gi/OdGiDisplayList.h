#pragma once
// The graphics cache's store: what the vectorizer made of one block (model
// space, a paper space), as compact primitives in world coordinates. Colours
// stay palette indices until paint, so a background change needs no regeneration;
// layers are kept per primitive so that per-viewport freezing and layer switches
// need none either.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OdGe.h"
#include "OdGiFont.h"
#include "OdGiSpatialIndex.h"

// ACI index (0..255; 0 stands for the palette's background entry) or a true colour.
struct OdGiColor {
  std::uint32_t v = 7;
  static constexpr std::uint32_t kRgbFlag = 0x80000000u;
  static OdGiColor aci(int i) { return OdGiColor{std::uint32_t(i & 0xFF)}; }
  static OdGiColor rgb(std::uint32_t rrggbb) { return OdGiColor{kRgbFlag | (rrggbb & 0xFFFFFFu)}; }
  bool isRgb() const { return (v & kRgbFlag) != 0; }
  int index() const { return int(v & 0xFF); }
  std::uint32_t rgbValue() const { return v & 0xFFFFFFu; }
  bool operator==(const OdGiColor&) const = default;
};

enum class OdGiPrimKind : std::uint8_t {
  kPolyline,  // points; flag kClosed
  kPolygon,   // filled; ints[aux] = loop count, then each loop's point count
  kArc,       // doubles[aux..aux+10]: centre, major axis, minor axis, start and end parameter
  kPoint,     // one point
  kText,      // texts[aux]
  kImage,     // images[aux]
};

enum OdGiPrimFlags : std::uint8_t {
  kPrimClosed = 1,
  kPrimOddEven = 2,     // polygon fill rule
  kPrimBackground = 4,  // filled with the background colour (wipeout)
  kPrimNoExtents = 8,   // endless lines (rays, construction lines) do not count for extents
  kPrimGradient = 16,   // polygon: after its loop counts, ints hold a second colour (0xRRGGBB) and the
                        // index into doubles of the gradient direction (world vector)
  kPrimRay = 32,        // polyline of two points, base and base + direction: endless past the second
  kPrimXline = 64,      // the same, endless both ways
};
constexpr std::uint8_t kPrimEndless = kPrimRay | kPrimXline;

struct OdGiPrim {
  OdGiPrimKind kind;
  std::uint8_t flags = 0;
  std::int16_t lineweight = 0;  // hundredths of a millimetre
  OdGiColor color;
  std::uint32_t pts = 0, npts = 0, aux = 0;
  std::uint16_t layer = 0;     // layer of the primitive (for blocks: the layer it is drawn on)
  std::uint16_t layer2 = 0;    // layer of the outermost block reference (frozen there hides it too)
  std::uint16_t linetype = 0;  // 0: continuous
  std::uint16_t transparency = 0;  // 0 opaque .. 255 fully transparent
};

// A dash pattern in world units; negative lengths are gaps, 0 a dot.
// Text or a shape drawn at the start of one dash of a linetype (world units).
struct OdGiLinetypeElement {
  std::uint32_t dash = 0;
  std::u32string text;     // a shape is the character of its number in its shape file
  std::uint16_t font = 0;  // index into the display list's fonts
  double height = 1, rotation = 0, offsetX = 0, offsetY = 0;
  bool absoluteRotation = false;
  bool operator==(const OdGiLinetypeElement&) const = default;
};

struct OdGiLinetype {
  std::vector<double> dashes;
  double patternLength = 0.0;
  std::vector<OdGiLinetypeElement> elements;
};

struct OdGiTextRun {
  OdGePoint3d origin;       // left end of the baseline of the run
  OdGeVector3d xAxis;       // one text-height unit along the baseline (width factor applied)
  OdGeVector3d yAxis;       // one text-height unit upward (oblique applied)
  std::uint16_t font = 0;   // index into fonts
  std::uint8_t decorations = 0;  // 1 underline, 2 overline, 4 strike-through
  std::u32string chars;
  float width = 0;               // run length, text-height units (characters advance by their glyphs)
};

struct OdGiImage {
  std::u16string path;     // file of the image
  OdGePoint3d origin;      // lower-left corner of the lower-left pixel
  OdGeVector3d u, v;       // one pixel along a row and along a column (upward)
  double widthPx = 0, heightPx = 0;
  std::vector<OdGePoint2d> clip;  // in pixel coordinates, empty for none
  int pdfPage = -1;               // a page (from 0) of a PDF file instead of a raster image
  std::uint8_t fade = 0;          // percent towards white
  bool monochrome = false;
  bool adjustForBackground = false;  // greys turned light on a dark background
};

// A face of a surface (3D face, mesh, extrusion) for the hidden and shaded modes: a
// triangle or a quadrilateral of facePoints. Its visible edges are ordinary primitives;
// devices that draw no surfaces ignore faces. Faces of one group share vertex normals
// (smooth shading); group 0 is shaded flat.
struct OdGiFace {
  std::uint32_t pts = 0;
  std::uint8_t npts = 3;
  OdGiColor color;
  std::uint16_t layer = 0, layer2 = 0;
  std::uint32_t group = 0;
};

// The primitives of one entity that drew several (a block reference, multiline text) or
// its text, with their extents (rounded outward to float), so that devices cull them with
// one test.
struct OdGiPrimGroup {
  std::uint32_t first = 0, last = 0;  // primitive range [first, last)
  float box[6] = {0, 0, 0, 0, 0, 0};  // min x, y, z, max x, y, z; min > max: nothing counted
};

// How much a list holds of what grows with the drawing: a regeneration of the same block
// makes room for as much before it starts, instead of growing its arrays step by step.
struct OdGiListSizes {
  std::size_t prims = 0, points = 0, doubles = 0, ints = 0, texts = 0, groups = 0;
};

class OdGiDisplayList {
 public:
  static constexpr std::uint32_t kChunk = 64;
  // Coordinates at or beyond this are corrupt data, not geometry: what has them is not added,
  // so that extents stay usable.
  static constexpr double kMaxCoord = 1e15;
  static bool usable(double d) { return d < kMaxCoord && d > -kMaxCoord; }
  static bool usable(const OdGePoint3d& p) { return usable(p.x) && usable(p.y) && usable(p.z); }

  std::vector<OdGiPrim> prims;
  std::vector<OdGePoint3d> points;
  std::vector<double> doubles;
  std::vector<std::uint32_t> ints;
  std::vector<OdGiTextRun> texts;
  std::vector<OdGiImage> images;
  std::vector<OdGiFace> faces;
  std::vector<OdGePoint3d> facePoints;
  std::vector<OdGiLinetype> linetypes{OdGiLinetype{}};  // entry 0: continuous
  std::vector<OdGiFontPtr> fonts;
  // Layer keys of the database (opaque), by layer index of the primitives.
  std::vector<std::uint64_t> layerKeys;
  // Extents of each run of kChunk primitives, for culling.
  std::vector<OdGeExtents3d> chunkExtents;
  // Groups in primitive order, not overlapping.
  std::vector<OdGiPrimGroup> groups;
  // Why the vectorizer left the block before its end, if it did.
  enum class Stop : std::uint8_t { kNone, kBound, kCancelled };
  Stop stopped = Stop::kNone;
  // Where the groups and the primitives outside groups lie: made on the first redraw that
  // shows only part of the list (prepareIndex), on the thread that hands the list to the
  // painters, before they draw.
  mutable OdGiSpatialIndex index;
  void prepareIndex() const {
    if (m_indexTried) return;
    m_indexTried = true;
    index.build(*this);
  }

  // Adders: the primitive's traits come from the current traits below.
  struct Traits {
    OdGiColor color;
    std::int16_t lineweight = 0;
    std::uint16_t layer = 0, layer2 = 0, linetype = 0, transparency = 0;
  } traits;

  void addPolyline(const OdGePoint3d* p, std::size_t n, bool closed);
  void addPolygon(const OdGePoint3d* p, std::size_t n);
  // Several loops filled together (holes and islands by the odd-even rule).
  void addPolygonLoops(const std::vector<std::vector<OdGePoint3d>>& loops, bool oddEven = true);
  // The same with the loops one after another in p, sizes[k] points each.
  void addPolygonLoops(const OdGePoint3d* p, const std::uint32_t* sizes, std::size_t loops, bool oddEven);
  void addArc(const OdGePoint3d& centre, const OdGeVector3d& major, const OdGeVector3d& minor, double t0, double t1);
  void addPoint(const OdGePoint3d& p);
  // An endless line through base along dir (both ways, or one way for a ray); devices clip
  // it to what they show.
  void addEndless(const OdGePoint3d& base, const OdGeVector3d& dir, bool ray);
  void addText(OdGiTextRun run);
  void addImage(OdGiImage image);
  // Three or four corners; anything else or a non-finite corner is skipped.
  void addFace(const OdGePoint3d* p, std::size_t n, std::uint32_t group = 0);
  std::uint16_t addLinetype(const OdGiLinetype& lt);
  std::uint16_t addFont(const OdGiFontPtr& font);
  // Marks primitives [first, last) as one entity's; ranges that overlap an earlier group,
  // and single primitives other than text, are ignored. Extents come with finish().
  void addGroup(std::size_t first, std::size_t last);

  // Closes the chunk extents; call once after the last add.
  void finish();
  const OdGeExtents3d& extents() const { return m_extents; }
  // Extents of what is drawn when the layers marked in hideOwn (a primitive's own layer) and
  // hideOuter (the layer of its outermost block reference) are hidden; indices are layer indices.
  OdGeExtents3d extents(const std::vector<std::uint8_t>& hideOwn, const std::vector<std::uint8_t>& hideOuter) const;
  // Extents of one primitive (arcs by their sweep, text by its run box; endless lines reach
  // kEndlessReach along their direction, for culling only).
  OdGeExtents3d primExtents(const OdGiPrim& p) const;
  struct ArcCache;
  // The same, arcs with the help of what was worked out for arcs of the same axes and sweep.
  OdGeExtents3d primExtents(const OdGiPrim& p, ArcCache* cache) const;
  static constexpr double kEndlessReach = 1e100;
  // The two points of an endless primitive that reach the given distance from its base.
  void endlessPoints(const OdGiPrim& p, double reach, OdGePoint3d& a, OdGePoint3d& b) const;
  std::size_t memoryUsage() const;
  void clear();
  OdGiListSizes sizes() const {
    return {prims.size(), points.size(), doubles.size(), ints.size(), texts.size(), groups.size()};
  }
  // Room for at least these many (what is there already stays); room the system cannot
  // give is left to the arrays' growth.
  void reserve(const OdGiListSizes& s);
  // Takes over the arrays of a list no longer shown, emptied: their room, not what they
  // held, so that a regeneration writes into memory already in use. Arrays of this list
  // that hold something already keep their own.
  void takeRoom(OdGiDisplayList& old);

 private:
  void push(OdGiPrim p);
  OdGeExtents3d m_extents;
  // Extents by (own layer, outer layer) pair, for extents that leave hidden layers out.
  struct LayerPairExtents {
    std::uint16_t layer, layer2;
    OdGeExtents3d ext;
  };
  std::vector<LayerPairExtents> m_layerExtents;
  struct FinishPart {
    OdGeExtents3d extents;
    std::vector<LayerPairExtents> layers;
  };
  void finishPart(std::size_t firstChunk, std::size_t endChunk, FinishPart& out);
  std::size_t m_finished = 0;
  mutable bool m_indexTried = false;
};
using OdGiDisplayListPtr = std::shared_ptr<OdGiDisplayList>;
