#pragma once
// The folder list's view: the drawings and images of the current folder as thumbnails or
// details, opened by double-click or Enter, with the file commands (cut, copy, paste,
// delete) and the thumbnail size and background commands.
#include <QPointer>
#include <optional>
#include <vector>

#include "FileItem.h"
#include "ZkView.h"

class CFilesListCtrl;
class CThumbnailLoader;
class CZarvikFrame;
struct ThumbnailResult;

class CZarvikView : public ZkView {
  Q_OBJECT
 public:
  explicit CZarvikView(QWidget* parent = nullptr);
  ~CZarvikView() override;

  // Makes a folder current and lists it (nothing when it is already current or empty).
  void BrowseFolder(const QString& path);
  // Lists the folder tree's folder again, even when it is the current one.
  void RefreshFolder();
  bool ListFolderFiles();
  void GenerateThumbnails();
  void ApplyThumbnailType();
  // True when the listed file is still there; else says so and lists the folder again.
  bool CheckListedFileExists(const QString& path);
  void OpenCurrentFile();
  void OpenWithAssociated();
  void FreeFileItems();
  void CopySelectedToClipboard(bool copy);
  void PasteFiles();
  void DeleteSelectedFiles();
  void SetIconMode(bool icons);
  void SetThumbnailType(int type);
  void OnThumbBackground();

  void OnActivateView(bool activate) override;

  // State, read by the frame, tests and tools.
  const QString& CurrentFolder() const { return m_strFolder; }
  FileItemPtr CurrentItem() const { return m_pCurrent; }
  // The path of a record in the current folder; empty without a folder.
  QString PathOf(const FileItem& item) const;
  CFilesListCtrl* List() const { return m_wndList; }
  bool IsListing() const { return m_bListing; }
  // Whether thumbnails of the last listing are still to come.
  bool ThumbnailsPending() const;

  int m_nThumbWidth = 110, m_nThumbHeight = 60;
  int m_nCellWidth = 116, m_nCellHeight = 80;

 signals:
  // Every thumbnail of a listing is in.
  void thumbnailsDone();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;

 private:
  CZarvikFrame* Frame() const;
  void OnKey(int key, Qt::KeyboardModifiers mods, bool* handled);
  void OnThumbnail(const ThumbnailResult& r);
  void OnPassFinished();
  void ShowContextMenu(QPoint globalPos);
  QStringList SelectedPaths() const;
  bool HasFolder() const { return !m_strFolder.isEmpty(); }
  void RunPending();
  QImage BlankCell() const;
  // How many thumbnail cells the first screen of the list shows, at most.
  int FirstScreenCells() const;

  CFilesListCtrl* m_wndList;
  CThumbnailLoader* m_pLoader;
  FileItemPtr m_pCurrent;  // the record open and Enter act on, whatever the order
  QString m_strFolder;
  std::vector<FileItemPtr> m_arrFiles;
  bool m_bListing = false;
  bool m_bInStatus = false;
  bool m_bPassOpen = false;
  int m_nMade = 0;
  qint64 m_nLastStatus = 0;
  struct Request {
    QString path;
    bool refresh = false;
  };
  std::optional<Request> m_pending;  // the latest request that came while listing
  QString m_strLastOpened;
};
