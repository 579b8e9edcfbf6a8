/*
 * Turns a DwgContainerInput into the parts of a DWG container and hands the whole file to the
 * writer of its version family. Object records are sized first by objectPlaces, so every record's
 * place is known before any bytes are copied. They are then written in parallel, either into one
 * buffer (putObjects) or page by page through PagedSection::fill (objectSectionOnDemand). The
 * offsets these produce feed objectMap, which encodes handles and locations as deltas.
 * pagedSections assembles the section list, using defaults where the input has no raw section.
 * packPages compresses the pages of compressed sections in parallel, and pagedFileEstimate gives a
 * size for the file from those results.
 */
#include "DwgContainerWriter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <numeric>

#include "DwgContainerParts.h"
#include "DwgFile.h"

namespace zdwg {

// Used for every input the container cannot hold; it throws OdError with eInvalidInput.
void badInput(const char* what) { throw OdError(eInvalidInput, what); }

// Unsigned modular char: seven bits a byte, low bits first, the high bit set on every byte but the
// last. For example, 300 (0x12C) is written as 0xAC then 0x02.
void putUMC(Bytes& b, std::uint64_t v) {
  while (v >= 0x80) {
    b.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  b.push_back(static_cast<std::uint8_t>(v));
}

// Modular short: fifteen bits a 16-bit word, low bits first, bit 15 set on every word but the
// last. For example, 0x9000 is written as the word 0x9000 then the word 0x0001.
void putMS(Bytes& b, std::uint32_t v) {
  while (v >= 0x8000) {
    putU16(b, static_cast<std::uint16_t>((v & 0x7FFF) | 0x8000));
    v >>= 15;
  }
  putU16(b, static_cast<std::uint16_t>(v));
}

// Layout: begin sentinel, 32-bit size, an optional zero word, the data, a CRC-16 seeded 0xC0C1,
// then the end sentinel.
void putFramedSection(Bytes& out, const std::uint8_t* begin, const std::uint8_t* end, const Bytes& data, DwgVer ver,
                      int maint) {
  if (data.size() > 0xFFFFFFFFu) badInput("section larger than 4 GB");
  putBytes(out, begin, 16);
  // The CRC covers the size field(s) and the data, not the begin sentinel.
  std::size_t sizeAt = out.size();
  putU32(out, static_cast<std::uint32_t>(data.size()));
  // The second word is written for R2010 with a maintenance release above 3, and from R2018 on; it
  // lies inside the CRC.
  if ((ver >= DwgVer::R2010 && maint > 3) || ver >= DwgVer::R2018) putU32(out, 0);
  putBytes(out, data.data(), data.size());
  putU16(out, dwgCrc16(0xC0C1, out.data() + sizeAt, out.size() - sizeAt));
  putBytes(out, end, 16);
}

namespace {
// The bytes of a modular short and of a modular char as putMS and putUMC write them.
std::size_t msBytes(std::uint32_t v) {
  // Two bytes a word, for example 4 for 0x8000.
  std::size_t n = 2;
  for (; v >= 0x8000; v >>= 15) n += 2;
  return n;
}
std::size_t umcBytes(std::uint64_t v) {
  // One byte for each seven bits, for example 2 for 300.
  std::size_t n = 1;
  for (; v >= 0x80; v >>= 7) ++n;
  return n;
}
}  // namespace

// Returns n + 1 places: at[i] is where record i starts and at[n] is where the last one ends. A
// record is its MS size, its UMC handle-stream size from R2010 on, its data and a 2-byte CRC. For
// example, 100 bytes with 300 handle bits in R2010 gives 2 + 2 + 100 + 2 = 106. With no objects
// the result is {first}.
std::vector<std::uint64_t> objectPlaces(const DwgContainerInput& in, std::uint64_t first) {
  const std::size_t n = in.objects.size();
  const bool r2010 = in.version >= DwgVer::R2010;
  // During the first pass, at[i + 1] holds only the size of record i.
  std::vector<std::uint64_t> at(n + 1);
  at[0] = first;
  // A chunk at a time, in parallel: the size of each record, then where each starts once
  // the chunks before it are summed.
  constexpr std::size_t kChunk = 8192;
  const std::size_t chunks = (n + kChunk - 1) / kChunk;
  std::vector<std::uint64_t> chunkStart(chunks + 1, 0);
  forEachParallel(chunks, [&](std::size_t c) {
    std::uint64_t sum = 0;
    for (std::size_t i = c * kChunk, end = std::min(n, i + kChunk); i < end; ++i) {
      const DwgObjectBits& o = in.objects[i];
      const std::size_t size = o.size();
      // This limit also keeps the 32-bit casts here and in recordHead exact.
      if (size > 0x3FFFFFFF) badInput("object larger than its size field");
      // The handle stream lies within the object's bits, so it cannot exceed size * 8.
      if (o.handleStreamBits > std::uint64_t(size) * 8) badInput("handle stream larger than its object");
      sum += at[i + 1] = msBytes(static_cast<std::uint32_t>(size)) + (r2010 ? umcBytes(o.handleStreamBits) : 0) + size + 2;
    }
    chunkStart[c + 1] = sum;
  });
  // After the first pass, chunkStart[c + 1] is the total of chunk c; the serial prefix sum below
  // makes chunkStart[c] the start of chunk c.
  chunkStart[0] = first;
  for (std::size_t c = 0; c < chunks; ++c) chunkStart[c + 1] += chunkStart[c];
  forEachParallel(chunks, [&](std::size_t c) {
    std::uint64_t pos = chunkStart[c];
    // This turns each stored size into a running end, which is also the start of the next record.
    for (std::size_t i = c * kChunk, end = std::min(n, i + kChunk); i < end; ++i) at[i + 1] = pos += at[i + 1];
  });
  return at;
}

// Checks each pair of neighbours. A chunk starts its comparisons at its own first index against
// the element before it, so pairs that straddle two chunks are checked too. With strict set, equal
// handles also fail. An empty or single-object list counts as ascending.
bool handlesAscend(const std::vector<DwgObjectBits>& objects, bool strict) {
  const std::size_t n = objects.size();
  constexpr std::size_t kChunk = 16384;
  std::atomic<bool> ascend{true};
  forEachParallel((n + kChunk - 1) / kChunk, [&](std::size_t c) {
    for (std::size_t i = std::max<std::size_t>(c * kChunk, 1), end = std::min(n, c * kChunk + kChunk); i < end; ++i) {
      const std::uint64_t a = objects[i - 1].handle, b = objects[i].handle;
      if (strict ? a >= b : a > b) {
        ascend = false;
        // This return leaves only the current chunk; the other chunks still run, but the result is
        // already false.
        return;
      }
    }
  });
  return ascend;
}

namespace {
// The sizes in front of an object's data: its size (MS), from R2010 on the size of its
// handle stream (UMC); at most 14 bytes.
std::size_t recordHead(const DwgContainerInput& in, const DwgObjectBits& o, std::uint8_t* head) {
  // Writes the same bytes as putMS followed by putUMC, but into a raw buffer; each 16-bit word is
  // stored low byte first.
  std::size_t h = 0;
  for (std::uint32_t v = static_cast<std::uint32_t>(o.size());; v >>= 15) {
    const std::uint16_t w = static_cast<std::uint16_t>(v >= 0x8000 ? (v & 0x7FFF) | 0x8000 : v);
    head[h++] = static_cast<std::uint8_t>(w);
    head[h++] = static_cast<std::uint8_t>(w >> 8);
    // The loop runs at least once, so a size of 0 still writes one zero word.
    if (v < 0x8000) break;
  }
  if (in.version >= DwgVer::R2010) {
    std::uint64_t v = o.handleStreamBits;
    for (; v >= 0x80; v >>= 7) head[h++] = static_cast<std::uint8_t>(v | 0x80);
    head[h++] = static_cast<std::uint8_t>(v);
  }
  return h;
}
}  // namespace

// Writes record i at p, which needs the room objectPlaces gave it. The CRC, seeded 0xC0C1, covers
// the head and the data and is stored low byte first.
void putObjectRecord(const DwgContainerInput& in, std::size_t i, std::uint8_t* p) {
  const DwgObjectBits& o = in.objects[i];
  const std::size_t size = o.size();
  const std::size_t h = recordHead(in, o, p);
  // The guard keeps memcpy away from the data pointer of an empty object.
  if (size) std::memcpy(p + h, o.bytes(), size);
  const std::size_t body = h + size;
  const std::uint16_t crc = dwgCrc16(0xC0C1, p, body);
  p[body] = static_cast<std::uint8_t>(crc);
  p[body + 1] = static_cast<std::uint8_t>(crc >> 8);
}

// The places start at 4, after the 4-byte data mark. The last place is the section's size and is
// popped, leaving one offset per object. The fill function keeps references to in and offsets, so
// both must outlive every call to s.fill. longCrcs is shared, so every copy of fill uses one
// cache.
void objectSectionOnDemand(PagedSection& s, const DwgContainerInput& in, std::vector<std::uint64_t>& offsets) {
  offsets = objectPlaces(in, 4);
  const std::uint64_t size = offsets.back();
  offsets.pop_back();
  s.data.clear();
  s.packedFrom = size;
  // A record that crosses a page's edge is made aside and cut; a long one (a block that
  // owns many entities) may cross many, and is copied a piece at a time, its CRC found by
  // the first page that needs it and kept (0 until then, the CRC with bit 16 set after).
  constexpr std::uint64_t kLong = 0x1000;
  std::vector<std::size_t> longOnes;
  for (std::size_t i = 0; i < offsets.size(); ++i)
    if ((i + 1 < offsets.size() ? offsets[i + 1] : size) - offsets[i] > kLong) longOnes.push_back(i);
  auto longCrcs = std::make_shared<std::vector<std::atomic<std::uint32_t>>>(longOnes.size());
  s.fill = [&in, &offsets, size, longOnes = std::move(longOnes), longCrcs](std::uint64_t start, std::size_t n, std::uint8_t* to) {
    const std::uint64_t end = start + n;
    // Only the part of the mark that falls inside the page is written, low byte first.
    for (std::uint64_t b = start; b < std::min<std::uint64_t>(end, 4); ++b)
      to[b - start] = static_cast<std::uint8_t>(kObjectDataMark >> (8 * b));
    // From the record that holds `start` to the one that holds the page's last byte.
    std::size_t i = static_cast<std::size_t>(std::upper_bound(offsets.begin(), offsets.end(), start) - offsets.begin());
    if (i) --i;
    for (; i < offsets.size() && offsets[i] < end; ++i) {
      const std::uint64_t from = offsets[i], until = i + 1 < offsets.size() ? offsets[i + 1] : size;
      // A record lying wholly inside the page is written in place.
      if (from >= start && until <= end) {
        putObjectRecord(in, i, to + (from - start));
        continue;
      }
      const std::uint64_t a = std::max(from, start), b = std::min(until, end);
      // A short record that straddles a page edge is built whole in a per-thread buffer, and only
      // its overlap [a, b) is copied. The record is built again by each page it touches.
      if (until - from <= kLong) {
        thread_local Bytes record;
        record.resize(static_cast<std::size_t>(until - from));
        putObjectRecord(in, i, record.data());
        std::memcpy(to + (a - start), record.data() + (a - from), static_cast<std::size_t>(b - a));
        continue;
      }
      // The record's parts, each copied where it meets the page.
      const DwgObjectBits& o = in.objects[i];
      // Sixteen bytes, more than recordHead's maximum of 14.
      std::uint8_t head[16];
      const std::size_t h = recordHead(in, o, head);
      // i is always in longOnes here, because only records longer than kLong reach this point.
      std::atomic<std::uint32_t>& kept = (*longCrcs)[std::lower_bound(longOnes.begin(), longOnes.end(), i) - longOnes.begin()];
      std::uint32_t sum = kept.load(std::memory_order_relaxed);
      // A stored 0 means the CRC is not yet known; bit 16 keeps a CRC of 0 from looking unknown.
      // The head's CRC is the seed for the data, giving the CRC that putObjectRecord writes. Two
      // threads may compute it at once, but they store the same value.
      if (!sum) kept.store(sum = 0x10000u | dwgCrc16(dwgCrc16(0xC0C1, head, h), o.bytes(), o.size()), std::memory_order_relaxed);
      const std::uint8_t crc[2] = {static_cast<std::uint8_t>(sum), static_cast<std::uint8_t>(sum >> 8)};
      // Copies the slice of one part, which lies at `at` within the record, that falls inside [a,
      // b). For example, with from = 1000 and a page starting at 1003, a 4-byte head contributes
      // only its last byte.
      auto part = [&](const std::uint8_t* bytes, std::uint64_t at, std::uint64_t count) {
        const std::uint64_t lo = std::max(a, from + at), hi = std::min(b, from + at + count);
        if (lo < hi) std::memcpy(to + (lo - start), bytes + (lo - from - at), static_cast<std::size_t>(hi - lo));
      };
      part(head, 0, h);
      part(o.bytes(), h, o.size());
      part(crc, h + o.size(), 2);
    }
  };
}

// Appends the records after what out already holds. offsets[i] is the record's place plus
// addressBias, giving its address in the file. Resizing first gives each parallel chunk its own
// range to write.
void putObjects(Bytes& out, const DwgContainerInput& in, std::uint64_t addressBias, std::vector<std::uint64_t>& offsets) {
  // Where each object goes is known from the sizes alone: the objects are then copied
  // (and their CRCs computed) in parallel.
  const std::size_t n = in.objects.size();
  const std::vector<std::uint64_t> at = objectPlaces(in, out.size());
  out.resize(at[n]);
  offsets.resize(n);
  constexpr std::size_t kChunk = 4096;
  forEachParallel((n + kChunk - 1) / kChunk, [&](std::size_t c) {
    for (std::size_t i = c * kChunk, end = std::min(n, i + kChunk); i < end; ++i) {
      putObjectRecord(in, i, out.data() + at[i]);
      offsets[i] = at[i] + addressBias;
    }
  });
  // The objects' bytes are all copied at this point, so the caller may release them.
  if (in.objectsCopied) in.objectsCopied();
}

namespace {
// The modular codes into a buffer of at least 10 bytes; the number of bytes written.
inline std::size_t umcInto(std::uint8_t* p, std::uint64_t v) {
  // Writes the same bytes as putUMC, into a raw buffer.
  std::size_t n = 0;
  for (; v >= 0x80; v >>= 7) p[n++] = static_cast<std::uint8_t>(v | 0x80);
  p[n++] = static_cast<std::uint8_t>(v);
  return n;
}
// Their sizes.
inline std::size_t mcBytes(std::int64_t v) {
  const std::uint64_t m = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  // The check for zero is needed because __builtin_clzll is undefined for 0.
  const unsigned bits = m ? 64 - static_cast<unsigned>(__builtin_clzll(m)) : 0;
  return bits <= 6 ? 1 : 1 + (bits - 6 + 6) / 7;  // six bits in the last byte, seven in each other
}
inline std::size_t mcInto(std::uint8_t* p, std::int64_t v) {
  const bool neg = v < 0;
  std::uint64_t m = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  std::size_t n = 0;
  for (; m >= 0x40; m >>= 7) p[n++] = static_cast<std::uint8_t>((m & 0x7F) | 0x80);
  p[n++] = static_cast<std::uint8_t>(m | (neg ? 0x40 : 0));
  return n;
}
}  // namespace

// The pairs follow handle order. Input that already strictly ascends is used as it is; otherwise
// an index permutation is sorted. Location deltas are signed because storage order can differ from
// handle order. Each piece, including its 2-byte size, stays within 2032 bytes; its CRC follows
// outside that count.
Bytes objectMap(const DwgContainerInput& in, const std::vector<std::uint64_t>& offsets) {
  const std::size_t n = in.objects.size();
  std::vector<std::size_t> order;
  auto byHandle = [&](std::size_t a, std::size_t b) { return in.objects[a].handle < in.objects[b].handle; };
  // Duplicate handles fail the strict check, go through the sort, and are then rejected below.
  const bool sorted = handlesAscend(in.objects, true);
  if (!sorted) {
    order.resize(n);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), byHandle);
  }
  auto handleAt = [&](std::size_t k) { return in.objects[sorted ? k : order[k]].handle; };
  auto locAt = [&](std::size_t k) { return static_cast<std::int64_t>(offsets[sorted ? k : order[k]]); };
  // Each piece: its size (counting itself, high byte first), the pairs, and the CRC of
  // both (high byte first). A piece's first pair counts from zero, each next one from
  // the pair before it. Where the pieces break follows from the sizes of the pairs
  // alone: those are found first, then the pieces are written in parallel.
  constexpr std::size_t kMaxPiece = 2032;
  constexpr std::size_t kChunk = 8192;
  const std::size_t chunks = (n + kChunk - 1) / kChunk;
  auto pairBytes = [](std::uint64_t dh, std::int64_t dloc) {
    return umcBytes(dh) + mcBytes(dloc);
  };
  // One byte is enough: a pair is at most 10 UMC bytes plus 10 MC bytes.
  std::vector<std::uint8_t> relLen(n);
  forEachParallel(chunks, [&](std::size_t c) {
    for (std::size_t k = c * kChunk, end = std::min(n, k + kChunk); k < end; ++k) {
      const std::uint64_t h = handleAt(k), lastH = k ? handleAt(k - 1) : 0;
      if (h == 0) badInput("object without a handle");
      if (k && h <= lastH) badInput("two objects share a handle");
      relLen[k] = static_cast<std::uint8_t>(pairBytes(h - lastH, locAt(k) - (k ? locAt(k - 1) : 0)));
    }
  });
  // The first pair of each piece and where the piece starts in the output.
  std::vector<std::size_t> firstOf, at;
  // size counts the current piece's bytes including its size field, and o is where that piece
  // starts.
  std::size_t size = 2, o = 0;
  for (std::size_t k = 0; k < n; ++k) {
    // A pair that would push the piece past kMaxPiece starts a new one. The previous piece then
    // takes its size plus 2 CRC bytes.
    if (k == 0 || size + relLen[k] > kMaxPiece) {
      if (k) o += size + 2;
      firstOf.push_back(k);
      at.push_back(o);
      size = 2 + pairBytes(handleAt(k), locAt(k));
    } else {
      size += relLen[k];
    }
  }
  // With no objects there is no piece, and out holds only the closing piece.
  if (n) o += size + 2;
  // The entry for n marks the end, so firstOf[p + 1] bounds piece p.
  firstOf.push_back(n);
  // The closing piece: only its size and CRC.
  Bytes out(o + 4);
  // Writes the size high byte first, then a CRC, seeded 0xC0C1, over the size and the pairs, high
  // byte first.
  auto close = [&](std::size_t pieceAt, std::size_t pieceSize) {
    out[pieceAt] = static_cast<std::uint8_t>(pieceSize >> 8);
    out[pieceAt + 1] = static_cast<std::uint8_t>(pieceSize);
    const std::uint16_t crc = dwgCrc16(0xC0C1, out.data() + pieceAt, pieceSize);
    out[pieceAt + pieceSize] = static_cast<std::uint8_t>(crc >> 8);
    out[pieceAt + pieceSize + 1] = static_cast<std::uint8_t>(crc);
  };
  // Each piece's start is already fixed, so the pieces are written independently.
  forEachParallel(at.size(), [&](std::size_t p) {
    std::uint8_t* const base = out.data() + at[p];
    std::size_t w = 2;
    for (std::size_t k = firstOf[p]; k < firstOf[p + 1]; ++k) {
      const bool first = k == firstOf[p];
      const std::uint64_t h = handleAt(k), lastH = first ? 0 : handleAt(k - 1);
      const std::int64_t loc = locAt(k), lastLoc = first ? 0 : locAt(k - 1);
      w += umcInto(base + w, h - lastH);
      w += mcInto(base + w, loc - lastLoc);
    }
    close(at[p], w);
  });
  // The closing piece's CRC covers only its own two size bytes.
  close(o, 2);
  return out;
}

namespace {
// A part's code and a pointer to its bytes inside the image, which must outlive the list.
struct PreviewPart {
  std::uint8_t code;
  const std::vector<std::uint8_t>* data;
};
std::vector<PreviewPart> previewParts(const OdThumbnailImage& img) {
  std::vector<PreviewPart> parts;
  // The header part, with code 1, is kept when the header has bytes or when isEmpty reports false.
  if (!img.header.empty() || !img.isEmpty()) parts.push_back({1, &img.header});
  if (!img.bmp.empty()) parts.push_back({2, &img.bmp});
  if (!img.wmf.empty()) parts.push_back({3, &img.wmf});
  if (!img.png.empty()) parts.push_back({6, &img.png});
  // Further records keep their own codes; records with no bytes are skipped.
  for (const OdThumbnailImage::Record& r : img.more)
    if (!r.data.empty()) parts.push_back({r.code, &r.data});
  return parts;
}
}  // namespace

// Gives exactly the length previewSection produces: 16-byte sentinel, 4-byte size, count byte, 9
// bytes per part (code, address, size), the data, and the end sentinel. For example, parts of 100
// and 200 bytes give 355.
std::size_t previewSectionSize(const OdThumbnailImage& img) {
  const std::vector<PreviewPart> parts = previewParts(img);
  std::size_t n = 16 + 4 + 1 + 9 * parts.size() + 16;
  for (const PreviewPart& p : parts) n += p.data->size();
  return n;
}

// at is the section's address in the file. Each entry holds the absolute address of its data,
// which starts right after the table of entries.
Bytes previewSection(const OdThumbnailImage& img, std::uint64_t at) {
  using Part = PreviewPart;
  const std::vector<Part> parts = previewParts(img);
  std::uint64_t payload = 0;
  for (const Part& p : parts) payload += p.data->size();
  // The size field counts the count byte, the entries and the data, but not itself or the
  // sentinels.
  std::uint64_t overall = 1 + 9 * parts.size() + payload;
  // The addresses and the size are 32-bit fields.
  if (at + 16 + 4 + overall > 0xFFFFFFFFu) badInput("preview past 4 GB");
  Bytes out;
  out.reserve(16 + 4 + overall + 16);
  putBytes(out, kSentinelPreviewBegin, 16);
  putU32(out, static_cast<std::uint32_t>(overall));
  out.push_back(static_cast<std::uint8_t>(parts.size()));
  std::uint64_t dataAt = at + 16 + 4 + 1 + 9 * parts.size();
  for (const Part& p : parts) {
    out.push_back(p.code);
    putU32(out, static_cast<std::uint32_t>(dataAt));
    putU32(out, static_cast<std::uint32_t>(p.data->size()));
    dataAt += p.data->size();
  }
  for (const Part& p : parts) putBytes(out, p.data->data(), p.data->size());
  putBytes(out, kSentinelPreviewEnd, 16);
  return out;
}

Bytes templateSection(DwgVer ver, int measurement) {
  Bytes out;
  // An empty description: no bytes before 2007, a lone terminator in UTF-16 from then on.
  if (ver >= DwgVer::R2007) {
    // The length 1 counts the lone UTF-16 terminator that follows.
    putU16(out, 1);
    putU16(out, 0);
  } else {
    putU16(out, 0);
  }
  // Any value other than 1, including -1, writes 0 here.
  putU16(out, static_cast<std::uint16_t>(measurement == 1 ? 1 : 0));
  return out;
}

namespace {

// Strings of the small sections: a 16-bit length counting the terminator, then the
// characters, bytes before 2007 and UTF-16 from then on.
void putSmallString(Bytes& b, const char* s, bool wide) {
  // The length counts the terminator. When wide, each byte is followed by a zero byte; an empty
  // string writes a length of 1 and one terminator.
  std::size_t n = std::strlen(s) + 1;
  putU16(b, static_cast<std::uint16_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    b.push_back(static_cast<std::uint8_t>(s[i]));
    if (wide) b.push_back(0);
  }
}

Bytes defaultSummaryInfo(DwgVer ver) {
  Bytes b;
  // Title, subject, author, keywords, comments, last saved by, revision, hyperlink base.
  for (int i = 0; i < 8; ++i) putSmallString(b, "", ver >= DwgVer::R2007);
  for (int i = 0; i < 6; ++i) putU32(b, 0);  // editing time, creation and update dates
  putU16(b, 0);                              // no custom properties
  putU32(b, 0);
  putU32(b, 0);
  return b;
}

Bytes defaultAppInfo() {
  // The layout of the 2007-and-later writers, which real 2004 files carry as well.
  Bytes b;
  putU32(b, 3);
  putSmallString(b, "AppInfoDataList", true);
  putU32(b, 3);
  // Each of the three strings is preceded by a 16-byte checksum, left zero.
  for (const char* s : {"1.0", "", "<ProductInformation name=\"Zarvik Plus\" build_version=\"1.0\"/>"}) {
    b.insert(b.end(), 16, 0);  // checksum, left zero
    putSmallString(b, s, true);
  }
  putSmallString(b, "1.0", true);
  return b;
}

Bytes defaultObjFreeSpace(const DwgContainerInput& in) {
  Bytes b;
  // The object count is written in both layouts, cut to 32 bits.
  const std::uint32_t objects = static_cast<std::uint32_t>(in.objects.size());
  if (in.version >= DwgVer::R2010) {
    putU64(b, 0);
    putU64(b, objects);
    putU64(b, 0);  // update date
    putU32(b, 0);  // offset of the objects
    b.push_back(4);
    for (std::uint32_t v : {0x32u, 0u, 0x64u, 0x200u, 0xFFFFFFFFu}) {
      putU64(b, v);
      putU64(b, 0);
    }
    b.resize(89, 0);
  } else {
    putU32(b, 0);
    putU32(b, objects);
    putU64(b, 0);
    putU32(b, 0);
    b.push_back(4);
    for (std::uint32_t v : {0x32u, 0u, 0x64u, 0u, 0x200u, 0u, 0xFFFFFFFFu, 0u}) putU32(b, v);
  }
  return b;
}

}  // namespace

std::vector<PagedSection> pagedSections(const DwgContainerInput& in, std::vector<std::uint64_t>& offsets) {
  std::vector<PagedSection> v;
  // Uses the input's raw section of that name if there is one, otherwise def. The page size
  // defaults to 0x7400.
  auto give = [&](const char* name, Bytes def, bool compressed, std::uint32_t pageSize = 0x7400, int encrypted = 0) {
    const Bytes* raw = findRawSection(in, name);
    PagedSection s;
    s.name = name;
    s.data = raw ? *raw : std::move(def);
    s.compressed = compressed;
    s.pageSize = pageSize;
    s.encrypted = encrypted;
    v.push_back(std::move(s));
  };
  // Adds a section only when the input carries it, since no default exists.
  auto extra = [&](const char* name, bool compressed, std::uint32_t pageSize = 0x7400) {
    if (findRawSection(in, name)) give(name, {}, compressed, pageSize);
  };
  give("AcDb:SummaryInfo", defaultSummaryInfo(in.version), false, 0x80);
  give("AcDb:Preview", {}, false, 0x400);
  extra("AcDb:VBAProject", false, 0x80);
  give("AcDb:AppInfo", defaultAppInfo(), false, 0x80);
  extra("AcDb:AppInfoHistory", false, 0x80);
  give("AcDb:FileDepList", Bytes(8, 0), false, 0x80, 2);
  give("AcDb:RevHistory", Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, true);
  // Sections this writer does not know are kept, compressed; a signature or password
  // data would no longer fit the file and are left out.
  static const char* const kKnown[] = {"AcDb:SummaryInfo", "AcDb:Preview",     "AcDb:VBAProject", "AcDb:AppInfo",
                                       "AcDb:AppInfoHistory", "AcDb:FileDepList", "AcDb:RevHistory", "AcDb:ObjFreeSpace",
                                       "AcDb:AuxHeader",      "AcDb:Security",    "AcDb:Signature",  "AcDb:Header",
                                       "AcDb:Classes",        "AcDb:AcDbObjects", "AcDb:Handles",    "AcDb:Template"};
  for (const DwgRawSection& r : in.extraSections) {
    bool known = false;
    // Names are matched exactly against the 16 known ones.
    for (const char* k : kKnown) known = known || r.name == k;
    // Empty names and names of 64 characters or more are skipped.
    if (!known && !r.name.empty() && r.name.size() < 64) give(r.name.c_str(), {}, true);
  }
  // The object records are written into each page as it is packed: the section is never
  // held whole.
  PagedSection objects;
  objects.name = "AcDb:AcDbObjects";
  // This fills offsets, which objectMap reads below, so the objects must come before the handles.
  // The fill function refers to the caller's offsets, so that vector must live until the pages are
  // packed.
  objectSectionOnDemand(objects, in, offsets);
  v.push_back(std::move(objects));
  give("AcDb:ObjFreeSpace", defaultObjFreeSpace(in), true);
  give("AcDb:Template", templateSection(in.version, in.measurement), true);
  PagedSection handles;
  handles.name = "AcDb:Handles";
  handles.data = objectMap(in, offsets);
  v.push_back(std::move(handles));
  PagedSection classes;
  classes.name = "AcDb:Classes";
  putFramedSection(classes.data, kSentinelClassesBegin, kSentinelClassesEnd, in.classes, in.version, in.maintVersion);
  v.push_back(std::move(classes));
  give("AcDb:AuxHeader", defaultAuxHeader(in), true);
  PagedSection header;
  header.name = "AcDb:Header";
  putFramedSection(header.data, kSentinelHeaderBegin, kSentinelHeaderEnd, in.header, in.version, in.maintVersion);
  v.push_back(std::move(header));
  // Ids count down, so the header, added last, gets 1. With no raw extras there are 12 sections,
  // and SummaryInfo gets 12.
  for (std::size_t i = 0; i < v.size(); ++i) v[i].id = static_cast<int>(v.size() - i);
  return v;
}

std::size_t pagedFileEstimate(const DwgContainerInput& in, const std::vector<PagedSection>& sections,
                              const std::vector<std::vector<Bytes>>& packed) {
  const OdThumbnailImage& img = in.preview;
  // 0x4000 covers the start of the file and the maps. Each section then adds its pages, and 0x20
  // plus 16 per packed page for map entries; packed needs one entry per section.
  std::size_t n = 0x4000;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const PagedSection& s = sections[i];
    // Each page: its header, its data (with parity from 2007 on) and rounding; then the
    // maps' entries.
    if (s.compressed) {
      for (const Bytes& p : packed[i]) n += p.size() + p.size() / 64 + 0x40;
    } else {
      std::size_t size = s.data.size();
      // An empty Preview section is sized from the image that previewSection will lay out.
      if (size == 0 && s.name == "AcDb:Preview") {
        size = 0x100 + img.header.size() + img.bmp.size() + img.wmf.size() + img.png.size();
        for (const OdThumbnailImage::Record& r : img.more) size += 9 + r.data.size();
      }
      // For example, an uncompressed 0x1000-byte section adds 0x1000 + 0x80 + 0x440.
      n += size + size / 32 + 0x440;  // parity from 2007 on: 4 bytes a word of 251
    }
    n += 0x20 + 16 * packed[i].size();
  }
  return n;
}

const Bytes* findRawSection(const DwgContainerInput& in, const char* name) {
  // Returns the first exact match, pointing into in.extraSections; the pointer stays valid while
  // in is unchanged.
  for (const DwgRawSection& s : in.extraSections)
    if (s.name == name) return &s.data;
  return nullptr;
}

// Makes one job per page of each compressed section; uncompressed sections keep an empty list. A
// section of size 0 has no pages. With zeroFill set, a short last page is padded with zeros to the
// full page size before packing.
std::vector<std::vector<Bytes>> packPages(const DwgContainerInput& in, const std::vector<PagedSection>& sections,
                                          void (*pack)(const std::uint8_t* page, std::size_t n, Bytes& out), bool zeroFill) {
  std::vector<std::vector<Bytes>> packed(sections.size());
  std::vector<std::pair<std::size_t, std::size_t>> jobs;  // section, page
  for (std::size_t si = 0; si < sections.size(); ++si) {
    const PagedSection& s = sections[si];
    if (!s.compressed) continue;
    std::size_t pages = static_cast<std::size_t>((s.size() + s.pageSize - 1) / s.pageSize);
    packed[si].resize(pages);
    for (std::size_t k = 0; k < pages; ++k) jobs.push_back({si, k});
  }
  forEachParallel(jobs.size(), [&](std::size_t j) {
    const PagedSection& s = sections[jobs[j].first];
    const std::uint64_t start = std::uint64_t(jobs[j].second) * s.pageSize;
    // Only the last page can be shorter than pageSize.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(s.pageSize, s.size() - start));
    Bytes& out = packed[jobs[j].first][jobs[j].second];
    if (s.fill) {
      thread_local Bytes page;
      // The per-thread buffer is reused across pages, and fill writes only its first n bytes.
      page.resize(s.pageSize);
      s.fill(start, n, page.data());
      if (zeroFill) std::memset(page.data() + n, 0, s.pageSize - n);
      pack(page.data(), zeroFill ? s.pageSize : n, out);
    } else if (!zeroFill || n == s.pageSize) {
      pack(s.data.data() + start, n, out);
    } else {
      Bytes page(s.pageSize, 0);
      std::memcpy(page.data(), s.data.data() + start, n);
      pack(page.data(), page.size(), out);
    }
  });
  if (in.objectsCopied) in.objectsCopied();
  return packed;
}

// Sets the fixed fields at the start of the file and leaves every other byte as it is; f needs at
// least 0x30 bytes. The code page is stored low byte first at 0x13.
void putPagedFileStart(std::uint8_t* f, const DwgContainerInput& in, std::uint32_t previewAt, std::uint32_t summaryAt,
                       std::uint32_t appInfoAt) {
  std::memcpy(f, dwgSignature(in.version), 6);
  f[0x0B] = static_cast<std::uint8_t>(in.maintVersion);
  f[0x0C] = 3;
  setU32(f + 0x0D, previewAt);
  f[0x11] = static_cast<std::uint8_t>(dwgVersionNumber(in.version));
  f[0x12] = static_cast<std::uint8_t>(in.maintVersion);
  f[0x13] = static_cast<std::uint8_t>(in.codePage);
  f[0x14] = static_cast<std::uint8_t>(static_cast<unsigned>(in.codePage) >> 8);
  setU32(f + 0x20, summaryAt);
  setU32(f + 0x28, 0x80);
  setU32(f + 0x2C, appInfoAt);
}

// R14 and R2000 go to the R15 writer, 2004 and 2010 to 2018 to the R18 writer, and 2007 to the R21
// writer; any other version throws. The file size and a final progress of 100 follow a successful
// write.
std::vector<std::uint8_t> writeDwgContainer(const DwgContainerInput& in, DwgContainerLayout* layout) {
  std::vector<std::uint8_t> out;
  switch (in.version) {
    case DwgVer::R14:
    case DwgVer::R2000: out = writeDwgR15Container(in, layout); break;
    case DwgVer::R2004:
    case DwgVer::R2010:
    case DwgVer::R2013:
    case DwgVer::R2018: out = writeDwgR18Container(in, layout); break;
    case DwgVer::R2007: out = writeDwgR21Container(in, layout); break;
    default: throw OdError(eNotSupportedDwgVersion, dwgSignature(in.version));
  }
  if (layout) layout->fileSize = out.size();
  if (in.progress) in.progress(100);
  return out;
}

void writeDwgContainer(const DwgContainerInput& in, OdStreamBuf& out, DwgContainerLayout* layout) {
  // The whole file is built in memory first, then written in a single call.
  std::vector<std::uint8_t> bytes = writeDwgContainer(in, layout);
  out.putBytes(bytes.data(), bytes.size());
}

}  // namespace zdwg
