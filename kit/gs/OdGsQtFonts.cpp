#include "OdGsQtFonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>
#include <unordered_map>

namespace {

class QtFace : public OdGiFont {
 public:
  QtFace(const QString& family, bool bold, bool italic) : m_name(family.toStdString()) {
    QFont f(family);
    f.setPixelSize(200);
    f.setBold(bold);
    f.setItalic(italic);
    f.setStyleStrategy(QFont::NoFontMerging);
    m_raw = QRawFont::fromFont(f);
    QFontMetricsF fm(f);
    m_cap = fm.capHeight() > 1 ? fm.capHeight() : 140;
    m_descent = fm.descent() / m_cap;
  }
  bool valid() const { return m_raw.isValid(); }
  const OdGiGlyph* glyph(char32_t ch) override {
    auto it = m_cache.find(ch);
    if (it != m_cache.end()) return it->second.get();
    std::unique_ptr<OdGiGlyph> g;
    if (ch == 0xA0) ch = U' ';
    if (m_raw.supportsCharacter(uint(ch))) {
      QString s = QString::fromUcs4(&ch, 1);
      QList<quint32> idx = m_raw.glyphIndexesForString(s);
      if (!idx.isEmpty() && idx[0] != 0) {
        g = std::make_unique<OdGiGlyph>();
        g->filled = true;
        QList<QPointF> adv = m_raw.advancesForGlyphIndexes(idx);
        g->advance = adv.isEmpty() ? 0.8 : adv[0].x() / m_cap;
        QPainterPath path = m_raw.pathForGlyph(idx[0]);
        for (const QPolygonF& poly : path.toSubpathPolygons()) {
          std::vector<OdGePoint2d> c;
          c.reserve(std::size_t(poly.size()));
          for (const QPointF& p : poly) c.emplace_back(p.x() / m_cap, -p.y() / m_cap);
          if (c.size() >= 3) g->contours.push_back(std::move(c));
        }
      }
    }
    const OdGiGlyph* r = g.get();
    m_cache.emplace(ch, std::move(g));
    return r;
  }
  double descent() const override { return m_descent; }
  std::string name() const override { return m_name; }

 private:
  std::string m_name;
  QRawFont m_raw;
  double m_cap = 140, m_descent = 0.3;
  std::unordered_map<char32_t, std::unique_ptr<OdGiGlyph>> m_cache;
};

std::u16string lower(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return s;
}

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
  if (!QGuiApplication::instance()) return nullptr;
  std::string key = family + (bold ? "|b" : "") + (italic ? "|i" : "");
  auto it = m_faces.find(key);
  if (it != m_faces.end()) return it->second;
  auto face = std::make_shared<QtFace>(QString::fromStdString(family), bold, italic);
  OdGiFontPtr r = face->valid() ? face : nullptr;
  m_faces[key] = r;
  return r;
}

OdGiFontPtr OdGsQtFontResolver::resolve(const OdGiFontSpec& spec) {
  std::u16string key = lower(spec.fileName) + u"|" + lower(spec.bigFontName) + u"|" + lower(spec.typeface) +
                       (spec.bold ? u"|b" : u"") + (spec.italic ? u"|i" : u"");
  auto it = m_resolved.find(key);
  if (it != m_resolved.end()) return it->second;
  std::vector<OdGiFontPtr> chain;
  std::u16string file = lower(spec.fileName);
  bool trueType = !spec.typeface.empty() || file.ends_with(u".ttf") || file.ends_with(u".ttc") || file.ends_with(u".otf");
  if (trueType) {
    std::u16string fam = !spec.typeface.empty() ? spec.typeface : baseName(spec.fileName);
    std::string family = QString::fromStdU16String(fam).toStdString();
    // Common Windows faces by their file names.
    static const std::map<std::string, std::string> byFile = {
        {"arial", "Arial"}, {"arialbd", "Arial"}, {"times", "Times New Roman"}, {"simsun", "SimSun"},
        {"simhei", "SimHei"}, {"simfang", "FangSong"}, {"simkai", "KaiTi"}, {"msyh", "Microsoft YaHei"},
        {"cour", "Courier New"}, {"calibri", "Calibri"}, {"tahoma", "Tahoma"}, {"verdana", "Verdana"}};
    auto f = byFile.find(QString::fromStdString(family).toLower().toStdString());
    if (f != byFile.end()) family = f->second;
    if (auto face = trueTypeFace(family, spec.bold, spec.italic)) chain.push_back(face);
  }
  // Shape fonts (and TrueType faces Qt could not match) are drawn with a plain sans face.
  if (chain.empty())
    if (auto face = trueTypeFace("Liberation Sans")) chain.push_back(face);
  if (chain.empty())
    if (auto face = trueTypeFace("DejaVu Sans")) chain.push_back(face);
  if (auto cjk = trueTypeFace("WenQuanYi Micro Hei")) chain.push_back(cjk);
  if (auto any = trueTypeFace("DejaVu Sans")) chain.push_back(any);
  OdGiFontPtr font = std::make_shared<OdGiFallbackFont>(std::move(chain));
  m_resolved[key] = font;
  return font;
}

OdGsQtFontResolver& odgsDefaultFontResolver() {
  static OdGsQtFontResolver r;
  return r;
}
