// The object section of R2004 and later files read a page at a time: a page is unpacked
// when an object in it is asked for and freed once every object the map starts in it has
// been, so that the unpacked section and the objects made of it need not be held at once.
#include <algorithm>
#include <cstring>
#include <utility>

#include "DwgFile.h"

namespace zdwg {

namespace {
// Sections of fewer pages are unpacked whole.
constexpr std::size_t kFewPages = 8;
}  // namespace

std::uint64_t DwgFile::pagePart(const SectionDesc& sd, const SectionPage& sp) const {
  if (m_ver == DwgVer::R2007) return sp.uncompSize;
  const std::uint64_t maxPage = sd.maxSize ? sd.maxSize : 0x7400;
  return sp.offset < sd.size ? std::min(maxPage, sd.size - sp.offset) : 0;
}

bool DwgFile::setUpObjectPages() {
  const SectionDesc* sd = findSection("AcDb:AcDbObjects");
  if (!sd || sd->size == 0) return false;
  checkSection(*sd);
  std::vector<ObjectPage> pages;
  for (std::size_t i = 0; i < sd->pages.size(); ++i) {
    const SectionPage& sp = sd->pages[i];
    // A 2007 page past the section fails whole; its part is known only by reading it.
    if (m_ver == DwgVer::R2007 && (sp.offset > sd->size || sp.uncompSize > sd->size - sp.offset)) return false;
    const std::uint64_t size = pagePart(*sd, sp);
    if (!size) continue;
    // Pages that share bytes overwrite each other in their order: read whole.
    if (!pages.empty() && sp.offset < pages.back().begin + pages.back().size) return false;
    ObjectPage p;
    p.begin = sp.offset;
    p.size = size;
    p.index = i;
    pages.push_back(std::move(p));
  }
  // A few pages cost little held at once, and unpacking one beside the objects read
  // would cost as much.
  if (pages.size() < kFewPages) return false;
  m_objectSection = *sd;
  m_objectPages = std::move(pages);
  m_pageNoted.assign(sd->pages.size(), 0);
  m_pagesDone.clear();
  m_streaming = true;
  return true;
}

void DwgFile::countObjectStarts() {
  for (const DwgObjectLoc& loc : m_objectMap)
    if (ObjectPage* p = objectPageAt(loc.offset)) ++p->starts;
}

DwgFile::ObjectPage* DwgFile::objectPageAt(std::uint64_t offset) {
  auto it = std::upper_bound(m_objectPages.begin(), m_objectPages.end(), offset,
                             [](std::uint64_t o, const ObjectPage& p) { return o < p.begin; });
  if (it == m_objectPages.begin()) return nullptr;
  --it;
  return offset - it->begin < it->size ? &*it : nullptr;
}

void DwgFile::unpackObjectPage(ObjectPage& page) {
  const SectionPage& sp = m_objectSection.pages[page.index];
  PageNotes notes;
  bool ok = false;
  try {
    if (m_ver == DwgVer::R2007) {
      page.bytes.assign(static_cast<std::size_t>(page.size), 0);
      std::vector<std::uint8_t> scratch;
      ok = readDataPage(m_objectSection, sp, page.bytes.data(), m_objectSection.size, scratch, notes);
    } else {
      // Unpacked straight into the page's own bytes.
      ok = readDataPage(m_objectSection, sp, nullptr, m_objectSection.size, page.bytes, notes);
    }
  } catch (const OdError&) {
    ok = false;
  }
  // Zeros where nothing could be unpacked, as in the whole section; the room a short last
  // page was unpacked in is given back.
  page.bytes.resize(static_cast<std::size_t>(page.size), 0);
  if (page.bytes.capacity() - page.bytes.size() > page.bytes.size() / 4) page.bytes.shrink_to_fit();
  // A page unpacked again (an object reaching back into it) is counted once.
  if (m_pageNoted[page.index]) return;
  m_pageNoted[page.index] = 1;
  notePage(m_objectSection, sp, ok, notes, &m_damaged);
}

const std::uint8_t* DwgFile::objectBytes(std::uint64_t at, std::size_t n) {
  ObjectPage* first = objectPageAt(at);
  if (first && n <= first->begin + first->size - at) {
    if (first->bytes.empty()) unpackObjectPage(*first);
    return first->bytes.data() + (at - first->begin);
  }
  // Across pages (or where no page is: zeros, as the whole section would hold there).
  m_joined.assign(n, 0);
  const std::uint64_t end = at + n;
  auto it = std::upper_bound(m_objectPages.begin(), m_objectPages.end(), at,
                             [](std::uint64_t o, const ObjectPage& p) { return o < p.begin; });
  if (it != m_objectPages.begin()) --it;
  for (; it != m_objectPages.end() && it->begin < end; ++it) {
    const std::uint64_t from = std::max(at, it->begin), to = std::min(end, it->begin + it->size);
    if (from >= to) continue;
    if (it->bytes.empty()) unpackObjectPage(*it);
    std::memcpy(m_joined.data() + (from - at), it->bytes.data() + (from - it->begin), static_cast<std::size_t>(to - from));
  }
  return m_joined.data();
}

DwgObjectSpan DwgFile::objectAt(std::uint64_t offset) {
  if (!m_streaming) return std::as_const(*this).objectAt(offset);
  // The pages whose objects were all asked for before this one go now (the last span
  // held on to them until here).
  for (std::size_t i : m_pagesDone)
    if (!m_objectPages[i].starts) std::vector<std::uint8_t>().swap(m_objectPages[i].bytes);
  m_pagesDone.clear();
  if (ObjectPage* p = objectPageAt(offset); p && p->starts && --p->starts == 0)
    m_pagesDone.push_back(static_cast<std::size_t>(p - m_objectPages.data()));
  const std::uint64_t total = m_objectSection.size;
  if (offset >= total) dwgFail("object size past the data");
  const std::size_t left = static_cast<std::size_t>(total - offset);
  std::size_t start = 0;
  std::uint32_t size = 0;
  DwgObjectSpan span;
  if (!frameIn(objectBytes(offset, std::min<std::size_t>(left, 16)), left, start, size, span.handleStreamBits))
    dwgFail("object size past the data");
  const std::size_t n = start + size + 2;
  const std::uint8_t* p = objectBytes(offset, n);
  span.data = p + start;
  span.size = size;
  span.crcOk = dwgCrc16(0xC0C1, p, start + size) == rdU16(p + start + size);
  // What a damaged page unpacked to is trusted only where an object's own CRC vouches for it.
  if (!span.crcOk && inDamagedPage(offset, offset + n)) dwgFail("object in a damaged page");
  return span;
}

void DwgFile::unpackWholeObjectSection() {
  if (!m_streaming) return;
  m_streaming = false;
  m_objectPages.clear();
  m_pageNoted.clear();
  m_pagesDone.clear();
  m_objects = readSection("AcDb:AcDbObjects", &m_damaged);
}

void DwgFile::finishObjectPages() {
  // Pages no object was read from are read now for what they note, as when the section
  // is read whole.
  std::vector<std::uint8_t> place, scratch;
  for (std::size_t i = 0; i < m_objectSection.pages.size(); ++i) {
    if (m_pageNoted[i]) continue;
    const SectionPage& sp = m_objectSection.pages[i];
    place.assign(static_cast<std::size_t>(std::max<std::uint64_t>(pagePart(m_objectSection, sp), 1)), 0);
    PageNotes notes;
    bool ok = false;
    try {
      ok = readDataPage(m_objectSection, sp, place.data(), m_objectSection.size, scratch, notes);
    } catch (const OdError&) {
      ok = false;
    }
    m_pageNoted[i] = 1;
    notePage(m_objectSection, sp, ok, notes, &m_damaged);
  }
  m_streaming = false;
  m_objectPages.clear();
  std::vector<std::uint8_t>().swap(m_joined);
}

}  // namespace zdwg
