/*
 * Tests ElementStatusBar's id-keyed panes, its progress element, free-width accounting and icon
 * animation, and also CaptionBar's command button, text and alignment.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include "CaptionBar.h"
#include "ElementStatusBar.h"
#include "test_app.h"

namespace {

TEST(ElementStatusBar, PanesByIdProgressAndAnimation) {
  testApp();
  zw::ElementStatusBar bar;
  bar.resize(600, 24);
  bar.addTextPane(120, QStringLiteral("就绪"), zw::ElementStatusBar::Main);
  bar.addTextPane(121, QString(), zw::ElementStatusBar::Extended);
  EXPECT_TRUE(bar.setPaneText(121, QStringLiteral("1.0, 2.0")));
  EXPECT_EQ(bar.paneText(121), QStringLiteral("1.0, 2.0"));
  // An unknown id is reported by false instead of creating a pane.
  EXPECT_FALSE(bar.setPaneText(999, QStringLiteral("x")));

  const int free = bar.freeWidth();
  EXPECT_GT(free, 300);
  bar.addProgress(183, 150, 22, zw::ElementStatusBar::Main);
  ASSERT_NE(bar.progress(183), nullptr);
  EXPECT_EQ(bar.progress(183)->maximum(), 100);
  // A 150-wide progress bar must take more than 140 pixels out of the width the panes leave free.
  EXPECT_LT(bar.freeWidth(), free - 140);
  EXPECT_TRUE(bar.removeElement(183));
  EXPECT_FALSE(bar.hasElement(183));
  // Removal reports false once the id is gone.
  EXPECT_FALSE(bar.removeElement(183));

  QPixmap icon(11, 10);
  icon.fill(Qt::green);
  bar.addIconPane(102, icon, zw::ElementStatusBar::Main);
  QList<QPixmap> frames;
  for (int i = 0; i < 8; ++i) {
    QPixmap f(11, 11);
    f.fill(QColor::fromHsv(i * 40, 200, 200));
    frames << f;
  }
  bar.playAnimation(102, frames, 500);
  EXPECT_TRUE(bar.isAnimating(102));
  bar.setPaneIcon(102, icon);  // the still icon ends the animation
  EXPECT_FALSE(bar.isAnimating(102));
  // The 11x10 size shows that the still icon is displayed, not one of the 11x11 frames; the
  // static_cast relies on icon panes being labels.
  EXPECT_EQ(static_cast<QLabel*>(bar.element(102))->pixmap().size(), QSize(11, 10));
}

TEST(CaptionBar, ButtonRunsItsCommandAndTextKeepsAlignment) {
  testApp();
  zw::CaptionBar bar(nullptr, 221);
  bar.setButton(QStringLiteral("转向(&G)..."), 32817, true, false);
  bar.setText(QStringLiteral("这是公告栏，进行动态信息发布"), Qt::AlignLeft);
  int ran = 0;
  QObject::connect(&bar, &zw::CaptionBar::buttonClicked, [&](int id) { ran = id; });
  bar.button()->click();
  // The signal carries the command id that was given to setButton.
  EXPECT_EQ(ran, 32817);
  EXPECT_EQ(bar.text(), QStringLiteral("这是公告栏，进行动态信息发布"));
  EXPECT_EQ(bar.textAlignment(), Qt::AlignLeft);
}

}  // namespace
