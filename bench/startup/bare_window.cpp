// The least a Qt Widgets program does to show a main window, ending as `zarvik -exit` does:
// the quit is posted before the window is shown, so the loop ends once start-up's events
// are done. The yardstick of bench_startup.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow w;
  w.menuBar()->addMenu(QStringLiteral("File"));
  w.setCentralWidget(new QLabel(QStringLiteral("bare")));
  w.statusBar()->showMessage(QStringLiteral("ready"));
  w.resize(1200, 800);
  QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
  w.show();
  return app.exec();
}
