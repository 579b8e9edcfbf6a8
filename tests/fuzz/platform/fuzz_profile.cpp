// Any bytes as a settings file: parsed without crashing, every value read back within its
// range, and what is written out reads back the same.
#include <cstdint>
#include <cstdlib>

#include "ProfileValues.h"
#include "ZkProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  ZkProfileStore p;
  p.Parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  using namespace ZkProfileValues;
  const int t = ReadThumbnailType(p);
  if (t < 0 || t > 4) std::abort();
  const int look = ReadApplicationLook(p);
  if (look < 210 || look > 218) std::abort();
  if (ReadModelBackground(p) > 0xFFFFFF || ReadPaperBackground(p) > 0xFFFFFF) std::abort();
  if (ReadRecentPaths(p).size() > kMaxRecentPaths) std::abort();
  ReadApplicationToolMode(p);
  ReadDisplayDevice(p);

  ZkProfileStore q;
  q.Parse(p.Serialize());
  for (const QString& s : p.SectionNames())
    for (const QString& n : p.ValueNames(s))
      if (q.GetValue(s, n) != p.GetValue(s, n)) std::abort();
  return 0;
}
