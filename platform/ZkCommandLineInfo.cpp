/*
 * Sorts each command-line parameter into the shell command, the splash choice and the file,
 * printer, driver and port names, then settles the command when the last parameter arrives.
 */
#include "ZkCommandLineInfo.h"

void ZkCommandLineInfo::ParseParam(const QString& param, bool bFlag, bool bLast) {
  if (bFlag) ParseParamFlag(param);
  else ParseParamNotFlag(param);
  ParseLast(bLast);
}

void ZkCommandLineInfo::ParseParamFlag(const QString& param) {
  const QString p = param.toLower();
  if (p == QLatin1String("pt")) m_nShellCommand = FilePrintTo;
  else if (p == QLatin1String("p")) m_nShellCommand = FilePrint;
  else if (p == QLatin1String("dde")) m_nShellCommand = FileDDE;
  else if (p == QLatin1String("register") || p == QLatin1String("regserver")) m_nShellCommand = AppRegister;
  else if (p == QLatin1String("unregister") || p == QLatin1String("unregserver")) m_nShellCommand = AppUnregister;
  else if (p == QLatin1String("nologo")) m_bShowSplash = false;
}

void ZkCommandLineInfo::ParseParamNotFlag(const QString& param) {
  // The first plain parameter becomes the file name; under "pt" the next three fill printer,
  // driver and port and return early, so they stay out of m_fileNames, while every other plain
  // parameter, the first included, is appended there.
  if (m_strFileName.isEmpty()) m_strFileName = param;
  else if (m_nShellCommand == FilePrintTo && m_strPrinterName.isEmpty()) { m_strPrinterName = param; return; }
  else if (m_nShellCommand == FilePrintTo && m_strDriverName.isEmpty()) { m_strDriverName = param; return; }
  else if (m_nShellCommand == FilePrintTo && m_strPortName.isEmpty()) { m_strPortName = param; return; }
  m_fileNames << param;
}

void ZkCommandLineInfo::ParseLast(bool bLast) {
  // A file name with no other shell command turns the default FileNew into FileOpen: "a.dwg" alone
  // ends as FileOpen, "-p a.dwg" stays FilePrint.
  if (bLast && m_nShellCommand == FileNew && !m_strFileName.isEmpty()) m_nShellCommand = FileOpen;
  if (bLast) m_bShowSplash = m_bShowSplash && m_nShellCommand != FileDDE;
}
