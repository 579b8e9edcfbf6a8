// kitdump FILE [--json [--dictionaries]]: prints what the kit's database holds for a drawing.
#include <cstdio>
#include <cstring>

#include "ExHostAppServices.h"
#include "KitDump.h"

int main(int argc, char** argv) {
  const char* path = nullptr;
  bool json = false, dictionaries = false;
  // Flags may come in any order; the first other argument is the file, and a second one clears
  // path and ends the loop so that usage prints. --dictionaries without --json is accepted but has
  // no effect, because only kitDumpJson takes it.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) json = true;
    else if (std::strcmp(argv[i], "--dictionaries") == 0) dictionaries = true;
    else if (!path) path = argv[i];
    else path = nullptr, i = argc;
  }
  if (!path) {
    std::fprintf(stderr, "usage: kitdump FILE [--json [--dictionaries]]\n");
    return 2;
  }
  try {
    ExHostAppServices host;
    host.addRef();  // lives on the stack
    OdDbDatabasePtr db = host.readDrawingFile(OdString::fromUtf8(path));
    // JSON output gets a trailing newline added; text output is written exactly as returned.
    std::string out = json ? kitDumpJson(*db, dictionaries) + "\n" : kitDumpText(*db);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  } catch (const OdError& e) {
    std::fprintf(stderr, "kitdump: %s: %s\n", path, e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kitdump: %s: %s\n", path, e.what());
  }
  return 1;
}
