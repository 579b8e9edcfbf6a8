#pragma once
// A view of a device: camera, field, projection and the matrices from world to
// window pixels, the part of the device it covers, and what it shows.
//
// Coordinate systems:
//   world -> eye (viewing matrix): origin at the target, z toward the camera,
//            x to the right, y up;
//   eye -> NDC (projection matrix): the (aspect-adjusted) field spans -1..1;
//   NDC -> window pixels (screen matrix): onto the view's rectangle of the
//            device output, y growing downward.
// With column vectors, pixel = screen * projection * viewing * world.
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "OdGe.h"
#include "OdGiDisplayList.h"
#include "OdRxObject.h"

class OdGsDevice;
class OdGsModel;

struct OdGsDCPoint {
  long x = 0, y = 0;
};
// Output rectangle in window pixels: m_min is the (left, bottom) corner, m_max (right, top).
struct OdGsDCRect {
  OdGsDCPoint m_min, m_max;
  OdGsDCRect() = default;
  OdGsDCRect(long left, long right, long bottom, long top) : m_min{left, bottom}, m_max{right, top} {}
  OdGsDCRect(OdGsDCPoint a, OdGsDCPoint b) : m_min(a), m_max(b) {}
};

class OdGsView : public OdRxObject {
 public:
  enum Projection { kParallel = 0, kPerspective = 1 };
  enum RenderMode {
    k2DOptimized = 0, kWireframe = 1, kHiddenLine = 2, kFlatShaded = 3, kGouraudShaded = 4,
    kFlatShadedWithWireframe = 5, kGouraudShadedWithWireframe = 6
  };

  explicit OdGsView(OdGsDevice* device = nullptr) : m_device(device) {}
  OdGsView(const OdGsView&) = default;
  ~OdGsView() override;

  // Camera. The up vector is made perpendicular to the view direction; degenerate
  // input (position at the target, zero or non-finite fields) is corrected.
  void placeCamera(const OdGePoint3d& position, const OdGePoint3d& target, const OdGeVector3d& up, double fieldWidth,
                   double fieldHeight, Projection projection = kParallel);
  OdGePoint3d queryPosition() const { return m_position; }
  OdGePoint3d queryTarget() const { return m_target; }
  OdGeVector3d queryUpVector() const { return m_up; }
  OdGeVector3d queryViewDirection() const { return m_target - m_position; }  // camera toward target
  double queryFieldWidth() const { return m_fieldWidth; }
  double queryFieldHeight() const { return m_fieldHeight; }
  bool testPerspective() const { return m_perspective; }
  void changeLensLength(double mm);
  double queryLensLength() const { return m_lensLength; }

  // Navigation.
  // The field shrinks by the factor about the view centre (factor 2 shows half as much).
  void zoomByFactor(double factor);
  // Camera and target move by a vector in eye coordinates.
  void moveCamera(const OdGeVector3d& eyeVector);
  // Turns the camera about the target: about the eye x axis, then about the eye y axis.
  void orbitCamera(double xAngle, double yAngle);
  // Fits the view to a box given in eye coordinates (only x and y matter).
  void zoomToBox(const OdGePoint3d& eyeMin, const OdGePoint3d& eyeMax);

  // The part of the device: corners in normalised device coordinates (0,0 lower
  // left to 1,1 upper right of the device output).
  void changeViewport(const OdGePoint2d& lowerLeft, const OdGePoint2d& upperRight);
  void queryViewportRect(OdGePoint2d& lowerLeft, OdGePoint2d& upperRight) const {
    lowerLeft = m_vpLL;
    upperRight = m_vpUR;
  }
  // The view's rectangle in window pixels (left < right, top < bottom).
  void queryViewportPixels(double& left, double& top, double& right, double& bottom) const;
  // Clip polygons in window pixels (empty: the view rectangle only).
  void setViewportClipRegion(std::vector<std::vector<OdGePoint2d>> pixelPolygons) { m_clip = std::move(pixelPolygons); }
  const std::vector<std::vector<OdGePoint2d>>& queryViewportClipRegion() const { return m_clip; }

  // Matrices.
  OdGeMatrix3d queryViewingMatrix() const;     // world -> eye
  OdGeMatrix3d queryEyeToWorldMatrix() const;  // eye -> world
  OdGeMatrix3d queryProjectionMatrix() const;  // eye -> NDC
  OdGeMatrix3d queryScreenMatrix() const;      // NDC -> window pixels
  OdGeMatrix3d queryWorldToDeviceMatrix() const;
  // Window pixel of a world point and the world point (on the target plane) of a pixel.
  OdGePoint3d worldToPixel(const OdGePoint3d& p) const { return queryWorldToDeviceMatrix() * p; }
  OdGePoint3d pixelToWorld(double x, double y) const;
  // World units per pixel at the target.
  double queryPixelSize() const;

  // The field actually shown, widened to the view's pixel aspect.
  void queryEffectiveField(double& w, double& h) const;

  // Appearance.
  void changeRenderMode(RenderMode mode) { m_renderMode = mode; }
  void changeRenderMode(int mode) { m_renderMode = RenderMode(mode); }
  RenderMode queryRenderMode() const { return m_renderMode; }
  void showViewportBorder(bool on) { m_border = on; }
  bool testViewportBorderVisible() const { return m_border; }
  void changeViewportBorderProps(std::uint32_t colorref, int width) { m_borderColor = colorref; m_borderWidth = width; }
  void queryViewportBorderProps(std::uint32_t& colorref, int& width) const { colorref = m_borderColor; width = m_borderWidth; }
  // Pixels per hundredth of a millimetre of lineweight; 0 leaves lineweights off.
  void changeLineweightScale(double pixelsPerHundredthMm) { m_lwScale = pixelsPerHundredthMm; }
  double queryLineweightScale() const { return m_lwScale; }
  void setVisible(bool v) { m_visible = v; }
  bool isVisible() const { return m_visible; }

  // Layers frozen in this view only (opaque layer keys of the database).
  void freezeLayers(std::unordered_set<std::uint64_t> keys) { m_frozen = std::move(keys); }
  const std::unordered_set<std::uint64_t>& frozenLayers() const { return m_frozen; }

  // What the view shows: a root of a graphics cache (drawn through the model), and
  // fixed display lists drawn first (a paper sheet).
  void add(std::uint64_t rootKey, OdGsModel* model) { m_roots.push_back({rootKey, model}); }
  void addUnderlay(OdGiDisplayListPtr list) { m_underlays.push_back(std::move(list)); }
  struct Root {
    std::uint64_t key;
    OdGsModel* model;
  };
  const std::vector<Root>& roots() const { return m_roots; }
  const std::vector<OdGiDisplayListPtr>& underlays() const { return m_underlays; }
  // Colour (COLORREF) of what is drawn in the background colour (wipeouts); -1 for the device's.
  std::int64_t queryBackgroundOverride() const { return m_bgOverride; }
  bool fillsBackground() const { return m_fillBackground; }

  // The database object behind the view (a viewport), as an opaque key.
  struct ClientViewInfo {
    std::uint64_t viewportObjectId = 0;
  };
  ClientViewInfo queryClientViewInfo() const { return m_info; }
  void setClientViewInfo(const ClientViewInfo& i) { m_info = i; }

  OdGsDevice* device() const { return m_device; }
  void setDevice(OdGsDevice* d) { m_device = d; }
  void invalidate();

 private:
  void eyeAxes(OdGeVector3d& x, OdGeVector3d& y, OdGeVector3d& z) const;
  double focalLength() const;

  OdGsDevice* m_device;
  OdGePoint3d m_position{0, 0, 1}, m_target{0, 0, 0};
  OdGeVector3d m_up{0, 1, 0};
  double m_fieldWidth = 1, m_fieldHeight = 1;
  double m_lensLength = 50.0;
  bool m_perspective = false;
  OdGePoint2d m_vpLL{0, 0}, m_vpUR{1, 1};
  std::vector<std::vector<OdGePoint2d>> m_clip;
  RenderMode m_renderMode = k2DOptimized;
  bool m_border = false;
  std::uint32_t m_borderColor = 0xFFFFFF;
  int m_borderWidth = 1;
  double m_lwScale = 0.0;
  bool m_visible = true;
  bool m_fillBackground = false;
  std::int64_t m_bgOverride = -1;
  std::unordered_set<std::uint64_t> m_frozen;
  std::vector<Root> m_roots;
  std::vector<OdGiDisplayListPtr> m_underlays;
  ClientViewInfo m_info;
};
using OdGsViewPtr = OdSmartPtr<OdGsView>;
