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

// Lines that open or close a block; they never continue a text.
bool isBlockLine(std::string_view line) {
  std::size_t first = line.find_first_not_of(' ');
  std::size_t last = line.find_last_not_of(' ');
  return first != std::string_view::npos && (line[first] == '}' || line[last] == '{');
}

// A line that continues the quoted text on the line before it: a text may span lines,
// and a line holding no "=" that opens or closes no block is part of it.
bool continuesText(std::string_view line) { return line.find('=') == std::string_view::npos && !isBlockLine(line); }

// ---------------------------------------------------------------------------
// Lines split at LF only; a CR before it stays part of the line.

class Lines {
 public:
  // source: where every line read is kept, to be tagged with what it holds.
  Lines(std::string_view text, PsTextSource* source) : m_text(text), m_source(source) {}
  std::optional<std::string_view> next() {
    auto line = take();
    if (line && m_source) {
      PsTextSource::Line l;
      const std::size_t start = std::size_t(line->data() - m_text.data());
      l.bytes = std::string(m_text.substr(start, std::min(m_pos, m_text.size()) - start));
      m_source->lines.push_back(std::move(l));
    }
    return line;
  }
  // What the line last read holds.
  void tag(PsTextSource::Kind kind, int arg = 0, const OdPsPlotStyle* style = nullptr) {
    if (!m_source || m_source->lines.empty()) return;
    PsTextSource::Line& l = m_source->lines.back();
    l.kind = kind, l.arg = arg, l.style = style;
  }
  // Where reading stopped.
  std::size_t pos() const { return std::min(m_pos, m_text.size()); }

 private:
  std::optional<std::string_view> take() {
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

  std::string_view m_text;
  PsTextSource* m_source;
  std::size_t m_pos = 0;
};

bool hasEquals(std::string_view line) { return line.find('=') != std::string_view::npos; }
std::string_view keyOf(std::string_view line) { return line.substr(0, line.find('=')); }
std::string_view valueOf(std::string_view line) { return line.substr(line.find('=') + 1); }
std::string_view dropQuote(std::string_view v) { return (!v.empty() && v[0] == '"') ? v.substr(1) : v; }

// "%d=%lf"
// The index set, or -1.
int applyLineweight(std::vector<double>& lw, std::string_view line) {
  std::int32_t index;
  std::string_view rest;
  double value;
  if (!psParseInt(line, index, &rest) || rest.empty() || rest[0] != '=' || !psParseDouble(rest.substr(1), value)) return -1;
  if (index < 0 || std::size_t(index) >= OdPsPlotStyleServicesImpl::kMaxLineweights) return -1;
  if (std::size_t(index) >= lw.size()) lw.resize(std::size_t(index) + 1, 0.0);
  lw[std::size_t(index)] = value;
  return index;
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

std::string OdPsPlotStyleServicesImpl::readPlotStyleText(OdStreamBuf& stream, std::string* why, PsTextSource* source) {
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
  if (source) {
    // The bytes around the text, to write the file back as it was; the stream is left
    // where reading the text stopped.
    const std::uint64_t after = stream.tell();
    source->packed.assign(packed.begin(), packed.end());
    source->trailer.resize(std::size_t(length - kHeadSize - packedSize));
    if (!source->trailer.empty()) stream.getBytes(source->trailer.data(), source->trailer.size());
    source->head.resize(kHeadSize);
    stream.seek(0, OdDb::kSeekFromStart);
    stream.getBytes(source->head.data(), source->head.size());
    stream.seek(std::int64_t(after), OdDb::kSeekFromStart);
  }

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
  auto source = std::make_shared<PsTextSource>();
  std::string text = readPlotStyleText(*stream, nullptr, source.get());
  if (text.empty()) return {};
  return tableFromText(text, nullptr, std::move(source));
}

OdPsPlotStyleTablePtr OdPsPlotStyleServicesImpl::tableFromText(std::string_view text, std::string* why,
                                                                std::shared_ptr<PsTextSource> source) {
  using K = PsTextSource::Kind;
  if (!source) source = std::make_shared<PsTextSource>();
  source->text = std::string(text);
  source->codec.gbk = !psIsUtf8(text);
  // The text ends at the first NUL, as it always has for C readers.
  const std::string_view all = text;
  text = text.substr(0, text.find('\0'));
  auto table = odrxCreate<OdPsPlotStyleTableImpl>(OdRxObjectPtr(this));
  Lines lines(text, source.get());

  std::optional<std::string_view> cur;
  while ((cur = lines.next()) && hasEquals(*cur)) {
    const int k = psHeaderKeyIndex(keyOf(*cur));
    if (k < 0) continue;
    kPsHeaderKeys[std::size_t(k)].read(*table, valueOf(*cur));
    lines.tag(K::kHeader, k);
  }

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
      lines.tag(K::kAciOpen);
      aciNames.assign(kAciEntries, OdString());
      while ((cur = lines.next()) && hasEquals(*cur)) {
        std::int32_t index;
        if (psParseInt(keyOf(*cur), index) && index >= 0 && index < kAciEntries) {
          aciNames[std::size_t(index)] = PsTextCodec::decode(dropQuote(valueOf(*cur)));
          lines.tag(K::kAciEntry, index);
        }
      }
      if (cur && cur->starts_with('}')) {
        lines.tag(K::kAciEnd);
        cur = lines.next();
      }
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
        lines.tag(K::kRecordOpen, int(styleCount), style.get());
        OdPsPlotStyleValues values;
        while ((cur = lines.next()) && hasEquals(*cur)) {
          const int k = psRecordKeyIndex(keyOf(*cur));
          if (k < 0) continue;
          kPsRecordKeys[std::size_t(k)].read(*style, values, valueOf(*cur));
          lines.tag(K::kRecordKey, k, style.get());
        }
        if (cur) lines.tag(K::kRecordClose, 0, style.get());
        style->setValues(values);
        table->insertPlotStyle(style.get());
        ++styleCount;
        if (cur) cur = lines.next();  // past the line that closed the record
      }
      if (cur) {
        lines.tag(K::kStylesEnd);
        cur = lines.next();
      }
    } else if (!seenLineweights) {
      seenLineweights = true;
      // Usually opened by "custom_lineweight_table{", which holds no "=".
      for (; cur && !cur->empty() && !cur->starts_with('}'); cur = lines.next())
        if (hasEquals(*cur)) {
          const int index = applyLineweight(lineweights, *cur);
          if (index >= 0) lines.tag(K::kLineweight, index);
        }
      if (cur) {
        if (cur->starts_with('}')) lines.tag(K::kLineweightsEnd);
        cur = lines.next();
      }
    } else {
      break;
    }
  }

  table->orderByAciNames(aciNames);
  table->setLineweights(lineweights);
  // What each line says of the table just read, to tell later which lines changed. A line
  // read but not used (the one that stopped the reading) goes back to the rest of the text.
  std::size_t end = lines.pos();
  if (cur && !source->lines.empty()) {
    end -= source->lines.back().bytes.size();
    source->lines.pop_back();
  }
  source->tail = std::string(all.substr(std::min(end, all.size())));
  for (PsTextSource::Line& l : source->lines) {
    l.asRead = psLineFor(l, *table, source->codec);
    if (l.kind == PsTextSource::Kind::kRecordOpen && l.style) l.name = l.style->getName();
  }
  source->aciTable = table->isAciTableAvailable();
  source->styleCount = table->plotStyleCount();
  source->lineweightCount = table->lineweightCount();
  table->setSource(std::move(source));
  return table;
}

std::string OdPsPlotStyleServicesImpl::plotStyleText(const OdPsPlotStyleTable& table) {
  const auto* impl = dynamic_cast<const OdPsPlotStyleTableImpl*>(&table);
  return psTableText(table, impl ? impl->source() : nullptr);
}

void OdPsPlotStyleServicesImpl::writePlotStyleFile(OdStreamBuf* stream, const OdPsPlotStyleTable* table) {
  if (!stream || !table) throw OdError(eNullPtr, "writePlotStyleFile");
  const bool aci = table->isAciTableAvailable();
  const auto* impl = dynamic_cast<const OdPsPlotStyleTableImpl*>(table);
  const PsTextSource* source = impl ? impl->source() : nullptr;
  std::string text = plotStyleText(*table);
  if (text.size() > kMaxTextSize) throw OdError(eFileWriteError, "plot-style table too large");
  // Nothing changed: the file as it came, compressed stream and all.
  const bool ownHead = source && source->aciTable == aci && source->head.size() == kHeadSize;
  if (ownHead && source->text == text) {
    stream->putBytes(source->head.data(), source->head.size());
    stream->putBytes(source->packed.data(), source->packed.size());
    if (!source->trailer.empty()) stream->putBytes(source->trailer.data(), source->trailer.size());
    stream->seek(std::int64_t(kHeadSize), OdDb::kSeekFromStart);
    return;
  }
  std::string head;
  if (ownHead) {
    head = source->head.substr(0, 52);
  } else {
    head = std::string("PIAFILEVERSION_2.0,") + (aci ? "CTBVER1" : "STBVER1") + ",compress\r\npmzlibcodec";
    const auto& tag = aci ? kCtbTag : kStbTag;
    head.append(reinterpret_cast<const char*>(tag.data()), tag.size());
  }
  head.append(8, '\0');  // lengths, patched once the data is out
  std::string packed = deflateText(text);

  stream->putBytes(head.data(), head.size());
  stream->putBytes(packed.data(), packed.size());
  std::string sizes;
  putU32(sizes, std::uint32_t(text.size()));
  putU32(sizes, std::uint32_t(packed.size()));
  stream->seek(52, OdDb::kSeekFromStart);
  stream->putBytes(sizes.data(), sizes.size());
}
