#pragma once
// A style that draws the tool bar backgrounds of the style it wraps in small pieces, no
// wider or taller than kPieceSide, within the area being painted. Qt's raster engine hands
// a fill of many spans (a row of a gradient, each pixel of a one-pixel line along the bar)
// to its thread pool and waits for the threads; a piece this small it fills on the
// painting thread, which costs far less than the hand-over, most of all on a busy machine.
// The pixels are the same: the bar's fills and straight lines clipped to a rectangle leave
// every pixel inside it as it was. (Scroll bars are left whole: clipped, the ends of some
// of their lines come out differently.)
#include <QProxyStyle>

namespace zw {

class BandedPaintStyle : public QProxyStyle {
 public:
  // Takes base (as QProxyStyle does).
  explicit BandedPaintStyle(QStyle* base);

  // Widest and tallest piece drawn at once, in pixels: below the number of spans (a row of
  // a fill, a pixel of a one-pixel line) at which the raster engine shares a fill out.
  static constexpr int kPieceSide = 64;

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;

 private:
  template <typename Draw>
  void inPieces(QPainter* painter, const QRect& area, Draw draw) const;
};

}  // namespace zw
