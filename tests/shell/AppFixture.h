#pragma once
// A CZarvikApp in the test process with its own profile, runtime folder and program folder.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "HostServices.h"
#include "OdModules.h"
#include "QtTestEnv.h"
#include "ZarvikApp.h"
#include "ZkBusy.h"
#include "ZkString.h"

// The smallest drawing the drawing document opens (an empty DXF); the stand-in documents
// of the other kinds take any readable file.
inline const QByteArray kEmptyDrawing = "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";

inline void touchFile(const QString& path, const QByteArray& data = kEmptyDrawing) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(data);
}

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder whose path holds no "." keeps the extension rules clear.
    home = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/zkapp-XXXXXX");
    ASSERT_TRUE(home->isValid());
    qputenv("XDG_CONFIG_HOME", home->filePath("config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home->path().toUtf8());
    qputenv("XDG_DATA_HOME", home->filePath("data").toUtf8());
    programDir = home->filePath("prog");
    touchFile(programDir + "/Trellup");
    app = std::make_unique<CZarvikApp>();
    app->m_hooks.programFolder = toOdString(programDir);
    app->m_hooks.showMainWindow = false;
    app->SetCommandLine({"zarvik"});
  }
  void TearDown() override {
    if (app) app->ExitInstance();
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ZkResetQuitRequest();
    odUninitializeKit();
    g_strAcadInstallFolder.clear();
    g_strProgramFontsFolder.clear();
  }
  QString path(const QString& name) const { return home->filePath(name); }

  std::unique_ptr<QTemporaryDir> home;
  QString programDir;
  std::unique_ptr<CZarvikApp> app;
};
