// The web view of the network pane, in a module of its own: the program loads it (and the
// web engine with it) when the pane is first on screen, so that a run that never shows the
// pane pays nothing for the engine. The pane drives the view through its properties, slots
// and signals.
#include <QDir>
#include <QQuickWindow>
#include <QWebEngineView>
#include <unistd.h>

namespace {
// The engine reads its switches when the first view is made. The engine starts after the
// application, without a GL context shared with it, so it draws in software.
void setEngineSwitches() {
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!flags.contains("--disable-gpu")) flags += " --disable-gpu --disable-gpu-compositing";
  // the browser's sandbox refuses to run as root; elsewhere it stays on
  if (::geteuid() == 0 && !flags.contains("--no-sandbox")) flags += " --no-sandbox";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}
}  // namespace

extern "C" __attribute__((visibility("default"))) QWidget* zarvikMakeWebView(QWidget* parent) {
  static const bool prepared = [] {
    setEngineSwitches();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
  }();
  (void)prepared;
  auto* view = new QWebEngineView(parent);
  view->setContextMenuPolicy(Qt::NoContextMenu);
  return view;
}
