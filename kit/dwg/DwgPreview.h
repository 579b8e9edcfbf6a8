#pragma once
// The preview image stored in drawing files.
#include <cstdint>
#include <vector>

#include "OdStreamBuf.h"

// The parts of a stored preview: the header record, a packed device-independent bitmap
// (information header, colour table, rows), a Windows metafile, or a PNG image (2013+).
struct OdThumbnailImage {
  std::vector<std::uint8_t> header;
  std::vector<std::uint8_t> bmp;
  std::vector<std::uint8_t> wmf;
  std::vector<std::uint8_t> png;
  // Images past the first of their kind (some files store a second, blank bitmap), by
  // record code in stored order: not shown, but written back with the rest.
  struct Record {
    std::uint8_t code = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const Record&) const = default;
  };
  std::vector<Record> more;
  bool isEmpty() const { return bmp.empty() && wmf.empty() && png.empty(); }
  void clear() { header.clear(); bmp.clear(); wmf.clear(); png.clear(); more.clear(); }
};

// Reads the preview of a drawing file without loading its drawing database. DWG files
// give their stored preview; DXF files (text or binary) their THUMBNAILIMAGE bitmap.
// A file without a preview leaves `preview` empty and returns eOk. Damaged or
// unsupported files raise OdError.
OdResult readPreviewImage(OdStreamBuf* stream, OdThumbnailImage& preview);

namespace zdwg {
// Parses a preview section beginning at its start sentinel; `base` is the file
// address of that sentinel (image addresses in the section are absolute).
void parsePreviewSection(const std::uint8_t* p, std::size_t n, std::uint64_t base, OdThumbnailImage& out);
// The records of such a section in stored order: code, place and size within the
// section. Raises OdError where parsePreviewSection does.
struct DwgPreviewRecord {
  unsigned code = 0;
  std::size_t at = 0, size = 0;
};
std::vector<DwgPreviewRecord> previewRecords(const std::uint8_t* p, std::size_t n, std::uint64_t base);
// The drawing's picture in a preview section, as the database keeps it: its first bitmap,
// else its first PNG image, else its first metafile (the section's bytes, reused); empty
// when it has none or the section is damaged.
std::vector<std::uint8_t> takePreviewPicture(std::vector<std::uint8_t>&& section, std::uint64_t base);
// The same of a preview section kept packed (DwgFile::packedPreview), unpacked now: empty
// when it can not be read.
class DwgFile;
std::vector<std::uint8_t> unpackPreviewPicture(DwgFile& packed, std::uint64_t base);
}  // namespace zdwg
