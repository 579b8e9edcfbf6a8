// Stand-in for the updater companion: the viewer requires it beside itself, starts it
// without arguments 15 s after start-up and with "-i" for an update check. It has nothing
// to update. It leaves a bulletin file when ZARVIK_TRELLUP_BULLETINS names one to copy,
// and notes its arguments in the file ZARVIK_TRELLUP_RECORD names (for tests).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string tempFolder() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) != "-i") {
      std::fprintf(stderr, "Trellup: unknown argument %s\n", argv[i]);
      return 2;
    }
  if (const char* record = std::getenv("ZARVIK_TRELLUP_RECORD")) {
    std::ofstream out(record, std::ios::app);
    out << (argc > 1 ? "-i" : "(none)") << "\n";
  }
  if (const char* source = std::getenv("ZARVIK_TRELLUP_BULLETINS")) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return 1;
    std::ofstream out(tempFolder() + "/ZarvikUpdate.xml", std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
  }
  return 0;
}
