// dwgrepack IN OUT: reads a DWG file's container and writes its sections into a new
// container of the same version (a test instrument for the container writers).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "DwgRepack.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dwgrepack IN.dwg OUT.dwg\n");
    return 2;
  }
  try {
    std::ifstream is(argv[1], std::ios::binary);
    if (!is) throw OdError(eFileNotFound, argv[1]);
    std::vector<std::uint8_t> src((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
    zdwg::DwgFile f;
    f.open(src.data(), src.size());
    std::vector<std::uint8_t> out = zdwg::writeDwgContainer(dwgRepackInput(f));
    std::ofstream os(argv[2], std::ios::binary | std::ios::trunc);
    os.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!os) throw OdError(eFileWriteError, argv[2]);
  } catch (const OdError& e) {
    std::fprintf(stderr, "dwgrepack: %s\n", e.what());
    return 1;
  }
  return 0;
}
