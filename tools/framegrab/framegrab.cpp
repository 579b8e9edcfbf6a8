// Grabs the main frame offscreen into a PNG, for looking at the bars without a display.
// Usage: framegrab MODE CATEGORY OUT.png [app|split|theme=ID|size=WxH|options=PAGE[,ID]]
//   MODE 0 ribbon, 1 classic; CATEGORY the ribbon category to bring forward;
//   "app" opens the application menu, "split" opens three windows and splits them,
//   "theme=ID" applies a theme (210-218), "size=WxH" sizes the frame, "options=PAGE,ID"
//   grabs the options sheet on that page with theme ID.
#include <QAbstractButton>
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "ChildFrame.h"
#include "MainFrame.h"
#include "OptionsDlg.h"
#include <QListWidget>
#include "ResStrings.h"
#include "Ribbon.h"
#include "ZarvikApp.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: framegrab MODE CATEGORY OUT.png [app|split|theme=ID|size=WxH|options=PAGE[,ID]]\n");
    return 2;
  }
  QApplication qapp(argc, argv);
  CZarvikApp app;
  app.m_nToolMode = std::atoi(argv[1]);
  auto* frame = new CMainFrame;
  app.SetMainWnd(frame);
  if (!frame->LoadFrame(128)) return 1;
  frame->setGeometry(0, 0, 1280, 800);
  frame->show();
  const QString extra = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
  const QStringList titles = {LoadResString(307), QStringLiteral("plan.dwg"), QStringLiteral("photo.png")};
  for (const QString& t : titles) {
    auto* f = new CChildFrame;
    f->SetFrameTitle(t);
    frame->AddChildFrame(f);
  }
  frame->UpdateChildFrameList();
  if (extra == QLatin1String("split")) frame->SendCommand(32805);
  if (extra.startsWith(QLatin1String("theme="))) frame->SendCommand(extra.mid(6).toUInt());
  if (extra.startsWith(QLatin1String("size="))) {
    const QStringList wh = extra.mid(5).split(QLatin1Char('x'));
    if (wh.size() == 2) frame->resize(wh[0].toInt(), wh[1].toInt());
  }
  frame->ActivateCategory(std::atoi(argv[2]));
  if (frame->m_wndRibbon && frame->m_wndRibbon->category(std::atoi(argv[2])))
    frame->m_wndRibbon->setActiveCategory(frame->m_wndRibbon->category(std::atoi(argv[2])));
  frame->UpdateFrameCommandUI();
  int rc = 0;
  QTimer::singleShot(200, [&] {
    QPixmap shot = frame->grab();
    if (extra == QLatin1String("app") && frame->m_wndRibbon) {
      zw::RibbonAppMenu* m = frame->m_wndRibbon->applicationMenu();
      m->setRecentFiles({QStringLiteral("/home/user/plan.dwg"), QStringLiteral("/home/user/photo.png")});
      m->popupBelow(frame->m_wndRibbon->applicationButton());
      shot = m->grab();
    }
    if (extra.startsWith(QLatin1String("options="))) {
      const QStringList v = extra.mid(8).split(QLatin1Char(','));
      if (v.size() > 1) frame->SendCommand(v[1].toUInt());
      auto* sheet = new COptionsPropSheet(frame, frame->m_wndRibbon);
      sheet->show();
      sheet->pageList()->setCurrentRow(v[0].toInt());
      for (int i = 0; i < 20; ++i) QApplication::processEvents();
      shot = sheet->grab();
    }
    if (!shot.save(QString::fromLocal8Bit(argv[3]))) rc = 1;
    qapp.quit();
  });
  qapp.exec();
  app.SetMainWnd(nullptr);
  delete frame;
  return rc;
}
