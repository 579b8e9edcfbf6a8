// A drawing whose regeneration would not end in a lifetime: 40 blocks, each inserting the
// next twice. Opened as a user opens it, the picture stops at the bound and the command
// window says so; Esc pressed while it regenerates stops it sooner, and says that.
#include <QCoreApplication>
#include <QKeyEvent>

#include "AppFixture.h"
#include "DwgViewer.h"
#include "MainFrame.h"
#include "OdGiVectorizer.h"
#include "ResStrings.h"
#include "ZkDocument.h"

namespace {

// DXF of blocks LEVEL0..LEVEL39, each a line and two inserts of the next; one insert of
// LEVEL0 in model space.
QByteArray fanOutDxf() {
  QByteArray d = "0\nSECTION\n2\nBLOCKS\n";
  for (int k = 0; k < 40; ++k) {
    const QByteArray name = "LEVEL" + QByteArray::number(k);
    d += "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n30\n0\n3\n" + name + "\n";
    d += "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
    if (k + 1 < 40)
      for (int j = 0; j < 2; ++j)
        d += "0\nINSERT\n8\n0\n2\nLEVEL" + QByteArray::number(k + 1) + "\n10\n" + QByteArray::number(j * 0.5) +
             "\n20\n0\n30\n0\n";
    d += "0\nENDBLK\n8\n0\n";
  }
  d += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nLEVEL0\n10\n0\n20\n0\n30\n0\n0\nENDSEC\n0\nEOF\n";
  return d;
}

class Regeneration : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(app->InitInstance());
    frame = dynamic_cast<CMainFrame*>(app->GetMainWnd());
    ASSERT_TRUE(frame);
    frame->show();
  }
  CDwgViewer* openFanOut() {
    const QString p = path("fanout.dxf");
    touchFile(p, fanOutDxf());
    ZkDocument* doc = app->OpenDocumentFile(p);
    return doc ? dynamic_cast<CDwgViewer*>(doc->GetFirstView()) : nullptr;
  }
  int count(const QString& line) const { return int(frame->CommandHistory().count(line)); }
  CMainFrame* frame = nullptr;
};

TEST_F(Regeneration, FanOutStopsAtTheBoundAndTheCommandWindowSaysSo) {
  CDwgViewer* view = openFanOut();
  ASSERT_TRUE(view);
  view->repaint();
  EXPECT_EQ(count(LoadResString(41470)), 1);
  // Painted again from the graphics cache: said once.
  view->repaint();
  EXPECT_EQ(count(LoadResString(41470)), 1);
  EXPECT_EQ(count(LoadResString(41471)), 0);
}

TEST_F(Regeneration, EscWhileRegeneratingStopsIt) {
  CDwgViewer* view = openFanOut();
  ASSERT_TRUE(view);
  view->repaint();
  const int bound = count(LoadResString(41470));
  OdGsModelPtr model = view->Device()->queryGsModel();
  const std::size_t bounded = model->displayList(odgiKeyOf(view->database()->queryModelSpaceId()))->prims.size();
  // Esc waits in the queue as a key the user pressed while the picture was being made.
  QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  view->RegenerateView();
  EXPECT_EQ(count(LoadResString(41471)), 1);
  OdGiDisplayListPtr dl = model->displayList(odgiKeyOf(view->database()->queryModelSpaceId()));
  EXPECT_EQ(dl->stopped, OdGiDisplayList::Stop::kCancelled);
  // Stopped short of the bound: how far it got depends on how fast this machine regenerates
  // until Esc is first looked for.
  EXPECT_LT(dl->prims.size(), bounded);
  // The next regeneration runs to its bound again.
  view->RegenerateView();
  EXPECT_EQ(count(LoadResString(41470)), bound + 1);
}

}  // namespace
