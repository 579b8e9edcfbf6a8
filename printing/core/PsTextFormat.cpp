/*
 * Reads and writes plot-style table text. Texts are taken as UTF-8 when they are valid UTF-8 and
 * as code page 936 otherwise, and numbers are formatted so that they read back equal. Two key
 * tables pair each header key and record key with a reader and a writer. On the writing side, the
 * whole text is built from the table, or the lines of a PsTextSource read earlier are walked and
 * each kept byte for byte unless the value behind it changed. Entries, styles and lineweights
 * added since the read go in before the closing lines of their blocks.
 */
#include "PsTextFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "OdCodePage.h"
#include "OdPsPlotStyleTableImpl.h"

// ---------------------------------------------------------------------------
// Texts

bool psIsUtf8(std::string_view s) {
  // The check is strict: overlong forms (lead bytes C0 and C1, three-byte values below 0x800,
  // four-byte values below 0x10000), surrogates, values past 0x10FFFF and cut-short sequences all
  // fail. For example, C3 A9 gives n = 1 and cp = 0xE9.
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
    else return false;
    // The last continuation byte, at i + n, must lie inside the string.
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

OdString PsTextCodec::decode(std::string_view s) {
  // Plain ASCII is valid UTF-8, so it never reaches the code page.
  if (psIsUtf8(s)) return OdString::fromUtf8(s);
  return odDecodeCodePage(s, CP_ANSI_936);
}

namespace {

// Lines that open or close a block; they never continue a text.
bool isBlockLine(std::string_view line) {
  std::size_t first = line.find_first_not_of(' ');
  std::size_t last = line.find_last_not_of(' ');
  // A line that holds only spaces is not a block line.
  return first != std::string_view::npos && (line[first] == '}' || line[last] == '{');
}

bool continuesText(std::string_view line) { return line.find('=') == std::string_view::npos && !isBlockLine(line); }

std::string_view dropQuote(std::string_view v) { return (!v.empty() && v[0] == '"') ? v.substr(1) : v; }

}  // namespace

// A text as the file holds it. The reader splits at LF only, so a CR stays as it is; a LF
// is kept where the reader takes the next part for a continuation and becomes a space
// where that part would read as a key or a block line; NUL would end the text.
std::string PsTextCodec::encode(const OdString& text) const {
  // A text the Chinese code page cannot hold goes out as UTF-8 rather than as question marks.
  std::string s = text.toUtf8();
  if (gbk) {
    std::string g = odEncodeCodePage(text, CP_ANSI_936);
    // The code-page bytes are kept only when decode gives the text back. Bytes that also happen to
    // be valid UTF-8 would decode to other characters, so such a text stays UTF-8.
    if (decode(g) == text) s = std::move(g);
  }
  for (char& c : s)
    if (c == '\0') c = ' ';
  // Each LF is judged by the next non-empty part after it: 'a' LF 'b' keeps it, 'a' LF 'b=c' gives
  // 'a b=c', and a trailing LF becomes a space.
  for (std::size_t at = s.find('\n'); at != std::string::npos; at = s.find('\n', at + 1)) {
    // Blank parts count only when a part that continues follows them.
    std::size_t from = at + 1, end;
    bool keep = false;
    for (;; from = end + 1) {
      end = std::min(s.find('\n', from), s.size());
      std::string_view part(s.data() + from, end - from);
      if (!part.empty()) {
        keep = continuesText(part);
        break;
      }
      // Reaching the end with only empty parts leaves keep false.
      if (end == s.size()) break;
    }
    if (!keep) s[at] = ' ';
  }
  return s;
}

// ---------------------------------------------------------------------------
// Numbers

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view skipBlanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  return s.substr(i);
}

std::string shortest(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string formatKept(double v, std::chars_format fmt, int precision) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, fmt, precision);
  // Fixed formatting of a huge value needs hundreds of digits, hence the buffer size. On any
  // failure, or when the text reads back as another value, the shortest round-trip form is used
  // instead: 0.35 at one decimal gives '0.35', while 2 gives '2.0'.
  if (r.ec != std::errc()) return shortest(v);
  std::string s(buf, r.ptr);
  double back = 0;
  auto b = std::from_chars(s.data(), s.data() + s.size(), back, std::chars_format::general);
  if (b.ec != std::errc() || back != v) return shortest(v);
  return s;
}

// The style's lineweight reference is read back as an integer: "%g" would turn a large
// whole number into an exponent form that reads as its first digit.
std::string formatReference(double v) {
  // Whole numbers below 2^31 go out as plain integers, so 10000000 is written as such rather than
  // as 1e+07.
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 2147483648.0) return std::to_string(std::int64_t(v));
  return psFormatG(v);
}

void setInt16(std::string_view v, std::int16_t& field) {
  std::int32_t n;
  // Only the low 16 bits are kept, so 65535 reads as -1; a value psParseInt refuses leaves the
  // field unchanged.
  if (psParseInt(v, n)) field = static_cast<std::int16_t>(static_cast<std::uint16_t>(n));
}

const char* truth(bool on) { return on ? "TRUE" : "FALSE"; }
}  // namespace

bool psParseInt(std::string_view s, std::int32_t& out, std::string_view* rest) {
  s = skipBlanks(s);
  bool neg = false;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  std::size_t digits = i;
  std::uint64_t v = 0;
  // Digits accumulate in 64 bits and fail past 0xFFFFFFFF, so unsigned 32-bit values are accepted
  // and keep their bits: '4294967295' gives -1.
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + std::uint64_t(s[i] - '0');
    if (v > 0xFFFFFFFFull) return false;
    ++i;
  }
  if (i == digits) return false;
  // A negative value may reach 2^31, so '-2147483648' is accepted.
  if (neg && v > 0x80000000ull) return false;
  std::uint32_t bits = neg ? std::uint32_t(0u - std::uint32_t(v)) : std::uint32_t(v);
  out = static_cast<std::int32_t>(bits);
  // When rest is given, it gets the text after the digits; nothing here requires that text to be
  // empty.
  if (rest) *rest = s.substr(i);
  return true;
}

bool psParseDouble(std::string_view s, double& out) {
  s = skipBlanks(s);
  // from_chars takes no plus sign, so one is removed here, and a second sign right after it fails.
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) return false;
  }
  double v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // Out-of-range, infinite and NaN values fail and leave out unchanged. Text after the number is
  // ignored, so '1.5mm' reads as 1.5.
  if (ec != std::errc() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

std::string psFormatOneDecimal(double v) { return formatKept(v, std::chars_format::fixed, 1); }
std::string psFormatG(double v) { return formatKept(v, std::chars_format::general, 6); }

std::string psFormatLineweight(double w) {
  const bool whole = std::isfinite(w) && w == std::trunc(w);
  // Whole lineweights get one decimal (1 gives '1.0'); others get the six-digit general form (0.25
  // gives '0.25').
  return whole ? psFormatOneDecimal(w) : psFormatG(w);
}

// ---------------------------------------------------------------------------
// Keys

const std::vector<PsHeaderKey> kPsHeaderKeys = {
    {"description", [](OdPsPlotStyleTableImpl& t, std::string_view v) { t.setDescription(PsTextCodec::decode(dropQuote(v))); },
     [](const OdPsPlotStyleTable& t, const PsTextCodec& c) { return "\"" + c.encode(t.getDescription()); }},
    {"aci_table_available", [](OdPsPlotStyleTableImpl& t, std::string_view v) { t.setAciTableAvailable(dropQuote(v) == "TRUE"); },
     [](const OdPsPlotStyleTable& t, const PsTextCodec&) { return std::string(truth(t.isAciTableAvailable())); }},
    {"scale_factor",
     [](OdPsPlotStyleTableImpl& t, std::string_view v) {
       double d;
       // A value that does not parse leaves the scale factor as it was.
       if (psParseDouble(dropQuote(v), d)) t.setScaleFactor(d);
     },
     [](const OdPsPlotStyleTable& t, const PsTextCodec&) { return psFormatOneDecimal(t.getScaleFactor()); }},
    {"apply_factor", [](OdPsPlotStyleTableImpl& t, std::string_view v) { t.setApplyFactor(dropQuote(v) == "TRUE"); },
     [](const OdPsPlotStyleTable& t, const PsTextCodec&) { return std::string(truth(t.isApplyFactor())); }},
    {"custom_lineweight_display_units",
     [](OdPsPlotStyleTableImpl& t, std::string_view v) { t.setCustomLineweightDisplayUnits(dropQuote(v) == "1"); },
     [](const OdPsPlotStyleTable& t, const PsTextCodec&) { return std::string(t.isCustomLineweightDisplayUnits() ? "1" : "0"); }},
};

namespace {
using Values = OdPsPlotStyleValues;
using Style = OdPsPlotStyle;
// Written with the method byte 195, as every reader of these files expects; only the RGB
// is read back, as the method byte varies between writers.
std::string colourText(const Values& v) { return std::to_string(std::int32_t(0xC3000000u | v.m_color.rgb())); }
// The number is read back through its 32 bits, and a value that does not parse leaves the colour
// unchanged. colourText writes 0xC3 in the top byte over the RGB as a signed number, so RGB
// 0xFF0000 gives -1006698496.
void readColour(Style&, Values& v, std::string_view s) {
  std::int32_t n;
  if (psParseInt(s, n)) v.m_color = OdCmPackedColor::byColor(std::uint32_t(n));
}
// Builds a table entry for a 16-bit field, read through setInt16 and written as a decimal number.
#define PS_INT16(key, field)                                                                     \
  {                                                                                              \
    key, [](Style&, Values& v, std::string_view s) { setInt16(s, v.field); },                    \
        [](const Style&, const Values& v, const PsTextCodec&) { return std::to_string(v.field); } \
  }
}  // namespace

// Record keys carry the two-space indent of record lines and must match it exactly. Texts are
// written after an opening quote only, and dropQuote removes just that one quote when reading.
const std::vector<PsRecordKey> kPsRecordKeys = {
    {"  name", [](Style& s, Values&, std::string_view v) { s.setName(PsTextCodec::decode(dropQuote(v))); },
     [](const Style& s, const Values&, const PsTextCodec& c) { return "\"" + c.encode(s.getName()); }},
    {"  localized_name", [](Style& s, Values&, std::string_view v) { s.setLocalizedName(PsTextCodec::decode(dropQuote(v))); },
     [](const Style& s, const Values&, const PsTextCodec& c) { return "\"" + c.encode(s.getLocalizedName()); }},
    {"  description", [](Style& s, Values&, std::string_view v) { s.setDescription(PsTextCodec::decode(dropQuote(v))); },
     [](const Style& s, const Values&, const PsTextCodec& c) { return "\"" + c.encode(s.getDescription()); }},
    {"  color", readColour, [](const Style&, const Values& v, const PsTextCodec&) { return colourText(v); }},
    {"  mode_color", readColour, [](const Style&, const Values& v, const PsTextCodec&) { return colourText(v); }},
    {"  color_policy",
     [](Style&, Values& v, std::string_view s) {
       std::int32_t n;
       // The policy keeps the low 16 bits of the parsed number.
       if (psParseInt(s, n)) v.m_colorPolicy = static_cast<std::uint16_t>(n);
     },
     [](const Style&, const Values& v, const PsTextCodec&) { return std::to_string(v.m_colorPolicy); }},
    PS_INT16("  physical_pen_number", m_nPhysicalPenNumber),
    PS_INT16("  virtual_pen_number", m_nVirtualPenNumber),
    PS_INT16("  screen", m_nScreening),
    {"  linepattern_size",
     [](Style&, Values& v, std::string_view s) {
       double d;
       if (psParseDouble(s, d)) v.m_dLinePatternSize = d;
     },
     [](const Style&, const Values& v, const PsTextCodec&) { return psFormatOneDecimal(v.m_dLinePatternSize); }},
    PS_INT16("  linetype", m_nLinetype),
    {"  adaptive_linetype", [](Style&, Values& v, std::string_view s) { v.m_bAdaptiveLinetype = s == "TRUE"; },
     [](const Style&, const Values& v, const PsTextCodec&) { return std::string(truth(v.m_bAdaptiveLinetype)); }},
    {"  lineweight",
     [](Style&, Values& v, std::string_view s) {
       std::int32_t n;
       // The lineweight is read as an integer, and formatReference writes whole values back in
       // that same form.
       if (psParseInt(s, n)) v.m_dLineweight = n;
     },
     [](const Style&, const Values& v, const PsTextCodec&) { return formatReference(v.m_dLineweight); }},
    PS_INT16("  fill_style", m_nFillStyle),
    PS_INT16("  end_style", m_nEndStyle),
    PS_INT16("  join_style", m_nJoinStyle),
};
#undef PS_INT16

// A linear search that gives -1 for a key no entry has.
int psHeaderKeyIndex(std::string_view key) {
  for (std::size_t i = 0; i < kPsHeaderKeys.size(); ++i)
    if (key == kPsHeaderKeys[i].key) return int(i);
  return -1;
}

int psRecordKeyIndex(std::string_view key) {
  for (std::size_t i = 0; i < kPsRecordKeys.size(); ++i)
    if (key == kPsRecordKeys[i].key) return int(i);
  return -1;
}

// ---------------------------------------------------------------------------
// Writing

namespace {
std::string headerLine(const OdPsPlotStyleTable& t, int key, const PsTextCodec& c) {
  const PsHeaderKey& k = kPsHeaderKeys[std::size_t(key)];
  return std::string(k.key) + "=" + k.write(t, c) + "\n";
}

std::string recordLine(const OdPsPlotStyle& s, const OdPsPlotStyleValues& v, int key, const PsTextCodec& c) {
  const PsRecordKey& k = kPsRecordKeys[std::size_t(key)];
  return std::string(k.key) + "=" + k.write(s, v, c) + "\n";
}

std::string aciLine(const OdPsPlotStyleTable& t, unsigned i, const PsTextCodec& c) {
  OdPsPlotStylePtr s = t.plotStyleByIndex(i);
  // An index with no style writes an empty name.
  return " " + std::to_string(i) + "=\"" + c.encode(s ? s->getName() : OdString()) + "\n";
}

std::string lineweightLine(const OdPsPlotStyleTable& t, unsigned i) {
  return " " + std::to_string(i) + "=" + psFormatLineweight(t.getLineweightAt(i)) + "\n";
}

bool holds(const std::vector<OdPsPlotStylePtr>& styles, const OdPsPlotStyle* s) {
  return std::any_of(styles.begin(), styles.end(), [&](const OdPsPlotStylePtr& p) { return p.get() == s; });
}

std::string freshText(const OdPsPlotStyleTable& table, const PsTextCodec& c) {
  std::string text;
  // The text holds the header keys in table order, then the colour block only for a
  // colour-dependent table, then the records numbered by their place in psDistinctStyles, then the
  // lineweights.
  for (int k = 0; k < int(kPsHeaderKeys.size()); ++k) text += headerLine(table, k, c);
  if (table.isAciTableAvailable()) {
    text += "aci_table{\n";
    for (unsigned i = 0; i < table.plotStyleCount(); ++i) text += aciLine(table, i, c);
    text += "}\n";
  }
  text += "plot_style{\n";
  const std::vector<OdPsPlotStylePtr> styles = psDistinctStyles(table);
  for (std::size_t i = 0; i < styles.size(); ++i) text += psRecordText(*styles[i], int(i), c);
  text += "}\n";
  text += "custom_lineweight_table{\n";
  for (unsigned i = 0; i < table.lineweightCount(); ++i) text += lineweightLine(table, i);
  text += "}\n";
  return text;
}
}  // namespace

std::vector<OdPsPlotStylePtr> psDistinctStyles(const OdPsPlotStyleTable& table) {
  std::vector<OdPsPlotStylePtr> out;
  // Each style appears once, compared by object: first those named by colour index in index order,
  // then those in the name map, then the file list of the table's own implementation.
  for (unsigned i = 0; i < table.plotStyleCount(); ++i) {
    OdPsPlotStylePtr s = table.plotStyleByIndex(i);
    // A missing style at a colour index throws rather than being skipped.
    if (!s) throw OdError_NotThatKindOfClass("null", typeid(OdPsPlotStyle).name());
    if (!holds(out, s.get())) out.push_back(s);
  }
  // A style no colour names is still the table's, and so is one whose name another had first.
  for (const auto& [name, s] : table.getNameMap())
    if (s && !holds(out, s.get())) out.push_back(s);
  if (const auto* impl = dynamic_cast<const OdPsPlotStyleTableImpl*>(&table))
    for (const OdPsPlotStylePtr& s : impl->fileList())
      if (s && !holds(out, s.get())) out.push_back(s);
  return out;
}

std::string psRecordText(const OdPsPlotStyle& style, int number, const PsTextCodec& c) {
  OdPsPlotStyleValues v;
  style.getValues(v);
  // A record opens with ' n{', has one line for each record key in table order, and closes with '
  // }'.
  std::string r = " " + std::to_string(number) + "{\n";
  for (int k = 0; k < int(kPsRecordKeys.size()); ++k) r += recordLine(style, v, k, c);
  return r + " }\n";
}

std::optional<std::string> psLineFor(const PsTextSource::Line& line, const OdPsPlotStyleTable& table,
                                     const PsTextCodec& c) {
  using K = PsTextSource::Kind;
  // Gives the line as the table would write it now. The result is nullopt when the colour block is
  // off, an index is out of range or the record's style is gone; other kinds return their stored
  // bytes.
  switch (line.kind) {
    case K::kHeader: return headerLine(table, line.arg, c);
    case K::kAciEntry:
      if (!table.isAciTableAvailable() || line.arg < 0 || unsigned(line.arg) >= table.plotStyleCount()) return std::nullopt;
      return aciLine(table, unsigned(line.arg), c);
    case K::kLineweight:
      if (line.arg < 0 || unsigned(line.arg) >= table.lineweightCount()) return std::nullopt;
      return lineweightLine(table, unsigned(line.arg));
    case K::kRecordKey: {
      if (!line.style) return std::nullopt;
      OdPsPlotStyleValues v;
      line.style->getValues(v);
      return recordLine(*line.style, v, line.arg, c);
    }
    default: return line.bytes;
  }
}

std::string psTableText(const OdPsPlotStyleTable& table, const PsTextSource* source) {
  using K = PsTextSource::Kind;
  // Without a source, the table is written fresh with a default codec.
  if (!source) return freshText(table, PsTextCodec{});
  const PsTextCodec& c = source->codec;
  const bool aci = table.isAciTableAvailable();
  const std::vector<OdPsPlotStylePtr> styles = psDistinctStyles(table);
  // The style each record of the file now stands for: the one read from it, or in a copy of
  // the table (the editor works on one) the style of the same name; none when it is gone.
  std::map<const OdPsPlotStyle*, const OdPsPlotStyle*> now;
  std::vector<const OdPsPlotStyle*> claimed;
  // First pass: records whose style object is still in the table stand for themselves.
  for (const PsTextSource::Line& l : source->lines)
    if (l.kind == K::kRecordOpen && holds(styles, l.style)) now[l.style] = l.style, claimed.push_back(l.style);
  for (const PsTextSource::Line& l : source->lines) {
    if (l.kind != K::kRecordOpen || now.count(l.style)) continue;
    const OdPsPlotStyle* match = nullptr;
    for (const OdPsPlotStylePtr& s : styles)
      if (std::find(claimed.begin(), claimed.end(), s.get()) == claimed.end() && s->getName().iEquals(l.name)) {
        match = s.get();
        break;
      }
    now[l.style] = match;
    if (match) claimed.push_back(match);
  }
  auto has = [&](K kind) {
    return std::any_of(source->lines.begin(), source->lines.end(), [&](const auto& l) { return l.kind == kind; });
  };
  // Something the file had no block for (a colour block for a table made colour-dependent,
  // a style or a lineweight added): the table is written anew.
  const bool added = claimed.size() < styles.size();
  // When a block must grow but the file has no closing line to add the new entries before, the
  // table is written fresh.
  if ((aci && !source->aciTable && !has(K::kAciEnd)) || (added && !has(K::kStylesEnd)) ||
      (table.lineweightCount() > source->lineweightCount && !has(K::kLineweightsEnd)))
    return freshText(table, c);

  std::string text;
  for (const PsTextSource::Line& l : source->lines) {
    const OdPsPlotStyle* style = l.style ? now[l.style] : nullptr;
    switch (l.kind) {
      case K::kAsIs: text += l.bytes; break;
      case K::kAciOpen:
        // The colour block goes with the table's colour dependence, when that changed.
        if (aci || !source->aciTable) text += l.bytes;
        break;
      case K::kRecordOpen:
      case K::kRecordClose:
        if (style) text += l.bytes;
        break;
      case K::kRecordKey:
      case K::kHeader:
      case K::kAciEntry:
      case K::kLineweight: {
        if (l.kind == K::kRecordKey && !style) break;
        PsTextSource::Line current = l;
        current.style = style;
        // Kept as it stood unless the value behind it changed.
        std::optional<std::string> line = psLineFor(current, table, c);
        // asRead is the line as it would have been written at reading, so an unchanged value keeps
        // the file's own spelling. Otherwise the new line is written, or nothing when psLineFor
        // gives none.
        if (line == l.asRead) text += l.bytes;
        else if (line) text += *line;
        break;
      }
      case K::kAciEnd:
        if (!aci && source->aciTable) break;
        // Colours added since the file was read (a table whose colour block was short).
        if (aci) {
          unsigned present = 0;
          for (const PsTextSource::Line& e : source->lines)
            if (e.kind == K::kAciEntry) present = std::max(present, unsigned(e.arg) + 1);
          // Entries past those read, up to the 255 colours a reader takes.
          const unsigned from = std::max(present, source->aciTable ? source->styleCount : 0u);
          for (unsigned i = from; i < std::min(table.plotStyleCount(), 255u); ++i) text += aciLine(table, i, c);
        }
        text += l.bytes;
        break;
      case K::kStylesEnd:
        // Styles added since: after the ones the file held.
        for (std::size_t i = 0; i < styles.size(); ++i)
          if (std::find(claimed.begin(), claimed.end(), styles[i].get()) == claimed.end())
            text += psRecordText(*styles[i], int(i), c);
        text += l.bytes;
        break;
      case K::kLineweightsEnd:
        // Lineweights past the count the file held are added before the closing line.
        for (unsigned i = source->lineweightCount; i < table.lineweightCount(); ++i) text += lineweightLine(table, i);
        text += l.bytes;
        break;
    }
  }
  return text + source->tail;
}
