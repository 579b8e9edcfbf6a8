/*
 * Typed readers and writers over the settings profile, each bound to one section and entry name. A
 * reader falls back to a fixed default when the stored value is missing or out of its range, so
 * callers never see an out-of-range value. Colours, thumbnail type and look are range-checked, and
 * the display device is reduced to one of two names. Recent paths are kept as a count plus
 * numbered entries.
 */
#include "ProfileValues.h"

#include "ZkProfile.h"

namespace ZkProfileValues {
namespace {
const QString kOptions = QStringLiteral("Options");
const QString kOptionsLower = QStringLiteral("options");
const QString kFormat = QStringLiteral("Format");
const QString kFolders = QStringLiteral("Folders");
const QString kWorkspace = QStringLiteral("Workspace");

// The stored int is reinterpreted as unsigned, so a negative value such as -1 becomes 0xFFFFFFFF
// and, being above 0xFFFFFF, reads as def; any value with bits above the low 24 does the same.
std::uint32_t readColour(const ZkProfileStore& p, const QString& name, std::uint32_t def) {
  const int v = p.GetInt(kFormat, name, int(def));
  const auto c = std::uint32_t(v);
  return c <= 0xFFFFFFu ? c : def;
}
}  // namespace

// Skips leading white space, takes one optional sign, then gathers digits up to the first
// non-digit: "  -42px" gives -42, while "abc" and "" give 0.
int LeadingInt(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) neg = text[i++] == u'-';
  qint64 n = 0;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
    n = n * 10 + (text[i++].unicode() - u'0');
    // The running value is 64-bit, so this test catches overflow after each digit; past INT32_MAX
    // the result saturates to INT32_MAX, or to INT32_MIN with a minus sign.
    if (n > INT32_MAX) return neg ? INT32_MIN : INT32_MAX;
  }
  return int(neg ? -n : n);
}

int ReadThumbnailType(const ZkProfileStore& p) {
  const int v = p.GetInt(kOptions, QStringLiteral("ThumbnailType"), 3);
  return v >= 0 && v <= 4 ? v : 3;
}
void WriteThumbnailType(ZkProfileStore& p, int type) { p.WriteInt(kOptionsLower, QStringLiteral("ThumbnailType"), type); }

int ReadApplicationToolMode(const ZkProfileStore& p) {
  // The value is stored as text, so a value like "2 (tools)" still yields 2.
  return LeadingInt(p.GetString(kOptions, QStringLiteral("ApplicationToolMode"), QStringLiteral("1")));
}

QString ReadDisplayDevice(const ZkProfileStore& p) {
  const QString v = p.GetString(kOptions, QStringLiteral("DisplayDevice"), QStringLiteral("WinGDI.gs"));
  // Any other stored text falls back to "WinGDI.gs"; the match ignores case, but the returned name
  // always has the spelling shown here.
  if (v.compare(QStringLiteral("WinDirectX.gs"), Qt::CaseInsensitive) == 0) return QStringLiteral("WinDirectX.gs");
  return QStringLiteral("WinGDI.gs");
}

bool ReadPrintViaBitmapDevice(const ZkProfileStore& p) {
  return p.GetInt(kOptionsLower, QStringLiteral("Print/Preview via bitmap device"), 1) != 0;
}

std::uint32_t ReadModelBackground(const ZkProfileStore& p) { return readColour(p, QStringLiteral("Background colour"), 0); }
std::uint32_t ReadPaperBackground(const ZkProfileStore& p) {
  return readColour(p, QStringLiteral("Background Paper Colour"), 0xFFFFFF);
}
std::uint32_t ReadThumbnailBackground(const ZkProfileStore& p) {
  return readColour(p, QStringLiteral("Background Huma Colour"), 0xFFFFFF);
}
void WriteThumbnailBackground(ZkProfileStore& p, std::uint32_t c) {
  p.WriteInt(kFormat, QStringLiteral("Background Huma Colour"), int(c));
}

QString ReadLastDir(const ZkProfileStore& p, const QString& programFolder) {
  return p.GetString(kFolders, QStringLiteral("LastDir"), programFolder + u'/');
}
void WriteLastDir(ZkProfileStore& p, const QString& dir) { p.WriteString(kFolders, QStringLiteral("LastDir"), dir); }

QStringList ReadRecentPaths(const ZkProfileStore& p) {
  // The count is clamped to 0..kMaxRecentPaths before reading, so a bad PathCount cannot make the
  // loop run long; entries beyond the count are never read.
  int n = p.GetInt(kFolders, QStringLiteral("PathCount"), 0);
  if (n < 0) n = 0;
  if (n > kMaxRecentPaths) n = kMaxRecentPaths;
  QStringList r;
  for (int i = 0; i < n; ++i) r << p.GetString(kFolders, QStringLiteral("RecentPath%1").arg(i));
  return r;
}
void WriteRecentPaths(ZkProfileStore& p, const QStringList& paths) {
  const int n = int(std::min<qsizetype>(paths.size(), kMaxRecentPaths));
  // The Batch makes the count and every RecentPath entry reach the profile together in one write.
  ZkProfileStore::Batch batch(p);
  p.WriteInt(kFolders, QStringLiteral("PathCount"), n);
  for (int i = 0; i < n; ++i) p.WriteString(kFolders, QStringLiteral("RecentPath%1").arg(i), paths[i]);
}

int ReadApplicationLook(const ZkProfileStore& p) {
  const int v = p.GetInt(kWorkspace, QStringLiteral("ApplicationLook"), 215);
  return v >= 210 && v <= 218 ? v : 215;
}
void WriteApplicationLook(ZkProfileStore& p, int look) { p.WriteInt(kWorkspace, QStringLiteral("ApplicationLook"), look); }
}  // namespace ZkProfileValues
