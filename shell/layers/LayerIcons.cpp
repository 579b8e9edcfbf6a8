/*
 * Paints the layer-state pictures with QPainter on transparent pixmaps and caches them on first
 * use. cell() builds all ten 12-by-12 manager icons once in a function-local static and hands out
 * references to them. lamp() does the same for the two 16-by-16 list lamps, while swatch() paints
 * a fresh square on each call.
 */
#include "LayerIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>

namespace layericons {
namespace {

QPixmap drawCell(Cell which) {
  QPixmap pm(12, 12);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor dark(0x30, 0x30, 0x30);
  switch (which) {
    case kLocked:
    case kUnlocked: {
      p.setPen(QPen(dark, 1.2));
      p.setBrush(Qt::NoBrush);
      // drawArc angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half. The
      // unlocked shackle is shifted right so that it looks open.
      if (which == kLocked) p.drawArc(QRectF(3, 1, 6, 7), 0, 180 * 16);
      else p.drawArc(QRectF(5.5, 0.5, 6, 7), 0, 180 * 16);
      p.setBrush(which == kLocked ? QColor(0xE0, 0xB0, 0x30) : QColor(0xF0, 0xE0, 0x90));
      p.drawRect(QRectF(2, 5, 8, 6));
      break;
    }
    case kOn:
    case kOff: {
      p.setPen(QPen(dark, 0.8));
      p.setBrush(which == kOn ? QColor(0xFF, 0xE0, 0x30) : QColor(0x50, 0x60, 0x90));
      p.drawEllipse(QRectF(2, 0.5, 8, 8));
      p.setBrush(QColor(0x90, 0x90, 0x90));
      p.drawRect(QRectF(4, 8.5, 4, 3));
      break;
    }
    case kFrozen: {
      p.setPen(QPen(QColor(0x30, 0x70, 0xD0), 1.2));
      for (int i = 0; i < 3; ++i) {
        // Three lines through the centre at 0, 60 and 120 degrees, each 10 pixels long, give six
        // spokes.
        const double a = i * M_PI / 3;
        p.drawLine(QPointF(6 - 5 * std::cos(a), 6 - 5 * std::sin(a)), QPointF(6 + 5 * std::cos(a), 6 + 5 * std::sin(a)));
      }
      break;
    }
    case kThawed: {
      p.setPen(QPen(QColor(0xE0, 0x90, 0x10), 1.0));
      for (int i = 0; i < 8; ++i) {
        // Eight rays at 45-degree steps, running from radius 3.5 to 5.5 around the centre,
        // surround the disc drawn next.
        const double a = i * M_PI / 4;
        p.drawLine(QPointF(6 + 3.5 * std::cos(a), 6 + 3.5 * std::sin(a)), QPointF(6 + 5.5 * std::cos(a), 6 + 5.5 * std::sin(a)));
      }
      p.setBrush(QColor(0xFF, 0xC0, 0x20));
      p.drawEllipse(QPointF(6, 6), 2.5, 2.5);
      break;
    }
    case kPlotted:
    case kNotPlotted: {
      p.setPen(QPen(dark, 0.8));
      p.setBrush(QColor(0xD8, 0xD8, 0xD8));
      p.drawRect(QRectF(1, 4, 10, 5));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(3, 1, 6, 3));
      p.drawRect(QRectF(3, 8, 6, 3));
      if (which == kNotPlotted) {
        p.setPen(QPen(QColor(0xD0, 0x20, 0x20), 1.6));
        p.drawLine(QPointF(1, 11), QPointF(11, 1));
      }
      break;
    }
    case kCurrent: {
      p.setPen(QPen(QColor(0x10, 0x90, 0x10), 2.0));
      p.drawPolyline(QPolygonF({QPointF(1.5, 6.5), QPointF(4.5, 9.5), QPointF(10.5, 2.5)}));
      break;
    }
    case kInUse: {
      p.setPen(QPen(QColor(0x40, 0x60, 0xA0), 0.8));
      p.setBrush(QColor(0x90, 0xB0, 0xE0));
      p.drawRect(QRectF(2, 2, 8, 8));
      break;
    }
    // kCellCount is only the count, so its pixmap stays blank.
    case kCellCount:
      break;
  }
  return pm;
}

}  // namespace

const QPixmap& cell(Cell which) {
  // Built on the first call only; which must be below kCellCount for the index to be in range.
  static const std::array<QPixmap, kCellCount> strip = [] {
    std::array<QPixmap, kCellCount> s;
    for (int i = 0; i < kCellCount; ++i) s[std::size_t(i)] = drawCell(Cell(i));
    return s;
  }();
  return strip[std::size_t(which)];
}

const QPixmap& lamp(bool on) {
  static const std::array<QPixmap, 2> lamps = [] {
    std::array<QPixmap, 2> l;
    for (int i = 0; i < 2; ++i) {
      QPixmap pm(16, 16);
      pm.fill(Qt::transparent);
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(QColor(0x40, 0x40, 0x40), 0.8));
      // Index 0 is the lit lamp and index 1 the dark one, matching the lookup below.
      p.setBrush(i == 0 ? QColor(0xFF, 0xE0, 0x30) : QColor(0x50, 0x60, 0x90));
      p.drawEllipse(QRectF(3, 1, 10, 10));
      p.setBrush(QColor(0x90, 0x90, 0x90));
      p.drawRect(QRectF(5.5, 11, 5, 4));
      l[std::size_t(i)] = pm;
    }
    return l;
  }();
  return lamps[on ? 0 : 1];
}

QPixmap swatch(QRgb colour, int side) {
  QPixmap pm(side, side);
  pm.fill(QColor::fromRgb(colour));
  QPainter p(&pm);
  p.setPen(QColor(0x40, 0x40, 0x40));
  // With integer coordinates the outline covers the outermost pixels; for a side of 10 it runs
  // from 0 to 9.
  p.drawRect(0, 0, side - 1, side - 1);
  return pm;
}

}  // namespace layericons
