#include "WebExplorer.h"

#include <QCoreApplication>
#include <QDir>
#include <QVBoxLayout>
#include <unistd.h>

#ifdef ZARVIK_HAVE_WEBENGINE
#include <QQuickWindow>
#include <QWebEngineView>
#endif

namespace {
bool headlessPlatform() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  return platform.startsWith("offscreen") || platform.startsWith("minimal");
}
bool hasGpu() {
  return !headlessPlatform() &&
         !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
}
// The engine reads its switches when the first view is made.
void setEngineSwitches() {
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!hasGpu() && !flags.contains("--disable-gpu")) flags += " --disable-gpu --disable-gpu-compositing";
  // the browser's sandbox refuses to run as root; elsewhere it stays on
  if (::geteuid() == 0 && !flags.contains("--no-sandbox")) flags += " --no-sandbox";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}
}  // namespace

std::function<bool()> CWebExplorer::s_createHook;

CWebExplorer::CWebExplorer(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

bool CWebExplorer::Create() {
  if (m_pView) return true;
  if (s_createHook && !s_createHook()) return false;
#ifdef ZARVIK_HAVE_WEBENGINE
  setEngineSwitches();
  auto* view = new QWebEngineView(this);
  view->setContextMenuPolicy(Qt::NoContextMenu);
  connect(view, &QWebEngineView::loadFinished, this, &CWebExplorer::loadFinished);
  layout()->addWidget(view);
  m_pView = view;
  return true;
#else
  return false;
#endif
}

void CWebExplorer::Navigate(const QUrl& url) {
#ifdef ZARVIK_HAVE_WEBENGINE
  if (auto* v = qobject_cast<QWebEngineView*>(m_pView)) v->load(url);
#else
  (void)url;
#endif
}

void CWebExplorer::Refresh() {
#ifdef ZARVIK_HAVE_WEBENGINE
  if (auto* v = qobject_cast<QWebEngineView*>(m_pView)) v->reload();
#endif
}

QUrl CWebExplorer::Url() const {
#ifdef ZARVIK_HAVE_WEBENGINE
  if (auto* v = qobject_cast<QWebEngineView*>(m_pView)) return v->url();
#endif
  return {};
}

QString CWebExplorer::Title() const {
#ifdef ZARVIK_HAVE_WEBENGINE
  if (auto* v = qobject_cast<QWebEngineView*>(m_pView)) return v->title();
#endif
  return {};
}


void PrepareWebEngine() {
#ifdef ZARVIK_HAVE_WEBENGINE
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (!hasGpu()) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  setEngineSwitches();
#endif
}
