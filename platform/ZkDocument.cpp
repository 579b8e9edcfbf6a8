/*
 * Holds a document's views and its link to its template, and closes the document when its last
 * view goes. RemoveView then calls OnCloseDocument, which destroys every frame of its views,
 * detaches the views, drops the contents, leaves the template and schedules deletion. m_bClosing
 * keeps that path from running again while frames tear down and remove views.
 */
#include "ZkDocument.h"

#include <QFileInfo>

#include "ZkApplication.h"
#include "ZkChildFrame.h"
#include "ZkDocTemplate.h"
#include "ZkFileName.h"
#include "ZkFrameWnd.h"
#include "ZkView.h"

ZkDocument::ZkDocument() = default;

ZkDocument::~ZkDocument() {
  // Views keep a raw pointer back; it is cleared so they never reach the deleted document.
  for (ZkView* v : m_views) v->m_pDocument = nullptr;
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

bool ZkDocument::OnNewDocument() {
  DeleteContents();
  m_bModified = false;
  return true;
}

bool ZkDocument::OnOpenDocument(const QString& path) {
  DeleteContents();
  m_bModified = false;
  // Reads nothing itself: success means ZkReadFailure found a readable regular file at path.
  return ZkReadFailure(path).isEmpty();
}

bool ZkDocument::OnSaveDocument(const QString& path) { return false; }

void ZkDocument::OnCloseDocument() {
  if (m_bClosing) return;
  m_bClosing = true;
  // Tear down every frame that shows this document (a frame's views go with it).
  std::vector<ZkChildFrame*> frames;
  // Each frame is collected once, even when several views share it.
  for (ZkView* v : m_views)
    if (ZkChildFrame* f = v->GetParentFrame())
      if (std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(f);
  for (ZkChildFrame* f : frames) f->DestroyFrame();
  // Views still listed after the frames went are detached here.
  for (ZkView* v : m_views) v->m_pDocument = nullptr;
  m_views.clear();
  DeleteContents();
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
  // deleteLater rather than delete, since a caller such as RemoveView may still be running on this
  // document.
  deleteLater();
}

bool ZkDocument::CanCloseFrame(ZkChildFrame*) { return SaveModified(); }
bool ZkDocument::SaveModified() { return true; }

void ZkDocument::SetPathName(const QString& path, bool addToMRU) {
  m_strPathName = QFileInfo(path).absoluteFilePath();
  SetTitle(QFileInfo(path).fileName());
  if (addToMRU)
    if (ZkApplication* app = ZkGetApp()) app->AddToRecentFileList(m_strPathName);
}

void ZkDocument::SetTitle(const QString& title) {
  m_strTitle = title;
  if (ZkApplication* app = ZkGetApp())
    if (ZkFrameWnd* w = app->GetMainWnd()) w->UpdateFrameTitle();
}

void ZkDocument::AddView(ZkView* view) {
  if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
  // A view moving between documents leaves its old one first, which closes that one when this was
  // its last view.
  if (view->m_pDocument && view->m_pDocument != this) view->m_pDocument->RemoveView(view);
  m_views.push_back(view);
  view->m_pDocument = this;
}

void ZkDocument::RemoveView(ZkView* view) {
  auto it = std::find(m_views.begin(), m_views.end(), view);
  if (it == m_views.end()) return;
  m_views.erase(it);
  view->m_pDocument = nullptr;
  // Removing the last view closes the document, except while OnCloseDocument is already running.
  if (m_views.empty() && !m_bClosing) OnCloseDocument();
}

void ZkDocument::UpdateAllViews(ZkView* sender, long hint, QObject* hintObject) {
  // A copy, as an OnUpdate may add or remove views.
  const auto views = m_views;
  for (ZkView* v : views)
    if (v != sender) v->OnUpdate(sender, hint, hintObject);
}
