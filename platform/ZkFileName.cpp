/*
 * File-system helpers that work on the native bytes of a path from odNativePath instead of Qt's
 * text conversion, so names that are not valid text still work. Paths are checked with stat or
 * lstat, read and copied with POSIX calls, turned into file: URLs and back byte for byte, and
 * moved to the trash through Qt, or by writing the home trash directly when the bytes differ from
 * UTF-8. ZkProgramArguments recovers arguments that the default decoding damaged.
 */
#include "ZkFileName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <cerrno>

#include "OdFileName.h"
#include "ResStrings.h"

namespace {

std::string native(const QString& path) { return odNativePath(path.toStdString()); }

bool statOf(const QString& path, struct stat& st) {
  // An empty path fails without a system call; stat follows symbolic links, so a link to a file
  // counts as a file.
  return !path.isEmpty() && ::stat(native(path).c_str(), &st) == 0;
}

// Every byte but the unreserved ones and "/" as %XX, as file: URLs carry names.
QByteArray percentEncoded(const QByteArray& bytes) { return bytes.toPercentEncoding("/"); }

}  // namespace

QByteArray ZkNativePath(const QString& path) { return QByteArray::fromStdString(native(path)); }

QString ZkPathText(const QByteArray& bytes) {
  return QString::fromStdString(odFileNameText(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
}

bool ZkIsFile(const QString& path) {
  struct stat st;
  return statOf(path, st) && S_ISREG(st.st_mode);
}

bool ZkIsDir(const QString& path) {
  struct stat st;
  return statOf(path, st) && S_ISDIR(st.st_mode);
}

bool ZkExists(const QString& path) {
  struct stat st;
  // lstat does not follow links, so a dangling link exists here though ZkIsFile and ZkIsDir report
  // false for it.
  return !path.isEmpty() && ::lstat(native(path).c_str(), &st) == 0;
}

QString ZkReadFailure(const QString& path) {
  if (path.isEmpty()) return LoadResString(41621);
  // Non-blocking: a pipe without a writer must not hold the open.
  const int fd = ::open(native(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  // errno picks the message: a missing file or folder gives one, refused access another, a
  // directory the same one as a non-regular file, and any other error a message that carries the
  // errno number.
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return LoadResString(41621);
    if (err == EACCES || err == EPERM) return LoadResString(41620);
    if (err == EISDIR) return LoadResString(41610);
    return LoadResString(41622).arg(err);
  }
  struct stat st;
  // The open worked, but only a regular file passes; a pipe or device gets the directory's
  // message, and an empty string means readable.
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular ? QString() : LoadResString(41610);
}

QUrl ZkFileUrl(const QString& path) {
  return QUrl::fromEncoded("file://" + percentEncoded(ZkNativePath(path)), QUrl::StrictMode);
}

QString ZkPathOfUrl(const QUrl& url) {
  if (!url.isLocalFile()) return {};
  // The path's bytes as the URL carries them, which need not be UTF-8.
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  return ZkPathText(bytes);
}

QByteArray ZkTargetBytes(const QString& target, const QString& source) {
  const QByteArray own = ZkNativePath(target);
  struct stat st;
  // A target that already exists keeps its own bytes.
  if (::lstat(own.constData(), &st) == 0) return own;
  const qsizetype t = target.lastIndexOf(u'/'), s = source.lastIndexOf(u'/');
  // Otherwise, when target and source end in the same name, the target's folder bytes are joined
  // with the source's name bytes: target "/b/x" and source "/a/x" give "/b/" plus the source's
  // bytes of "x".
  if (t < 0 || target.mid(t + 1) != source.mid(s + 1)) return own;
  const QByteArray from = ZkNativePath(source);
  return ZkNativePath(target.left(t + 1)) + from.mid(from.lastIndexOf('/') + 1);
}

bool ZkExists(const QByteArray& path) {
  struct stat st;
  return !path.isEmpty() && ::lstat(path.constData(), &st) == 0;
}

bool ZkRename(const QByteArray& from, const QByteArray& to) {
  return !from.isEmpty() && !to.isEmpty() && ::rename(from.constData(), to.constData()) == 0;
}

bool ZkRemove(const QByteArray& path) { return !path.isEmpty() && ::unlink(path.constData()) == 0; }

bool ZkCopyFile(const QByteArray& from, const QByteArray& to) {
  const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (in < 0) return false;
  struct stat st;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return false;
  }
  const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
  bool ok = true;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    // An interrupted read is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // End of file means success; a read error fails the copy.
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; done < n && ok;) {
      const ssize_t w = ::write(out, buf + done, std::size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      // A write that fails or writes nothing ends the copy; an interrupted one is retried.
      ok = w > 0;
      done += w > 0 ? w : 0;
    }
    if (!ok) break;
  }
  ok = ::close(out) == 0 && ok;
  ::close(in);
  // Because of O_EXCL the target was created by this call, so only that partial copy is removed
  // and an existing file is left alone.
  if (!ok) ::unlink(to.constData());
  return ok;
}

bool ZkSameFile(const QString& a, const QString& b) {
  struct stat sa, sb;
  // Same device and inode means the same file, reached through different paths or links.
  return statOf(a, sa) && statOf(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// The home trash for a name Qt's own cannot reach (not UTF-8): a file of the same file
// system is renamed into it beside its information record.
bool moveToHomeTrash(const QByteArray& file) {
  QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  // Without XDG_DATA_HOME the default under HOME is used.
  if (dataHome.isEmpty()) dataHome = qgetenv("HOME") + "/.local/share";
  const QByteArray trash = dataHome + "/Trash";
  for (const QByteArray& d : {dataHome, trash, trash + "/files", trash + "/info"})
    if (::mkdir(d.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat sf, st;
  // A rename works only within one file system, so the file must be on the trash folder's device.
  if (::lstat(file.constData(), &sf) != 0 || ::stat((trash + "/files").constData(), &st) != 0 || sf.st_dev != st.st_dev)
    return false;
  QByteArray absolute = file;
  if (!absolute.startsWith('/')) {
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return false;
    absolute = QByteArray(cwd) + '/' + file;
  }
  const QByteArray base = file.mid(file.lastIndexOf('/') + 1);
  const QByteArray when = QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1();
  // Names are tried as base, base.2, base.3 and on, up to 9999 tries; O_EXCL on the information
  // record claims a free name.
  for (int n = 1; n < 10000; ++n) {
    const QByteArray name = n == 1 ? base : base + '.' + QByteArray::number(n);
    const QByteArray info = trash + "/info/" + name + ".trashinfo";
    const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    const QByteArray text = "[Trash Info]\nPath=" + percentEncoded(absolute) + "\nDeletionDate=" + when + "\n";
    const bool written = ::write(fd, text.constData(), std::size_t(text.size())) == text.size();
    ::close(fd);
    // When writing the record or the rename fails, the record is removed and the file stays where
    // it was.
    if (written && ::rename(file.constData(), (trash + "/files/" + name).constData()) == 0) return true;
    ::unlink(info.constData());
    return false;
  }
  return false;
}

}  // namespace

bool ZkMoveToTrash(const QString& path) {
  if (path.isEmpty()) return false;
  const QByteArray bytes = ZkNativePath(path);
  // When the native bytes equal UTF-8, Qt's own trash can take the path.
  if (bytes == path.toUtf8()) return QFile::moveToTrash(path);
  return moveToHomeTrash(bytes);
}

QStringList ZkProgramArguments() {
  QStringList args = QCoreApplication::arguments();
  bool lossy = false;
  // A replacement character marks an argument whose bytes did not decode.
  for (const QString& a : args) lossy = lossy || a.contains(QChar::ReplacementCharacter);
  if (!lossy) return args;
  QFile cmdline(QStringLiteral("/proc/self/cmdline"));
  if (!cmdline.open(QIODevice::ReadOnly)) return args;
  // /proc/self/cmdline holds the raw arguments, separated by NUL bytes.
  QList<QByteArray> raw = cmdline.readAll().split('\0');
  for (QString& a : args) {
    if (!a.contains(QChar::ReplacementCharacter)) continue;
    for (const QByteArray& r : raw)
      if (QString::fromLocal8Bit(r) == a) {
        a = ZkPathText(r);
        break;
      }
  }
  return args;
}
