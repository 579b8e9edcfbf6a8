#pragma once
// Runs shape byte code: pen moves, strokes, arcs, scale, a position stack and subshapes.
#include <cstdint>
#include <vector>

#include "OdShxFont.h"

// A 2D box that grows with the points it is given.
struct OdShxBox {
  OdGePoint2d min{1e50, 1e50};
  OdGePoint2d max{-1e50, -1e50};
  void add(const OdGePoint2d& p) {
    min.x = std::min(min.x, p.x);
    min.y = std::min(min.y, p.y);
    max.x = std::max(max.x, p.x);
    max.y = std::max(max.y, p.y);
  }
  void add(const OdShxBox& b) {
    if (b.min.x <= b.max.x) {
      add(b.min);
      add(b.max);
    }
  }
};

class OdShxShapeInterpreter {
 public:
  enum { kMissingShape = 26 };
  // Deeper subshape nesting is taken as a missing shape (a font that calls itself).
  static constexpr int kMaxDepth = 32;

  double scaleX = 1.0;
  double scaleY = 1.0;
  OdGePoint2d current;
  bool pen = true;
  std::vector<std::int64_t> returnStack;
  std::vector<OdGePoint2d> positionStack;
  const std::vector<std::uint8_t>* data = nullptr;
  bool extentsOn = true;
  bool outputOn = true;
  bool measureOnly = false;
  bool geometryDrawn = false;
  OdShxBox extents;
  OdFontTextStyle style;
  std::vector<OdGePoint3d> polyline;
  std::int64_t cursor = 0;
  unsigned kind = 0;
  OdShxGlyph* glyph = nullptr;
  bool hasGlyph = false;
  int depth = 0;  // subshape nesting, shared with companion runs
  long* budget = nullptr;  // bytes read by the whole top-level run

  OdShxShapeInterpreter() { polyline.reserve(10); }

  // Runs the shape of a code; 0, or 26 when it (or a nested subshape) is missing.
  // A definition that runs past the data raises OdError_InvalidIndex.
  int drawShape(const OdShxFont& font, std::uint16_t code, OdGePoint2d& endPoint, bool subshape);

 private:
  std::uint8_t readByte();
  std::int8_t readSByte() { return static_cast<std::int8_t>(readByte()); }
  bool counts() const { return pen || measureOnly; }
  void moveTo(const OdGePoint2d& p);
  void lineTo(const OdGePoint2d& p);
  void flushPolyline();
  void drawVectorByte(std::uint8_t b);
  void drawDisplacement();
  void drawOctantArc(unsigned startOffset, unsigned endOffset, unsigned radius, std::int8_t spec);
  void drawBulgeArc(double dx, double dy, std::int8_t bulge);
  void emitArc(const OdGePoint2d& centre, double a0, double a1, double r);
  void addArcExtents(const OdGePoint2d& centre, double a0, double a1, double r);
  int callSubshape(const OdShxFont& font);
  void skipShapeCommand();
};
