// The preview fast path over any bytes, the bitmap decoder over what it returns, and the
// 8-bit encoder over every picture decoded: what it packs must decode to the same size,
// and to the same pixels when the picture has no more than 256 colours.
#include <cstdint>
#include <unordered_set>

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
  if (zdwg::decodePackedDib(data, size, pic)) {
    const std::vector<std::uint8_t> packed = zdwg::encodePackedDib8(pic);
    zdwg::DibPicture back;
    if (!zdwg::decodePackedDib(packed.data(), packed.size(), back)) __builtin_trap();
    if (back.width != pic.width || back.height != pic.height) __builtin_trap();
    const std::unordered_set<std::uint32_t> colours(pic.argb.begin(), pic.argb.end());
    if (colours.size() <= 256 && back.argb != pic.argb) __builtin_trap();
  }
  return 0;
}
