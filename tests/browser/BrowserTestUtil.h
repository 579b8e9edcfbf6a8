/*
 * Helpers for the folder-browser tests. FakeHost is the browser host while it exists and records
 * opened files, activated categories and shell-command notifications. Small helpers write and read
 * sample files, and waitUntil pumps the Qt event loop until a condition holds, which
 * waitForThumbnails uses to wait for a view's thumbnails. A macro skips tests when the sample
 * drawings are absent.
 */
#pragma once
// Folders of sample files, a host that records what the folder list asks of it, and waiting
// for a listing's thumbnails.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "BrowserHost.h"
#include "QtTestEnv.h"
#include "ZarvikView.h"

struct FakeHost : CBrowserHost {
  // The global host points at this object only for its lifetime, so the object must outlive the
  // browser code under test.
  FakeHost() { SetBrowserHost(this); }
  ~FakeHost() override { SetBrowserHost(nullptr); }
  int ThumbnailType() const override { return type; }
  void SetThumbnailType(int t) override { type = t; }
  std::uint32_t ThumbnailBackground() const override { return colour; }
  void SetThumbnailBackground(std::uint32_t c) override { colour = c; }
  void OpenFile(const QString& path) override { opened << path; }
  void ActivateCategory(int index) override { category = index; }
  void AfterShellCommand() override { ++notifications; if (onNotify) onNotify(); }
  QString ProgramFolder() const override { return QDir::tempPath(); }
  int type = 3;
  std::uint32_t colour = 0xFFFFFF;
  QStringList opened;
  int category = -1;
  int notifications = 0;
  std::function<void()> onNotify;
};

inline void writeFile(const QString& path, const QByteArray& data = "x") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  // On failure ASSERT_TRUE returns from this void function, so nothing is written and the test
  // fails with the path.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(data);
}

inline QByteArray readAll(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as empty, the same as an empty file.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the event loop until done() or the time is up.
template <typename F>
bool waitUntil(F done, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    // Each pass handles events for up to 20 ms and then sleeps 1 ms. The loop gives up after ms
    // milliseconds, 20 s by default.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

inline bool waitForThumbnails(const CZarvikView& view) { return waitUntil([&] { return !view.ThumbnailsPending(); }); }

inline QString fixturesDir() { return QStringLiteral(ZARVIK_FIXTURES_DIR); }
// GTEST_SKIP returns from the enclosing test body, so the macro goes at the start of a test.
#define BROWSER_FIXTURES_OR_SKIP()                                                   \
  if (!QFileInfo(fixturesDir() + "/drawings/dwg").isDir()) {                        \
    GTEST_SKIP() << "sample files not found at " << fixturesDir().toStdString();    \
  }
