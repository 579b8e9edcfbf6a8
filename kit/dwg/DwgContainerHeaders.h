#pragma once
// The fixed headers of the DWG containers, each described once, field by field, and read
// and written through that one description (as the objects are through their layouts):
// the file header of 2004 and later files (not 2007), and the second header of R13 to
// 2000 files.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DwgBits.h"

namespace zdwg {

// The file header of the paged files: 0x6C bytes at 0x80, masked with dwgMagic(). Page
// map and end addresses count from 0x100.
struct DwgPagedFileHeader {
  static constexpr std::size_t kSize = 0x6C;
  std::uint32_t headerSize = 0x6C;
  std::uint32_t unknown14 = 4;
  std::uint32_t rootGap = 0, leftGap = 0, rightGap = 0;
  std::uint32_t unknown24 = 1;
  std::uint32_t lastPageId = 0;
  std::uint64_t lastPageEnd = 0;
  std::uint64_t secondHeaderAt = 0;
  std::uint32_t gapAmount = 0;
  std::uint32_t pageAmount = 0;
  std::uint32_t unknown44 = 0x20, unknown48 = 0x80, unknown4C = 0x40;
  std::uint32_t pageMapId = 0;
  std::uint64_t pageMapAt = 0;
  std::uint32_t sectionMapId = 0;
  std::uint32_t pageArraySize = 0;
  std::uint32_t gapArraySize = 0;
};

// Reads the masked header at p (kSize bytes). False when its id is not there; crcOk
// tells whether its CRC holds.
bool readPagedFileHeader(const std::uint8_t* p, DwgPagedFileHeader& h, bool& crcOk);
// The masked header with its id and CRC, kSize bytes to out.
void writePagedFileHeader(const DwgPagedFileHeader& h, std::uint8_t* out);

// The second header of R13 to 2000 files, after its sentinel: its size, then in bits its
// own address, the file's signature and the bytes after it, some constant bytes, the
// section locators again and the handles of the tables (index 0 the handle seed).
struct DwgSecondHeader {
  std::uint32_t address = 0;  // of its start sentinel
  char signature[6] = {};
  std::uint8_t fileBytes[6] = {};  // bytes 6..11 of the file: zeros and the maintenance release
  struct Locator {
    std::uint8_t number = 0;
    std::uint32_t at = 0, size = 0;
  };
  std::vector<Locator> locators;
  std::vector<std::uint64_t> handles;  // 14
  // Reading: how far it got before the data gave out (1 the address, 2 the signature,
  // 3 the locators found, 4 all), so that what was read can be checked all the same.
  int partsRead = 0;
};

// The second header's bit data (n bytes after its size). Reading finds the locators past
// constant bytes that vary by release (the first locator is number 0 at firstLocatorAt);
// it stops at the one numbered locatorCount - 1. Raises eDwgObjectImproperlyRead where
// the data ends early or its counts are out of range, h keeping what was read.
void readSecondHeader(const std::uint8_t* p, std::size_t n, DwgVer ver, std::uint32_t firstLocatorAt,
                      unsigned locatorCount, DwgSecondHeader& h);
// Size, bit data and CRC, then the eight zero bytes before the end sentinel.
std::vector<std::uint8_t> writeSecondHeader(const DwgSecondHeader& h, DwgVer ver);

}  // namespace zdwg
