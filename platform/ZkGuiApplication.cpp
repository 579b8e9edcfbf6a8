#include "ZkGuiApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "ZkBusy.h"

bool ZkInstallQtChineseTranslations() {
  auto* app = QCoreApplication::instance();
  if (!app) return false;
  // Sizes, file types and numbers in Qt's widgets read the Chinese way too.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  auto* t = new QTranslator(app);
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!t->load(QStringLiteral("qtbase_zh_CN"), dir) && !t->load(QStringLiteral("qt_zh_CN"), dir)) {
    delete t;
    return false;
  }
  return QCoreApplication::installTranslator(t);
}

ZkGuiApplication::ZkGuiApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // A Chinese program shows Qt's standard dialogs in Chinese too.
  ZkInstallQtChineseTranslations();
}

bool ZkGuiApplication::notify(QObject* receiver, QEvent* event) {
  if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) {
    ZkPaintScope scope;
    return QApplication::notify(receiver, event);
  }
  return QApplication::notify(receiver, event);
}
