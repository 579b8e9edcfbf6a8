#include "OdPsPlotStyleServicesImpl.h"

#include <zlib.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "OdCodePage.h"
#include "OdPsPlotStyleImpl.h"
#include "OdPsPlotStyleTableImpl.h"

namespace {

constexpr std::size_t kHeadSize = 60;
constexpr std::size_t kDefaultLineweightCount = 24;
constexpr int kAciEntries = 255;
constexpr std::array<std::uint8_t, 4> kCtbTag = {0x31, 0xB1, 0x48, 0x49};
constexpr std::array<std::uint8_t, 4> kStbTag = {0x20, 0x2E, 0x5A, 0x74};

OdPsPlotStyleServicesPtr& processModule() {
  static OdPsPlotStyleServicesPtr module;
  return module;
}

// ---------------------------------------------------------------------------
// Text <-> OdString. We write UTF-8; files from elsewhere that are not valid
// UTF-8 are taken as the Chinese Windows code page, the one such tables come in.

bool isUtf8(std::string_view s) {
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

OdString decodeText(std::string_view s) {
  if (isUtf8(s)) return OdString::fromUtf8(s);
  return odDecodeCodePage(s, CP_ANSI_936);
}

// Lines that open or close a block; they never continue a text.
bool isBlockLine(std::string_view line) {
  std::size_t first = line.find_first_not_of(' ');
  std::size_t last = line.find_last_not_of(' ');
  return first != std::string_view::npos && (line[first] == '}' || line[last] == '{');
}

// A line that continues the quoted text on the line before it: a text may span lines,
// and a line holding no "=" that opens or closes no block is part of it.
bool continuesText(std::string_view line) { return line.find('=') == std::string_view::npos && !isBlockLine(line); }

// A text as the file holds it. The reader splits at LF only, so a CR stays as it is; a
// LF is kept where the reader takes the next part for a continuation and becomes a
// space where that part would read as a key or a block line; NUL would end the text.
std::string encodeText(const OdString& text) {
  std::string s = text.toUtf8();
  for (char& c : s)
    if (c == '\0') c = ' ';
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
      if (end == s.size()) break;
    }
    if (!keep) s[at] = ' ';
  }
  return s;
}

// ---------------------------------------------------------------------------
// Numbers, read as the C conversions "%d" and "%lf" read them (leading blanks
// skipped, anything after the number ignored), without locale.

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view skipBlanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  return s.substr(i);
}

// A decimal integer that fits 32 bits (signed, or unsigned as written by some
// tools); its low 32 bits. *rest gets what follows the digits.
bool parseInt(std::string_view s, std::int32_t& out, std::string_view* rest = nullptr) {
  s = skipBlanks(s);
  bool neg = false;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  std::size_t digits = i;
  std::uint64_t v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + std::uint64_t(s[i] - '0');
    if (v > 0xFFFFFFFFull) return false;
    ++i;
  }
  if (i == digits) return false;
  if (neg && v > 0x80000000ull) return false;
  std::uint32_t bits = neg ? std::uint32_t(0u - std::uint32_t(v)) : std::uint32_t(v);
  out = static_cast<std::int32_t>(bits);
  if (rest) *rest = s.substr(i);
  return true;
}

// A finite floating-point number; "nan" and "inf" do not count.
bool parseDouble(std::string_view s, double& out) {
  s = skipBlanks(s);
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) return false;
  }
  double v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec != std::errc() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

std::string shortest(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// printf-style formats as written by the old writer, kept when they lose nothing;
// otherwise the shortest text that reads back exactly.
std::string formatKept(double v, std::chars_format fmt, int precision) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, fmt, precision);
  if (r.ec != std::errc()) return shortest(v);
  std::string s(buf, r.ptr);
  double back = 0;
  auto b = std::from_chars(s.data(), s.data() + s.size(), back, std::chars_format::general);
  if (b.ec != std::errc() || back != v) return shortest(v);
  return s;
}
std::string formatOneDecimal(double v) { return formatKept(v, std::chars_format::fixed, 1); }  // "%.1f"
std::string formatG(double v) { return formatKept(v, std::chars_format::general, 6); }         // "%g"

// The style's lineweight reference is read back as an integer: "%g" would turn a
// large whole number into an exponent form that reads as its first digit.
std::string formatReference(double v) {
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 2147483648.0) return std::to_string(std::int64_t(v));
  return formatG(v);
}

// ---------------------------------------------------------------------------
// Lines split at LF only; a CR before it stays part of the line.

class Lines {
 public:
  explicit Lines(std::string_view text) : m_text(text) {}
  std::optional<std::string_view> next() {
    if (m_pos >= m_text.size()) return std::nullopt;
    std::size_t end = m_text.find('\n', m_pos);
    if (end == std::string_view::npos) end = m_text.size();
    std::string_view line = m_text.substr(m_pos, end - m_pos);
    m_pos = end + 1;
    // A quoted text goes on over the lines that continue it (blank ones only when a
    // line that continues it comes after them).
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq + 1 >= line.size() || line[eq + 1] != '"') return line;
    std::size_t stop = m_pos;
    for (std::size_t at = m_pos; at < m_text.size();) {
      std::size_t e = std::min(m_text.find('\n', at), m_text.size());
      std::string_view part = m_text.substr(at, e - at);
      if (!part.empty()) {
        if (!continuesText(part)) break;
        stop = e + 1;
      }
      at = e + 1;
    }
    if (stop == m_pos) return line;
    std::size_t start = std::size_t(line.data() - m_text.data());
    m_pos = std::min(stop, m_text.size() + 1);
    return m_text.substr(start, std::min(stop - 1, m_text.size()) - start);
  }

 private:
  std::string_view m_text;
  std::size_t m_pos = 0;
};

bool hasEquals(std::string_view line) { return line.find('=') != std::string_view::npos; }
std::string_view keyOf(std::string_view line) { return line.substr(0, line.find('=')); }
std::string_view valueOf(std::string_view line) { return line.substr(line.find('=') + 1); }
std::string_view dropQuote(std::string_view v) { return (!v.empty() && v[0] == '"') ? v.substr(1) : v; }

void setInt16(std::string_view v, std::int16_t& field) {
  std::int32_t n;
  if (parseInt(v, n)) field = static_cast<std::int16_t>(static_cast<std::uint16_t>(n));
}

void applyHeader(OdPsPlotStyleTableImpl& t, std::string_view key, std::string_view value) {
  value = dropQuote(value);
  double d;
  if (key == "description") t.setDescription(decodeText(value));
  else if (key == "aci_table_available") t.setAciTableAvailable(value == "TRUE");
  else if (key == "scale_factor") { if (parseDouble(value, d)) t.setScaleFactor(d); }
  else if (key == "apply_factor") t.setApplyFactor(value == "TRUE");
  else if (key == "custom_lineweight_display_units") t.setCustomLineweightDisplayUnits(value == "1");
}

void applyRecordKey(OdPsPlotStyleImpl& s, OdPsPlotStyleValues& v, std::string_view key, std::string_view value) {
  std::int32_t n;
  double d;
  if (key == "  name") s.setName(decodeText(dropQuote(value)));
  else if (key == "  localized_name") s.setLocalizedName(decodeText(dropQuote(value)));
  else if (key == "  description") s.setDescription(decodeText(dropQuote(value)));
  else if (key == "  color" || key == "  mode_color") {
    // Only the RGB is taken; the method byte in the file varies between writers.
    if (parseInt(value, n)) v.m_color = OdCmPackedColor::byColor(std::uint32_t(n));
  } else if (key == "  color_policy") {
    if (parseInt(value, n)) v.m_colorPolicy = static_cast<std::uint16_t>(n);
  } else if (key == "  physical_pen_number") setInt16(value, v.m_nPhysicalPenNumber);
  else if (key == "  virtual_pen_number") setInt16(value, v.m_nVirtualPenNumber);
  else if (key == "  screen") setInt16(value, v.m_nScreening);
  else if (key == "  linepattern_size") { if (parseDouble(value, d)) v.m_dLinePatternSize = d; }
  else if (key == "  linetype") setInt16(value, v.m_nLinetype);
  else if (key == "  adaptive_linetype") v.m_bAdaptiveLinetype = value == "TRUE";
  else if (key == "  lineweight") { if (parseInt(value, n)) v.m_dLineweight = n; }
  else if (key == "  fill_style") setInt16(value, v.m_nFillStyle);
  else if (key == "  end_style") setInt16(value, v.m_nEndStyle);
  else if (key == "  join_style") setInt16(value, v.m_nJoinStyle);
}

// "%d=%lf"
void applyLineweight(std::vector<double>& lw, std::string_view line) {
  std::int32_t index;
  std::string_view rest;
  double value;
  if (!parseInt(line, index, &rest) || rest.empty() || rest[0] != '=' || !parseDouble(rest.substr(1), value)) return;
  if (index < 0 || std::size_t(index) >= OdPsPlotStyleServicesImpl::kMaxLineweights) return;
  if (std::size_t(index) >= lw.size()) lw.resize(std::size_t(index) + 1, 0.0);
  lw[std::size_t(index)] = value;
}

void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

std::string deflateText(const std::string& text) {
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) throw OdError(eOutOfMemory, "deflateInit");
  std::string out(deflateBound(&z, uLong(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = uInt(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  int r;
  while ((r = deflate(&z, Z_FINISH)) == Z_OK || (r == Z_BUF_ERROR && z.avail_out == 0)) {
    std::size_t done = z.total_out;
    out.resize(out.size() + 4096);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + done);
    z.avail_out = uInt(out.size() - done);
  }
  std::size_t total = z.total_out;
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw OdError(eFileWriteError, "deflate failed");
  out.resize(total);
  return out;
}

}  // namespace

double defaultLineweight(int index) {
  static constexpr int kHundredths[kDefaultLineweightCount] = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                                               53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
  return (index >= 0 && index < int(kDefaultLineweightCount)) ? kHundredths[index] / 100.0 : 0.0;
}

OdPsPlotStyleServicesPtr odPsPlotStyleServices() { return processModule(); }

OdRxModulePtr odPsPlotStyleServicesEntry(const OdString& name) {
  return odrxCreate<OdPsPlotStyleServicesImpl>(name);
}

OdPsPlotStyleServicesImpl::OdPsPlotStyleServicesImpl(const OdString& name) : OdPsPlotStyleServices(name) {}

void OdPsPlotStyleServicesImpl::initModule() { processModule() = OdPsPlotStyleServicesPtr(this); }

void OdPsPlotStyleServicesImpl::uninitModule() {
  if (processModule().get() == this) processModule().release();
}

OdPsPlotStyleTablePtr OdPsPlotStyleServicesImpl::createEmptyTable() {
  return odrxCreate<OdPsPlotStyleTableImpl>(OdRxObjectPtr(this));
}

std::string OdPsPlotStyleServicesImpl::readPlotStyleText(OdStreamBuf& stream, std::string* why) {
  auto fail = [why](const char* reason) {
    if (why) *why = reason;
    return std::string();
  };
  std::uint64_t length = stream.length();
  if (length < kHeadSize) return fail("shorter than the 60-byte head");
  std::uint8_t sizes[8];
  stream.seek(52, OdDb::kSeekFromStart);
  stream.getBytes(sizes, sizeof sizes);
  auto u32 = [&](int at) {
    return std::uint32_t(sizes[at]) | std::uint32_t(sizes[at + 1]) << 8 | std::uint32_t(sizes[at + 2]) << 16 |
           std::uint32_t(sizes[at + 3]) << 24;
  };
  std::uint32_t textSize = u32(0), packedSize = u32(4);
  if (textSize == 0 || packedSize == 0) return fail("a length is 0");
  if (textSize > kMaxTextSize) return fail("text length too large");
  if (packedSize > length - kHeadSize) return fail("compressed length past the end of the file");

  std::vector<std::uint8_t> packed(packedSize);
  stream.getBytes(packed.data(), packedSize);

  z_stream z{};
  if (inflateInit(&z) != Z_OK) return fail("inflateInit failed");
  z.next_in = packed.data();
  z.avail_in = packedSize;
  std::string text;
  // Grow as text comes out rather than trusting the declared length up front.
  text.reserve(std::min<std::size_t>(textSize, std::size_t(packedSize) * 8 + 1024));
  int r = Z_OK;
  while (text.size() < textSize) {
    std::size_t have = text.size();
    std::size_t room = std::min<std::size_t>(textSize - have, std::max<std::size_t>(have, 65536));
    text.resize(have + room);
    z.next_out = reinterpret_cast<Bytef*>(text.data() + have);
    z.avail_out = uInt(room);
    r = inflate(&z, Z_NO_FLUSH);
    text.resize(have + (room - z.avail_out));
    if (r == Z_STREAM_END) break;
    if (r == Z_BUF_ERROR && z.avail_in == 0) break;  // input used up: the text as far as it goes
    // The checksum is not needed once the declared length is out.
    if (r == Z_DATA_ERROR && text.size() == textSize) break;
    if (r != Z_OK) {
      inflateEnd(&z);
      return fail("zlib stream damaged");
    }
  }
  if (inflateEnd(&z) != Z_OK) return fail("inflateEnd failed");
  if (text.empty()) return fail("no text");
  return text;
}

OdPsPlotStyleTablePtr OdPsPlotStyleServicesImpl::readPlotStyleFile(OdStreamBuf* stream) {
  if (!stream) return {};
  std::string text = readPlotStyleText(*stream);
  if (text.empty()) return {};
  return tableFromText(text);
}

OdPsPlotStyleTablePtr OdPsPlotStyleServicesImpl::tableFromText(std::string_view text, std::string* why) {
  // The text ends at the first NUL, as it always has for C readers.
  text = text.substr(0, text.find('\0'));
  auto table = odrxCreate<OdPsPlotStyleTableImpl>(OdRxObjectPtr(this));
  Lines lines(text);

  std::optional<std::string_view> cur;
  while ((cur = lines.next()) && hasEquals(*cur)) applyHeader(*table, keyOf(*cur), valueOf(*cur));

  std::vector<OdString> aciNames;
  std::vector<double> lineweights(kDefaultLineweightCount);
  for (std::size_t i = 0; i < kDefaultLineweightCount; ++i) lineweights[i] = defaultLineweight(int(i));
  bool seenAci = false, seenStyles = false, seenLineweights = false;
  std::size_t styleCount = 0;

  // Blocks are taken by their opening line, so a file that keeps them in
  // another order (lineweights first) still gives all of them; each is read once.
  while (cur) {
    std::string_view line = *cur;
    if (line.empty()) {
      cur = lines.next();
    } else if (line == "aci_table{" && !seenAci) {
      seenAci = true;
      aciNames.assign(kAciEntries, OdString());
      while ((cur = lines.next()) && hasEquals(*cur)) {
        std::int32_t index;
        if (parseInt(keyOf(*cur), index) && index >= 0 && index < kAciEntries)
          aciNames[std::size_t(index)] = decodeText(dropQuote(valueOf(*cur)));
      }
      if (cur && cur->starts_with('}')) cur = lines.next();
    } else if (line.starts_with("plot_style{") && !seenStyles) {
      seenStyles = true;
      cur = lines.next();
      if (cur && cur->empty()) cur = lines.next();
      while (cur && !cur->starts_with('}')) {
        // The line that opens a record is not examined: records count in file order.
        if (styleCount == kMaxStyles) {
          if (why) *why = "too many plot styles";
          return {};
        }
        auto style = odrxCreate<OdPsPlotStyleImpl>();
        OdPsPlotStyleValues values;
        while ((cur = lines.next()) && hasEquals(*cur)) applyRecordKey(*style, values, keyOf(*cur), valueOf(*cur));
        style->setValues(values);
        table->insertPlotStyle(style.get());
        ++styleCount;
        if (cur) cur = lines.next();  // past the line that closed the record
      }
      if (cur) cur = lines.next();
    } else if (!seenLineweights) {
      seenLineweights = true;
      // Usually opened by "custom_lineweight_table{", which holds no "=".
      for (; cur && !cur->empty() && !cur->starts_with('}'); cur = lines.next())
        if (hasEquals(*cur)) applyLineweight(lineweights, *cur);
      if (cur) cur = lines.next();
    } else {
      break;
    }
  }

  table->orderByAciNames(aciNames);
  table->setLineweights(lineweights);
  return table;
}

std::string OdPsPlotStyleServicesImpl::plotStyleText(const OdPsPlotStyleTable& table) {
  const bool aci = table.isAciTableAvailable();
  std::string text;
  text += "description=\"" + encodeText(table.getDescription()) + "\n";
  text += std::string("aci_table_available=") + (aci ? "TRUE" : "FALSE") + "\n";
  text += "scale_factor=" + formatOneDecimal(table.getScaleFactor()) + "\n";
  text += std::string("apply_factor=") + (table.isApplyFactor() ? "TRUE" : "FALSE") + "\n";
  text += std::string("custom_lineweight_display_units=") + (table.isCustomLineweightDisplayUnits() ? "1" : "0") + "\n";

  std::string colours = "aci_table{\n";
  std::string records = "plot_style{\n";
  const unsigned count = table.plotStyleCount();
  for (unsigned i = 0; i < count; ++i) {
    OdPsPlotStylePtr style = table.plotStyleByIndex(i);
    if (!style) throw OdError_NotThatKindOfClass("null", typeid(OdPsPlotStyle).name());
    OdPsPlotStyleValues v;
    style->getValues(v);
    const std::string index = std::to_string(i);
    const std::string name = encodeText(style->getName());
    colours += " " + index + "=\"" + name + "\n";
    // Written with the method byte 195, as every reader of these files expects.
    const std::string colour = std::to_string(std::int32_t(0xC3000000u | v.m_color.rgb()));
    records += " " + index + "{\n";
    records += "  name=\"" + name + "\n";
    records += "  localized_name=\"" + encodeText(style->getLocalizedName()) + "\n";
    records += "  description=\"" + encodeText(style->getDescription()) + "\n";
    records += "  color=" + colour + "\n";
    records += "  mode_color=" + colour + "\n";
    records += "  color_policy=" + std::to_string(v.m_colorPolicy) + "\n";
    records += "  physical_pen_number=" + std::to_string(v.m_nPhysicalPenNumber) + "\n";
    records += "  virtual_pen_number=" + std::to_string(v.m_nVirtualPenNumber) + "\n";
    records += "  screen=" + std::to_string(v.m_nScreening) + "\n";
    records += "  linepattern_size=" + formatOneDecimal(v.m_dLinePatternSize) + "\n";
    records += "  linetype=" + std::to_string(v.m_nLinetype) + "\n";
    records += std::string("  adaptive_linetype=") + (v.m_bAdaptiveLinetype ? "TRUE" : "FALSE") + "\n";
    records += "  lineweight=" + formatReference(v.m_dLineweight) + "\n";
    records += "  fill_style=" + std::to_string(v.m_nFillStyle) + "\n";
    records += "  end_style=" + std::to_string(v.m_nEndStyle) + "\n";
    records += "  join_style=" + std::to_string(v.m_nJoinStyle) + "\n";
    records += " }\n";
  }
  if (aci) text += colours + "}\n";
  text += records + "}\n";

  text += "custom_lineweight_table{\n";
  const unsigned lwCount = table.lineweightCount();
  for (unsigned i = 0; i < lwCount; ++i) {
    double w = table.getLineweightAt(i);
    bool whole = std::isfinite(w) && w == std::trunc(w);
    text += " " + std::to_string(i) + "=" + (whole ? formatOneDecimal(w) : formatG(w)) + "\n";
  }
  text += "}\n";
  return text;
}

void OdPsPlotStyleServicesImpl::writePlotStyleFile(OdStreamBuf* stream, const OdPsPlotStyleTable* table) {
  if (!stream || !table) throw OdError(eNullPtr, "writePlotStyleFile");
  const bool aci = table->isAciTableAvailable();
  std::string head = std::string("PIAFILEVERSION_2.0,") + (aci ? "CTBVER1" : "STBVER1") + ",compress\r\npmzlibcodec";
  const auto& tag = aci ? kCtbTag : kStbTag;
  head.append(reinterpret_cast<const char*>(tag.data()), tag.size());
  head.append(8, '\0');  // lengths, patched once the data is out

  std::string text = plotStyleText(*table);
  if (text.size() > kMaxTextSize) throw OdError(eFileWriteError, "plot-style table too large");
  std::string packed = deflateText(text);

  stream->putBytes(head.data(), head.size());
  stream->putBytes(packed.data(), packed.size());
  std::string sizes;
  putU32(sizes, std::uint32_t(text.size()));
  putU32(sizes, std::uint32_t(packed.size()));
  stream->seek(52, OdDb::kSeekFromStart);
  stream->putBytes(sizes.data(), sizes.size());
}
