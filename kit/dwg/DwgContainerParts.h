#pragma once
// Pieces that the container writers of every version share: little-endian output, the
// modular codes, framed sections, the object stream and its map, the preview section.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DwgContainerWriter.h"
#include "DwgParallel.h"

namespace zdwg {

using Bytes = std::vector<std::uint8_t>;

inline void putU16(Bytes& b, std::uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); }
inline void putU32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void putU64(Bytes& b, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void putBytes(Bytes& b, const void* p, std::size_t n) {
  if (n) b.insert(b.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
}

void putUMC(Bytes& b, std::uint64_t v);
void putMS(Bytes& b, std::uint32_t v);

[[noreturn]] void badInput(const char* what);

// The sentinel, the size (with its high word where the version has one), the data, the
// CRC and the end sentinel of the header variables and the classes.
void putFramedSection(Bytes& out, const std::uint8_t* begin, const std::uint8_t* end, const Bytes& data,
                      DwgVer ver, int maint);

// Whether the objects' handles ascend (strictly, or at least never descend); checked on
// several threads.
bool handlesAscend(const std::vector<DwgObjectBits>& objects, bool strict);

// Where the record of each object (size, data and CRC) starts when the first starts at
// `first`; one more entry for the end of the last.
std::vector<std::uint64_t> objectPlaces(const DwgContainerInput& in, std::uint64_t first);

// Writes the record of object i at p (room for as many bytes as objectPlaces gives it).
void putObjectRecord(const DwgContainerInput& in, std::size_t i, std::uint8_t* p);

// Appends the objects, each as size, data and CRC, to out; fills offsets[i] with the
// position of object i in out plus addressBias.
void putObjects(Bytes& out, const DwgContainerInput& in, std::uint64_t addressBias, std::vector<std::uint64_t>& offsets);

// The object map: handle and location pairs in ascending handle order, delta coded in
// pieces of at most 2032 bytes, each with its CRC, closed by an empty piece.
Bytes objectMap(const DwgContainerInput& in, const std::vector<std::uint64_t>& offsets);

// The preview section as it is stored at file address `at` (its images carry absolute
// addresses).
Bytes previewSection(const OdThumbnailImage& img, std::uint64_t at);
// The size of that section.
std::size_t previewSectionSize(const OdThumbnailImage& img);

// The template section: an empty description and MEASUREMENT.
Bytes templateSection(DwgVer ver, int measurement);

// A raw section from the input, or null.
const Bytes* findRawSection(const DwgContainerInput& in, const char* name);

// The DWG version number that the auxiliary header and byte 0x11 of the file header carry.
std::uint16_t dwgVersionNumber(DwgVer v);

// The auxiliary header of a drawing saved once, for input without one.
Bytes defaultAuxHeader(const DwgContainerInput& in);

// A logical section of the paged containers (2004 and later), in the order of the file.
struct PagedSection {
  std::string name;
  Bytes data;
  bool compressed = true;
  std::uint32_t pageSize = 0x7400;  // uncompressed sections: one page, their size rounded up
  int encrypted = 0;
  int id = 0;                       // section number: the header 1, counting up against the file order
  // Sections give up their data once packed or written; their size stays.
  std::uint64_t packedFrom = 0;
  // A compressed section may write its bytes a page at a time instead of holding them:
  // fill(start, n, to) puts bytes start .. start + n at `to` (data stays empty, and
  // packedFrom holds the size). It is valid until the pages are packed.
  std::function<void(std::uint64_t start, std::size_t n, std::uint8_t* to)> fill;
  std::uint64_t size() const { return data.empty() ? packedFrom : data.size(); }
  void dropPacked() {
    if (compressed) dropData();
    fill = nullptr;
  }
  // Once its pages are in the file.
  void dropData() {
    if (data.empty()) return;
    packedFrom = data.size();
    Bytes().swap(data);
  }
};

// Makes s the objects' section of a paged file, its pages written from in.objects when
// they are packed (see PagedSection::fill); offsets[i] is where object i's record starts.
// in and offsets stay until then.
void objectSectionOnDemand(PagedSection& s, const DwgContainerInput& in, std::vector<std::uint64_t>& offsets);

// The sections of a paged file: the caller's, the ones the container builds and defaults
// for the small ones the input lacks. The preview's data is left empty (its addresses
// depend on where it lands). The object map's offsets go to `offsets`. The objects'
// section writes its pages from in.objects and `offsets` when they are packed: both stay
// until then.
std::vector<PagedSection> pagedSections(const DwgContainerInput& in, std::vector<std::uint64_t>& offsets);

// About what a paged file takes once its pages are packed: room reserved for it up
// front, so that the file does not grow by copying while the packed pages are held too.
std::size_t pagedFileEstimate(const DwgContainerInput& in, const std::vector<PagedSection>& sections,
                              const std::vector<std::vector<Bytes>>& packed);

// The first 0x30 bytes of a paged file: signature, releases, code page and the
// addresses of the preview, the summary and the application information.
void putPagedFileStart(std::uint8_t* f, const DwgContainerInput& in, std::uint32_t previewAt, std::uint32_t summaryAt,
                       std::uint32_t appInfoAt);

// Packs the pages of every compressed section with pack(data, size, out), in parallel;
// result[section][page] is what pack gave (empty vectors for the others). With zeroFill
// the last page of a section is padded with zeros to the full page size. Once they are
// packed, the objects of `in` are no longer needed: its objectsCopied is called.
std::vector<std::vector<Bytes>> packPages(const DwgContainerInput& in, const std::vector<PagedSection>& sections,
                                          void (*pack)(const std::uint8_t* page, std::size_t n, Bytes& out), bool zeroFill);

// The start of the object data from R2000 on.
constexpr std::uint32_t kObjectDataMark = 0x0DCA;

}  // namespace zdwg
