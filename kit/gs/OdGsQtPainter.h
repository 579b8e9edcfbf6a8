#pragma once
// Paints display lists of one view for OdGsQtDevice: straight onto the device's image
// where it can (thin opaque lines, dots), through QPainter for the rest. Used by
// OdGsQtDevice.cpp only. In pieces: the walk through the list (OdGsQtPainter.cpp), lines,
// arcs and areas (OdGsQtPainterPrims.cpp), text (OdGsQtPainterText.cpp), images
// (OdGsQtPainterImage.cpp).
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <cmath>

#include "LayerVisibility.h"
#include "OdGsQtDevice.h"

namespace odgs_qt {

constexpr double kMargin = 64.0;  // pixels beyond the clip rectangle still passed to Qt

// Lengths on the screen: pixel coordinates never come near overflow, so the plain root
// (std::hypot guards against that at several times the cost).
inline double len2(double x, double y) { return std::sqrt(x * x + y * y); }
// Floor of a pixel coordinate (well inside the int range here), without the library call.
inline int floorPx(double v) {
  int i = int(v);
  return i - (v < i);
}

// Sine and cosine together: a polynomial after reduction by quarter turns, within 1e-12
// for the angles of arcs (the library beyond 1e5), at a fraction of the library's cost.
inline void sinCos(double x, double& s, double& c) {
  if (!(std::fabs(x) < 1e5)) {
    s = std::sin(x);
    c = std::cos(x);
    return;
  }
  constexpr double kTwoOverPi = 0.63661977236758134308;
  constexpr double kHalfPiHi = 1.5707963267341256;  // exact in 33 bits: k * hi is exact
  constexpr double kHalfPiLo = 6.077100506506192e-11;
  const double k = std::floor(x * kTwoOverPi + 0.5);
  const double r = (x - k * kHalfPiHi) - k * kHalfPiLo;
  const double r2 = r * r;
  const double sn =
      r * (1 + r2 * (-1.0 / 6 + r2 * (1.0 / 120 + r2 * (-1.0 / 5040 + r2 * (1.0 / 362880 + r2 * (-1.0 / 39916800 +
                                                                                              r2 / 6227020800.0))))));
  const double cs =
      1 + r2 * (-0.5 + r2 * (1.0 / 24 + r2 * (-1.0 / 720 + r2 * (1.0 / 40320 + r2 * (-1.0 / 3628800 +
                                                                                    r2 * (1.0 / 479001600 -
                                                                                          r2 / 87178291200.0))))));
  switch (static_cast<long long>(k) & 3) {
    case 0: s = sn; c = cs; break;
    case 1: s = cs; c = -sn; break;
    case 2: s = -sn; c = -cs; break;
    default: s = -cs; c = sn; break;
  }
}

// QRectF::contains for the painters' rectangles, inline (a dot for every tiny primitive
// asks it): edges count as inside, a rectangle of no width or height holds nothing, and a
// point not a number is not turned away.
inline bool inside(const QRectF& r, const QPointF& p) {
  double l = r.x(), rr = r.x(), t = r.y(), b = r.y();
  if (r.width() < 0) l += r.width(); else rr += r.width();
  if (r.height() < 0) t += r.height(); else b += r.height();
  if (l == rr || t == b) return false;
  return !(p.x() < l || p.x() > rr || p.y() < t || p.y() > b);
}

struct Px {
  double x, y;
  bool ok;
};

// Liang-Barsky clipping of a segment to a rectangle; false when nothing remains.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, const QRectF& r);

// Sutherland-Hodgman clipping of a polygon to a rectangle.
QPolygonF clipPolygon(const QPolygonF& in, const QRectF& r);

// The first of a list's groups (in primitive order, n primitives) from g on that ends after
// primitive i: the number of groups when none does. Groups before g end by i.
std::size_t groupAfter(const std::vector<OdGiPrimGroup>& groups, std::size_t n, std::size_t g, std::size_t i);

}  // namespace odgs_qt
using namespace odgs_qt;

// Direct access to the device's own image for thin opaque lines and dots: far
// cheaper than a QPainter call for each of a million tiny primitives.
struct OdGsRaster {
  std::uint32_t* bits = nullptr;
  int stride = 0;          // pixels per row
  int ox = 0, oy = 0;      // window pixel of image pixel (0, 0)
  QRect clip;              // in image pixels
  int width = 0, height = 0;  // of the image
};

// Paints the display lists of one view.
class OdGsQtPainter {
 public:
  // stats: where the counts go (the device's own when null); slot: the device's glyph cache
  // of this painter (painters drawing at the same time each have their own).
  OdGsQtPainter(OdGsQtDevice& dev, QPainter& p, const OdGsView& view, const OdGsRaster* raster = nullptr,
                OdGsQtDevice::Stats* stats = nullptr, int slot = 0);
  void drawList(const OdGiDisplayList& dl, OdGsModel* model);

  // Whether at least the given number of primitives of the list lie in chunks that are in
  // sight and larger than a pixel: what a redraw will work through, found from the chunks'
  // boxes alone (counted only as far as the number).
  bool primsInSight(const OdGiDisplayList& dl, std::size_t atLeast) const;

  // Whether a redraw of the list would pass over parts of it out of sight (then its spatial
  // index is worth making).
  bool showsPartOf(const OdGiDisplayList& dl) const;

  // Rows [top, bottom) of the image cut into bands that each hold about the same share of
  // the list's primitives in sight (equal rows when the list has no index).
  std::vector<int> bandEdges(const OdGiDisplayList& dl, int top, int bottom, int bands) const;

  // The same with the hidden layers decided before (painters of bands on other threads
  // share them: deciding asks the host).
  void drawList(const OdGiDisplayList& dl, const std::vector<std::uint8_t>& hide1, const std::vector<std::uint8_t>& hide2);

 private:
  void drawWithHidden(const OdGiDisplayList& dl);
  // Marks the first primitive of every unit of the list's index that may be in sight;
  // false when the list has no index worth asking (then everything is tested).
  bool markInSight(const OdGiDisplayList& dl);
  bool inSight(std::size_t start) const;
  // The first group from g that ends after primitive i (the number of groups when none does).
  std::size_t groupFrom(std::size_t g, std::size_t i) const;
  // Marks the chunks that must be entered for their test wherever they lie (smaller than a
  // pixel, empty): the walk steps over the others to the next unit in sight.
  void markChunksToTest(const OdGiDisplayList& dl);
  // The first chunk from the given one that is to be tested (the number of chunks when none is).
  std::size_t nextChunkToTest(std::size_t from) const;
  // Memory soon needed, asked for ahead: the units a band draws lie far apart in a list in no
  // spatial order. The primitive of the unit in sight after the next one, and what the next
  // one's first primitive points at.
  void prefetchAhead(std::size_t from) const;
  std::size_t nextInSight(std::size_t from) const;
  bool visible(const OdGiPrim& pr) const;
  QRgb colorOf(const OdGiPrim& pr) const;
  int widthOf(const OdGiPrim& pr) const;
  Px px(const OdGePoint3d& p) const;
  QPointF vecPx(const OdGeVector3d& v) const;
  bool outside(const QRectF& box) const;
  bool screenBox(const OdGeExtents3d& e, QRectF& box) const;

  // Bresenham on the image; the segment is already inside the clip rectangle.
  inline void rasterLine(double fx0, double fy0, double fx1, double fy1, QRgb c, bool checked = false);

  // A blend of colour c over the image pixel (x, y) with coverage a (0..256).
  inline void blend(int x, int y, std::uint32_t c, int a);

  // An anti-aliased one-pixel line on the image (coverage split between the two pixels
  // nearest the line across its run, pixel centres at half coordinates).
  inline void smoothLine(double fx0, double fy0, double fx1, double fy1, QRgb c);

  // Along the major axis a (one step per column or row), the minor axis b in 16.16 fixed point.
  template <bool Steep>
  inline void smoothRun(double a0, double b0, double a1, double b1, std::uint32_t v);

  // Batches: thin lines and dots of one colour go to Qt in one call.
  void setPen(QRgb c, int w);
  void addLine(double x0, double y0, double x1, double y1);
  void addDot(const QPointF& p, QRgb c);
  // A primitive's screen box: false when it is out of sight or under a pixel (then drawn
  // as a dot); else it is counted as drawn and c is its colour.
  inline bool boxToDraw(double x0, double y0, double x1, double y1, const OdGiPrim& pr, QRgb& c);
  void flushLines();
  void flushDots();
  void flush();

  // A screen polyline with the primitive's linetype.
  void strokePolyline(const std::vector<QPointF>& pts, bool closed, const OdGiPrim& pr);
  void drawPrim(const OdGiPrim& pr);

  // A ray or construction line: as far as the view reaches, at any zoom.
  void drawEndless(const OdGiPrim& pr);
  void emitPolyline(const OdGiPrim& pr, bool closed);
  void drawArc(const OdGiPrim& pr);
  void drawPolygon(const OdGiPrim& pr);

  // A path's outline one pixel wide: on the image itself where lines go there (the same
  // pixels drawn whole or in bands), else through Qt.
  void strokeThin(const QPainterPath& path, const QTransform& tr, QRgb col);
  void drawText(const OdGiPrim& pr);

  // Glyphs of a run in window pixels: O the baseline start, X and Y one text unit along and up.
  void drawGlyphs(OdGiFont* font, const std::u32string& chars, QPointF O, QPointF X, QPointF Y, QRgb col, int width);

  // Text and shapes of a linetype at the start of dash k, on a segment going along dir.
  void drawLinetypeElements(const OdGiLinetype& lt, std::size_t k, QPointF at, QPointF dir);
  void drawImage(const OdGiPrim& pr);
  bool drawPdfPage(const OdGiImage& im, const QTransform& tr, const QTransform& outer);
  OdGsQtDevice& m_dev;
  QPainter& m_p;
  const OdGsView& m_view;
  OdGsQtDevice::Stats& m_stats;
  int m_slot = 0;
  const OdGiDisplayList* m_dl = nullptr;
  OdGeMatrix3d m_m;
  bool m_persp = false;
  QRectF m_viewRect, m_cull, m_viewCull, m_clip;
  const ODCOLORREF* m_palette;
  double m_lwScale = 0, m_pxPerUnit = 1;
  std::vector<std::uint8_t> m_hide1, m_hide2;
  std::vector<QPointF> m_tmp;
  std::vector<QLineF> m_lines;
  std::vector<QPointF> m_dots;
  QRgb m_penColor = 0;
  int m_penWidth = -1;
  QRgb m_dotColor = 0;
  OdGsRaster m_raster;
  QRectF m_rasterClip;
  bool m_useRaster = false;
  bool m_smooth = false;
  bool m_useIndex = true;
  std::vector<std::uint64_t> m_inSight;  // a bit per primitive: a unit in sight starts there
  std::vector<std::uint64_t> m_chunksToTest;  // a bit per chunk (markChunksToTest)
  std::vector<std::uint32_t> m_stack;
};
