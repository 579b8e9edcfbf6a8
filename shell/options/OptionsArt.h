#pragma once
// Pictures of the options sheet: the page-header backgrounds 361-364 (350 x 60, one per
// Office 2007 colour style) and the strip 367 of three 32 x 32 page icons.
#include <QImage>
#include <QPixmap>
#include <QRect>

class QPainter;

// 361 silver, 362 blue, 363 black, 364 aqua; null for any other id.
QImage OptionsHeaderBitmap(int id);
// The header bitmap of a theme command (215-218); 0 when the theme has none.
int OptionsHeaderBitmapFor(int theme);
// Icon `index` (0-2) of strip 367.
QPixmap OptionsPageIcon(int index);
// Draws `image` over `target` with its corners kept at their size: the given margins of
// the image are not stretched, only the middle parts are.
void DrawStretchedWithMargins(QPainter& p, const QRect& target, const QImage& image, int left, int top, int right,
                              int bottom);
