#pragma once
// One QApplication for a test program (offscreen), made before the first test runs.
#include <QApplication>
#include <gtest/gtest.h>

class QtTestEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "zarvik_tests";
      static char* argv[] = {name, nullptr};
      qputenv("QT_QPA_PLATFORM", "offscreen");
      m_app = new QApplication(argc, argv);
      QApplication::setQuitOnLastWindowClosed(false);
    }
  }
  void TearDown() override {}

 private:
  QApplication* m_app = nullptr;
};

inline ::testing::Environment* const g_qtTestEnv = ::testing::AddGlobalTestEnvironment(new QtTestEnv);
