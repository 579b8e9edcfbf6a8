/*
 * Tests the frame's small custom controls as real widgets: the bitmap picker combo's item heights,
 * insertion rules and item drawing, a colour edit, a colour label and a toolbar label. Drawing is
 * checked by painting into images or grabbing widgets and then reading their pixels. Each test
 * holds an AppGuard for its whole run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "BitmapPickerCombo.h"
#include "ColorEdit.h"
#include "ColorStatic.h"
#include "ToolbarLabel.h"
#include "frame_test_app.h"

namespace {

// A pixmap of one colour, so every pixel of the drawn bitmap is known in advance.
QPixmap solid(int w, int h, QColor c) {
  QPixmap pm(w, h);
  pm.fill(c);
  return pm;
}

TEST(BitmapPickerCombo, HeightsFollowTheTallestBitmap) {
  AppGuard g;
  CBitmapPickerCombo combo;
  const QPixmap a = solid(20, 14, Qt::red), b = solid(16, 16, Qt::blue);
  const QString one = QStringLiteral("一");
  EXPECT_EQ(combo.InsertBitmap(-1, &a, &one), 0);
  // Heights follow the tallest bitmap plus 6. The 14-high bitmap gives 20 here, and the 16-high
  // one added below raises every height, -1 included, to 22.
  EXPECT_EQ(combo.GetItemHeight(0), 20);
  EXPECT_EQ(combo.GetItemHeight(-1), 20);
  EXPECT_EQ(combo.InsertBitmap(combo.count(), &b, nullptr), 1);  // null text: an empty item
  EXPECT_EQ(combo.itemText(1), QString());
  for (int i : {-1, 0, 1}) EXPECT_EQ(combo.GetItemHeight(i), 22) << i;
  // Widths are tracked on their own: after the 16-wide bitmap is added, the 20-wide first one is
  // still the widest.
  EXPECT_EQ(combo.maxBitmapWidth(), 20);
  // The item's data is the address of the pixmap that was inserted.
  EXPECT_EQ(combo.GetItemData(0), reinterpret_cast<quintptr>(&a));
  // an item without a bitmap takes the current heights only when the next bitmap comes
  EXPECT_EQ(combo.InsertBitmap(0, nullptr, &one), 0);
  EXPECT_EQ(combo.count(), 3);
  // Index 7 lies past the count of 3, so the insert returns -1 and the count does not change.
  EXPECT_EQ(combo.InsertBitmap(7, &a, &one), -1);  // beyond the end
  EXPECT_EQ(combo.count(), 3);
}

TEST(BitmapPickerCombo, PlainStringsAreRefused) {
  AppGuard g;
  CBitmapPickerCombo combo;
  EXPECT_EQ(combo.AddString(QStringLiteral("x")), -1);
  EXPECT_EQ(combo.InsertString(0, QStringLiteral("x")), -1);
  EXPECT_EQ(combo.count(), 0);
}

// Paints one item into a transparent 60x22 image, so any pixel the item leaves unpainted keeps
// alpha 0.
QImage drawItem(CBitmapPickerCombo& combo, int index, bool selected) {
  QImage img(60, 22, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  combo.DrawItem(p, img.rect(), index, selected, false);
  return img;
}

TEST(BitmapPickerCombo, ItemDrawing) {
  AppGuard g;
  CBitmapPickerCombo combo;
  const QPixmap red = solid(16, 16, Qt::red);
  const QString text = QStringLiteral("WWWWWW");
  combo.InsertBitmap(-1, &red, &text);
  combo.InsertBitmap(-1, &red, &text);
  combo.SetItemData(1, CBitmapPickerCombo::kNoDraw);
  const QColor highlight = combo.palette().color(QPalette::Highlight);

  // bitmap at left + 2, centred by the tallest height
  QImage normal = drawItem(combo, 0, false);
  // x = 2 + 8 is the middle of the 16-wide bitmap placed at left + 2, and y = 11 is the middle of
  // the 22-high image.
  EXPECT_EQ(normal.pixelColor(2 + 8, 11), QColor(Qt::red));
  EXPECT_EQ(normal.pixelColor(1, 1), combo.palette().color(QPalette::Base));

  // no-draw item: the selection colour fills it, nothing else
  QImage hidden = drawItem(combo, 1, true);
  // Samples every third pixel in both directions, which is dense enough to catch any text or
  // bitmap drawn over the fill.
  for (int x = 0; x < hidden.width(); x += 3)
    for (int y = 0; y < hidden.height(); y += 3) ASSERT_EQ(hidden.pixelColor(x, y), highlight) << x << "," << y;

  // disabled: nothing filled, the bitmap still drawn
  combo.setEnabled(false);
  QImage off = drawItem(combo, 0, true);
  // Alpha 0 at (1,1) shows that no background was filled, even though the item is drawn as
  // selected.
  EXPECT_EQ(off.pixelColor(1, 1).alpha(), 0);
  EXPECT_EQ(off.pixelColor(2 + 8, 11), QColor(Qt::red));
}

TEST(SmallControls, ColourEditKeepsItsBackgroundWhenReadOnly) {
  AppGuard g;
  CColorEdit edit;
  edit.SetBackgroundColor(QColor(0x20, 0x40, 0x60));
  edit.MakeReadOnly();
  EXPECT_TRUE(edit.isReadOnly());
  edit.resize(80, 24);
  const QImage img = edit.grab().toImage();
  // The centre of the grabbed 80x24 edit still shows the colour that was set, after it was made
  // read-only.
  EXPECT_EQ(img.pixelColor(40, 12), QColor(0x20, 0x40, 0x60));
  CColorStatic label;
  label.SetWhiteBackground();
  EXPECT_EQ(label.backgroundColor(), QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(label.textColor(), QColor(Qt::black));
}

TEST(SmallControls, ToolbarLabelLooksTheSameWhenDisabled) {
  AppGuard g;
  CToolbarLabel on(QStringLiteral("地址"), 1234), off(QStringLiteral("地址"), 1234);
  on.resize(60, 22);
  off.resize(60, 22);
  off.setEnabled(false);
  // Comparing the two grabbed images whole shows that disabling the label changes no pixel.
  EXPECT_EQ(on.grab().toImage(), off.grab().toImage());
  EXPECT_EQ(off.commandId(), 1234);
  // A label made by CreateObject has no command, no text and image index -1.
  std::unique_ptr<CToolbarLabel> made(CToolbarLabel::CreateObject());
  EXPECT_EQ(made->commandId(), 0);
  EXPECT_TRUE(made->text().isEmpty());
  EXPECT_EQ(made->imageIndex(), -1);
}

}  // namespace
