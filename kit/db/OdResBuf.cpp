/*
 * Reads typed values out of a result buffer's variant, m_value, and maps DXF group codes to the
 * kind of value each carries.
 */
#include "OdResBuf.h"

const std::vector<std::uint8_t>& OdResBuf::getBinary() const {
  // A static empty vector lets a buffer of another kind still return a valid reference.
  static const std::vector<std::uint8_t> none;
  auto p = std::get_if<std::vector<std::uint8_t>>(&m_value);
  return p ? *p : none;
}

OdDbHandle OdResBuf::getHandle() const {
  if (auto p = std::get_if<OdDbHandle>(&m_value)) return *p;
  // An object id yields its handle; any other kind yields a default handle.
  if (auto p = std::get_if<OdDbObjectId>(&m_value)) return p->queryHandle();
  return {};
}

OdResBuf::Kind OdResBuf::kindOfDxfCode(int c) {
  // Ranges are tested in order, so 5 falls through the string tests to kHandle. Example: 330 lies
  // in 320..369, so kHandle; 1071 gives kInt.
  if (c < 0) return kInt;
  if (c <= 4 || (c >= 6 && c <= 9)) return kString;
  if (c == 5 || c == 105) return kHandle;
  if (c >= 10 && c <= 39) return kPoint;
  if (c >= 40 && c <= 59) return kDouble;
  if (c >= 60 && c <= 99) return kInt;
  if (c == 100 || c == 101 || c == 102) return kString;
  if (c >= 110 && c <= 139) return kPoint;
  if (c >= 140 && c <= 149) return kDouble;
  if (c >= 160 && c <= 179) return kInt;
  if (c >= 210 && c <= 239) return kPoint;
  if (c >= 270 && c <= 299) return kInt;
  if (c >= 300 && c <= 309) return kString;
  if (c >= 310 && c <= 319) return kBinary;
  if (c >= 320 && c <= 369) return kHandle;
  if (c >= 370 && c <= 389) return kInt;
  if (c >= 390 && c <= 399) return kHandle;
  if (c >= 400 && c <= 409) return kInt;
  if (c >= 410 && c <= 419) return kString;
  if (c >= 420 && c <= 429) return kInt;
  if (c >= 430 && c <= 439) return kString;
  if (c >= 440 && c <= 459) return kInt;
  if (c >= 460 && c <= 469) return kDouble;
  if (c >= 470 && c <= 479) return kString;
  if (c >= 480 && c <= 481) return kHandle;
  if (c == 999) return kString;
  if (c >= 1000 && c <= 1003) return kString;
  if (c == 1004) return kBinary;
  if (c == 1005) return kHandle;
  if (c >= 1006 && c <= 1009) return kString;
  if (c >= 1010 && c <= 1039) return kPoint;
  if (c >= 1040 && c <= 1059) return kDouble;
  if (c >= 1060 && c <= 1071) return kInt;
  // Codes in no range, such as 150..159 or 1072 and above, are treated as strings.
  return kString;
}
