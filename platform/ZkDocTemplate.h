#pragma once
// A document template ties a document class to its frame and view classes and opens
// documents of that kind.
#include <QString>
#include <functional>
#include <vector>

class ZkDocument;
class ZkChildFrame;
class ZkView;

class ZkDocTemplate {
 public:
  using DocFactory = std::function<ZkDocument*()>;
  using FrameFactory = std::function<ZkChildFrame*()>;
  using ViewFactory = std::function<ZkView*()>;

  // resourceId names the document string ("\n"-separated parts) in the string table.
  ZkDocTemplate(unsigned resourceId, DocFactory doc, FrameFactory frame, ViewFactory view);
  virtual ~ZkDocTemplate();
  ZkDocTemplate(const ZkDocTemplate&) = delete;
  ZkDocTemplate& operator=(const ZkDocTemplate&) = delete;

  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
  QString GetDocString(DocStringIndex index) const;

  // Opens path as a new document (an empty path makes a new, untitled one): creates the
  // document and its frame and view, reads the file, places and shows the frame. Null
  // when any step fails; what was made is closed again.
  virtual ZkDocument* OpenDocumentFile(const QString& path, bool makeVisible = true);
  const std::vector<ZkDocument*>& GetDocuments() const { return m_docs; }
  void AddDocument(ZkDocument* doc);
  void RemoveDocument(ZkDocument* doc);
  // Closes every document; false when one could not close now (busy or refused).
  bool CloseAllDocuments(bool endSession);
  bool SaveAllModified();

 protected:
  virtual ZkDocument* CreateNewDocument();
  virtual ZkChildFrame* CreateNewFrame(ZkDocument* doc);
  virtual void InitialUpdateFrame(ZkChildFrame* frame, ZkDocument* doc, bool makeVisible);

 private:
  unsigned m_nIDResource;
  DocFactory m_docFactory;
  FrameFactory m_frameFactory;
  ViewFactory m_viewFactory;
  std::vector<ZkDocument*> m_docs;
  int m_nUntitledCount = 0;
};
