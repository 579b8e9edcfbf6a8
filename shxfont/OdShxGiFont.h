#pragma once
// Shape fonts for the vectorizer: glyphs of a text style's SHX fonts in text-height units.
#include <memory>
#include <optional>
#include <unordered_map>

#include "OdGiFont.h"
#include "OdShxFontServices.h"

class OdShxGiFont : public OdGiFont {
 public:
  OdShxGiFont(OdShxFontServices& services, OdTextStyleFonts fonts, OdCodePageId codePage, std::string name);
  // Null for characters that no shape font of the style has (CJK text whose big font is
  // missing): the next font of a fallback chain draws those. Other missing characters
  // get the font's substitute, as shape fonts do.
  const OdGiGlyph* glyph(char32_t ch) override;
  double descent() const override;
  std::string name() const override { return m_name; }
  const OdTextStyleFonts& fonts() const { return m_fonts; }

 private:
  OdShxFontServices& m_services;
  OdTextStyleFonts m_fonts;
  OdCodePageId m_codePage;
  std::string m_name;
  std::unordered_map<char32_t, std::optional<OdGiGlyph>> m_cache;
};

// Resolves text styles to shape fonts; TrueType styles, and the CJK characters that a
// style's shape fonts lack, go to the next resolver (the host's outline fonts).
class OdShxGiFontResolver : public OdGiFontResolver {
 public:
  explicit OdShxGiFontResolver(OdShxFontServices& services, std::shared_ptr<OdGiFontResolver> next = nullptr);
  // The drawing's code page, for double-byte big-font codes.
  void setCodePage(OdCodePageId codePage);
  // What the next resolver is asked for when CJK text needs an outline font.
  void setCjkFallbackSpec(const OdGiFontSpec& spec) { m_cjkSpec = spec; }
  OdGiFontPtr resolve(const OdGiFontSpec& spec) override;
  static bool isOutlineFontName(const std::u16string& fileName);

 private:
  OdShxFontServices& m_services;
  std::shared_ptr<OdGiFontResolver> m_next;
  OdCodePageId m_codePage = CP_UNDEFINED;
  OdGiFontSpec m_cjkSpec;
  std::unordered_map<std::u16string, OdGiFontPtr> m_cache;
};
