#include "DwgCompressWrite.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "DwgBits.h"
#include "DwgCompress.h"

namespace zdwg {

namespace {

// One-probe hash of the next three bytes, as fast LZ77 coders do: the last position
// with the same hash is the only candidate.
constexpr int kHashBits = 14;
inline std::uint32_t hashOf(std::uint32_t v) { return (v * 2654435761u) >> (32 - kHashBits); }
inline std::uint32_t hash3(const std::uint8_t* p) {
  return hashOf(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16));
}
// Four bytes, the first in the low byte.
inline std::uint32_t load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}
// The same where a fourth byte may be read: one load instead of three.
inline std::uint32_t hash3Of4(const std::uint8_t* p) { return hashOf(load32(p) & 0xFFFFFF); }

inline std::size_t matchLength(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* end) {
  const std::uint8_t* start = b;
  while (end - b >= 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return static_cast<std::size_t>(b - start) + static_cast<std::size_t>(__builtin_ctzll(x ^ y) >> 3);
    a += 8;
    b += 8;
  }
  while (b < end && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<std::size_t>(b - start);
}

// The parse both coders share: walks src from `from` on, finds back references of at
// most maxDist bytes that `worth(len, dist)` accepts, and calls
// `emit(literalsBegin, literalsEnd, len, dist)` for each literal run with the reference
// that follows it (len 0 for the last run).
template <class Worth, class Emit>
void parseMatches(const std::uint8_t* src, std::size_t n, std::size_t from, std::size_t maxDist, Worth worth, Emit emit) {
  // Each thread keeps its table from page to page. Positions are stored counted from a
  // base that moves on past each page by more than maxDist, so that whatever an earlier
  // page left is too far back to be taken; the table is cleared only when the count
  // would wrap.
  thread_local std::vector<std::uint32_t> store;
  thread_local std::uint64_t nextBase = 0;
  if (store.empty() || nextBase + n + maxDist + 2 > 0xFFFFFFFFu) {
    store.assign(std::size_t(1) << kHashBits, 0);
    nextBase = maxDist + 1;
  }
  std::uint32_t* const table = store.data();
  const std::uint64_t base = nextBase;
  nextBase += n + maxDist + 1;
  const std::uint8_t* const end = src + n;
  std::size_t p = std::min(from, n), anchor = 0, misses = 0;
  for (std::size_t i = 0; i + 3 <= p; ++i) table[hash3(src + i)] = static_cast<std::uint32_t>(base + i);
  // One position: false when the page has too few bytes left for a probe. Away from the
  // end (`far`), four bytes may be read at p without checking.
  auto probe = [&](auto far) {
    constexpr bool kFar = decltype(far)::value;
    if (!kFar && p + 3 > n) return false;
    const bool four = kFar || p + 4 <= n;
    const std::uint32_t h = four ? hash3Of4(src + p) : hash3(src + p);
    const std::uint64_t cand = table[h];
    table[h] = static_cast<std::uint32_t>(base + p);
    const std::uint64_t dist = base + p - cand;
    // Both coders take matches of three bytes or more: a candidate whose first three
    // differ (another sequence with the same hash) is passed over without measuring it.
    if (dist <= maxDist && (!four || ((load32(src + (cand - base)) ^ load32(src + p)) & 0xFFFFFF) == 0)) {
      std::size_t len = std::min<std::size_t>(matchLength(src + (cand - base), src + p, end), 0xFFFF);
      if (worth(len, dist)) {
        emit(anchor, p, len, dist);
        const std::size_t stop = p + len;
        // Only the last positions of a match are remembered: entering every one costs
        // a third of the time and gains well under one percent.
        for (std::size_t i = stop - 2; i < stop && i + 3 <= n; ++i)
          table[i + 4 <= n ? hash3Of4(src + i) : hash3(src + i)] = static_cast<std::uint32_t>(base + i);
        p = anchor = stop;
        misses = 0;
        return true;
      }
    }
    // Data that has not repeated for a while is probed more sparsely.
    p += 1 + (++misses >> 6);
    return true;
  };
  while (p + 4 <= n) probe(std::true_type());
  while (probe(std::false_type())) {
  }
  emit(anchor, n, 0, 0);
}

// ---- R2004 ----

// The coders write through a raw pointer into room reserved for the worst case (all
// literals, a length byte per 255 of them, an instruction per match); push_back per
// byte costs more than the parse.

// A count past what its opcode holds: 0x00 bytes of 0xFF each, then the rest.
inline void putLongCount(std::uint8_t*& o, std::size_t v) {
  if (v <= 0xFF) {
    *o++ = static_cast<std::uint8_t>(v);
    return;
  }
  *o++ = 0;
  v -= 0xFF;
  while (v > 0xFF) {
    *o++ = 0;
    v -= 0xFF;
  }
  *o++ = static_cast<std::uint8_t>(v);
}

// A literal run of n >= 4 bytes.
inline void putLiteralLength(std::uint8_t*& o, std::size_t n) {
  if (n - 3 <= 0x0F) {
    *o++ = static_cast<std::uint8_t>(n - 3);
    return;
  }
  *o++ = 0;
  std::size_t r = n - 3 - 0x0F;
  while (r > 0xFF) {
    *o++ = 0;
    r -= 0xFF;
  }
  *o++ = static_cast<std::uint8_t>(r);
}

// A back reference of len bytes from dist bytes back, followed by lits literal bytes.
inline void putMatch18(std::uint8_t*& o, std::size_t len, std::size_t dist, const std::uint8_t* lit, std::size_t lits,
                       const std::uint8_t* litEnd) {
  const unsigned litBits = lits <= 3 ? static_cast<unsigned>(lits) : 0;
  const std::size_t off = dist - 1;
  if (dist <= 0x400 && len <= 14) {
    *o++ = static_cast<std::uint8_t>(((len + 1) << 4) | ((off & 3) << 2) | litBits);
    *o++ = static_cast<std::uint8_t>(off >> 2);
  } else {
    if (len <= 33) {
      *o++ = static_cast<std::uint8_t>(len + 0x1E);
    } else {
      *o++ = 0x20;
      putLongCount(o, len - 0x21);
    }
    *o++ = static_cast<std::uint8_t>(((off & 0x3F) << 2) | litBits);
    *o++ = static_cast<std::uint8_t>(off >> 6);
  }
  if (lits > 3) putLiteralLength(o, lits);
  // Most runs between matches are short: sixteen bytes are copied whole where the input
  // has them (the room for the worst case leaves more than that past what is written).
  if (lits <= 16 && litEnd - lit >= 16) {
    std::uint64_t a, b;
    std::memcpy(&a, lit, 8);
    std::memcpy(&b, lit + 8, 8);
    std::memcpy(o, &a, 8);
    std::memcpy(o + 8, &b, 8);
  } else {
    std::memcpy(o, lit, lits);
  }
  o += lits;
}

// Room for the worst case of n input bytes.
inline std::size_t worstCase(std::size_t n) { return n + n / 64 + 64; }

}  // namespace

std::size_t compressR18Bound(std::size_t n) { return worstCase(std::max<std::size_t>(n, 4)); }

std::size_t compressR18Into(const std::uint8_t* src, std::size_t n, std::uint8_t* out) {
  std::uint8_t pad[4] = {};
  if (n > 0 && n < 4) {
    std::memcpy(pad, src, n);
    src = pad;
    n = 4;
  }
  std::uint8_t* o = out;
  // A stream opens with a literal run, which can not be 1 to 3 bytes long: matching
  // starts at the fourth byte. Each reference is written with the literals after it.
  // References reach back 16 KB at most: the forms for farther ones (opcodes 0x10 to
  // 0x1F) are misread by other readers, and real files do well without them.
  bool first = true;
  std::size_t pendLen = 0, pendDist = 0;
  auto worth = [](std::size_t len, std::size_t dist) { return len >= 4 || (len == 3 && dist <= 0x400); };
  parseMatches(src, n, 4, 0x4000, worth, [&](std::size_t from, std::size_t to, std::size_t len, std::size_t dist) {
    if (first) {
      if (to > from) putLiteralLength(o, to - from);
      std::memcpy(o, src + from, to - from);
      o += to - from;
      first = false;
    } else {
      putMatch18(o, pendLen, pendDist, src + from, to - from, src + n);
    }
    pendLen = len;
    pendDist = dist;
  });
  *o++ = 0x11;
  return static_cast<std::size_t>(o - out);
}

void compressR18(const std::uint8_t* src, std::size_t n, std::vector<std::uint8_t>& out) {
  const std::size_t base = out.size();
  out.resize(base + compressR18Bound(n));
  out.resize(base + compressR18Into(src, n, out.data() + base));
}

// ---- R2007 ----

namespace {

// The decoder lays literal bytes out in a fixed order within runs of up to 32 bytes;
// storedAt[n][j] is where output byte j of an n-byte run is stored. The order is taken
// from the decoder itself, by unpacking runs of the bytes 0, 1, 2, ...
struct LiteralOrder {
  std::array<std::array<std::uint8_t, 32>, 33> storedAt{};
  LiteralOrder() {
    for (unsigned n = 1; n <= 32; ++n) {
      std::vector<std::uint8_t> s;
      if (n < 8) {
        s = {0x20, 0, 0, static_cast<std::uint8_t>(n)};
      } else if (n - 8 < 0x0F) {
        s = {static_cast<std::uint8_t>(n - 8)};
      } else {
        s = {0x0F, static_cast<std::uint8_t>(n - 0x17)};
      }
      for (unsigned i = 0; i < n; ++i) s.push_back(static_cast<std::uint8_t>(i));
      std::uint8_t out[32];
      decompressR21(s.data(), s.size(), out, n);
      for (unsigned j = 0; j < n; ++j) storedAt[n][j] = out[j];
    }
  }
};

void putLiterals21(std::uint8_t*& o, const std::uint8_t* lit, std::size_t n) {
  static const LiteralOrder order;
  while (n) {
    unsigned m = n >= 32 ? 32 : static_cast<unsigned>(n);
    const auto& at = order.storedAt[m];
    for (unsigned j = 0; j < m; ++j) o[at[j]] = lit[j];
    o += m;
    lit += m;
    n -= m;
  }
}

// The length of a literal run of 8 or more bytes, in the byte that stands where an
// instruction could.
void putLiteralLength21(std::uint8_t*& o, std::size_t n) {
  if (n - 8 < 0x0F) {
    *o++ = static_cast<std::uint8_t>(n - 8);
    return;
  }
  *o++ = 0x0F;
  std::size_t r = n - 0x17;
  if (r < 0xFF) {
    *o++ = static_cast<std::uint8_t>(r);
    return;
  }
  *o++ = 0xFF;
  r -= 0xFF;
  while (r >= 0xFFFF) {
    *o++ = 0xFF;
    *o++ = 0xFF;
    r -= 0xFFFF;
  }
  *o++ = static_cast<std::uint8_t>(r);
  *o++ = static_cast<std::uint8_t>(r >> 8);
}

// Whether a match is worth its instruction: the forms cost 2, 3 and 4 bytes by distance.
bool worth21(std::size_t len, std::size_t dist) {
  if (dist <= 0x200) return len >= 3;
  if (dist <= 0x2000) return len >= 4;
  return len >= 5;
}

// A back reference followed by lits literal bytes. Instructions whose first byte has a
// high nibble of 0 or 0xF are avoided: the decoder reads those differently after a
// match than after literals.
void putMatch21(std::uint8_t*& o, std::size_t len, std::size_t dist, const std::uint8_t* lit, std::size_t lits) {
  const unsigned litBits = lits <= 7 ? static_cast<unsigned>(lits) : 0;
  if (dist <= 0x200 && len <= 14) {
    std::size_t off = dist - 1;
    *o++ = static_cast<std::uint8_t>((len << 4) | (off & 0xF));
    *o++ = static_cast<std::uint8_t>(((off >> 4) << 3) | litBits);
  } else if (dist <= 0x2000 && len <= 18) {
    std::size_t off = dist - 1;
    *o++ = static_cast<std::uint8_t>(0x10 | (len - 3));
    *o++ = static_cast<std::uint8_t>(off);
    *o++ = static_cast<std::uint8_t>(((off >> 8) << 3) | litBits);
  } else if (len < 0x100) {
    *o++ = static_cast<std::uint8_t>(0x20 | (len & 7));
    *o++ = static_cast<std::uint8_t>(dist);
    *o++ = static_cast<std::uint8_t>(dist >> 8);
    *o++ = static_cast<std::uint8_t>((len & 0xF8) | litBits);
  } else {
    std::size_t off = dist - 1, l = len - 0x100;
    *o++ = static_cast<std::uint8_t>(0x28 | (l & 7));
    *o++ = static_cast<std::uint8_t>(off);
    *o++ = static_cast<std::uint8_t>(off >> 8);
    *o++ = static_cast<std::uint8_t>((l >> 3) & 0xFF);
    *o++ = static_cast<std::uint8_t>(((l >> 11) << 3) | litBits);
  }
  if (lits > 7) putLiteralLength21(o, lits);
  putLiterals21(o, lit, lits);
}

}  // namespace

void compressR21(const std::uint8_t* src, std::size_t n, std::vector<std::uint8_t>& out) {
  if (n == 0) return;
  const std::size_t base = out.size();
  out.resize(base + worstCase(n));
  std::uint8_t* o = out.data() + base;
  if (n < 8) {
    // A short stream opens with the form whose literal run may be 1 to 7 bytes.
    for (std::uint8_t b : {std::uint8_t(0x20), std::uint8_t(0), std::uint8_t(0), static_cast<std::uint8_t>(n)}) *o++ = b;
    putLiterals21(o, src, n);
  } else {
    // The first literal run is at least 8 bytes long: matching starts at the ninth byte.
    bool first = true;
    std::size_t pendLen = 0, pendDist = 0;
    parseMatches(src, n, 8, 0xFFFF, worth21, [&](std::size_t from, std::size_t to, std::size_t len, std::size_t dist) {
      if (first) {
        putLiteralLength21(o, to - from);
        putLiterals21(o, src + from, to - from);
        first = false;
      } else {
        putMatch21(o, pendLen, pendDist, src + from, to - from);
      }
      pendLen = len;
      pendDist = dist;
    });
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
}

}  // namespace zdwg
