/*
 * Wraps a base style and, for tool bar backgrounds only, repeats the base drawing once for each
 * square of at most kPieceSide pixels, each clipped to its square. Every other control goes
 * straight to the base style.
 */
#include "BandedPaintStyle.h"

#include <QPaintEngine>
#include <QPainter>
#include <QStyleOption>

namespace zw {

BandedPaintStyle::BandedPaintStyle(QStyle* base) : QProxyStyle(base) {}

template <typename Draw>
void BandedPaintStyle::inPieces(QPainter* painter, const QRect& area, Draw draw) const {
  // What will really be painted: the area within the painter's clip and the system clip
  // (the part of the window being repainted), in the painter's coordinates.
  QRegion region(area);
  const QPaintEngine* engine = painter->paintEngine();
  // Only at most a translation maps the painter's coordinates onto whole-pixel squares. A scaled
  // or rotated painter, or one without an engine, draws in one piece.
  const bool plain = painter->transform().type() <= QTransform::TxTranslate;
  if (!plain || !engine) {
    draw();
    return;
  }
  if (const QRegion system = engine->systemClip(); !system.isEmpty())
    region &= painter->deviceTransform().inverted().map(system);
  if (painter->hasClipping()) region &= painter->clipRegion();
  if (region.isEmpty()) return;
  for (const QRect& r : region) {
    for (int top = r.top(); top <= r.bottom(); top += kPieceSide) {
      // Example: a rectangle 150 pixels wide from x 0 gives pieces at 0, 64 and 128, the last 22
      // wide.
      for (int left = r.left(); left <= r.right(); left += kPieceSide) {
        painter->save();
        painter->setClipRect(QRect(left, top, std::min(kPieceSide, r.right() + 1 - left), std::min(kPieceSide, r.bottom() + 1 - top)),
                             Qt::IntersectClip);
        draw();
        painter->restore();
      }
    }
  }
}

void BandedPaintStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
  if (element == CE_ToolBar && option && painter)
    inPieces(painter, option->rect, [&] { QProxyStyle::drawControl(element, option, painter, widget); });
  else
    QProxyStyle::drawControl(element, option, painter, widget);
}

}  // namespace zw
