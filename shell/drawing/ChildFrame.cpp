#include "ChildFrame.h"

#include "ZkApplication.h"
#include "ZkFrameWnd.h"

CChildFrame::CChildFrame(QWidget* parent) : ZkChildFrame(parent) {
  // visible and maximised from the start: a tab fills its group
  setWindowState(windowState() | Qt::WindowMaximized);
  MapUpdate(57609, [this](ZkCmdUI* ui) {
    // only the mark is ours; the command stays enabled while something handles it
    bool handled = false;
    if (ZkApplication* app = ZkGetApp())
      if (ZkFrameWnd* main = app->GetMainWnd())
        for (ZkCommandTarget* t : main->GetCommandRoute())
          if (t && t->HasCommandHandler(57609)) handled = true;
    ui->Enable(handled);
    ui->SetCheck(m_bPrintPreview ? 1 : 0);
  });
}
