/*
 * Interprets the byte code of shape-font definitions. drawShape finds a code's entry, skips its
 * name and dispatches each command byte to the pen, scale, position-stack, vector, displacement,
 * arc and subshape handlers until it reaches a zero byte. Strokes collect in polyline and are
 * flushed to the glyph when a new stroke starts, an arc is drawn or the shape ends, while extents
 * grows with each point that counts. Subshapes recurse through callSubshape with the cursor saved
 * on returnStack. For big fonts, a missing subshape is tried again in the companion font by a
 * second interpreter that shares the glyph, depth and byte budget.
 */
#include "OdShxShapeInterpreter.h"

#include <cmath>

namespace {

// Unit steps of the 16 vector directions, counter-clockwise from east.
constexpr double kDirections[16][2] = {
    {1, 0},   {1, 0.5},   {1, 1},   {0.5, 1},   {0, 1},  {-0.5, 1}, {-1, 1}, {-1, 0.5},
    {-1, 0},  {-1, -0.5}, {-1, -1}, {-0.5, -1}, {0, -1}, {0.5, -1}, {1, -1}, {1, -0.5},
};

// Bytes one top-level character may read in all (subshapes and companions included):
// nested calls can otherwise multiply the work without bound.
constexpr long kMaxBytesPerRun = 100'000;

// The big-font flag wins, so a font marked both big and Unicode reads its subshape numbers as a
// big font.
bool isBig(unsigned kind) { return (kind & OdFontKind::kBigFont) != 0; }
bool isUnicode(unsigned kind) { return !isBig(kind) && (kind & OdFontKind::kUnicode) != 0; }

// The perpendicular bisector of a-b as x = c (vertical) or y = m x + c.
struct Bisector {
  bool vertical;
  double m, c;
};
// With a(0,0) and b(2,2) the midpoint is (1,1) and m = -1, which gives y = -x + 2. A horizontal
// a-b gives the vertical line x = mid.x.
Bisector bisector(const OdGePoint2d& a, const OdGePoint2d& b) {
  OdGePoint2d mid((a.x + b.x) / 2, (a.y + b.y) / 2);
  if (std::fabs(b.y - a.y) < 1e-13) return {true, 0, mid.x};
  double m = -(b.x - a.x) / (b.y - a.y);
  return {false, m, mid.y - m * mid.x};
}

// Parallel lines, including two vertical ones, have no intersection, and a non-finite result is
// refused, so callers fall back to a straight line.
bool intersect(const Bisector& p, const Bisector& q, OdGePoint2d& out) {
  if (p.vertical && q.vertical) return false;
  if (p.vertical) {
    out = {p.c, q.m * p.c + q.c};
  } else if (q.vertical) {
    out = {q.c, p.m * q.c + p.c};
  } else {
    if (p.m == q.m) return false;
    double x = (q.c - p.c) / (p.m - q.m);
    out = {x, p.m * x + p.c};
  }
  return std::isfinite(out.x) && std::isfinite(out.y);
}

}  // namespace

std::uint8_t OdShxShapeInterpreter::readByte() {
  if (cursor < 0 || data == nullptr || cursor >= static_cast<std::int64_t>(data->size()))
    throw OdError_InvalidIndex("shape definition runs outside the font data");
  // The counter is shared by a whole top-level run, companion runs included, and it is checked
  // before each byte is returned.
  if (budget && ++*budget > kMaxBytesPerRun) throw OdError_InvalidIndex("shape byte code runs too long");
  return (*data)[static_cast<std::size_t>(cursor++)];
}

void OdShxShapeInterpreter::moveTo(const OdGePoint2d& p) {
  // The point counts for the box only while the pen is down or measuring only, but the output
  // position moves either way.
  if (extentsOn && counts()) extents.add(p);
  if (outputOn) {
    // A move ends the current stroke, so each stroke starts at the point moved to.
    flushPolyline();
    polyline.emplace_back(p.x, p.y, 0.0);
    current = p;
  }
}

void OdShxShapeInterpreter::lineTo(const OdGePoint2d& p) {
  if (extentsOn && counts()) extents.add(p);
  if (outputOn && counts()) {
    polyline.emplace_back(p.x, p.y, 0.0);
    current = p;
  }
}

void OdShxShapeInterpreter::flushPolyline() {
  // A stroke with fewer than two points is a bare move and is dropped. geometryDrawn is still set
  // when there is no glyph to receive the stroke.
  if (polyline.size() >= 2) {
    geometryDrawn = true;
    if (hasGlyph && glyph) {
      glyph->counts.push_back(static_cast<int>(polyline.size()));
      glyph->points.insert(glyph->points.end(), polyline.begin(), polyline.end());
    }
  }
  polyline.clear();
}

void OdShxShapeInterpreter::drawVectorByte(std::uint8_t b) {
  // The high nibble is the length and the low nibble the direction, so 0x24 steps 2 units along
  // kDirections[4], which is (0,1), straight up.
  double len = b >> 4;
  const double* u = kDirections[b & 0x0F];
  moveTo(current);
  current = OdGePoint2d(current.x + len * scaleX * u[0], current.y + len * scaleY * u[1]);
  lineTo(current);
}

void OdShxShapeInterpreter::drawDisplacement() {
  double dx = readSByte();
  double dy = readSByte();
  moveTo(current);
  current = OdGePoint2d(current.x + dx * scaleX, current.y + dy * scaleY);
  lineTo(current);
}

void OdShxShapeInterpreter::drawOctantArc(unsigned startOffset, unsigned endOffset, unsigned radius,
                                          std::int8_t specByte) {
  // In the spec byte, bit 7 means clockwise, bits 4 to 6 give the start octant and the low nibble
  // gives the octant count. A count of 0 means a full circle of 8.
  unsigned spec = static_cast<std::uint8_t>(specByte);
  bool clockwise = (spec & 0x80) != 0;
  spec &= 0x7F;
  int s = static_cast<int>((spec >> 4) & 0x0F);
  int c = static_cast<int>(spec & 0x0F);
  if (c == 0) c = 8;
  // With an end offset, the last octant is partial and is given by the offset, so one whole octant
  // less is counted.
  if (endOffset != 0) c -= 1;
  double a, b;
  if (!clockwise) {
    int e = s + c;
    if (e >= 8) e -= 8;
    // Angles are in eighths of a turn and offsets in 1/256 of an eighth. For example, s=1 and c=2
    // give a=45° and b=135°.
    a = (s + startOffset / 256.0) * OdPI / 4;
    b = (e + endOffset / 256.0) * OdPI / 4;
  } else {
    int e = s - c;
    if (e < 0) e += 8;
    a = (s - startOffset / 256.0) * OdPI / 4;
    b = (e - endOffset / 256.0) * OdPI / 4;
  }
  double r = radius;
  // The centre lies a radius back from the current point along the start angle.
  OdGePoint2d centre(current.x - r * scaleX * std::cos(a), current.y - r * scaleY * std::sin(a));
  double from = clockwise ? b : a;
  double to = clockwise ? a : b;
  // The sweep always runs upward, so clockwise arcs are emitted from end to start and a wrap past
  // zero adds a full turn.
  if (from >= to) to += Od2PI;
  emitArc(centre, from, to, r * scaleX);
  current = OdGePoint2d(centre.x + r * scaleX * std::cos(b), centre.y + r * scaleY * std::sin(b));
  // Starting a fresh stroke at the arc's end keeps later lines from joining the stroke drawn
  // before the arc.
  moveTo(current);
}

void OdShxShapeInterpreter::drawBulgeArc(double dx, double dy, std::int8_t bulge) {
  OdGeVector2d d(dx * scaleX, dy * scaleY);
  OdGePoint2d s = current;
  OdGePoint2d e = s + d;
  double len = d.length();
  // A zero bulge, or a chord of zero or non-finite length, draws a straight line.
  if (bulge == 0 || !(len > 0) || !std::isfinite(len)) {
    moveTo(current);
    current = e;
    lineTo(current);
    return;
  }
  // The bulge sets the sagitta, and bulge 127 gives half the chord. For example, s(0,0), d(2,0)
  // and bulge 127 give h=1 and apex (1,-1). The centre is then (1,0) with radius 1, and the sweep
  // runs from π to 2π.
  double h = len * bulge / 254.0;
  double alpha;
  if (d.x == 0)
    alpha = d.y > 0 ? OdPI2 : -OdPI2;
  else
    alpha = std::atan(d.y / d.x) + (e.x < s.x ? OdPI : 0.0);
  // The apex sits off the chord's midpoint, to the right of the chord direction, so a positive
  // bulge turns counter-clockwise.
  OdGePoint2d apex((s.x + e.x) / 2 + h * std::cos(alpha - OdPI2), (s.y + e.y) / 2 + h * std::sin(alpha - OdPI2));
  OdGePoint2d centre;
  if (!intersect(bisector(s, e), bisector(apex, e), centre)) {
    moveTo(current);
    current = e;
    lineTo(current);
    return;
  }
  double radius = centre.distanceTo(s);
  double sigma = std::atan2(s.y - centre.y, s.x - centre.x);
  double eps = std::atan2(e.y - centre.y, e.x - centre.x);
  // A negative bulge runs clockwise, so start and end are swapped to keep a counter-clockwise
  // sweep.
  double a0 = bulge > 0 ? sigma : eps;
  double a1 = bulge > 0 ? eps : sigma;
  if (a1 < a0) a1 += Od2PI;
  emitArc(centre, a0, a1, radius);
  current = e;
  moveTo(current);
}

void OdShxShapeInterpreter::addArcExtents(const OdGePoint2d& c, double a0, double a1, double r) {
  // Nine samples along the sweep approximate the arc's box without finding its extreme angles.
  double step = (a1 - a0) / 8;
  for (int i = 0; i <= 8; ++i) {
    double a = a0 + step * i;
    extents.add(OdGePoint2d(c.x + r * std::cos(a), c.y + r * std::sin(a)));
  }
}

void OdShxShapeInterpreter::emitArc(const OdGePoint2d& c, double a0, double a1, double r) {
  if (extentsOn && counts()) {
    addArcExtents(c, a0, a1, r);
    geometryDrawn = true;
  }
  if (outputOn && counts()) {
    flushPolyline();
    if (hasGlyph && glyph) {
      double sweep = a1 - a0;
      // A full turn is stored as a circle. Any other sweep is stored as three points: start,
      // middle and end.
      if (std::fabs(sweep - Od2PI) <= 1e-10) {
        glyph->circles.push_back({c, r});
      } else {
        double am = a0 + sweep / 2;
        glyph->arcs.push_back({OdGePoint2d(c.x + r * std::cos(a0), c.y + r * std::sin(a0)),
                               OdGePoint2d(c.x + r * std::cos(am), c.y + r * std::sin(am)),
                               OdGePoint2d(c.x + r * std::cos(a1), c.y + r * std::sin(a1))});
      }
    }
    geometryDrawn = true;
  }
}

int OdShxShapeInterpreter::callSubshape(const OdShxFont& font) {
  std::uint16_t number;
  bool extended = false;
  bool flag = true;
  double savedX = scaleX, savedY = scaleY;
  OdGePoint2d savedCurrent = current;
  // A non-zero first byte is the short big-font form. In that form the subshape runs with
  // subshape=false, so vertical-only commands inside it run.
  if (isBig(kind)) {
    std::uint8_t first = readByte();
    if (first != 0) {
      number = first;
      flag = false;
    } else {
      std::uint8_t hi = readByte();
      std::uint8_t lo = readByte();
      // The zero byte introduces a two-byte code followed by signed x, y, width and height bytes.
      // The offset moves the origin, and width and height over the font's height byte set the
      // scale until the call returns.
      number = static_cast<std::uint16_t>(hi << 8 | lo);
      double x = readSByte();
      double y = readSByte();
      double w = readSByte();
      double hgt = readSByte();
      extended = true;
      current = OdGePoint2d(current.x + x, current.y + y);
      if (font.heightByte() != 0) {
        scaleX = w / font.heightByte();
        scaleY = hgt / font.heightByte();
      }
    }
  } else if (isUnicode(kind)) {
    std::uint8_t hi = readByte();
    std::uint8_t lo = readByte();
    number = static_cast<std::uint16_t>(hi << 8 | lo);
  } else {
    number = readByte();
  }

  int result = kMissingShape;
  // Past kMaxDepth the call is treated as a missing shape.
  if (depth < kMaxDepth) {
    ++depth;
    returnStack.push_back(cursor);
    OdGePoint2d end;
    result = drawShape(font, number, end, flag);
    // drawShape moves the cursor to the subshape's definition, so the caller's position is
    // restored from the stack.
    cursor = returnStack.back();
    returnStack.pop_back();
    --depth;
  }

  if (result != 0 && isBig(kind)) {
    const auto* companion = dynamic_cast<const OdShxFont*>(font.companion());
    if (companion && depth < kMaxDepth) {
      // The companion writes straight into the shared glyph, so the pending stroke must go first.
      flushPolyline();  // keep the strokes in drawing order
      OdShxShapeInterpreter sub;
      sub.data = &companion->data();
      sub.measureOnly = measureOnly;
      sub.style = style;
      sub.outputOn = outputOn;
      sub.glyph = glyph;
      sub.hasGlyph = hasGlyph;
      sub.kind = companion->getFlags();
      sub.current = current;
      sub.depth = depth + 1;
      sub.budget = budget;
      double mine = font.getAbove() != 0 ? font.getAbove() : 1.0;
      double theirs = companion->getAbove() != 0 ? companion->getAbove() : 1.0;
      // Companion units are matched through the ratio of the two above heights. For example, above
      // 8 against 4 draws the companion at twice the current scale.
      double ratio = mine / theirs;
      sub.scaleX = ratio * scaleX;
      sub.scaleY = ratio * scaleY;
      OdGePoint2d end = current;
      result = sub.drawShape(*companion, number, end, flag);
      current = end;
      // The companion's strokes are part of this glyph: its box must count too.
      extents.add(sub.extents);
      geometryDrawn = geometryDrawn || sub.geometryDrawn;
    }
  }

  // An extended call leaves scale and position as they were. A short call keeps the position where
  // the subshape ended.
  if (extended) {
    scaleX = savedX;
    scaleY = savedY;
    current = savedCurrent;
  }
  return result;
}

void OdShxShapeInterpreter::skipShapeCommand() {
  // Operand bytes are consumed without drawing. Repeated 14 prefixes are skipped, and commands
  // with no operands need nothing more.
  std::uint8_t b = readByte();
  while (b == 14) b = readByte();
  switch (b) {
    case 3:
    case 4:
      readByte();
      break;
    case 7:
      if (isBig(kind)) {
        if (readByte() == 0)
          for (int i = 0; i < 6; ++i) readByte();
      } else if (isUnicode(kind)) {
        readByte();
        readByte();
      } else {
        readByte();
      }
      break;
    case 8:
    case 10:
      readByte();
      readByte();
      break;
    case 9:
      for (;;) {
        std::uint8_t x = readByte();
        std::uint8_t y = readByte();
        if (x == 0 && y == 0) break;
      }
      break;
    case 11:
      for (int i = 0; i < 5; ++i) readByte();
      break;
    case 12:
      readByte();
      readByte();
      readByte();
      break;
    case 13:
      for (;;) {
        std::uint8_t x = readByte();
        std::uint8_t y = readByte();
        if (x == 0 && y == 0) break;
        // In command 13 each triple has a bulge byte, but the terminating 0,0 pair does not.
        readByte();
      }
      break;
    default:
      break;
  }
}

int OdShxShapeInterpreter::drawShape(const OdShxFont& font, std::uint16_t code, OdGePoint2d& endPoint,
                                     bool subshape) {
  const OdShxShapeEntry* entry = font.findShape(code);
  if (!entry) return kMissingShape;
  long localBudget = 0;
  // The top-level call owns the budget. The guard clears the pointer on return or throw, so it
  // never refers to the finished call's local counter.
  if (!budget) budget = &localBudget;
  struct BudgetReset {
    OdShxShapeInterpreter* self;
    long* local;
    ~BudgetReset() {
      if (self->budget == local) self->budget = nullptr;
    }
  } reset{this, &localBudget};

  pen = true;
  cursor = entry->offset;
  // The definition starts with its name, which ends in a zero byte.
  while (readByte() != 0) {
  }
  int result = 0;
  std::uint8_t b = readByte();
  while (b != 0) {
    if (b == 14) {
      // A 14-prefixed command runs only for vertical text outside subshapes. Otherwise its
      // operands are skipped.
      if ((style.flags & OdFontTextStyle::kVertical) && !subshape) {
        b = readByte();  // the prefixed command runs as usual
        continue;
      }
      skipShapeCommand();
      b = readByte();
      continue;
    }
    switch (b) {
      case 1:
        pen = true;
        break;
      case 2:
        pen = false;
        break;
      case 3: {
        std::uint8_t n = readByte();
        if (n != 0) {  // a divisor of 0 would make every later coordinate infinite
          scaleX /= n;
          scaleY /= n;
        }
        break;
      }
      case 4: {
        std::uint8_t n = readByte();
        scaleX *= n;
        scaleY *= n;
        break;
      }
      case 5:
        positionStack.push_back(current);
        break;
      case 6:
        if (!positionStack.empty()) {
          current = positionStack.back();
          positionStack.pop_back();
        }
        break;
      case 7:
        result = callSubshape(font);
        break;
      case 8:
        drawDisplacement();
        break;
      case 9: {
        moveTo(current);
        for (;;) {
          double dx = readSByte();
          double dy = readSByte();
          if (dx == 0 && dy == 0) break;
          current = OdGePoint2d(current.x + dx * scaleX, current.y + dy * scaleY);
          lineTo(current);
        }
        break;
      }
      case 10: {
        std::uint8_t radius = readByte();
        std::int8_t spec = readSByte();
        drawOctantArc(0, 0, radius, spec);
        break;
      }
      case 11: {
        std::uint8_t so = readByte();
        std::uint8_t eo = readByte();
        std::uint8_t rh = readByte();
        std::uint8_t rl = readByte();
        std::int8_t spec = readSByte();
        drawOctantArc(so, eo, rh * 256u + rl, spec);
        break;
      }
      case 12: {
        double dx = readSByte();
        double dy = readSByte();
        std::int8_t bulge = readSByte();
        // A zero displacement draws nothing, but its bulge byte is still read to keep the cursor
        // aligned.
        if (dx != 0 || dy != 0) drawBulgeArc(dx, dy, bulge);
        break;
      }
      case 13:
        for (;;) {
          double dx = readSByte();
          double dy = readSByte();
          if (dx == 0 && dy == 0) break;
          drawBulgeArc(dx, dy, readSByte());
        }
        break;
      default:
        drawVectorByte(b);
        break;
    }
    // A missing subshape ends this shape. The error code goes up to the caller, and the glyph
    // keeps the strokes drawn so far.
    if (result != 0) {
      readByte();
      break;
    }
    b = readByte();
  }
  endPoint = current;
  flushPolyline();
  return result;
}
