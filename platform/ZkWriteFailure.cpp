/*
 * Turns the system error number in a kit error into a resource text naming the cause, empty when
 * there is none.
 */
#include "ZkWriteFailure.h"

#include <cerrno>
#include <cstring>

#include "ResStrings.h"

QString ZkWriteFailureText(const OdError& e) {
  switch (const int err = e.systemError()) {
    case 0: return {};
    case ENOENT:
    case ENOTDIR: return LoadResString(41606);
    case EACCES:
    case EPERM: return LoadResString(41607);
    case ENOSPC:
    case EDQUOT: return LoadResString(41608);
    case EROFS: return LoadResString(41611);
    case EISDIR: return LoadResString(41610);
    // Other numbers put the system's own strerror text into the resource string's placeholder.
    default: return LoadResString(41609).arg(QString::fromLocal8Bit(std::strerror(err)));
  }
}
