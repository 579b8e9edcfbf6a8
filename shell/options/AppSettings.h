#pragma once
// The application as the windows below it see it: the settings read from the profile at
// start-up and changed by the options dialog, and the typed-command dispatcher's state. The
// application object derives from it; frames, views, dialogs and timers reach it through
// AppSettings().
#include <QString>
#include <cstdint>
#include <map>

#include "OdString.h"
#include "ZkApplication.h"

class CAppSettings : public ZkApplication {
 public:
  // Settings (see the profile for where each comes from).
  std::uint32_t m_crModelBackground = 0;
  std::uint32_t m_crPaperBackground = 0xFFFFFF;
  std::uint32_t m_crThumbnailBackground = 0xFFFFFF;
  OdString m_strDisplayDevice = u"WinGDI.gs";
  int m_nApplicationLook = 0;
  int m_nToolMode = 0;
  bool m_bUseHighColorImages = true;
  QString m_strLanguage = QStringLiteral("CHS");
  int m_nLanguageIndex = 1;

  // The typed-command table and the dispatcher's state.
  std::map<OdString, int, OdStringLessNoCase> m_mapCommands;
  int m_nLastCommand = 0;
  bool m_bZoomPromptPending = false;
};

// The application's settings, or null when the application is not the viewer's.
CAppSettings* AppSettings();
