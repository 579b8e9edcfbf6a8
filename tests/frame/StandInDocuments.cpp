#include "StandInDocuments.h"

#include "MainFrame.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>

#include "OutputWnd.h"
#include "ResStrings.h"

bool CStandInFileDoc::OnOpenDocument(const QString& path) {
  const QFileInfo fi(path);
  return fi.isFile() && fi.isReadable();
}

void CStandInView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  if (ZkDocument* d = GetDocument()) p.drawText(rect(), Qt::AlignCenter, d->GetTitle());
}

bool CStandInFileDoc::CanCloseFrame(ZkChildFrame*) { return CanCloseDocumentFrame(); }

void CStandInView::OnInitialUpdate() {
  ZkView::OnInitialUpdate();
  if (qobject_cast<CStandInFileDoc*>(GetDocument()))
    if (CMainFrame* frame = GetMainFrame()) frame->UpdateChildFrameList();
}

void CStandInView::keyPressEvent(QKeyEvent* e) {
  if (!ForwardKeyToCommandLine(e)) ZkView::keyPressEvent(e);
}
