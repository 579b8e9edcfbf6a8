/*
 * Opens a DWG drawing held in memory and splits it into the raw parts later readers take apart:
 * header variables, class records, the object map, object data, preview and template. open reads
 * the signature first and then branches on the version: files up to R2000 are reached through a
 * fixed locator table, R2007 through Reed-Solomon coded system pages, and the other later versions
 * through a page map and section map kept in checksummed system pages. Both paged layouts end in
 * readNamedSections. Damage turns into warnings, damaged ranges and repair where the rest can
 * still be read, so one lost page does not lose the drawing. m_file points into the caller's
 * buffer, which has to outlive the object; only a detached section owns its bytes.
 */
#include "DwgFile.h"

#include "DwgContainerHeaders.h"
#include "DwgCrc64.h"

#include "layouts/DwgClassLayouts.h"

#include <algorithm>
#include <cstring>

#include "DwgCompress.h"
#include "DwgReedSolomon.h"
#include "DwgStreams.h"

namespace zdwg {

// Sixteen-byte markers matched byte for byte with memcmp or std::search. The header and class
// frames must begin with their marker, and the second header is found by searching for its marker.
const std::uint8_t kSentinelHeaderBegin[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                               0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
const std::uint8_t kSentinelHeaderEnd[16] = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                             0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
const std::uint8_t kSentinelClassesBegin[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                                0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
const std::uint8_t kSentinelClassesEnd[16] = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                                              0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};
const std::uint8_t kSentinelPreviewBegin[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                                0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
const std::uint8_t kSentinelPreviewEnd[16] = {0xE0, 0xDA, 0x92, 0xF8, 0x2B, 0xC9, 0xD7, 0xD7,
                                              0x62, 0xA8, 0x35, 0xC0, 0x62, 0xBB, 0xEF, 0xD4};
const std::uint8_t kSentinelSecondBegin[16] = {0xD4, 0x7B, 0x21, 0xCE, 0x28, 0x93, 0x9F, 0xBF,
                                               0x53, 0x24, 0x40, 0x09, 0x12, 0x3C, 0xAA, 0x01};
namespace {

// Upper bound for one unpacked section; well beyond any real drawing.
constexpr std::uint64_t kMaxSection = 512ull << 20;

// memcpy that accepts empty ranges of empty vectors.
void copyBytes(void* dst, const void* src, std::size_t n) {
  // memcpy with a null pointer is undefined even for zero bytes, and data() of an empty vector may
  // be null.
  if (n) std::memcpy(dst, src, n);
}

// Written so that off + len is never formed and cannot wrap. For example, off = 90, len = 20, size
// = 100 fails because 20 > 100 - 90, while a huge off fails on the first test.
bool inRange(std::uint64_t off, std::uint64_t len, std::uint64_t size) { return off <= size && len <= size - off; }

// The magic sequence of R2004 headers and page padding.
const std::uint8_t* magic() {
  // Built once on first use. Each byte is bits 16 to 23 of a linear congruential state that starts
  // at 1; after the first step the state is 0x29E2C0, so seq[0] is 0x29.
  static std::uint8_t seq[0x100];
  static bool init = [] {
    std::uint32_t r = 1;
    for (int i = 0; i < 0x100; ++i) {
      r = r * 0x343FD + 0x269EC3;
      seq[i] = static_cast<std::uint8_t>(r >> 16);
    }
    return true;
  }();
  (void)init;
  return seq;
}
}  // namespace

// Gives code outside this file the same table without exposing the anonymous namespace.
const std::uint8_t* dwgMagic() { return magic(); }

// The version string is the first 6 bytes. The maintenance release, preview address and code page
// sit at fixed offsets 0x0B, 0x0D and 0x13.
void DwgFile::readSignature() {
  if (m_size < 0x100) throw OdError(eBadDwgHeader, "file too short for a DWG header");
  std::string sig(reinterpret_cast<const char*>(m_file), 6);
  if (sig.compare(0, 2, "AC") != 0) throw OdError(eBadDwgHeader, "not a DWG file");
  if (!dwgVersionFromSignature(sig, m_ver)) throw OdError(eNotSupportedDwgVersion, sig);
  m_maint = m_file[0x0B];
  m_previewAddr = rdU32(m_file + 0x0D);
  int cp = rdU16(m_file + 0x13);
  // A code page of 0 or one past the known ids falls back to ANSI 1252 instead of failing.
  m_codePage = (cp > 0 && cp < CP_CNT) ? static_cast<OdCodePageId>(cp) : CP_ANSI_1252;
  if (m_ver >= DwgVer::R2004) {
    std::uint32_t security = rdU32(m_file + 0x18);
    // Bit 0 of the security flags marks password encryption; such a file is refused before any
    // section is read.
    if (security & 0x1) throw OdError(eDwgFileIsEncrypted, "the drawing's data is encrypted with a password");
  }
}

void DwgFile::open(const std::uint8_t* data, std::size_t size) {
  // m_file and m_size are set before readSignature because it reads through them.
  m_file = data;
  m_size = size;
  readSignature();
  // Every version after R2000 other than R2007 takes the R2004 path, including the later ones.
  if (m_ver <= DwgVer::R2000)
    openR13();
  else if (m_ver == DwgVer::R2007)
    openR2007();
  else
    openR2004();
}

// Reads only the maps and the preview, never the header, classes or objects, so it is cheaper than
// open.
void DwgFile::openForPreview(const std::uint8_t* data, std::size_t size) {
  m_file = data;
  m_size = size;
  readSignature();
  if (m_ver >= DwgVer::R2004) {
    if (m_ver == DwgVer::R2007)
      readR2007Maps();
    else
      readR2004Maps();
    m_preview = readSection("AcDb:Preview");
    m_previewBase = m_previewAddr;
  } else if (m_previewAddr && inRange(m_previewAddr, 16, m_size)) {
    // Old files give no preview size here, so everything from the preview address to the file's
    // end is copied; m_previewBase keeps the file offset the copy starts at.
    m_preview.assign(m_file + m_previewAddr, m_file + m_size);
    m_previewBase = m_previewAddr;
  }
}

// ---------------------------------------------------------------- R13-R15

void DwgFile::openR13() {
  // Locator records start at 0x19, 9 bytes each: a number byte, then a 32-bit seeker and a 32-bit
  // size. With count 5, end = 0x19 + 45 = 0x46, the CRC sits at 0x46 and 18 more bytes must follow
  // it in the file.
  std::uint32_t count = rdU32(m_file + 0x15);
  std::size_t end = 0x19 + std::size_t(count) * 9;
  if (count >= 3 && count <= 6 && end + 2 + 16 <= m_size) {
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* r = m_file + 0x19 + i * 9;
      unsigned no = r[0];
      // Records numbered 6 or above have no slot in m_loc and are skipped.
      if (no < 6) {
        m_loc[no].seeker = rdU32(r + 1);
        m_loc[no].size = rdU32(r + 5);
        m_loc[no].present = true;
      }
    }
    // The CRC over everything before it is XORed with a constant picked by the locator count;
    // count is 3 to 6 here, so kXor is never indexed past its end.
    std::uint16_t crc = dwgCrc16(0, m_file, end);
    static const std::uint16_t kXor[] = {0, 0, 0, 0xA598, 0x8101, 0x3CC4, 0x8461};
    crc ^= kXor[count];
    if (crc != rdU16(m_file + end)) warn("file header CRC");
  } else {
    warn("bad number of section locators");
  }
  checkR13Locators();
  parseHeaderSection(m_file + m_loc[0].seeker, m_loc[0].size);
  // false: the file is read as intact, so a missing class marker stops the open.
  parseClassesKeepingWhatReads(m_file + m_loc[1].seeker, m_loc[1].size, false);
  parseObjectMap(m_file + m_loc[2].seeker, m_loc[2].size);
  // Locator 4 is optional and read only when it lies wholly inside the file.
  if (m_loc[4].present && inRange(m_loc[4].seeker, m_loc[4].size, m_size))
    parseTemplate(m_file + m_loc[4].seeker, m_loc[4].size);
  // The second header follows the object map's end (after any free-space and template data).
  std::uint64_t mapEnd = std::uint64_t(m_loc[2].seeker) + m_loc[2].size;
  // Searched from the object map's end onward; the first match is taken as the second header.
  const std::uint8_t* hit = std::search(m_file + mapEnd, m_file + m_size, kSentinelSecondBegin, kSentinelSecondBegin + 16);
  if (hit != m_file + m_size) {
    try {
      parseSecondHeader(static_cast<std::uint64_t>(hit - m_file));
    } catch (const OdError&) {
      // A second header that fails to read only warns; the drawing still opens from the first.
      warn("second header unreadable");
    }
  }
  if (m_previewAddr && inRange(m_previewAddr, 16, m_size)) {
    m_preview.assign(m_file + m_previewAddr, m_file + m_size);
    m_previewBase = m_previewAddr;
  }
}

// Gives an empty vector for a number outside 0..5, an absent locator, or one that runs past the
// file.
std::vector<std::uint8_t> DwgFile::locatorData(int no) const {
  if (no < 0 || no >= 6 || !m_loc[no].present || !inRange(m_loc[no].seeker, m_loc[no].size, m_size)) return {};
  return std::vector<std::uint8_t>(m_file + m_loc[no].seeker, m_file + m_loc[no].seeker + m_loc[no].size);
}

// at is the offset of the marker; a 32-bit body size follows it, and the body must lie in the file
// and be at least 0x40 bytes.
void DwgFile::parseSecondHeader(std::uint64_t at) {
  if (!inRange(at + 16, 4, m_size)) return;
  const std::uint8_t* p = m_file + at + 16;
  std::uint32_t size = rdU32(p);
  if (!inRange(at + 20, size, m_size) || size < 0x40) return;
  DwgSecondHeader h;
  // What was read is checked against the file header, also when the rest is damaged.
  auto check = [&] {
    if (h.partsRead >= 1 && h.address != at) warn("second header address");
    if (h.partsRead >= 2 && std::memcmp(h.signature, dwgSignature(m_ver), 6) != 0) warn("second header version");
    for (const DwgSecondHeader::Locator& l : h.locators) {
      // Only locators 0 to 2 are compared; a number of 6 or more maps to slot 0 but never passes
      // the l.number < 3 test.
      const Locator& known = m_loc[l.number < 6 ? l.number : 0];
      if (l.number < 3 && known.present && (l.at != known.seeker || l.size != known.size)) warn("second header locator differs");
    }
    if (!h.handles.empty()) m_secondHandles = h.handles;
  };
  try {
    readSecondHeader(p + 4, size, m_ver, m_loc[0].seeker, rdU32(m_file + 0x15), h);
  } catch (const OdError&) {
    check();
    // The rethrown error reaches openR13, which turns it into a warning.
    throw;
  }
  check();
  // Fewer than three parts read means the locator records were not reached, so the header is not
  // counted as present.
  if (h.partsRead < 3) {
    warn("second header records not found");
    return;
  }
  m_hasSecondHeader = true;
}

void DwgFile::parseTemplate(const std::uint8_t* p, std::size_t n) {
  // A description (length and code-page bytes), then the measurement.
  if (n < 4) return;
  // The 16-bit length counts bytes up to R2004 and UTF-16 characters from R2007 on, hence the
  // doubling.
  std::size_t len = rdU16(p);
  if (m_ver >= DwgVer::R2007) len *= 2;  // UTF-16 characters
  // len <= n - 4 keeps the 2-byte length, the text and the 2-byte measurement inside n. With n =
  // 10 and len = 6, the measurement is read from bytes 8 and 9.
  if (len > n - 4) return;
  int m = rdU16(p + 2 + len);
  // Any value other than 0 or 1 leaves m_measurement as it was.
  if (m == 0 || m == 1) m_measurement = m;
}

// The header variables and the classes share one frame: a sentinel, the data size,
// the data and a CRC. Returns the offset of the data; its size goes to size.
std::size_t DwgFile::sentinelFramed(const std::uint8_t* p, std::size_t n, const std::uint8_t* sentinel,
                                    std::uint32_t& size, const char* notFound, const char* pastEnd,
                                    const char* crcWarning) {
  // 22 bytes is the smallest frame: 16 marker bytes, 4 size bytes and 2 CRC bytes with no data.
  if (n < 16 + 4 + 2 || std::memcmp(p, sentinel, 16) != 0) throw OdError(eBadDwgHeader, notFound);
  size = rdU32(p + 16);
  std::size_t pre = 20;
  // R2010+ (maintenance > 3) and R2018+ store a high 32-bit word of the size.
  if ((m_ver >= DwgVer::R2010 && m_maint > 3) || m_ver >= DwgVer::R2018) pre += 4;
  if (!inRange(pre, std::uint64_t(size) + 2, n)) throw OdError(eBadDwgHeader, pastEnd);
  // The CRC, seeded with 0xC0C1, covers the size words and the data but not the marker. For R2018
  // with size 0x100, pre is 24, 8 + 0x100 bytes are summed from p + 16, and the stored CRC is read
  // at p + 24 + 0x100.
  std::uint16_t crc = dwgCrc16(0xC0C1, p + 16, pre - 16 + size);
  // Kept in a member so the caller can see whether the frame it just got had a good CRC.
  m_frameCrcOk = crc == rdU16(p + pre + size);
  if (!m_frameCrcOk) warn(crcWarning);
  return pre;
}

void DwgFile::parseHeaderSection(const std::uint8_t* p, std::size_t n) {
  std::uint32_t size = 0;
  std::size_t pre = sentinelFramed(p, n, kSentinelHeaderBegin, size, "header variables not found",
                                   "header variables past their section", "header variables CRC");
  m_header.assign(p + pre, p + pre + size);
  // A bad CRC keeps the bytes but marks the header damaged.
  if (!m_frameCrcOk) m_headerDamaged = true;
}

// Objects of classes that were lost are kept opaque; the rest of the drawing still reads.
void DwgFile::parseClassesKeepingWhatReads(const std::uint8_t* p, std::size_t n, bool pageDamaged) {
  // Classes read before a failure stay in m_classes, because parseClasses appends as it goes.
  try {
    parseClasses(p, n);
  } catch (const OdError& e) {
    // No class section where the file is intact: not a drawing we know.
    if (e.code() == eBadDwgHeader && !pageDamaged) throw;
    warn("classes unreadable");
  }
}

void DwgFile::parseClasses(const std::uint8_t* p, std::size_t n) {
  std::uint32_t size = 0;
  std::size_t pre = sentinelFramed(p, n, kSentinelClassesBegin, size, "class section not found",
                                   "class data past its section", "classes CRC");
  // The raw class bytes are kept besides the parsed list.
  m_classData.assign(p + pre, p + pre + size);
  DwgBitReader r(p + pre, size, m_ver);
  r.setCodePage(m_codePage);
  // A copy of the data reader that locateStrings moves to the string stream; before R2007 both
  // streams read the same bits.
  DwgBitReader s = r;  // strings (R2007+)
  std::uint64_t endBit = std::uint64_t(size) * 8;
  if (m_ver >= DwgVer::R2007) {
    // The data size in bits leads the data; the string stream sits at its end.
    std::uint32_t bits = static_cast<std::uint32_t>(r.readRL());
    // The leading bit count may not claim more bits than the frame holds.
    if (bits > endBit) dwgFail("class bit size past the data");
    endBit = bits;
    // String stream: a flag at endBit-1, sizes before it.
    std::uint64_t begin = 0, end = 0;
    // When a string stream is found, the data stream stops where it begins; otherwise all bits up
    // to the count are data.
    if (locateStrings(s, endBit - 1, begin, end)) endBit = begin;
  }
  DwgStreams st;
  st.d = r;
  st.s = s;
  st.splitStrings = m_ver >= DwgVer::R2007;
  DwgInFiler f(st);
  layoutClassesHead(f, 0);
  // Eight or fewer bits before the end are padding, not another class.
  while (st.d.bitPos() + 8 < endBit) {
    DwgClass c;
    layout(f, c);
    // Numbers outside 500..0x7FFF end the parse with an error; the classes read so far are kept.
    if (c.number < 500 || c.number > 0x7FFF) dwgFail("bad class number");
    m_classes.push_back(std::move(c));
    if (m_classes.size() > 0x10000) dwgFail("too many classes");
  }
}

void DwgFile::parseObjectMap(const std::uint8_t* p, std::size_t n) {
  std::size_t pos = 0;
  // The object data must be in place first, since entries pointing past it are dropped;
  // readNamedSections reads AcDb:AcDbObjects before AcDb:Handles.
  std::uint64_t limit = objectDataSize();
  std::vector<MapSection> sections;
  // A map that stops before its closing empty section lost the rest of its entries.
  bool truncated = true;
  bool damaged = false;
  while (pos + 2 <= n) {
    // Each map section begins with a big-endian 16-bit size that includes these two bytes. A size
    // of exactly 2 is the empty section that closes the map.
    std::size_t secSize = (std::size_t(p[pos]) << 8) | p[pos + 1];
    if (secSize == 2) {
      truncated = false;
      break;
    }
    if (secSize < 2 || pos + secSize + 2 > n) break;
    // The size counts itself; a CRC (big-endian) follows the section.
    MapSection sec;
    sec.begin = m_objectMap.size();
    // The CRC covers the size bytes and the entries, and is stored big-endian right after them.
    std::uint16_t crc = dwgCrc16(0xC0C1, p + pos, secSize);
    if (crc != ((p[pos + secSize] << 8) | p[pos + secSize + 1])) {
      warn("object map CRC");
      sec.crcOk = false;
      damaged = true;
    }
    DwgBitReader r(p + pos + 2, secSize - 2, m_ver);
    // Each section counts from zero again.
    std::uint64_t handle = 0;
    std::int64_t loc = 0;
    try {
      while (r.bitsLeft() >= 8) {
        handle += r.readUMC();
        loc += r.readMC();
        // An entry outside the object data is dropped, but its deltas still count toward the
        // entries after it.
        if (loc < 0 || static_cast<std::uint64_t>(loc) >= limit) continue;
        m_objectMap.push_back({handle, static_cast<std::uint64_t>(loc)});
      }
    } catch (const OdError&) {
      // A decode error keeps the entries read so far and marks only this section as bad.
      sec.crcOk = false;
      damaged = true;
    }
    sec.end = m_objectMap.size();
    sections.push_back(sec);
    pos += secSize + 2;
  }
  // The map stays for the whole read: not the doubled capacity it grew to.
  m_objectMap.shrink_to_fit();
  if (m_mapSearched) {
    // A map found without its locator may lack its first sections: the handles before
    // the first one found, and past the last, are looked for in the object data.
    sections.insert(sections.begin(), MapSection{0, 0, false});
    damaged = truncated = true;
  }
  // Intact, properly closed maps are used as read; otherwise repairObjectMap fills the gaps, given
  // the per-section ranges and CRC results.
  if (damaged || truncated) repairObjectMap(sections, truncated);
}

// Reads an object's size prefix at an offset into the object data; returns false instead of
// throwing when the offset is past the data or the frame does not fit.
bool DwgFile::frameAt(std::uint64_t offset, std::size_t& start, std::uint32_t& size,
                      std::uint64_t& handleStreamBits) const {
  const std::size_t total = objectDataSize();
  if (offset >= total) return false;
  return frameIn(objectData() + offset, total - offset, start, size, handleStreamBits);
}

bool DwgFile::frameIn(const std::uint8_t* p, std::size_t left, std::size_t& start, std::uint32_t& size,
                      std::uint64_t& handleStreamBits) const {
  std::size_t at = 0;
  // Modular short: 15 bits a word, the top bit asks for another word.
  std::uint64_t v = 0;
  for (int shift = 0;; shift += 15) {
    // At most three words, for shifts 0, 15 and 30. Words 0x8005 then 0x0001 give 5 + (1 << 15) =
    // 32773.
    if (shift > 30 || at + 2 > left) return false;
    std::uint16_t w = rdU16(p + at);
    at += 2;
    v |= std::uint64_t(w & 0x7FFF) << shift;
    if (!(w & 0x8000)) break;
  }
  if (v > 0xFFFFFFFFu) return false;
  handleStreamBits = 0;
  // From R2010 the handle stream's size in bits follows, as unsigned 7-bit groups with a
  // continuation bit.
  if (m_ver >= DwgVer::R2010) {
    // Modular char: 7 bits a byte.
    for (int shift = 0;; shift += 7) {
      if (shift > 63 || at >= left) return false;
      std::uint8_t b = p[at++];
      handleStreamBits |= std::uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
  }
  // The object and its 2-byte CRC must fit in what is left after the prefix.
  if (v > left - at || left - at - v < 2) return false;
  if (handleStreamBits > v * 8) return false;
  // start is the prefix length, so the object's data begins at offset + start.
  start = at;
  size = static_cast<std::uint32_t>(v);
  return true;
}

void DwgFile::releaseObjectData() {
  if (m_streaming) finishObjectPages();
  // Swapping with an empty vector frees the memory, which clear alone would not.
  std::vector<std::uint8_t>().swap(m_objects);
  m_objectsReleased = true;
}

DwgObjectSpan DwgFile::objectAt(std::uint64_t offset) const {
  // After a release, or while object pages are streamed, m_objects does not hold the data, so the
  // call is refused.
  if (m_objectsReleased) dwgFail("object data already released");
  if (m_streaming) dwgFail("object data read a page at a time");
  std::size_t start = 0;
  std::uint32_t size = 0;
  DwgObjectSpan span;
  if (!frameAt(offset, start, size, span.handleStreamBits)) dwgFail("object size past the data");
  const std::uint8_t* base = objectData();
  span.data = base + offset + start;
  span.size = size;
  // The CRC covers the size prefix and the object data, seeded with 0xC0C1, and is stored right
  // after the object.
  std::uint16_t crc = dwgCrc16(0xC0C1, base + offset, start + size);
  span.crcOk = crc == rdU16(base + offset + start + size);
  // What a damaged page unpacked to is trusted only where an object's own CRC vouches for it.
  if (!span.crcOk && inDamagedPage(offset, offset + start + size + 2)) dwgFail("object in a damaged page");
  return span;
}

// ---------------------------------------------------------------- R2004+

void DwgFile::readR2004Maps() {
  DwgPagedFileHeader fh;
  bool crcOk = false;
  // The paged file header starts at 0x80; its page map address is relative to 0x100.
  if (!readPagedFileHeader(m_file + 0x80, fh, crcOk)) throw OdError(eBadDwgHeader, "file header id not found");
  if (!crcOk) warn("file header CRC");
  std::uint64_t pageMapAddr = fh.pageMapAt + 0x100;
  std::uint32_t sectionMapId = fh.sectionMapId;

  // A system page has a 0x14-byte header of five 32-bit words: type, unpacked size, packed size,
  // compression type and checksum.
  auto readSystemPage = [&](std::uint64_t addr, std::uint32_t type) {
    if (!inRange(addr, 0x14, m_size)) throw OdError(eBadDwgHeader, "system page outside the file");
    const std::uint8_t* h = m_file + addr;
    if (rdU32(h) != type) throw OdError(eBadDwgHeader, "system page of the wrong type");
    std::uint32_t dsize = rdU32(h + 4), csize = rdU32(h + 8), ctype = rdU32(h + 12), sum = rdU32(h + 16);
    if (!inRange(addr + 0x14, csize, m_size)) throw OdError(eBadDwgHeader, "system page data outside the file");
    if (dsize > kMaxSection) throw OdError(eBadDwgHeader, "system page too large");
    std::uint8_t hc[0x14];
    std::memcpy(hc, h, 0x14);
    // The checksum is computed with its own field zeroed, then chained over the page data.
    std::memset(hc + 16, 0, 4);
    std::uint32_t s = dwgPageChecksum(dwgPageChecksum(0, hc, 0x14), h + 0x14, csize);
    if (s != sum) warn("system page checksum");
    std::vector<std::uint8_t> out;
    // Compression type 2 is unpacked; any other type is copied, never more than the unpacked size.
    if (ctype == 2)
      decompressR18(h + 0x14, csize, out, dsize);
    else
      out.assign(h + 0x14, h + 0x14 + std::min(csize, dsize));
    return out;
  };

  m_pageMapLoc = {pageMapAddr, 0};
  // The page map's location is kept for sectionPages even when reading it fails below.
  if (inRange(pageMapAddr, 0x14, m_size)) m_pageMapLoc.size = 0x14 + std::uint64_t(rdU32(m_file + pageMapAddr + 8));
  std::vector<std::uint8_t> pm = readSystemPage(pageMapAddr, 0x41630E3B);
  m_pages.clear();
  std::uint64_t addr = 0x100;
  // Entries are 8 bytes: page number and size. Page addresses follow from the running sum, from
  // 0x100. Entries (1, 0x100) then (2, 0x7400) put page 1 at 0x100 and page 2 at 0x200.
  for (std::size_t i = 0; i + 8 <= pm.size();) {
    std::int32_t no = static_cast<std::int32_t>(rdU32(pm.data() + i));
    std::uint32_t sz = rdU32(pm.data() + i + 4);
    i += 8;
    // A negative number marks a gap with 16 more bytes; its size still advances the address.
    if (no < 0) {
      i += 16;
    } else {
      // Bounding the number by the map's size bounds the resize below.
      if (static_cast<std::uint32_t>(no) > pm.size()) dwgFail("page number out of range");
      if (m_pages.size() <= static_cast<std::size_t>(no)) m_pages.resize(no + 1);
      m_pages[no] = {no, addr, sz};
    }
    addr += sz;
  }
  // An id of 0 is taken as no page, such as a slot that resize added and no entry filled.
  if (sectionMapId >= m_pages.size() || m_pages[sectionMapId].id == 0) throw OdError(eBadDwgHeader, "section map page not found");
  m_sectionMapLoc = {m_pages[sectionMapId].address, m_pages[sectionMapId].size};
  std::vector<std::uint8_t> sm = readSystemPage(m_pages[sectionMapId].address, 0x4163003B);
  // A 20-byte head leads the section map; its first word is the section count.
  if (sm.size() < 20) throw OdError(eBadDwgHeader, "section map too short");
  std::uint32_t count = rdU32(sm.data());
  std::size_t pos = 20;
  m_sections.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    // Each descriptor is 0x60 bytes: a 64-bit size, the page count, the page size, the compression
    // and encryption words, and a name of up to 64 bytes.
    if (pos + 0x60 > sm.size()) dwgFail("section map ends early");
    const std::uint8_t* d = sm.data() + pos;
    SectionDesc sd;
    sd.size = rdU64(d);
    std::uint32_t pageCount = rdU32(d + 8);
    sd.maxSize = rdU32(d + 12);
    sd.compressed = static_cast<int>(rdU32(d + 20));
    sd.encrypted = static_cast<int>(rdU32(d + 28));
    const char* nm = reinterpret_cast<const char*>(d + 32);
    sd.name.assign(nm, strnlen(nm, 64));
    pos += 0x60;
    // Checked before the loop, so the page list can never be read past the map.
    if (pageCount > (sm.size() - pos) / 16) dwgFail("section page list past the section map");
    for (std::uint32_t k = 0; k < pageCount; ++k) {
      const std::uint8_t* q = sm.data() + pos;
      SectionPage sp;
      // Each page entry is 16 bytes: page id, packed size and the 64-bit start offset in the
      // section.
      sp.pageId = rdU32(q);
      sp.dataSize = rdU32(q + 4);
      sp.offset = rdU64(q + 8);
      sd.pages.push_back(sp);
      pos += 16;
    }
    m_sections.push_back(std::move(sd));
  }
}

void DwgFile::openR2004() {
  try {
    readR2004Maps();
    readNamedSections();
  } catch (const OdError& e) {
    // Encryption cannot be repaired, so it passes through untouched.
    if (e.code() == eDwgFileIsEncrypted) throw;
    // The maps (or what they led to) were lost: the data pages still say where they belong.
    resetSectionsRead();
    // When no maps can be rebuilt from the data pages, the first error is the one reported.
    if (!rebuildR2004Maps()) throw;
    // Outside the try block, so an error after rebuilding reaches the caller.
    readNamedSections();
  }
}

// From R2004 on the parts of the drawing sit in named sections.
void DwgFile::readNamedSections() {
  if (!findSection("AcDb:Header")) throw OdError(eBadDwgHeader, "header section missing");
  // Damaged pages are counted in m_pagesDamaged; a rise during one readSection shows that section
  // lost pages.
  int damagedBefore = m_pagesDamaged;
  std::vector<std::uint8_t> h = readSection("AcDb:Header");
  // With its page lost, a header that fails to parse is cleared with a warning instead of stopping
  // the open.
  if (m_pagesDamaged > damagedBefore) {
    // Header variables lost with their page leave the drawing's settings at their defaults.
    m_headerDamaged = true;
    try {
      parseHeaderSection(h.data(), h.size());
    } catch (const OdError&) {
      m_header.clear();
      warn("header variables unreadable");
    }
  } else {
    parseHeaderSection(h.data(), h.size());
  }
  damagedBefore = m_pagesDamaged;
  std::vector<std::uint8_t> c = readSection("AcDb:Classes");
  parseClassesKeepingWhatReads(c.data(), c.size(), m_pagesDamaged > damagedBefore);
  // Object data is either set up for reading page by page or read whole, with its damaged ranges
  // collected in m_damaged.
  if (!(m_streamObjects && setUpObjectPages())) {
    m_objects = readSection("AcDb:AcDbObjects", &m_damaged);
    if (m_objects.empty()) throw OdError(eBadDwgHeader, "object section missing");
  }
  // Read after the objects because parseObjectMap checks offsets against the object data.
  std::vector<std::uint8_t> om = readSection("AcDb:Handles");
  parseObjectMap(om.data(), om.size());
  if (m_streaming) countObjectStarts();
  readOptionalSections();
}

void DwgFile::readOptionalSections() {
  // The preview and the template are not needed to open the drawing.
  try {
    const SectionDesc* sd = findSection("AcDb:Preview");
    if (sd && m_keepPreviewPacked && m_ver == DwgVer::R2007) {
      // Unpacking it costs as much as a small drawing's objects; it waits until wanted.
      checkSection(*sd);
      // The packed pages go to a detached DwgFile that owns a copy of them.
      m_packedPreview = detachSection(*sd);
    } else {
      m_preview = readSection("AcDb:Preview");
    }
    // Also set when the preview is kept packed.
    m_previewBase = m_previewAddr;
  } catch (const OdError&) {
    m_preview.clear();
    warn("preview section unreadable");
  }
  try {
    // An absent template gives an empty vector, which parseTemplate ignores.
    std::vector<std::uint8_t> tpl = readSection("AcDb:Template");
    parseTemplate(tpl.data(), tpl.size());
  } catch (const OdError&) {
    warn("template section unreadable");
  }
}

// Returns the first section with exactly this name; the pointer is into m_sections and is
// invalidated when that vector changes.
const DwgFile::SectionDesc* DwgFile::findSection(const std::string& name) const {
  for (const SectionDesc& s : m_sections)
    if (s.name == name) return &s;
  return nullptr;
}

std::vector<std::string> DwgFile::sectionNames() const {
  std::vector<std::string> v;
  for (const SectionDesc& s : m_sections) v.push_back(s.name);
  return v;
}

std::vector<DwgFile::PageLoc> DwgFile::sectionPages(const std::string& name) const {
  std::vector<PageLoc> v;
  // Files up to R2000 know only "header", "classes" and "map", for locators 0 to 2.
  if (m_ver <= DwgVer::R2000) {
    int no = name == "header" ? 0 : name == "classes" ? 1 : name == "map" ? 2 : -1;
    if (no >= 0 && m_loc[no].present) v.push_back({m_loc[no].seeker, m_loc[no].size});
    return v;
  }
  if (name == "page map" && m_pageMapLoc.size) return {m_pageMapLoc};
  if (name == "section map" && m_sectionMapLoc.size) return {m_sectionMapLoc};
  if (const SectionDesc* sd = findSection(name))
    for (const SectionPage& sp : sd->pages)
      if (sp.pageId < m_pages.size()) v.push_back({m_pages[sp.pageId].address, m_pages[sp.pageId].size});
  return v;
}

std::vector<std::uint8_t> DwgFile::readSection(const std::string& name) { return readSection(name, nullptr); }

void DwgFile::checkSection(const SectionDesc& sd) const {
  // Only the value 1 counts as encrypted.
  if (sd.encrypted == 1) throw OdError(eDwgFileIsEncrypted, sd.name);
  if (sd.size > kMaxSection) dwgFail("section too large");
  if (sd.maxSize > 0x1000000) dwgFail("section page size too large");
  // A section can not unpack to more than its pages can hold.
  std::uint64_t capacity = 0;
  // Each page counts as holding the larger of the section's page size and its own unpacked size.
  // Three pages of 0x7400 give 0x15C00, so the section may claim up to 0x15C00 + 0x100000 bytes.
  for (const SectionPage& sp : sd.pages) capacity += std::max(sd.maxSize, sp.uncompSize);
  // Pages of zeros are left out of the file; allow a little for them, not more.
  if (sd.size > capacity + 0x100000) dwgFail("section size exceeds its pages");
}

std::shared_ptr<DwgFile> DwgFile::detachSection(const SectionDesc& sd) const {
  // Carries the version settings the page reader needs, so the copy unpacks pages the same way
  // this object does.
  auto d = std::make_shared<DwgFile>();
  d->m_ver = m_ver;
  d->m_maint = m_maint;
  d->m_codePage = m_codePage;
  d->m_previewAddr = m_previewAddr;
  SectionDesc copy = sd;
  // Page 0 is no page: pages the map does not hold, or that lie outside the file, lead
  // there and fail as they would here.
  d->m_pages.resize(1);
  std::size_t bytes = 0;
  // The first pass only sizes the buffer so the second pass's inserts do not reallocate it.
  for (const SectionPage& sp : sd.pages)
    if (sp.pageId < m_pages.size() && m_pages[sp.pageId].id != 0 && inRange(m_pages[sp.pageId].address, m_pages[sp.pageId].size, m_size))
      bytes += static_cast<std::size_t>(m_pages[sp.pageId].size);
  d->m_ownBytes.reserve(bytes);
  // Pages are renumbered from 1 and placed end to end. Source pages 7 and 9 of 0x400 and 0x200
  // bytes become page 1 at 0 and page 2 at 0x400.
  for (SectionPage& sp : copy.pages) {
    const std::uint64_t id = sp.pageId;
    sp.pageId = 0;
    if (id >= m_pages.size() || m_pages[id].id == 0 || !inRange(m_pages[id].address, m_pages[id].size, m_size)) continue;
    const Page& pg = m_pages[id];
    sp.pageId = d->m_pages.size();
    d->m_pages.push_back({static_cast<std::int64_t>(sp.pageId), d->m_ownBytes.size(), pg.size});
    d->m_ownBytes.insert(d->m_ownBytes.end(), m_file + pg.address, m_file + pg.address + pg.size);
  }
  d->m_sections.push_back(std::move(copy));
  // Set after all inserts, so the pointer stays valid for the copy's lifetime.
  d->m_file = d->m_ownBytes.data();
  d->m_size = d->m_ownBytes.size();
  return d;
}

std::vector<std::uint8_t> DwgFile::readSection(const std::string& name, Ranges* damaged) {
  const SectionDesc* sd = findSection(name);
  // A missing section gives an empty vector, not an error; callers decide whether that matters.
  if (!sd) return {};
  checkSection(*sd);
  // Zero-filled up front, so pages that fail leave zeros in their part.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(sd->size), 0);
  // A page that can not be found, unpacked or trusted spoils only its own part of the
  // section: what it unpacked to before failing stays, marked as damaged.
  const std::size_t n = sd->pages.size();
  std::vector<PageNotes> notes(n);
  std::vector<char> ok(n, 0);
  std::vector<std::uint8_t> scratch;  // one page unpacked at a time
  for (std::size_t i = 0; i < n; ++i) {
    try {
      // A page offset past the section is clamped to its end; readDataPage bounds the writes by
      // the section size.
      std::uint8_t* place = out.data() + std::min<std::uint64_t>(sd->pages[i].offset, out.size());
      ok[i] = readDataPage(*sd, sd->pages[i], place, out.size(), scratch, notes[i]);
    } catch (const OdError&) {
      ok[i] = 0;
    }
  }
  // What the pages noted, in their order.
  for (std::size_t i = 0; i < n; ++i) notePage(*sd, sd->pages[i], ok[i] != 0, notes[i], damaged);
  return out;
}

void DwgFile::notePage(const SectionDesc& sd, const SectionPage& sp, bool ok, const PageNotes& notes, Ranges* damaged) {
  m_rsBad += notes.rsBad;
  if (notes.badSum) warn("data page checksum");
  if (ok) return;
  // A failed page's range is its unpacked size for R2007, or else the section's page size, 0x7400
  // when that is zero.
  const std::uint64_t len = m_ver == DwgVer::R2007 ? sp.uncompSize : sd.maxSize ? sd.maxSize : 0x7400;
  ++m_pagesDamaged;
  // The range is clipped at the section's end. Offset 0x7400 with length 0x7400 in a section of
  // 0x9000 bytes gives [0x7400, 0x9000).
  if (damaged && sp.offset < sd.size) damaged->emplace_back(sp.offset, sp.offset + std::min<std::uint64_t>(len, sd.size - sp.offset));
}

bool DwgFile::dataPageAt(std::uint64_t addr, DataPageHeader& ph) const {
  if (!inRange(addr, 32, m_size)) return false;
  // The 32-byte header is XOR-masked with a constant combined with the low 32 bits of the page's
  // own address.
  const std::uint32_t mask = 0x4164536Bu ^ static_cast<std::uint32_t>(addr);
  for (int i = 0; i < 8; ++i) {
    std::uint32_t v = rdU32(m_file + addr + i * 4) ^ mask;
    std::memcpy(ph.raw + i * 4, &v, 4);
  }
  // After unmasking, the first word must be the data page type; otherwise nothing is there.
  if (rdU32(ph.raw) != 0x4163043B) return false;
  // Real files keep the start offset in 8 bytes and the two checksums behind it.
  ph.section = rdU32(ph.raw + 4);
  ph.csize = rdU32(ph.raw + 8);
  ph.start = rdU64(ph.raw + 16);
  // The packed data of csize bytes must lie in the file after the header.
  return inRange(addr + 32, ph.csize, m_size);
}

bool DwgFile::dataPageSumOk(std::uint64_t addr, const DataPageHeader& ph) const {
  // The data checksum, seeded with 0, covers the packed bytes; the header checksum is seeded with
  // it and covers the header with its own field zeroed.
  std::uint32_t dataSum = dwgPageChecksum(0, m_file + addr + 32, ph.csize);
  std::uint8_t hz[32];
  std::memcpy(hz, ph.raw, 32);
  std::memset(hz + 24, 0, 4);
  return dataSum == rdU32(ph.raw + 28) && dwgPageChecksum(dataSum, hz, 32) == rdU32(ph.raw + 24);
}

bool DwgFile::readDataPage(const SectionDesc& sd, const SectionPage& sp, std::uint8_t* place, std::uint64_t sectionSize,
                           std::vector<std::uint8_t>& scratch, PageNotes& notes) const {
  if (sp.pageId >= m_pages.size() || m_pages[sp.pageId].id == 0) dwgFail("section page not in the page map");
  const Page& pg = m_pages[sp.pageId];
  std::uint64_t addr = pg.address;
  std::vector<std::uint8_t>& tmp = scratch;
  tmp.clear();
  if (m_ver == DwgVer::R2007) {
    if (!inRange(addr, pg.size, m_size)) dwgFail("data page outside the file");
    // R2007 data is rounded up to 8 bytes and split into blocks of 251 data bytes. For dataSize
    // 4660: aligned 4664, 19 blocks, needing 19 * 255 = 4845 bytes interleaved or 4664 + 76 = 4740
    // otherwise.
    std::uint64_t aligned = (sp.dataSize + 7) & ~std::uint64_t(7);
    std::uint64_t blocks = (aligned + 250) / 251;
    // Interleaved pages hold whole code words; the others the data, then each word's parity.
    const bool interleaved = sd.encoding == 4;
    if ((interleaved ? blocks * 255 : aligned + blocks * 4) > pg.size) dwgFail("data page larger than its space");
    // The unpacked page must fit inside the section from its offset.
    if (sp.offset > sectionSize || sp.uncompSize > sectionSize - sp.offset) dwgFail("data page past its section");
    int bad = rsDecode(m_file + addr, blocks, 251, interleaved, tmp, static_cast<std::size_t>(aligned));
    notes.rsBad += bad;
    if (sp.dataSize > tmp.size()) dwgFail("data page size past its blocks");
    if (sp.dataSize < sp.uncompSize)
      decompressR21(tmp.data(), sp.dataSize, place, sp.uncompSize);
    else
      copyBytes(place, tmp.data(), sp.uncompSize);
    // Returns true only when rsDecode reports zero, even though the data has already been written.
    return bad == 0;
  }
  DataPageHeader ph;
  if (!dataPageAt(addr, ph)) dwgFail("no data page header where the page map says");
  // The page header repeats what the section map says of the page: the compressed size
  // and the start offset within the section.
  const std::uint32_t csize = ph.csize;
  const std::uint64_t start = ph.start;
  // A page whose header disagrees with the section map is refused before anything is unpacked.
  if (csize != sp.dataSize || start != sp.offset) dwgFail("data page header differs from the section map");
  std::uint64_t maxPage = sd.maxSize ? sd.maxSize : 0x7400;
  // A page starting at or past the section's end has nothing to add and counts as read.
  if (start >= sectionSize) return true;  // pages unpack to their full size; the section's size cuts the last one
  const bool sumOk = dataPageSumOk(addr, ph);
  notes.badSum = !sumOk;
  std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(maxPage, sectionSize - start));
  // The destructor also runs during unwinding, so bytes unpacked before a throw from decompressR18
  // still reach the section, capped at room. Without a destination, tmp is resized to room
  // instead.
  struct Place {  // what was unpacked goes to its place even when unpacking fails part way
    std::vector<std::uint8_t>& tmp;
    std::uint8_t* dst;
    std::size_t room;
    ~Place() {
      if (dst) copyBytes(dst, tmp.data(), std::min(tmp.size(), room));
      else tmp.resize(room);
    }
  } placed{tmp, place, room};
  if (sd.compressed == 2)
    decompressR18(m_file + addr + 32, csize, tmp, static_cast<std::size_t>(maxPage), false);
  else
    tmp.assign(m_file + addr + 32, m_file + addr + 32 + std::min<std::uint64_t>(csize, maxPage));
  // A bad checksum makes the page count as damaged, though its bytes stay in place.
  return sumOk;
}

// ---------------------------------------------------------------- R2007

std::vector<std::uint8_t> DwgFile::readR2007SysPage(std::uint64_t address, std::uint64_t compSize,
                                                    std::uint64_t uncompSize, std::uint64_t factor) {
  if (compSize > kMaxSection || uncompSize > kMaxSection || factor == 0 || factor > 0x1000)
    throw OdError(eBadDwgHeader, "system page sizes out of range");
  // The packed size is rounded up to 8 and multiplied by the factor, then split into blocks of
  // 239. compSize 256 with factor 3 gives 768 bytes and 4 blocks, 1020 bytes on disk.
  std::uint64_t aligned = ((compSize + 7) & ~std::uint64_t(7)) * factor;
  std::uint64_t blocks = (aligned + 238) / 239;
  if (!inRange(address, blocks * 255, m_size)) throw OdError(eBadDwgHeader, "system page outside the file");
  std::vector<std::uint8_t> dec;
  m_rsBad += rsDecode(m_file + address, blocks, 239, true, dec);
  if (compSize > dec.size()) throw OdError(eBadDwgHeader, "system page data past its blocks");
  std::vector<std::uint8_t> out(static_cast<std::size_t>(uncompSize), 0);
  // Copied when the packed size is not smaller than the unpacked size.
  if (compSize < uncompSize)
    decompressR21(dec.data(), compSize, out.data(), out.size());
  else
    copyBytes(out.data(), dec.data(), out.size());
  return out;
}

// The 64-bit checks of the file header: its own CRC, the CRC of its packed form, the
// checking sequence before it, and the normal CRC of the check data at the page's end.
bool DwgFile::r21HeaderChecksHold(const std::vector<std::uint8_t>& block, std::vector<std::uint8_t> fh) const {
  // fh is a copy, so zeroing the stored CRC field leaves the caller's header intact.
  const std::uint64_t stored = rdU64(fh.data() + 0x108);
  setU64(fh.data() + 0x108, 0);
  if (dwgCrc64(dwgCrcSeed2(0, 0x110), fh.data(), fh.size()) != stored) return false;
  std::int32_t len = static_cast<std::int32_t>(rdU32(block.data() + 0x18));
  // A negative length means the header is stored unpacked; its 0x110 bytes are checked instead.
  std::size_t n = len < 0 ? 0x110 : static_cast<std::size_t>(len);
  if (n > block.size() - 0x20 || dwgCrc64(dwgCrcSeed2(0, static_cast<std::uint32_t>(n)), block.data() + 0x20, n) != rdU64(block.data() + 0x10))
    return false;
  std::uint8_t seq[16];
  const std::uint64_t key = rdU64(block.data() + 8);
  setU64(seq, key);
  setU64(seq + 8, dwgCrcRotate(key, key));
  // The checks stop at the first that fails, and the result is only used for a warning.
  if (dwgCrc64(dwgCrcSeed1(0, 16), seq, 16) != rdU64(block.data())) return false;
  const std::uint8_t* check = m_file + 0x80 + 0x3D8;
  return dwgCheckDataNormalCrc(rdU64(check + 16), rdU64(check + 24)) == rdU64(check);
}

void DwgFile::readR2007Maps() {
  if (m_size < 0x480) throw OdError(eBadDwgHeader, "file too short");
  std::vector<std::uint8_t> dec;
  // Three interleaved 255-byte blocks from 0x80 hold the file header; 0x480 is where pages begin.
  m_rsBad += rsDecode(m_file + 0x80, 3, 239, true, dec);
  std::int32_t comprLen = static_cast<std::int32_t>(rdU32(dec.data() + 0x18));
  std::vector<std::uint8_t> fh(0x110, 0);
  // A negative length means the header is stored unpacked with that many bytes; only the first
  // 0x110 are kept.
  if (comprLen < 0) {
    std::size_t n = static_cast<std::size_t>(-static_cast<std::int64_t>(comprLen));
    if (n > dec.size() - 0x20) throw OdError(eBadDwgHeader, "file header too long");
    std::memcpy(fh.data(), dec.data() + 0x20, std::min<std::size_t>(n, fh.size()));
  } else {
    if (static_cast<std::size_t>(comprLen) > dec.size() - 0x20) throw OdError(eBadDwgHeader, "file header too long");
    decompressR21(dec.data() + 0x20, comprLen, fh.data(), fh.size());
  }
  if (!r21HeaderChecksHold(dec, fh)) warn("file header CRC");
  auto F = [&](int off) { return rdU64(fh.data() + off); };
  std::uint64_t pagesMapCorr = F(0x18), pagesMapOffset = F(0x38), pagesMapComp = F(0x50), pagesMapUncomp = F(0x58);
  std::uint64_t pagesMaxId = F(0x68);
  std::uint64_t secMapComp = F(0xB0), secMapId = F(0xC0), secMapUncomp = F(0xC8), secMapCorr = F(0xD8);
  // More pages than file bytes cannot be real, so the count bounds the page ids below.
  if (pagesMaxId > m_size) throw OdError(eBadDwgHeader, "page count out of range");
  std::vector<std::uint8_t> pm = readR2007SysPage(0x480 + pagesMapOffset, pagesMapComp, pagesMapUncomp, pagesMapCorr);
  m_pages.clear();
  std::uint64_t offset = 0x480;
  // Entries are 16 bytes: size, then a signed id. Pages lie end to end from 0x480; a negative id
  // keeps its sign but fills the slot of its magnitude.
  for (std::size_t i = 0; i + 16 <= pm.size(); i += 16) {
    std::uint64_t size = rdU64(pm.data() + i);
    std::int64_t id = static_cast<std::int64_t>(rdU64(pm.data() + i + 8));
    std::uint64_t ind = id < 0 ? static_cast<std::uint64_t>(-id) : static_cast<std::uint64_t>(id);
    if (ind > pagesMaxId + 1 || ind > pm.size()) dwgFail("page id out of range");
    if (m_pages.size() <= ind) m_pages.resize(ind + 1);
    m_pages[ind] = {id, offset, size};
    if (size > m_size) dwgFail("page size out of range");
    offset += size;
  }
  if (secMapId >= m_pages.size() || m_pages[secMapId].id == 0) throw OdError(eBadDwgHeader, "section map page not found");
  std::vector<std::uint8_t> sm = readR2007SysPage(m_pages[secMapId].address, secMapComp, secMapUncomp, secMapCorr);
  m_sections.clear();
  std::size_t pos = 0;
  // Descriptors are 64 bytes, followed by a UTF-16 name and then the page entries.
  while (pos + 64 <= sm.size()) {
    const std::uint8_t* d = sm.data() + pos;
    SectionDesc sd;
    sd.size = rdU64(d);
    sd.maxSize = rdU64(d + 8);
    sd.encrypted = static_cast<int>(rdU64(d + 16));
    std::uint64_t nameLen = rdU64(d + 32);
    sd.encoding = static_cast<int>(rdU64(d + 48));
    std::uint64_t numPages = rdU64(d + 56);
    pos += 64;
    if (nameLen > 512 || nameLen > sm.size() - pos) dwgFail("section name past the section map");
    // The length counts bytes of UTF-16 text including its terminator.
    std::string name;
    for (std::uint64_t i = 0; i + 1 < nameLen; i += 2) {
      char16_t ch = static_cast<char16_t>(rdU16(sm.data() + pos + i));
      if (!ch) break;
      // Characters outside ASCII become '?', so names compare as plain strings.
      name.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
    }
    pos += nameLen;
    sd.name = name;
    // R2007 keeps no compression flag; every section is read as packed and readDataPage decides
    // per page by comparing sizes.
    sd.compressed = 2;
    if (numPages > (sm.size() - pos) / 56) dwgFail("section page list past the section map");
    for (std::uint64_t k = 0; k < numPages; ++k) {
      const std::uint8_t* q = sm.data() + pos;
      SectionPage sp;
      // Page entries are 56 bytes: offset, page size, id, unpacked size and packed size, read from
      // the first 40.
      sp.offset = rdU64(q);
      sp.pageSize = rdU64(q + 8);
      sp.pageId = rdU64(q + 16);
      sp.uncompSize = rdU64(q + 24);
      sp.dataSize = rdU64(q + 32);
      if (sp.uncompSize > (16u << 20) || sp.dataSize > (16u << 20)) dwgFail("data page too large");
      sd.pages.push_back(sp);
      pos += 56;
    }
    m_sections.push_back(std::move(sd));
  }
}

void DwgFile::openR2007() {
  // No recovery path here: a failure to read the maps ends the open.
  readR2007Maps();
  readNamedSections();
}

}  // namespace zdwg
