/*
 * A child frame widget that hosts one active view in a margin-free layout and goes through the
 * main frame for activation and titles. Closing goes through closeEvent, which waits out busy work
 * and asks the document. It then closes either the whole document or only this frame through
 * DestroyFrame. DestroyFrame detaches the views and schedules deletion once, guarded by
 * m_bDestroying.
 */
#include "ZkChildFrame.h"

#include <QCloseEvent>

#include "ZkApplication.h"
#include "ZkBusy.h"
#include "ZkDocument.h"
#include "ZkFrameWnd.h"
#include "ZkView.h"

ZkChildFrame::ZkChildFrame(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this)) {
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
}

ZkChildFrame::~ZkChildFrame() {
  // Direct deletion without DestroyFrame still unregisters from the main frame; after DestroyFrame
  // that has already been done.
  if (!m_bDestroying) {
    m_bDestroying = true;
    if (ZkApplication* app = ZkGetApp())
      if (ZkFrameWnd* w = app->GetMainWnd()) w->RemoveChildFrame(this);
  }
}

void ZkChildFrame::SetView(ZkView* view) {
  if (!view) return;
  view->setParent(this);
  // Stretch 1 lets the view take all of the frame's space.
  m_layout->addWidget(view, 1);
  m_pActiveView = view;
}

ZkView* ZkChildFrame::GetActiveView() const { return m_pActiveView.data(); }

ZkDocument* ZkChildFrame::GetActiveDocument() const { return m_pActiveView ? m_pActiveView->GetDocument() : nullptr; }

void ZkChildFrame::ActivateFrame() {
  ZkApplication* app = ZkGetApp();
  if (ZkFrameWnd* w = app ? app->GetMainWnd() : nullptr) {
    w->ActivateChildFrame(this);
    return;
  }
  // Without a main frame, the frame acts as a top-level window.
  show();
  raise();
  activateWindow();
}

bool ZkChildFrame::CloseFrame() {
  close();
  // True when the close went through to destruction; false when it was refused or put off while
  // busy.
  return m_bDestroying;
}

QString ZkChildFrame::GetFrameTitle() const {
  if (!m_strTitle.isEmpty()) return m_strTitle;
  ZkDocument* d = GetActiveDocument();
  return d ? d->GetTitle() : QString();
}

void ZkChildFrame::SetFrameTitle(const QString& title) {
  m_strTitle = title;
  setWindowTitle(title);
  if (ZkApplication* app = ZkGetApp())
    if (ZkFrameWnd* w = app->GetMainWnd()) w->UpdateFrameTitle();
}

void ZkChildFrame::closeEvent(QCloseEvent* e) {
  if (m_bDestroying) {
    e->accept();
    return;
  }
  ZkDocument* doc = GetActiveDocument();
  // The list may hold nulls: ZkIsBusy is false for null, and ZkWhenNotBusy skips null.
  std::vector<QObject*> used{this, m_pActiveView.data(), doc};
  bool busy = false;
  for (QObject* o : used) busy = busy || ZkIsBusy(o);
  if (busy) {
    // Long work uses this frame or its document: close once it has ended.
    e->ignore();
    QPointer<ZkChildFrame> self(this);
    // The QPointer drops the retry if the frame is deleted first; CloseFrame runs these checks
    // again.
    ZkWhenNotBusy(used, [self] { if (self) self->CloseFrame(); });
    return;
  }
  if (doc && !doc->CanCloseFrame(this)) {
    e->ignore();
    return;
  }
  e->accept();
  bool onlyFrame = true;
  if (doc)
    for (ZkView* v : doc->GetViews())
      if (v->GetParentFrame() != this) onlyFrame = false;
  // When this frame holds every view of the document, the document itself closes; otherwise only
  // this frame goes and the document stays open in its other frames.
  if (doc && onlyFrame) doc->OnCloseDocument();
  else DestroyFrame();
}

void ZkChildFrame::DestroyFrame() {
  if (m_bDestroying) return;
  m_bDestroying = true;
  emit frameClosing(this);
  if (ZkApplication* app = ZkGetApp())
    if (ZkFrameWnd* w = app->GetMainWnd()) w->RemoveChildFrame(this);
  hide();
  // Detach the views from their documents now, so the document list is right at once.
  const auto views = findChildren<ZkView*>();
  for (ZkView* v : views)
    if (ZkDocument* d = v->GetDocument()) d->RemoveView(v);
  deleteLater();
}

bool ZkChildFrame::event(QEvent* e) {
  if (e->type() == QEvent::Paint) {
    // Marks the paint, so any PumpPendingMessages reached from drawing dispatches nothing.
    ZkPaintScope scope;
    return QWidget::event(e);
  }
  return QWidget::event(e);
}
