#pragma once
// Extended data (of one application) and xrecord data as stored: typed items, each
// after its code, in bytes. Both directions live here side by side.
#include <cstdint>
#include <functional>
#include <vector>

#include "DwgBits.h"
#include "OdResBuf.h"
#include "OdResBufPack.h"

namespace zdwg {

struct DwgDataContext {
  DwgVer ver = DwgVer::R2000;
  OdCodePageId codePage = CP_ANSI_1252;
  // Extended data names layers by handle; xrecords name objects by handle.
  std::function<OdString(std::uint64_t)> layerName;
  std::function<std::uint64_t(const OdString&)> layerHandle;
  std::function<OdDbObjectId(std::uint64_t)> idOf;
  std::function<std::uint64_t(const OdDbObjectId&)> handleOf;
};

// The items of one application's extended data (codes 1000-1071, without the 1001
// name). Raises OdError for data that ends early or has an unknown code.
OdResBufArray dwgDecodeEed(const std::vector<std::uint8_t>& b, const DwgDataContext& ctx);
// Items that extended data cannot hold are left out.
std::vector<std::uint8_t> dwgEncodeEed(const OdResBufArray& items, std::size_t from, std::size_t to,
                                       const DwgDataContext& ctx);

// Xrecord items, packed (object ids resolved, strings decoded) as the database keeps
// them until they are first asked for.
OdResBufPack dwgPackXrecord(const std::vector<std::uint8_t>& b, const DwgDataContext& ctx);
std::vector<std::uint8_t> dwgEncodeXrecord(const OdResBufArray& data, const DwgDataContext& ctx);

}  // namespace zdwg
