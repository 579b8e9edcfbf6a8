/*
 * Resolves a font request to a fallback font built from a chain of faces. TrueType requests become
 * Qt raw-font faces scaled so that the cap height is one unit. Shape-font requests become faces
 * that record the strokes the installed font services draw for one character. Both kinds of face
 * build a glyph the first time it is asked for and cache it, null included. The resolver caches
 * faces by family and style and caches whole chains by the lower-cased request, dropping the
 * chains whenever the installed services change.
 */
#include "OdGsQtFonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>
#include <unordered_map>

#include "OdFont.h"

namespace {

// A face that makes each glyph once and keeps it under the character asked for;
// null glyphs (characters it lacks) are kept too.
class CachedFace : public OdGiFont {
 public:
  const OdGiGlyph* glyph(char32_t ch) override {
    auto it = m_cache.find(ch);
    if (it != m_cache.end()) return it->second.get();
    // A null glyph is stored too, so a character the face lacks is built only once.
    return m_cache.emplace(ch, makeGlyph(ch)).first->second.get();
  }
  double descent() const override { return m_descent; }
  std::string name() const override { return m_name; }

 protected:
  explicit CachedFace(std::string name) : m_name(std::move(name)) {}
  virtual std::unique_ptr<OdGiGlyph> makeGlyph(char32_t ch) = 0;

  std::string m_name;
  double m_descent = 0.3;

 private:
  std::unordered_map<char32_t, std::unique_ptr<OdGiGlyph>> m_cache;
};

class QtFace : public CachedFace {
 public:
  QtFace(const QString& family, bool bold, bool italic) : CachedFace(family.toStdString()) {
    QFont f(family);
    // Outlines are taken at a large pixel size and then divided by m_cap, so glyphs come out in
    // cap-height units.
    f.setPixelSize(200);
    f.setBold(bold);
    f.setItalic(italic);
    // Without merging, the raw font holds only this family's glyphs, so a missing character stays
    // null here rather than being drawn from another system font.
    f.setStyleStrategy(QFont::NoFontMerging);
    m_raw = QRawFont::fromFont(f);
    QFontMetricsF fm(f);
    // When the metrics report no cap height, 140 is assumed. With that value, an advance of 112
    // pixels becomes 0.8.
    m_cap = fm.capHeight() > 1 ? fm.capHeight() : 140;
    // The descent is stored in the same cap-height units as the glyphs.
    m_descent = fm.descent() / m_cap;
  }
  bool valid() const { return m_raw.isValid(); }

 private:
  std::unique_ptr<OdGiGlyph> makeGlyph(char32_t ch) override {
    std::unique_ptr<OdGiGlyph> g;
    // A no-break space is drawn as an ordinary space.
    if (ch == 0xA0) ch = U' ';
    if (m_raw.supportsCharacter(uint(ch))) {
      QString s = QString::fromUcs4(&ch, 1);
      QList<quint32> idx = m_raw.glyphIndexesForString(s);
      // Glyph index 0 is the font's missing-glyph shape, so it counts as not found.
      if (!idx.isEmpty() && idx[0] != 0) {
        g = std::make_unique<OdGiGlyph>();
        g->filled = true;
        QList<QPointF> adv = m_raw.advancesForGlyphIndexes(idx);
        g->advance = adv.isEmpty() ? 0.8 : adv[0].x() / m_cap;
        QPainterPath path = m_raw.pathForGlyph(idx[0]);
        for (const QPolygonF& poly : path.toSubpathPolygons()) {
          std::vector<OdGePoint2d> c;
          c.reserve(std::size_t(poly.size()));
          // Qt's y axis points down, so y is negated. With a cap height of 140, a point at y =
          // -140 becomes 1.0.
          for (const QPointF& p : poly) c.emplace_back(p.x() / m_cap, -p.y() / m_cap);
          // Subpaths with fewer than three points enclose no area and are dropped.
          if (c.size() >= 3) g->contours.push_back(std::move(c));
        }
      }
    }
    return g;
  }

  QRawFont m_raw;
  double m_cap = 140;
};

// Collects the strokes of one character.
class StrokeSink : public OdFontGeometrySink {
 public:
  std::vector<std::vector<OdGePoint2d>> strokes;
  // Only x and y are kept; z, the vectors and the last argument are ignored.
  void addPolyline(int count, const OdGePoint3d* p, const OdGeVector3d*, const OdGeVector3d*, long) override {
    if (count <= 0 || !p) return;
    std::vector<OdGePoint2d> c;
    for (int i = 0; i < count; ++i) c.emplace_back(p[i].x, p[i].y);
    strokes.push_back(std::move(c));
  }
  void addCircle(const OdGePoint3d& c, double r, const OdGeVector3d&, const OdGeVector3d*) override {
    // A circle becomes a full elliptic arc with equal radii, from 0 to 2π.
    addEllipticArc(c, OdGeVector3d(r, 0, 0), OdGeVector3d(0, r, 0), 0, Od2PI);
  }
  void addArcThroughPoints(const OdGePoint3d& a, const OdGePoint3d& m, const OdGePoint3d& b) override {
    // Circle through three points.
    double ax = a.x, ay = a.y, bx = m.x, by = m.y, cx = b.x, cy = b.y;
    // d is zero when the three points are collinear, and they are then drawn as a two-segment
    // polyline.
    double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    if (std::fabs(d) < 1e-12) {
      OdGePoint3d pts[3] = {a, m, b};
      addPolyline(3, pts, nullptr, nullptr, -1);
      return;
    }
    double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) + (cx * cx + cy * cy) * (ay - by)) / d;
    double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) + (cx * cx + cy * cy) * (bx - ax)) / d;
    double r = std::hypot(ax - ux, ay - uy);
    double t0 = std::atan2(ay - uy, ax - ux), tm = std::atan2(by - uy, bx - ux), t1 = std::atan2(cy - uy, cx - ux);
    auto norm = [](double t) { while (t < 0) t += Od2PI; while (t >= Od2PI) t -= Od2PI; return t; };
    double s1 = norm(t1 - t0), sm = norm(tm - t0);
    // s1 is the counter-clockwise angle from the start to the end, and sm is the angle to the
    // middle point. If the middle lies within s1, the sweep runs counter-clockwise; otherwise it
    // runs clockwise. For example, with a at 0, m at 3π/2 and b at π, sm exceeds s1 and the sweep
    // is -π.
    double sweep = sm <= s1 ? s1 : s1 - Od2PI;
    addEllipticArc(OdGePoint3d(ux, uy, 0), OdGeVector3d(r, 0, 0), OdGeVector3d(0, r, 0), t0, t0 + sweep);
  }
};

// A shape font (and its big font) of the installed font services, one character at a time.
// Characters are drawn through the services installed when they are asked for: none
// without services (those that made the face may be gone).
class ShapeFace : public CachedFace {
 public:
  ShapeFace(OdTextStyleFonts fonts, std::string name) : CachedFace(std::move(name)), m_fonts(std::move(fonts)) {
    double above = m_fonts.font ? m_fonts.font->getAbove() : 1;
    double below = m_fonts.font ? m_fonts.font->getBelow() : 0.3;
    // The descent is the part below the baseline as a fraction of the part above it.
    m_descent = above > 0 ? below / above : 0.3;
  }

 private:
  std::unique_ptr<OdGiGlyph> makeGlyph(char32_t ch) override {
    std::unique_ptr<OdGiGlyph> g;
    OdFontServices* services = odFontServices();
    // Only characters that fit in one UTF-16 unit can be passed, since a single char16_t is drawn.
    if (services && ch < 0x10000 && ch > 3) {
      StrokeSink sink;
      OdTextParams p;
      // A height of 1 puts the strokes and endPoint.x in units of the text height, so endPoint.x
      // serves as the advance.
      p.height = 1;
      p.rawText = true;
      char16_t c16 = char16_t(ch);
      OdTextLayout lay = services->drawText(m_fonts, OdString(&c16, 1), p, &sink);
      // The glyph is kept only when the face's own fonts drew the character. A substitution or
      // fallback leaves it null, so later faces in the chain can supply it.
      if (lay.substitutedCount == 0 && lay.fallbackCount == 0 && std::isfinite(lay.endPoint.x)) {
        g = std::make_unique<OdGiGlyph>();
        g->advance = lay.endPoint.x;
        g->contours = std::move(sink.strokes);
        g->filled = false;
      }
    }
    return g;
  }

  OdTextStyleFonts m_fonts;
};

// Only ASCII letters are lowered.
std::u16string lower(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return s;
}

// The directory and extension are stripped, accepting either slash; "C:\\Fonts\\arialbd.ttf" gives
// "arialbd".
std::u16string baseName(const std::u16string& file) {
  std::u16string s = file;
  for (auto& c : s)
    if (c == u'\\') c = u'/';
  auto slash = s.rfind(u'/');
  if (slash != std::u16string::npos) s = s.substr(slash + 1);
  auto dot = s.rfind(u'.');
  if (dot != std::u16string::npos) s = s.substr(0, dot);
  return s;
}

}  // namespace

OdGsQtFontResolver::OdGsQtFontResolver() = default;
OdGsQtFontResolver::~OdGsQtFontResolver() = default;

OdGiFontPtr OdGsQtFontResolver::trueTypeFace(const std::string& family, bool bold, bool italic) {
  // Without a GUI application, nothing is cached, so a later call can still succeed.
  if (!QGuiApplication::instance()) return nullptr;
  std::string key = family + (bold ? "|b" : "") + (italic ? "|i" : "");
  auto it = m_faces.find(key);
  if (it != m_faces.end()) return it->second;
  auto face = std::make_shared<QtFace>(QString::fromStdString(family), bold, italic);
  // A face Qt could not load is cached as null and is not tried again.
  OdGiFontPtr r = face->valid() ? face : nullptr;
  m_faces[key] = r;
  return r;
}

OdGiFontPtr OdGsQtFontResolver::resolve(const OdGiFontSpec& spec) {
  // Shape faces are made from the fonts of the installed services: none is kept once other
  // services were installed or these removed.
  if (m_services != odFontServices()) {
    m_resolved.clear();
    m_services = odFontServices();
  }
  // The key covers every field used below, so equal requests share one chain.
  std::u16string key = lower(spec.fileName) + u"|" + lower(spec.bigFontName) + u"|" + lower(spec.typeface) +
                       (spec.bold ? u"|b" : u"") + (spec.italic ? u"|i" : u"");
  auto it = m_resolved.find(key);
  if (it != m_resolved.end()) return it->second;
  std::vector<OdGiFontPtr> chain;
  std::u16string file = lower(spec.fileName);
  // A typeface name or a TrueType or OpenType file extension selects Qt; anything else is treated
  // as a shape font.
  bool trueType = !spec.typeface.empty() || file.ends_with(u".ttf") || file.ends_with(u".ttc") || file.ends_with(u".otf");
  if (trueType) {
    std::u16string fam = !spec.typeface.empty() ? spec.typeface : baseName(spec.fileName);
    std::string family = QString::fromStdU16String(fam).toStdString();
    // Common Windows faces by their file names.
    static const std::map<std::string, std::string> byFile = {
        {"arial", "Arial"}, {"arialbd", "Arial"}, {"times", "Times New Roman"}, {"simsun", "SimSun"},
        {"simhei", "SimHei"}, {"simfang", "FangSong"}, {"simkai", "KaiTi"}, {"msyh", "Microsoft YaHei"},
        {"cour", "Courier New"}, {"calibri", "Calibri"}, {"tahoma", "Tahoma"}, {"verdana", "Verdana"}};
    // File base names are matched case-insensitively, so "ARIALBD" maps to "Arial"; boldness comes
    // from the request, not from the file name.
    auto f = byFile.find(QString::fromStdString(family).toLower().toStdString());
    if (f != byFile.end()) family = f->second;
    if (auto face = trueTypeFace(family, spec.bold, spec.italic)) chain.push_back(face);
  }
  // Shape fonts through the installed font services (their built-in font when the file is missing).
  if (!trueType && odFontServices()) {
    // An empty file name asks the services for "txt".
    std::u16string name = spec.fileName.empty() ? u"txt" : spec.fileName;
    OdTextStyleFonts f = odFontServices()->styleFonts(OdString(name), OdString(spec.bigFontName));
    if (f.font) chain.push_back(std::make_shared<ShapeFace>(f, OdString(name).toUtf8()));
  }
  // Shape fonts without services (and TrueType faces Qt could not match) are drawn with a plain sans face.
  if (chain.empty())
    if (auto face = trueTypeFace("Liberation Sans")) chain.push_back(face);
  // This second sans face is tried only when the first is missing too.
  if (chain.empty())
    if (auto face = trueTypeFace("DejaVu Sans")) chain.push_back(face);
  // These faces are appended after the primary face for every request.
  if (auto cjk = trueTypeFace("WenQuanYi Micro Hei")) chain.push_back(cjk);
  if (auto any = trueTypeFace("DejaVu Sans")) chain.push_back(any);
  OdGiFontPtr font = std::make_shared<OdGiFallbackFont>(std::move(chain));
  m_resolved[key] = font;
  return font;
}

OdGsQtFontResolver& odgsDefaultFontResolver() {
  // A function-local static: the first call creates the single resolver.
  static OdGsQtFontResolver r;
  return r;
}
