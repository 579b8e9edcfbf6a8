/*
 * Turns text-style font names into loaded SHX fonts and turns strings into placed glyph geometry.
 * OdShxFontServices resolves names to files through the host's find function and caches paths,
 * loaded fonts and big-font pairings under one recursive mutex. iterateText decodes %% control
 * codes, raw double-byte pairs and code pages into TextItems that pick the normal font, the big
 * font or a sink-drawn fallback. drawText resets each font's carried scale, draws every item
 * through a TransformSink that scales, slants and offsets strokes into text units while growing a
 * bounding box, then sends each font a last call.
 */
#include "OdShxFontServices.h"

#include <cmath>
#include <filesystem>
#include <string>

#include "OdCodePage.h"

namespace {

char16_t lowerAscii(char16_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c; }

// Only s is folded to lower case, so suffix must be given in lower case; "ROMANS.SHX" matches
// ".shx".
bool endsWithNoCase(const OdString& s, const char* suffix) {
  std::size_t n = std::char_traits<char>::length(suffix);
  if (s.length() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (lowerAscii(s[s.length() - n + i]) != static_cast<char16_t>(suffix[i])) return false;
  return true;
}

// Joins a high surrogate followed by a low surrogate into one code point; a lone surrogate is kept
// as is. Example: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
std::vector<char32_t> codePoints(const OdString& text) {
  std::vector<char32_t> out;
  const auto& s = text.str();
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

// Inverse of codePoints: values from 0x10000 up become a surrogate pair, others one unit.
OdString fromCodePoint(char32_t c) {
  std::u16string s;
  if (c >= 0x10000) {
    c -= 0x10000;
    s.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    s.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    s.push_back(static_cast<char16_t>(c));
  }
  return OdString(std::move(s));
}

// Double-byte code of a character in a code page, or 0.
std::uint16_t doubleByteCode(char32_t ch, OdCodePageId cp) {
  std::string bytes = odEncodeCodePage(fromCodePoint(ch), cp);
  // Only an exact two-byte encoding counts; the lead byte becomes the high byte of the code.
  if (bytes.size() != 2) return 0;
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[0]) << 8 | static_cast<std::uint8_t>(bytes[1]));
}

// The code of a character in a big font: through the drawing's code page, and for
// drawings whose code page has no double-byte codes through the East Asian ones in turn.
std::uint16_t bigFontCode(const OdShxBigFont& big, char32_t ch, OdCodePageId cp) {
  // ASCII is never looked up in a big font.
  if (ch < 0x80) return 0;
  static const OdCodePageId kGuesses[] = {CP_ANSI_936, CP_ANSI_950, CP_ANSI_932, CP_ANSI_949};
  auto tryPage = [&](OdCodePageId page) -> std::uint16_t {
    std::uint16_t code = doubleByteCode(ch, page);
    // A code is accepted only when its lead byte is one of the font's escape bytes and the font
    // has the shape.
    if (code && big.isEscapeByte(static_cast<std::uint16_t>(code >> 8)) && big.hasShape(code)) return code;
    return 0;
  };
  // A multi-byte drawing code page is tried alone; otherwise the East Asian pages are tried in the
  // listed order and the first hit wins.
  if (odIsMultiByteCodePage(cp)) return tryPage(cp);
  for (OdCodePageId page : kGuesses)
    if (std::uint16_t code = tryPage(page)) return code;
  return 0;
}

// ---- geometry in text units ----

struct Box {
  // Starts inverted so valid() stays false until a finite point is added; non-finite points are
  // skipped.
  OdGePoint2d min{1e300, 1e300}, max{-1e300, -1e300};
  bool valid() const { return min.x <= max.x; }
  void add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    min.x = std::min(min.x, x);
    min.y = std::min(min.y, y);
    max.x = std::max(max.x, x);
    max.y = std::max(max.y, y);
  }
};

// Adds the box of centre + u cos t + v sin t, t in [t0, t1].
void addEllipseBox(Box& box, const OdGePoint3d& c, const OdGeVector3d& u, const OdGeVector3d& v, double t0,
                   double t1) {
  auto at = [&](double t) { return c + u * std::cos(t) + v * std::sin(t); };
  auto addAt = [&](double t) {
    OdGePoint3d p = at(t);
    box.add(p.x, p.y);
  };
  addAt(t0);
  addAt(t1);
  // Sweeps over 4π, or non-finite bounds, get only their endpoints in the box.
  if (!std::isfinite(t0) || !std::isfinite(t1) || t1 - t0 > 4 * OdPI) return;
  // x(t) and y(t) have extremes where their derivative is zero, at atan2(v, u) plus any multiple
  // of π; those inside [t0, t1] are added.
  for (double base : {std::atan2(v.x, u.x), std::atan2(v.y, u.y)}) {
    for (int k = -4; k <= 4; ++k) {
      double t = base + k * OdPI;
      if (t >= t0 && t <= t1) addAt(t);
    }
  }
}

// Maps a font's strokes into text units: x' = a x + b y + ox, y' = d y + oy.
class TransformSink : public OdFontGeometrySink {
 public:
  // Every mapped stroke grows the box; strokes are forwarded only when an output sink is given, so
  // a null sink just measures.
  TransformSink(OdFontGeometrySink* out, Box& box) : m_out(out), m_box(box) {}
  void set(double a, double b, double d, const OdGePoint2d& origin) {
    m_a = a;
    m_b = b;
    m_d = d;
    m_o = origin;
    // The map keeps circles round only with no slant, equal x and y scale (relative 1e-12) and a
    // positive scale; then circles and arcs pass through as such, otherwise they become elliptic
    // arcs. A width factor of 0.8 makes a differ from d.
    m_similar = std::fabs(b) < 1e-12 && std::fabs(a - d) < 1e-12 * std::max(1.0, std::fabs(a)) && a > 0;
  }
  // z is dropped; output lies in the z = 0 plane.
  OdGePoint3d map(const OdGePoint3d& p) const { return {m_a * p.x + m_b * p.y + m_o.x, m_d * p.y + m_o.y, 0}; }
  OdGeVector3d map(const OdGeVector3d& v) const { return {m_a * v.x + m_b * v.y, m_d * v.y, 0}; }

  void addPolyline(int count, const OdGePoint3d* points, const OdGeVector3d* normal, const OdGeVector3d* extrusion,
                   long marker) override {
    if (count <= 0) return;
    // The buffer is reused across calls; points are mapped before forwarding.
    m_buf.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      m_buf[static_cast<std::size_t>(i)] = map(points[i]);
      m_box.add(m_buf[static_cast<std::size_t>(i)].x, m_buf[static_cast<std::size_t>(i)].y);
    }
    if (m_out) m_out->addPolyline(count, m_buf.data(), normal, extrusion, marker);
  }
  void addCircle(const OdGePoint3d& centre, double radius, const OdGeVector3d& normal,
                 const OdGeVector3d* extrusion) override {
    OdGePoint3d c = map(centre);
    // u and v are the mapped radius vectors; with a = 2, b = 0.5, d = 1 and radius 1 they are (2,
    // 0) and (0.5, 1).
    OdGeVector3d u = map(OdGeVector3d(radius, 0, 0)), v = map(OdGeVector3d(0, radius, 0));
    addEllipseBox(m_box, c, u, v, 0, Od2PI);
    if (!m_out) return;
    if (m_similar)
      m_out->addCircle(c, radius * m_a, normal, extrusion);
    else
      m_out->addEllipticArc(c, u, v, 0, Od2PI);
  }
  void addArcThroughPoints(const OdGePoint3d& s, const OdGePoint3d& m, const OdGePoint3d& e) override {
    OdGePoint3d centre;
    double r, t0, t1;
    // Collinear or degenerate points: drawn as a three-point polyline, passed unmapped because
    // addPolyline maps them.
    if (!odArcThroughPoints(s, m, e, centre, r, t0, t1)) {
      OdGePoint3d pts[3] = {s, m, e};
      addPolyline(3, pts, nullptr, nullptr, -1);
      return;
    }
    OdGePoint3d c = map(centre);
    // By linearity the mapped arc is c + u cos t + v sin t, so the unmapped t0 and t1 stay valid.
    OdGeVector3d u = map(OdGeVector3d(r, 0, 0)), v = map(OdGeVector3d(0, r, 0));
    addEllipseBox(m_box, c, u, v, t0, t1);
    if (!m_out) return;
    if (m_similar)
      m_out->addArcThroughPoints(map(s), map(m), map(e));
    else
      m_out->addEllipticArc(c, u, v, t0, t1);
  }
  void addEllipticArc(const OdGePoint3d& centre, const OdGeVector3d& u, const OdGeVector3d& v, double t0,
                      double t1) override {
    OdGePoint3d c = map(centre);
    OdGeVector3d mu = map(u), mv = map(v);
    addEllipseBox(m_box, c, mu, mv, t0, t1);
    if (m_out) m_out->addEllipticArc(c, mu, mv, t0, t1);
  }

 private:
  OdFontGeometrySink* m_out;
  Box& m_box;
  double m_a = 1, m_b = 0, m_d = 1;
  OdGePoint2d m_o;
  bool m_similar = true;
  std::vector<OdGePoint3d> m_buf;
};

}  // namespace

// Uses the circumcentre formula on x and y only; den is zero for collinear points, and the negated
// test also rejects NaN. Output is always counter-clockwise with t0 < t1 <= t0 + 2π. Example: s
// (1,0), m (0,1), e (-1,0) gives centre (0,0), t0 = 0, t1 = π; with m (0,-1) the mid sweep 3π/2
// exceeds π, so t0 = π, t1 = 2π.
bool odArcThroughPoints(const OdGePoint3d& s, const OdGePoint3d& m, const OdGePoint3d& e, OdGePoint3d& centre,
                        double& r, double& t0, double& t1) {
  double ax = s.x, ay = s.y, bx = m.x, by = m.y, cx = e.x, cy = e.y;
  double den = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
  if (!(std::fabs(den) > 1e-300) || !std::isfinite(den)) return false;
  double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  centre = OdGePoint3d((a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / den,
                       (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / den, 0);
  if (!centre.isFinite()) return false;
  r = s.distanceTo(centre);
  double ts = std::atan2(s.y - centre.y, s.x - centre.x);
  auto ccwFrom = [&](const OdGePoint3d& p) {
    double t = std::atan2(p.y - centre.y, p.x - centre.x) - ts;
    if (t < 0) t += Od2PI;
    return t;
  };
  double sweepEnd = ccwFrom(e), sweepMid = ccwFrom(m);
  t0 = ts;
  t1 = ts + sweepEnd;
  if (sweepMid > sweepEnd) {  // clockwise from s to e: the same arc counter-clockwise from e
    t0 = ts + sweepEnd;
    t1 = ts + Od2PI;
  }
  return true;
}

// Covers 0x2E80 to 0x9FFF, Hangul syllables, CJK compatibility ideographs, halfwidth and fullwidth
// forms, and planes 2 and 3.
bool odIsCjkCharacter(char32_t ch) {
  return (ch >= 0x2E80 && ch <= 0x9FFF) || (ch >= 0xAC00 && ch <= 0xD7AF) || (ch >= 0xF900 && ch <= 0xFAFF) ||
         (ch >= 0xFF00 && ch <= 0xFFEF) || (ch >= 0x20000 && ch <= 0x3FFFF);
}

OdShxFontServices::OdShxFontServices(FindFileFn find) : m_find(std::move(find)) {}
OdShxFontServices::~OdShxFontServices() = default;

// Searches folders in order: an exact join first, then a case-insensitive scan of the listing. The
// kind argument is ignored and an empty string means not found.
OdShxFontServices::FindFileFn OdShxFontServices::folderSearch(std::vector<OdString> folders) {
  return [folders = std::move(folders)](const OdString& name, int) -> OdString {
    namespace fs = std::filesystem;
    OdString wanted = name.lower();
    for (const auto& folder : folders) {
      std::error_code ec;
      fs::path dir(folder.toUtf8());
      fs::path exact = dir / name.toUtf8();
      if (fs::is_regular_file(exact, ec)) return OdString::fromUtf8(exact.string());
      // A missing or unreadable folder sets ec, which ends its scan without raising.
      for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (OdString::fromUtf8(it->path().filename().string()).lower() == wanted && it->is_regular_file(ec))
          return OdString::fromUtf8(it->path().string());
      }
    }
    return {};
  };
}

// Drops any directory (either separator) and adds ".shx" unless a known extension is present: "
// C:\Fonts\romans " gives "romans.shx", "simplex.TTF" stays.
OdString OdShxFontServices::searchName(const OdString& styleFileName) {
  OdString name = styleFileName;
  name.trim();
  name.replace(u'\\', u'/');
  std::size_t slash = name.reverseFind(u'/');
  if (slash != OdString::npos) name = name.mid(slash + 1);
  if (name.isEmpty()) return name;
  if (!endsWithNoCase(name, ".shx") && !endsWithNoCase(name, ".pat") && !endsWithNoCase(name, ".ttf") &&
      !endsWithNoCase(name, ".ttc"))
    name += OdString(".shx");
  return name;
}

OdString OdShxFontServices::findFontFile(const OdString& styleFileName) {
  std::lock_guard<std::recursive_mutex> g(m_mutex);
  OdString name = searchName(styleFileName);
  if (name.isEmpty()) return {};
  // Results are cached by lower-cased name, failures as empty paths too, so a missing font is
  // searched for only once.
  OdString key = name.lower();
  auto it = m_paths.find(key);
  if (it != m_paths.end()) return it->second;
  OdString path;
  if (m_find) {
    // The host's search may compare names exactly; try the usual spellings too.
    for (const OdString& n : {name, name.lower(), name.upper()}) {
      path = m_find(n, kFontFile);
      if (!path.isEmpty()) break;
    }
  }
  m_paths[key] = path;
  return path;
}

// Fonts are cached by resolved path, null for files that failed. Stream and parse errors and
// out-of-memory all become null rather than passing to the caller.
OdFontPtr OdShxFontServices::loadFont(const OdString& styleFileName) {
  std::lock_guard<std::recursive_mutex> g(m_mutex);
  OdString path = findFontFile(styleFileName);
  if (path.isEmpty()) return {};
  auto it = m_fonts.find(path);
  if (it != m_fonts.end()) return it->second;
  OdFontPtr font;
  try {
    auto stream = OdFileStream::open(path);
    font = createFontFromStream(*stream);
  } catch (const OdError&) {
    font = nullptr;
  } catch (const std::bad_alloc&) {
    font = nullptr;
  }
  if (font) {
    // Big fonts record their path for later use.
    if (auto* big = dynamic_cast<OdShxBigFont*>(font.get())) big->setFileName(path);
  }
  m_fonts[path] = font;
  return font;
}

OdTextStyleFonts OdShxFontServices::styleFonts(const OdString& fontFile, const OdString& bigFontFile) {
  std::lock_guard<std::recursive_mutex> g(m_mutex);
  OdTextStyleFonts out;
  OdString name = fontFile;
  name.trim();
  // An empty font name means the "txt" font.
  if (name.isEmpty()) name = OdString("txt");
  // Resolved before loadFont; both go through the same cache, so the key matches the loaded font's
  // path.
  OdString normalKey = findFontFile(name);
  out.font = loadFont(name);
  out.fontFound = bool(out.font);
  if (!out.font) {
    out.font = m_table.builtinFont(1);
    // The sentinel key can never equal a real path, so a big font is still cloned for pairing with
    // the built-in font.
    normalKey = OdString("<built-in 1>");
  }
  OdString bigName = bigFontFile;
  bigName.trim();
  if (bigName.isEmpty()) return out;
  OdString bigPath = findFontFile(bigName);
  OdFontPtr raw = loadFont(bigName);
  auto* big = dynamic_cast<OdShxBigFont*>(raw.get());
  // A missing big font, or one not flagged as such, leaves only the normal font, with
  // bigFontMissing set.
  if (!big || !(big->getFlags() & OdFontKind::kBigFont)) {
    out.bigFontMissing = true;
    return out;
  }
  // A font is never its own companion; otherwise each pairing gets a copy of its own,
  // since the companion strokes end up in the big font's glyph cache.
  if (bigPath == normalKey || out.font.get() == raw.get() || !out.font->isShapeFont()) {
    out.bigFont = raw;
    return out;
  }
  // One clone per (big font path, normal font key), reused by later styles with the same pair.
  auto key = std::make_pair(bigPath, normalKey);
  auto it = m_pairs.find(key);
  if (it == m_pairs.end()) {
    OdShxBigFontPtr paired = big->cloneLoaded();
    paired->setCompanion(out.font);
    it = m_pairs.emplace(key, OdFontPtr(paired)).first;
  }
  out.bigFont = it->second;
  return out;
}

// Per character the order is: %% codes, a raw lead and trail byte pair, the big font by code page,
// the normal font's code, the special sign table, CJK fallback, then the code or '?' as a
// substitute. Underline and overline toggles apply to every item after them.
std::vector<OdShxFontServices::TextItem> OdShxFontServices::iterateText(const OdTextStyleFonts& fonts,
                                                                         const OdString& text,
                                                                         const OdTextParams& params) const {
  std::vector<TextItem> items;
  OdFont* normal = fonts.font.get();
  auto* big = dynamic_cast<OdShxBigFont*>(fonts.bigFont.get());
  if (!normal) return items;
  auto* normalAsBig = dynamic_cast<OdShxBigFont*>(normal);
  unsigned kind = normal->getFlags();
  std::vector<char32_t> cps = codePoints(text);
  bool underline = params.underline, overline = params.overline;

  // The code of a character in the normal font.
  auto normalCode = [&](char32_t ch) -> std::uint16_t {
    if (ch < 0x80) return static_cast<std::uint16_t>(ch);
    if (normalAsBig) {
      if (std::uint16_t c = bigFontCode(*normalAsBig, ch, params.codePage)) return c;
    }
    if (kind & OdFontKind::kUnicode) return ch <= 0xFFFF ? static_cast<std::uint16_t>(ch) : 0;
    std::string bytes = odEncodeCodePage(fromCodePoint(ch), params.codePage);
    if (bytes.size() == 1 && bytes[0] != '?') return static_cast<std::uint8_t>(bytes[0]);
    return ch <= 0xFFFF ? static_cast<std::uint16_t>(ch) : 0;
  };
  auto push = [&](OdFont* f, std::uint16_t code, bool isBig, char32_t ch) {
    TextItem it;
    it.font = f;
    it.code = code;
    it.bigFont = isBig;
    it.ch = ch;
    it.underline = underline;
    it.overline = overline;
    items.push_back(it);
  };
  // The kind's table code is tried first, then the sign's own code; a table code with no shape is
  // kept when the direct code also fails, so drawText counts it as substituted.
  auto pushSpecial = [&](OdShxSpecial which, char32_t unicode) {
    std::uint16_t code = odShxSpecialCode(kind, which);
    if (code == 0 || !normal->hasShape(code)) {
      std::uint16_t direct = normalCode(unicode);
      if (direct && normal->hasShape(direct)) code = direct;
      else if (code == 0) code = direct;
    }
    push(normal, code, false, unicode);
  };

  for (std::size_t i = 0; i < cps.size(); ++i) {
    char32_t ch = cps[i];
    // Needs two characters after the first '%', so a trailing "%%" is drawn as text.
    if (!params.rawText && ch == '%' && i + 2 < cps.size() && cps[i + 1] == '%') {
      char32_t c = cps[i + 2];
      // Codes are case-insensitive: "%%D" equals "%%d".
      char32_t lc = (c >= 'A' && c <= 'Z') ? c + 32 : c;
      bool handled = true;
      switch (lc) {
        case 'c': pushSpecial(OdShxSpecial::kDiameter, 0x2205); break;
        case 'd': pushSpecial(OdShxSpecial::kDegree, 0xB0); break;
        case 'p': pushSpecial(OdShxSpecial::kPlusMinus, 0xB1); break;
        case 'u': underline = !underline; break;
        case 'o': overline = !overline; break;
        case '%': push(normal, normalCode('%'), false, '%'); break;
        default:
          if (c >= '0' && c <= '9') {
            // %%nnn: the character of that number in the font
            unsigned value = 0;
            std::size_t k = i + 2;
            for (int digits = 0; digits < 3 && k < cps.size() && cps[k] >= '0' && cps[k] <= '9'; ++digits, ++k)
              value = value * 10 + static_cast<unsigned>(cps[k] - '0');
            push(normal, static_cast<std::uint16_t>(value), false, value);
            i = k - 1;
            continue;
          }
          // An unknown letter drops through and the '%' is drawn as an ordinary character.
          handled = false;
      }
      if (handled) {
        i += 2;
        continue;
      }
    }
    // Undecoded double-byte text: a lead byte and its trail as two characters.
    if (big && ch < 256 && i + 1 < cps.size() && cps[i + 1] < 256 && big->isEscapeByte(static_cast<std::uint16_t>(ch))) {
      // Only used when the pair is a shape of the big font; otherwise both bytes go on as single
      // characters.
      auto code = static_cast<std::uint16_t>(ch * 256 + cps[i + 1]);
      if (big->hasShape(code)) {
        push(big, code, true, ch);
        ++i;
        continue;
      }
    }
    if (big) {
      if (std::uint16_t code = bigFontCode(*big, ch, params.codePage)) {
        push(big, code, true, ch);
        continue;
      }
    }
    std::uint16_t code = normalCode(ch);
    if (code && normal->hasShape(code)) {
      push(normal, code, false, ch);
      continue;
    }
    // Literal signs reach this point only when the normal font has no direct shape; 0xD8 and
    // 0x2300 also count as diameter.
    if (ch == 0xB0 || ch == 0xB1 || ch == 0xD8 || ch == 0x2205 || ch == 0x2300) {  // literal degree, plus-minus, diameter
      OdShxSpecial which = ch == 0xB0 ? OdShxSpecial::kDegree : ch == 0xB1 ? OdShxSpecial::kPlusMinus : OdShxSpecial::kDiameter;
      std::uint16_t special = odShxSpecialCode(kind, which);
      if (special && normal->hasShape(special)) {
        push(normal, special, false, ch);
        continue;
      }
    }
    // A CJK character that no font draws becomes a fallback item with no font, for the sink to
    // draw.
    if (odIsCjkCharacter(ch)) {
      push(nullptr, 0, false, ch);
      items.back().fallback = true;
      continue;
    }
    // A zero code becomes '?'; a non-zero code without a shape is passed on and drawText counts it
    // as substituted.
    push(normal, code ? code : static_cast<std::uint16_t>('?'), false, ch);
  }
  return items;
}

OdTextLayout OdShxFontServices::drawText(const OdTextStyleFonts& fonts, const OdString& text,
                                         const OdTextParams& params, OdFontGeometrySink* sink) {
  OdTextLayout layout;
  if (!fonts.font) return layout;
  std::vector<TextItem> items = iterateText(fonts, text, params);
  Box box;
  TransformSink mapped(sink, box);
  // Scales a font so its above height equals the text height; non-positive above counts as 1.
  // Above 6 and height 2.5 give 0.4167.
  auto unitsScale = [&](OdFont* f) {
    double above = f->getAbove();
    return params.height / (above > 0 ? above : 1.0);
  };
  double tanOblique = std::tan(params.obliqueAngle);
  if (!std::isfinite(tanOblique)) tanOblique = 0;

  // Every string starts at unit scale, even when the last one ended early.
  OdFontTextStyle reset;
  OdGePoint2d ignored;
  std::vector<OdFont*> used = {fonts.font.get()};
  if (fonts.bigFont) used.push_back(fonts.bigFont.get());
  // Code 0 with no sink resets the carried scale of each font before drawing.
  for (OdFont* f : used) f->drawCharacter(0, ignored, nullptr, reset);

  OdGePoint2d pen;
  for (const TextItem& item : items) {
    if (item.fallback) {
      double advanceX = params.height * params.widthFactor;
      OdFontGeometrySink::FallbackChar fc{item.ch, OdGeMatrix3d(), params.height, params.widthFactor,
                                          params.obliqueAngle};
      // The cell maps a unit glyph: x by height times width factor, slanted by height times tan, y
      // by height, moved to the pen.
      fc.transform.entry[0][0] = params.height * params.widthFactor;
      fc.transform.entry[0][1] = params.height * tanOblique;
      fc.transform.entry[1][1] = params.height;
      fc.transform.entry[0][3] = pen.x;
      fc.transform.entry[1][3] = pen.y;
      // Without a sink the fallback counts as drawn, and its whole cell goes into the box.
      if (!sink || sink->drawFallbackCharacter(fc, advanceX)) {
        box.add(pen.x, pen.y);
        box.add(pen.x + advanceX, pen.y + params.height);
        pen.x += advanceX;
        ++layout.fallbackCount;
        continue;
      }
      // The sink cannot draw it: the font's substitute character stands in.
      TextItem sub = item;
      sub.font = fonts.font.get();
      sub.code = '?';
      ++layout.substitutedCount;
      OdFontTextStyle st;
      st.flags = (sub.underline ? OdFontTextStyle::kUnderline : 0u) | (sub.overline ? OdFontTextStyle::kOverline : 0u);
      double s = unitsScale(sub.font);
      mapped.set(s * params.widthFactor, s * tanOblique, s, pen);
      OdGePoint2d adv;
      try {
        sub.font->drawCharacter(sub.code, adv, &mapped, st);
      } catch (const OdError&) {
        adv = OdGePoint2d();
      }
      // The advance goes through the same map as the strokes, so slant shifts x by vertical
      // advances. s 0.5, width 1, no slant, advance (6, 0) moves the pen 3.
      pen.x += s * params.widthFactor * adv.x + s * tanOblique * adv.y;
      pen.y += s * adv.y;
      continue;
    }
    OdFont* f = item.font;
    // Counted before drawing; the font still draws its own substitute.
    if (!f->hasShape(item.code)) ++layout.substitutedCount;
    OdFontTextStyle st;
    st.flags = (item.underline ? OdFontTextStyle::kUnderline : 0u) | (item.overline ? OdFontTextStyle::kOverline : 0u);
    // Vertical layout is asked for only from fonts that support it.
    if (params.vertical && f->supportsVertical()) st.flags |= OdFontTextStyle::kVertical;
    double s = unitsScale(f);
    mapped.set(s * params.widthFactor, s * tanOblique, s, pen);
    OdGePoint2d adv;
    try {
      f->drawCharacter(item.code, adv, &mapped, st);
    } catch (const OdError&) {
      // A damaged definition: the character is left out, the rest of the text is drawn.
      adv = OdGePoint2d();
    }
    pen.x += s * params.widthFactor * adv.x + s * tanOblique * adv.y;
    pen.y += s * adv.y;
  }

  OdFontTextStyle closing;
  closing.flags = OdFontTextStyle::kLastCall;
  // Each font gets one last call after all characters, with code 0 and no sink.
  for (OdFont* f : used) f->drawCharacter(0, ignored, nullptr, closing);

  layout.endPoint = pen;
  // The box stays invalid when no finite stroke or fallback cell was added.
  if (box.valid()) {
    layout.boxValid = true;
    layout.minPoint = box.min;
    layout.maxPoint = box.max;
  }
  return layout;
}
