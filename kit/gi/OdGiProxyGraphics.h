#pragma once
// Proxy graphics: the metafile of primitives that an entity of a class the reader does
// not know carries for viewers (DWG entity data, DXF 92/160 + 310). The decoder walks
// it once, applies the pushed model transforms and clip boundaries, and hands clean
// primitives in the entity's coordinates to a sink.
//
// Layout: RL total size, RL command count, then commands of RL size (including the
// size and type words), RL type, type-specific data padded to 4 bytes. Unknown commands
// are skipped by their size; a size that does not fit ends the graphics.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "OdCodePage.h"
#include "OdGe.h"
#include "OdGiFont.h"

class OdDbPolyline;

// Attributes the sub-entity commands set for what follows.
struct OdGiProxyTraits {
  enum ColorKind : std::uint8_t { kEntity, kByLayer, kByBlock, kAci, kRgb };
  ColorKind colorKind = kEntity;  // kEntity: the entity's own colour (nothing said yet)
  std::uint32_t color = 0;        // ACI 1..255 or 0xRRGGBB
  int layer = -1;                 // index into the layer table, -1: the entity's layer
  enum LinetypeKind : std::uint8_t { kLtEntity, kLtByLayer, kLtByBlock, kLtIndex };
  LinetypeKind linetypeKind = kLtEntity;
  int linetype = 0;               // index into the linetype table with kLtIndex
  int lineweight = -4;            // hundredths of a mm; -1 by layer, -2 by block, -3 default, -4 the entity's
  double linetypeScale = 1;
  double thickness = 0;
  bool fill = false;
  int plotStyleType = -1, plotStyleIndex = 0;  // as stored; -1 none given
};

struct OdGiProxyText {
  OdGePoint3d origin;              // left end of the baseline
  OdGeVector3d xAxis, yAxis;       // one text-height unit along and across the baseline
  OdGeVector3d normal;
  std::u16string text;
  bool raw = false;                // %% codes stay as they are
  bool backwards = false, upsideDown = false, underline = false, overline = false;
  bool hasFont = false;            // the second text forms name a font
  OdGiFontSpec font;
};

// What the decoded graphics draw. Points are in the entity's coordinates (the model
// transforms already applied).
class OdGiProxySink {
 public:
  virtual ~OdGiProxySink() = default;
  virtual void traits(const OdGiProxyTraits& t) = 0;
  virtual void polyline(std::vector<OdGePoint3d> pts, bool closed) = 0;
  // A filled area of one or more loops, holes by the odd-even rule (fill on); with fill
  // off the decoder hands outlines instead.
  virtual void polygon(std::vector<std::vector<OdGePoint3d>> loops) = 0;
  // An elliptic arc: centre + major cos t + minor sin t, t0 < t1.
  virtual void arc(const OdGePoint3d& c, const OdGeVector3d& major, const OdGeVector3d& minor, double t0, double t1) = 0;
  // A face of a shell or mesh for depth devices (3 or 4 corners).
  virtual void face(std::vector<OdGePoint3d> pts) = 0;
  virtual void text(const OdGiProxyText& t) = 0;
  // Endless lines: both ways (construction line) or one way (ray).
  virtual void xline(const OdGePoint3d& base, const OdGeVector3d& dir, bool ray) = 0;
  // A lightweight polyline with its widths and bulges, and the transform to the entity's coordinates.
  virtual void lwpolyline(const OdDbPolyline& pl, const OdGeMatrix3d& xform) = 0;
};

struct OdGiProxyDecodeResult {
  std::size_t commands = 0;  // commands read (drawn or skipped)
  std::size_t unknown = 0;   // commands skipped as unknown
  bool truncated = false;    // a size or a field ran past the data: the rest was dropped
};

struct OdGiProxyDecodeOptions {
  OdCodePageId codePage = CP_ANSI_1252;  // of the 8-bit strings
  std::size_t maxPoints = 4'000'000;     // of all primitives together
  int maxDepth = 64;                     // of pushed transforms and clips
};

OdGiProxyDecodeResult odgiDecodeProxyGraphics(std::span<const std::uint8_t> data, OdGiProxySink& sink,
                                             const OdGiProxyDecodeOptions& options = {});
