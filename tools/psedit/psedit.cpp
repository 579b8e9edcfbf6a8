// Edits a CTB/STB plot-style table file directly, without a drawing: the plot-style table
// editor on the file's table. Save As on the form-view page writes the edits.
// Usage: psedit FILE [--grab OUT.png [--page 0|1] [--row N]]
//   --grab shows the editor on the given page (and style), grabs it into a PNG and exits.
#include <QApplication>
#include <QListWidget>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "OdModules.h"
#include "OdPsPlotStyleServicesImpl.h"
#include "PsTableEditorDlg.h"
#include "PsTableFile.h"
#include "PsTbEditFormViewPage.h"
#include "ResStrings.h"
#include "ZkMessageBox.h"

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: psedit FILE [--grab OUT.png [--page 0|1] [--row N]]\n");
    return 2;
  }
  const char* grab = nullptr;
  int page = 0, style = 0;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--grab") && i + 1 < argc) grab = argv[++i];
    else if (!std::strcmp(argv[i], "--page") && i + 1 < argc) page = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--row") && i + 1 < argc) style = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "psedit: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  QApplication qapp(argc, argv);
  odrxInitStaticModuleMap({{u"PlotStyleServices", odPsPlotStyleServicesEntry}});
  const QString path = QString::fromLocal8Bit(argv[1]);
  QString why;
  OdPsPlotStyleTablePtr table = PsReadTableFile(path, &why);
  if (!table) {
    std::fprintf(stderr, "psedit: %s: %s\n", argv[1], why.toLocal8Bit().constData());
    return 1;
  }
  if (!grab) return EditPlotStyleTable(nullptr, path, table) ? 0 : 1;

  CPsTableEditorDlg dlg;
  dlg.SetFileName(path);
  dlg.SetTable(table.get());
  dlg.show();
  dlg.tabs()->setCurrentIndex(page);
  dlg.formViewPage()->styleList()->setCurrentRow(style);
  int rc = 0;
  QTimer::singleShot(100, [&] {
    if (!dlg.grab().save(QString::fromLocal8Bit(grab))) rc = 1;
    qapp.quit();
  });
  qapp.exec();
  return rc;
}
