/*
 * Renders a database layout to an image. It switches the layout, attaches the database to itself
 * as context, loads the named display module (preferring a bitmap device), wraps the device in a
 * layout helper, sets colours, borders, output size, render mode and camera, redraws, and returns
 * the picture kept by a Qt device. The layout switch must come before the helper is created, since
 * the helper captures the current layout.
 */
#include "OdGsOffscreenRenderer.h"

#include <vector>

#include "OdGsQtDevice.h"
#include "OdModules.h"

QImage OdGsOffscreenRenderer::render(OdDbDatabase* db, const OdGsOffscreenOptions& o) {
  if (!o.layout.isEmpty()) db->switchCurrentLayout(o.layout);
  attachDatabase(db);
  enableGsModel(true);
  OdRxModulePtr mod = odrxDynamicLinker().loadModuleByName(o.device, false);
  auto gs = OdSmartPtr<OdGsModule>::cast(mod);
  if (!gs) throw OdError(eNotApplicable, "no display module");
  OdGsDevicePtr device = gs->createBitmapDevice();
  if (!device) device = gs->createScreenDevice();
  // Antialiasing is set only when the device exposes that property.
  if (device->propertyDictionary()->containsKey(OdString("Antialiasing")))
    device->propertyDictionary()->storeAt(OdString("Antialiasing"), OdRxObjectPtr(new OdRxVariantValue(o.smooth)));
  m_helper = OdGsLayoutHelper::createForActiveLayout(device, this);
  bool paper = !db->queryTileMode();
  // A background of 0xRRGGBB, such as 0x336699, becomes ODRGB(0x33, 0x66, 0x99). A negative value
  // selects black for model space and white for paper.
  auto toColorref = [](long rgb) { return ODRGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); };
  ODCOLORREF modelColor = o.background >= 0 ? toColorref(o.background) : ODRGB(0, 0, 0);
  ODCOLORREF paperColor = o.background >= 0 ? toColorref(o.background) : ODRGB(255, 255, 255);
  if (!paper) {
    m_helper->changeBackgroundColor(modelColor);
    m_helper->changePalette(paletteForBackground(modelColor), 256);
  } else {
    std::vector<ODCOLORREF> pal(paletteForBackground(paperColor), paletteForBackground(paperColor) + 256);
    // Entry 0 is set to the paper colour, which is what the sheet's fill uses.
    pal[0] = paperColor;
    m_helper->changePalette(pal.data(), 256);
    // With a camera the background is the paper colour; otherwise the area around the sheet is
    // grey.
    m_helper->changeBackgroundColor(o.camera ? paperColor : ODRGB(173, 174, 173));
    setPaletteBackground(paperColor);
  }
  // Viewport borders as the view draws them: entry 7 of the palette for the model colour.
  if (m_helper->countViews() > 1 && !o.camera) {
    ODCOLORREF border = paletteForBackground(ODRGB(0, 0, 0))[7];
    if (paper) border = paletteForBackground(paperColor)[7];
    // Paper layouts leave view 0, the sheet, without a border.
    for (int i = paper ? 1 : 0; i < m_helper->countViews(); ++i) {
      m_helper->viewAtIndex(i)->showViewportBorder(true);
      m_helper->viewAtIndex(i)->changeViewportBorderProps(border, 1);
    }
  }
  // The size is set before zooming and redrawing, since both depend on the output rectangle.
  m_helper->resizeOutput(OdGsDCRect(0, o.width, o.height, 0));
  if (o.renderMode >= 0) m_helper->viewAtIndex(0)->changeRenderMode(o.renderMode);
  if (o.camera)
    m_helper->viewAtIndex(0)->placeCamera(o.target + o.direction, o.target, o.up, o.fieldWidth, o.fieldHeight);
  else if (!o.openingView)
    m_helper->zoomExtents();
  m_helper->redrawViews();
  auto dev = OdSmartPtr<OdGsQtDevice>::tryCast(m_helper->underlyingDevice());
  if (!dev) throw OdError(eNotApplicable, "the device keeps no picture");
  return dev->image();
}
