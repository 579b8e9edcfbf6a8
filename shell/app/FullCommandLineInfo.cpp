#include "FullCommandLineInfo.h"

void CFullCommandLineInfo::ParseParam(const QString& param, bool bFlag, bool bLast) {
  if (bFlag && param.startsWith(u's', Qt::CaseInsensitive)) {
    m_strSValue = param.mid(1);
  } else if (bFlag && param.compare(QLatin1String("exit"), Qt::CaseInsensitive) == 0) {
    m_bExit = true;
  } else {
    ZkCommandLineInfo::ParseParam(param, bFlag, bLast);
    return;
  }
  // Our switches reach the framework's parser only as the last parameter, so that its
  // end-of-line processing still happens.
  if (bLast) ZkCommandLineInfo::ParseParam(param, bFlag, bLast);
}
