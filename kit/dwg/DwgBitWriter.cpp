#include "DwgBitWriter.h"

#include "OdCmColor.h"

#include <cstring>
#include <stdexcept>

namespace zdwg {

void DwgBitWriter::growTo(std::size_t need) {
  m_buf.resize(std::max(need, m_buf.size() * 2), 0);
}

void DwgBitWriter::writeBytes(const void* p, std::size_t n) {
  if (!n) return;
  reserveBits(std::uint64_t(n) * 8);
  const auto* b = static_cast<const std::uint8_t*>(p);
  std::uint8_t* o = m_buf.data() + (m_bit >> 3);
  const unsigned sh = m_bit & 7;
  if (sh == 0) {
    std::memcpy(o, b, n);
  } else {
    // Seven bytes at a time through a big-endian window of eight: the bits before the
    // position in the first byte are kept, the rest of the window is written whole (only
    // that first byte is read, as in writeBits).
    const unsigned keep = ~(0xFFu >> sh) & 0xFF;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 7) {
      std::uint64_t x;
      std::memcpy(&x, b + i, 8);
      x = __builtin_bswap64(x) & ~std::uint64_t(0xFF);
      const std::uint64_t cur = __builtin_bswap64((std::uint64_t(o[i] & keep) << 56) | (x >> sh));
      std::memcpy(o + i, &cur, 8);
    }
    // The first byte's bits after the position are zero; each next byte is written whole.
    for (; i < n; ++i) {
      o[i] |= static_cast<std::uint8_t>(b[i] >> sh);
      o[i + 1] = static_cast<std::uint8_t>(b[i] << (8 - sh));
    }
  }
  m_bit += std::uint64_t(n) * 8;
}

void DwgBitWriter::patchBits(std::uint64_t at, unsigned n, std::uint32_t v) {
  if (n == 0) return;
  if (at + n > m_bit) throw std::out_of_range("patch past the bits written");
  reserveBits(0);
  std::uint8_t* p = m_buf.data() + (at >> 3);
  const unsigned sh = at & 7;
  const std::uint64_t mask = (~std::uint64_t(0) << (64 - n)) >> sh;
  const std::uint64_t w = (std::uint64_t(v) << (64 - n)) >> sh;
  std::uint64_t cur;
  std::memcpy(&cur, p, 8);
  cur = (__builtin_bswap64(cur) & ~mask) | (w & mask);
  cur = __builtin_bswap64(cur);
  std::memcpy(p, &cur, 8);
}

void DwgBitWriter::appendBits(const std::uint8_t* data, std::uint64_t bits) {
  std::uint64_t whole = bits / 8;
  writeBytes(data, static_cast<std::size_t>(whole));
  if (unsigned rest = static_cast<unsigned>(bits & 7)) writeBits(data[whole] >> (8 - rest), rest);
}

void DwgBitWriter::write3B(unsigned v) {
  // 0, 10, 110, 111: ones up to the first zero, at most three bits.
  switch (v) {
    case 0: writeBits(0, 1); break;
    case 2: writeBits(2, 2); break;
    case 6: writeBits(6, 3); break;
    default: writeBits(7, 3); break;
  }
}



void DwgBitWriter::writeBLL(std::uint64_t v) {
  unsigned n = 0;
  while (n < 8 && (v >> (8 * n)) != 0) ++n;
  if (n > 7) n = 7;  // three bits hold at most seven bytes
  writeBits(n, 3);
  for (unsigned i = 0; i < n; ++i) writeByte(static_cast<std::uint8_t>(v >> (8 * i)));
}








void DwgBitWriter::writeMC(std::int64_t v) {
  bool neg = v < 0;
  std::uint64_t u = neg ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
  // Seven bits a byte; the last byte holds six and the sign.
  while (u >= 0x40) {
    writeByte(static_cast<std::uint8_t>(0x80 | (u & 0x7F)));
    u >>= 7;
  }
  writeByte(static_cast<std::uint8_t>(u | (neg ? 0x40 : 0)));
}

void DwgBitWriter::writeUMC(std::uint64_t v) {
  while (v >= 0x80) {
    writeByte(static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
    v >>= 7;
  }
  writeByte(static_cast<std::uint8_t>(v));
}

void DwgBitWriter::writeMS(std::uint32_t v) {
  while (v >= 0x8000) {
    writeRS(static_cast<std::int16_t>(0x8000 | (v & 0x7FFF)));
    v >>= 15;
  }
  writeRS(static_cast<std::int16_t>(v));
}




void DwgBitWriter::writeOT(unsigned type) {
  if (m_ver < DwgVer::R2010) {
    writeBS(static_cast<std::int16_t>(type));
    return;
  }
  if (type < 256) {
    writeBB(0);
    writeByte(static_cast<std::uint8_t>(type));
  } else if (type >= 0x1F0 && type < 0x1F0 + 256) {
    writeBB(1);
    writeByte(static_cast<std::uint8_t>(type - 0x1F0));
  } else {
    writeBB(2);
    writeRS(static_cast<std::int16_t>(type));
  }
}

void DwgBitWriter::writeCMC(const DwgColor& c, DwgBitWriter& strings, bool full) {
  if (m_ver < DwgVer::R2004 && !full) {
    // These versions hold no true colour: a palette entry stands in for it, chosen here
    // rather than the one a source file stored beside it (some store 7 for white, which
    // prints black).
    writeBS(c.hasRgb ? static_cast<std::int16_t>(odcmNearestAci(c.rgb & 0xFFFFFF)) : c.index);
    return;
  }
  std::uint32_t rgb;
  if (c.hasRgb) rgb = 0xC2000000u | (c.rgb & 0xFFFFFF);
  else if (c.index == 256) rgb = 0xC0000000u;
  else if (c.index == 0) rgb = 0xC1000000u;
  else if (c.index == 257) rgb = 0xC8000000u;  // none
  else rgb = 0xC3000000u | (static_cast<std::uint32_t>(c.index < 0 ? -c.index : c.index) & 0xFF);  // an off layer's index is negated
  writeBS(c.hasRgb ? 0 : c.index);
  writeBL(static_cast<std::int32_t>(rgb));
  std::uint8_t flags = (c.colorName.isEmpty() ? 0 : 1) | (c.bookName.isEmpty() ? 0 : 2);
  writeRC(flags);
  if (flags & 1) strings.writeTV(c.colorName);
  if (flags & 2) strings.writeTV(c.bookName);
}

void DwgBitWriter::writeENC(const DwgColor& c) {
  if (m_ver < DwgVer::R2004) {
    writeCMC(c);
    return;
  }
  // A true colour keeps its nearest palette entry beside it, as real files have it, for
  // readers that show palette colours only.
  const int index = c.hasRgb && !c.nearestKnown ? odcmNearestAci(c.rgb & 0xFFFFFF) : c.index;
  std::uint16_t v = static_cast<std::uint16_t>(index) & 0x1FF;
  if (c.hasRgb) v |= 0x8000;
  if (c.hasBookHandle) v |= 0x4000;
  if (c.hasTransparency) v |= 0x2000;
  writeBS(static_cast<std::int16_t>(v));
  if (c.hasRgb && !c.hasBookHandle) writeBL(static_cast<std::int32_t>(0xC2000000u | (c.rgb & 0xFFFFFF)));
  if (c.hasTransparency) writeBL(static_cast<std::int32_t>(c.transparency));
}

std::string dwgEncodeText(const OdString& s, OdCodePageId cp) {
  std::string bytes = odEncodeCodePage(s, cp);
  if (bytes.find('?') == std::string::npos || odDecodeCodePage(bytes, cp) == s) return bytes;
  // Some characters did not fit: write those as escapes, one character at a time.
  std::string out;
  for (char16_t ch : s.view()) {
    OdString one(1, ch);
    std::string b = odEncodeCodePage(one, cp);
    if (ch != u'?' && b == "?") {
      char esc[16];
      std::snprintf(esc, sizeof esc, "\\U+%04X", static_cast<unsigned>(ch));
      out += esc;
    } else {
      out += b;
    }
  }
  return out;
}

void DwgBitWriter::writeT(const OdString& s) {
  std::string b = dwgEncodeText(s, m_cp);
  if (b.empty()) {
    writeBS(0);
    return;
  }
  // Stored with the terminating zero, as the files we read have them.
  std::size_t n = b.size() + 1;
  if (n > 0xFFFF) n = 0xFFFF, b.resize(0xFFFE);
  writeBS(static_cast<std::int16_t>(n));
  writeBytes(b.data(), b.size());
  writeByte(0);
}

void DwgBitWriter::writeTU(const OdString& s) {
  std::size_t len = s.length();
  if (len == 0) {
    writeBS(0);
    return;
  }
  // Stored without a terminating zero, unlike T.
  if (len > 0xFFFF) len = 0xFFFF;
  writeBS(static_cast<std::int16_t>(len));
  for (std::size_t i = 0; i < len; ++i) writeRS(static_cast<std::int16_t>(s[i]));
}

}  // namespace zdwg
