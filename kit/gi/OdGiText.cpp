/*
 * Measures strings by their glyph advances, turns UTF-16 into code points, decodes %% codes, and
 * lays out multiline text with its inline formatting. odgiLayoutMText has a Parser split the
 * contents into pieces (words, single spaces, stacks, tabs and breaks). Each piece carries a copy
 * of the style in force, taken from a stack pushed at { and popped at }. The layout then resolves
 * and measures each piece's font and breaks the pieces into lines at the wrap width. When a stored
 * fitted height is known, it may widen that width by bisection. Finally it places baselines from
 * the top, shifts the block by its attachment, and emits runs and fraction bars.
 */
#include "OdGiText.h"

#include <algorithm>
#include <cmath>

#include "OdGiVectorizer.h"

// offsets[i] is the pen position before character i. A missing glyph advances 0.8, and every
// advance is scaled by tracking. For example, advances 0.5 and 0.6 with tracking 1 give offsets
// {0, 0.5} and return 1.1.
float odgiMeasure(OdGiFont& font, const std::u32string& s, std::vector<float>* offsets, double tracking) {
  double x = 0;
  if (offsets) offsets->resize(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (offsets) (*offsets)[i] = float(x);
    const OdGiGlyph* g = font.glyph(s[i]);
    x += (g ? g->advance : 0.8) * tracking;
  }
  return float(x);
}

namespace {

// A high surrogate (D800–DBFF) followed by a low one (DC00–DFFF) becomes one code point, and every
// other unit is copied as it is. For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600.
std::u32string toU32(const std::u16string& s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    out += c;
  }
  return out;
}

}  // namespace

std::u32string odgiToUtf32(const std::u16string& s) { return toU32(s); }

std::u32string odgiDecodeTextCodes(const std::u16string& text) {
  std::u32string s = toU32(text), out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A code needs at least one character after the %%, so a %% that ends the text, or one
    // followed by an unlisted letter, stays literal.
    if (s[i] == U'%' && i + 2 < s.size() && s[i + 1] == U'%') {
      char32_t c = s[i + 2];
      switch (c) {
        case U'c': case U'C': out += U'\u00D8'; i += 2; continue;
        case U'd': case U'D': out += U'\u00B0'; i += 2; continue;
        case U'p': case U'P': out += U'\u00B1'; i += 2; continue;
        case U'%': out += U'%'; i += 2; continue;
        // The letter codes u, o and k become the values 1, 2 and 3. The numeric branch refuses to
        // emit values up to 3, so only these letters yield them.
        case U'u': case U'U': out += char32_t(1); i += 2; continue;
        case U'o': case U'O': out += char32_t(2); i += 2; continue;
        case U'k': case U'K': out += char32_t(3); i += 2; continue;
        default:
          if (c >= U'0' && c <= U'9') {
            unsigned v = 0;
            // Reads at most three digits, from i+2 to i+4. "%%127" gives 127, which is remapped
            // below, and "%%1234" reads 123 and leaves the 4 as text.
            std::size_t j = i + 2;
            while (j < s.size() && j < i + 5 && s[j] >= U'0' && s[j] <= U'9') v = v * 10 + (s[j++] - U'0');
            // The shape fonts' own numbers for degree, plus-minus and diameter.
            if (v == 127) v = 0xB0;
            else if (v == 128) v = 0xB1;
            else if (v == 129) v = 0xD8;
            if (v > 3) out += char32_t(v);
            // Setting i to the last digit lets the loop's ++i resume just after the number.
            i = j - 1;
            continue;
          }
      }
    }
    out += s[i];
  }
  return out;
}

namespace {

// The formatting in force at a point of the text. Height is in drawing units, oblique in radians,
// and tracking multiplies advances. An empty colour means no inline colour, and the decoration
// bits are 1 from \L, 2 from \O and 4 from \K.
struct Style {
  OdGiFontSpec font;
  double height = 1;  // absolute
  double widthFactor = 1, oblique = 0, tracking = 1;
  std::optional<OdGiColor> color;
  std::uint8_t decorations = 0;
};

// One laid-out piece before line breaking: a word or a space run, a stack, a tab.
struct Piece {
  // The width is set when the piece is measured, and a tab's width is set again each time lines
  // are broken. em and offsets are in advance units, and font stays empty until the layout
  // resolves it.
  enum Kind { kText, kSpace, kStack, kTab, kBreak } kind = kText;
  std::u32string text, top, bottom;
  char32_t stackType = U'/';
  Style style;
  double width = 0;  // drawing units
  OdGiFontPtr font;
  std::vector<float> offsets;
  float em = 0;
};

// The bottom of m_stack is the style made from the parameters, and it is never popped. m_p is a
// reference, so the parameters must outlive the parser.
class Parser {
 public:
  Parser(const OdGiMTextParams& p, OdGiFontResolver& fonts) : m_p(p), m_fonts(fonts) {
    m_s = toU32(p.contents);
    Style base;
    base.font = p.font;
    base.height = p.height;
    base.widthFactor = p.widthFactor;
    base.oblique = p.oblique;
    m_stack.push_back(base);
  }

  std::vector<Piece> parse() {
    std::u32string word;
    // Every change of style flushes the word first, so each piece holds text of a single style.
    auto flushWord = [&]() {
      if (!word.empty()) addText(word, Piece::kText);
      word.clear();
    };
    for (m_i = 0; m_i < m_s.size(); ++m_i) {
      char32_t c = m_s[m_i];
      if (c == U'{') { flushWord(); m_stack.push_back(m_stack.back()); continue; }
      // An unmatched } is ignored because the base style stays. An unmatched { simply keeps its
      // style to the end.
      if (c == U'}') { flushWord(); if (m_stack.size() > 1) m_stack.pop_back(); continue; }
      // Each space is a piece of its own, so line breaking can drop spaces one by one.
      if (c == U' ') { flushWord(); addText(U" ", Piece::kSpace); continue; }
      if (c == U'\t') { flushWord(); Piece p; p.kind = Piece::kTab; p.style = cur(); m_out.push_back(p); continue; }
      if (c == U'\n') { flushWord(); Piece p; p.kind = Piece::kBreak; p.style = cur(); m_out.push_back(p); continue; }
      if (c == U'%' && m_i + 2 < m_s.size() && m_s[m_i + 1] == U'%') {
        // Only the character right after %% is decoded. Only a single decoded character above 3 is
        // taken (%%c, %%d, %%p, %%%); numeric and u/o/k codes fall through and stay literal.
        std::u32string dec = odgiDecodeTextCodes(std::u16string(u"%%") + char16_t(m_s[m_i + 2]));
        if (dec.size() == 1 && dec[0] > 3) { word += dec; m_i += 2; continue; }
      }
      // A backslash at the very end of the text is kept as an ordinary character.
      if (c != U'\\' || m_i + 1 >= m_s.size()) { word += c; continue; }
      char32_t k = m_s[++m_i];
      switch (k) {
        case U'P': case U'X':
          flushWord();
          { Piece p; p.kind = Piece::kBreak; p.style = cur(); m_out.push_back(p); }
          break;
        // The non-breaking space stays inside the word, so it neither splits the word nor offers a
        // wrap point.
        case U'~': word += U'\u00A0'; break;
        case U'\\': case U'{': case U'}': word += k; break;
        case U'L': flushWord(); cur().decorations |= 1; break;
        case U'l': flushWord(); cur().decorations &= ~1; break;
        case U'O': flushWord(); cur().decorations |= 2; break;
        case U'o': flushWord(); cur().decorations &= ~2; break;
        case U'K': flushWord(); cur().decorations |= 4; break;
        case U'k': flushWord(); cur().decorations &= ~4; break;
        case U'N': flushWord(); { Piece p; p.kind = Piece::kBreak; p.style = cur(); m_out.push_back(p); } break;
        case U'H': case U'W': case U'Q': case U'T': case U'A': case U'C': case U'c':
        case U'f': case U'F': case U'p': case U'S': {
          flushWord();
          std::u32string arg = readArg();
          apply(k, arg);
          break;
        }
        case U'U':
          // \U+XXXX left in the text
          if (m_i + 5 < m_s.size() && m_s[m_i + 1] == U'+') {
            unsigned v = 0;
            bool ok = true;
            for (int d = 0; d < 4; ++d) {
              char32_t h = m_s[m_i + 2 + d];
              int x = (h >= U'0' && h <= U'9') ? int(h - U'0') : (h >= U'a' && h <= U'f') ? int(h - U'a' + 10)
                      : (h >= U'A' && h <= U'F') ? int(h - U'A' + 10) : -1;
              if (x < 0) ok = false;
              v = v * 16 + unsigned(std::max(x, 0));
            }
            if (ok) { word += char32_t(v); m_i += 5; break; }
          }
          word += k;
          break;
        default:
          // Unknown code: keep the character after the backslash.
          word += k;
          break;
      }
    }
    flushWord();
    return std::move(m_out);
  }

 private:
  Style& cur() { return m_stack.back(); }

  // Starts just past the code letter and stops on the ';'. It leaves m_i there, so the loop's
  // ++m_i consumes it. A "\;" yields ';', and an argument without ';' runs to the end of the text.
  std::u32string readArg() {
    std::u32string a;
    ++m_i;
    while (m_i < m_s.size() && m_s[m_i] != U';') {
      if (m_s[m_i] == U'\\' && m_i + 1 < m_s.size() && m_s[m_i + 1] == U';') ++m_i;
      a += m_s[m_i++];
    }
    return a;
  }

  // Non-ASCII characters are dropped and stod parses the leading number, ignoring any trailing
  // text. "2x" gives 2. A parse error, an out-of-range value or a non-finite result gives the
  // default.
  static double num(const std::u32string& a, double dflt) {
    std::string s;
    for (char32_t c : a)
      if (c < 128) s += char(c);
    try {
      std::size_t n = 0;
      double v = std::stod(s, &n);
      return std::isfinite(v) ? v : dflt;
    } catch (...) {
      return dflt;
    }
  }

  void apply(char32_t k, const std::u32string& arg) {
    Style& st = cur();
    // Only \H uses the trailing x. "\H2x;" on a height of 2.5 gives 5, while "\H0.5;" sets 0.5
    // outright.
    bool relative = !arg.empty() && (arg.back() == U'x' || arg.back() == U'X');
    switch (k) {
      case U'H': {
        double v = num(arg, 1);
        // Non-positive heights are ignored. The result is bounded to 1e-3 to 1e3 times the text's
        // base height.
        if (v > 0) st.height = std::clamp(relative ? st.height * v : v, m_p.height * 1e-3, m_p.height * 1e3);
        break;
      }
      case U'W': { double v = num(arg, 1); if (v > 0 && v < 100) st.widthFactor = v; break; }
      // The argument is in degrees and must lie below 85 in magnitude. An argument that does not
      // parse gives 0, which sets the oblique angle back to none.
      case U'Q': { double v = num(arg, 0); if (std::fabs(v) < 85) st.oblique = v * OdPI / 180; break; }
      case U'T': { double v = num(arg, 1); if (v > 0.5 && v < 5) st.tracking = v; break; }
      // An index outside 1..255 clears the inline colour; this includes 0, 256 and an argument
      // that does not parse.
      case U'C': { int v = int(num(arg, 256)); if (v >= 1 && v <= 255) st.color = OdGiColor::aci(v); else st.color.reset(); break; }
      case U'c': { double v = num(arg, -1); if (v >= 0 && v < 16777216) {
          std::uint32_t bgr = std::uint32_t(v);
          // Inline true colours are stored as 0x00BBGGRR.
          st.color = OdGiColor::rgb(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
        } break; }
      case U'f': case U'F': {
        // "Name|b1|i0|c134|p34" (TrueType) or "file.shx" / "file.shx,big.shx".
        std::u32string name = arg.substr(0, arg.find(U'|'));
        OdGiFontSpec f;
        std::u16string n16(name.begin(), name.end());
        // Only the exact suffixes .shx and .SHX count; any other mix of case is read as a
        // typeface.
        bool shx = n16.size() > 4 && (n16.substr(n16.size() - 4) == u".shx" || n16.substr(n16.size() - 4) == u".SHX");
        if (k == U'F' || shx) {
          auto comma = n16.find(u',');
          f.fileName = n16.substr(0, comma);
          if (comma != std::u16string::npos) f.bigFontName = n16.substr(comma + 1);
        } else {
          f.typeface = n16;
        }
        // Every font field but the names, bold and italic starts at its default.
        f.bold = arg.find(U"|b1") != std::u32string::npos;
        f.italic = arg.find(U"|i1") != std::u32string::npos;
        st.font = f;
        break;
      }
      case U'S': {
        // Stacked text: top^bottom, top/bottom, top#bottom.
        Piece p;
        p.kind = Piece::kStack;
        p.style = st;
        // Without ^, / or #, the whole argument is the top and the type stays '/'.
        std::size_t pos = arg.find_first_of(U"^/#");
        p.top = arg.substr(0, pos);
        if (pos != std::u32string::npos) {
          p.stackType = arg[pos];
          p.bottom = arg.substr(pos + 1);
        }
        m_out.push_back(std::move(p));
        break;
      }
      // These codes still consume their argument up to ';'.
      default: break;  // \A alignment, \p paragraph settings: the layout does without
    }
  }

  void addText(const std::u32string& s, Piece::Kind kind) {
    Piece p;
    p.kind = kind;
    p.style = cur();
    p.text = s;
    m_out.push_back(std::move(p));
  }

  const OdGiMTextParams& m_p;
  OdGiFontResolver& m_fonts;
  std::u32string m_s;
  std::size_t m_i = 0;
  std::vector<Style> m_stack;
  std::vector<Piece> m_out;
};

}  // namespace

OdGiMTextLayout odgiLayoutMText(const OdGiMTextParams& params, OdGiFontResolver& fonts) {
  OdGiMTextLayout out;
  std::vector<Piece> pieces = Parser(params, fonts).parse();
  // Measure.
  for (Piece& p : pieces) {
    // A piece whose font does not resolve keeps width 0 and is never emitted.
    p.font = fonts.resolve(p.style.font);
    if (!p.font) continue;
    double unit = p.style.height * p.style.widthFactor;
    if (p.kind == Piece::kText || p.kind == Piece::kSpace) {
      p.em = odgiMeasure(*p.font, p.text, &p.offsets, p.style.tracking);
      p.width = p.em * unit;
    } else if (p.kind == Piece::kStack) {
      // Stack halves are measured at 0.7 of the size and without tracking, with 0.2 of a unit
      // added as margin.
      double w1 = odgiMeasure(*p.font, p.top, nullptr) * unit * 0.7;
      double w2 = odgiMeasure(*p.font, p.bottom, nullptr) * unit * 0.7;
      p.width = std::max(w1, w2) + unit * 0.2;
    } else if (p.kind == Piece::kTab) {
      // Provisional only: the line breaker sets the tab's real width from its position.
      p.width = params.height * 4;
    }
  }
  // Break into lines.
  struct Line {
    std::vector<Piece*> pieces;
    double width = 0, height = 0;
  };
  auto breakLines = [&](double wrap) {
    std::vector<Line> lines(1);
    for (Piece& p : pieces) {
      // A blank line takes the height of its break, so empty paragraphs still take room.
      if (p.kind == Piece::kBreak) {
        if (lines.back().height == 0) lines.back().height = p.style.height;
        lines.emplace_back();
        continue;
      }
      Line& ln = lines.back();
      // Wraps only before a non-space piece that would overflow a line already holding something,
      // so an overlong word keeps a line of its own. For example, with wrap 10, width 8 including
      // a 0.5 trailing space and a word of 3: the space goes, leaving 7.5, and a new line starts.
      if (wrap > 0 && p.kind != Piece::kSpace && ln.width > 0 && ln.width + p.width > wrap) {
        // Trailing spaces do not count.
        while (!ln.pieces.empty() && ln.pieces.back()->kind == Piece::kSpace) {
          ln.width -= ln.pieces.back()->width;
          ln.pieces.pop_back();
        }
        lines.emplace_back();
      }
      Line& l2 = lines.back();
      // When wrapping, a space that would begin any line but the first is dropped; this includes
      // lines after a hard break.
      if (p.kind == Piece::kSpace && l2.pieces.empty() && lines.size() > 1 && wrap > 0) continue;
      // Advances to the next multiple of four heights, and at least one height. With height 1,
      // width 5 gives 3, width 8 gives 4, and width 7.5 gives 1 (not 0.5).
      if (p.kind == Piece::kTab) p.width = std::max(params.height, std::ceil((l2.width + 1e-9) / (params.height * 4)) * params.height * 4 - l2.width);
      l2.pieces.push_back(&p);
      l2.width += p.width;
      l2.height = std::max(l2.height, p.style.height);
    }
    // A paragraph break that ends the text starts no line of its own.
    if (lines.size() > 1 && lines.back().pieces.empty()) lines.pop_back();
    // A text with no pieces still gets one line of the base height.
    if (lines.back().height == 0) lines.back().height = params.height;
    return lines;
  };
  // Vertical placement: baselines from the top, 5/3 of the height apart.
  const double spacing = std::clamp(params.lineSpacingFactor, 0.25, 4.0);
  // Three lines of height 1 at spacing 1 take 1 + 5/3 + 5/3, about 4.33.
  auto heightOf = [&](const std::vector<Line>& lines) {
    double h = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) h += i == 0 ? lines[i].height : lines[i].height * 5.0 / 3.0 * spacing;
    return h;
  };
  // The slight excess keeps text exactly as wide as the reference width from wrapping by rounding.
  double wrap = params.width > 0 ? params.width * 1.0001 : 0;
  std::vector<Line> lines = breakLines(wrap);
  // Lines the author fitted to the width wrap where a substituted font is wider: when the
  // text took fewer lines where it was made (its stored height says so), the width is
  // widened just enough to give it as many lines again.
  const double fitted = params.fittedHeight + params.height * 0.5;
  // Acts only when the stored height is known and the layout came out taller. It then needs the
  // unwrapped text to fit and to be wider than the wrap.
  if (wrap > 0 && params.fittedHeight > 0 && heightOf(lines) > fitted) {
    std::vector<Line> whole = breakLines(0);
    double widest = 0;
    for (const Line& ln : whole) widest = std::max(widest, ln.width);
    if (heightOf(whole) <= fitted && widest * 1.0001 > wrap) {
      double lo = wrap, hi = widest * 1.0001;
      // hi starts at a width no unwrapped line exceeds, and it only moves to widths that fit. At
      // most 24 halvings are made, stopping once the interval is within 1e-4 of the wrap.
      for (int i = 0; i < 24 && hi - lo > wrap * 1e-4; ++i) {
        double mid = (lo + hi) / 2;
        (heightOf(breakLines(mid)) <= fitted ? hi : lo) = mid;
      }
      lines = breakLines(hi);
    }
  }
  double y = 0, maxW = 0;
  std::vector<double> baselines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The first baseline lies one line height below y = 0, and each later one 5/3 of its line's
    // height times the spacing lower.
    y -= (i == 0 ? lines[i].height : lines[i].height * 5.0 / 3.0 * spacing);
    baselines.push_back(y);
    maxW = std::max(maxW, lines[i].width);
  }
  double total = -y;
  out.width = params.width > 0 ? params.width : maxW;
  out.height = total;
  // An attachment outside 1..9 counts as 1. For example, 5 gives column 1 and row 1, centring each
  // line on x = 0 and lifting the block by half its height. 9 puts each line's right end on x = 0
  // and the block's bottom on y = 0.
  int att = (params.attachment >= 1 && params.attachment <= 9) ? params.attachment : 1;
  int col = (att - 1) % 3, row = (att - 1) / 3;
  double dy = row == 0 ? 0 : row == 1 ? total / 2 : total;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Line& ln = lines[i];
    double x0 = col == 0 ? 0 : col == 1 ? -ln.width / 2 : -ln.width;
    double x = x0, base = baselines[i] + dy;
    for (Piece* p : ln.pieces) {
      double unit = p->style.height * p->style.widthFactor;
      // Measures again so the run carries its own offsets and width, in advance units rather than
      // drawing units.
      auto emit = [&](const std::u32string& text, double px, double py, double h) {
        if (text.empty() || !p->font) return;
        OdGiMTextRun r;
        r.chars = text;
        r.width = odgiMeasure(*p->font, text, &r.offsets, p->style.tracking);
        r.x = px;
        r.y = py;
        r.height = h;
        r.widthFactor = p->style.widthFactor;
        r.oblique = p->style.oblique;
        r.font = p->font;
        r.color = p->style.color;
        r.decorations = p->style.decorations;
        out.runs.push_back(std::move(r));
      };
      if (p->kind == Piece::kText) {
        emit(p->text, x, base, p->style.height);
      } else if (p->kind == Piece::kSpace && p->style.decorations) {
        emit(p->text, x, base, p->style.height);
      } else if (p->kind == Piece::kStack) {
        double h = p->style.height;
        // A '^' stack is drawn without indent or bar. Every other type, '#' included, is drawn as
        // '/', with a bar at 0.4 of the height across the piece's width.
        if (p->stackType == U'^') {
          emit(p->top, x, base + h * 0.45, h * 0.7);
          emit(p->bottom, x, base - h * 0.35, h * 0.7);
        } else {
          emit(p->top, x + unit * 0.1, base + h * 0.55, h * 0.7);
          emit(p->bottom, x + unit * 0.1, base - h * 0.55, h * 0.7);
          out.lines.push_back({OdGePoint2d(x, base + h * 0.4), OdGePoint2d(x + p->width, base + h * 0.4)});
          out.lineColors.push_back(p->style.color);
        }
      }
      // Tabs, breaks and pieces without a font still advance the pen by their width.
      x += p->width;
    }
  }
  return out;
}
