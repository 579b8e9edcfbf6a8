#pragma once
// The 3D display device "WinDirectX.gs": the 2D device's drawing for the wireframe
// modes, and a software renderer with a depth buffer for the hidden-line and shaded
// modes (faces of 3D faces, meshes and extrusions, filled planar areas, lines and text).
#include "OdGsQtDevice.h"

class OdGsDxDevice : public OdGsQtDevice {
 public:
  explicit OdGsDxDevice(bool bitmapDevice = false) : OdGsQtDevice(bitmapDevice) {}

  // Renders one view with depth into an image of the view's pixel rectangle (window
  // pixels of the rectangle's top-left corner in origin). Public for tests.
  QImage renderView(const OdGsView& view, QPoint& origin);

 protected:
  bool paintView(QPainter& painter, const OdGsView& view) override;
  bool drawsViewItself(const OdGsView& view) const override;
};

class OdGsDxModule : public OdGsModule {
 public:
  using OdGsModule::OdGsModule;
  OdGsDevicePtr createScreenDevice() override;
  OdGsDevicePtr createBitmapDevice() override;
};

// Entry of the module for the host's static module table.
OdRxModulePtr odgsWinDirectXModuleEntry(const OdString& name);
