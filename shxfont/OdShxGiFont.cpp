/*
 * Adapts the shape-font services to the vectorizer's font interface. A resolver maps a style's
 * font and big-font names to a cached OdShxGiFont, and each font builds glyphs one character at a
 * time by running the services' text layout at height 1 into a sink that records stroke contours.
 * Glyphs are cached per character, including the "no glyph" answer for CJK characters that no
 * shape font carries, so that a fallback chain can hand those characters to an outline font.
 */
#include "OdShxGiFont.h"

#include <cmath>

namespace {

// Collects strokes as polylines; arcs and circles become short segments.
class ContourSink : public OdFontGeometrySink {
 public:
  explicit ContourSink(OdGiGlyph& g) : m_g(g) {}
  void addPolyline(int count, const OdGePoint3d* pts, const OdGeVector3d*, const OdGeVector3d*, long) override {
    std::vector<OdGePoint2d> c;
    c.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) c.push_back(pts[i].convert2d());
    m_g.contours.push_back(std::move(c));
  }
  void addCircle(const OdGePoint3d& centre, double r, const OdGeVector3d&, const OdGeVector3d*) override {
    // A circle takes the elliptic-arc path with a full 0 to 2π sweep.
    addEllipticArc(centre, OdGeVector3d(r, 0, 0), OdGeVector3d(0, r, 0), 0, Od2PI);
  }
  void addArcThroughPoints(const OdGePoint3d& s, const OdGePoint3d& m, const OdGePoint3d& e) override {
    OdGePoint3d centre;
    double r, t0, t1;
    // Collinear points have no circle, so the three points are kept as a two-segment polyline
    // instead.
    if (odArcThroughPoints(s, m, e, centre, r, t0, t1))
      addEllipticArc(centre, OdGeVector3d(r, 0, 0), OdGeVector3d(0, r, 0), t0, t1);
    else {
      OdGePoint3d pts[3] = {s, m, e};
      addPolyline(3, pts, nullptr, nullptr, -1);
    }
  }

 private:
  OdGiGlyph& m_g;
};

// Only A to Z are folded and other characters stay as they are, which is enough for extension
// checks and cache keys.
std::u16string lowerAscii(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return s;
}

}  // namespace

OdShxGiFont::OdShxGiFont(OdShxFontServices& services, OdTextStyleFonts fonts, OdCodePageId codePage, std::string name)
    : m_services(services), m_fonts(std::move(fonts)), m_codePage(codePage), m_name(std::move(name)) {}

double OdShxGiFont::descent() const {
  // Descent is below over above of the normal font, so above 6 and below 2 give 0.333. The value
  // 0.3 is used when there is no font or its above height is not positive.
  if (!m_fonts.font) return 0.3;
  double above = m_fonts.font->getAbove();
  return above > 0 ? m_fonts.font->getBelow() / above : 0.3;
}

const OdGiGlyph* OdShxGiFont::glyph(char32_t ch) {
  auto it = m_cache.find(ch);
  // A cached nullopt marks a character with no shape glyph, so it answers null without running the
  // layout again. std::unordered_map keeps element addresses across rehashing, so returned
  // pointers stay valid while the font lives.
  if (it != m_cache.end()) return it->second ? &*it->second : nullptr;
  std::u16string s;
  // Characters beyond the basic plane are split into a UTF-16 surrogate pair.
  if (ch >= 0x10000) {
    s.push_back(static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10)));
    s.push_back(static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF)));
  } else {
    s.push_back(static_cast<char16_t>(ch));
  }
  OdTextParams p;
  p.height = 1.0;
  p.rawText = true;
  p.codePage = m_codePage;
  auto items = m_services.iterateText(m_fonts, OdString(s), p);
  // A missing character is recognised only when the text gives a single item marked for fallback.
  // It is cached as absent so that the fallback chain's next font draws it.
  if (items.size() == 1 && items[0].fallback) {
    m_cache.emplace(ch, std::nullopt);
    return nullptr;
  }
  OdGiGlyph g;
  ContourSink sink(g);
  OdTextLayout lay = m_services.drawText(m_fonts, OdString(s), p, &sink);
  // At height 1 the layout's end x is the advance in text-height units.
  g.advance = lay.endPoint.x;
  g.filled = false;
  return &*m_cache.emplace(ch, std::move(g)).first->second;
}

OdShxGiFontResolver::OdShxGiFontResolver(OdShxFontServices& services, std::shared_ptr<OdGiFontResolver> next)
    : m_services(services), m_next(std::move(next)) {
  m_cjkSpec.typeface = u"Noto Sans CJK SC";
}

void OdShxGiFontResolver::setCodePage(OdCodePageId codePage) {
  // Fonts built earlier keep the code page they were made with, so they are dropped when the code
  // page changes. Setting the same code page keeps them.
  if (codePage != m_codePage) m_cache.clear();
  m_codePage = codePage;
}

bool OdShxGiFontResolver::isOutlineFontName(const std::u16string& fileName) {
  // Names shorter than four characters never match.
  std::u16string n = lowerAscii(fileName);
  for (const char16_t* ext : {u".ttf", u".ttc", u".otf"})
    if (n.size() >= 4 && n.compare(n.size() - 4, 4, ext) == 0) return true;
  return false;
}

OdGiFontPtr OdShxGiFontResolver::resolve(const OdGiFontSpec& spec) {
  // Outline-font files, and specs that give only a typeface, go to the next resolver, or to a
  // box-font resolver when there is none.
  if (isOutlineFontName(spec.fileName) || (spec.fileName.empty() && !spec.typeface.empty())) {
    if (m_next) return m_next->resolve(spec);
    return OdGiBoxFontResolver().resolve(spec);
  }
  // The key folds case, so "Romans.shx" and "ROMANS.SHX" share one font. The '|' keeps the file
  // name and the big-font name apart.
  std::u16string key = lowerAscii(spec.fileName) + u'|' + lowerAscii(spec.bigFontName);
  auto it = m_cache.find(key);
  if (it != m_cache.end()) return it->second;
  OdTextStyleFonts fonts = m_services.styleFonts(OdString(spec.fileName), OdString(spec.bigFontName));
  auto shx = std::make_shared<OdShxGiFont>(m_services, fonts, m_codePage, OdString(spec.fileName).toUtf8());
  OdGiFontPtr font = shx;
  // The shape font comes first and the CJK spec's outline font second, so characters that glyph()
  // answers null for are drawn by the outline font.
  if (m_next) font = std::make_shared<OdGiFallbackFont>(std::vector<OdGiFontPtr>{shx, m_next->resolve(m_cjkSpec)});
  m_cache.emplace(key, font);
  return font;
}
