/*
 * Keeps the documents of one kind and builds each one through its factories. OpenDocumentFile
 * makes the document, CreateNewFrame makes a frame and a view and joins them, the file is read
 * while document and frame are marked busy, and InitialUpdateFrame places the frame in the main
 * frame. AddDocument and RemoveDocument keep m_docs and each document's back pointer to the
 * template in step.
 */
#include "ZkDocTemplate.h"

#include "ResStrings.h"
#include "ZkApplication.h"
#include "ZkBusy.h"
#include "ZkChildFrame.h"
#include "ZkDocument.h"
#include "ZkFrameWnd.h"
#include "ZkView.h"

ZkDocTemplate::ZkDocTemplate(unsigned resourceId, DocFactory doc, FrameFactory frame, ViewFactory view)
    : m_nIDResource(resourceId), m_docFactory(std::move(doc)), m_frameFactory(std::move(frame)), m_viewFactory(std::move(view)) {}

ZkDocTemplate::~ZkDocTemplate() {
  // Iterates a copy and clears the back pointer first, so the document's destructor does not call
  // RemoveDocument and change m_docs during the loop.
  const auto docs = m_docs;
  for (ZkDocument* d : docs) {
    d->m_pDocTemplate = nullptr;
    delete d;
  }
}

QString ZkDocTemplate::GetDocString(DocStringIndex index) const {
  const QStringList parts = LoadResString(m_nIDResource).split(u'\n');
  // An index past the parts gives an empty string: with two parts, filterName (index 3) gives "".
  return index < parts.size() ? parts[index] : QString();
}

void ZkDocTemplate::AddDocument(ZkDocument* doc) {
  // Null and duplicates are ignored, so each document is listed once.
  if (!doc || std::find(m_docs.begin(), m_docs.end(), doc) != m_docs.end()) return;
  m_docs.push_back(doc);
  doc->m_pDocTemplate = this;
}

void ZkDocTemplate::RemoveDocument(ZkDocument* doc) {
  auto it = std::find(m_docs.begin(), m_docs.end(), doc);
  if (it == m_docs.end()) return;
  m_docs.erase(it);
  // A closed document may be deleted after its template is gone.
  if (doc->m_pDocTemplate == this) doc->m_pDocTemplate = nullptr;
}

ZkDocument* ZkDocTemplate::CreateNewDocument() {
  ZkDocument* doc = m_docFactory ? m_docFactory() : nullptr;
  if (doc) AddDocument(doc);
  return doc;
}

ZkChildFrame* ZkDocTemplate::CreateNewFrame(ZkDocument* doc) {
  ZkChildFrame* frame = m_frameFactory ? m_frameFactory() : nullptr;
  if (!frame) return nullptr;
  ZkView* view = m_viewFactory ? m_viewFactory() : nullptr;
  if (!view) {
    delete frame;
    return nullptr;
  }
  // doc must be non-null here; the view joins the document before the frame takes it into its
  // layout.
  doc->AddView(view);
  frame->SetView(view);
  return frame;
}

ZkDocument* ZkDocTemplate::OpenDocumentFile(const QString& path, bool makeVisible) {
  ZkDocument* doc = CreateNewDocument();
  if (!doc) return nullptr;
  ZkChildFrame* frame = CreateNewFrame(doc);
  if (!frame) {
    // The document has no view yet, so no view removal would close it; it is removed and deleted
    // directly.
    RemoveDocument(doc);
    delete doc;
    return nullptr;
  }
  bool ok;
  {
    // The busy guard's block ends before a failed read tears the frame down.
    ZkBusyGuard busy{doc, frame};
    if (path.isEmpty()) {
      // Untitled documents get the docName part plus a running count, so the third new one with
      // docName "Drawing" is "Drawing3".
      doc->SetTitle(GetDocString(docName) + QString::number(++m_nUntitledCount));
      ok = doc->OnNewDocument();
    } else {
      ok = doc->OnOpenDocument(path);
      if (ok) doc->SetPathName(path);
    }
  }
  if (!ok) {
    frame->DestroyFrame();  // the document goes with its last view
    return nullptr;
  }
  InitialUpdateFrame(frame, doc, makeVisible);
  return doc;
}

void ZkDocTemplate::InitialUpdateFrame(ZkChildFrame* frame, ZkDocument* doc, bool makeVisible) {
  ZkApplication* app = ZkGetApp();
  ZkFrameWnd* main = app ? app->GetMainWnd() : nullptr;
  if (main) main->AddChildFrame(frame);
  // The view's initial update runs once the frame is in the main frame and before the frame is
  // activated.
  if (ZkView* v = frame->GetActiveView()) v->OnInitialUpdate();
  if (makeVisible) frame->ActivateFrame();
  if (main) main->UpdateFrameTitle();
}

bool ZkDocTemplate::CloseAllDocuments(bool endSession) {
  bool all = true;
  const auto docs = m_docs;
  for (ZkDocument* d : docs) {
    // An earlier close may already have removed this document from m_docs; it is skipped then.
    if (std::find(m_docs.begin(), m_docs.end(), d) == m_docs.end()) continue;
    std::vector<QObject*> used{d};
    for (ZkView* v : d->GetViews()) used.push_back(v), used.push_back(v->GetParentFrame());
    bool busy = false;
    // The document counts as busy when it, any of its views or any view's frame is busy; a busy
    // one stays open and makes the result false.
    for (QObject* o : used) busy = busy || ZkIsBusy(o);
    if (busy) {
      all = false;
      continue;
    }
    d->OnCloseDocument();
  }
  return all;
}

bool ZkDocTemplate::SaveAllModified() {
  // Stops at the first document whose SaveModified refuses, leaving the rest unasked.
  for (ZkDocument* d : m_docs)
    if (!d->SaveModified()) return false;
  return true;
}
