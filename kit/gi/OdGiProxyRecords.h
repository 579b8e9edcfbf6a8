#pragma once
// The commands of proxy graphics, described once for the decoder and the recorder. A
// command is RL size (the size and type words included), RL type, then its fields,
// little-endian; strings are zero-terminated and padded to 4 bytes.
//
// A record is read or written through a field filer F with kReading and
//   i32(std::int32_t&), u32(std::uint32_t&), d(double&), p3(OdGePoint3d&), v3(OdGeVector3d&),
//   points(std::vector<OdGePoint3d>&)   RL count, then the points,
//   str(std::u16string&, bool unicode)  8-bit in the drawing's code page, or UTF-16.
#include <cstdint>
#include <string>
#include <vector>

#include "OdGe.h"

enum OdGiProxyOp : std::uint32_t {
  kProxyExtents = 1, kProxyCircle = 2, kProxyCircle3Pt = 3, kProxyArc = 4, kProxyArc3Pt = 5, kProxyPolyline = 6,
  kProxyPolygon = 7, kProxyMesh = 8, kProxyShell = 9, kProxyText = 10, kProxyText2 = 11, kProxyXline = 12,
  kProxyRay = 13, kProxyColor = 14, kProxyLayer = 16, kProxyLinetype = 18, kProxyMarker = 19, kProxyFill = 20,
  kProxyTrueColor = 22, kProxyLineweight = 23, kProxyLtScale = 24, kProxyThickness = 25, kProxyPlotStyle = 26,
  kProxyPushClip = 27, kProxyPopClip = 28, kProxyPushXform = 29, kProxyPushXform2 = 30, kProxyPopXform = 31,
  kProxyPolylineNormal = 32, kProxyLwPolyline = 33, kProxyMaterial = 34, kProxyMapper = 35, kProxyUnicodeText = 36,
  kProxyUnknown37 = 37, kProxyUnicodeText2 = 38,
};

// A circular arc by its centre: start vector, sweep (radians) and kind (0 open, 1 sector, 2 chord).
struct OdGiProxyArcRecord {
  OdGePoint3d centre;
  double radius = 0;
  OdGeVector3d normal, start;
  double sweep = 0;
  std::int32_t kind = 0;
};

template <class F>
void odgiProxyRecord(F& f, OdGiProxyArcRecord& r) {
  f.p3(r.centre);
  f.d(r.radius);
  f.v3(r.normal);
  f.v3(r.start);
  f.d(r.sweep);
  f.i32(r.kind);
}

// The sub-entity traits of one 32-bit value: colour, true colour, layer, linetype,
// marker, fill, lineweight.
struct OdGiProxyValueRecord {
  std::uint32_t v = 0;
};

template <class F>
void odgiProxyRecord(F& f, OdGiProxyValueRecord& r) {
  f.u32(r.v);
}

// A pushed transform: a 4 x 4 matrix row by row (translation in the last column).
struct OdGiProxyMatrixRecord {
  double m[16] = {};
};

template <class F>
void odgiProxyRecord(F& f, OdGiProxyMatrixRecord& r) {
  for (double& d : r.m) f.d(d);
}

// Polylines and polygons: their points.
struct OdGiProxyPointsRecord {
  std::vector<OdGePoint3d> pts;
};

template <class F>
void odgiProxyRecord(F& f, OdGiProxyPointsRecord& r) {
  f.points(r.pts);
}

// Construction lines and rays: a point and a second point along them.
struct OdGiProxyLineRecord {
  OdGePoint3d a, b;
};

template <class F>
void odgiProxyRecord(F& f, OdGiProxyLineRecord& r) {
  f.p3(r.a);
  f.p3(r.b);
}

// The four forms of text: 8-bit or UTF-16, and the second forms with their length,
// flags and font.
struct OdGiProxyTextRecord {
  bool unicode = false, second = false;  // which form (not stored)
  OdGePoint3d origin;
  OdGeVector3d normal, direction;
  std::u16string text;
  std::int32_t length = -1, raw = 0;
  double height = 0, widthFactor = 1, oblique = 0, tracking = 0;
  std::int32_t backwards = 0, upsideDown = 0, vertical = 0, underline = 0, overline = 0;
  std::int32_t bold = 0, italic = 0, charset = 0, pitchAndFamily = 0;
  std::u16string typeface, fileName, bigFontName;
};

template <class F>
void odgiProxyRecord(F& f, OdGiProxyTextRecord& r) {
  f.p3(r.origin);
  f.v3(r.normal);
  f.v3(r.direction);
  if (!r.second) {
    f.d(r.height);
    f.d(r.widthFactor);
    f.d(r.oblique);
    f.str(r.text, r.unicode);
    return;
  }
  f.str(r.text, r.unicode);
  f.i32(r.length);
  f.i32(r.raw);
  f.d(r.height);
  f.d(r.widthFactor);
  f.d(r.oblique);
  f.d(r.tracking);
  f.i32(r.backwards);
  f.i32(r.upsideDown);
  f.i32(r.vertical);
  f.i32(r.underline);
  f.i32(r.overline);
  if (r.unicode) {
    f.i32(r.bold);
    f.i32(r.italic);
    f.i32(r.charset);
    f.i32(r.pitchAndFamily);
    f.str(r.typeface, true);
    f.str(r.fileName, true);
    f.str(r.bigFontName, true);
  } else {
    f.str(r.fileName, false);
    f.str(r.bigFontName, false);
  }
}
