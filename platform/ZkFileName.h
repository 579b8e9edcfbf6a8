#pragma once
// Paths as the user sees them, and the bytes of the files they name. A file name that is not
// UTF-8 (GBK from Windows archives) is shown decoded; every operation on such a path goes
// through its real bytes, found again in its folder.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

// The bytes of the file a shown path means (see odNativePath).
QByteArray ZkNativePath(const QString& path);
// The text a path's bytes show as.
QString ZkPathText(const QByteArray& native);
// Whether the path names a regular file (links followed) or a folder.
bool ZkIsFile(const QString& path);
bool ZkIsDir(const QString& path);
bool ZkExists(const QString& path);
// Why the file cannot be read, in the user's words; empty when it can be.
QString ZkReadFailure(const QString& path);
// A file: URL that carries the path's real bytes, as other programs need them.
QUrl ZkFileUrl(const QString& path);
// The shown path of a local file: URL, whatever the encoding of its bytes; empty otherwise.
QString ZkPathOfUrl(const QUrl& url);
// The bytes to write target by, for a file that comes from source: an existing target's
// own; else, when target bears source's shown name, target's folder and source's name bytes,
// so that a copied or moved file keeps its name as it was stored.
QByteArray ZkTargetBytes(const QString& target, const QString& source);
// Plain file operations on real bytes; false (errno set) on failure. The copy creates its
// target and never replaces one.
bool ZkRename(const QByteArray& from, const QByteArray& to);
bool ZkRemove(const QByteArray& path);
bool ZkCopyFile(const QByteArray& from, const QByteArray& to);
bool ZkExists(const QByteArray& path);
// Whether two paths name the same file (device and inode).
bool ZkSameFile(const QString& a, const QString& b);
// Moves a file to the user's trash (freedesktop layout); false when it can not be.
bool ZkMoveToTrash(const QString& path);
// The program's arguments, with those whose bytes are not UTF-8 (a GBK file name given by
// another program) read from the bytes the process was started with.
QStringList ZkProgramArguments();
