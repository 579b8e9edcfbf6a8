/*
 * Draws the program's own icons as vector shapes in a 16 by 16 design space, so one drawing serves
 * every size. paintGlyph saves the painter, maps the target rectangle onto that space, sets the
 * ink pen and offers the glyph to five group functions in turn. The first group that knows the
 * glyph draws it and returns true; when none does, a plain tile is drawn instead. Helpers draw the
 * parts several glyphs share (page, folder, magnifier, printer, cube), and glyphPixmap wraps
 * paintGlyph to fill a transparent pixmap.
 */
#include "Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace zw {
namespace {

// Palette shared by every glyph; kInk is also the default pen that paintGlyph sets before any
// group draws, and the helpers that change the pen put this one back.
const QColor kInk(40, 60, 100);
const QColor kBlue(60, 120, 200);
const QColor kYellow(240, 196, 64);
const QColor kRed(210, 60, 50);
const QColor kGreen(60, 160, 80);
const QColor kPaper(250, 250, 250);
const QColor kGrey(150, 155, 165);

// A sheet of paper with its top right corner cut off 3 units on each side, filled with kPaper and
// outlined by whatever pen is current.
void page(QPainter& p, QRectF r) {
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - 3, r.top());
  path.lineTo(r.right(), r.top() + 3);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setBrush(kPaper);
  p.drawPath(path);
}
// The body starts 2 units below the top so the tab, 40% of the width and 2.5 units tall, sits
// above it; the open variant adds a front flap whose top is 5 units down and leans right, drawn in
// the lighter yellow over the darker body.
void folder(QPainter& p, QRectF r, bool open) {
  p.setBrush(kYellow.darker(110));
  p.drawRect(QRectF(r.left(), r.top() + 2, r.width(), r.height() - 2));
  p.drawRect(QRectF(r.left(), r.top(), r.width() * 0.4, 2.5));
  if (open) {
    QPolygonF f{{r.left() + 2, r.top() + 5}, {r.right() + 1, r.top() + 5}, {r.right() - 1, r.bottom()}, {r.left(), r.bottom()}};
    p.setBrush(kYellow);
    p.drawPolygon(f);
  }
}
// sign chooses the mark inside the lens: 0 for none, a negative value for a minus, a positive one
// for a plus (the plus is the minus with a vertical stroke added). The handle runs diagonally from
// 0.7 to 1.8 radii out, e.g. centre (6.5, 6.5) and radius 4.5 give a handle from about (9.65,
// 9.65) to (14.6, 14.6).
void magnifier(QPainter& p, QPointF c, qreal rad, int sign) {
  p.setBrush(QColor(210, 230, 250));
  p.drawEllipse(c, rad, rad);
  p.setPen(QPen(kInk, 2.0));
  p.drawLine(c + QPointF(rad * 0.7, rad * 0.7), c + QPointF(rad * 1.8, rad * 1.8));
  p.setPen(QPen(kInk, 1.2));
  if (sign != 0) p.drawLine(c - QPointF(rad * 0.55, 0), c + QPointF(rad * 0.55, 0));
  if (sign > 0) p.drawLine(c - QPointF(0, rad * 0.55), c + QPointF(0, rad * 0.55));
  // Puts the default ink pen back so whatever a caller draws next is not drawn with the 1.2 or 2.0
  // pen.
  p.setPen(QPen(kInk, 1.0));
}
// Paper feeding in at the top, a grey body, paper coming out below and a small green light; the
// coordinates are fixed, so the printer always fills the whole design square.
void printer(QPainter& p) {
  p.setBrush(kPaper);
  p.drawRect(QRectF(4, 1.5, 8, 5));
  p.setBrush(kGrey);
  p.drawRoundedRect(QRectF(1.5, 6, 13, 6), 1, 1);
  p.setBrush(kPaper);
  p.drawRect(QRectF(4, 10, 8, 4.5));
  p.setBrush(kGreen);
  p.drawEllipse(QPointF(12.5, 8), 0.8, 0.8);
}
// A cube in fixed coordinates from three faces: front, top and right side. When shaded, the top is
// lightened and the side darkened by 30% from face to suggest light from above; otherwise all
// three are outlines only.
void cube(QPainter& p, const QColor& face, bool hiddenLines, bool shaded) {
  QPolygonF front{{2, 6}, {10, 6}, {10, 14}, {2, 14}};
  QPolygonF top{{2, 6}, {6, 2}, {14, 2}, {10, 6}};
  QPolygonF side{{10, 6}, {14, 2}, {14, 10}, {10, 14}};
  p.setBrush(shaded ? face : Qt::NoBrush);
  p.drawPolygon(front);
  p.setBrush(shaded ? face.lighter(130) : Qt::NoBrush);
  p.drawPolygon(top);
  p.setBrush(shaded ? face.darker(130) : Qt::NoBrush);
  p.drawPolygon(side);
  // The three dashed lines are the back edges meeting at (6, 10), the corner the front face hides;
  // the pen is reset afterwards for the caller.
  if (hiddenLines) {
    p.setPen(QPen(kGrey, 0.8, Qt::DashLine));
    p.drawLine(QPointF(2, 14), QPointF(6, 10));
    p.drawLine(QPointF(6, 10), QPointF(14, 10));
    p.drawLine(QPointF(6, 10), QPointF(6, 2));
    p.setPen(QPen(kInk, 1.0));
  }
}

// Files, printing and closing. False when the glyph is not one of them.
bool fileGlyph(QPainter& p, Glyph g) {
  // Returning false from the default case lets paintGlyph pass the glyph on to the next group.
  switch (g) {
    case Glyph::Open: folder(p, {1, 3, 13, 10}, true); break;
    case Glyph::Folder: folder(p, {1, 3, 14, 10}, false); break;
    case Glyph::Browse:
      folder(p, {1, 2, 12, 9}, false);
      magnifier(p, {10, 10}, 3, 0);
      break;
    case Glyph::SaveAs:
      p.setBrush(kBlue);
      p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
      p.setBrush(kPaper);
      p.drawRect(QRectF(4, 1.5, 8, 5));
      p.setBrush(kGrey);
      p.drawRect(QRectF(4, 9, 8, 5.5));
      p.setPen(QPen(kRed, 1.5));
      p.drawLine(QPointF(9, 12), QPointF(15, 6));
      break;
    case Glyph::Print: printer(p); break;
    case Glyph::QuickPrint:
      printer(p);
      p.setPen(QPen(kYellow.darker(130), 1.5));
      p.drawLine(QPointF(0.5, 3), QPointF(3, 3));
      p.drawLine(QPointF(0.5, 5), QPointF(3, 5));
      break;
    // Drawing the magnifier after the page places the lens over the page's lower right area.
    case Glyph::PrintPreview:
      page(p, {2, 1, 10, 14});
      magnifier(p, {9, 9}, 3.5, 0);
      break;
    case Glyph::PrintSetup:
      printer(p);
      p.setBrush(kYellow);
      p.drawEllipse(QPointF(12.5, 12.5), 3, 3);
      break;
    case Glyph::PageSetup:
      page(p, {2, 1, 11, 14});
      p.setPen(QPen(kBlue, 1.0, Qt::DotLine));
      p.drawRect(QRectF(4, 3.5, 6.5, 9));
      break;
    case Glyph::PrintStyles:
      page(p, {2, 1, 11, 14});
      // Three strokes with hue 0, 110 and 220 and widths 1.5, 2.0 and 2.5, placed at y 4.5, 8 and
      // 11.5, so each style line differs in both colour and thickness.
      for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(QColor::fromHsv(i * 110, 200, 200), 1.5 + i * 0.5));
        p.drawLine(QPointF(4, 4.5 + i * 3.5), QPointF(11, 4.5 + i * 3.5));
      }
      break;
    case Glyph::Close:
      page(p, {2, 1, 11, 14});
      p.setPen(QPen(kRed, 2.0));
      p.drawLine(QPointF(9, 9), QPointF(15, 15));
      p.drawLine(QPointF(15, 9), QPointF(9, 15));
      break;
    case Glyph::Exit:
      p.setBrush(QColor(170, 110, 60));
      p.drawRect(QRectF(2, 1.5, 8, 13));
      p.setPen(QPen(kRed, 2.0));
      p.drawLine(QPointF(8, 8), QPointF(15, 8));
      p.drawLine(QPointF(12, 5), QPointF(15, 8));
      p.drawLine(QPointF(12, 11), QPointF(15, 8));
      break;
    default: return false;
  }
  return true;
}

// The clipboard. False when the glyph is not one of them.
bool editGlyph(QPainter& p, Glyph g) {
  switch (g) {
    case Glyph::Paste:
      p.setBrush(QColor(180, 130, 70));
      p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12.5), 1, 1);
      p.setBrush(kGrey);
      p.drawRect(QRectF(4, 1, 5, 3));
      page(p, {7, 6, 8, 9.5});
      break;
    case Glyph::Cut:
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(kInk, 1.2));
      p.drawLine(QPointF(5, 1), QPointF(10, 10));
      p.drawLine(QPointF(11, 1), QPointF(6, 10));
      p.setPen(QPen(kRed, 1.4));
      p.drawEllipse(QPointF(5, 12.5), 2.3, 2.3);
      p.drawEllipse(QPointF(11, 12.5), 2.3, 2.3);
      break;
    case Glyph::Copy:
      page(p, {1.5, 1.5, 8.5, 10.5});
      page(p, {6, 4.5, 8.5, 10.5});
      break;
    case Glyph::Delete:
      p.setPen(QPen(kRed, 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(3, 3), QPointF(13, 13));
      p.drawLine(QPointF(13, 3), QPointF(3, 13));
      break;
    default: return false;
  }
  return true;
}

// Panes, lists and settings. False when the glyph is not one of them.
bool paneGlyph(QPainter& p, Glyph g) {
  switch (g) {
    case Glyph::Options:
    case Glyph::Tools: {
      p.setBrush(kGrey);
      QPainterPath gear;
      // Eight teeth 45 degrees apart, each a 2.8-unit square centred 6 units from (8, 8); with the
      // radius-5 disc they overlap its rim.
      for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        gear.addRect(QRectF(8 + 6 * qCos(a) - 1.4, 8 + 6 * qSin(a) - 1.4, 2.8, 2.8));
      }
      gear.addEllipse(QPointF(8, 8), 5, 5);
      // simplified() merges the teeth and the disc into one outline, so the overlapping edges
      // inside the gear are not stroked; the paper-coloured hole is drawn on top afterwards.
      p.drawPath(gear.simplified());
      p.setBrush(kPaper);
      p.drawEllipse(QPointF(8, 8), 2, 2);
      break;
    }
    case Glyph::Local:
      p.setBrush(kBlue.lighter(140));
      p.drawRect(QRectF(1.5, 2, 13, 9));
      p.setBrush(kGrey);
      p.drawRect(QRectF(5, 12, 6, 2.5));
      break;
    case Glyph::Network:
    case Glyph::Website:
      p.setBrush(kBlue.lighter(150));
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      p.drawEllipse(QRectF(5, 1.5, 6, 13));
      p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
      // Website is the Network globe with a pointer arrow added over its lower right.
      if (g == Glyph::Website) {
        p.setBrush(kRed);
        p.drawPolygon(QPolygonF{{9, 9}, {15.5, 12}, {12, 12.5}, {11, 15.5}});
      }
      break;
    case Glyph::Command:
      p.setBrush(QColor(30, 30, 40));
      p.drawRect(QRectF(1.5, 2.5, 13, 11));
      p.setPen(QPen(QColor(120, 230, 120), 1.2));
      p.drawPolyline(QPolygonF{{3.5, 5.5}, {6, 8}, {3.5, 10.5}});
      p.drawLine(QPointF(7, 11), QPointF(11, 11));
      break;
    case Glyph::Thumbnails:
      p.setBrush(kBlue.lighter(150));
      // A 2 by 2 grid of 6-unit squares with a 1-unit gap: x and y each take the offsets 1.5 and
      // 8.5.
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) p.drawRect(QRectF(1.5 + x * 7, 1.5 + y * 7, 6, 6));
      break;
    case Glyph::Details:
      // Four rows 3.5 units apart, each a small square bullet followed by a line; the line's y of
      // 3.2 is the middle of the 2.5-unit square that starts at 2.
      for (int i = 0; i < 4; ++i) {
        p.setBrush(kBlue.lighter(140));
        p.drawRect(QRectF(1.5, 2 + i * 3.5, 2.5, 2.5));
        p.drawLine(QPointF(6, 3.2 + i * 3.5), QPointF(14.5, 3.2 + i * 3.5));
      }
      break;
    case Glyph::Window:
      p.setBrush(kPaper);
      p.drawRect(QRectF(1.5, 1.5, 9, 8));
      p.setBrush(kBlue);
      p.drawRect(QRectF(1.5, 1.5, 9, 2));
      p.setBrush(kPaper);
      p.drawRect(QRectF(5.5, 6.5, 9, 8));
      p.setBrush(kBlue);
      p.drawRect(QRectF(5.5, 6.5, 9, 2));
      break;
    case Glyph::Layers:
      // Drawn from the bottom layer (i = 2) upward, so the top layer, painted last, covers the
      // ones beneath it; hues 200, 120 and 40 tell the three layers apart.
      for (int i = 2; i >= 0; --i) {
        p.setBrush(QColor::fromHsv(40 + i * 80, 150, 240));
        p.drawPolygon(QPolygonF{{8, 1.5 + i * 3.5}, {15, 4.5 + i * 3.5}, {8, 7.5 + i * 3.5}, {1, 4.5 + i * 3.5}});
      }
      break;
    case Glyph::Background:
      p.setBrush(Qt::black);
      p.drawRect(QRectF(1.5, 1.5, 9, 9));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(5.5, 5.5, 9, 9));
      break;
    case Glyph::Display:
      magnifier(p, {6.5, 6.5}, 4.5, 0);
      break;
    case Glyph::Software:
      p.setBrush(kBlue);
      p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
      p.setPen(QPen(Qt::white, 1.5));
      p.drawPolyline(QPolygonF{{4.5, 4.5}, {11.5, 4.5}, {4.5, 11.5}, {11.5, 11.5}});
      break;
    default: return false;
  }
  return true;
}

// The drawing view: zoom, pan, windows and render modes. False when the glyph is not one of them.
bool viewGlyph(QPainter& p, Glyph g) {
  switch (g) {
    case Glyph::FullScreen:
      p.setBrush(kBlue.lighter(160));
      p.drawRect(QRectF(1.5, 2.5, 13, 11));
      p.setPen(QPen(kInk, 1.5));
      p.drawPolyline(QPolygonF{{3.5, 7}, {3.5, 4.5}, {6, 4.5}});
      p.drawPolyline(QPolygonF{{12.5, 9}, {12.5, 11.5}, {10, 11.5}});
      break;
    case Glyph::SplitHorz:
    case Glyph::SplitVert:
      p.setBrush(kPaper);
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      p.setPen(QPen(kBlue, 2.0));
      if (g == Glyph::SplitHorz)
        p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));  // side by side
      else
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));  // one above the other
      break;
    case Glyph::Sync:
      p.setBrush(kPaper);
      p.drawRect(QRectF(1, 3, 6, 10));
      p.drawRect(QRectF(9, 3, 6, 10));
      p.setPen(QPen(kGreen, 1.5));
      p.drawLine(QPointF(4, 8), QPointF(12, 8));
      p.drawPolyline(QPolygonF{{10, 6}, {12, 8}, {10, 10}});
      p.drawPolyline(QPolygonF{{6, 6}, {4, 8}, {6, 10}});
      break;
    case Glyph::ZoomWindow:
      p.setPen(QPen(kInk, 1.0, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(1.5, 1.5, 9, 7));
      p.setPen(QPen(kInk, 1.0));
      magnifier(p, {9.5, 9.5}, 3, 0);
      break;
    case Glyph::ZoomIn: magnifier(p, {6.5, 6.5}, 4.5, +1); break;
    case Glyph::ZoomOut: magnifier(p, {6.5, 6.5}, 4.5, -1); break;
    case Glyph::Extents:
      p.setBrush(kPaper);
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(kBlue.lighter(150));
      p.drawRect(QRectF(4, 4, 8, 8));
      p.setPen(QPen(kInk, 1.2));
      // Four lines run from the corners of the frame toward the centre and stop 55% of the way out
      // from (8, 8); for the corner (1.5, 1.5) that is 8 - 6.5 * 0.55 = 4.425, just past the inner
      // box at 4.
      for (QPointF c : {QPointF(1.5, 1.5), QPointF(14.5, 1.5), QPointF(1.5, 14.5), QPointF(14.5, 14.5)})
        p.drawLine(c, QPointF(8, 8) + (c - QPointF(8, 8)) * 0.55);
      break;
    case Glyph::Pan:
      p.setBrush(kInk);
      p.drawLine(QPointF(8, 1), QPointF(8, 15));
      p.drawLine(QPointF(1, 8), QPointF(15, 8));
      p.drawPolygon(QPolygonF{{8, 0.5}, {6, 3}, {10, 3}});
      p.drawPolygon(QPolygonF{{8, 15.5}, {6, 13}, {10, 13}});
      p.drawPolygon(QPolygonF{{0.5, 8}, {3, 6}, {3, 10}});
      p.drawPolygon(QPolygonF{{15.5, 8}, {13, 6}, {13, 10}});
      break;
    case Glyph::ActualSize: {
      p.setBrush(kPaper);
      p.drawRect(QRectF(1.5, 2.5, 13, 11));
      QFont f = p.font();
      // Pixel size 7 is in design units, so the scale set in paintGlyph enlarges the text together
      // with the frame.
      f.setPixelSize(7);
      f.setBold(true);
      p.setFont(f);
      p.drawText(QRectF(1.5, 2.5, 13, 11), Qt::AlignCenter, QStringLiteral("1:1"));
      break;
    }
    case Glyph::Render2DWire:
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(2.5, 2.5, 11, 11));
      p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
      break;
    case Glyph::Render3DWire: cube(p, kBlue, false, false); break;
    case Glyph::Render3DHidden: cube(p, kPaper, true, true); break;
    case Glyph::Render3DConcept: cube(p, QColor(230, 170, 90), false, true); break;
    case Glyph::Render3DReal: cube(p, QColor(120, 160, 210), false, true); break;
    case Glyph::RibbonMinimize:
      p.setPen(QPen(kInk, 1.6));
      p.drawPolyline(QPolygonF{{4, 10}, {8, 6}, {12, 10}});
      break;
    default: return false;
  }
  return true;
}

// The program itself: help, updates, theme, logo, status and busy marks. False when the glyph is not one of them.
bool appGlyph(QPainter& p, Glyph g, int frame) {
  switch (g) {
    case Glyph::Feedback:
      p.setBrush(kPaper);
      p.drawRect(QRectF(1.5, 3.5, 13, 9));
      p.drawPolyline(QPolygonF{{1.5, 3.5}, {8, 9}, {14.5, 3.5}});
      break;
    case Glyph::Update: {
      p.setPen(QPen(kGreen, 2.0));
      p.setBrush(Qt::NoBrush);
      // Qt measures arc angles in sixteenths of a degree: the arc starts at 30 degrees and sweeps
      // 280, leaving an 80-degree gap where the arrowhead is drawn.
      p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 280 * 16);
      p.setBrush(kGreen);
      p.setPen(Qt::NoPen);
      p.drawPolygon(QPolygonF{{10.5, 0.5}, {15, 4.5}, {9.5, 6}});
      break;
    }
    case Glyph::Help:
    case Glyph::About: {
      p.setBrush(g == Glyph::Help ? kBlue : kGreen);
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      p.setPen(Qt::white);
      QFont f = p.font();
      f.setBold(true);
      f.setPixelSize(10);
      p.setFont(f);
      // The same circle serves both glyphs; only the fill colour and the letter drawn in white
      // differ.
      p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, g == Glyph::Help ? QStringLiteral("?") : QStringLiteral("i"));
      break;
    }
    case Glyph::Theme:
      p.setBrush(QColor(230, 210, 170));
      p.drawEllipse(QRectF(1.5, 2.5, 13, 11));
      for (int i = 0; i < 4; ++i) {
        p.setBrush(QColor::fromHsv(i * 90, 220, 230));
        // Four paint dots in two staggered rows: i % 2 picks the column and i / 2 the row, shifted
        // right 2 units per row, giving (4.5, 5.5), (8.5, 5.5), (6.5, 9.5) and (10.5, 9.5).
        p.drawEllipse(QPointF(4.5 + (i % 2) * 4 + (i / 2) * 2, 5.5 + (i / 2) * 4), 1.4, 1.4);
      }
      break;
    case Glyph::AppLogo: {
      QRadialGradient grad(QPointF(7, 6), 9);
      grad.setColorAt(0, QColor(120, 180, 255));
      grad.setColorAt(1, QColor(20, 70, 160));
      p.setBrush(grad);
      p.setPen(QPen(QColor(20, 50, 110), 0.6));
      p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
      p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(QPolygonF{{4.5, 4.5}, {11.5, 4.5}, {4.5, 11.5}, {11.5, 11.5}});
      break;
    }
    case Glyph::Bulletin:
      p.setBrush(kYellow);
      p.drawPolygon(QPolygonF{{8, 1.5}, {15, 14}, {1, 14}});
      p.setPen(QPen(kInk, 1.6));
      p.drawLine(QPointF(8, 5.5), QPointF(8, 10));
      p.drawPoint(QPointF(8, 12.3));
      break;
    case Glyph::StatusIcon:
      p.setBrush(kGreen);
      p.drawEllipse(QRectF(2, 2, 12, 12));
      break;
    case Glyph::Busy:
      p.setPen(Qt::NoPen);
      // Eight dots 45 degrees apart on a circle of radius 5.5; frame picks which dot is fully
      // opaque.
      for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        // Age counts how far behind the lead dot this dot is; with frame 3, dot 3 has age 0 and
        // alpha 255, dot 2 has age 1 and alpha 227, and dot 4 has age 7 and alpha 59, so advancing
        // frame from 0 to 7 turns the bright dot around the ring.
        const int age = (i - frame + 8) % 8;
        p.setBrush(QColor(40, 90, 170, 255 - age * 28));
        p.drawEllipse(QPointF(8 + 5.5 * qCos(a), 8 + 5.5 * qSin(a)), 1.6, 1.6);
      }
      break;
    default: return false;
  }
  return true;
}

}  // namespace

// Glyph::None draws nothing and leaves the painter untouched; every other glyph draws inside r,
// and save/restore keeps the brush, pen, font and transform the caller had.
void paintGlyph(QPainter& p, const QRectF& r, Glyph g, int frame) {
  if (g == Glyph::None) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(r.topLeft());
  // Maps the 16-unit design square onto r: a 32 by 32 rectangle gives a scale of 2, so a 1.0 pen
  // becomes 2 pixels wide; a non-square rectangle stretches the glyph.
  p.scale(r.width() / 16.0, r.height() / 16.0);
  p.setPen(QPen(kInk, 1.0));
  // The groups are tried in order and the && chain stops at the first one that returns true, so
  // each glyph is drawn exactly once.
  if (!fileGlyph(p, g) && !editGlyph(p, g) && !paneGlyph(p, g) && !viewGlyph(p, g) && !appGlyph(p, g, frame)) {
    // Any other: a plain tile.
    p.setBrush(kGrey.lighter(130));
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
  }
  p.restore();
}

// The pixmap is cleared to transparent before painting, so only the glyph's own shapes are opaque;
// the QPainter is bound to pm for the whole function.
QPixmap glyphPixmap(Glyph g, int w, int h, int frame) {
  QPixmap pm(w, h);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  paintGlyph(p, QRectF(0, 0, w, h), g, frame);
  return pm;
}

}  // namespace zw
