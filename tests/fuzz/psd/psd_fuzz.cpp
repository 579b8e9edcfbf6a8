// libFuzzer target: the PSD decoder over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "PsdImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CPsdMemorySource src(data, size);
  CPsdImage psd;
  int rc = psd.Load(src);
  if (rc > 0 || rc < -12 || rc == -5) std::abort();
  if (const CPsdBitmap* bmp = psd.GetBitmap()) {
    if (rc != 0 || bmp->width != psd.GetWidth() || bmp->height != psd.GetHeight() ||
        bmp->rgb.size() != std::size_t(bmp->width) * std::size_t(bmp->height) * 3)
      std::abort();
    // Touch every pixel so that a short raster shows up under ASan.
    volatile unsigned sum = 0;
    for (std::uint8_t v : bmp->rgb) sum = sum + v;
  }
  return 0;
}
