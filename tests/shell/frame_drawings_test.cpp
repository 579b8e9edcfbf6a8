// The frame with drawings open: the ribbon's layer list (as wide as the ribbon gives it,
// never showing a layer of a drawing other than the active one) and the render modes,
// enabled alike wherever they are placed.
#include <QComboBox>
#include <QListView>
#include <QTest>

#include "AppFixture.h"
#include "DwgViewer.h"
#include "MainFrame.h"
#include "RibbonLayerComboBox.h"
#include "Ribbon.h"
#include <QAction>
#include <QToolBar>
#include <QToolButton>
#include "ZkChildFrame.h"
#include "ZkDocument.h"

namespace {

QByteArray drawingWithLayers(const QStringList& names) {
  QByteArray d = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n" + QByteArray::number(names.size()) + "\n";
  for (const QString& n : names) d += "0\nLAYER\n2\n" + n.toUtf8() + "\n70\n0\n62\n1\n6\nCONTINUOUS\n";
  return d + "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
}

using RibbonLayerList = AppFixture;
using RenderModes = AppFixture;

}  // namespace

TEST_F(RibbonLayerList, WideAsGivenAndFollowsTheActiveDrawing) {
  touchFile(home->filePath("config/Quorlan/Zarvik Plus.ini"), "[Options]\nApplicationToolMode=0\n");
  ASSERT_TRUE(app->InitInstance());
  auto* frame = dynamic_cast<CMainFrame*>(app->GetMainWnd());
  ASSERT_TRUE(frame);
  frame->showNormal();
  frame->resize(1600, 900);
  frame->show();
  touchFile(path("a.dxf"), drawingWithLayers({"WALLS", "DOORS"}));
  touchFile(path("b.dxf"), drawingWithLayers({"PIPES"}));
  ZkDocument* a = app->OpenDocumentFile(path("a.dxf"));
  ZkDocument* b = app->OpenDocumentFile(path("b.dxf"));
  ASSERT_TRUE(a && b);
  auto* list = qobject_cast<CMFCRibbonLayerComboBox*>(frame->m_pLayerCombo);
  ASSERT_NE(list, nullptr);
  frame->m_wndRibbon->setActiveCategory(frame->m_wndRibbon->category(CMainFrame::kBrowseCategory));
  QCoreApplication::processEvents();
  EXPECT_EQ(list->width(), 350);

  auto activate = [&](ZkDocument* d) {
    frame->ActivateChildFrame(d->GetFirstView()->GetParentFrame());
    frame->UpdateFrameCommandUI();
  };
  // The user drops the list down in drawing a and picks DOORS (switching it off).
  activate(a);
  ASSERT_TRUE(list->isEnabled());
  QTest::mouseClick(list, Qt::LeftButton);
  ASSERT_EQ(list->count(), 3);  // "0" and the two
  const int doors = list->findText("DOORS");
  ASSERT_GE(doors, 0);
  QTest::keyClick(list->view(), Qt::Key_Home);
  for (int i = 0; i < doors; ++i) QTest::keyClick(list->view(), Qt::Key_Down);
  QTest::keyClick(list->view(), Qt::Key_Return);
  EXPECT_EQ(list->currentText(), "DOORS");
  // In drawing b the closed list shows none of a's layers; dropped down, b's own.
  activate(b);
  EXPECT_EQ(list->currentText(), QString());
  QTest::mouseClick(list, Qt::LeftButton);
  EXPECT_EQ(list->count(), 2);
  EXPECT_GE(list->findText("PIPES"), 0);
  EXPECT_LT(list->findText("DOORS"), 0);
  EXPECT_EQ(list->currentText(), QString());
  list->hidePopup();
}

// The five render modes are enabled only with the 3D display device, and the full ribbon,
// the ribbon's collapsed panel, the classic menu and the classic toolbar all agree; in the
// full ribbon a disabled button also looks it (its label is drawn lighter).
TEST_F(RenderModes, EnabledAlikeInRibbonPopupMenuAndToolbar) {
  const int modes[] = {32822, 32823, 32824, 32827, 32828};
  int darkestLabel[2] = {255, 255};  // of 32822's label in the full ribbon: disabled, enabled
  auto darkest = [](QWidget* w) {
    const QImage img = w->grab().toImage();
    int lo = 255;
    // the label, right of the 16-pixel icon
    for (int y = 0; y < img.height(); ++y)
      for (int x = 24; x < img.width(); ++x) lo = std::min(lo, img.pixelColor(x, y).lightness());
    return lo;
  };
  for (int toolMode : {0, 1})
    for (const char16_t* device : {u"WinGDI.gs", u"WinDirectX.gs"}) {
      SCOPED_TRACE(toolMode);
      SCOPED_TRACE(QString::fromUtf16(device).toStdString());
      TearDown();
      SetUp();
      touchFile(home->filePath("config/Quorlan/Zarvik Plus.ini"),
                QStringLiteral("[Options]\nApplicationToolMode=%1\nDisplayDevice=%2\n")
                    .arg(toolMode)
                    .arg(QString::fromUtf16(device))
                    .toUtf8());
      ASSERT_TRUE(app->InitInstance());
      auto* frame = dynamic_cast<CMainFrame*>(app->GetMainWnd());
      ASSERT_TRUE(frame);
      frame->showNormal();
      frame->resize(1600, 900);
      frame->show();
      const QString file = path(QStringLiteral("r%1.dxf").arg(toolMode));
      touchFile(file, drawingWithLayers({"A"}));
      ZkDocument* doc = app->OpenDocumentFile(file);
      ASSERT_TRUE(doc);
      frame->ActivateChildFrame(doc->GetFirstView()->GetParentFrame());
      frame->UpdateFrameCommandUI();
      const bool expected = QString::fromUtf16(device) == "WinDirectX.gs";
      for (int id : modes) {
        SCOPED_TRACE(id);
        QList<QWidget*> shown;
        if (toolMode == 0) {
          shown = frame->m_wndRibbon->elementsFor(id);
        } else {
          for (QAction* a : frame->findChildren<QAction*>())
            if (a->data().toInt() == id) EXPECT_EQ(a->isEnabled(), expected) << a->text().toStdString();
          for (QAction* a : frame->m_wndClassicToolBar->actions())
            if (a->data().toInt() == id) shown << frame->m_wndClassicToolBar->widgetForAction(a);
        }
        ASSERT_FALSE(shown.isEmpty());
        for (QWidget* w : shown) EXPECT_EQ(w->isEnabled(), expected);
      }
      if (toolMode == 0) {
        frame->m_wndRibbon->setActiveCategory(frame->m_wndRibbon->category(CMainFrame::kBrowseCategory));
        QCoreApplication::processEvents();
        darkestLabel[expected ? 1 : 0] = darkest(frame->m_wndRibbon->elementsFor(32822).value(0));
        // A narrow window collapses the display panel; its popup holds the same buttons.
        frame->m_wndRibbon->setActiveCategory(frame->m_wndRibbon->category(CMainFrame::kBrowseCategory));
        frame->resize(700, 700);
        QCoreApplication::processEvents();
        zw::RibbonCategory* cat = frame->m_wndRibbon->activeCategory();
        int collapsed = -1;
        for (int i = 0; i < cat->panels().size(); ++i)
          if (cat->isPanelCollapsed(i)) collapsed = i;
        ASSERT_GE(collapsed, 0);
        QTest::mouseClick(cat->collapseButton(collapsed), Qt::LeftButton);
        frame->UpdateFrameCommandUI();
        int inPopup = 0;
        for (int id : modes)
          for (QWidget* w : frame->m_wndRibbon->elementsFor(id))
            if (w->isVisible()) {
              ++inPopup;
              EXPECT_EQ(w->isEnabled(), expected) << id;
            }
        EXPECT_EQ(inPopup, 5);
      }
    }
  EXPECT_GT(darkestLabel[0] - darkestLabel[1], 40) << darkestLabel[0] << " " << darkestLabel[1];
}
