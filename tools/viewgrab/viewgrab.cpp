// Runs the program on a drawing offscreen and grabs the main window into a PNG once the
// drawing view is set up, for looking at the view without a display.
// Usage: viewgrab OUT.png TAB FILE [COMMAND...]   (TAB: the layout tab to pick first, -1 for
// none; COMMANDs: command ids sent to the view before the grab, e.g. 32802 for extents, or
// orbit:X,Y to turn view 0 by those angles in radians)
// The interface mode comes from the profile, as for the program.
#include <QApplication>
#include <QDir>
#include <QTabBar>
#include <QTimer>
#include <cstdio>

#include "DwgViewer.h"
#include "MainFrame.h"
#include "ZarvikApp.h"
#include "ZkGuiApplication.h"
#include "ZkString.h"

CZarvikApp theApp;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: viewgrab OUT.png TAB FILE\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  const int tab = std::atoi(argv[2]);
  ZkGuiApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  // The companion program lives in the build folder above tools/.
  theApp.m_hooks.programFolder = toOdString(QDir(QCoreApplication::applicationDirPath() + "/..").absolutePath());
  theApp.SetCommandLine({"zarvik", QString::fromLocal8Bit(argv[3])});
  const int argCount = argc;
  (void)argCount;
  int state = 0, result = 1;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    CMainFrame* frame = GetMainFrame();
    CDwgViewer* view = frame ? frame->findChild<CDwgViewer*>() : nullptr;
    if (!view || !view->Device()) return;
    if (state == 0) {
      frame->setGeometry(0, 0, 1280, 800);
      if (tab >= 0 && view->LayoutTabs() && tab < view->LayoutTabs()->count()) view->LayoutTabs()->setCurrentIndex(tab);
      for (int i = 4; i < argc; ++i) {
        double ax = 0, ay = 0;
        if (std::sscanf(argv[i], "orbit:%lf,%lf", &ax, &ay) == 2)
          view->Device()->viewAtIndex(0)->orbitCamera(ax, ay);
        else
          view->OnCmdMsg(unsigned(std::atoi(argv[i])));
      }
      state = 1;
      return;
    }
    result = frame->grab().save(out) ? 0 : 1;
    std::printf("layout tab %d of %d, paper %d\n", view->ActiveTab(), view->LayoutTabs()->count(), view->IsPaperSpace());
    poll.stop();
    frame->close();
    QCoreApplication::exit(result);
  });
  poll.start(500);
  int rc = theApp.Run();
  return result ? result : rc;
}
