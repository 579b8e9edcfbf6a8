#pragma once
// The set-up the drawing view makes, without a window: a bitmap device from the display
// module, bound to the current layout, coloured as the view colours it, drawn once.
#include <QImage>

#include "OdGiContextForDbDatabase.h"
#include "OdGsLayoutHelper.h"

struct OdGsOffscreenOptions {
  int width = 1600, height = 1200;
  OdString layout;        // empty: the current layout
  long background = -1;   // 0xRRGGBB; -1: black for model space, white paper for layouts
  OdString device = u"WinGDI.gs";
  int renderMode = -1;
  bool smooth = false;    // smooth lines and text, as the screen draws them
  // A camera for view 0 instead of the extents, as a print places it: the background
  // then fills the whole picture, as on paper, and viewports have no borders.
  bool camera = false;
  // Without a camera: the view the layout opens with (its saved view) instead of the extents.
  bool openingView = false;
  OdGePoint3d target;
  OdGeVector3d direction{0, 0, 1}, up{0, 1, 0};
  double fieldWidth = 1, fieldHeight = 1;
};

class OdGsOffscreenRenderer : public OdGiContextForDbDatabase {
 public:
  // The picture of the layout. Raises OdError when the layout or the device cannot be had.
  // Naming a layout makes it the drawing's current one; otherwise the drawing is left as it was.
  QImage render(OdDbDatabase* db, const OdGsOffscreenOptions& options);
  OdGsLayoutHelperPtr helper() const { return m_helper; }
  void addRef() override {}
  void release() override {}

 private:
  OdGsLayoutHelperPtr m_helper;
};
