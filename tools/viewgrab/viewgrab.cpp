// Runs the program on a drawing, image or Photoshop file offscreen and grabs the main window
// into a PNG once the view is set up, for looking at the view without a display.
// Usage: viewgrab OUT.png TAB FILE [COMMAND...]   (TAB: the layout tab of a drawing or the
// page tab of an image to pick first, -1 for none; COMMANDs: command ids sent to the view
// before the grab, e.g. 32802 for extents or fit, 32800 zoom in, 32801 zoom out, 32813
// actual size of an image, or orbit:X,Y to turn a drawing's view 0 by those angles in radians)
// dialog:CMD sends a command that opens a modal dialog (57609 print preview, 57606 print setup)
// and grabs that dialog instead of the window; printer:NAME lists a printer of that name that
// writes PDF, so a layout naming it can be previewed and printed; saveas:ROW:PATH runs Save As
// (57604) as the menus route it, the user picking row ROW of the dialog and typing PATH.
// With a folder in place of the file: viewgrab OUT.png TAB FOLDER [--details|--thumbnails]
// shows the folder list on FOLDER (picked in the folder tree, as a user would) and grabs the
// window once every thumbnail is in.
// The interface mode comes from the profile, as for the program.
#include <QApplication>
#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTabBar>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "FilesListCtrl.h"

#include "DwgViewer.h"
#include "ImageViewBase.h"
#include "ImageViewer.h"
#include "PageTabStrip.h"
#include "LocalResView.h"
#include "ZarvikView.h"
#include "MainFrame.h"
#include "PrinterCatalogue.h"
#include "ZarvikApp.h"
#include "ZkFileDialog.h"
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
  const QString folder = QString::fromLocal8Bit(argv[3]);
  int state = 0, result = 1;
  if (QFileInfo(folder).isDir()) {
    theApp.SetCommandLine({"zarvik"});
    const bool details = argc > 4 && std::strcmp(argv[4], "--details") == 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      CMainFrame* frame = GetMainFrame();
      CZarvikView* view = frame ? frame->findChild<CZarvikView*>() : nullptr;
      CLocalResView* tree = frame ? frame->findChild<CLocalResView*>() : nullptr;
      if (!view || !tree) return;
      if (state == 0) {
        frame->setGeometry(0, 0, 1280, 800);
        view->OnCmdMsg(details ? 32792 : 32791);
        tree->m_wndFolderTree->SelectPath(QFileInfo(folder).absoluteFilePath());
        state = 1;
        return;
      }
      if (view->ThumbnailsPending() || state++ < 3) return;  // a few more turns for painting
      result = frame->grab().save(out) ? 0 : 1;
      std::printf("folder %s: %d files\n", qPrintable(view->CurrentFolder()), view->List()->Model()->rowCount());
      poll.stop();
      frame->close();
      QCoreApplication::exit(result);
    });
    poll.start(200);
    const int rc = theApp.Run();
    return result ? result : rc;
  }
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    CMainFrame* frame = GetMainFrame();
    CDwgViewer* view = frame ? frame->findChild<CDwgViewer*>() : nullptr;
    CImageViewBase* image = frame ? frame->findChild<CImageViewBase*>() : nullptr;
    if (!(view && view->Device()) && !image) return;
    if (state == 2) return;
    if (state == 0) {
      frame->setGeometry(0, 0, 1280, 800);
      QTabBar* tabs = view ? view->LayoutTabs() : nullptr;
      if (tabs && tab >= 0 && tab < tabs->count()) tabs->setCurrentIndex(tab);
      CPageTabStrip* pages = qobject_cast<CImageViewer*>(image) ? static_cast<CImageViewer*>(image)->PageTabs() : nullptr;
      if (pages && tab >= 0 && tab < pages->count()) pages->setCurrentIndex(tab);
      for (int i = 4; i < argc; ++i) {
        double ax = 0, ay = 0;
        unsigned dialogCmd = 0;
        if (std::strncmp(argv[i], "printer:", 8) == 0) {
          auto catalogue = std::make_shared<FakePrinterCatalogue>();
          catalogue->addPrinter({OdString(argv[i] + 8), {}, 0, true});
          SetPrinterCatalogue(catalogue);
        } else if (std::sscanf(argv[i], "dialog:%u", &dialogCmd) == 1) {
          // The dialog runs its own loop: grab it from inside that loop, then close it.
          state = 2;  // the poll may fire inside the dialog's loop: nothing more to do there
          QTimer::singleShot(3000, [&result, &poll, out] {
            QWidget* dlg = QApplication::activeModalWidget();
            result = dlg && dlg->grab().save(out) ? 0 : 1;
            if (dlg) {
              std::printf("dialog \"%s\" %d x %d\n", qPrintable(dlg->windowTitle()), dlg->width(), dlg->height());
              QStringList texts;
              for (QAction* a : dlg->findChildren<QAction*>())
                if (!a->text().isEmpty()) texts << a->text();
              for (QAbstractButton* b : dlg->findChildren<QAbstractButton*>())
                if (!b->text().isEmpty()) texts << b->text();
              std::printf("texts: %s\n", qPrintable(texts.join(QStringLiteral(" | "))));
            }
            if (auto* d = qobject_cast<QDialog*>(dlg)) d->reject();
            poll.stop();
            if (CMainFrame* f = GetMainFrame()) f->close();
            QCoreApplication::exit(result);
          });
          ZkRouteCommand(frame->GetCommandRoute(), dialogCmd);  // as the menus route it
          return;
        } else if (int row = 0, used = 0; view && std::sscanf(argv[i], "saveas:%d:%n", &row, &used) == 1 && used > 0) {
          const QString target = QString::fromLocal8Bit(argv[i] + used);
          ZkSetSaveDialogHook([row, target](ZkSaveDialogCall& call) -> std::optional<QString> {
            call.filterIndex = row;
            return target;
          });
          ZkRouteCommand(frame->GetCommandRoute(), 57604);
          ZkSetSaveDialogHook({});
          std::printf("saved %s: %s\n", qPrintable(target), QFileInfo::exists(target) ? "yes" : "no");
        } else if (view && std::sscanf(argv[i], "orbit:%lf,%lf", &ax, &ay) == 2)
          view->Device()->viewAtIndex(0)->orbitCamera(ax, ay);
        else if (view)
          view->OnCmdMsg(unsigned(std::atoi(argv[i])));
        else
          image->OnCmdMsg(unsigned(std::atoi(argv[i])));
      }
      state = 1;
      return;
    }
    result = frame->grab().save(out) ? 0 : 1;
    if (view) {
      std::printf("layout tab %d of %d, paper %d\n", view->ActiveTab(), view->LayoutTabs()->count(), view->IsPaperSpace());
    } else {
      const CImagePlacement& p = image->Placement();
      auto* raster = qobject_cast<CImageViewer*>(image);
      std::printf("picture %d x %d drawn %d x %d at (%d, %d), page %d of %d\n", image->ImageWidth(), image->ImageHeight(),
                  p.m_nDrawWidth, p.m_nDrawHeight, p.m_nOffsetX, p.m_nOffsetY, raster ? raster->CurrentPage() + 1 : 1,
                  raster ? std::max(raster->PageCount(), 1) : 1);
    }
    poll.stop();
    frame->close();
    QCoreApplication::exit(result);
  });
  poll.start(500);
  int rc = theApp.Run();
  return result ? result : rc;
}
