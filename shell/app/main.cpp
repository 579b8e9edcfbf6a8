#include "ZkGuiApplication.h"

#include "ZarvikApp.h"

// The one application object, built before the framework starts.
CZarvikApp theApp;

int main(int argc, char** argv) {
  ZkGuiApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zarvik"));
  QApplication::setQuitOnLastWindowClosed(false);  // the main frame's close ends the run
  theApp.SetEndProcessAtExit(true);
  return theApp.Run();
}
