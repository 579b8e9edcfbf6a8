// Recovery of damaged files whose maps to their sections were lost: R2004+ data pages are
// found by their masked headers and grouped by section number; R13-R15 sections by their
// sentinels and the object map by its framing.
#include <algorithm>
#include <cstring>
#include <map>

#include "DwgCompress.h"
#include "DwgFile.h"

namespace zdwg {

namespace {

constexpr std::uint64_t kMaxSectionSize = 512ull << 20;
constexpr std::uint32_t kMaxPageData = 0x1000000;
constexpr std::size_t kPageRoom = 0x7400;  // what a compressed page unpacks to at most
constexpr std::size_t kMaxMapSection = 2040;

bool inFile(std::uint64_t off, std::uint64_t len, std::uint64_t size) { return off <= size && len <= size - off; }

std::uint16_t rdBE16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// Whether bytes open with a piece of the object map: a section whose CRC holds, or the
// closing empty one.
bool opensObjectMap(const std::uint8_t* p, std::size_t n) {
  if (n < 4) return false;
  std::size_t s = rdBE16(p);
  if (s < 2 || s > kMaxMapSection || s + 2 > n) return false;
  return dwgCrc16(0xC0C1, p, s) == rdBE16(p + s);
}

// The section a first page belongs to, by what it opens with; empty when unknown.
std::string sectionOf(const std::vector<std::uint8_t>& b) {
  if (b.size() >= 16) {
    if (std::memcmp(b.data(), kSentinelHeaderBegin, 16) == 0) return "AcDb:Header";
    if (std::memcmp(b.data(), kSentinelClassesBegin, 16) == 0) return "AcDb:Classes";
    if (std::memcmp(b.data(), kSentinelPreviewBegin, 16) == 0) return "AcDb:Preview";
  }
  if (b.size() >= 8 && rdU32(b.data()) == 0x0DCA) return "AcDb:AcDbObjects";
  if (opensObjectMap(b.data(), b.size()) && rdBE16(b.data()) > 2) return "AcDb:Handles";
  return {};
}

}  // namespace

void DwgFile::resetSectionsRead() {
  m_header.clear();
  m_classes.clear();
  m_classData.clear();
  m_objectMap.clear();
  m_objects.clear();
  m_streaming = false;
  m_objectPages.clear();
  m_preview.clear();
  m_packedPreview.reset();
  m_pages.clear();
  m_sections.clear();
  m_damaged.clear();
  m_pagesDamaged = 0;
  m_recovered = 0;
  m_headerDamaged = false;
}

bool DwgFile::rebuildR2004Maps() {
  struct Found {
    std::uint64_t addr = 0;
    std::uint32_t csize = 0;
    bool sumOk = false;
  };
  // Section number, then start offset: the page found there. Pages are aligned to 32 bytes
  // by the format, but a page is looked for at every byte, as the mask names its address.
  std::map<std::uint32_t, std::map<std::uint64_t, Found>> sections;
  // Checksums over overlapping false pages must not make the scan quadratic.
  std::uint64_t budget = std::uint64_t(m_size) * 16 + (1u << 20);
  for (std::uint64_t a = 0x100; a + 32 <= m_size;) {
    DataPageHeader ph;
    if (!dataPageAt(a, ph) || ph.csize == 0 || ph.csize > kMaxPageData || ph.start > kMaxSectionSize) {
      ++a;
      continue;
    }
    Found f{a, ph.csize, false};
    if (budget >= ph.csize) {
      budget -= ph.csize;
      f.sumOk = dataPageSumOk(a, ph);
    }
    // Two pages for one place (an older copy left in a free gap): the one whose checksum
    // holds, else the later one.
    Found& slot = sections[ph.section][ph.start];
    if (!slot.sumOk || f.sumOk) slot = f;
    a = f.sumOk ? a + 32 + ph.csize : a + 1;
  }

  m_pages.assign(1, Page{});  // page numbers start at 1
  m_sections.clear();
  for (const auto& [number, pages] : sections) {
    auto first = pages.find(0);
    if (first == pages.end()) continue;
    const Found& f = first->second;
    const std::uint8_t* data = m_file + f.addr + 32;
    // Compressed, as sections nearly always are, or stored as they are.
    std::vector<std::uint8_t> b;
    try {
      decompressR18(data, f.csize, b, kPageRoom, false);
    } catch (const OdError&) {
    }
    int compressed = 2;
    std::string name = sectionOf(b);
    if (name.empty()) {
      b.assign(data, data + std::min<std::size_t>(f.csize, kPageRoom));
      name = sectionOf(b);
      compressed = 1;
    }
    if (name.empty()) continue;
    // One section of a name: the one with more pages (a lone older copy loses).
    auto same = std::find_if(m_sections.begin(), m_sections.end(), [&](const SectionDesc& s) { return s.name == name; });
    if (same != m_sections.end()) {
      if (same->pages.size() >= pages.size()) continue;
      m_sections.erase(same);
    }
    SectionDesc sd;
    sd.name = name;
    sd.compressed = compressed;
    for (const auto& [start, pg] : pages) sd.maxSize = std::max<std::uint64_t>(sd.maxSize, compressed == 2 ? kPageRoom : pg.csize);
    for (const auto& [start, pg] : pages) {
      SectionPage sp;
      sp.pageId = m_pages.size();
      sp.dataSize = pg.csize;
      sp.offset = start;
      m_pages.push_back({static_cast<std::int64_t>(sp.pageId), pg.addr, 32 + std::uint64_t(pg.csize)});
      sd.pages.push_back(sp);
      sd.size = std::max(sd.size, start + sd.maxSize);
    }
    if (sd.size > kMaxSectionSize) continue;
    m_sections.push_back(std::move(sd));
  }
  if (!findSection("AcDb:Header") || !findSection("AcDb:AcDbObjects")) return false;
  m_sectionsRebuilt = static_cast<int>(m_sections.size());
  warn("page and section maps rebuilt from the data pages");
  return true;
}

bool DwgFile::findR13ObjectMap(std::uint64_t from, std::uint64_t& at, std::uint64_t& size) const {
  if (from >= m_size) return false;
  // reach[i]: a chain of map sections starting at from + i ends in the closing empty section
  // (sizes only, from the end of the file backwards, so the whole search is linear).
  const std::size_t n = m_size - from;
  std::vector<std::uint8_t> reach(n + 1, 0);
  for (std::size_t i = n; i-- > 0;) {
    const std::uint64_t p = from + i;
    if (p + 4 > m_size) continue;
    const std::size_t s = rdBE16(m_file + p);
    if (s == 2)
      reach[i] = dwgCrc16(0xC0C1, m_file + p, 2) == rdBE16(m_file + p + 2);
    else if (s > 2 && s <= kMaxMapSection && i + s + 2 <= n)
      reach[i] = reach[i + s + 2];
  }
  // The first chain whose every section holds its CRC; the bytes summed are bounded.
  std::uint64_t budget = std::uint64_t(n) * 16 + (1u << 20);
  for (std::size_t i = 0; i < n; ++i) {
    if (!reach[i] || rdBE16(m_file + from + i) == 2) continue;
    std::size_t j = i;
    bool ok = true;
    while (ok) {
      const std::size_t s = rdBE16(m_file + from + j);
      if (s == 2) break;
      if (budget < s) return false;
      budget -= s;
      ok = dwgCrc16(0xC0C1, m_file + from + j, s) == rdBE16(m_file + from + j + s);
      j += s + 2;
    }
    if (!ok) continue;
    at = from + i;
    size = j + 4 - i;
    return true;
  }
  return false;
}

void DwgFile::checkR13Locators() {
  const auto holds = [&](const Locator& l, const std::uint8_t* sentinel) {
    return l.present && l.size >= 16 && inFile(l.seeker, l.size, m_size) &&
           std::memcmp(m_file + l.seeker, sentinel, 16) == 0;
  };
  // A framed section found by its sentinel: the sentinel, the size, the data, the CRC and
  // the closing sentinel.
  const auto find = [&](Locator& l, const std::uint8_t* sentinel, std::uint64_t from) {
    if (from > m_size) return false;
    const std::uint8_t* hit = std::search(m_file + from, m_file + m_size, sentinel, sentinel + 16);
    const std::uint64_t at = static_cast<std::uint64_t>(hit - m_file);
    if (!inFile(at, 20, m_size)) return false;
    l.seeker = static_cast<std::uint32_t>(at);
    l.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_size - at, 20 + std::uint64_t(rdU32(hit + 16)) + 2 + 16));
    l.present = true;
    ++m_sectionsRebuilt;
    return true;
  };
  const std::uint64_t first = 0x19;
  if (!holds(m_loc[0], kSentinelHeaderBegin) && !find(m_loc[0], kSentinelHeaderBegin, first))
    throw OdError(eBadDwgHeader, "header variables not found");
  const std::uint64_t headerEnd = std::uint64_t(m_loc[0].seeker) + m_loc[0].size;
  if (!holds(m_loc[1], kSentinelClassesBegin) && !find(m_loc[1], kSentinelClassesBegin, first)) {
    // Not a drawing we know: reading the classes says so.
    m_loc[1] = {static_cast<std::uint32_t>(headerEnd), 0, true};
    return;
  }
  const std::uint64_t classesEnd = std::uint64_t(m_loc[1].seeker) + m_loc[1].size;
  // The object map follows the objects; a locator that does not is looked for again. When
  // it is not found, every object is found by scanning.
  const Locator& m = m_loc[2];
  if (m.present && m.seeker >= classesEnd && inFile(m.seeker, m.size, m_size)) return;
  std::uint64_t at = 0, size = 0;
  ++m_sectionsRebuilt;
  m_mapSearched = true;
  if (findR13ObjectMap(classesEnd, at, size))
    m_loc[2] = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(size), true};
  else
    m_loc[2] = {static_cast<std::uint32_t>(m_size), 0, true};
  // Locators behind the map are not trusted either.
  for (int i = 3; i < 6; ++i)
    if (m_loc[i].present && !inFile(m_loc[i].seeker, m_loc[i].size, m_size)) m_loc[i] = Locator{};
  warn("section locators rebuilt");
}

}  // namespace zdwg
