#pragma once
#include <QApplication>

// One application object for every test of the process.
inline QApplication* testApp() {
  static int argc = 1;
  static char arg0[] = "widgets_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

// Put first among a fixture's members so the application exists before any widget.
struct AppGuard {
  AppGuard() { testApp(); }
};
