// The preview fast path over any bytes, and the bitmap decoder over what it returns.
#include <cstdint>

#include "DibImage.h"
#include "DwgPreview.h"
#include "OdStreamBuf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto s = OdMemoryStream::createView(data, size);
  OdThumbnailImage img;
  try {
    readPreviewImage(s.get(), img);
  } catch (const OdError&) {
  }
  zdwg::DibPicture pic;
  if (!img.bmp.empty()) zdwg::decodePackedDib(img.bmp.data(), img.bmp.size(), pic);
  // the decoder alone over the raw bytes reaches its header checks directly
  zdwg::decodePackedDib(data, size, pic);
  return 0;
}
