/*
 * Unpacks the two compressed page formats. decompressR18 appends to a vector through unpackR18,
 * which alternates literal runs and back references decoded by literalLength,
 * longCompressionOffset and twoByteOffset. decompressR21 writes into a caller's buffer: it copies
 * literal runs through the reordering in kOrder, expanded once into ByteOrder, and decodes back
 * references with readInstructions. Every input byte comes through a bounds-checked next(), and
 * every copy is checked against both the input end and the output size, failing through dwgFail.
 */
#include "DwgCompress.h"

#include <array>
#include <cstring>

#include "DwgBits.h"

namespace zdwg {

namespace {

struct Src {
  const std::uint8_t* p;
  const std::uint8_t* end;
  std::uint8_t next() {
    if (p >= end) dwgFail("compressed data ends early");
    return *p++;
  }
};

// Literal Length: a leading byte with a high nibble is the next opcode (length 0).
unsigned literalLength(Src& s, std::uint8_t& opcode, bool& haveOpcode) {
  // Examples: 07 gives 10, 0x21 is an opcode and gives 0, and 00 00 05 gives 0x0F + 0xFF + 5 + 3 =
  // 278.
  std::uint8_t b = s.next();
  haveOpcode = false;
  if (b & 0xF0) {
    opcode = b;
    haveOpcode = true;
    return 0;
  }
  if (b != 0) return b + 3u;
  unsigned total = 0x0F;
  for (;;) {
    std::uint8_t c = s.next();
    if (c == 0) {
      total += 0xFF;
      if (total > (1u << 30)) dwgFail("literal length too long");
      continue;
    }
    return total + c + 3;
  }
}

unsigned longCompressionOffset(Src& s) {
  // Example: 00 10 gives 0xFF + 0x10 = 0x10F.
  std::uint8_t b = s.next();
  if (b) return b;
  unsigned total = 0xFF;
  for (;;) {
    std::uint8_t c = s.next();
    if (c) return total + c;
    total += 0xFF;
    if (total > (1u << 30)) dwgFail("compressed length too long");
  }
}

void twoByteOffset(Src& s, unsigned& offset, unsigned& lit) {
  // A 14-bit offset, six bits from a and eight from b, with a's two low bits as the literal count.
  // Example: a 0x09 and b 0x01 give offset 66 and lit 1.
  std::uint8_t a = s.next();
  std::uint8_t b = s.next();
  offset = (a >> 2) | (unsigned(b) << 6);
  lit = a & 3;
}

}  // namespace

namespace {

// Unpacks into o from pos up to limit; pos ends past the last byte unpacked, also when
// the data turns out damaged part way.
void unpackR18(Src& s, std::uint8_t* o, std::size_t& pos, std::size_t base, std::size_t limit) {
  auto copyLiteral = [&](unsigned n) {
    if (n > static_cast<std::size_t>(s.end - s.p)) dwgFail("literal run past the compressed data");
    if (n > limit - pos) dwgFail("literal run past the page size");
    if (n) std::memcpy(o + pos, s.p, n);  // o is null for an empty page
    pos += n;
    s.p += n;
  };
  std::uint8_t opcode = 0;
  bool haveOpcode = false;
  unsigned lit = literalLength(s, opcode, haveOpcode);
  copyLiteral(lit);
  for (;;) {
    if (!haveOpcode) {
      if (s.p >= s.end) break;
      opcode = s.next();
    }
    haveOpcode = false;
    unsigned count = 0, offset = 0;
    lit = 0;
    // 0x11 ends the stream.
    if (opcode == 0x11) break;
    if (opcode < 0x10) dwgFail("bad compression opcode");
    // 0x12 to 0x1F give count (op & 0xF) + 2 and an offset beyond 0x3FFF, and 0x21 to 0x3F give
    // count op - 0x1E (0x25 gives 7). 0x10 and 0x20 read a longer count.
    if (opcode < 0x20) {
      count = opcode == 0x10 ? longCompressionOffset(s) + 9 : (opcode & 0x0F) + 2;
      twoByteOffset(s, offset, lit);
      offset += 0x3FFF;
    } else if (opcode < 0x40) {
      count = opcode == 0x20 ? longCompressionOffset(s) + 0x21 : opcode - 0x1Eu;
      twoByteOffset(s, offset, lit);
    } else {
      // Example: 0x45 then 0x03 give count 3, offset (3 << 2) | 1 = 13 and lit 1.
      count = ((opcode & 0xF0) >> 4) - 1;
      std::uint8_t op2 = s.next();
      offset = (unsigned(op2) << 2) | ((opcode & 0x0C) >> 2);
      lit = opcode & 3;
    }
    // The stored offset counts from the byte before the current one.
    std::size_t back = std::size_t(offset) + 1;
    // pos - base limits references to what this call unpacked, excluding earlier content of out.
    if (back > pos - base) dwgFail("back reference before the start");
    if (count > limit - pos) dwgFail("back reference past the page size");
    // A reference closer than its length repeats what it copies: byte by byte then.
    if (back < count) {
      for (unsigned i = 0; i < count; ++i) o[pos + i] = o[pos + i - back];
    } else if (count) {
      std::memcpy(o + pos, o + pos - back, count);
    }
    pos += count;
    // When the opcode carries no literal count, a length byte follows, and that byte may instead
    // be the next opcode.
    if (lit == 0) {
      lit = literalLength(s, opcode, haveOpcode);
    }
    copyLiteral(lit);
  }
}

}  // namespace

void decompressR18(const std::uint8_t* src, std::size_t srcSize, std::vector<std::uint8_t>& out, std::size_t outSize,
                   bool exact) {
  const std::size_t base = out.size();
  const std::size_t limit = base + outSize;
  // Unpacked in place; what the data does not reach stays zero (exact) or is cut off.
  out.resize(limit, 0);
  std::size_t pos = base;
  Src s{src, src + srcSize};
  try {
    unpackR18(s, out.data(), pos, base, limit);
  } catch (...) {
    out.resize(pos);  // what was unpacked before the damage, and nothing more
    throw;
  }
  // Without exact, the vector ends where the data ended.
  if (!exact) out.resize(pos);
}

// ---- R2007 ----

namespace {

struct Src21 {
  const std::uint8_t* p;
  const std::uint8_t* end;
  std::uint8_t next() {
    if (p >= end) dwgFail("compressed data ends early");
    return *p++;
  }
};

// Literal runs are stored with their bytes reordered in blocks; each entry lists the
// sub-blocks (size, source index) that make up a run of n bytes, n = 1..32.
struct Piece { std::uint8_t n, at; };
// The piece sizes in entry n add up to n.
const std::vector<Piece> kOrder[33] = {
    {},
    {{1, 0}},
    {{1, 1}, {1, 0}},
    {{1, 2}, {1, 1}, {1, 0}},
    {{1, 0}, {1, 1}, {1, 2}, {1, 3}},
    {{1, 4}, {4, 0}},
    {{1, 5}, {4, 1}, {1, 0}},
    {{2, 5}, {4, 1}, {1, 0}},
    {{4, 0}, {4, 4}},
    {{1, 8}, {8, 0}},
    {{1, 9}, {8, 1}, {1, 0}},
    {{2, 9}, {8, 1}, {1, 0}},
    {{4, 8}, {8, 0}},
    {{1, 12}, {4, 8}, {8, 0}},
    {{1, 13}, {4, 9}, {8, 1}, {1, 0}},
    {{2, 13}, {4, 9}, {8, 1}, {1, 0}},
    {{8, 8}, {8, 0}},
    {{8, 9}, {1, 8}, {8, 0}},
    {{1, 17}, {16, 1}, {1, 0}},
    {{3, 16}, {16, 0}},
    {{4, 16}, {16, 0}},
    {{1, 20}, {4, 16}, {16, 0}},
    {{2, 20}, {4, 16}, {16, 0}},
    {{3, 20}, {4, 16}, {16, 0}},
    {{8, 16}, {16, 0}},
    {{8, 17}, {1, 16}, {16, 0}},
    {{1, 25}, {8, 17}, {1, 16}, {16, 0}},
    {{2, 25}, {8, 17}, {1, 16}, {16, 0}},
    {{4, 24}, {8, 16}, {16, 0}},
    {{1, 28}, {4, 24}, {8, 16}, {16, 0}},
    {{2, 28}, {4, 24}, {8, 16}, {16, 0}},
    {{1, 30}, {4, 26}, {8, 18}, {16, 2}, {2, 0}},
    {{16, 16}, {16, 0}},
};

// Where each byte of a run of n comes from, the pieces above followed down to single
// bytes: worked out once.
void orderOf(unsigned n, std::uint8_t at, std::uint8_t*& to) {
  // Pieces are expanded recursively, adding their offsets together, until single bytes remain.
  if (n == 1) {
    *to++ = at;
    return;
  }
  for (const Piece& pc : kOrder[n]) orderOf(pc.n, static_cast<std::uint8_t>(at + pc.at), to);
}

struct ByteOrder {
  std::uint8_t from[33][32] = {};
  ByteOrder() {
    for (unsigned n = 1; n <= 32; ++n) {
      std::uint8_t* to = from[n];
      orderOf(n, 0, to);
    }
  }
};

void copyBlock(const std::uint8_t* src, unsigned n, std::uint8_t*& dst) {
  // Built once, on first use.
  static const ByteOrder order;
  const std::uint8_t* from = order.from[n];
  for (unsigned i = 0; i < n; ++i) dst[i] = src[from[i]];
  dst += n;
}

// Decodes a back reference by the high nibble of op. Each case leaves the last byte it read in op,
// whose low three bits the caller uses as the next literal length. Example, default case: 0x35
// then 0x10 give length 3 and offset 5 + 32 + 1 = 38.
void readInstructions(Src21& s, std::uint8_t& op, unsigned& offset, unsigned& length) {
  switch (op >> 4) {
    case 0:
      length = (op & 0xF) + 0x13;
      offset = s.next();
      op = s.next();
      length += (op >> 3) & 0x10;
      offset += ((op & 0x78) << 5) + 1;
      break;
    case 1:
      length = (op & 0xF) + 3;
      offset = s.next();
      op = s.next();
      offset += ((op & 0xF8) << 5) + 1;
      break;
    case 2:
      offset = s.next();
      offset |= unsigned(s.next()) << 8;
      length = op & 7;
      if ((op & 8) == 0) {
        op = s.next();
        length += op & 0xF8;
      } else {
        ++offset;
        length += unsigned(s.next()) << 3;
        op = s.next();
        length += ((op & 0xF8) << 8) + 0x100;
      }
      break;
    default:
      length = op >> 4;
      offset = op & 0xF;
      op = s.next();
      offset += ((op & 0xF8) << 1) + 1;
      break;
  }
}

}  // namespace

void decompressR21(const std::uint8_t* src, std::size_t srcSize, std::uint8_t* out, std::size_t outSize) {
  Src21 s{src, src + srcSize};
  std::uint8_t* dst = out;
  std::uint8_t* const dstEnd = out + outSize;
  unsigned length = 0;
  std::uint8_t op = s.next();
  // A first op with high nibble 2 is followed by two skipped bytes and a byte whose low three bits
  // are the first literal length.
  if ((op & 0xF0) == 0x20) {
    s.next();
    s.next();
    length = s.next() & 7;
  }
  while (s.p < s.end) {
    if (length == 0) {
      // Example: op 0x0F gives 0x17, so a length byte follows, and 0x05 makes 28. A length byte of
      // 0xFF instead adds 16-bit little-endian amounts until one is not 0xFFFF.
      length = op + 8u;
      if (length == 0x17) {
        unsigned n = s.next();
        length += n;
        if (n == 0xFF) {
          do {
            n = s.next();
            n |= unsigned(s.next()) << 8;
            length += n;
            if (length > (1u << 30)) dwgFail("literal length too long");
          } while (n == 0xFFFF);
        }
      }
    }
    if (length > static_cast<std::size_t>(s.end - s.p)) dwgFail("literal run past the compressed data");
    if (length > static_cast<std::size_t>(dstEnd - dst)) dwgFail("literal run past the output");
    const std::uint8_t* lit = s.p;
    unsigned left = length;
    // Runs of 32 or more bytes are unscrambled in 32-byte blocks, and the remainder with its own
    // order.
    while (left >= 32) {
      copyBlock(lit, 32, dst);
      lit += 32;
      left -= 32;
    }
    if (left) copyBlock(lit, left, dst);
    s.p += length;
    if (s.p >= s.end) break;
    op = s.next();
    unsigned offset = 0;
    readInstructions(s, op, offset, length);
    for (;;) {
      if (offset > static_cast<std::size_t>(dst - out)) dwgFail("back reference before the start");
      if (length > static_cast<std::size_t>(dstEnd - dst)) dwgFail("back reference past the output");
      const std::uint8_t* from = dst - offset;
      // A copy that overlaps its source goes byte by byte, so bytes it has just written are
      // repeated.
      if (offset >= length) {
        std::memcpy(dst, from, length);
      } else {
        for (unsigned i = 0; i < length; ++i) dst[i] = from[i];  // repeats what it copies
      }
      dst += length;
      // Nonzero low bits mean a literal run of that length follows. Otherwise the next op starts
      // another reference, or with high nibble 0 a literal run whose length the outer loop derives
      // from op.
      length = op & 7;
      if (length != 0 || s.p >= s.end) break;
      op = s.next();
      if ((op >> 4) == 0) break;
      // High nibble 0xF is decoded as case 0 with its low nibble: 0xF3 gives length 3 + 0x13 = 22.
      if ((op >> 4) == 0xF) op &= 0xF;
      readInstructions(s, op, offset, length);
    }
  }
  (void)dstEnd;
}

}  // namespace zdwg
