#pragma once
// A document: the data of one file, shown by one or more views in child frames.
#include <QObject>
#include <QString>
#include <vector>

#include "ZkCommand.h"

class ZkDocTemplate;
class ZkView;
class ZkChildFrame;

class ZkDocument : public QObject, public ZkCommandTarget {
  Q_OBJECT
 public:
  ZkDocument();
  ~ZkDocument() override;

  // Called by the template on a new, empty document / to read a file. False makes the
  // template close the document and its frame again.
  virtual bool OnNewDocument();
  virtual bool OnOpenDocument(const QString& path);
  // Writes the document (Save As of a viewer writes a copy); false reports failure.
  virtual bool OnSaveDocument(const QString& path);
  // Closes every frame of the document and releases it.
  virtual void OnCloseDocument();
  // May a frame of this document close now (default: SaveModified()).
  virtual bool CanCloseFrame(ZkChildFrame* frame);
  // Asks to keep changes; true when the document may go (a viewer keeps none by default).
  virtual bool SaveModified();
  virtual void DeleteContents() {}

  const QString& GetPathName() const { return m_strPathName; }
  // Sets the full path and the title (the file name); adds it to the recent-file list when asked.
  virtual void SetPathName(const QString& path, bool addToMRU = true);
  const QString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const QString& title);
  void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
  ZkDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  const std::vector<ZkView*>& GetViews() const { return m_views; }
  ZkView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
  void AddView(ZkView* view);
  // Removes the view; a document left without views closes itself.
  void RemoveView(ZkView* view);
  void UpdateAllViews(ZkView* sender, long hint = 0, QObject* hintObject = nullptr);

 private:
  friend class ZkDocTemplate;
  QString m_strPathName;
  QString m_strTitle;
  bool m_bModified = false;
  bool m_bClosing = false;
  ZkDocTemplate* m_pDocTemplate = nullptr;
  std::vector<ZkView*> m_views;
};
