/*
 * Drives a start-up chain of four timers owned by the frame: the splash closes, then the companion
 * program starts and the bulletin timer begins, then the bulletins are read and, if there are any,
 * a repeating timer cycles them on the bar. Every timeout reaches OnTimer with its timer's id, and
 * each one-step stage stops its own timer before acting. When set, s_openUrl and s_startProgram
 * take the place of desktop URL opening and process launching, and s_bulletinPath replaces the
 * default bulletin file. FollowBulletin opens the shown bulletin's link, or the page for command
 * 32781 while no bulletin has been shown.
 */
#include "FrameTimers.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QTimer>

#include "AdvBar.h"
#include "BulletinFile.h"
#include "ResStrings.h"
#include "SplashDlg.h"
#include "StatusFunctions.h"
#include "ZarvikApp.h"

std::function<bool(const QUrl&)> CFrameTimers::s_openUrl;
std::function<bool(const QString&, const QStringList&)> CFrameTimers::s_startProgram;
QString CFrameTimers::s_bulletinPath;

namespace {

// m_timers[i] holds the timer for id kFirstTimer + i, and the periods array below is indexed the
// same way, so its order must follow the ids from kSplash to kRotate.
constexpr int kFirstTimer = CFrameTimers::kSplash;

QString language() {
  auto* app = dynamic_cast<CZarvikApp*>(ZkGetApp());
  // Falls back to "CHS" when there is no application object of this type or its language is empty.
  return app && !app->m_strLanguage.isEmpty() ? app->m_strLanguage : QStringLiteral("CHS");
}

}  // namespace

CFrameTimers::CFrameTimers(QWidget* frame, CAdvBar* bar) : QObject(frame), m_frame(frame), m_bar(bar) {
  const int periods[4] = {kSplashMs, kUpdaterMs, kBulletinsMs, kRotateMs};
  for (int i = 0; i < 4; ++i) {
    m_timers[i] = new QTimer(this);
    m_timers[i]->setInterval(periods[i]);
    // Capturing i by value gives each timer's lambda its own id.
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
  // Ids outside the range give null, which IsTimerActive checks before asking the timer.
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
      // Rotation starts only when at least one text was read; LoadBulletins appends, so texts
      // already held are kept.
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
  // Wraps to the first text after the last; with three texts the index runs 0, 1, 2, 0.
  if (++m_nBulletin >= m_texts.size()) m_nBulletin = 0;
  if (m_bar) m_bar->setText(m_texts[m_nBulletin], Qt::AlignLeft);
}

QString CFrameTimers::DefaultWebHost() { return QStringLiteral("http://www.quorlan.com"); }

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
    // Unknown commands give an empty address, which OpenWebPage treats as nothing to open.
    default: return {};
  }
  return host + path.arg(language());
}

bool CFrameTimers::Open(const QUrl& url) {
  // An injected opener, when set, is used in place of the desktop service.
  return s_openUrl ? s_openUrl(url) : QDesktopServices::openUrl(url);
}

void CFrameTimers::OpenWebPage(int command) {
  const QString address = WebAddress(command);
  if (!address.isEmpty()) Open(QUrl(address));
}

void CFrameTimers::StartCompanion(bool checkForUpdate) {
  // By program path and argument list: nothing passes through a shell.
  const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Trellup"));
  const QStringList args = checkForUpdate ? QStringList{QStringLiteral("-i")} : QStringList{};
  // The program is started detached and not waited for; the timer passes false, so no arguments
  // are given, while true adds "-i".
  if (s_startProgram) s_startProgram(program, args);
  else QProcess::startDetached(program, args);
}

void CFrameTimers::FollowBulletin() {
  // A negative index means rotation has not yet shown a bulletin.
  if (m_nBulletin < 0) {
    OpenWebPage(32781);
    return;
  }
  // The file may list fewer links than texts; a bulletin with no link does nothing.
  if (m_nBulletin >= m_urls.size()) return;
  // The file sits in a folder anyone can write: only web links are followed.
  if (IsOpenableBulletinLink(m_urls[m_nBulletin])) Open(QUrl(m_urls[m_nBulletin].trimmed()));
  else ShowStatusText(LoadResString(42101));
}
