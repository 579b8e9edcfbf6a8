#pragma once
// What the image-view tests share: an application with a main frame (so that result lines
// and messages have somewhere to go), fixture folders, and ImageMagick as the independent reader.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

#include "ISyncedView.h"
#include "MainFrame.h"
#include "ZarvikApp.h"

struct ImageTestApp {
  CZarvikApp app;
  CMainFrame* frame = nullptr;
  ImageTestApp() {
    app.m_nToolMode = 0;
    frame = new CMainFrame;
    app.SetMainWnd(frame);
    frame->LoadFrame(128);
  }
  ~ImageTestApp() {
    ISyncedView::s_syncViews = nullptr;
    app.SetMainWnd(nullptr);
    delete frame;
  }
  QString lastLine() const { return frame->CommandHistory().isEmpty() ? QString() : frame->CommandHistory().last(); }
};

inline QString fixturesDir() { return QStringLiteral(ZARVIK_FIXTURES_DIR); }
inline bool haveFixtures() { return QFileInfo(fixturesDir() + "/images").isDir(); }

// Runs an ImageMagick program; empty when it is not there or fails.
inline QString magick(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(5000) || !p.waitForFinished(120000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
inline bool haveMagick() { return !magick(QStringLiteral("identify"), {QStringLiteral("-version")}).isEmpty(); }
