#pragma once
// The small pictures of layer states, drawn here: the layer manager's cells and the
// ribbon layer list's lamps.
#include <QPixmap>

namespace layericons {

// The cell icons of the layer manager, 12 x 12 (their order is the cell icon strip's).
enum Cell { kLocked, kUnlocked, kOn, kOff, kFrozen, kThawed, kPlotted, kNotPlotted, kCurrent, kInUse, kCellCount };
const QPixmap& cell(Cell which);
// The ribbon list's lamps, 16 x 16.
const QPixmap& lamp(bool on);
// A square swatch of a colour, side x side, outlined.
QPixmap swatch(QRgb colour, int side);

}  // namespace layericons
