#pragma once
// What the vectorizer needs of a font: advances for laying text out and glyph
// geometry for drawing it. Glyphs are in text-height units: the height of a
// capital letter is 1, the baseline is y = 0.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "OdGe.h"

struct OdGiGlyph {
  // Strokes (open polylines) for shape fonts; closed contours for outline fonts.
  std::vector<std::vector<OdGePoint2d>> contours;
  bool filled = false;
  double advance = 0.0;
};

class OdGiFont {
 public:
  virtual ~OdGiFont() = default;
  // The glyph of a character, or null when this font has none.
  virtual const OdGiGlyph* glyph(char32_t ch) = 0;
  // Distance below the baseline that descenders reach (text-height units).
  virtual double descent() const { return 0.3; }
  virtual std::string name() const = 0;
};
using OdGiFontPtr = std::shared_ptr<OdGiFont>;

// What a text style asks for: an SHX font and big font, or a TrueType face.
struct OdGiFontSpec {
  std::u16string fileName;     // "txt", "simplex.shx", "arial.ttf"...
  std::u16string bigFontName;  // "gbcbig.shx"
  std::u16string typeface;     // TrueType family from the style, when given
  bool bold = false, italic = false;
  bool operator==(const OdGiFontSpec&) const = default;
};

// Turns a font spec into a font. Implementations always return a font that has
// some glyph for everything (missing characters fall back to other fonts and at
// last to a box).
class OdGiFontResolver {
 public:
  virtual ~OdGiFontResolver() = default;
  virtual OdGiFontPtr resolve(const OdGiFontSpec& spec) = 0;
};

// A font that draws every character as a box: the last fallback, and all that the
// vectorizer has when nobody gave it a resolver.
class OdGiBoxFont : public OdGiFont {
 public:
  const OdGiGlyph* glyph(char32_t ch) override;
  std::string name() const override { return "box"; }

 private:
  OdGiGlyph m_box, m_space;
  bool m_init = false;
};

class OdGiBoxFontResolver : public OdGiFontResolver {
 public:
  OdGiFontPtr resolve(const OdGiFontSpec&) override {
    if (!m_font) m_font = std::make_shared<OdGiBoxFont>();
    return m_font;
  }

 private:
  OdGiFontPtr m_font;
};

// Chains fonts: the first that has a glyph draws it.
class OdGiFallbackFont : public OdGiFont {
 public:
  explicit OdGiFallbackFont(std::vector<OdGiFontPtr> chain) : m_chain(std::move(chain)) {}
  const OdGiGlyph* glyph(char32_t ch) override {
    for (auto& f : m_chain)
      if (f)
        if (const OdGiGlyph* g = f->glyph(ch)) return g;
    return m_box.glyph(ch);
  }
  double descent() const override { return m_chain.empty() || !m_chain[0] ? 0.3 : m_chain[0]->descent(); }
  std::string name() const override { return m_chain.empty() || !m_chain[0] ? "box" : m_chain[0]->name(); }

 private:
  std::vector<OdGiFontPtr> m_chain;
  OdGiBoxFont m_box;
};
