/*
 * Paints the options sheet's pictures: the four themed page-header backgrounds, the page icons,
 * and a nine-slice draw that lays a header over any size. The header art matches the margins
 * DrawPageHeader passes (83, 58, 266, 1). The glow fills the left 83 pixels, the drafting strokes
 * the right 266, and the rule the bottom row, so only one column and one row of the bitmap get
 * stretched.
 */
#include "OptionsArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// Every header image is 350 x 60 and every page icon 32 x 32.
constexpr int kHeaderWidth = 350, kHeaderHeight = 60, kIcon = 32;

// Per header id: the top and bottom of the vertical fill, the colour of the strokes and rule, and
// the glow behind the icon.
struct HeaderColours {
  QColor top, bottom, line, glow;
};

// Any id other than 361, 363 and 364 gets the 362 colours; OptionsHeaderBitmap rejects
// out-of-range ids before calling this.
HeaderColours coloursOf(int id) {
  switch (id) {
    case 361: return {QColor(0xF4, 0xF5, 0xF7), QColor(0xC9, 0xCE, 0xD6), QColor(0x8A, 0x94, 0xA6), QColor(255, 255, 255)};
    case 363: return {QColor(0x5A, 0x5A, 0x5A), QColor(0x1E, 0x1E, 0x1E), QColor(0xB0, 0xB0, 0xB0), QColor(0x9C, 0xC4, 0xF0)};
    case 364: return {QColor(0xF0, 0xFB, 0xFA), QColor(0xB8, 0xE5, 0xE0), QColor(0x1F, 0x8E, 0x85), QColor(255, 255, 255)};
    case 362:
    default: return {QColor(0xF4, 0xF8, 0xFE), QColor(0xC9, 0xDC, 0xF3), QColor(0x3F, 0x6E, 0xB0), QColor(255, 255, 255)};
  }
}

}  // namespace

// Maps theme commands to header ids: 215 to 362, 216 to 363, 217 to 361, 218 to 364. Any other
// theme gets 0, which DrawPageHeader takes as no bitmap and answers with a palette gradient.
int OptionsHeaderBitmapFor(int theme) {
  switch (theme) {
    case 215: return 362;
    case 216: return 363;
    case 217: return 361;
    case 218: return 364;
    default: return 0;
  }
}

QImage OptionsHeaderBitmap(int id) {
  // Outside 361-364 a null image is returned, so indexing the built list by id - 361 only ever
  // reaches the four made here.
  if (id < 361 || id > 364) return {};
  const HeaderColours c = coloursOf(id);
  QImage img(kHeaderWidth, kHeaderHeight, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The rows near the bottom are the ones stretched to the header's height: they share
  // one colour so the stretch does not show.
  QLinearGradient fill(0, 0, 0, kHeaderHeight);
  fill.setColorAt(0, c.top);
  // With the 0.75 stop, rows 45 to 59 are all c.bottom, which covers row 58, the one row left
  // between the top margin 58 and bottom margin 1 that DrawPageHeader passes.
  fill.setColorAt(0.75, c.bottom);
  fill.setColorAt(1, c.bottom);
  p.fillRect(img.rect(), fill);
  // A soft light behind where the page icon sits.
  QRadialGradient glow(QPointF(36, 26), 40);
  QColor g = c.glow;
  g.setAlpha(110);
  glow.setColorAt(0, g);
  g.setAlpha(0);
  glow.setColorAt(1, g);
  p.fillRect(QRect(0, 0, 83, kHeaderHeight), glow);
  // On the right, the part kept at its size: faint drafting strokes (a grid, an arc and
  // a dimension line) that fade towards the title.
  QLinearGradient fade(kHeaderWidth - 266, 0, kHeaderWidth, 0);
  QColor line = c.line;
  line.setAlpha(0);
  fade.setColorAt(0, line);
  line.setAlpha(120);
  fade.setColorAt(1, line);
  p.setPen(QPen(QBrush(fade), 1));
  // Vertical grid lines at x = 150, 162 ... 342 and horizontal ones at y = 10, 22, 34, 46; the
  // half-pixel offset centres each 1-pixel line on a pixel so antialiasing does not spread it over
  // two.
  for (int x = kHeaderWidth - 200; x < kHeaderWidth; x += 12) p.drawLine(QPointF(x + 0.5, 4), QPointF(x + 0.5, kHeaderHeight - 6));
  for (int y = 10; y < kHeaderHeight - 4; y += 12) p.drawLine(QPointF(kHeaderWidth - 200, y + 0.5), QPointF(kHeaderWidth, y + 0.5));
  p.setPen(QPen(QBrush(fade), 2));
  // Angles are in sixteenths of a degree: the arc runs from 30 to 150 degrees, the upper part of a
  // circle centred at (275, 53).
  p.drawArc(QRectF(kHeaderWidth - 120, 8, 90, 90), 30 * 16, 120 * 16);
  QPainterPath dim;
  // A dimension line at y = 46 from x = 200 to 330, closed by 12-pixel ticks at both ends.
  dim.moveTo(kHeaderWidth - 150, kHeaderHeight - 14);
  dim.lineTo(kHeaderWidth - 20, kHeaderHeight - 14);
  p.drawPath(dim);
  p.drawLine(QPointF(kHeaderWidth - 150, kHeaderHeight - 20), QPointF(kHeaderWidth - 150, kHeaderHeight - 8));
  p.drawLine(QPointF(kHeaderWidth - 20, kHeaderHeight - 20), QPointF(kHeaderWidth - 20, kHeaderHeight - 8));
  // The bottom row: a thin rule under the header.
  p.setPen(c.line);
  // Row 59 is the bottom margin of 1, kept at its size, so the rule stays one pixel thick at any
  // header height.
  p.drawLine(0, kHeaderHeight - 1, kHeaderWidth, kHeaderHeight - 1);
  return img;
}

// Indexes 0 and 1 have their own drawings; any other index, negative included, gets the sheet.
QPixmap OptionsPageIcon(int index) {
  QPixmap pm(kIcon, kIcon);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor dark(0x2F, 0x4F, 0x7F), light(0xE8, 0xF0, 0xFB), accent(0xF0, 0xA0, 0x30);
  switch (index) {
    case 0: {  // general settings: three sliders
      p.setPen(QPen(dark, 2));
      p.setBrush(light);
      p.drawRoundedRect(QRectF(3, 3, 26, 26), 4, 4);
      // Knob x positions for the three sliders, which are drawn at y = 9.5, 16.5 and 23.5.
      const int knobs[3] = {10, 20, 14};
      for (int i = 0; i < 3; ++i) {
        const qreal y = 9.5 + i * 7;
        p.setPen(QPen(dark, 1.5));
        p.drawLine(QPointF(7, y), QPointF(25, y));
        p.setPen(QPen(dark, 1));
        p.setBrush(accent);
        p.drawEllipse(QPointF(knobs[i], y), 2.8, 2.8);
      }
      break;
    }
    case 1: {  // customise: a toolbar strip with a button being added
      p.setPen(QPen(dark, 2));
      p.setBrush(light);
      p.drawRoundedRect(QRectF(2, 6, 28, 12), 3, 3);
      p.setBrush(dark);
      p.setPen(Qt::NoPen);
      // Three 5 x 6 buttons at x = 6, 13 and 20 inside the strip; the accent box below carries a
      // white plus centred at (22, 25).
      for (int i = 0; i < 3; ++i) p.drawRect(QRectF(6 + i * 7, 9, 5, 6));
      p.setBrush(accent);
      p.drawRoundedRect(QRectF(16, 20, 12, 10), 2, 2);
      p.setPen(QPen(Qt::white, 2));
      p.drawLine(QPointF(22, 22), QPointF(22, 28));
      p.drawLine(QPointF(19, 25), QPointF(25, 25));
      break;
    }
    default: {  // any further page: a sheet
      p.setPen(QPen(dark, 2));
      p.setBrush(light);
      p.drawRect(QRectF(7, 3, 18, 26));
      p.setPen(QPen(dark, 1));
      // Text lines at y = 9, 14, 19 and 24.
      for (int y = 9; y < 26; y += 5) p.drawLine(QPointF(10, y), QPointF(22, y));
      break;
    }
  }
  return pm;
}

// Cuts source and target into a 3 x 3 grid at the margins and draws each source cell into the
// matching target cell. Corners keep their size, edges stretch one way and the centre both ways.
void DrawStretchedWithMargins(QPainter& p, const QRect& target, const QImage& image, int left, int top, int right,
                              int bottom) {
  const int w = image.width(), h = image.height();
  // A target smaller than the margins shrinks them alike.
  const int l = std::min(left, target.width() / 2), r = std::min(right, target.width() - l);
  const int t = std::min(top, target.height() / 2), b = std::min(bottom, target.height() - t);
  const int xs[4] = {0, left, w - right, w};
  const int ys[4] = {0, top, h - bottom, h};
  const int xd[4] = {target.left(), target.left() + l, target.left() + target.width() - r, target.left() + target.width()};
  const int yd[4] = {target.top(), target.top() + t, target.top() + target.height() - b, target.top() + target.height()};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const QRect src(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]);
      const QRect dst(xd[col], yd[row], xd[col + 1] - xd[col], yd[row + 1] - yd[row]);
      // Skips cells with no area: a zero margin, a margin the clamp cut to 0, or a source cut that
      // comes out negative when the margins exceed the image.
      if (src.isEmpty() || dst.isEmpty()) continue;
      p.drawImage(dst, image, src);
    }
}
