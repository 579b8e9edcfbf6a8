#pragma once
// The program's QApplication: every paint of every widget runs inside a ZkPaintScope, so
// long work that shows status texts never pumps events from inside a paint.
#include <QApplication>

// Loads Qt's own Simplified Chinese texts (standard dialogs and buttons) into the
// application; false when the translations are not installed.
bool ZkInstallQtChineseTranslations();

class ZkGuiApplication : public QApplication {
  Q_OBJECT
 public:
  ZkGuiApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
