// Grabs the page setup dialog on a layout of a drawing into a PNG, for looking at it
// without a display. The printers are the print system's (with the PDF printer); plot
// style tables come from the folders given.
// Usage: pagesetupgrab DRAWING OUT.png [--layout NAME] [--styles DIR]... [--device NAME] [--table FILE]
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "ExHostAppServices.h"
#include "OdDbDatabase.h"
#include "OdDbPlotSettingsValidatorImpl.h"
#include "OdModules.h"
#include "PageSetupDlg.h"
#include "QtPrinterCatalogue.h"

namespace {
class Host : public ExHostAppServices {
 public:
  void addRef() override {}
  void release() override {}
};
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pagesetupgrab DRAWING OUT.png [--layout NAME] [--styles DIR]... [--device NAME] [--table FILE]\n");
    return 2;
  }
  QApplication qapp(argc, argv);
  OdString layoutName;
  QString device, style;  // chosen in the dialog as a user would
  std::vector<OdString> folders;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--layout")) layoutName = OdString(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--styles")) folders.push_back(OdString(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--device")) device = QString::fromUtf8(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--table")) style = QString::fromUtf8(argv[i + 1]);
  }
  odrxInitStaticModuleMap({});
  ExSystemServices system;
  odInitializeKit(&system);
  Host host;
  odSetHostAppServices(&host);
  InstallQtPrinterCatalogue();
  OdSmartPtr<OdDbPlotSettingsValidatorImpl> validator = new OdDbPlotSettingsValidatorImpl;
  validator->setStyleSheetFolders([&] { return folders; });
  odDbSetPlotSettingsValidator(validator);

  OdDbDatabasePtr db;
  try {
    db = host.readDrawingFile(OdString(argv[1]));
  } catch (const OdError& e) {
    std::fprintf(stderr, "pagesetupgrab: %s\n", e.what());
    return 1;
  }
  OdDbObjectId id = layoutName.isEmpty() ? db->queryCurrentLayoutId() : db->findLayoutNamed(layoutName);
  if (id.isNull()) {
    std::fprintf(stderr, "pagesetupgrab: no layout %s\n", layoutName.toUtf8().c_str());
    return 1;
  }
  OdDbLayoutPtr layout = id.openAs<OdDbLayout>(OdDb::kForWrite);
  CPageSetupDlg dlg(layout.get(), nullptr);
  if (!dlg.OnInitDialog()) {
    std::fprintf(stderr, "pagesetupgrab: the dialog did not initialise\n");
    return 1;
  }
  auto choose = [&](const char* id, const QString& text) {
    auto* combo = dlg.findChild<QComboBox*>(QString::fromLatin1(id));
    const int i = combo ? combo->findText(text) : -1;
    if (i < 0) return false;
    combo->setCurrentIndex(i);
    emit combo->activated(i);
    return true;
  };
  if (!device.isEmpty() && !choose("1143", device)) std::fprintf(stderr, "pagesetupgrab: no device %s\n", qPrintable(device));
  if (!style.isEmpty() && !choose("1268", style)) std::fprintf(stderr, "pagesetupgrab: no table %s\n", qPrintable(style));
  dlg.show();
  int rc = 0;
  QTimer::singleShot(300, [&] {
    if (!dlg.grab().save(QString::fromLocal8Bit(argv[2]))) rc = 1;
    qapp.quit();
  });
  qapp.exec();
  dlg.reject();
  odDbSetPlotSettingsValidator(nullptr);
  return rc;
}
