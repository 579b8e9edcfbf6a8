#pragma once
// Icons of our own, drawn with QPainter at any size.
#include <QColor>
#include <QPixmap>

class QPainter;
class QRectF;

namespace zw {

enum class Glyph {
  None, Generic, Open, SaveAs, Print, QuickPrint, PrintPreview, PrintSetup, PageSetup, Close,
  Options, Exit, Browse, Local, Network, Command, Paste, Cut, Copy, Delete, Thumbnails,
  Details, Window, Website, Feedback, Update, Help, Layers, Background, FullScreen, SplitHorz,
  SplitVert, Sync, ZoomWindow, ZoomIn, ZoomOut, Pan, Extents, ActualSize, Render2DWire,
  Render3DWire, Render3DHidden, Render3DConcept, Render3DReal, About, RibbonMinimize, Theme,
  AppLogo, Bulletin, StatusIcon, Busy, Folder, Tools, Display, Software, PrintStyles
};

// Paints the glyph into the rectangle; `frame` turns busy indicators.
void paintGlyph(QPainter& p, const QRectF& r, Glyph g, int frame = 0);
// A transparent pixmap of w x h holding the glyph.
QPixmap glyphPixmap(Glyph g, int w, int h, int frame = 0);

}  // namespace zw
