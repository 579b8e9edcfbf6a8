// Reed-Solomon (255, k) code words over GF(256) as 2007 files protect their pages with:
// the field and generator tables once, the coding and the correcting on them.
#include "DwgReedSolomon.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zdwg {

namespace {

struct GfTables {
  std::array<std::uint8_t, 512> exp{};
  std::array<int, 256> log{};
  // Multiplication by alpha^e (e = 1..16) as tables: syndromes are evaluated with them.
  std::array<std::array<std::uint8_t, 256>, 17> byAlpha{};
  // The generator with the roots alpha^-1 .. alpha^-(255-k), low power first: the
  // reader takes byte i of a word as the coefficient of x^i with roots alpha^1 ..; the
  // word read backwards has the reciprocal roots and its data in the high powers.
  std::array<std::uint8_t, 17> gen{};
  // One step of the division for each feedback byte, the remainder held in one integer
  // (byte j the coefficient of x^j): of 4 parity bytes and of 16.
  std::array<std::uint32_t, 256> step4{};
  // Four steps at once for 4 parity bytes: slice[n][v] is step4[v] followed by n zero bytes.
  std::array<std::array<std::uint32_t, 256>, 4> slice4{};
  std::array<unsigned __int128, 256> step16{};
  int nParity = 0;
  GfTables(unsigned poly, int k) : nParity(255 - k) {
    unsigned x = 1;
    for (int i = 0; i < 255; ++i) {
      exp[i] = static_cast<std::uint8_t>(x);
      log[x] = i;
      x <<= 1;
      if (x & 0x100) x ^= poly;
    }
    for (int i = 255; i < 512; ++i) exp[i] = exp[i - 255];
    log[0] = -1;
    for (int e = 1; e <= 16; ++e)
      for (int v = 0; v < 256; ++v) byAlpha[e][v] = v ? exp[(log[v] + e) % 255] : 0;
    gen[0] = 1;
    for (int j = 1; j <= nParity; ++j) {
      std::uint8_t root = exp[255 - j];
      // gen *= (x + root)
      for (int i = j; i >= 1; --i) gen[i] = static_cast<std::uint8_t>(gen[i - 1] ^ mul(gen[i], root));
      gen[0] = mul(gen[0], root);
    }
    for (unsigned v = 0; v < 256; ++v)
      for (int j = 0; j < nParity; ++j) {
        const std::uint8_t byGen = mul(gen[j], static_cast<std::uint8_t>(v));
        if (nParity == 4) step4[v] |= std::uint32_t(byGen) << (8 * j);
        else step16[v] |= static_cast<unsigned __int128>(byGen) << (8 * j);
      }
    slice4[0] = step4;
    for (int n = 1; n < 4; ++n)
      for (unsigned v = 0; v < 256; ++v) {
        const std::uint32_t prev = slice4[n - 1][v];
        slice4[n][v] = (prev << 8) ^ step4[prev >> 24];
      }
  }
  std::uint8_t mul(std::uint8_t a, std::uint8_t b) const { return (a && b) ? exp[log[a] + log[b]] : 0; }
  std::uint8_t div(std::uint8_t a, std::uint8_t b) const { return a ? exp[(log[a] - log[b] + 255) % 255] : 0; }
};

// x^8 + x^4 + x^3 + x^2 + 1 for data pages (251), x^8 + x^6 + x^5 + x^3 + 1 for system pages (239).
const GfTables& tablesFor(int k) {
  static const GfTables data(0x11D, 251);
  static const GfTables sys(0x169, 239);
  return k == 251 ? data : sys;
}

// The parity bytes of one word, in the order they are stored after its data.
template <class Rem>
void parityWith(const std::array<Rem, 256>& step, int np, const std::uint8_t* data, int k, std::uint8_t* parity) {
  const int top = 8 * (np - 1);
  Rem rem = 0;
  for (int i = 0; i < k; ++i) rem = (rem << 8) ^ step[static_cast<std::uint8_t>(data[i] ^ static_cast<std::uint8_t>(rem >> top))];
  // Stored byte k + t is the coefficient of x^(k+t), which is x^(np-1-t) read backwards.
  for (int t = 0; t < np; ++t) parity[t] = static_cast<std::uint8_t>(rem >> (8 * (np - 1 - t)));
}
void parityOf(const GfTables& gf, const std::uint8_t* data, int k, std::uint8_t* parity) {
  if (gf.nParity == 4) parityWith(gf.step4, 4, data, k, parity);
  else parityWith(gf.step16, 16, data, k, parity);
}

// The syndromes r(alpha^1) .. r(alpha^n) of one word, n 4 or 16, in one pass: their
// chains of lookups are independent and run side by side.
template <int N>
void syndromesOf(const GfTables& gf, const std::uint8_t* r, std::uint8_t* syn) {
  std::uint8_t acc[N] = {};
  for (int j = 254; j >= 0; --j) {
    const std::uint8_t x = r[j];
    for (int i = 0; i < N; ++i) acc[i] = static_cast<std::uint8_t>(gf.byAlpha[i + 1][acc[i]] ^ x);
  }
  for (int i = 0; i < N; ++i) syn[i] = acc[i];
}

void syndromes(const GfTables& gf, const std::uint8_t* r, std::uint8_t* syn) {
  if (gf.nParity == 4) syndromesOf<4>(gf, r, syn);
  else syndromesOf<16>(gf, r, syn);
}

// Decodes one code word given as polynomial coefficients r[power]; the roots of the
// generator are alpha^1 .. alpha^(255-k). Returns false when the errors exceed what
// the parity corrects (r is then left unspecified).
bool rsCorrect(std::uint8_t* r, int k) {
  const GfTables& gf = tablesFor(k);
  const int nParity = 255 - k;
  std::array<std::uint8_t, 32> syn{};
  syndromes(gf, r, syn.data());
  bool clean = true;
  for (int i = 0; i < nParity; ++i)
    if (syn[i]) clean = false;
  if (clean) return true;
  // Berlekamp-Massey for the error locator C.
  std::array<std::uint8_t, 33> C{}, B{}, T{};
  C[0] = B[0] = 1;
  int L = 0, m = 1;
  std::uint8_t b = 1;
  for (int n = 0; n < nParity; ++n) {
    std::uint8_t d = syn[n];
    for (int i = 1; i <= L; ++i) d ^= gf.mul(C[i], syn[n - i]);
    if (d == 0) {
      ++m;
      continue;
    }
    T = C;
    std::uint8_t coef = gf.div(d, b);
    for (int i = 0; i + m <= nParity; ++i) C[i + m] ^= gf.mul(coef, B[i]);
    if (2 * L <= n) {
      L = n + 1 - L;
      B = T;
      b = d;
      m = 1;
    } else {
      ++m;
    }
  }
  if (L == 0 || 2 * L > nParity) return false;
  // Chien search: C(alpha^-p) == 0 marks an error at power p.
  std::array<int, 16> pos{};
  int found = 0;
  for (int p = 0; p < 255; ++p) {
    std::uint8_t xinv = gf.exp[(255 - p) % 255];
    std::uint8_t v = 0;
    for (int i = L; i >= 0; --i) v = static_cast<std::uint8_t>(gf.mul(v, xinv) ^ C[i]);
    if (v == 0) {
      if (found >= 16) return false;
      pos[found++] = p;
    }
  }
  if (found != L) return false;
  // Forney: magnitude = Omega(X^-1) / C'(X^-1), Omega = S(x) C(x) mod x^nParity.
  std::array<std::uint8_t, 32> om{};
  for (int i = 0; i < nParity; ++i) {
    std::uint8_t v = 0;
    for (int j = 0; j <= i && j <= L; ++j) v ^= gf.mul(C[j], syn[i - j]);
    om[i] = v;
  }
  for (int e = 0; e < found; ++e) {
    std::uint8_t xinv = gf.exp[(255 - pos[e]) % 255];
    std::uint8_t num = 0;
    for (int i = nParity - 1; i >= 0; --i) num = static_cast<std::uint8_t>(gf.mul(num, xinv) ^ om[i]);
    std::uint8_t den = 0;
    std::uint8_t x2 = gf.mul(xinv, xinv);
    std::uint8_t pw = 1;
    for (int i = 1; i <= L; i += 2) {
      den ^= gf.mul(C[i], pw);
      pw = gf.mul(pw, x2);
    }
    if (!den) return false;
    r[pos[e]] ^= gf.div(num, den);
  }
  syndromes(gf, r, syn.data());
  for (int i = 0; i < nParity; ++i)
    if (syn[i]) return false;
  return true;
}

}  // namespace

namespace {

// Code word b of a page that is not interleaved: its data (zeros past parityAt, where a
// short page's data ends), then its parity.
void gatherWord(const std::uint8_t* src, std::size_t b, int k, std::size_t parityAt, std::array<std::uint8_t, 255>& cw) {
  const std::size_t from = b * static_cast<std::size_t>(k);
  const std::size_t data = from < parityAt ? std::min<std::size_t>(k, parityAt - from) : 0;
  std::memcpy(cw.data(), src + from, data);
  std::memset(cw.data() + data, 0, k - data);
  const std::size_t nParity = 255 - k;
  std::memcpy(cw.data() + k, src + parityAt + b * nParity, nParity);
}

// Words are checked a group at a time: the syndromes of several words are independent
// chains of lookups that run side by side.
constexpr std::size_t kGroup = 4;
using Group = std::array<std::array<std::uint8_t, 255>, kGroup>;

// Which words of the group are code words (data pages: 4 parity bytes): the parity of
// their data, worked out four bytes at a time, equals the parity stored.
std::array<bool, kGroup> cleanWords4(const GfTables& gf, const Group& cw, int k) {
  const auto &t0 = gf.slice4[0], &t1 = gf.slice4[1], &t2 = gf.slice4[2], &t3 = gf.slice4[3];
  std::uint32_t rem[kGroup] = {};
  int i = 0;
  for (; i + 4 <= k; i += 4)
    for (std::size_t w = 0; w < kGroup; ++w) {
      const std::uint8_t* d = cw[w].data() + i;
      const std::uint32_t x = rem[w] ^ (std::uint32_t(d[0]) << 24 | std::uint32_t(d[1]) << 16 | std::uint32_t(d[2]) << 8 | d[3]);
      rem[w] = t3[x >> 24] ^ t2[(x >> 16) & 0xFF] ^ t1[(x >> 8) & 0xFF] ^ t0[x & 0xFF];
    }
  for (; i < k; ++i)
    for (std::size_t w = 0; w < kGroup; ++w)
      rem[w] = (rem[w] << 8) ^ t0[static_cast<std::uint8_t>(cw[w][i] ^ (rem[w] >> 24))];
  std::array<bool, kGroup> clean{};
  for (std::size_t w = 0; w < kGroup; ++w) {
    const std::uint8_t* p = cw[w].data() + k;
    const std::uint32_t stored = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    clean[w] = rem[w] == stored;
  }
  return clean;
}

// The same for system pages (16 parity bytes), a byte at a time.
std::array<bool, kGroup> cleanWords16(const GfTables& gf, const Group& cw, int k) {
  std::array<bool, kGroup> clean{};
  for (std::size_t w = 0; w < kGroup; ++w) {
    std::uint8_t parity[16];
    parityOf(gf, cw[w].data(), k, parity);
    clean[w] = std::memcmp(parity, cw[w].data() + k, sizeof parity) == 0;
  }
  return clean;
}

// Interleaved data pages (4 parity bytes): the page is read once, row by row, the parity
// of every word worked out side by side as its bytes go by and its data put in place;
// only a word whose parity differs from the stored one is gathered and corrected.
int decodeInterleaved4(const GfTables& gf, const std::uint8_t* src, std::size_t blocks, int k, std::uint8_t* to) {
  std::vector<std::uint32_t> rem(blocks, 0);
  const auto& step = gf.step4;
  for (int i = 0; i < k; ++i) {
    const std::uint8_t* row = src + static_cast<std::size_t>(i) * blocks;
    std::uint8_t* col = to + i;
    for (std::size_t b = 0; b < blocks; ++b) {
      const std::uint8_t x = row[b];
      rem[b] = (rem[b] << 8) ^ step[static_cast<std::uint8_t>(x ^ (rem[b] >> 24))];
      col[b * k] = x;
    }
  }
  int bad = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::uint8_t* p = src + static_cast<std::size_t>(k) * blocks + b;
    const std::uint32_t stored = std::uint32_t(p[0]) << 24 | std::uint32_t(p[blocks]) << 16 |
                                 std::uint32_t(p[2 * blocks]) << 8 | p[3 * blocks];
    if (rem[b] == stored) continue;
    std::array<std::uint8_t, 255> poly;
    for (std::size_t i = 0; i < 255; ++i) poly[i] = src[i * blocks + b];
    // A word the parity can not mend keeps its data as stored (already in place).
    if (rsCorrect(poly.data(), k)) std::memcpy(to + b * k, poly.data(), k);
    else ++bad;
  }
  return bad;
}

}  // namespace

int rsDecode(const std::uint8_t* src, std::size_t blocks, int k, bool interleaved, std::vector<std::uint8_t>& out,
             std::size_t dataLen) {
  const std::size_t base = out.size();
  out.resize(base + blocks * k);
  const GfTables& gf = tablesFor(k);
  if (interleaved && gf.nParity == 4) return decodeInterleaved4(gf, src, blocks, k, out.data() + base);
  const std::size_t parityAt = (dataLen && dataLen <= blocks * k) ? dataLen : blocks * k;
  int bad = 0;
  Group cw{};
  for (std::size_t b0 = 0; b0 < blocks; b0 += kGroup) {
    const std::size_t words = std::min(kGroup, blocks - b0);
    if (interleaved) {
      // The group's words sit side by side in each stripe of the page.
      for (std::size_t i = 0; i < 255; ++i) {
        const std::uint8_t* q = src + i * blocks + b0;
        for (std::size_t w = 0; w < words; ++w) cw[w][i] = q[w];
      }
    } else {
      for (std::size_t w = 0; w < words; ++w) gatherWord(src, b0 + w, k, parityAt, cw[w]);
    }
    std::array<bool, kGroup> clean{};
    clean = gf.nParity == 4 ? cleanWords4(gf, cw, k) : cleanWords16(gf, cw, k);
    for (std::size_t w = 0; w < words; ++w) {
      const std::size_t b = b0 + w;
      std::uint8_t* to = out.data() + base + b * k;
      // The last word of a short page was coded with padding that is not stored: it can
      // not be checked.
      if (clean[w] || (!interleaved && b + 1 == blocks && parityAt < blocks * k)) {
        std::memcpy(to, cw[w].data(), k);
        continue;
      }
      // Byte i of the stored word is the coefficient of x^i.
      std::array<std::uint8_t, 255> poly = cw[w];
      const bool corrected = rsCorrect(poly.data(), k);
      if (!corrected) ++bad;
      std::memcpy(to, corrected ? poly.data() : cw[w].data(), k);
    }
  }
  return bad;
}

void rsEncode(const std::uint8_t* data, std::size_t dataLen, std::size_t blocks, int k, bool interleaved,
              std::vector<std::uint8_t>& out) {
  const GfTables& gf = tablesFor(k);
  const int np = gf.nParity;
  const std::size_t base = out.size();
  if (interleaved) {
    // A group of words at a time: their parities are independent chains of lookups that
    // run side by side, and each stripe of the page takes the group's bytes in one run.
    out.resize(base + blocks * 255);
    std::uint8_t* const o = out.data() + base;
    constexpr std::size_t kWords = 8;
    std::array<std::array<std::uint8_t, 255>, kWords> group;
    for (std::size_t b0 = 0; b0 < blocks; b0 += kWords) {
      const std::size_t words = std::min(kWords, blocks - b0);
      for (std::size_t w = 0; w < kWords; ++w) {
        std::array<std::uint8_t, 255>& word = group[w];
        const std::size_t from = (b0 + w) * k;
        const std::size_t n = w < words && from < dataLen ? std::min<std::size_t>(k, dataLen - from) : 0;
        if (n) std::memcpy(word.data(), data + from, n);
        std::memset(word.data() + n, 0, k - n);
      }
      if (np == 4) {
        std::uint32_t rem[kWords] = {};
        for (int i = 0; i < k; ++i)
          for (std::size_t w = 0; w < kWords; ++w)
            rem[w] = (rem[w] << 8) ^ gf.step4[static_cast<std::uint8_t>(group[w][i] ^ static_cast<std::uint8_t>(rem[w] >> 24))];
        for (std::size_t w = 0; w < kWords; ++w)
          for (int t = 0; t < 4; ++t) group[w][k + t] = static_cast<std::uint8_t>(rem[w] >> (8 * (3 - t)));
      } else {
        for (std::size_t w = 0; w < words; ++w) parityOf(gf, group[w].data(), k, group[w].data() + k);
      }
      for (std::size_t i = 0; i < 255; ++i) {
        std::uint8_t* stripe = o + i * blocks + b0;
        for (std::size_t w = 0; w < words; ++w) stripe[w] = group[w][i];
      }
    }
    return;
  }
  out.insert(out.end(), data, data + dataLen);
  out.resize(base + dataLen + blocks * np);
  rsParity(data, dataLen, blocks, k, out.data() + base + dataLen);
}

void rsParity(const std::uint8_t* data, std::size_t dataLen, std::size_t blocks, int k, std::uint8_t* parity) {
  const GfTables& gf = tablesFor(k);
  const int np = gf.nParity;
  std::array<std::uint8_t, 255> word{};
  for (std::size_t b = 0; b < blocks; ++b) {
    word.fill(0);
    std::size_t from = b * k;
    if (from < dataLen) std::memcpy(word.data(), data + from, std::min<std::size_t>(k, dataLen - from));
    parityOf(gf, word.data(), k, parity + b * np);
  }
}

}  // namespace zdwg
