#include "WebExplorer.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QOpenGLContext>
#include <QVBoxLayout>

// Qt GUI's setter of the GL context that the application's GL users share (Qt GUI exports
// it; the web engine itself calls it when it starts with the application).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace {
using MakeWebView = QWidget* (*)(QWidget*);

// The web view module: beside the program, else where the build made it.
MakeWebView webViewMaker() {
  static const MakeWebView make = []() -> MakeWebView {
    QStringList dirs{QCoreApplication::applicationDirPath()};
#ifdef ZARVIK_WEBVIEW_BUILD_DIR
    dirs << QStringLiteral(ZARVIK_WEBVIEW_BUILD_DIR);
#endif
    // The web engine wants the shared context before it loads: made here, not at start-up.
    if (!QOpenGLContext::globalShareContext()) {
      auto* context = new QOpenGLContext(QCoreApplication::instance());
      context->create();
      qt_gl_set_global_share_context(context);
    }
    for (const QString& dir : dirs) {
      QLibrary lib(dir + QStringLiteral("/zarvik_webview"));
      if (auto f = reinterpret_cast<MakeWebView>(lib.resolve("zarvikMakeWebView"))) return f;
    }
    return nullptr;
  }();
  return make;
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
  MakeWebView make = webViewMaker();
  QWidget* view = make ? make(this) : nullptr;
  if (!view) return false;
  connect(view, SIGNAL(loadFinished(bool)), this, SIGNAL(loadFinished(bool)));
  layout()->addWidget(view);
  m_pView = view;
  return true;
}

void CWebExplorer::Navigate(const QUrl& url) {
  if (m_pView) m_pView->setProperty("url", url);
}

void CWebExplorer::Refresh() {
  if (m_pView) QMetaObject::invokeMethod(m_pView, "reload");
}

QString CWebExplorer::Title() const { return m_pView ? m_pView->property("title").toString() : QString(); }
