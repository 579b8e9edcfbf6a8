// The tool bar background drawn in small pieces: the same pixels as the wrapped style's.
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <gtest/gtest.h>

#include "BandedPaintStyle.h"
#include "test_app.h"

namespace {
// Fusion, noting the clip of each tool bar background it is asked to draw.
struct Watched : QProxyStyle {
  Watched() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  void drawControl(ControlElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
    if (e == CE_ToolBar) clips.push_back(p->hasClipping() ? p->clipBoundingRect().toAlignedRect() : o->rect);
    QProxyStyle::drawControl(e, o, p, w);
  }
  mutable std::vector<QRect> clips;
};
}  // namespace

TEST(BandedPaintStyle, ToolBarsAreDrawnInSmallPiecesThatLookTheSame) {
  testApp();
  QMainWindow window;  // the style draws the bar's gradient and lines only for a main window's bars
  QToolBar* bar = window.addToolBar(QStringLiteral("bar"));
  QStyleOptionToolBar option;
  option.initFrom(bar);
  option.rect = QRect(0, 0, 1000, 37);
  option.state |= QStyle::State_Horizontal;
  option.toolBarArea = Qt::TopToolBarArea;

  // Whole, in pieces, and in pieces within a clip of several rectangles (a bar behind buttons).
  const QRegion buttons = QRegion(0, 0, 1000, 37) - QRegion(20, 4, 300, 28) - QRegion(400, 4, 24, 28);
  for (const bool clipped : {false, true}) {
    auto* watched = new Watched;
    zw::BandedPaintStyle banded(watched);
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QImage whole(1000, 37, QImage::Format_ARGB32_Premultiplied), pieces = whole;
    whole.fill(Qt::magenta);
    pieces.fill(Qt::magenta);
    {
      QPainter p(&whole);
      if (clipped) p.setClipRegion(buttons);
      fusion->drawControl(QStyle::CE_ToolBar, &option, &p, bar);
    }
    {
      QPainter p(&pieces);
      if (clipped) p.setClipRegion(buttons);
      banded.drawControl(QStyle::CE_ToolBar, &option, &p, bar);
    }
    EXPECT_EQ(whole, pieces) << clipped;
    ASSERT_GE(watched->clips.size(), 16u) << clipped;
    for (const QRect& c : watched->clips) {
      EXPECT_LE(c.width(), zw::BandedPaintStyle::kPieceSide);
      EXPECT_LE(c.height(), zw::BandedPaintStyle::kPieceSide);
    }
  }
}
