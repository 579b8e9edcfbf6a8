// The paged container of 2004 and 2010 files (2013 and 2018 share it): data pages with
// masked headers, a section map and a page map as compressed system pages, and a
// masked file header at 0x80 that is repeated at the end.
#include <algorithm>
#include <cstring>

#include "DwgCompressWrite.h"
#include "DwgContainerHeaders.h"
#include "DwgContainerParts.h"
#include "DwgFile.h"

namespace zdwg {

namespace {

constexpr std::uint32_t kPageMapType = 0x41630E3B;
constexpr std::uint32_t kSectionMapType = 0x4163003B;
constexpr std::uint32_t kDataPageType = 0x4163043B;

void padTo32(Bytes& f) { f.resize((f.size() + 31) & ~std::size_t(31), 0); }

struct PageRef {
  std::uint32_t number = 0;
  std::uint32_t dataSize = 0;  // stored (compressed) size
  std::uint64_t start = 0;     // within the section
};

struct MapEntry {
  std::uint32_t number;
  std::uint32_t size;
};

// A system page: its header (type, sizes, compression 2, checksum) and compressed data.
Bytes systemPage(std::uint32_t type, const Bytes& data) {
  Bytes c;
  compressR18(data.data(), data.size(), c);
  Bytes p;
  putU32(p, type);
  putU32(p, static_cast<std::uint32_t>(data.size()));
  putU32(p, static_cast<std::uint32_t>(c.size()));
  putU32(p, 2);
  putU32(p, 0);
  std::uint32_t sum = dwgPageChecksum(dwgPageChecksum(0, p.data(), p.size()), c.data(), c.size());
  setU32(p.data() + 16, sum);
  putBytes(p, c.data(), c.size());
  return p;
}

// Pages hold their full size, the last one zero-filled, as real files have them. Each
// packed page is the checksum of its compressed data (4 bytes), then that data.
std::vector<std::vector<Bytes>> packPages18(const DwgContainerInput& in, const std::vector<PagedSection>& sections) {
  return packPages(
      in, sections,
      [](const std::uint8_t* page, std::size_t n, Bytes& out) {
        // Packed aside in room for the worst case, then kept in as much as it takes.
        thread_local Bytes room;
        if (room.size() < compressR18Bound(n)) room.resize(compressR18Bound(n));
        const std::size_t packed = compressR18Into(page, n, room.data());
        out.resize(4 + packed);
        setU32(out.data(), dwgPageChecksum(0, room.data(), packed));
        std::memcpy(out.data() + 4, room.data(), packed);
      },
      true);
}

// The file addresses the first bytes of the file name.
struct Addresses {
  std::uint32_t preview = 0, summary = 0, appInfo = 0;
};

// One data page at the end of f: its masked header, what it stores and zeros up to
// storedSize, padded to 32 bytes. Gives its size in the file.
std::uint32_t putDataPage(Bytes& f, int sectionId, std::uint64_t start, const std::uint8_t* stored, std::size_t storedBytes,
                          std::size_t storedSize, std::uint32_t dataSum) {
  const std::uint64_t addr = f.size();
  std::uint8_t h[32] = {};
  setU32(h, kDataPageType);
  setU32(h + 4, static_cast<std::uint32_t>(sectionId));
  setU32(h + 8, static_cast<std::uint32_t>(storedSize));
  std::uint32_t inFile = static_cast<std::uint32_t>(32 + ((storedSize + 31) & ~std::size_t(31)));
  setU32(h + 12, inFile);
  setU64(h + 16, start);
  setU32(h + 28, dataSum);
  setU32(h + 24, dwgPageChecksum(dataSum, h, 32));
  const std::uint32_t mask = 0x4164536Bu ^ static_cast<std::uint32_t>(addr);
  for (int i = 0; i < 8; ++i) setU32(h + i * 4, rdU32(h + i * 4) ^ mask);
  putBytes(f, h, 32);
  putBytes(f, stored, storedBytes);
  f.resize(f.size() + (storedSize - storedBytes), 0);
  padTo32(f);
  return inFile;
}

// Appends the data pages of every section to f, in order; each page goes to the page map
// and to its section's list.
void putDataPages(Bytes& f, const DwgContainerInput& in, std::vector<PagedSection>& sections,
                  std::vector<std::vector<Bytes>>& packedOf, std::vector<MapEntry>& pageMap,
                  std::vector<std::vector<PageRef>>& pagesOf, Addresses& addr) {
  std::size_t done = 0, total = 0;
  for (const PagedSection& s : sections) total += s.size();
  for (std::size_t si = 0; si < sections.size(); ++si) {
    PagedSection& s = sections[si];
    const std::uint64_t at = f.size();
    if (at > 0xFFFFFFFFu) badInput("file larger than 4 GB");
    if (s.name == "AcDb:Preview") {
      addr.preview = static_cast<std::uint32_t>(at + 32);
      s.data = previewSection(in.preview, addr.preview);
    }
    if (s.name == "AcDb:SummaryInfo") addr.summary = static_cast<std::uint32_t>(at + 32);
    if (s.name == "AcDb:AppInfo") addr.appInfo = static_cast<std::uint32_t>(at + 32);
    if (!s.compressed) s.pageSize = static_cast<std::uint32_t>((std::max<std::size_t>(s.size(), 1) + s.pageSize - 1) /
                                                               s.pageSize * s.pageSize);
    for (std::uint64_t start = 0; start < s.size(); start += s.pageSize) {
      std::size_t n = std::min<std::size_t>(s.pageSize, s.size() - start);
      // What the page stores: its bytes, then zeros up to storedSize (uncompressed pages
      // are whole).
      const std::uint8_t* stored;
      std::size_t storedBytes, storedSize;
      std::uint32_t dataSum;
      if (s.compressed) {
        const Bytes& packed = packedOf[si][start / s.pageSize];
        stored = packed.data() + 4;
        storedSize = storedBytes = packed.size() - 4;
        dataSum = rdU32(packed.data());
      } else {
        stored = s.data.data() + start;
        storedBytes = n;
        storedSize = s.pageSize;
        dataSum = dwgPageChecksum(0, stored, n);
        static const std::uint8_t kZeros[256] = {};
        for (std::size_t z = storedSize - n; z; z -= std::min<std::size_t>(z, sizeof kZeros))
          dataSum = dwgPageChecksum(dataSum, kZeros, std::min<std::size_t>(z, sizeof kZeros));
      }
      std::uint32_t number = static_cast<std::uint32_t>(pageMap.size() + 1);
      const std::uint32_t inFile = putDataPage(f, s.id, start, stored, storedBytes, storedSize, dataSum);
      pageMap.push_back({number, inFile});
      pagesOf[si].push_back({number, static_cast<std::uint32_t>(storedSize), start});
      if (s.compressed) Bytes().swap(packedOf[si][start / s.pageSize]);
      done += n;
      if (in.progress && total) in.progress(10 + static_cast<int>(80 * done / total));
    }
    s.dropData();
  }
}

// The section map: the unnamed empty section, then the sections by descending number.
Bytes sectionMap(const std::vector<PagedSection>& sections, const std::vector<std::vector<PageRef>>& pagesOf) {
  Bytes sm;
  const std::uint32_t count = static_cast<std::uint32_t>(sections.size() + 1);
  for (std::uint32_t v : {count, 2u, 0x7400u, 0u, count}) putU32(sm, v);
  auto describe = [&](const char* name, std::uint64_t size, std::uint32_t pageSize, int compressed, int id, int encrypted,
                      const std::vector<PageRef>& pages) {
    putU64(sm, size);
    putU32(sm, static_cast<std::uint32_t>(pages.size()));
    putU32(sm, pageSize);
    putU32(sm, 1);
    putU32(sm, static_cast<std::uint32_t>(compressed));
    putU32(sm, static_cast<std::uint32_t>(id));
    putU32(sm, static_cast<std::uint32_t>(encrypted));
    char nm[64] = {};
    std::strncpy(nm, name, 63);
    putBytes(sm, nm, 64);
    for (const PageRef& p : pages) {
      putU32(sm, p.number);
      putU32(sm, p.dataSize);
      putU64(sm, p.start);
    }
  };
  describe("", 0, 0x7400, 2, 0, 0, {});
  for (std::size_t i = sections.size(); i-- > 0;) {
    const PagedSection& s = sections[i];
    describe(s.name.c_str(), s.size(), s.pageSize, s.compressed ? 2 : 1, s.id, s.encrypted, pagesOf[i]);
  }
  return sm;
}

}  // namespace

std::vector<std::uint8_t> writeDwgR18Container(const DwgContainerInput& in, DwgContainerLayout* layout) {
  if (in.version != DwgVer::R2004 && in.version < DwgVer::R2010)
    throw OdError(eNotSupportedDwgVersion, dwgSignature(in.version));
  std::vector<std::uint64_t> offsets;
  std::vector<PagedSection> sections = pagedSections(in, offsets);
  if (in.progress) in.progress(10);

  Bytes f(0x100, 0);
  std::vector<MapEntry> pageMap;
  std::vector<std::vector<PageRef>> pagesOf(sections.size());
  std::vector<std::vector<Bytes>> packedOf = packPages18(in, sections);
  // The packed pages hold the compressed sections now; the file's room is taken after
  // their data is gone.
  std::size_t room = pagedFileEstimate(in, sections, packedOf);
  for (PagedSection& s : sections) s.dropPacked();
  f.reserve(room);
  Addresses addr;
  putDataPages(f, in, sections, packedOf, pageMap, pagesOf, addr);

  const std::uint32_t sectionMapId = static_cast<std::uint32_t>(pageMap.size() + 1);
  const std::uint64_t sectionMapAt = f.size();
  Bytes smPage = systemPage(kSectionMapType, sectionMap(sections, pagesOf));
  putBytes(f, smPage.data(), smPage.size());
  padTo32(f);
  pageMap.push_back({sectionMapId, static_cast<std::uint32_t>(f.size() - sectionMapAt)});

  // The page map lists itself too; its size is reserved before it is known, with room
  // for the copy of the file header that follows it.
  const std::uint32_t pageMapId = sectionMapId + 1;
  const std::uint64_t pageMapAt = f.size();
  const std::size_t mapBytes = (pageMap.size() + 1) * 8;
  const std::uint32_t reserved = static_cast<std::uint32_t>((0x14 + mapBytes + mapBytes / 64 + 64 + 0x14 + 0x6C + 31) & ~std::size_t(31));
  pageMap.push_back({pageMapId, reserved});
  Bytes pm;
  for (const MapEntry& e : pageMap) {
    putU32(pm, e.number);
    putU32(pm, e.size);
  }
  Bytes pmPage = systemPage(kPageMapType, pm);
  if (pmPage.size() + 0x14 + 0x6C > reserved) badInput("page map larger than its room");
  putBytes(f, pmPage.data(), pmPage.size());
  // A copy of the page header without sizes and checksum, then the file header again.
  std::uint8_t chunk[0x14] = {};
  setU32(chunk, kPageMapType);
  setU32(chunk + 12, 2);
  putBytes(f, chunk, 0x14);
  const std::uint64_t secondAt = f.size();
  const std::uint64_t fileEnd = pageMapAt + reserved;
  if (fileEnd > 0xFFFFFFFFu) badInput("file larger than 4 GB");

  DwgPagedFileHeader fh;
  fh.lastPageId = pageMapId;
  fh.lastPageEnd = fileEnd - 0x100;
  fh.secondHeaderAt = secondAt;
  fh.pageAmount = static_cast<std::uint32_t>(pageMap.size());
  fh.pageMapId = pageMapId;
  fh.pageMapAt = pageMapAt - 0x100;
  fh.sectionMapId = sectionMapId;
  fh.pageArraySize = pageMapId;
  std::uint8_t hd[DwgPagedFileHeader::kSize];
  writePagedFileHeader(fh, hd);
  putBytes(f, hd, sizeof hd);
  f.resize(fileEnd, 0);

  putPagedFileStart(f.data(), in, addr.preview, addr.summary, addr.appInfo);
  std::memcpy(f.data() + 0x80, hd, sizeof hd);
  std::memcpy(f.data() + 0xEC, dwgMagic() + 0xEC, 0x14);
  if (layout) layout->objectOffsets = std::move(offsets);
  return f;
}

}  // namespace zdwg
