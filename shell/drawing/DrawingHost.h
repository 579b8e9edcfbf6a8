#pragma once
// What drawing documents and views ask of the main frame beyond what every frame offers:
// the view active in a tab group, where a window is picked, and the ribbon's categories.
// The main frame implements it.
class ZkFrameWnd;
class ZkView;

class CDrawingHost {
 public:
  // The ribbon's categories by position.
  static constexpr int kHomeCategory = 0, kBrowseCategory = 1;
  // The active view of the last tab group that shows a document, or null.
  virtual ZkView* FindTabGroupActiveView() const = 0;

 protected:
  ~CDrawingHost() = default;
};

// The application's main window when it is the frame that hosts drawings, or null.
ZkFrameWnd* DrawingHostFrame();
// Whether a document window may close now: not while the main frame shows full screen.
bool CanCloseDocumentFrame();
