// Any bytes as a hand-over request from another start: refused or read, never more.
#include <cstdint>
#include <cstdlib>

#include "ZkSingleInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray in(reinterpret_cast<const char*>(data), qsizetype(size));
  QStringList paths;
  const auto r = ZkSingleInstance::ParseRequest(in, &paths);
  if (r == ZkSingleInstance::Parse::Done) {
    // What was read, sent again, reads the same.
    QStringList again;
    if (ZkSingleInstance::ParseRequest(ZkSingleInstance::BuildRequest(paths), &again) != ZkSingleInstance::Parse::Done ||
        again != paths)
      std::abort();
  }
  return 0;
}
