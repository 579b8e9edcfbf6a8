// Recovery of damaged files: objects whose map entries were lost are found again by their
// own framing (size, type, handle and CRC), and damaged pages are kept apart.
#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "DwgFile.h"

namespace zdwg {

namespace {
// Fixed object types run from TEXT (1) to LAYOUT (0x52); proxies have numbers of their own.
constexpr unsigned kLastFixedType = 0x52;
}  // namespace

bool DwgFile::probeObject(std::uint64_t offset, std::uint64_t& handle, std::uint64_t& end,
                          std::uint64_t* crcBudget) const {
  std::size_t start = 0;
  std::uint32_t size = 0;
  std::uint64_t hsBits = 0;
  if (!frameAt(offset, start, size, hsBits) || size < 4) return false;
  const std::uint8_t* base = objectData();
  // Type and handle first: they rule out nearly every wrong offset before the CRC is summed.
  try {
    DwgBitReader r(base + offset + start, size, m_ver);
    unsigned type = r.readOT();
    bool known = (type >= 1 && type <= kLastFixedType) || type == 0x1F2 || type == 0x1F3 ||
                 (type >= 500 && type - 500 < m_classes.size());
    if (!known) return false;
    if (m_ver >= DwgVer::R2000 && m_ver < DwgVer::R2010) {
      std::uint64_t bits = static_cast<std::uint32_t>(r.readRL());
      if (bits > std::uint64_t(size) * 8) return false;
    }
    DwgHandleRef h = r.readH();
    if (h.code != 0 || h.value == 0) return false;
    handle = h.value;
  } catch (const OdError&) {
    return false;
  }
  if (crcBudget) {
    if (*crcBudget < start + size) return false;
    *crcBudget -= start + size;
  }
  if (dwgCrc16(0xC0C1, base + offset, start + size) != rdU16(base + offset + start + size)) return false;
  end = offset + start + size + 2;
  return true;
}

bool DwgFile::inDamagedPage(std::uint64_t begin, std::uint64_t end) const {
  for (const auto& [b, e] : m_damaged)
    if (begin < e && b < end) return true;
  return false;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> DwgFile::nonObjectRanges() const {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> v;
  if (!m_objects.empty()) return v;  // R2004+: the object section holds objects only
  for (const Locator& l : m_loc)
    if (l.present && l.size) v.emplace_back(l.seeker, std::uint64_t(l.seeker) + l.size);
  std::sort(v.begin(), v.end());
  return v;
}

void DwgFile::repairObjectMap(const std::vector<MapSection>& sections, bool truncated) {
  // Entries of sections whose CRC held are kept as they are; entries of damaged sections
  // only where an object with their handle sits at their offset. The handles between the
  // good sections around a damaged one (and past the end of a cut map) are where lost
  // entries may have been: objects found there by scanning take their place. Objects
  // outside those ranges that the map does not list are left alone: they are older
  // copies the file still carries.
  // Data made to look like objects everywhere must not make recovery quadratic: the bytes
  // summed for CRCs are bounded by a multiple of the data's size.
  // Scanning wants the whole object data.
  unpackWholeObjectSection();
  std::uint64_t budget = std::uint64_t(objectDataSize()) * 64 + (1u << 20);
  std::vector<DwgObjectLoc> kept;
  std::unordered_set<std::uint64_t> known;
  struct Gap {
    std::uint64_t lo, hi;  // handles strictly between
  };
  std::vector<Gap> gaps;
  std::uint64_t lastGood = 0, gapLo = 0;
  bool inGap = false;
  for (const MapSection& sec : sections) {
    if (sec.crcOk) {
      if (inGap && sec.begin < sec.end) {
        gaps.push_back({gapLo, m_objectMap[sec.begin].handle});
        inGap = false;
      }
      for (std::size_t i = sec.begin; i < sec.end; ++i) {
        kept.push_back(m_objectMap[i]);
        known.insert(m_objectMap[i].handle);
        lastGood = m_objectMap[i].handle;
      }
      continue;
    }
    if (!inGap) {
      gapLo = lastGood;
      inGap = true;
    }
    for (std::size_t i = sec.begin; i < sec.end; ++i) {
      std::uint64_t h = 0, end = 0;
      if (probeObject(m_objectMap[i].offset, h, end, &budget) && h == m_objectMap[i].handle && known.insert(h).second)
        kept.push_back(m_objectMap[i]);
    }
  }
  if (inGap || truncated) gaps.push_back({inGap ? gapLo : lastGood, std::numeric_limits<std::uint64_t>::max()});
  auto lost = [&](std::uint64_t h) {
    for (const Gap& g : gaps)
      if (h > g.lo && h < g.hi) return true;
    return false;
  };

  // Before R2004 the objects lie between the classes and the map; the other sections
  // are passed over.
  std::uint64_t begin = 0, end = objectDataSize();
  if (m_objects.empty()) {
    begin = std::uint64_t(m_loc[1].seeker) + m_loc[1].size;
    if (m_loc[2].seeker > begin) end = m_loc[2].seeker;
  }
  const auto skip = nonObjectRanges();
  std::unordered_map<std::uint64_t, std::uint64_t> found;
  for (std::uint64_t pos = begin; pos < end;) {
    bool skipped = false;
    for (const auto& [b, e] : skip)
      if (pos >= b && pos < e) {
        pos = e;
        skipped = true;
      }
    if (skipped) continue;
    std::uint64_t h = 0, next = 0;
    if (probeObject(pos, h, next, &budget)) {
      // A later copy of an object replaces an earlier one, as saving appends them.
      if (!known.count(h) && lost(h)) found[h] = pos;
      pos = next;
    } else {
      ++pos;
    }
  }
  for (const auto& [h, off] : found) kept.push_back({h, off});
  std::sort(kept.begin(), kept.end(), [](const DwgObjectLoc& a, const DwgObjectLoc& b) { return a.handle < b.handle; });
  m_recovered = static_cast<int>(found.size());
  m_objectMap = std::move(kept);
}

}  // namespace zdwg
