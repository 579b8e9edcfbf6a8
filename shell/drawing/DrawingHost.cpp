/*
 * Returns the main window only when it implements CDrawingHost, and lets document frames close
 * unless that frame shows full screen.
 */
#include "DrawingHost.h"

#include "ZkApplication.h"
#include "ZkFrameWnd.h"

ZkFrameWnd* DrawingHostFrame() {
  ZkApplication* app = ZkGetApp();
  ZkFrameWnd* frame = app ? app->GetMainWnd() : nullptr;
  return dynamic_cast<CDrawingHost*>(frame) ? frame : nullptr;
}

bool CanCloseDocumentFrame() {
  ZkFrameWnd* frame = DrawingHostFrame();
  return !frame || !frame->IsFullScreen();
}
