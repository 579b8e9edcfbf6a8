#pragma once
#include <QApplication>

// One application object for every test of the process; construct first in a test.
struct AppGuard {
  AppGuard() {
    static int argc = 1;
    static char arg0[] = "frame_tests";
    static char* argv[] = {arg0, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
};
