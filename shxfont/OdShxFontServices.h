#pragma once
// The kit's font services for shape fonts: finding font files, caching loaded fonts,
// pairing big fonts with normal fonts, and laying out drawing text character by character.
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "OdFont.h"
#include "OdFontTable.h"
#include "OdShxFont.h"

class OdShxFontServices : public OdFontServices {
 public:
  // File-kind codes of the host's support-file search.
  enum FileKind { kFontFile = 1, kCompiledShapeFile = 2, kTrueTypeFontFile = 3, kPatternFile = 6, kFontMapFile = 8 };
  // The host's support-file search: full path of a file, or empty when not found.
  using FindFileFn = std::function<OdString(const OdString& fileName, int fileKind)>;

  explicit OdShxFontServices(FindFileFn find = {});
  ~OdShxFontServices() override;

  // A search through folders in order, names compared without regard to case.
  static FindFileFn folderSearch(std::vector<OdString> folders);

  // The name the search is asked for: the last part of a "\" or "/" path, with ".shx"
  // added unless it ends in .shx, .pat, .ttf or .ttc.
  static OdString searchName(const OdString& styleFileName);
  // Full path of a font file, or empty.
  OdString findFontFile(const OdString& styleFileName);
  // The loaded font of a file (loaded once); null when not found or not a shape font.
  OdFontPtr loadFont(const OdString& styleFileName);

  OdTextStyleFonts styleFonts(const OdString& fontFile, const OdString& bigFontFile) override;
  OdTextLayout drawText(const OdTextStyleFonts& fonts, const OdString& text, const OdTextParams& params,
                        OdFontGeometrySink* sink) override;

  const OdFontTable& fontTable() const { return m_table; }

  // One character of drawing text after %% sequences and double-byte codes are resolved.
  struct TextItem {
    OdFont* font = nullptr;  // null: no shape font has it (see fallback)
    std::uint16_t code = 0;
    bool bigFont = false;
    char32_t ch = 0;         // the Unicode character it came from
    bool fallback = false;   // a CJK character for the sink's fallback hook
    bool underline = false, overline = false;
  };
  std::vector<TextItem> iterateText(const OdTextStyleFonts& fonts, const OdString& text,
                                    const OdTextParams& params) const;

 private:
  std::recursive_mutex m_mutex;
  FindFileFn m_find;
  OdFontTable m_table;
  std::map<OdString, OdString> m_paths;    // search name (lower case) -> path ("" when not found)
  std::map<OdString, OdFontPtr> m_fonts;   // path -> font (null when it could not be loaded)
  std::map<std::pair<OdString, OdString>, OdFontPtr> m_pairs;  // (big font path, normal font key) -> big font
};

// The circle through three points and the parameter range from start through middle to
// end (counter-clockwise, t0 < t1); false when the points are collinear.
bool odArcThroughPoints(const OdGePoint3d& start, const OdGePoint3d& middle, const OdGePoint3d& end,
                        OdGePoint3d& centre, double& radius, double& t0, double& t1);

// Whether a character belongs to the East Asian scripts that big fonts carry.
bool odIsCjkCharacter(char32_t ch);
