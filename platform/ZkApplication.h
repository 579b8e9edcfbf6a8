#pragma once
// The application object base: start-up and shut-down hooks, the document templates,
// the main window, the settings profile and the recent-file list, command-line parsing.
#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "ZkCommand.h"
#include "ZkProfile.h"

class ZkCommandLineInfo;
class ZkDocTemplate;
class ZkDocument;
class ZkFirstPaint;
class ZkFrameWnd;
class QObject;
class QPrinter;
class QWidget;

class ZkApplication : public ZkCommandTarget {
 public:
  explicit ZkApplication(const QString& appName = QString());
  ~ZkApplication() override;
  ZkApplication(const ZkApplication&) = delete;
  ZkApplication& operator=(const ZkApplication&) = delete;

  // Start-up; false ends the run (after ExitInstance).
  virtual bool InitInstance();
  // Shut-down; returns the process exit code.
  virtual int ExitInstance();
  // Opens a file through the templates (the first whose filter extension matches, else the
  // first template); every road that opens a file by path comes through here.
  virtual ZkDocument* OpenDocumentFile(const QString& path);
  // InitInstance, the event loop, ExitInstance. Needs a QApplication.
  int Run();
  // The program's own run: once ExitInstance has closed the documents, written the profile
  // and released the single-instance socket, the process ends there, without taking down the
  // main window, the QApplication and the statics object by object. Not while this program
  // owns the clipboard: handing it over on exit needs the normal teardown.
  void SetEndProcessAtExit(bool on) { m_bEndProcessAtExit = on; }

  // Command line (defaults to the process's arguments, the program name first).
  void SetCommandLine(const QStringList& args) { m_args = args; }
  const QStringList& CommandLine() const { return m_args; }
  void ParseCommandLine(ZkCommandLineInfo& info) const;
  // Carries out the shell command: New sends command 57600, Open opens each file.
  virtual bool ProcessShellCommand(ZkCommandLineInfo& info);

  // Settings profile: <config>/<company>/<application name>.ini.
  void SetRegistryKey(const QString& company);
  ZkProfileStore& Profile() { return m_profile; }
  int GetProfileInt(const QString& section, const QString& entry, int defaultValue) const;
  QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue = QString()) const;
  bool WriteProfileInt(const QString& section, const QString& entry, int value);
  bool WriteProfileString(const QString& section, const QString& entry, const QString& value);
  // The workspace integers ("Workspace" section).
  int GetInt(const QString& entry, int defaultValue) const { return GetProfileInt(QStringLiteral("Workspace"), entry, defaultValue); }
  bool WriteInt(const QString& entry, int value) { return WriteProfileInt(QStringLiteral("Workspace"), entry, value); }

  // Recent-file list ("Recent File List", File1..FileN).
  void LoadStdProfileSettings(int maxMRU = 4);
  virtual void AddToRecentFileList(const QString& path);
  void RemoveFromRecentFileList(const QString& path);
  const QStringList& GetRecentFileList() const { return m_recentFiles; }

  // The printer the print commands use, chosen by File > Print Setup (made on first use).
  QPrinter* GetPrinter();
  // Print preview pages ("Settings", "PreviewPages"), read with the recent-file list.
  int m_nNumPreviewPages = 0;

  // Document templates, owned from registration to exit.
  void AddDocTemplate(ZkDocTemplate* tpl);
  const std::vector<ZkDocTemplate*>& GetDocTemplates() const { return m_templates; }
  // Closes every document; false when one could not close now.
  bool CloseAllDocuments(bool endSession);
  bool SaveAllModified();
  // The open document whose file is path (compared as canonical paths, exactly), or null.
  ZkDocument* FindOpenDocument(const QString& path) const;

  ZkFrameWnd* GetMainWnd() const;
  void SetMainWnd(ZkFrameWnd* wnd);

  // Start-up, before it shows the main window: work handed to DeferUntilPainted waits until
  // the window has been painted once.
  void HoldUntilPainted(QWidget* window);
  // Work the first picture does not need: true when it was held (it runs on the next pass of
  // the event loop after the first paint, unless context is gone or a quit came first);
  // false when nothing is held and the caller does it now.
  bool DeferUntilPainted(QObject* context, std::function<void()> fn);

  // Interface fonts of the frame's bars and panes.
  void SetInterfaceFonts(const QFont& regular, const QFont& bold);
  const QFont& RegularFont() const { return m_fontRegular; }
  const QFont& BoldFont() const { return m_fontBold; }

  QString m_pszAppName;
  QString m_pszRegistryKey;
  // Synchronised browsing: views forward their input to the other tab groups while it is
  // on. Off at start, not kept in the settings.
  bool m_bSyncBrowsing = false;

 protected:
  // File > New when the application has no handler of its own: a new document of the only template.
  virtual void OnFileNew();
  // File > Print Setup: the printer dialog on the application's printer.
  virtual void OnFilePrintSetup();

  // True within ExitInstance when the process ends at its end (SetEndProcessAtExit): what
  // only frees memory may be left.
  bool EndingProcess() const { return m_bEndingProcess; }

  QPointer<ZkFrameWnd> m_pMainWnd;
  int m_nExitCode = 0;

 private:
  void SaveRecentFileList();
  QStringList m_args;
  ZkProfileStore m_profile;
  std::vector<ZkDocTemplate*> m_templates;
  QStringList m_recentFiles;
  int m_nMaxMRU = 0;
  QFont m_fontRegular, m_fontBold;
  std::unique_ptr<QPrinter> m_printer;
  QPointer<ZkFirstPaint> m_firstPaint;
  bool m_bEndProcessAtExit = false;
  bool m_bEndingProcess = false;
};

// The application object (null when there is none).
ZkApplication* ZkGetApp();

// Canonical form of a path for comparing open documents: links and ".." resolved when the
// file exists, else the cleaned absolute path.
QString ZkCanonicalPath(const QString& path);
// A Windows-style dialog filter ("Name|*.a;*.b|Name2|*.c||") as Qt name filters. With
// anyCase the patterns match letters in either case ("*.[dD][wW][gG]"), as file names from
// Windows often come in upper case.
QString ZkFilterToQt(const QString& filter, bool anyCase = false);
