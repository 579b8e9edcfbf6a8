/*
 * Reads one folder into shared FileItem records and supplies the column texts and per-column order
 * the list control uses to show and sort them. ListFolderFiles builds each record from the raw
 * directory entry and stat, keeping only visible regular files with an accepted ending.
 * CompareFileItems gives the model's sort its order.
 */
#include "FileItem.h"

#include <dirent.h>
#include <sys/stat.h>

#include "ZkFileName.h"

namespace {

const char* const kThreeLetter[] = {"dwg", "dxf", "bmp", "jpg", "png", "tif", "psd", "gif"};

// Lower case of the letters A to Z only, as the list's comparison does.
QString asciiLower(const QString& s) {
  QString r = s;
  for (QChar& c : r)
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
  return r;
}

template <typename T>
int cmp(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

}  // namespace

QString AcceptedEnding(const QString& name) {
  // "tiff" needs its own test because its last three letters, "iff", match no entry of the list;
  // "scan.TIFF" returns "TIFF".
  if (name.size() >= 4 && name.right(4).compare(QLatin1String("tiff"), Qt::CaseInsensitive) == 0) return name.right(4);
  if (name.size() < 3) return {};
  const QString three = name.right(3);
  for (const char* e : kThreeLetter)
    if (three.compare(QLatin1String(e), Qt::CaseInsensitive) == 0) return three;
  return {};
}

QString JoinFolderPath(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return {};
  if (folder.endsWith(u'/')) return folder + name;
  return folder + u'/' + name;
}

bool ListFolderFiles(const QString& folder, std::vector<FileItemPtr>& out, const std::function<bool(int)>& progress) {
  out.clear();
  if (folder.isEmpty()) return false;
  // The folder read by bytes: names that are not UTF-8 are listed by the text they show
  // as, and found again by it (ZkNativePath).
  const QByteArray native = ZkNativePath(folder);
  DIR* dir = ::opendir(native.constData());
  if (!dir) return false;
  QByteArray base = native;
  if (!base.endsWith('/')) base += '/';
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray bytes(e->d_name);
    // Hidden entries, folders and special files (pipes, sockets, devices) are never listed.
    if (bytes.startsWith('.')) continue;
    const QString name = ZkPathText(bytes);
    const QString ext = AcceptedEnding(name);
    if (ext.isEmpty()) continue;
    struct stat st;
    // stat follows links, so a link to a regular file is listed and a broken link is skipped; the
    // name is matched before stat so rejected names cost no stat call.
    if (::stat((base + bytes).constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    auto item = std::make_shared<FileItem>();
    item->strName = name;
    item->strExt = ext;
    // Seconds and nanoseconds are joined into milliseconds, so times within one millisecond
    // compare equal when sorting by date.
    item->modified = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
    item->nSize = quint64(st.st_size);
    out.push_back(std::move(item));
    if (progress && !progress(int(out.size()))) break;
  }
  ::closedir(dir);
  return !out.empty();
}

QString FormatModified(const QDateTime& utc) {
  const QDateTime t = utc.toLocalTime();
  return QString::asprintf("%02d/%02d/%d  %02d:%02d", t.date().month(), t.date().day(), t.date().year(),
                           t.time().hour(), t.time().minute());
}

QString FormatSize(quint64 size) {
  // Whole KiB, truncated; M only above 1024 KiB: 1,048,576 bytes gives "1024K", 2,097,152 gives
  // "2.0M", 500 bytes gives "0K".
  const quint64 k = size >> 10;
  if (k > 1024) return QString::asprintf("%.1fM", double(k) / 1024.0);
  return QString::asprintf("%lluK", static_cast<unsigned long long>(k));
}

int CompareFileItems(const FileItem& a, const FileItem& b, int column) {
  switch (column) {
    // Letters outside A to Z keep their case, so non-ASCII names compare by their raw code units.
    case 0: return cmp(asciiLower(a.strName), asciiLower(b.strName));
    case 1: return cmp(a.modified.toMSecsSinceEpoch(), b.modified.toMSecsSinceEpoch());
    case 2: return cmp(asciiLower(a.strExt), asciiLower(b.strExt));
    case 3: return cmp(a.nSize, b.nSize);
    default: return 0;
  }
}
