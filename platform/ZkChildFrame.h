#pragma once
// A child frame: the window of one document view inside the main frame's document area.
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "ZkCommand.h"

class ZkDocument;
class ZkView;

class ZkChildFrame : public QWidget, public ZkCommandTarget {
  Q_OBJECT
 public:
  explicit ZkChildFrame(QWidget* parent = nullptr);
  ~ZkChildFrame() override;

  // Puts the view into the frame's layout below whatever bars the frame added.
  virtual void SetView(ZkView* view);
  ZkView* GetActiveView() const;
  ZkDocument* GetActiveDocument() const;
  // The layout that holds bars and the view; frames with bars add them before the view.
  QVBoxLayout* FrameLayout() const { return m_layout; }

  // Brings the frame forward in the main frame (or shows it when it has none).
  virtual void ActivateFrame();
  // Closes the frame as the user would: asks the document, waits while it is busy.
  // Returns true when the frame went at once.
  bool CloseFrame();
  // Frame title shown on its tab: the document's title unless set explicitly.
  virtual QString GetFrameTitle() const;
  // The main frame passes on a folder picked in the folder tree; the folder list's frame
  // lists it, other frames ignore it.
  virtual void OnAfterShellCommand() {}
  // Whether this frame shows the folder list (told by its kind, never by its title).
  virtual bool IsFolderListFrame() const { return false; }
  void SetFrameTitle(const QString& title);
  bool IsBeingDestroyed() const { return m_bDestroying; }

 signals:
  void frameClosing(ZkChildFrame* frame);

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;
  // Tears the frame down without asking (the document is closing).
  void DestroyFrame();

 private:
  friend class ZkDocument;
  friend class ZkDocTemplate;
  QVBoxLayout* m_layout;
  QPointer<ZkView> m_pActiveView;
  QString m_strTitle;
  bool m_bDestroying = false;
};
