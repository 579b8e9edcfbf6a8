#pragma once
// The main frame's timed work and web commands: the splash closed after a second, the
// updater companion started at 15 s, its bulletins read 15 s later and rotated through
// the bulletin bar every 5 s, the web pages, the update check and the bulletin's link.
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>

class CAdvBar;
class QTimer;
class QWidget;

class CFrameTimers : public QObject {
  Q_OBJECT
 public:
  enum TimerId { kSplash = 100, kUpdater = 101, kBulletins = 102, kRotate = 103 };
  static constexpr int kSplashMs = 1000, kUpdaterMs = 15000, kBulletinsMs = 15000, kRotateMs = 5000;

  // Starts the splash and the updater timer. bar is the bulletin bar (may be null).
  CFrameTimers(QWidget* frame, CAdvBar* bar);
  ~CFrameTimers() override;

  // One tick of a timer: what the frame's timer does when it fires (tests drive it).
  void OnTimer(int id);
  bool IsTimerActive(int id) const;
  QWidget* Splash() const { return m_splash; }

  // Commands.
  void OpenWebPage(int command);  // 32781 home, 32782 help, 32783 feedback
  void StartCompanion(bool checkForUpdate);  // 32784 with "-i"
  void FollowBulletin();                      // 32817

  const QStringList& BulletinTexts() const { return m_texts; }

  // The web host (the profile's "Options"/"WebHost", else this default).
  static QString DefaultWebHost();
  QString WebAddress(int command) const;

  // What reaches the desktop; tests replace them. s_openUrl answers at once; without it
  // the desktop's opener program (s_urlOpener, default "xdg-open") is run and its exit
  // status tells whether a browser took the address.
  static std::function<bool(const QUrl&)> s_openUrl;
  static QString s_urlOpener;
  static std::function<bool(const QString& program, const QStringList& args)> s_startProgram;
  // Where the bulletins are read from (tests point it elsewhere); empty: the temporary folder.
  static QString s_bulletinPath;

 private:
  QTimer* timer(int id) const;
  void LoadBulletins();
  void Rotate();
  // Opens the address in the user's browser; says so when nothing could open it.
  void Open(const QUrl& url);
  void ReportNotOpened(const QUrl& url);

  QWidget* m_frame;
  CAdvBar* m_bar;
  QWidget* m_splash = nullptr;
  QTimer* m_timers[4] = {};
  QStringList m_texts, m_urls;
  int m_nBulletin = -1;
};
