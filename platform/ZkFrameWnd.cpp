/*
 * Child frames are kept as guarded pointers in m_children and placed as tabs of a tab widget that
 * is made on first use. The tab widget's close and current-page signals feed CloseFrame and
 * SetActiveChildFrame, and SetActiveChildFrame tells the views and retitles the frame. Each
 * command call builds a new route, and a timer refreshes every action made by CommandAction from
 * that route. Closing waits for busy work, then goes through the application's save and close of
 * every document.
 */
#include "ZkFrameWnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include "ResStrings.h"
#include "ZkApplication.h"
#include "ZkBusy.h"
#include "ZkChildFrame.h"
#include "ZkDocument.h"
#include "ZkView.h"

ZkFrameWnd::ZkFrameWnd(QWidget* parent) : QMainWindow(parent) {
  // Command states refresh while idle, as menus and buttons need them.
  m_pIdleTimer = new QTimer(this);
  // Every quarter second each registered action is queried along the route; the isVisible check
  // skips this while the frame is hidden.
  m_pIdleTimer->setInterval(250);
  connect(m_pIdleTimer, &QTimer::timeout, this, [this] {
    if (isVisible()) UpdateCommandUI();
  });
  m_pIdleTimer->start();
}

ZkFrameWnd::~ZkFrameWnd() {
  ZkApplication* app = ZkGetApp();
  // Clears the application's main window only if it still points here, so a destroyed frame is not
  // left registered as the main window.
  if (app && app->GetMainWnd() == this) app->SetMainWnd(nullptr);
}

bool ZkFrameWnd::LoadFrame(unsigned resourceId) {
  m_strTitle = LoadResString(resourceId);
  setAcceptDrops(true);
  UpdateFrameTitle();
  return true;
}

void ZkFrameWnd::BringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

QTabWidget* ZkFrameWnd::DefaultTabs() {
  // The tab widget is made on first use, so a frame that overrides PlaceChildFrame may never get
  // one; UnplaceChildFrame, RemoveChildFrame and UpdateFrameTitle check m_pTabs for null.
  if (m_pTabs) return m_pTabs;
  m_pTabs = new QTabWidget(this);
  m_pTabs->setDocumentMode(true);
  m_pTabs->setTabsClosable(true);
  m_pTabs->setMovable(true);
  // A tab widget does not remove a tab when its close button is pressed; the request goes to the
  // frame's CloseFrame instead.
  connect(m_pTabs, &QTabWidget::tabCloseRequested, this, [this](int i) {
    if (auto* f = qobject_cast<ZkChildFrame*>(m_pTabs->widget(i))) f->CloseFrame();
  });
  connect(m_pTabs, &QTabWidget::currentChanged, this,
          [this](int i) { SetActiveChildFrame(qobject_cast<ZkChildFrame*>(m_pTabs->widget(i))); });
  setCentralWidget(m_pTabs);
  return m_pTabs;
}

void ZkFrameWnd::PlaceChildFrame(ZkChildFrame* frame) { DefaultTabs()->addTab(frame, frame->GetFrameTitle()); }

void ZkFrameWnd::UnplaceChildFrame(ZkChildFrame* frame) {
  if (!m_pTabs) return;
  const int i = m_pTabs->indexOf(frame);
  if (i >= 0) m_pTabs->removeTab(i);
}

void ZkFrameWnd::AddChildFrame(ZkChildFrame* frame) {
  if (!frame) return;
  // A frame added twice is listed and placed only once.
  for (const auto& c : m_children)
    if (c == frame) return;
  m_children.emplace_back(frame);
  PlaceChildFrame(frame);
}

void ZkFrameWnd::RemoveChildFrame(ZkChildFrame* frame) {
  bool known = false;
  for (auto it = m_children.begin(); it != m_children.end();) {
    // Entries whose frame is already gone are dropped in the same pass. known records whether
    // frame itself was listed, so a frame never added is not unplaced.
    if (*it == frame || it->isNull()) {
      known = known || *it == frame;
      it = m_children.erase(it);
    } else {
      ++it;
    }
  }
  if (known) UnplaceChildFrame(frame);
  if (m_pActiveChild == frame) {
    // After removeTab the tab widget's current page is the successor candidate. m_pActiveChild is
    // cleared first so SetActiveChildFrame does not send a deactivation to the view of the frame
    // that is leaving.
    ZkChildFrame* next = m_pTabs ? qobject_cast<ZkChildFrame*>(m_pTabs->currentWidget()) : nullptr;
    if (next == frame) next = nullptr;
    m_pActiveChild = nullptr;
    SetActiveChildFrame(next);
  }
  UpdateFrameTitle();
}

void ZkFrameWnd::ActivateChildFrame(ZkChildFrame* frame) {
  if (!frame) return;
  // Only a frame living in the default tabs is brought forward there; a frame placed elsewhere is
  // just shown and activated.
  if (m_pTabs && m_pTabs->indexOf(frame) >= 0) m_pTabs->setCurrentWidget(frame);
  frame->show();
  SetActiveChildFrame(frame);
  if (ZkView* v = frame->GetActiveView()) v->setFocus();
}

std::vector<ZkChildFrame*> ZkFrameWnd::GetChildFrames() const {
  std::vector<ZkChildFrame*> r;
  for (const auto& c : m_children)
    if (c && !c->IsBeingDestroyed()) r.push_back(c);
  return r;
}

void ZkFrameWnd::SetActiveChildFrame(ZkChildFrame* frame) {
  // A frame being destroyed counts as no frame, so it never becomes active.
  if (frame && frame->IsBeingDestroyed()) frame = nullptr;
  if (m_pActiveChild == frame) return;
  ZkChildFrame* old = m_pActiveChild;
  m_pActiveChild = frame;
  // The old view is deactivated before the new one is activated.
  if (old && old->GetActiveView()) old->GetActiveView()->OnActivateView(false);
  if (frame && frame->GetActiveView()) frame->GetActiveView()->OnActivateView(true);
  UpdateFrameTitle();
  emit activeChildFrameChanged(frame);
}

ZkChildFrame* ZkFrameWnd::GetActiveChildFrame() const { return m_pActiveChild.data(); }

ZkView* ZkFrameWnd::GetActiveView() const { return m_pActiveChild ? m_pActiveChild->GetActiveView() : nullptr; }

ZkDocument* ZkFrameWnd::GetActiveDocument() const {
  return m_pActiveChild ? m_pActiveChild->GetActiveDocument() : nullptr;
}

void ZkFrameWnd::UpdateFrameTitle() {
  QString title = m_strTitle;
  // With frame title "App" and document title "plan", the caption reads "App - [plan]"; a document
  // with an empty title leaves just "App".
  if (ZkDocument* d = GetActiveDocument())
    if (!d->GetTitle().isEmpty()) title += QStringLiteral(" - [") + d->GetTitle() + u']';
  setWindowTitle(title);
  if (m_pTabs)
    for (int i = 0; i < m_pTabs->count(); ++i)
      if (auto* f = qobject_cast<ZkChildFrame*>(m_pTabs->widget(i))) m_pTabs->setTabText(i, f->GetFrameTitle());
}

// The route always has five entries in this order; view, document and child are null when nothing
// is active.
std::vector<ZkCommandTarget*> ZkFrameWnd::GetCommandRoute() const {
  std::vector<ZkCommandTarget*> route;
  ZkChildFrame* child = m_pActiveChild;
  ZkView* view = child ? child->GetActiveView() : nullptr;
  ZkDocument* doc = view ? view->GetDocument() : nullptr;
  route.push_back(view);
  route.push_back(doc);
  route.push_back(child);
  route.push_back(const_cast<ZkFrameWnd*>(this));
  route.push_back(ZkGetApp());
  return route;
}

bool ZkFrameWnd::SendCommand(unsigned id) { return ZkRouteCommand(GetCommandRoute(), id); }

ZkCmdUI ZkFrameWnd::QueryCommand(unsigned id) const { return ZkRouteUpdate(GetCommandRoute(), id); }

QAction* ZkFrameWnd::CommandAction(unsigned id, const QString& text) {
  // An action is made once per id. A later call with non-empty text only relabels it.
  auto it = m_actions.find(id);
  if (it != m_actions.end()) {
    if (!text.isEmpty()) it->second->setText(text);
    return it->second;
  }
  auto* a = new QAction(text, this);
  a->setData(id);
  // id is captured by value, so each action sends its own command.
  connect(a, &QAction::triggered, this, [this, id] { SendCommand(id); });
  m_actions[id] = a;
  return a;
}

void ZkFrameWnd::UpdateCommandUI() {
  for (auto& [id, a] : m_actions) {
    const ZkCmdUI ui = QueryCommand(id);
    a->setEnabled(ui.m_bEnabled);
    // A command that reports a check state makes its action checkable; nothing here turns that off
    // again.
    if (ui.m_bCheckSet) {
      a->setCheckable(true);
      a->setChecked(ui.m_nCheck != 0);
    }
    if (ui.m_bTextSet) a->setText(ui.m_strText);
  }
}

void ZkFrameWnd::closeEvent(QCloseEvent* e) {
  if (ZkAnyBusy()) {
    // Long work is running: ask it to stop (its status texts now report the quit) and
    // close once it has ended.
    e->ignore();
    // The retry runs closeEvent again once nothing is busy. The QPointer keeps it from touching a
    // frame that was destroyed in the meantime.
    ZkPostQuitMessage(0);
    QPointer<ZkFrameWnd> self(this);
    ZkWhenNothingBusy([self] { if (self) self->close(); });
    return;
  }
  ZkApplication* app = ZkGetApp();
  // If either saving or closing the documents fails, the frame stays open.
  if (app && (!app->SaveAllModified() || !app->CloseAllDocuments(false))) {
    e->ignore();
    return;
  }
  e->accept();
  // Only the application's main frame ends the program when it closes.
  if (app && app->GetMainWnd() == this) ZkPostQuitMessage(0);
}

bool ZkFrameWnd::event(QEvent* e) {
  if (e->type() == QEvent::Paint) {
    // The frame's own paint runs inside a ZkPaintScope held for the whole base-class call.
    ZkPaintScope scope;
    return QMainWindow::event(e);
  }
  return QMainWindow::event(e);
}

void ZkFrameWnd::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void ZkFrameWnd::dropEvent(QDropEvent* e) {
  ZkApplication* app = ZkGetApp();
  if (!app) return;
  const auto urls = e->mimeData()->urls();
  // The drop is accepted and the window activated before any file opens; URLs that are not local
  // files are skipped.
  e->acceptProposedAction();
  activateWindow();
  for (const QUrl& u : urls)
    if (u.isLocalFile()) app->OpenDocumentFile(u.toLocalFile());
}
