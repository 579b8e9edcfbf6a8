// The preview fast path over any bytes.
#include <cstdint>

#include "DwgPreview.h"
#include "OdStreamBuf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto s = OdMemoryStream::createView(data, size);
  OdThumbnailImage img;
  try {
    readPreviewImage(s.get(), img);
  } catch (const OdError&) {
  }
  return 0;
}
