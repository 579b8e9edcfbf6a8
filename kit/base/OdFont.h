#pragma once
// The kit's font interface: what the vectorizer calls to draw and measure text,
// whatever the font's format. Shape fonts and the font services live in shxfont/;
// the host installs the services with odSetFontServices().
#include <cstdint>
#include <functional>
#include <vector>

#include "OdCodePage.h"
#include "OdGe.h"
#include "OdRxObject.h"
#include "OdStreamBuf.h"
#include "OdString.h"

// Receives the strokes of glyphs and text. Points are 3D with z = 0; the normal is (0, 0, 1).
class OdFontGeometrySink {
 public:
  virtual ~OdFontGeometrySink() = default;
  virtual void addPolyline(int count, const OdGePoint3d* points, const OdGeVector3d* normal = nullptr,
                           const OdGeVector3d* extrusion = nullptr, long subEntMarker = -1) = 0;
  virtual void addCircle(const OdGePoint3d& centre, double radius, const OdGeVector3d& normal,
                         const OdGeVector3d* extrusion = nullptr) = 0;
  // A circular arc from start through middle to end.
  virtual void addArcThroughPoints(const OdGePoint3d& start, const OdGePoint3d& middle, const OdGePoint3d& end) = 0;

  // The affine image of a circular arc: the points centre + u*cos(t) + v*sin(t) for t from
  // startParam to endParam (u and v need not be perpendicular or of equal length). Text with a
  // width factor or an oblique angle turns arcs into these. By default it is drawn as a
  // polyline of short segments.
  virtual void addEllipticArc(const OdGePoint3d& centre, const OdGeVector3d& u, const OdGeVector3d& v,
                              double startParam, double endParam) {
    double sweep = endParam - startParam;
    if (!std::isfinite(sweep) || !std::isfinite(startParam)) return;
    int n = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / (OdPI / 32))), 2, 256);
    std::vector<OdGePoint3d> pts(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
      double t = startParam + sweep * i / n;
      pts[static_cast<std::size_t>(i)] = centre + u * std::cos(t) + v * std::sin(t);
    }
    addPolyline(n + 1, pts.data());
  }

  // Hook for characters that no shape font of the style can draw (Chinese text whose big
  // font is missing): a sink that can draw them with a system outline font does so at
  // the given place and returns true with the pen advance in text units; the default
  // declines, and the text services then draw the font's substitute character.
  struct FallbackChar {
    char32_t ch;             // the Unicode character
    OdGeMatrix3d transform;  // maps the unit em box (baseline at y = 0, cap height 1) into text coordinates
    double height;           // the text height
    double widthFactor;
    double obliqueAngle;     // radians
  };
  virtual bool drawFallbackCharacter(const FallbackChar& ch, double& advanceX) { return false; }
};

// A drawing context: the kit's extents calculators report kind 7.
class OdFontDrawContext {
 public:
  enum { kExtentsCalculation = 7 };
  virtual ~OdFontDrawContext() = default;
  virtual int drawingKind() const = 0;
  virtual OdFontGeometrySink* geometry() = 0;
};

// The text style record passed with every character.
struct OdFontTextStyle {
  enum Flags : unsigned {
    kVertical = 0x02,
    kUnderline = 0x04,
    kOverline = 0x08,
    kLastCall = 0x10,     // the closing call (code 0) after a string
    kMeasureOnly = 0x40,  // strokes are not kept, only advance and box
  };
  unsigned flags = 0;  // only the low byte is read
  double widthFactor = 1.0;
};

// Bits of a font's kind word (set by loading).
namespace OdFontKind {
enum : unsigned {
  kBigFont = 0x001,
  kUnicode = 0x002,
  kShapes10 = 0x004,
  kShapes11 = 0x008,
  kSpecialAt248 = 0x010,  // degree, plus-minus, diameter at 248, 241, 237
  kSpecialAt126 = 0x040,  // the same signs at 126, 96, 110
  kShapes11Header = 0x100,
};
}

class OdFont : public OdRxObject {
 public:
  // The kind word (OdFontKind bits); 0 until loaded.
  unsigned getFlags() const { return m_kind; }
  void setFlags(unsigned kind) { m_kind = kind; }

  virtual int load(OdStreamBuf& stream) = 0;
  // Draws one character at the origin in font units; advance receives the pen offset to
  // the next character. Returns 0, or 29 when the font has no glyph (advance (0, 0)).
  virtual int drawCharacter(std::uint16_t code, OdGePoint2d& advance, OdFontGeometrySink* sink,
                            const OdFontTextStyle& style) = 0;
  virtual int drawCharacterInContext(std::uint16_t code, OdGePoint2d& advance, OdFontDrawContext* context,
                                     const OdFontTextStyle& style) = 0;
  virtual double getAbove() const = 0;
  virtual double getBelow() const = 0;
  virtual int getShapeNumbers(std::vector<std::uint16_t>& numbers) const = 0;
  virtual bool hasShape(std::uint16_t code) const = 0;
  virtual double getHeight() const { return getAbove() + getBelow(); }
  virtual double underlinePosition(double height) const { return height * -0.2; }
  virtual double overlinePosition(double height) const { return height * 1.2; }
  virtual bool isShapeFont() const { return false; }
  // The advance of a character and, when asked for (non-null, two points each), the
  // overline and underline segments the style's flags call for.
  virtual void getCharacterBox(std::uint16_t code, OdGePoint2d& advance, OdGePoint3d* overline,
                               OdGePoint3d* underline, const OdFontTextStyle& style) = 0;
  // Outline of a character for outline fonts; shape fonts have none (-1).
  virtual int getGlyphOutline(std::uint16_t code, void*, void*, void*) { return -1; }
  virtual int supportsVertical() const { return 0; }
  virtual OdString shapeName(std::uint16_t code) const { return {}; }
  virtual std::uint16_t shapeNumberByName(const OdString& name) const { return 0; }

 protected:
  unsigned m_kind = 0;
};
using OdFontPtr = OdSmartPtr<OdFont>;

// ---- Text services -------------------------------------------------------------------

// The fonts a text style resolves to.
struct OdTextStyleFonts {
  OdFontPtr font;           // the normal font (a built-in font when the file was not found)
  OdFontPtr bigFont;        // null when the style has none or its file was not found
  bool fontFound = false;   // the normal font's file was found and loaded
  bool bigFontMissing = false;  // the style names a big font that could not be loaded
};

// One string of drawing text to lay out, in text coordinates: the insertion point at the
// origin, the baseline on the x axis.
struct OdTextParams {
  double height = 1.0;
  double widthFactor = 1.0;
  double obliqueAngle = 0.0;  // radians, positive leans right
  bool vertical = false;
  bool underline = false;     // initial state; %%u toggles it
  bool overline = false;      // initial state; %%o toggles it
  bool rawText = false;       // true: no %% sequences
  OdCodePageId codePage = CP_UNDEFINED;  // the drawing's code page
};

struct OdTextLayout {
  OdGePoint2d endPoint;     // the pen after the last character, in text units
  OdGePoint2d minPoint, maxPoint;  // box of everything drawn (both (0,0) when nothing)
  bool boxValid = false;
  int fallbackCount = 0;    // characters drawn by the sink's fallback hook
  int substitutedCount = 0; // characters no font had (drawn as the font's substitute)
};

class OdFontServices {
 public:
  virtual ~OdFontServices() = default;
  // Finds, loads (once) and pairs the fonts of a text style by their file names as the
  // drawing stores them ("txt", "TXT.SHX", "fonts\gbcbig.shx"); the drawing may be null.
  virtual OdTextStyleFonts styleFonts(const OdString& fontFile, const OdString& bigFontFile) = 0;
  // Draws (sink non-null) or measures (sink null) one string.
  virtual OdTextLayout drawText(const OdTextStyleFonts& fonts, const OdString& text, const OdTextParams& params,
                                OdFontGeometrySink* sink) = 0;
};

// The services the host installed (null until then). Header-only so that the kit can
// reach the services without linking the font library.
inline OdFontServices*& odFontServicesSlot() {
  static OdFontServices* services = nullptr;
  return services;
}
inline void odSetFontServices(OdFontServices* services) { odFontServicesSlot() = services; }
inline OdFontServices* odFontServices() { return odFontServicesSlot(); }
