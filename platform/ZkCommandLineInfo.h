#pragma once
// The parsed command line: the shell command it asks for and its file names.
#include <QString>
#include <QStringList>

class ZkCommandLineInfo {
 public:
  enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };

  virtual ~ZkCommandLineInfo() = default;
  // One parameter: bFlag when it was a switch (given without its leading "-"), bLast for
  // the last parameter. Switches known here: "p", "pt", "dde", "register"/"regserver",
  // "unregister"/"unregserver", "nologo"; other switches are ignored.
  virtual void ParseParam(const QString& param, bool bFlag, bool bLast);

  ShellCommand m_nShellCommand = FileNew;
  bool m_bShowSplash = true;
  QString m_strFileName;    // the first file name
  QStringList m_fileNames;  // every file name, in order
  QString m_strPrinterName, m_strDriverName, m_strPortName;

 protected:
  void ParseParamFlag(const QString& param);
  void ParseParamNotFlag(const QString& param);
  void ParseLast(bool bLast);
};
