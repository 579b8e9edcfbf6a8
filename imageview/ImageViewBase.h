#pragma once
// What the raster and Photoshop views share: the placement of the picture (fit, zoom,
// actual size, wheel, left-drag pan), the result lines in the command window, the click
// coordinates, the context menu, characters for the command line, the forwarding of input
// to synchronised views, and the painting of a decoded picture.
#include <QImage>
#include <QPoint>
#include <vector>

#include "ISyncedView.h"
#include "ImagePlacement.h"
#include "ZkView.h"

class CImageViewBase : public ZkView {
  Q_OBJECT
 public:
  // Height of the page tab strip at the bottom of a view with pages.
  static constexpr int kTabStripHeight = 23;
  // Pictures larger than this (either side) are drawn with fast scaling.
  static constexpr int kSmoothLimit = 2500;

  explicit CImageViewBase(QWidget* parent = nullptr);
  ~CImageViewBase() override;

  // Brings the 浏览 category forward.
  void OnActivateView(bool activate) override;

  // Zoom commands: each forwards its id, changes the placement, redraws and writes its
  // result line.
  void ZoomIn();
  void ZoomOut();
  void ZoomToFit();
  void ZoomActualSize();
  // One wheel step (delta > 0 zooms in), about the picture's centre; no result line.
  void WheelZoom(unsigned flags, int delta, QPoint point);
  // "执行【name】，当前图像宽度：w 高度：h" in the command window.
  void WriteZoomResult(unsigned nameId);

  // Mouse handlers in client pixels (live and replayed input).
  void OnLButtonDown(unsigned flags, QPoint point);
  void OnLButtonUp(unsigned flags, QPoint point);
  void OnMouseMove(unsigned flags, QPoint point);
  void OnRButtonUp(unsigned flags, QPoint point);
  void OnContextMenu(const QPoint& screenPoint);

  // Writes the shown picture to path in the format of mimeType through a temporary file;
  // a failure shows a message naming the file and the reason. False on failure.
  bool SaveImageAs(const QString& mimeType, const QString& path);

  const CImagePlacement& Placement() const { return m_placement; }
  int ImageWidth() const { return m_nImageWidth; }
  int ImageHeight() const { return m_nImageHeight; }
  // The picture shown now; null when there is none (not loaded, or not decodable).
  virtual const QImage* CurrentPicture() = 0;
  // The part of the client area the picture is placed in (above a page tab strip).
  QSize PlacementArea() const;

  bool m_bLiveInput = true;  // false while a forwarded event is replayed

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  // The first fit follows the view's size until the user zooms or pans (a frame is often
  // painted once before it reaches its size); later placements stay as they are.
  void resizeEvent(QResizeEvent* e) override;

  // Height reserved at the bottom for a page tab strip, 0 without one.
  virtual int StripHeight() const { return 0; }
  void Forward(unsigned msg, unsigned flags, int x, int y, int delta);
  // Fits once, before the first paint or command that needs a placement.
  void EnsureFitted();
  void Redraw();
  // Shows "正在打开文件<title>..." while a load runs.
  void ShowOpeningStatus();
  // Refreshes the main frame's list of document windows.
  void NotifyFrameList();

  CImagePlacement m_placement;
  bool m_bLoaded = false;  // the load ran (its picture may still be missing)
  int m_nImageWidth = 0;   // the picture's size from the load, 0 when not decodable
  int m_nImageHeight = 0;
  QPoint m_ptDragStart{-1, -1};
  QPoint m_ptDragLast{-1, -1};
  bool m_bLeftButtonDown = false;

 private:
  // The picture at half, quarter, ... size, made on demand: a picture drawn much smaller
  // than it is is scaled from the level just above its drawn size, so fine lines (a
  // scanned page's text) stay visible at the speed of fast scaling.
  const QImage& Level(const QImage& picture, int level);

  ZkWheelSteps m_wheelSteps;
  std::vector<QImage> m_levels;
  qint64 m_nLevelsKey = 0;
};
