/*
 * Copies an opened DWG file's version data, header, classes, preview, objects and remaining
 * sections into a DwgContainerInput for the container writer.
 */
#include "DwgRepack.h"

#include <algorithm>
#include <cstring>
#include <map>

using namespace zdwg;

DwgContainerInput dwgRepackInput(DwgFile& file) {
  DwgContainerInput in;
  in.version = file.version();
  in.maintVersion = file.maintVersion();
  in.codePage = file.codePage();
  in.header = file.headerData();
  in.classes = file.classData();
  in.secondHeaderHandles = file.secondHeaderHandles();
  in.measurement = file.measurement();
  const auto& pv = file.previewData();
  // The preview is parsed only when it opens with the 16-byte begin sentinel; otherwise in.preview
  // stays as constructed.
  if (pv.size() >= 16 && std::memcmp(pv.data(), kSentinelPreviewBegin, 16) == 0)
    parsePreviewSection(pv.data(), pv.size(), file.previewBase(), in.preview);
  // The map may name a handle twice; the last entry is the one the reader keeps.
  std::map<std::uint64_t, std::uint64_t> byOffset;  // offset -> handle, in stored order
  std::map<std::uint64_t, std::uint64_t> byHandle;
  // Assigning into the map leaves each handle with its last offset.
  for (const DwgObjectLoc& o : file.objectMap()) byHandle[o.handle] = o.offset;
  // Re-keying by offset puts objects in stored file order; if two handles shared an offset, the
  // larger handle would be kept.
  for (const auto& [h, off] : byHandle) byOffset[off] = h;
  for (const auto& [off, h] : byOffset) {
    DwgObjectSpan s = file.objectAt(off);
    DwgObjectBits b;
    b.handle = h;
    b.data.assign(s.data, s.data + s.size);
    b.handleStreamBits = s.handleStreamBits;
    in.objects.push_back(std::move(b));
  }
  if (file.version() <= DwgVer::R2000) {
    std::vector<std::uint8_t> aux = file.locatorData(5);
    // Locator record 5 is passed on as the aux header only for R2000, and only when it is not
    // empty.
    if (!aux.empty() && file.version() == DwgVer::R2000) in.extraSections.push_back({"AcDb:AuxHeader", aux});
  } else {
    static const char* const kOwn[] = {"AcDb:Header",  "AcDb:Classes", "AcDb:AcDbObjects",
                                       "AcDb:Handles", "AcDb:Preview", "AcDb:Template", ""};
    for (const std::string& name : file.sectionNames()) {
      // Sections named in kOwn are skipped; every other section is copied raw under its name.
      if (std::any_of(std::begin(kOwn), std::end(kOwn), [&](const char* n) { return name == n; })) continue;
      in.extraSections.push_back({name, file.readSection(name)});
    }
  }
  return in;
}
