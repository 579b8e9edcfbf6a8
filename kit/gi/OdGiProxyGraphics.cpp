/*
 * Decodes a proxy-graphics byte stream into drawing calls on an OdGiProxySink.
 * odgiDecodeProxyGraphics builds a Decoder whose run reads an 8-byte header (a total size and a
 * command count), then walks the commands, each with its own size and type, and hands each
 * command's body to command() through a bounds-checked Fields reader. Trait commands update one
 * shared OdGiProxyTraits and resend it to the sink. Geometry commands pass through the current
 * transform stack and clip stack before reaching the sink. A read past a command's bytes throws
 * Overrun, which ends decoding with the result marked truncated, and a running cost compared with
 * maxPoints caps the work done.
 */
#include "OdGiProxyGraphics.h"
#include "OdGiProxyRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "OdDbEntity.h"
#include "DwgLwPolyline.h"
#include "OdError.h"

namespace {



// A field ran past its command: the graphics end there.
struct Overrun {};

// True only when all three coordinates are finite; callers drop geometry holding a NaN or infinity
// rather than send it on.
bool fin(const OdGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool fin(const OdGeVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Little-endian fields of one command, each padded to 4 bytes where the format pads.
class Fields {
 public:
  // Reads from p[0..n) with a cursor starting at 0; only the pointer is kept, so the buffer must
  // outlive the reader.
  Fields(const std::uint8_t* p, std::size_t n) : m_p(p), m_n(n) {}
  // m_pos never passes m_n because every advance is checked first, so this subtraction cannot
  // wrap.
  std::size_t left() const { return m_n - m_pos; }
  const std::uint8_t* here() const { return m_p + m_pos; }
  void skip(std::size_t n) {
    if (n > left()) throw Overrun{};
    m_pos += n;
  }
  std::uint32_t u32() {
    // On too few bytes it throws before moving the cursor; memcpy avoids an unaligned load from
    // the byte buffer.
    if (left() < 4) throw Overrun{};
    std::uint32_t v;
    std::memcpy(&v, m_p + m_pos, 4);
    m_pos += 4;
    return v;
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  double d() {
    if (left() < 8) throw Overrun{};
    double v;
    std::memcpy(&v, m_p + m_pos, 8);
    m_pos += 8;
    return v;
  }
  OdGePoint3d p3() {
    // x and y go into locals first because the evaluation order of constructor arguments is
    // unspecified; this keeps the stream's x, y, z order.
    double x = d(), y = d();
    return OdGePoint3d(x, y, d());
  }
  OdGeVector3d v3() {
    double x = d(), y = d();
    return OdGeVector3d(x, y, d());
  }
  // A count of items of at least itemBytes each that must fit in what is left.
  std::size_t count(std::size_t itemBytes) {
    std::uint32_t n = u32();
    // Dividing left() rather than multiplying n cannot overflow: with 100 bytes left and 24-byte
    // items, n up to 4 passes and 5 throws. An itemBytes of 0 skips the check.
    if (itemBytes && n > left() / itemBytes) throw Overrun{};
    return n;
  }
  // Zero-terminated 8-bit string, padded to 4 bytes.
  std::u16string ps(OdCodePageId cp) {
    const std::uint8_t* s = here();
    std::size_t n = 0;
    while (n < left() && s[n]) ++n;
    // No terminator before the command ends counts as an overrun, not as a short string.
    if (n == left()) throw Overrun{};
    std::string bytes(reinterpret_cast<const char*>(s), n);
    // (n + 4) & ~3 covers the string and its terminator rounded up to 4: n = 3 gives 4 bytes, n =
    // 4 gives 8. The min keeps a pad cut short by the command's end from throwing.
    skip(std::min(left(), (n + 4) & ~std::size_t(3)));
    return odDecodeCodePage(bytes, cp).str();
  }
  // Zero-terminated UTF-16 string, padded to 4 bytes.
  std::u16string pus() {
    const std::uint8_t* s = here();
    std::u16string out;
    std::size_t i = 0;
    for (;; i += 2) {
      if (i + 2 > left()) throw Overrun{};
      // Each unit is two bytes, low byte first; the loop stops at a zero unit.
      char16_t c = char16_t(s[i] | (s[i + 1] << 8));
      if (!c) break;
      out.push_back(c);
    }
    // i + 2 counts the terminator: for two characters i is 4, so 6 bytes round up to 8.
    skip(std::min(left(), (i + 2 + 3) & ~std::size_t(3)));
    return out;
  }

 private:
  const std::uint8_t* m_p;
  std::size_t m_n, m_pos = 0;
};

// Records (OdGiProxyRecords.h) read from a command's fields.
struct RecordIn {
  static constexpr bool kReading = true;
  // Each method pulls the next field of its kind from f; which fields are read, and in what order,
  // comes from odgiProxyRecord.
  Fields& f;
  OdCodePageId codePage;
  void i32(std::int32_t& v) { v = f.i32(); }
  void u32(std::uint32_t& v) { v = f.u32(); }
  void d(double& v) { v = f.d(); }
  void p3(OdGePoint3d& p) { p = f.p3(); }
  void v3(OdGeVector3d& v) { v = f.v3(); }
  void points(std::vector<OdGePoint3d>& pts) {
    // The count is checked at 24 bytes per point before the resize, so a huge count cannot
    // allocate beyond what the command holds.
    pts.resize(f.count(24));
    for (auto& p : pts) p = f.p3();
  }
  // unicode picks the UTF-16 reader; otherwise the 8-bit bytes are decoded with the options' code
  // page.
  void str(std::u16string& s, bool unicode) { s = unicode ? f.pus() : f.ps(codePage); }
};

template <class R>
R readRecord(Fields& f, OdCodePageId cp, R r = R()) {
  // r is taken by value so callers can preset fields before the read, as text() does with unicode
  // and second; the filled record is returned.
  RecordIn in{f, cp};
  odgiProxyRecord(in, r);
  return r;
}

// A clip boundary: a polygon in its own plane, reached from the entity's coordinates by toPlane.
struct Clip {
  // Maps a point already put through the current transform into boundary-plane coordinates; only x
  // and y of the result are tested against poly.
  OdGeMatrix3d toPlane;
  std::vector<OdGePoint2d> poly;  // counter-clockwise
};

// Twice the signed area of o, a, b, positive when b lies left of o->a: o = (0,0), a = (1,0), b =
// (0,1) gives 1.
double cross(const OdGePoint2d& o, const OdGePoint2d& a, const OdGePoint2d& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Even-odd test: toggles once for each edge crossing a horizontal ray going right from p. The y
// test also ensures b.y differs from a.y, so the division never divides by zero.
bool insidePoly(const std::vector<OdGePoint2d>& poly, const OdGePoint2d& p) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const OdGePoint2d &a = poly[i], &b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Holds the traits, transform stack and clip stack that carry over from command to command within
// one run.
class Decoder {
 public:
  Decoder(OdGiProxySink& sink, const OdGiProxyDecodeOptions& opt) : m_sink(sink), m_opt(opt) {}

  OdGiProxyDecodeResult run(std::span<const std::uint8_t> data) {
    OdGiProxyDecodeResult res;
    // Fewer than 8 bytes cannot hold the header: empty input gives a clean empty result, anything
    // else is truncated.
    if (data.size() < 8) {
      res.truncated = !data.empty();
      return res;
    }
    Fields head(data.data(), 8);
    std::size_t total = head.u32(), count = head.u32();
    // The header's total is used only when it narrows the range; a value under 8 or past the data
    // falls back to data.size(). E.g. total 40 with 100 bytes stops at 40.
    std::size_t end = total >= 8 && total < data.size() ? total : data.size();
    std::size_t pos = 8;
    // The sink gets the starting traits before any geometry.
    m_sink.traits(m_traits);
    for (std::size_t i = 0; i < count && pos < end; ++i) {
      if (end - pos < 8) {
        res.truncated = true;
        break;
      }
      Fields cmd(data.data() + pos, 8);
      // Each command's size includes its own 8-byte header.
      std::size_t size = cmd.u32();
      std::uint32_t type = cmd.u32();
      // A size under 8 cannot cover its own header, and one past end would read beyond the range;
      // either ends decoding.
      if (size < 8 || size > end - pos) {
        res.truncated = true;
        break;
      }
      // Counted before decoding, so a command that overruns still counts.
      ++res.commands;
      try {
        // The command's reader sees only its body, so a field running long throws instead of
        // reading into the next command.
        Fields f(data.data() + pos + 8, size - 8);
        if (!command(type, f)) ++res.unknown;
      } catch (const Overrun&) {
        res.truncated = true;
        break;
      } catch (const OdError&) {  // the embedded polyline's bit stream
        res.truncated = true;
        break;
      }
      // budget() and the clip costs add to m_points; the first command that pushes it over
      // maxPoints ends decoding.
      if (m_points > m_opt.maxPoints) {
        res.truncated = true;
        break;
      }
      pos += size;
    }
    return res;
  }

 private:
  OdGiProxySink& m_sink;
  // Held by reference: the options must outlive the Decoder.
  const OdGiProxyDecodeOptions& m_opt;
  OdGiProxyTraits m_traits;
  // m_xform is the product of all pushed transforms; m_identity lets X and XV skip the multiply.
  OdGeMatrix3d m_xform;
  bool m_identity = true;
  // The transform as it was before each push, restored by kProxyPopXform.
  std::vector<OdGeMatrix3d> m_xforms;
  std::vector<Clip> m_clips;
  // Running cost: points sent, plus clipping work, compared with maxPoints.
  std::size_t m_points = 0;

  OdGePoint3d X(const OdGePoint3d& p) const { return m_identity ? p : m_xform * p; }
  OdGeVector3d XV(const OdGeVector3d& v) const { return m_identity ? v : m_xform * v; }
  // Each trait change resends the whole trait set to the sink.
  void changed() { m_sink.traits(m_traits); }

  // Returns false for commands this decoder does not know.
  bool command(std::uint32_t type, Fields& f) {
    switch (type) {
      case kProxyExtents: return true;  // drawn extents come from what is drawn
      // Fields in order: centre, radius, normal.
      case kProxyCircle: {
        OdGePoint3d c = f.p3();
        double r = f.d();
        OdGeVector3d n = f.v3();
        circle(c, r, n);
        return true;
      }
      case kProxyCircle3Pt: {
        OdGePoint3d a = f.p3(), b = f.p3(), c = f.p3();
        arc3(a, b, c, true, 0);
        return true;
      }
      case kProxyArc: {
        const auto a = readRecord<OdGiProxyArcRecord>(f, m_opt.codePage);
        arcCentre(a.centre, a.radius, a.normal, a.start, a.sweep, a.kind);
        return true;
      }
      case kProxyArc3Pt: {
        OdGePoint3d a = f.p3(), b = f.p3(), c = f.p3();
        // The arc kind follows the three points as a signed 32-bit value.
        int kind = f.i32();
        arc3(a, b, c, false, kind);
        return true;
      }
      case kProxyPolyline:
      case kProxyPolylineNormal:
      case kProxyPolygon: {
        // A polygon goes to area, so it fills when fill is on; the two polyline types are drawn
        // open.
        std::vector<OdGePoint3d> pts = readRecord<OdGiProxyPointsRecord>(f, m_opt.codePage).pts;
        if (type == kProxyPolygon) area({std::move(pts)});
        else lines(std::move(pts), false);
        return true;
      }
      case kProxyMesh: mesh(f); return true;
      case kProxyShell: shell(f); return true;
      case kProxyText:
      case kProxyUnicodeText: text(f, type == kProxyUnicodeText, false); return true;
      case kProxyText2:
      case kProxyUnicodeText2: text(f, type == kProxyUnicodeText2, true); return true;
      case kProxyXline:
      case kProxyRay: {
        const auto l = readRecord<OdGiProxyLineRecord>(f, m_opt.codePage);
        // The record's two points give the base and a direction b - a.
        xline(l.a, l.b - l.a, type == kProxyRay);
        return true;
      }
      case kProxyColor: {
        std::int32_t c = f.i32();
        // 256 and 0 pick by-layer and by-block, 1..255 an index; any other value leaves the traits
        // alone and the sink is not told.
        if (c == 256) m_traits.colorKind = OdGiProxyTraits::kByLayer;
        else if (c == 0) m_traits.colorKind = OdGiProxyTraits::kByBlock;
        else if (c >= 1 && c <= 255) { m_traits.colorKind = OdGiProxyTraits::kAci; m_traits.color = std::uint32_t(c); }
        else return true;
        changed();
        return true;
      }
      case kProxyTrueColor: {
        const std::uint32_t v = readRecord<OdGiProxyValueRecord>(f, m_opt.codePage).v;
        // The top byte picks the kind; for RGB the low 24 bits are the colour, and for an index
        // the low 16 bits must be 1..255, of which only the low byte is kept.
        switch (v >> 24) {
          case 0xC0: m_traits.colorKind = OdGiProxyTraits::kByLayer; break;
          case 0xC1: m_traits.colorKind = OdGiProxyTraits::kByBlock; break;
          case 0xC2: m_traits.colorKind = OdGiProxyTraits::kRgb; m_traits.color = v & 0xFFFFFF; break;
          case 0xC3:
            if ((v & 0xFFFF) < 1 || (v & 0xFFFF) > 255) return true;
            m_traits.colorKind = OdGiProxyTraits::kAci;
            m_traits.color = v & 0xFF;
            break;
          default: return true;  // foreground, none: keep what was set
        }
        changed();
        return true;
      }
      case kProxyLayer:
        // The top bit is masked off, so the layer is never negative.
        m_traits.layer = std::int32_t(readRecord<OdGiProxyValueRecord>(f, m_opt.codePage).v & 0x7FFFFFFF);
        changed();
        return true;
      case kProxyLinetype: {
        std::uint32_t v = f.u32();
        // Real files say by layer and by block as 16-bit values too.
        if (v == 0xFFFFFFFFu || v == 0x7FFF) m_traits.linetypeKind = OdGiProxyTraits::kLtByLayer;
        else if (v == 0xFFFFFFFEu || v == 0x7FFE) m_traits.linetypeKind = OdGiProxyTraits::kLtByBlock;
        else { m_traits.linetypeKind = OdGiProxyTraits::kLtIndex; m_traits.linetype = int(v & 0x7FFFFFFF); }
        changed();
        return true;
      }
      case kProxyMarker: f.u32(); return true;  // selection markers: nothing to draw
      case kProxyFill:
        // Any non-zero value turns fill on, which changes how polygons, closed arcs and shells go
        // out.
        m_traits.fill = readRecord<OdGiProxyValueRecord>(f, m_opt.codePage).v != 0;
        changed();
        return true;
      case kProxyLineweight: {
        const auto w = std::int32_t(readRecord<OdGiProxyValueRecord>(f, m_opt.codePage).v);
        // Values outside -3..211 become -3.
        m_traits.lineweight = (w >= -3 && w <= 211) ? w : -3;
        changed();
        return true;
      }
      case kProxyLtScale: {
        double s = f.d();
        // A non-finite or non-positive scale becomes 1.
        m_traits.linetypeScale = std::isfinite(s) && s > 0 ? s : 1;
        changed();
        return true;
      }
      case kProxyThickness: {
        double t = f.d();
        // A non-finite thickness, or one of magnitude 1e15 or more, becomes 0.
        m_traits.thickness = std::isfinite(t) && std::fabs(t) < 1e15 ? t : 0;
        changed();
        return true;
      }
      case kProxyPlotStyle:
        m_traits.plotStyleType = f.i32();
        m_traits.plotStyleIndex = f.i32();
        changed();
        return true;
      case kProxyPushClip: pushClip(f); return true;
      case kProxyPopClip:
        // A pop with no matching push is ignored.
        if (!m_clips.empty()) m_clips.pop_back();
        return true;
      case kProxyPushXform:
      case kProxyPushXform2: pushXform(f); return true;
      case kProxyPopXform:
        // Restores the transform saved by the matching push; a pop with nothing saved is ignored.
        if (!m_xforms.empty()) {
          m_xform = m_xforms.back();
          m_xforms.pop_back();
          m_identity = m_xform.isIdentity();
        }
        return true;
      case kProxyLwPolyline: lwpolyline(f); return true;
      case kProxyMaterial:
      case kProxyMapper:
      case kProxyUnknown37: return true;  // materials and mappers matter only for rendering
      default: return false;
    }
  }

  // --- output through the transforms and clips
  bool budget(std::size_t n) {
    // Charges n points even when it refuses, so one oversized call keeps later output blocked.
    // E.g. maxPoints 100, m_points 90: budget(20) raises it to 110 and returns false.
    m_points += n;
    return m_points <= m_opt.maxPoints;
  }

  void lines(std::vector<OdGePoint3d> pts, bool closed) {
    // One non-finite point drops the whole polyline; points are transformed before clipping
    // because each clip's toPlane starts from transformed coordinates.
    if (pts.empty() || !budget(pts.size())) return;
    for (auto& p : pts) {
      if (!fin(p)) return;
      p = X(p);
    }
    if (m_clips.empty()) {
      m_sink.polyline(std::move(pts), closed);
      return;
    }
    // The first point is repeated so clipping cuts the closing segment too, since clipped pieces
    // go out open.
    if (closed && pts.size() > 2) pts.push_back(pts.front());
    clipPolyline(pts);
  }

  // A filled area with fill on, its outlines with fill off.
  void area(std::vector<std::vector<OdGePoint3d>> loops) {
    // The whole area is charged at once; over budget, none of it goes out.
    std::size_t n = 0;
    for (auto& l : loops) n += l.size();
    if (!budget(n)) return;
    for (auto& l : loops)
      for (auto& p : l) {
        if (!fin(p)) return;
        p = X(p);
      }
    // With fill off, each loop goes out as a closed outline, and empty loops are skipped.
    if (!m_traits.fill) {
      for (auto& l : loops) {
        if (l.empty()) continue;
        if (m_clips.empty()) {
          m_sink.polyline(std::move(l), true);
        } else {
          if (l.size() > 2) l.push_back(l.front());
          clipPolyline(l);
        }
      }
      return;
    }
    // Each loop is cut by every clip in turn; loops left with fewer than 3 points are dropped, and
    // the rest go out in one polygon call.
    std::vector<std::vector<OdGePoint3d>> kept;
    for (auto& l : loops) {
      for (const Clip& c : m_clips) clipArea(c, l);
      if (l.size() >= 3) kept.push_back(std::move(l));
    }
    if (!kept.empty()) m_sink.polygon(std::move(kept));
  }

  // The arc in the entity's coordinates: an elliptic arc after any transform.
  void ellipse(const OdGePoint3d& c, const OdGeVector3d& major, const OdGeVector3d& minor, double t0, double t1,
               int kind) {
    // Reserves 64 points up front; a direct arc keeps that charge, while the sampled path gives it
    // back below.
    if (!fin(c) || !fin(major) || !fin(minor) || !std::isfinite(t0) || !std::isfinite(t1) || !budget(64)) return;
    // Full when the span reaches a whole turn within 1e-9.
    const bool full = t1 - t0 >= Od2PI - 1e-9;
    // Kinds 1 and 2 close the arc (through the centre and across the chord, as the outline code
    // below draws them), so only those and full turns can fill.
    const bool filled = m_traits.fill && (full || kind == 1 || kind == 2);
    // Neither filled nor clipped: the sink gets the arc as an ellipse, whose axes the transform
    // carries, plus any closing lines.
    if (!filled && m_clips.empty()) {
      m_sink.arc(X(c), XV(major), XV(minor), t0, t1);
      if (!full && kind == 1) m_sink.polyline({X(c + major * std::cos(t0) + minor * std::sin(t0)), X(c),
                                                X(c + major * std::cos(t1) + minor * std::sin(t1))}, false);
      if (!full && kind == 2) m_sink.polyline({X(c + major * std::cos(t0) + minor * std::sin(t0)),
                                                X(c + major * std::cos(t1) + minor * std::sin(t1))}, false);
      return;
    }
    // Filled or clipped: as points.
    const int n = std::clamp(int(std::ceil((t1 - t0) / Od2PI * 96)), 4, 96);
    std::vector<OdGePoint3d> pts;
    for (int i = 0; i <= n; ++i) {
      double t = t0 + (t1 - t0) * i / n;
      pts.push_back(c + major * std::cos(t) + minor * std::sin(t));
    }
    // On a full turn the last sample equals the first and is dropped; kind 1 adds the centre to
    // make a sector.
    if (full) pts.pop_back();
    else if (kind == 1) pts.push_back(c);
    // Gives back the 64 reserved above, since lines or area charge the real point count.
    m_points -= 64;
    if (filled) {
      area({std::move(pts)});
    } else {
      // Full turns and kinds 1 and 2 go out closed; closing a kind 2 arc draws its chord.
      lines(std::move(pts), full || kind != 0);
    }
  }

  // Builds in-plane axes of length r from the normal, using +Z when the normal has zero length.
  void circle(const OdGePoint3d& c, double r, const OdGeVector3d& n) {
    if (!std::isfinite(r) || r < 0 || !fin(n)) return;
    OdGeMatrix3d o = OdGeMatrix3d::planeToWorld(n.isZeroLength(1e-12) ? OdGeVector3d(0, 0, 1) : n);
    ellipse(c, o * OdGeVector3d(r, 0, 0), o * OdGeVector3d(0, r, 0), 0, Od2PI, 0);
  }

  void arcCentre(const OdGePoint3d& c, double r, const OdGeVector3d& nIn, const OdGeVector3d& start, double sweep,
                 int kind) {
    if (!std::isfinite(r) || r < 0 || !fin(nIn) || !fin(start) || !std::isfinite(sweep)) return;
    OdGeVector3d n = nIn.isZeroLength(1e-12) ? OdGeVector3d(0, 0, 1) : nIn.normal();
    // The start vector projected into the plane gives angle 0; if it lies along the normal, an
    // arbitrary axis stands in.
    OdGeVector3d x = start - n * start.dotProduct(n);
    if (x.isZeroLength(1e-12)) x = odArbitraryXAxis(n);
    x.normalize();
    OdGeVector3d y = n.crossProduct(x);
    // A negative sweep flips y, so the ellipse still runs from 0 to a positive sweep but turns the
    // other way.
    if (sweep < 0) {
      y = -y;
      sweep = -sweep;
    }
    // The sweep is capped at one full turn.
    sweep = std::min(sweep, Od2PI);
    ellipse(c, x * r, y * r, 0, sweep, kind);
  }

  // Through three points: a whole circle, or the arc from a through b to c.
  void arc3(const OdGePoint3d& a, const OdGePoint3d& b, const OdGePoint3d& c, bool whole, int kind) {
    if (!fin(a) || !fin(b) || !fin(c)) return;
    OdGeVector3d ab = b - a, ac = c - a;
    OdGeVector3d n = ab.crossProduct(ac);
    double nn = n.dotProduct(n);
    // Collinear when |ab×ac|² is tiny next to |ab|²|ac|²; the three points are then drawn as an
    // open line.
    if (!(nn > 1e-24 * std::max(1.0, ab.dotProduct(ab) * ac.dotProduct(ac)))) {
      lines({a, b, c}, false);  // on one line
      return;
    }
    // Offset from a to the circumcentre: ((n×ab)|ac|² + (ac×n)|ab|²)/(2|n|²). For a = (0,0,0), b =
    // (2,0,0), c = (0,2,0): n = (0,0,4), nn = 16, the offset is (1,1,0) and r = √2.
    OdGeVector3d toCentre = (n.crossProduct(ab) * ac.dotProduct(ac) + ac.crossProduct(n) * ab.dotProduct(ab)) / (2 * nn);
    OdGePoint3d centre = a + toCentre;
    double r = toCentre.length();
    OdGeVector3d nz = n.normal();
    // x points from the centre to a, so the arc starts at a with angle 0.
    OdGeVector3d x = (a - centre).normal();
    OdGeVector3d y = nz.crossProduct(x);
    if (whole) {
      ellipse(centre, x * r, y * r, 0, Od2PI, 0);
      return;
    }
    // n follows a -> b -> c counter-clockwise, so c's angle about n is the sweep.
    OdGeVector3d vc = c - centre;
    double sweep = std::atan2(vc.dotProduct(y), vc.dotProduct(x));
    // atan2 returns -π..π; a non-positive angle gets a full turn added, e.g. -π/2 becomes 3π/2.
    if (sweep <= 0) sweep += Od2PI;
    ellipse(centre, x * r, y * r, 0, sweep, kind);
  }

  void text(Fields& f, bool unicode, bool second) {
    OdGiProxyTextRecord r;
    r.unicode = unicode;
    r.second = second;
    r = readRecord(f, m_opt.codePage, std::move(r));
    OdGiProxyText t;
    t.text = std::move(r.text);
    const OdGePoint3d origin = r.origin;
    const OdGeVector3d normal = r.normal, dir = r.direction;
    double height = r.height, width = r.widthFactor, oblique = r.oblique;
    if (second) {
      // Only the second form carries a length; it cuts the decoded text when shorter, and a
      // negative length is ignored.
      if (r.length >= 0 && std::size_t(r.length) < t.text.size()) t.text.resize(std::size_t(r.length));
      t.raw = r.raw != 0;
      t.backwards = r.backwards != 0;
      t.upsideDown = r.upsideDown != 0;
      t.underline = r.underline != 0;
      t.overline = r.overline != 0;
      t.hasFont = true;
      t.font.bold = r.bold != 0;
      t.font.italic = r.italic != 0;
      t.font.typeface = std::move(r.typeface);
      t.font.fileName = std::move(r.fileName);
      t.font.bigFontName = std::move(r.bigFontName);
    }
    // Empty text, non-finite placement or a non-positive height draws nothing.
    if (t.text.empty() || !fin(origin) || !fin(normal) || !fin(dir) || !std::isfinite(height) || !(height > 0) ||
        !budget(t.text.size()))
      return;
    // A width factor outside (0, 100] becomes 1; oblique is held within ±1.48 radians, so its
    // tangent stays about 11 or less.
    if (!std::isfinite(width) || !(width > 0) || width > 100) width = 1;
    if (!std::isfinite(oblique)) oblique = 0;
    oblique = std::clamp(oblique, -1.48, 1.48);
    OdGeVector3d n = normal.isZeroLength(1e-12) ? OdGeVector3d(0, 0, 1) : normal.normal();
    OdGeVector3d x = dir - n * dir.dotProduct(n);
    if (x.isZeroLength(1e-12)) x = odArbitraryXAxis(n);
    x.normalize();
    OdGeVector3d up = n.crossProduct(x);
    t.origin = X(origin);
    // xAxis spans height times the width factor; yAxis leans along x by height·tan(oblique).
    t.xAxis = XV(x * (height * width));
    t.yAxis = XV(up * height + x * (height * std::tan(oblique)));
    t.normal = XV(n);
    // Text is kept or dropped whole: only its origin is tested against each clip.
    for (const Clip& c : m_clips) {
      OdGePoint3d q = c.toPlane * t.origin;
      if (!insidePoly(c.poly, OdGePoint2d(q.x, q.y))) return;
    }
    m_sink.text(t);
  }

  void xline(const OdGePoint3d& base, const OdGeVector3d& dir, bool ray) {
    // A zero direction or a bad base draws nothing; two points are charged.
    if (!fin(base) || !fin(dir) || dir.isZeroLength(1e-300) || !budget(2)) return;
    OdGeVector3d d = dir.normal();
    if (m_clips.empty()) {
      m_sink.xline(X(base), XV(d), ray);
      return;
    }
    // Inside a clip boundary the visible part is finite.
    lines({ray ? base : base - d * 1e7, base + d * 1e7}, false);
  }

  void mesh(Fields& f) {
    std::size_t rows = f.u32(), cols = f.u32();
    // Checks that rows·cols points of 24 bytes fit without multiplying first; too many throws.
    if (rows && cols > f.left() / 24 / rows) throw Overrun{};
    if (!rows || !cols) rows = cols = 0;  // no vertices: no edges to walk either
    std::vector<OdGePoint3d> v(rows * cols);
    for (auto& p : v) p = f.p3();
    // A 3×4 grid has 2·4 + 3·3 = 17 edges and 2·3 = 6 faces.
    std::size_t edges = rows && cols ? (rows - 1) * cols + (cols - 1) * rows : 0;
    std::size_t faces = rows && cols ? (rows - 1) * (cols - 1) : 0;
    // Edge, face and vertex trait blocks follow the vertices in that order and must be read in
    // that order.
    std::vector<std::uint8_t> edgeVisible = primTraits(f, edges, true);
    primTraits(f, faces, false);
    vertexTraits(f, v.size());
    // Grid edges: along each row, then along each column (the order of the edge data).
    std::size_t e = 0;
    auto edge = [&](std::size_t i, std::size_t j) {
      // With no visibility array, every edge is drawn.
      bool visible = edgeVisible.empty() || edgeVisible[e];
      ++e;
      if (visible) lines({v[i], v[j]}, false);
    };
    for (std::size_t r = 0; r < rows; ++r)
      for (std::size_t c = 0; c + 1 < cols; ++c) edge(r * cols + c, r * cols + c + 1);
    for (std::size_t c = 0; c < cols; ++c)
      for (std::size_t r = 0; r + 1 < rows; ++r) edge(r * cols + c, (r + 1) * cols + c);
    // Each grid cell also goes out as a four-corner face.
    for (std::size_t r = 0; r + 1 < rows; ++r)
      for (std::size_t c = 0; c + 1 < cols; ++c) {
        std::vector<OdGePoint3d> q{v[r * cols + c], v[r * cols + c + 1], v[(r + 1) * cols + c + 1], v[(r + 1) * cols + c]};
        faceOut(q);
      }
  }

  void shell(Fields& f) {
    std::vector<OdGePoint3d> v(f.count(24));
    for (auto& p : v) p = f.p3();
    std::size_t n = f.count(4);
    std::vector<std::int32_t> list(n);
    for (auto& x : list) x = f.i32();
    // Faces: a count and that many vertex indices; a negative count is a hole in the face before.
    std::vector<std::vector<std::vector<OdGePoint3d>>> faces;
    std::size_t edges = 0;
    // E.g. the list 3,0,1,2,-3,3,4,5 gives one face with outer loop 0,1,2 and a hole 3,4,5.
    for (std::size_t i = 0; i < n;) {
      std::int32_t k = list[i++];
      std::size_t cnt = std::size_t(k < 0 ? -std::int64_t(k) : k);
      // A count reaching past the list ends decoding as an overrun.
      if (cnt > n - i) throw Overrun{};
      std::vector<OdGePoint3d> loop;
      for (std::size_t j = 0; j < cnt; ++j) {
        std::int32_t idx = list[i + j];
        // Out-of-range indices are skipped, so a loop can come out shorter than its count while
        // edges still counts them all.
        if (idx >= 0 && std::size_t(idx) < v.size()) loop.push_back(v[std::size_t(idx)]);
      }
      i += cnt;
      edges += cnt;
      // A hole with no face before it becomes a face of its own.
      if (k < 0 && !faces.empty()) faces.back().push_back(std::move(loop));
      else faces.push_back({std::move(loop)});
    }
    std::vector<std::uint8_t> edgeVisible = primTraits(f, edges, true);
    primTraits(f, faces.size(), false);
    vertexTraits(f, v.size());
    std::size_t e = 0;
    for (auto& face : faces) {
      for (auto& loop : face) {
        for (std::size_t j = 0; j < loop.size(); ++j, ++e) {
          // Edges past the end of the visibility array count as visible.
          bool visible = e >= edgeVisible.size() || edgeVisible[e];
          // With fill on, loops of 3 or more points go out as filled area below rather than as
          // edge lines.
          if (visible && (!m_traits.fill || loop.size() < 3)) lines({loop[j], loop[(j + 1) % loop.size()]}, false);
        }
      }
      // A single-loop triangle or quad also goes out as a face.
      if (face.front().size() >= 3 && face.front().size() <= 4 && face.size() == 1) faceOut(face.front());
      if (m_traits.fill) area(face);
    }
  }

  void faceOut(std::vector<OdGePoint3d> q) {
    // Drops the whole face if over budget or if any corner is non-finite.
    if (!budget(q.size())) return;
    for (auto& p : q) {
      if (!fin(p)) return;
      p = X(p);
    }
    // A face is kept whole when any corner lies inside each clip; it is never cut.
    for (const Clip& c : m_clips) {
      bool any = false;
      for (auto& p : q) {
        OdGePoint3d s = c.toPlane * p;
        any = any || insidePoly(c.poly, OdGePoint2d(s.x, s.y));
      }
      if (!any) return;
    }
    m_sink.face(std::move(q));
  }

  // Per-edge or per-face trait arrays: read past, keeping edge visibility.
  std::vector<std::uint8_t> primTraits(Fields& f, std::size_t count, bool edgesHaveLinetypes) {
    std::uint32_t flags = f.u32();
    std::vector<std::uint8_t> visible;
    // Only the low 16 bits are flags; with none set, no arrays follow.
    if (!(flags & 0xFFFF)) return visible;
    // Checks count·bytesEach fits by dividing, so a huge count cannot overflow the multiply.
    auto skipArray = [&](std::size_t bytesEach) {
      if (count > f.left() / bytesEach) throw Overrun{};
      f.skip(count * bytesEach);
    };
    if (flags & 0x0001) skipArray(4);                        // colours
    if (flags & 0x0002) skipArray(4);                        // layers
    // Linetypes are read only for edges, and 24-byte normals only for faces.
    if (edgesHaveLinetypes && (flags & 0x0004)) skipArray(4);  // linetypes
    if (flags & 0x0020) skipArray(4);                        // markers
    if (!edgesHaveLinetypes && (flags & 0x0080)) skipArray(24);  // face normals
    // Visibility is read last, one 32-bit value per item; non-zero means visible.
    if (flags & 0x0040) {
      if (count > f.left() / 4) throw Overrun{};
      visible.resize(count);
      for (auto& x : visible) x = f.u32() != 0;
    }
    return visible;
  }

  void vertexTraits(Fields& f, std::size_t count) {
    std::uint32_t flags = f.u32();
    if (!(flags & 0xFFFF)) return;
    // Per-vertex 24-byte values are skipped when 0x0080 is set, then one more 32-bit value when
    // 0x0400 is set.
    if (flags & 0x0080) {
      if (count > f.left() / 24) throw Overrun{};
      f.skip(count * 24);
    }
    if (flags & 0x0400) f.u32();
  }

  void lwpolyline(Fields& f) {
    // With one-byte items this is a byte length that must fit in what is left.
    std::size_t n = f.count(1);
    auto pl = OdDbPolyline::createObject();
    // The object's own stored layout, read as a 2010 file would hold it.
    zdwg::dwgReadLwPolyline(f.here(), n, zdwg::DwgVer::R2010, *pl);
    // Exactly n bytes are skipped, however many the reader used.
    f.skip(n);
    const auto& v = pl->queryVertices();
    // Charged at 4 points per vertex; a non-finite vertex drops the whole polyline.
    if (v.empty() || !budget(v.size() * 4)) return;
    for (auto& x : v)
      if (!std::isfinite(x.point.x) || !std::isfinite(x.point.y)) return;
    if (m_clips.empty()) {
      // Unclipped, the whole object goes to the sink with the current transform.
      m_sink.lwpolyline(*pl, m_xform);
      return;
    }
    // Clipped: its centre line, arcs as points.
    OdGeMatrix3d toEnt = OdGeMatrix3d::planeToWorld(pl->queryNormal()) *
                         OdGeMatrix3d::translation(OdGeVector3d(0, 0, std::isfinite(pl->queryElevation()) ? pl->queryElevation() : 0));
    std::vector<OdGePoint3d> pts;
    // Closed polylines have one segment per vertex, wrapping to vertex 0; open ones have one
    // fewer.
    const std::size_t segs = pl->testClosed() ? v.size() : v.size() - 1;
    for (std::size_t i = 0; i < segs; ++i) {
      OdGePoint2d a = v[i].point, b = v[(i + 1) % v.size()].point;
      double bulge = std::isfinite(v[i].bulge) ? v[i].bulge : 0;
      pts.push_back(toEnt * OdGePoint3d(a.x, a.y, 0));
      if (std::fabs(bulge) > 1e-9) {
        // The bulge is the tangent of a quarter of the included angle, so theta = 4·atan(bulge);
        // bulge 1 gives a half circle.
        double theta = 4 * std::atan(bulge);
        OdGeVector2d chord = b - a;
        OdGePoint2d mid = a + chord * 0.5;
        OdGeVector2d perp(-chord.y, chord.x);
        // The centre sits off the chord's midpoint by half the chord times cot(theta/2), along the
        // chord's left normal; for bulge 1, theta is π, the cotangent is 0 and the centre is the
        // midpoint.
        OdGePoint2d c = mid + perp * (0.5 / std::tan(theta / 2));
        double a0 = std::atan2(a.y - c.y, a.x - c.x), r = (a - c).length();
        // 15 interior points per bulged segment; its end point comes from the next segment or from
        // the final push.
        for (int k = 1; k < 16; ++k) {
          double t = a0 + theta * k / 16;
          pts.push_back(toEnt * OdGePoint3d(c.x + r * std::cos(t), c.y + r * std::sin(t), 0));
        }
      }
    }
    // The last point is vertex 0 when closed (segs equals the size), otherwise the last vertex.
    pts.push_back(toEnt * OdGePoint3d(v[segs % v.size()].point.x, v[segs % v.size()].point.y, 0));
    lines(std::move(pts), false);
  }

  void pushXform(Fields& f) {
    const auto rec = readRecord<OdGiProxyMatrixRecord>(f, m_opt.codePage);
    OdGeMatrix3d m;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) m(r, c) = rec.m[4 * r + c];
    // Nesting at maxDepth or deeper ends decoding as an overrun.
    if (int(m_xforms.size()) >= m_opt.maxDepth) throw Overrun{};
    m_xforms.push_back(m_xform);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (!std::isfinite(m(r, c))) return;  // pushed as it was, so that the pop still pairs
    // Translation in the last column; some writers store the matrix transposed.
    if (m(3, 3) == 1 && (m(3, 0) != 0 || m(3, 1) != 0 || m(3, 2) != 0) && m(0, 3) == 0 && m(1, 3) == 0 && m(2, 3) == 0)
      m = m.transpose();
    // Post-multiplied, so the new matrix acts on points first and the outer transforms after it.
    m_xform = m_xform * m;
    m_identity = m_xform.isIdentity();
  }

  void pushClip(Fields& f) {
    OdGeVector3d normal = f.v3();
    OdGePoint3d origin = f.p3();
    // Each corner is two doubles, 16 bytes.
    std::size_t n = f.count(16);
    std::vector<OdGePoint2d> poly(n);
    for (auto& p : poly) {
      double x = f.d();
      p = OdGePoint2d(x, f.d());
    }
    OdGeMatrix3d boundary, inverseBlock;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) boundary(r, c) = f.d();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) inverseBlock(r, c) = f.d();
    // Front and back clipping and whether to draw the boundary: not for the 2D devices.
    if (int(m_clips.size()) >= m_opt.maxDepth) throw Overrun{};
    Clip clip;
    if (n == 2) {  // two corners of a rectangle
      OdGePoint2d a = poly[0], b = poly[1];
      poly = {OdGePoint2d(std::min(a.x, b.x), std::min(a.y, b.y)), OdGePoint2d(std::max(a.x, b.x), std::min(a.y, b.y)),
              OdGePoint2d(std::max(a.x, b.x), std::max(a.y, b.y)), OdGePoint2d(std::min(a.x, b.x), std::max(a.y, b.y))};
    }
    bool ok = poly.size() >= 3 && fin(normal) && fin(origin);
    for (auto& p : poly) ok = ok && std::isfinite(p.x) && std::isfinite(p.y);
    double area2 = 0;
    // Summed cross products give twice the signed area; a negative sum means clockwise, so the
    // corners are reversed to the counter-clockwise order that clipArea relies on.
    for (std::size_t i = 0; ok && i < poly.size(); ++i) area2 += cross(OdGePoint2d(0, 0), poly[i], poly[(i + 1) % poly.size()]);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) ok = ok && std::isfinite(boundary(r, c));
    if (!ok || area2 == 0 || !std::isfinite(area2)) {
      // A boundary without area hides nothing; pushed all the same so that the pop pairs.
      clip.poly = {OdGePoint2d(-1e300, -1e300), OdGePoint2d(1e300, -1e300), OdGePoint2d(1e300, 1e300), OdGePoint2d(-1e300, 1e300)};
      m_clips.push_back(std::move(clip));
      return;
    }
    if (area2 < 0) std::reverse(poly.begin(), poly.end());
    clip.poly = std::move(poly);
    // Geometry -> the boundary's transform -> the boundary plane (its normal and origin).
    OdGeVector3d nz = normal.isZeroLength(1e-12) ? OdGeVector3d(0, 0, 1) : normal;
    // Applied right to left: the boundary matrix, then a shift of origin to zero, then into the
    // plane of the normal.
    clip.toPlane = OdGeMatrix3d::worldToPlane(nz) * OdGeMatrix3d::translation(OdGePoint3d::kOrigin - origin) * boundary;
    // Points reach clipping already transformed, so the inverse of the current transform brings
    // them back first; a singular transform leaves toPlane without it.
    if (!m_identity && !m_xform.isSingular()) clip.toPlane = clip.toPlane * m_xform.inverse();
    m_clips.push_back(std::move(clip));
  }

  // Cuts a polyline (already in the entity's coordinates) to every clip boundary.
  void clipPolyline(const std::vector<OdGePoint3d>& pts) {
    // Each clip cuts every piece the previous clip left, so only parts inside all boundaries
    // remain.
    std::vector<std::vector<OdGePoint3d>> pieces{pts};
    for (const Clip& c : m_clips) {
      std::vector<std::vector<OdGePoint3d>> next;
      for (auto& piece : pieces) clipToOne(c, piece, next);
      pieces = std::move(next);
    }
    for (auto& p : pieces)
      if (p.size() >= 2) m_sink.polyline(std::move(p), false);
  }

  void clipToOne(const Clip& c, const std::vector<OdGePoint3d>& pts, std::vector<std::vector<OdGePoint3d>>& out) {
    // Every segment meets every boundary edge: that work counts against the budget too.
    m_points += pts.size() * c.poly.size() / 64;
    if (m_points > m_opt.maxPoints) return;
    // A single point is kept only when it lies inside.
    if (pts.size() == 1) {
      OdGePoint3d s = c.toPlane * pts[0];
      if (insidePoly(c.poly, OdGePoint2d(s.x, s.y))) out.push_back(pts);
      return;
    }
    std::vector<OdGePoint3d> cur;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      OdGePoint3d a3 = c.toPlane * pts[i], b3 = c.toPlane * pts[i + 1];
      OdGePoint2d a(a3.x, a3.y), b(b3.x, b3.y);
      // ts collects the parameters where the segment crosses boundary edges; each span between
      // neighbours lies wholly inside or outside, decided at its midpoint.
      std::vector<double> ts{0.0, 1.0};
      for (std::size_t k = 0; k < c.poly.size(); ++k) {
        const OdGePoint2d &p = c.poly[k], &q = c.poly[(k + 1) % c.poly.size()];
        double d = (b.x - a.x) * (q.y - p.y) - (b.y - a.y) * (q.x - p.x);
        // Segment and edge are parallel and never cross at one point.
        if (d == 0) continue;
        double t = ((p.x - a.x) * (q.y - p.y) - (p.y - a.y) * (q.x - p.x)) / d;
        double u = ((p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x)) / d;
        if (t > 0 && t < 1 && u >= 0 && u <= 1) ts.push_back(t);
      }
      std::sort(ts.begin(), ts.end());
      for (std::size_t k = 0; k + 1 < ts.size(); ++k) {
        double tm = (ts[k] + ts[k + 1]) / 2;
        OdGePoint3d s = pts[i] + (pts[i + 1] - pts[i]) * ts[k], e = pts[i] + (pts[i + 1] - pts[i]) * ts[k + 1];
        if (insidePoly(c.poly, OdGePoint2d(a.x + (b.x - a.x) * tm, a.y + (b.y - a.y) * tm))) {
          // A run carries across segments while spans stay inside, so a polyline wholly inside
          // comes out as one piece.
          if (cur.empty()) cur.push_back(s);
          cur.push_back(e);
        } else if (!cur.empty()) {
          out.push_back(std::move(cur));
          cur.clear();
        }
      }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
  }

  // Cuts a filled loop to a boundary, edge by edge (exact for convex boundaries).
  void clipArea(const Clip& c, std::vector<OdGePoint3d>& loop) {
    m_points += loop.size() * c.poly.size() / 64;
    // Over the limit the loop is emptied, so the area is dropped.
    if (m_points > m_opt.maxPoints) loop.clear();
    std::vector<OdGePoint3d> in = std::move(loop);
    loop.clear();
    std::vector<OdGePoint2d> in2;
    for (auto& p : in) {
      OdGePoint3d s = c.toPlane * p;
      in2.emplace_back(s.x, s.y);
    }
    // Keeps what lies left of, or on, each counter-clockwise boundary edge in turn, adding a
    // crossing point wherever an edge of the loop changes side.
    for (std::size_t k = 0; k < c.poly.size() && !in.empty(); ++k) {
      const OdGePoint2d &p = c.poly[k], &q = c.poly[(k + 1) % c.poly.size()];
      std::vector<OdGePoint3d> out;
      std::vector<OdGePoint2d> out2;
      for (std::size_t i = 0; i < in.size(); ++i) {
        std::size_t j = (i + 1) % in.size();
        double si = cross(p, q, in2[i]), sj = cross(p, q, in2[j]);
        if (si >= 0) {
          out.push_back(in[i]);
          out2.push_back(in2[i]);
        }
        if ((si >= 0) != (sj >= 0)) {
          // t comes from the two signed distances: si = 2, sj = -1 gives t = 2/3.
          double t = si / (si - sj);
          out.push_back(in[i] + (in[j] - in[i]) * t);
          // The 2D copy is interpolated alongside the 3D point, so the next boundary edge need not
          // project again.
          out2.push_back(in2[i] + (in2[j] - in2[i]) * t);
        }
      }
      in = std::move(out);
      in2 = std::move(out2);
    }
    loop = std::move(in);
  }
};

}  // namespace

OdGiProxyDecodeResult odgiDecodeProxyGraphics(std::span<const std::uint8_t> data, OdGiProxySink& sink,
                                             const OdGiProxyDecodeOptions& options) {
  // Each call uses a fresh Decoder, so traits, transforms and clips never carry over between
  // streams.
  Decoder d(sink, options);
  return d.run(data);
}
