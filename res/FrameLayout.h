#pragma once
// The main frame's command layout (ribbon, menus, toolbars) and the pictures of its bars.
#include <QPixmap>

#include "CommandLayout.h"
#include "Glyphs.h"

namespace zres {

// The one description the ribbon, the classic menus and the toolbars are built from.
const zw::CommandLayoutDef& frameLayout();

// Picture of a command wherever it is placed.
zw::Glyph commandGlyph(int command);

// Image strips by resource id: 110, 115, 113 (16 x 16), 111, 114 (32 x 32), 112 (the
// application button, one image); icon `index` of the strip, null when out of range.
QPixmap stripImage(int strip, int index);
int stripIconCount(int strip);
// Toolbar 128/129 button images (separators not counted) and the menu images 179/180.
QPixmap toolbarImage(int toolbar, int button);
// Pane icons 161-166 at the given size, status icon 374 (11 x 10), animation 373
// (8 frames of 11 x 11), bulletin image 230 (20 x 20).
QPixmap paneIcon(int id, int size);
QPixmap statusIcon();
QList<QPixmap> statusAnimation();
QPixmap bulletinImage();

}  // namespace zres
