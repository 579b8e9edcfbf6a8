// The container of R14 and 2000 files: a file header with section locators, then the
// sections one after another at absolute addresses, in the order real files have them.
#include <cstring>

#include "DwgContainerHeaders.h"
#include "DwgContainerParts.h"
#include "DwgFile.h"

namespace zdwg {

namespace {

const std::uint8_t kFileHeaderEnd[16] = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                         0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};
const std::uint8_t kSecondEnd[16] = {0x2B, 0x84, 0xDE, 0x31, 0xD7, 0x6C, 0x60, 0x40,
                                     0xAC, 0xDB, 0xBF, 0xF6, 0xED, 0xC3, 0x55, 0xFE};

struct Locator {
  std::uint32_t at = 0, size = 0;
};

std::uint32_t addr32(std::size_t v) {
  if (v > 0xFFFFFFFFu) badInput("file larger than 4 GB");
  return static_cast<std::uint32_t>(v);
}

}  // namespace

// The DWG version number that the auxiliary header and byte 0x11 of the file header carry.
std::uint16_t dwgVersionNumber(DwgVer v) {
  switch (v) {
    case DwgVer::R14: return 21;
    case DwgVer::R2000: return 23;
    case DwgVer::R2004: return 25;
    case DwgVer::R2007: return 27;
    case DwgVer::R2010: return 29;
    case DwgVer::R2013: return 31;
    default: return 33;
  }
}

Bytes defaultAuxHeader(const DwgContainerInput& in) {
  const std::uint16_t ver = dwgVersionNumber(in.version);
  const std::uint16_t maint = static_cast<std::uint16_t>(in.maintVersion);
  std::uint64_t seed = in.secondHeaderHandles.empty() ? 0 : in.secondHeaderHandles[0];
  Bytes a;
  a.push_back(0xFF);
  a.push_back(0x77);
  a.push_back(0x01);
  putU16(a, ver);
  putU16(a, maint);
  putU32(a, 1);            // saves
  putU32(a, 0xFFFFFFFFu);
  putU16(a, 1);            // saves, part 1
  putU16(a, 0);            // saves, part 2
  putU32(a, 0);
  for (int i = 0; i < 2; ++i) {
    putU16(a, ver);
    putU16(a, maint);
  }
  for (std::uint16_t v : {0x0005, 0x0893, 0x0005, 0x0893, 0x0000, 0x0001}) putU16(a, v);
  for (int i = 0; i < 5; ++i) putU32(a, 0);
  for (int i = 0; i < 4; ++i) putU32(a, 0);  // creation and update dates, left to the header variables
  putU32(a, seed < 0x7FFFFFFF ? static_cast<std::uint32_t>(seed) : 0xFFFFFFFFu);
  putU32(a, 0);            // educational plot stamp
  putU16(a, 0);
  putU16(a, 1);
  for (int i = 0; i < 3; ++i) putU32(a, 0);
  putU32(a, 1);
  for (int i = 0; i < 4; ++i) putU32(a, 0);
  if (in.version >= DwgVer::R2018)
    for (int i = 0; i < 3; ++i) putU16(a, 0);
  return a;
}

std::vector<std::uint8_t> writeDwgR15Container(const DwgContainerInput& in, DwgContainerLayout* layout) {
  if (in.version != DwgVer::R14 && in.version != DwgVer::R2000)
    throw OdError(eNotSupportedDwgVersion, dwgSignature(in.version));
  const bool r2000 = in.version == DwgVer::R2000;
  const unsigned count = r2000 ? 6 : 5;
  Bytes f;
  std::size_t expect = in.header.size() + in.classes.size() + in.preview.bmp.size() + 0x1000 + in.objects.size() * 16;
  for (const DwgObjectBits& o : in.objects) expect += o.size();
  f.reserve(expect);

  // File header; the locators and the image address are filled in at the end.
  putBytes(f, dwgSignature(in.version), 6);
  for (int i = 0; i < 5; ++i) f.push_back(0);
  f.push_back(static_cast<std::uint8_t>(in.maintVersion));
  f.push_back(1);
  putU32(f, 0);  // image address
  f.push_back(static_cast<std::uint8_t>(dwgVersionNumber(in.version)));
  f.push_back(static_cast<std::uint8_t>(in.maintVersion));
  putU16(f, static_cast<std::uint16_t>(in.codePage));
  putU32(f, count);
  const std::size_t locAt = f.size();
  f.resize(f.size() + count * 9 + 2);
  putBytes(f, kFileHeaderEnd, 16);

  Locator loc[6];
  if (r2000) {
    const Bytes* aux = findRawSection(in, "AcDb:AuxHeader");
    Bytes def;
    if (!aux) def = defaultAuxHeader(in);
    const Bytes& a = aux ? *aux : def;
    loc[5] = {addr32(f.size()), addr32(a.size())};
    putBytes(f, a.data(), a.size());
  }
  const std::uint32_t imageAt = addr32(f.size());
  Bytes pv = previewSection(in.preview, imageAt);
  putBytes(f, pv.data(), pv.size());
  if (in.progress) in.progress(5);

  loc[0].at = addr32(f.size());
  putFramedSection(f, kSentinelHeaderBegin, kSentinelHeaderEnd, in.header, in.version, in.maintVersion);
  loc[0].size = addr32(f.size() - loc[0].at);
  loc[1].at = addr32(f.size());
  putFramedSection(f, kSentinelClassesBegin, kSentinelClassesEnd, in.classes, in.version, in.maintVersion);
  loc[1].size = addr32(f.size() - loc[1].at);

  putU32(f, kObjectDataMark);
  std::vector<std::uint64_t> offsets;
  putObjects(f, in, 0, offsets);
  addr32(f.size());
  if (in.progress) in.progress(80);

  loc[2].at = addr32(f.size());
  Bytes map = objectMap(in, offsets);
  putBytes(f, map.data(), map.size());
  loc[2].size = addr32(map.size());

  // The second header repeats the locators and names the handle seed and the tables.
  Bytes tpl = templateSection(in.version, in.measurement);
  const std::uint32_t secondAt = addr32(f.size());
  {
    DwgSecondHeader sh;
    sh.address = secondAt;
    std::memcpy(sh.signature, dwgSignature(in.version), 6);
    std::memcpy(sh.fileBytes, f.data() + 6, 6);  // the zeros and the maintenance release
    // The template follows the second header, whose size does not depend on it.
    for (unsigned i = 0; i < count; ++i)
      sh.locators.push_back({static_cast<std::uint8_t>(i), i == 4 ? 0 : loc[i].at, i == 4 ? 0 : loc[i].size});
    sh.handles = in.secondHeaderHandles;
    sh.handles.resize(14, 0);
    const Bytes stored = writeSecondHeader(sh, in.version);
    putBytes(f, kSentinelSecondBegin, 16);
    putBytes(f, stored.data(), stored.size());
    putBytes(f, kSecondEnd, 16);
  }
  loc[4] = {addr32(f.size()), addr32(tpl.size())};
  putBytes(f, tpl.data(), tpl.size());
  addr32(f.size());

  setU32(f.data() + 0x0D, imageAt);
  for (unsigned i = 0; i < count; ++i) {
    std::uint8_t* r = f.data() + locAt + i * 9;
    r[0] = static_cast<std::uint8_t>(i);
    setU32(r + 1, loc[i].at);
    setU32(r + 5, loc[i].size);
  }
  static const std::uint16_t kXor[] = {0, 0, 0, 0xA598, 0x8101, 0x3CC4, 0x8461};
  std::size_t crcAt = locAt + count * 9;
  std::uint16_t crc = static_cast<std::uint16_t>(dwgCrc16(0, f.data(), crcAt) ^ kXor[count]);
  f[crcAt] = static_cast<std::uint8_t>(crc);
  f[crcAt + 1] = static_cast<std::uint8_t>(crc >> 8);
  if (layout) layout->objectOffsets = std::move(offsets);
  return f;
}

}  // namespace zdwg
