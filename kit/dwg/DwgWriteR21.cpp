// The container of 2007 files: pages without headers, each Reed-Solomon coded; the page
// map (twice) at 0x480, then the data pages, then the section map (twice); the file
// header, compressed and coded, at 0x80 and again at the end.
#include <algorithm>
#include <cstring>

#include "DwgCompressWrite.h"
#include "DwgReedSolomon.h"
#include "DwgContainerParts.h"
#include "DwgCrc64.h"
#include "DwgFile.h"

namespace zdwg {

namespace {

constexpr std::uint64_t kDataPageMax = 0xF800;
constexpr std::uint64_t kPagesStart = 0x480;

std::uint64_t align(std::uint64_t v, std::uint64_t a) { return (v + a - 1) / a * a; }

// The size of a system page: room for its data, padded to 8 bytes, at least twice.
std::uint64_t systemPageSize(std::uint64_t dataSize) {
  std::uint64_t size = (align(dataSize, 8) * 2 + 238) / 239 * 255;
  return size < 0x400 ? 0x400 : align(size, 0x20);
}

// The section names and the codes real files give them.
std::uint64_t sectionHash(const std::string& name) {
  static const struct { const char* name; std::uint32_t hash; } kHashes[] = {
      {"AcDb:Security", 0x4a0204ea},     {"AcDb:FileDepList", 0x6c4205ca},   {"AcDb:VBAProject", 0x586e0544},
      {"AcDb:AppInfo", 0x3fa0043e},      {"AcDb:Preview", 0x40aa0473},       {"AcDb:SummaryInfo", 0x717a060f},
      {"AcDb:RevHistory", 0x60a205b3},   {"AcDb:AcDbObjects", 0x674c05a9},   {"AcDb:ObjFreeSpace", 0x77e2061f},
      {"AcDb:Template", 0x4a1404ce},     {"AcDb:Handles", 0x3f6e0450},       {"AcDb:Classes", 0x3f54045f},
      {"AcDb:AuxHeader", 0x54f0050a},    {"AcDb:Header", 0x32b803d9},        {"AcDb:AppInfoHistory", 0x96de0737}};
  for (const auto& h : kHashes)
    if (name == h.name) return h.hash;
  return 0;
}

// The checksum of a data page's data, before compression: sums as the page checksum of
// 2004, over the bytes of each group of eight in the order 6 7 4 5 2 3 0 1.
std::uint64_t pageChecksum(const std::uint8_t* p, std::size_t n) {
  std::uint64_t seed = (std::uint64_t(n) * 0x343FD + 0x269EC3);
  std::uint32_t s1 = static_cast<std::uint32_t>(seed & 0xFFFF), s2 = static_cast<std::uint32_t>((seed >> 16) & 0xFFFF);
  static const std::uint8_t kTail[8][7] = {{}, {0}, {0, 1}, {0, 1, 2}, {2, 3, 0, 1}, {2, 3, 0, 1, 4},
                                           {2, 3, 0, 1, 4, 5}, {2, 3, 0, 1, 4, 5, 6}};
  // Sixteen bytes at a time: the byte taken first counts 16 times in s2, the last once.
  static const std::uint16_t kInOrder[16] = {10, 9, 12, 11, 14, 13, 16, 15, 2, 1, 4, 3, 6, 5, 8, 7};
  while (n) {
    std::size_t chunk = std::min<std::size_t>(0x15B0, n);
    n -= chunk;
    dwgSumBlocks16(s1, s2, p, chunk / 16, kInOrder);
    p += chunk / 16 * 16;
    chunk %= 16;
    for (; chunk >= 8; chunk -= 8, p += 8)
      for (int o : {6, 7, 4, 5, 2, 3, 0, 1}) {
        s1 += p[o];
        s2 += s1;
      }
    for (std::size_t i = 0; i < chunk; ++i) {
      s1 += p[kTail[chunk][i]];
      s2 += s1;
    }
    p += chunk;
    s1 %= 0xFFF1;
    s2 %= 0xFFF1;
  }
  return (std::uint64_t(s2) << 16) | (s1 & 0xFFFF);
}

struct SysPage {
  Bytes bytes;  // the page as stored, pageSize bytes
  std::uint64_t compSize = 0, factor = 0;
  std::uint64_t crcComp = 0, crcUncomp = 0;  // of the stored and of the unpacked data
};

// The CRC a page's data gets: mirrored, the file's seed (0) mixed with the length.
std::uint64_t pageCrc(const std::uint8_t* p, std::size_t n) {
  return dwgCrc64Mirrored(dwgCrcSeed1(0, static_cast<std::uint32_t>(n)), p, n);
}

// A system page: the data compressed where that helps, padded to 8 bytes, repeated as
// often as the page holds it and coded in interleaved words of 239 data bytes.
SysPage systemPage(const Bytes& data, std::uint64_t pageSize) {
  SysPage sp;
  Bytes c;
  compressR21(data.data(), data.size(), c);
  if (c.size() >= data.size()) c = data;
  sp.compSize = c.size();
  sp.crcComp = pageCrc(c.data(), c.size());
  sp.crcUncomp = pageCrc(data.data(), data.size());
  c.resize(align(c.size(), 8), 0);
  std::uint64_t room = pageSize / 255 * 239;
  sp.factor = c.empty() ? 1 : std::max<std::uint64_t>(1, room / c.size());
  Bytes rep;
  rep.reserve(c.size() * sp.factor);
  for (std::uint64_t i = 0; i < sp.factor; ++i) rep.insert(rep.end(), c.begin(), c.end());
  std::size_t blocks = std::max<std::size_t>(1, (rep.size() + 238) / 239);
  rsEncode(rep.data(), rep.size(), blocks, 239, true, sp.bytes);
  if (sp.bytes.size() > pageSize) badInput("system page larger than its room");
  sp.bytes.resize(pageSize, 0);
  return sp;
}

struct PageRec {
  std::uint64_t offset, pageSize, id, uncompSize, compSize, checksum, crc;
};

// Where the pages go and what they are numbered: the data pages first, then the two
// copies of the section map and of the page map (which comes first in the file).
struct Plan {
  std::uint64_t dataPages = 0;
  std::uint64_t sectionMapId = 0, sectionMap2Id = 0, pageMapId = 0, pageMap2Id = 0;
  std::uint64_t pageMapSize = 0;
};

Plan planPages(const DwgContainerInput& in, std::vector<PagedSection>& sections) {
  Plan p;
  for (PagedSection& s : sections) {
    if (s.name == "AcDb:Preview") s.data.resize(previewSectionSize(in.preview));  // its size, not its addresses
    if (!s.compressed) s.pageSize = static_cast<std::uint32_t>(align(std::max<std::size_t>(s.size(), 1), s.pageSize));
    else s.pageSize = kDataPageMax;
    p.dataPages += (s.size() + s.pageSize - 1) / s.pageSize;
  }
  p.sectionMapId = p.dataPages + 1;
  p.sectionMap2Id = p.dataPages + 2;
  p.pageMapId = p.dataPages + 3;
  p.pageMap2Id = p.dataPages + 4;
  p.pageMapSize = systemPageSize((p.dataPages + 4) * 16);
  return p;
}

// The pages of compressed sections are packed and coded in parallel: they do not depend
// on their address. Each result is the stored size, the checksum and the CRC (8 bytes
// each), then the words.
std::vector<std::vector<Bytes>> codePages(const DwgContainerInput& in, const std::vector<PagedSection>& sections) {
  return packPages(in, sections, [](const std::uint8_t* page, std::size_t n, Bytes& out) {
    thread_local Bytes c;
    c.clear();
    compressR21(page, n, c);
    if (c.size() >= n) c.assign(page, page + n);
    const std::size_t words = std::max<std::size_t>(1, (align(c.size(), 8) + 250) / 251);
    out.reserve(24 + words * 255);
    putU64(out, c.size());
    putU64(out, pageChecksum(page, n));
    putU64(out, pageCrc(c.data(), c.size()));
    c.resize(align(c.size(), 8), 0);
    rsEncode(c.data(), c.size(), words, 251, true, out);
  }, false);
}

// The file addresses the first bytes of the file name.
struct Addresses {
  std::uint64_t preview = 0, summary = 0, appInfo = 0;
};

// Appends the data pages of every section to f, in order; each page goes to the page map
// and to its section's list.
void putDataPages(Bytes& f, const DwgContainerInput& in, std::vector<PagedSection>& sections,
                  std::vector<std::vector<Bytes>>& codedOf, std::vector<std::pair<std::uint64_t, std::uint64_t>>& pageMap,
                  std::vector<std::vector<PageRec>>& pagesOf, Addresses& addr) {
  std::uint64_t nextId = 1;
  std::size_t done = 0, total = 0;
  for (const PagedSection& s : sections) total += s.size();
  for (std::size_t si = 0; si < sections.size(); ++si) {
    PagedSection& s = sections[si];
    if (s.name == "AcDb:Preview") {
      addr.preview = f.size();
      s.data = previewSection(in.preview, addr.preview);
    }
    if (s.name == "AcDb:SummaryInfo") addr.summary = f.size();
    if (s.name == "AcDb:AppInfo") addr.appInfo = f.size();
    for (std::uint64_t start = 0; start < s.size(); start += s.pageSize) {
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(s.pageSize, s.size() - start));
      std::uint64_t comp, checksum, crc;
      const std::uint64_t at = f.size();
      if (s.compressed) {
        const Bytes& c = codedOf[si][start / s.pageSize];
        comp = rdU64(c.data());
        checksum = rdU64(c.data() + 8);
        crc = rdU64(c.data() + 16);
        putBytes(f, c.data() + 24, c.size() - 24);
      } else {
        const std::uint8_t* data = s.data.data() + start;
        checksum = pageChecksum(data, n);
        comp = n;
        crc = pageCrc(data, n);
        // Stored as it is, straight into the file: the data padded to 8 bytes, then the
        // parity of each word.
        const std::size_t padded = static_cast<std::size_t>(align(n, 8)), words = std::max<std::size_t>(1, (padded + 250) / 251);
        putBytes(f, data, n);
        f.resize(at + padded + words * 4, 0);
        rsParity(f.data() + at, padded, words, 251, f.data() + at + padded);
      }
      const std::uint64_t blocks = std::max<std::uint64_t>(1, (align(comp, 8) + 250) / 251);
      const std::uint64_t pageSize = align(blocks * 255, 0x20);
      f.resize(at + pageSize, 0);
      if (s.compressed) Bytes().swap(codedOf[si][start / s.pageSize]);
      pageMap.push_back({pageSize, nextId});
      pagesOf[si].push_back({start, pageSize, nextId, n, comp, checksum, crc});
      ++nextId;
      done += n;
      if (in.progress && total) in.progress(10 + static_cast<int>(80 * done / total));
    }
    s.dropData();
  }
}

// The section map: every section with its pages, last first, then an empty one.
Bytes sectionMap(const std::vector<PagedSection>& sections, const std::vector<std::vector<PageRec>>& pagesOf) {
  Bytes sm;
  auto describe = [&](const std::string& name, std::uint64_t size, std::uint64_t maxSize, std::uint64_t encrypted,
                      std::uint64_t encoding, const std::vector<PageRec>& pages) {
    putU64(sm, size);
    putU64(sm, maxSize);
    putU64(sm, encrypted);
    putU64(sm, sectionHash(name));
    putU64(sm, name.empty() ? 0 : (name.size() + 1) * 2);
    putU64(sm, 0);
    putU64(sm, encoding);
    putU64(sm, pages.size());
    if (!name.empty()) {
      for (char c : name) putU16(sm, static_cast<std::uint8_t>(c));
      putU16(sm, 0);
    }
    for (const PageRec& p : pages) {
      for (std::uint64_t v : {p.offset, p.pageSize, p.id, p.uncompSize, p.compSize, p.checksum, p.crc}) putU64(sm, v);
    }
  };
  for (std::size_t i = sections.size(); i-- > 0;) {
    const PagedSection& s = sections[i];
    describe(s.name, s.size(), s.pageSize, static_cast<std::uint64_t>(s.encrypted), s.compressed ? 4 : 1, pagesOf[i]);
  }
  describe("", 0, kDataPageMax, 0, 4, {});
  return sm;
}

// The file header page (0x400 bytes): the header's fields, compressed where that helps,
// behind the checks that guard it, coded in three interleaved words, and the check data
// at its end. The CRC seed is 0; the seeds stored are it encoded among pseudo-random
// bits, the words following from the file's size and first page, so that a copy is
// reproducible.
Bytes fileHeaderPage(const Bytes& f, const Plan& plan, std::uint64_t fileSize, std::uint64_t header2At,
                     std::size_t pageCount, std::size_t sectionCount, const SysPage& pmPage, std::size_t pmSize,
                     const SysPage& smPage, std::size_t smSize) {
  std::uint8_t fh[0x110] = {};
  auto F = [&](int at, std::uint64_t v) { setU64(fh + at, v); };
  F(0x00, 0x70);
  F(0x08, fileSize);
  F(0x18, pmPage.factor);
  F(0x28, plan.pageMapSize);
  F(0x30, plan.pageMap2Id);
  F(0x38, 0);
  F(0x40, plan.pageMapId);
  F(0x48, header2At - kPagesStart);
  F(0x50, pmPage.compSize);
  F(0x58, pmSize);
  F(0x60, pageCount);
  F(0x68, plan.pageMap2Id);
  F(0x70, 0x20);
  F(0x78, 0x40);
  F(0x88, kDataPageMax);
  F(0x90, 4);
  F(0x98, 1);
  F(0xA0, sectionCount + 1);
  F(0xB0, smPage.compSize);
  F(0xB8, plan.sectionMap2Id);
  F(0xC0, plan.sectionMapId);
  F(0xC8, smSize);
  F(0xD8, smPage.factor);
  F(0xE8, 0x60100);
  F(0x10, pmPage.crcComp);
  F(0x80, pmPage.crcUncomp);
  F(0xA8, smPage.crcUncomp);
  F(0xD0, smPage.crcComp);
  const std::uint64_t randomSeed = dwgCrc64(0, f.data() + kPagesStart, 64) ^ fileSize;
  DwgCrcRandom random(randomSeed);
  F(0x100, randomSeed);
  F(0xF0, 0);
  F(0xE0, random.encode(0));
  F(0x20, random.encode(0));
  const std::uint64_t r1 = random.next(), r2 = random.next();
  const DwgCheckData check = dwgCheckData(r1, r2, random.encode(0));
  F(0xF8, random.encode(0));
  F(0x108, dwgCrc64(dwgCrcSeed2(0, sizeof fh), fh, sizeof fh));
  Bytes packedHeader;
  compressR21(fh, sizeof fh, packedHeader);
  const bool packed = packedHeader.size() < sizeof fh;
  if (!packed) packedHeader.assign(fh, fh + sizeof fh);
  // Before the data: the CRC of a checking sequence and its key, the data's CRC, its size.
  Bytes block(0x20, 0);
  const std::uint64_t key = random.next();
  std::uint8_t seq[16];
  setU64(seq, key);
  setU64(seq + 8, dwgCrcRotate(key, key));
  setU64(block.data(), dwgCrc64(dwgCrcSeed1(0, 16), seq, 16));
  setU64(block.data() + 0x08, key);
  setU64(block.data() + 0x10,
         dwgCrc64(dwgCrcSeed2(0, static_cast<std::uint32_t>(packedHeader.size())), packedHeader.data(), packedHeader.size()));
  setU32(block.data() + 0x18, packed ? static_cast<std::uint32_t>(packedHeader.size())
                                     : static_cast<std::uint32_t>(-static_cast<std::int32_t>(sizeof fh)));
  putBytes(block, packedHeader.data(), packedHeader.size());
  block.resize(align(block.size(), 8), 0);
  Bytes rep;
  while (rep.size() + block.size() <= 3 * 239) rep.insert(rep.end(), block.begin(), block.end());
  rep.resize(3 * 239, 0);
  Bytes headerPage;
  rsEncode(rep.data(), rep.size(), 3, 239, true, headerPage);
  headerPage.resize(0x400, 0);
  std::uint8_t* tail = headerPage.data() + 0x3D8;
  for (std::uint64_t v : {check.normalCrc, check.mirroredCrc, check.random1, check.random2, check.encodedSeed}) {
    setU64(tail, v);
    tail += 8;
  }
  return headerPage;
}

}  // namespace

std::vector<std::uint8_t> writeDwgR21Container(const DwgContainerInput& in, DwgContainerLayout* layout) {
  if (in.version != DwgVer::R2007) throw OdError(eNotSupportedDwgVersion, dwgSignature(in.version));
  std::vector<std::uint64_t> offsets;
  std::vector<PagedSection> sections = pagedSections(in, offsets);
  if (in.progress) in.progress(10);

  // Page numbers are known before the pages are written: the page map goes first.
  const Plan plan = planPages(in, sections);
  Bytes f(kPagesStart + 2 * plan.pageMapSize, 0);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pageMap = {{plan.pageMapSize, plan.pageMapId},
                                                                  {plan.pageMapSize, plan.pageMap2Id}};
  std::vector<std::vector<PageRec>> pagesOf(sections.size());
  std::vector<std::vector<Bytes>> codedOf = codePages(in, sections);
  // The packed pages hold the compressed sections now; the file's room is taken after
  // their data is gone.
  std::size_t room = f.size() + pagedFileEstimate(in, sections, codedOf);
  for (PagedSection& s : sections) s.dropPacked();
  f.reserve(room);
  Addresses addr;
  putDataPages(f, in, sections, codedOf, pageMap, pagesOf, addr);

  const Bytes sm = sectionMap(sections, pagesOf);
  const std::uint64_t smPageSize = systemPageSize(sm.size());
  SysPage smPage = systemPage(sm, smPageSize);
  for (std::uint64_t id : {plan.sectionMapId, plan.sectionMap2Id}) {
    putBytes(f, smPage.bytes.data(), smPage.bytes.size());
    pageMap.push_back({smPageSize, id});
  }

  Bytes pm;
  for (const auto& [size, id] : pageMap) {
    putU64(pm, size);
    putU64(pm, id);
  }
  SysPage pmPage = systemPage(pm, plan.pageMapSize);
  std::memcpy(f.data() + kPagesStart, pmPage.bytes.data(), plan.pageMapSize);
  std::memcpy(f.data() + kPagesStart + plan.pageMapSize, pmPage.bytes.data(), plan.pageMapSize);
  const std::uint64_t header2At = f.size();
  const std::uint64_t fileSize = header2At + 0x400;
  if (fileSize > 0xFFFFFFFFu) badInput("file larger than 4 GB");

  const Bytes headerPage = fileHeaderPage(f, plan, fileSize, header2At, pageMap.size(), sections.size(), pmPage, pm.size(),
                                          smPage, sm.size());
  std::memcpy(f.data() + 0x80, headerPage.data(), 0x400);
  putBytes(f, headerPage.data(), headerPage.size());

  putPagedFileStart(f.data(), in, static_cast<std::uint32_t>(addr.preview), static_cast<std::uint32_t>(addr.summary),
                    static_cast<std::uint32_t>(addr.appInfo));
  if (layout) layout->objectOffsets = std::move(offsets);
  return f;
}

}  // namespace zdwg
