#pragma once
// The command line with the application's own switches: "-s<value>" and "-exit".
#include "ZkCommandLineInfo.h"

class CFullCommandLineInfo : public ZkCommandLineInfo {
 public:
  void ParseParam(const QString& param, bool bFlag, bool bLast) override;

  QString m_strSValue;  // the rest of the last switch beginning with "s"
  bool m_bExit = false;  // "-exit" in any case: quit once start-up is complete
};
