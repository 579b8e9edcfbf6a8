#pragma once
// Binds a device to a layout of a database: the model layout (one view from the
// active viewport record) or a paper layout (the sheet as view 0, one view of
// model space per viewport, clipped to it). The helper stands for the device.
#include <map>

#include "OdDbDatabase.h"
#include "OdGiContextForDbDatabase.h"
#include "OdGsDevice.h"

class OdGsLayoutHelper;
// The paper sheet of a layout in paper-space units, placed by its margins, plot origin and
// "plot centred"; false (and the layout's limits) when the paper size is unusable.
bool odgsSheetOfLayout(const OdDbLayout& layout, OdGePoint2d& sheetMin, OdGePoint2d& sheetMax);

using OdGsLayoutHelperPtr = OdSmartPtr<OdGsLayoutHelper>;

class OdGsLayoutHelper : public OdGsDevice {
 public:
  // The helper for the database's current layout; raises OdError without a database.
  static OdGsLayoutHelperPtr createForActiveLayout(const OdGsDevicePtr& device, OdGiContextForDbDatabase* ctx);

  OdDbObjectId queryLayoutId() const { return m_layoutId; }
  OdGsDevicePtr underlyingDevice() const { return m_device; }
  // The view showing a viewport (VIEWPORT entity or VPORT record); null when none.
  OdGsViewPtr queryGsView(const OdDbObjectId& viewportId) const;

  OdRxDictionaryPtr propertyDictionary() override { return m_device->propertyDictionary(); }
  OdGsViewPtr createView() override { return m_device->createView(); }
  void addView(const OdGsViewPtr& v) override { m_device->addView(v); }
  void insertView(int i, const OdGsViewPtr& v) override { m_device->insertView(i, v); }
  bool eraseView(const OdGsViewPtr& v) override { return m_device->eraseView(v); }
  void eraseAllViews() override { m_device->eraseAllViews(); }
  int countViews() const override { return m_device->countViews(); }
  OdGsViewPtr viewAtIndex(int i) const override { return m_device->viewAtIndex(i); }
  OdGiFontResolver* defaultFontResolver() override { return m_device->defaultFontResolver(); }
  void changeBackgroundColor(ODCOLORREF c) override { m_device->changeBackgroundColor(c); }
  ODCOLORREF queryBackgroundColor() const override { return m_device->queryBackgroundColor(); }
  void changePalette(const ODCOLORREF* p, int n) override { m_device->changePalette(p, n); }
  const ODCOLORREF* queryPalette() const override { return m_device->queryPalette(); }
  void resizeOutput(const OdGsDCRect& r) override { m_device->resizeOutput(r); }
  OdGsDCRect queryOutputRect() const override { return m_device->queryOutputRect(); }
  void redrawViews() override;
  void invalidate() override { if (m_device) m_device->invalidate(); }
  void invalidateAll() override;
  OdGsModelPtr queryGsModel() const override { return m_model; }

  // Places the views that follow view 0 (paper viewports) for the current output; redrawViews does it too.
  void prepareViews() { beforeRedraw(); }
  // Fits view 0 to what it shows.
  virtual void zoomExtents();
  // Extents of what view 0 shows, in world coordinates.
  virtual OdGeExtents3d worldExtents();

 protected:
  OdGsLayoutHelper(const OdGsDevicePtr& device, OdGiContextForDbDatabase* ctx);
  void makeModel();
  virtual void beforeRedraw() {}

  OdGsDevicePtr m_device;
  OdGiContextForDbDatabase* m_ctx;
  OdDbDatabase* m_db;
  OdDbObjectId m_layoutId;
  std::map<OdDbStub*, OdGsViewPtr> m_viewsByViewport;
};

class OdGsModelLayoutHelper : public OdGsLayoutHelper {
 public:
  OdGsModelLayoutHelper(const OdGsDevicePtr& device, OdGiContextForDbDatabase* ctx);
  OdGsViewPtr queryActiveView() const { return viewAtIndex(0); }
};

class OdGsPaperLayoutHelper : public OdGsLayoutHelper {
 public:
  OdGsPaperLayoutHelper(const OdGsDevicePtr& device, OdGiContextForDbDatabase* ctx);
  OdGsViewPtr queryOverallView() const { return viewAtIndex(0); }
  OdGeExtents3d worldExtents() override;

 protected:
  void beforeRedraw() override;

 private:
  struct Vp {
    OdGsViewPtr view;
    OdGePoint3d centre;
    double width = 0, height = 0;
    std::vector<OdGePoint3d> clip;  // paper-space outline when clipped by an entity
  };
  std::vector<Vp> m_vps;
  OdGePoint2d m_sheetMin, m_sheetMax;
};

// Places a view's camera as a stored view says (target, direction toward the
// camera, centre in display coordinates, height, width, twist).
void odgsSetViewFromData(OdGsView& view, const OdGePoint3d& target, const OdGeVector3d& viewDir,
                         const OdGePoint2d& centre, double height, double width, double twist, bool perspective,
                         double lensLength);
