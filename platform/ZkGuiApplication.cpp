#include "ZkGuiApplication.h"

#include "ZkBusy.h"

ZkGuiApplication::ZkGuiApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ZkGuiApplication::notify(QObject* receiver, QEvent* event) {
  if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) {
    ZkPaintScope scope;
    return QApplication::notify(receiver, event);
  }
  return QApplication::notify(receiver, event);
}
