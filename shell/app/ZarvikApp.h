#pragma once
// The application object: start-up and shut-down, routing of paths to document kinds,
// the settings it holds, and the kit's system services, host services and progress meter.
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "AppSettings.h"
#include "BrowserHost.h"
#include "ExHostAppServices.h"
#include "OdModules.h"

class CFullCommandLineInfo;
class ZkDocTemplate;
class ZkSingleInstance;
class OdShxFontServices;

class CZarvikApp : public CAppSettings, public ExSystemServices, public ExHostAppServices, public CBrowserHost {
 public:
  CZarvikApp();
  ~CZarvikApp() override;

  bool InitInstance() override;
  int ExitInstance() override;
  ZkDocument* OpenDocumentFile(const QString& path) override;
  ZkDocument* OpenDocumentByExtension(const QString& path);
  bool RunCommandLine(CFullCommandLineInfo& cmdInfo);
  // Fills the typed-command table.
  void InitCommandTable();

  // Start-up seams: tests replace what the platform would decide.
  struct StartupHooks {
    // The counterpart of OLE initialisation: on Linux the clipboard and drag and drop are
    // always there, so the default succeeds.
    std::function<bool()> initOle;
    // Kit initialisation (default: the kit's own).
    std::function<void(ExSystemServices*)> initKit;
    // The program folder (default: the executable's folder).
    OdString programFolder;
    // The single-instance name (default "ZarvikViewerClass").
    QString instanceName = QStringLiteral("ZarvikViewerClass");
    // Whether to show the main window at the end of start-up.
    bool showMainWindow = true;
  };
  StartupHooks m_hooks;

  // The kit's system- and host-services faces: the object is never deleted by the kit.
  void addRef() override {}
  void release() override {}
  OdString findFile(const OdString& fileName, OdDbDatabase* pDb, OdDb::FindFileHint hint) override {
    return FindSupportFile(fileName, pDb, hint);
  }
  OdString FindSupportFile(const OdString& fileName, OdDbDatabase* pDb, int hint);
  void warning(OdResult code) override { ReportWarningCode(code); }
  void warning(const OdString& text) override { ReportWarning(text); }
  void warning(const OdError& err) override { ReportWarningError(err); }
  void ReportWarningCode(OdResult code) { ReportWarning(describeResult(code)); }
  void ReportWarning(const OdString&) {}  // kit warnings are neither shown nor logged
  void ReportWarningError(const OdError& err) { ReportWarning(err.descriptionText()); }
  OdString substituteFontByMap(const OdString& name) override { return SubstituteFontByMap(name); }
  OdString chooseAlternateFont(const OdString& name) override { return ChooseAlternateFont(name); }
  OdString SubstituteFontByMap(const OdString& name) { return ExHostAppServices::substituteFontByMap(name); }
  OdString ChooseAlternateFont(const OdString& name) { return ExHostAppServices::chooseAlternateFont(name); }
  // The preview of a DWG copy, drawn from the drawing as the view colours it.
  std::vector<std::uint8_t> renderPreviewBitmap(OdDbDatabase& db) override;
  // Entities a DWG copy's version cannot hold, drawn with the view's fonts as proxy graphics.
  std::vector<std::uint8_t> recordProxyGraphics(OdDbDatabase& db, const OdDbEntity& entity) override;

  // Progress meter face.
  void start(const OdString& displayString = OdString()) override { BeginProgress(displayString); }
  void stop() override { EndProgress(); }
  void meterProgress() override { StepProgress(); }
  void setLimit(int max) override { SetProgressLimit(max); }
  void BeginProgress(const OdString& displayString = OdString());
  void EndProgress();
  void StepProgress();
  void SetProgressLimit(int limit);

  // State of its own (the settings the windows read are in CAppSettings).
  int m_nProgressLimit = 100;
  int m_nProgressCount = 0;
  int m_nProgressPercent = 0;
  bool m_bBrowseViewCreated = false;
  int m_nThumbnailType = 0;
  ZkDocTemplate* m_pDwgTemplate = nullptr;
  ZkDocTemplate* m_pImageTemplate = nullptr;
  ZkDocTemplate* m_pPsdTemplate = nullptr;
  ZkDocTemplate* m_pBrowseTemplate = nullptr;

  // What the folder list asks of the application.
  int ThumbnailType() const override { return m_nThumbnailType; }
  void SetThumbnailType(int type) override { m_nThumbnailType = type; }
  std::uint32_t ThumbnailBackground() const override { return m_crThumbnailBackground; }
  void SetThumbnailBackground(std::uint32_t colour) override { m_crThumbnailBackground = colour; }
  void OpenFile(const QString& path) override { OpenDocumentByExtension(path); }
  void ActivateCategory(int index) override;
  void AfterShellCommand() override;
  QString ProgramFolder() const override;

  // Whether start-up ran to its end.
  bool StartupComplete() const { return m_bStartupComplete; }

 protected:
  void OnFileNew() override;
  void OnFileOpen();
  void OnAppAbout();

 private:
  void LoadSettings();
  bool RegisterTemplates();
  ZkDocument* OpenWithTemplate(ZkDocTemplate* tpl, const QString& path);
  bool ActivateOpenDocument(ZkDocTemplate* tpl, const QString& path);
  void OnInstancePaths(const QStringList& paths);

  ZkSingleInstance* m_pInstance = nullptr;
  std::unique_ptr<OdShxFontServices> m_pFontServices;
  QStringList m_opening;  // canonical paths whose opening is under way
  QStringList m_pendingPaths;
  bool m_bPendingForward = false;
  bool m_bStartupComplete = false;
};

// The application object, or null.
CZarvikApp* ZarvikApp();
