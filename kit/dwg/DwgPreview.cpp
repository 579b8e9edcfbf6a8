/*
 * Finds and cuts out the preview images that drawing files store. previewRecords reads a section's
 * record table and places each image in it. parsePreviewSection sorts those images into an
 * OdThumbnailImage, and takePreviewPicture and unpackPreviewPicture keep only the one picture the
 * database holds, inside the section's own buffer. readPreviewImage checks the stream's first
 * bytes. It reads DWG files from their stored preview address, or else through DwgFile, and reads
 * text DXF files through their THUMBNAILIMAGE hex groups. Binary DXF files return eOk with an
 * empty preview.
 */
#include "DwgPreview.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "DwgBits.h"
#include "DwgFile.h"

namespace zdwg {

std::vector<DwgPreviewRecord> previewRecords(const std::uint8_t* p, std::size_t n, std::uint64_t base) {
  // The section starts with a 16-byte sentinel, then an RL overall size at 16 and a one-byte
  // record count at 20. It then holds 9-byte records (a code byte, an RL start and an RL size), so
  // even an empty table needs 21 bytes.
  if (n < 16 + 5 || std::memcmp(p, kSentinelPreviewBegin, 16) != 0) throw OdError(eFileCorrupted, "preview sentinel not found");
  std::uint32_t overall = rdU32(p + 16);
  unsigned count = p[20];
  std::size_t pos = 21;
  struct Rec { unsigned code; std::uint32_t start, size; };
  std::vector<Rec> recs;
  for (unsigned i = 0; i < count; ++i) {
    if (pos + 9 > n) throw OdError(eFileCorrupted, "preview records past the section");
    Rec r{p[pos], rdU32(p + pos + 1), rdU32(p + pos + 5)};
    pos += 9;
    recs.push_back(r);
  }
  // The images lie inside the area the section states, when it states one that fits.
  if (overall && overall <= n - 20) n = 20 + std::size_t(overall);
  // Image addresses are absolute file positions; the data also follows the records in
  // their order, which serves when the stored base is unusable.
  std::size_t seq = pos;
  std::vector<DwgPreviewRecord> out;
  out.reserve(recs.size());
  for (const Rec& r : recs) {
    std::size_t at = 0;
    // The stored address is used only when, made relative to base, it fits the section and does
    // not overlap the record table. For example, with base 0x1000, start 0x1030, size 0x20 and two
    // records (pos 39), at becomes 0x30.
    if (r.start >= base && r.start - base <= n && r.size <= n - (r.start - base) && r.start - base >= pos) {
      at = static_cast<std::size_t>(r.start - base);
    } else if (seq <= n && r.size <= n - seq) {
      // Otherwise the image is taken where the previous images end, starting right after the
      // record table.
      at = seq;
    } else {
      throw OdError(eFileCorrupted, "preview image past the section");
    }
    // Header records (code 1) do not move the sequential cursor; only the other images do.
    if (r.code != 1) seq += r.size;
    out.push_back({r.code, at, r.size});
  }
  return out;
}

void parsePreviewSection(const std::uint8_t* p, std::size_t n, std::uint64_t base, OdThumbnailImage& out) {
  out.clear();
  for (const DwgPreviewRecord& r : previewRecords(p, n, base)) {
    // previewRecords guarantees that at + size stays within n, so this copy stays inside the
    // buffer.
    std::vector<std::uint8_t> bytes(p + r.at, p + r.at + r.size);
    std::vector<std::uint8_t>* slot = nullptr;
    switch (r.code) {
      case 1: slot = &out.header; break;
      case 2: slot = &out.bmp; break;
      case 3: slot = &out.wmf; break;
      case 6: slot = &out.png; break;
      // Codes other than 1, 2, 3 and 6 get no slot and are dropped. A second header record is also
      // dropped, while a second image goes to out.more in stored order.
      default: break;
    }
    // The first image of a kind is the drawing's picture.
    if (slot && slot->empty())
      *slot = std::move(bytes);
    else if (slot && r.code != 1)
      out.more.push_back({static_cast<std::uint8_t>(r.code), std::move(bytes)});
  }
}

std::vector<std::uint8_t> takePreviewPicture(std::vector<std::uint8_t>&& section, std::uint64_t base) {
  std::vector<std::uint8_t> pic = std::move(section);
  std::vector<DwgPreviewRecord> recs;
  try {
    // A damaged section leaves no records, so the result is empty instead of an error.
    if (!pic.empty()) recs = previewRecords(pic.data(), pic.size(), base);
  } catch (const OdError&) {
    recs.clear();
  }
  // The first image of a kind that holds anything (as parsePreviewSection keeps them).
  const DwgPreviewRecord* chosen = nullptr;
  // The first non-empty bitmap wins, then a PNG, then a metafile.
  for (unsigned code : {2u, 6u, 3u}) {
    for (const DwgPreviewRecord& r : recs)
      if (r.code == code && r.size) {
        chosen = &r;
        break;
      }
    if (chosen) break;
  }
  if (!chosen) return {};
  // Source and destination overlap in the same buffer, so memmove is needed. Moving the picture
  // down reuses the section's allocation instead of copying it.
  std::memmove(pic.data(), pic.data() + chosen->at, chosen->size);
  pic.resize(chosen->size);
  // Much more room than the picture takes is given back.
  if (pic.capacity() - pic.size() > pic.size() / 4) pic.shrink_to_fit();
  return pic;
}

std::vector<std::uint8_t> unpackPreviewPicture(DwgFile& packed, std::uint64_t base) {
  std::vector<std::uint8_t> section;
  try {
    section = packed.readSection("AcDb:Preview");
  } catch (const OdError&) {
    // A missing or unreadable section gives an empty picture.
    return {};
  }
  return takePreviewPicture(std::move(section), base);
}

}  // namespace zdwg

namespace {

// THUMBNAILIMAGE of a text DXF: group 90 is the byte count, groups 310 the hex data.
void readDxfTextPreview(const std::vector<std::uint8_t>& f, OdThumbnailImage& out) {
  // Only the first THUMBNAILIMAGE is read; pos keeps the newline that ends the last line consumed.
  std::string_view s(reinterpret_cast<const char*>(f.data()), f.size());
  std::size_t at = s.find("THUMBNAILIMAGE");
  if (at == std::string_view::npos) return;
  std::size_t pos = s.find('\n', at);
  std::vector<std::uint8_t> data;
  std::size_t declared = 0;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  auto nextLine = [&](std::string_view& line) {
    // The loop ends at end of data, so a value missing its line also ends the loop. Trailing CR
    // and spaces, and leading spaces, are trimmed.
    if (pos == std::string_view::npos || pos >= s.size()) return false;
    std::size_t e = s.find('\n', pos + 1);
    line = s.substr(pos + 1, (e == std::string_view::npos ? s.size() : e) - pos - 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    pos = e;
    return true;
  };
  std::string_view code, value;
  // Groups come as a code line followed by a value line; the next group 0 ends the object.
  while (nextLine(code) && nextLine(value)) {
    if (code == "0") break;
    // A value that is not a number gives 0, which turns off the size check below.
    if (code == "90") declared = static_cast<std::size_t>(std::strtoull(std::string(value).c_str(), nullptr, 10));
    if (code == "310") {
      if (value.size() % 2) throw OdError(eFileCorrupted, "odd hex data in the DXF preview");
      for (std::size_t i = 0; i < value.size(); i += 2) {
        int a = hex(value[i]), b = hex(value[i + 1]);
        if (a < 0 || b < 0) throw OdError(eFileCorrupted, "bad hex data in the DXF preview");
        // For example, "3F" gives 3 * 16 + 15 = 63.
        data.push_back(static_cast<std::uint8_t>(a * 16 + b));
      }
    }
  }
  // A count of 0, or no group 90 at all, accepts any amount of data.
  if (declared && declared != data.size()) throw OdError(eFileCorrupted, "DXF preview size mismatch");
  out.bmp = std::move(data);
}

}  // namespace

OdResult readPreviewImage(OdStreamBuf* stream, OdThumbnailImage& preview) {
  using namespace zdwg;
  preview.clear();
  if (!stream) throw OdError(eNullPtr);
  std::uint64_t len = stream->length();
  stream->rewind();
  std::uint8_t head[24] = {};
  // Files shorter than 24 bytes are checked with the bytes they have.
  std::size_t headLen = static_cast<std::size_t>(std::min<std::uint64_t>(len, 24));
  stream->getBytes(head, headLen);
  std::string h(reinterpret_cast<const char*>(head), headLen);
  if (h.rfind("AutoCAD Binary DXF", 0) == 0) {
    // Binary DXF previews are rare; the folder list never shows DXF previews.
    return eOk;
  }
  if (h.rfind("AC", 0) == 0 && headLen >= 6 && std::isdigit(static_cast<unsigned char>(h[2]))) {
    DwgVer ver;
    if (!dwgVersionFromSignature(h.substr(0, 6), ver)) throw OdError(eNotSupportedDwgVersion, h.substr(0, 6));
    // Preview addresses are read as 32-bit values.
    if (len > (std::uint64_t(1) << 32)) throw OdError(eFileCorrupted, "file too large");
    // First the stored address of the preview; it is exact whenever the preview is
    // stored plainly (R13 to 2004, 2010+). Only the bytes from there on are read.
    std::uint8_t at[4] = {};
    // The address at 0x0D needs at least 0x11 bytes. A shorter file leaves it zero, which then
    // fails the addr >= 0x11 test.
    if (len >= 0x11) {
      stream->seek(0x0D, OdDb::kSeekFromStart);
      stream->getBytes(at, 4);
    }
    const std::uint32_t addr = rdU32(at);
    // The sum is taken in 64 bits, so an address near the 32-bit limit cannot wrap.
    if (addr >= 0x11 && addr + 16ull <= len) {
      std::uint8_t sentinel[16];
      stream->seek(addr, OdDb::kSeekFromStart);
      stream->getBytes(sentinel, 16);
      if (std::memcmp(sentinel, kSentinelPreviewBegin, 16) == 0) {
        // Passing addr as base turns the absolute image addresses into offsets within tail.
        std::vector<std::uint8_t> tail(static_cast<std::size_t>(len - addr));
        stream->seek(addr, OdDb::kSeekFromStart);
        stream->getBytes(tail.data(), tail.size());
        parsePreviewSection(tail.data(), tail.size(), addr, preview);
        return eOk;
      }
    }
    stream->rewind();
    std::vector<std::uint8_t> f(static_cast<std::size_t>(len));
    stream->getBytes(f.data(), f.size());
    // Before R2004 the stored address is the only place to look, so the preview stays empty.
    if (ver < DwgVer::R2004) return eOk;  // no preview stored
    DwgFile file;
    file.openForPreview(f.data(), f.size());
    const auto& p = file.previewData();
    if (p.size() >= 16 && std::memcmp(p.data(), kSentinelPreviewBegin, 16) == 0)
      parsePreviewSection(p.data(), p.size(), file.previewBase(), preview);
    return eOk;
  }
  // Text DXF: bounded, as thumbnails are asked for many files.
  if (len > (std::uint64_t(256) << 20)) throw OdError(eFileCorrupted, "file too large");
  // The whole text file is read into memory and scanned.
  stream->rewind();
  std::vector<std::uint8_t> f(static_cast<std::size_t>(len));
  stream->getBytes(f.data(), f.size());
  readDxfTextPreview(f, preview);
  return eOk;
}
