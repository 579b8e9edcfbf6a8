// libFuzzer target: arbitrary bytes as a file name. Its shown text is always UTF-8, a UTF-8
// name shows as itself, and a shown path of names that do not exist comes back unchanged
// or resolved inside the folders it names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "OdFileName.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.find('\0') != std::string_view::npos) return 0;  // no file name holds one
  const std::string text = odFileNameText(bytes);
  if (!odIsUtf8(text)) std::abort();
  if (odIsUtf8(bytes) && text != bytes) std::abort();
  // Looked up under a folder that does not exist: nothing to find, the path stays as written.
  const std::string shown = "/nonexistent-zarvik-fuzz/" + text;
  if (odNativePath(shown) != shown) std::abort();
  return 0;
}
