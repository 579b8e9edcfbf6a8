#pragma once
// Where an image view draws its picture: the client position of the picture's top left
// corner (offsets, possibly negative) and the drawn size. Plain arithmetic, shared by the
// raster and Photoshop views.
#include <cstdint>

class CImagePlacement {
 public:
  // One zoom step: zoom out multiplies the drawn size by it, zoom in divides by it.
  static constexpr double kZoomStep = 0.9;
  // Zoom in stops before a drawn side passes 64 times the picture's side (or 32768 pixels
  // for small pictures), and never past 2^24 pixels; zoom out stops before the larger
  // drawn side falls under 4 pixels.
  static constexpr int kMaxZoomFactor = 64;
  static constexpr int kMinMaxSide = 32768;
  static constexpr int kMaxDrawnSide = 1 << 24;
  static constexpr int kMinDrawnSide = 4;

  int m_nOffsetX = 0;
  int m_nOffsetY = 0;
  int m_nDrawWidth = 0;
  int m_nDrawHeight = 0;

  // Fitted once: 0 is a valid drawn size (a picture of size 0), so the first fit is told by this.
  bool IsFitted() const { return m_bFitted; }
  // Still the first fit, untouched by zoom or pan: a resize of the view may fit it again.
  bool IsFirstFit() const { return m_bFitted && m_bFirstFit; }

  // Fits the picture into the client area: the smaller of the two scales, so a small
  // picture is enlarged and a large one reduced, centred. A picture of size 0 keeps the
  // drawn size 0; a picture that is not empty is drawn at least one pixel a side.
  void Fit(int pictureWidth, int pictureHeight, int clientWidth, int clientHeight);
  // Fits again for a new client size while the placement is still the first fit.
  void RefitFirst(int pictureWidth, int pictureHeight, int clientWidth, int clientHeight);
  // The picture at its own size; centred along each axis where it is smaller than the
  // client area, else at 0.
  void ActualSize(int pictureWidth, int pictureHeight, int clientWidth, int clientHeight);
  // Zoom about the drawn picture's centre. The commands divide and multiply by the step;
  // the wheel multiplies by 1/step or the step. False when a limit refused the step (the
  // placement is then unchanged).
  bool ZoomIn(int pictureWidth, int pictureHeight);
  bool ZoomOut();
  bool WheelZoom(int delta, int pictureWidth, int pictureHeight);
  // Moves the picture by a mouse movement.
  void Pan(int dx, int dy);

 private:
  bool Grow(double newWidth, double newHeight, int pictureWidth, int pictureHeight);
  bool Shrink(double newWidth, double newHeight);
  void Resize(int newWidth, int newHeight);
  bool m_bFitted = false;
  bool m_bFirstFit = false;
};
