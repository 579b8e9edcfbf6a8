/*
 * Drives the main frame's start-up as a chain of timers and carries out its web commands. The
 * constructor shows the splash and starts the splash and updater timers. Each one-shot handler
 * stops its own timer. The updater's handler starts the bulletin timer, whose handler reads the
 * bulletin file and starts the repeating rotation if any texts came. Addresses and the companion
 * go through the static hooks when tests set them, otherwise to the desktop, and m_nBulletin,
 * advanced by rotation, decides what FollowBulletin opens.
 */
#include "FrameTimers.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include "AdvBar.h"
#include "BulletinFile.h"
#include "ResStrings.h"
#include "SplashDlg.h"
#include "StatusFunctions.h"
#include "AppSettings.h"
#include "ZkMessageBox.h"

std::function<bool(const QUrl&)> CFrameTimers::s_openUrl;
QString CFrameTimers::s_urlOpener;
std::function<bool(const QString&, const QStringList&)> CFrameTimers::s_startProgram;
QString CFrameTimers::s_bulletinPath;

namespace {

constexpr int kFirstTimer = CFrameTimers::kSplash;

QString language() {
  auto* app = AppSettings();
  return app && !app->m_strLanguage.isEmpty() ? app->m_strLanguage : QStringLiteral("CHS");
}

}  // namespace

CFrameTimers::CFrameTimers(QWidget* frame, CAdvBar* bar) : QObject(frame), m_frame(frame), m_bar(bar) {
  // The periods follow the TimerId order, so m_timers[i] serves id kFirstTimer + i; index 2, for
  // example, is kBulletins.
  const int periods[4] = {kSplashMs, kUpdaterMs, kBulletinsMs, kRotateMs};
  for (int i = 0; i < 4; ++i) {
    m_timers[i] = new QTimer(this);
    m_timers[i]->setInterval(periods[i]);
    connect(m_timers[i], &QTimer::timeout, this, [this, i] { OnTimer(kFirstTimer + i); });
  }
  // The splash shows for a second while the interface goes on (no sleep that freezes it).
  m_splash = new CSplashDlg(frame);
  m_splash->show();
  timer(kSplash)->start();
  timer(kUpdater)->start();
}

CFrameTimers::~CFrameTimers() = default;

QTimer* CFrameTimers::timer(int id) const {
  // Ids outside kSplash..kRotate give null, which IsTimerActive reports as inactive.
  return id >= kSplash && id <= kRotate ? m_timers[id - kFirstTimer] : nullptr;
}

bool CFrameTimers::IsTimerActive(int id) const { return timer(id) && timer(id)->isActive(); }

void CFrameTimers::OnTimer(int id) {
  switch (id) {
    case kSplash:
      timer(kSplash)->stop();
      if (m_splash) m_splash->close();
      if (m_frame) m_frame->activateWindow();
      break;
    case kUpdater:
      timer(kUpdater)->stop();
      StartCompanion(false);
      timer(kBulletins)->start();
      break;
    case kBulletins:
      timer(kBulletins)->stop();
      LoadBulletins();
      if (!m_texts.isEmpty()) timer(kRotate)->start();
      break;
    case kRotate:
      Rotate();
      break;
    default:
      break;
  }
}

void CFrameTimers::LoadBulletins() {
  const CBulletins b = ReadBulletinFile(s_bulletinPath.isEmpty() ? BulletinFilePath() : s_bulletinPath);
  m_texts << b.texts;
  m_urls << b.urls;
}

void CFrameTimers::Rotate() {
  if (m_texts.isEmpty()) return;
  // m_nBulletin starts at -1, so the first tick shows text 0; with three texts the bar shows 0, 1,
  // 2, 0 and so on.
  if (++m_nBulletin >= m_texts.size()) m_nBulletin = 0;
  if (m_bar) m_bar->setText(m_texts[m_nBulletin], Qt::AlignLeft);
}

QString CFrameTimers::DefaultWebHost() { return QStringLiteral("http://www.quorlan.com"); }

// Trailing slashes of the profile's host are dropped, so "h//" plus the path gives
// "h/default.asp?...". The language is CHS when the settings have none. Any command other than the
// three pages gives an empty address, which OpenWebPage ignores.
QString CFrameTimers::WebAddress(int command) const {
  QString host = DefaultWebHost();
  if (ZkApplication* app = ZkGetApp())
    host = app->GetProfileString(QStringLiteral("Options"), QStringLiteral("WebHost"), host);
  while (host.endsWith(QLatin1Char('/'))) host.chop(1);
  QString path;
  switch (command) {
    case 32781: path = QStringLiteral("/default.asp?lang=%1"); break;
    case 32783: path = QStringLiteral("/feedback.asp?soft=ZarvikPlus&lang=%1"); break;
    case 32782: path = QStringLiteral("/help.asp?soft=ZarvikPlus&lang=%1"); break;
    default: return {};
  }
  return host + path.arg(language());
}

void CFrameTimers::ReportNotOpened(const QUrl& url) {
  const QString text = LoadResString(42200).arg(url.toString());
  WriteCommandHistory(text);
  ZkMessageBox(text, MB_OK | MB_ICONWARNING);
}

void CFrameTimers::Open(const QUrl& url) {
  if (s_openUrl) {
    if (!s_openUrl(url)) ReportNotOpened(url);
    return;
  }
  // Without a test hook the opener is looked up on PATH. When none is found, QDesktopServices gets
  // the address, and its immediate answer decides the report.
  const QString opener = QStandardPaths::findExecutable(s_urlOpener.isEmpty() ? QStringLiteral("xdg-open") : s_urlOpener);
  if (opener.isEmpty()) {
    if (!QDesktopServices::openUrl(url)) ReportNotOpened(url);
    return;
  }
  // The opener ends with a failure when no browser takes the address; it may also stay
  // while the browser it started runs, which is success.
  auto* process = new QProcess(this);
  process->setProgram(opener);
  process->setArguments({url.toString(QUrl::FullyEncoded)});
  // The opener's output is discarded so that nothing it prints reaches the program's own streams.
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  connect(process, &QProcess::finished, this, [this, process, url](int code, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit || code != 0) ReportNotOpened(url);
    process->deleteLater();
  });
  connect(process, &QProcess::errorOccurred, this, [this, process, url](QProcess::ProcessError e) {
    // A process that fails to start never emits finished, so it is reported and freed here; a
    // crash is left to the finished handler, which sees CrashExit.
    if (e != QProcess::FailedToStart) return;
    ReportNotOpened(url);
    process->deleteLater();
  });
  process->start();
}

void CFrameTimers::OpenWebPage(int command) {
  const QString address = WebAddress(command);
  if (!address.isEmpty()) Open(QUrl(address));
}

void CFrameTimers::StartCompanion(bool checkForUpdate) {
  // By program path and argument list: nothing passes through a shell.
  const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Trellup"));
  const QStringList args = checkForUpdate ? QStringList{QStringLiteral("-i")} : QStringList{};
  const bool started = s_startProgram ? s_startProgram(program, args) : QProcess::startDetached(program, args);
  // The background start says nothing; the user's update check is told.
  if (!started && checkForUpdate) {
    const QString text = LoadResString(42201).arg(QDir::toNativeSeparators(program));
    WriteCommandHistory(text);
    ZkMessageBox(text, MB_OK | MB_ICONWARNING);
  }
}

void CFrameTimers::FollowBulletin() {
  // Before the first rotation no bulletin has been shown, so the home page opens instead.
  if (m_nBulletin < 0) {
    OpenWebPage(32781);
    return;
  }
  // The index is checked against the links because texts and links are kept in separate lists.
  if (m_nBulletin >= m_urls.size()) return;
  // The file sits in a folder anyone can write: only web links are followed.
  if (IsOpenableBulletinLink(m_urls[m_nBulletin])) Open(QUrl(m_urls[m_nBulletin].trimmed()));
  else ShowStatusText(LoadResString(42101));
}
