// Feeds made-up sections through the container writers and reads the file back: the
// reader must open what a writer wrote and find the same header data and objects. The
// compressors are checked the same way on the raw input. Any disagreement aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "DwgCompress.h"
#include "DwgCompressWrite.h"
#include "DwgContainerWriter.h"
#include "DwgFile.h"

using namespace zdwg;

namespace {

struct Input {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t byte() { return n ? (--n, *p++) : 0; }
  std::uint32_t u16() { return byte() | (std::uint32_t(byte()) << 8); }
  std::vector<std::uint8_t> bytes(std::size_t want) {
    std::size_t k = want < n ? want : n;
    std::vector<std::uint8_t> v(p, p + k);
    p += k;
    n -= k;
    return v;
  }
};

void check(bool ok) {
  if (!ok) std::abort();
}

void roundTripCompressors(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> packed, back;
  compressR18(data, size, packed);
  decompressR18(packed.data(), packed.size(), back, size < 4 && size ? 4 : size, false);
  check(back.size() >= size && (size == 0 || std::memcmp(back.data(), data, size) == 0));
  if (size) {
    packed.clear();
    compressR21(data, size, packed);
    std::vector<std::uint8_t> out(size);
    decompressR21(packed.data(), packed.size(), out.data(), out.size());
    check(std::memcmp(out.data(), data, size) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 200000) return 0;
  roundTripCompressors(data, size);
  Input s{data, size};
  static const DwgVer kVersions[] = {DwgVer::R14,  DwgVer::R2000, DwgVer::R2004, DwgVer::R2007,
                                     DwgVer::R2010, DwgVer::R2013, DwgVer::R2018};
  DwgContainerInput in;
  in.version = kVersions[s.byte() % 7];
  in.maintVersion = s.byte() % 8;
  in.header = s.bytes(s.u16());
  // Class data the reader can walk: none, after the fields each version opens with.
  if (in.version >= DwgVer::R2007)
    in.classes = {68, 0, 0, 0, 0, 0, 0, 0, 0};
  else if (in.version >= DwgVer::R2004)
    in.classes.assign(5, 0);
  in.measurement = s.byte() % 3 - 1;
  for (int i = 0; i < 14; ++i) in.secondHeaderHandles.push_back(s.u16());
  in.preview.bmp = s.bytes(s.u16() % 4096);
  if (!in.preview.bmp.empty()) in.preview.header.assign(80, 0);
  std::uint64_t handle = 0;
  for (unsigned count = s.byte(); count > 0 && s.n; --count) {
    DwgObjectBits o;
    handle += 1 + s.byte() * (s.byte() & 1 ? 0x10000u : 1u);
    o.handle = handle;
    o.data = s.bytes(s.u16() % 3000);
    if (in.version >= DwgVer::R2010 && !o.data.empty()) o.handleStreamBits = s.u16() % (o.data.size() * 8 + 1);
    // Stored order need not follow the handles.
    if (s.byte() & 1) in.objects.insert(in.objects.begin(), std::move(o));
    else in.objects.push_back(std::move(o));
  }
  if (s.byte() & 1) in.extraSections.push_back({"AcDb:AuxHeader", s.bytes(s.byte())});
  if (s.byte() & 1) in.extraSections.push_back({"AcDb:AcDsPrototype_1b", s.bytes(s.u16())});

  std::vector<std::uint8_t> file = writeDwgContainer(in);
  DwgFile f;
  f.open(file.data(), file.size());  // throws, and so fails the run, if our reader refuses it
  check(f.version() == in.version);
  check(f.warnings().empty());
  check(f.rsUncorrected() == 0);
  check(f.headerData() == in.header);
  check(f.objectMap().size() == in.objects.size());
  std::map<std::uint64_t, const DwgObjectBits*> want;
  for (const DwgObjectBits& o : in.objects) want[o.handle] = &o;
  for (const DwgObjectLoc& loc : f.objectMap()) {
    auto it = want.find(loc.handle);
    check(it != want.end());
    DwgObjectSpan span = f.objectAt(loc.offset);
    check(span.crcOk && span.size == it->second->data.size());
    check(span.size == 0 || std::memcmp(span.data, it->second->data.data(), span.size) == 0);
    check(span.handleStreamBits == it->second->handleStreamBits);
  }
  if (in.version >= DwgVer::R2004) {
    std::vector<std::uint8_t> proto;
    for (const DwgRawSection& r : in.extraSections)
      if (r.name == "AcDb:AcDsPrototype_1b") proto = r.data;
    check(f.readSection("AcDb:AcDsPrototype_1b") == proto);
  }
  return 0;
}
