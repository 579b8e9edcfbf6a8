#pragma once
// A Qt GUI application on the offscreen platform for tests that draw through Qt, made once
// and kept to the end: fonts and devices cached by the kit outlive the test that made them.
#include <QByteArray>
#include <QGuiApplication>

inline void ensureOffscreenGuiApp() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
  }
}
