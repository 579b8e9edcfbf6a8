#pragma once
// Writing the container of a DWG file: lays the logical sections (header variables,
// classes, objects, preview and the small sections) out as a complete file of one
// version. The bytes inside the sections are the caller's; this code adds what the
// container itself holds (sentinels, sizes, CRCs, the object map, the second header,
// pages, maps, compression, Reed-Solomon coding).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DwgBits.h"
#include "DwgPreview.h"
#include "OdStreamBuf.h"

namespace zdwg {

// One stored object as the object encoder gives it.
struct DwgObjectBits {
  std::uint64_t handle = 0;
  // The object's bits: type, handle, data, strings and handles, padded to whole bytes;
  // without the size in front (MS, and the handle stream size from R2010 on) and the CRC
  // behind, which the container adds.
  std::vector<std::uint8_t> data;
  // R2010+: the size in bits of the handle stream at the end of data.
  std::uint64_t handleStreamBits = 0;
  // Instead of data, bytes kept in one of the input's arenas (a vector per object costs
  // an allocation each, which large drawings feel).
  const std::uint8_t* kept = nullptr;
  std::size_t keptSize = 0;
  const std::uint8_t* bytes() const { return kept ? kept : data.data(); }
  std::size_t size() const { return kept ? keptSize : data.size(); }
};

// A section kept as bytes, by its R2004 name ("AcDb:SummaryInfo", "AcDb:AppInfo",
// "AcDb:FileDepList", "AcDb:RevHistory", "AcDb:ObjFreeSpace", "AcDb:AuxHeader",
// "AcDb:AcDsPrototype_1b", ...). Contents must suit the target version.
struct DwgRawSection {
  std::string name;
  std::vector<std::uint8_t> data;
};

struct DwgContainerInput {
  DwgVer version = DwgVer::R2000;  // R14, R2000, R2004, R2007, R2010 (R2013/R2018 too)
  int maintVersion = 0;            // the maintenance release byte of the file header
  OdCodePageId codePage = CP_ANSI_1252;
  // The header variables: the data between the section's size and its CRC.
  std::vector<std::uint8_t> header;
  // The class definitions: the data between the section's size and its CRC.
  std::vector<std::uint8_t> classes;
  // The objects, in the order they are stored (the object map lists them by handle).
  std::vector<DwgObjectBits> objects;
  // The memory of objects whose bytes are kept outside them.
  std::vector<std::vector<std::uint8_t>> arenas;
  // R14/2000 second header: index 0 the handle seed, then the control objects of
  // blocks, layers, shapes, linetypes, views, UCS, viewports, applications, dimension
  // styles, viewport entity headers, the named object dictionary, the default
  // multiline style and the group dictionary (14 in all; missing ones are written as 0).
  std::vector<std::uint64_t> secondHeaderHandles;
  // The stored preview; an empty one writes an empty preview section.
  OdThumbnailImage preview;
  // MEASUREMENT for the template section: 0 English, 1 metric; -1 writes none where
  // the version allows (R14/2000), English otherwise.
  int measurement = -1;
  // Sections written as they are; those the version needs and the list lacks are
  // written with default contents.
  std::vector<DwgRawSection> extraSections;
  // Called once the objects' bytes are copied into the file's own buffers (the caller may
  // free them then; only the handles are read afterwards).
  std::function<void()> objectsCopied;
  // Called now and then with the share written so far, 0..100.
  std::function<void(int percent)> progress;
};

// Where the parts went, for tests and the write report.
struct DwgContainerLayout {
  std::vector<std::uint64_t> objectOffsets;  // of each input object, into the object data
  std::uint64_t fileSize = 0;
};

// Writes a complete file of in.version. Raises OdError(eNotSupportedDwgVersion) for a
// version without a writer and OdError(eInvalidInput) for input the container cannot
// hold (an object larger than its size field, a handle that does not ascend...).
std::vector<std::uint8_t> writeDwgContainer(const DwgContainerInput& in, DwgContainerLayout* layout = nullptr);
void writeDwgContainer(const DwgContainerInput& in, OdStreamBuf& out, DwgContainerLayout* layout = nullptr);

// The families, called by writeDwgContainer.
std::vector<std::uint8_t> writeDwgR15Container(const DwgContainerInput& in, DwgContainerLayout* layout);  // R14, 2000
std::vector<std::uint8_t> writeDwgR18Container(const DwgContainerInput& in, DwgContainerLayout* layout);  // 2004, 2010+
std::vector<std::uint8_t> writeDwgR21Container(const DwgContainerInput& in, DwgContainerLayout* layout);  // 2007

}  // namespace zdwg
