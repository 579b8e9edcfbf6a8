#pragma once
// The main frame base: hosts the child frames of the documents, routes commands to the
// active view, its document, its frame, itself and the application, keeps command
// actions up to date, and declares the services documents and views call.
#include <QMainWindow>
#include <QPointer>
#include <map>
#include <vector>

#include "ZkCommand.h"

class QAction;
class QKeyEvent;
class QTabWidget;
class QTimer;
class ZkChildFrame;
class ZkDocument;
class ZkView;

class ZkFrameWnd : public QMainWindow, public ZkCommandTarget {
  Q_OBJECT
 public:
  explicit ZkFrameWnd(QWidget* parent = nullptr);
  ~ZkFrameWnd() override;

  // Title from the string table, file drops accepted. False when the frame cannot be built.
  virtual bool LoadFrame(unsigned resourceId);
  // Shows the frame raised and active (a second start hands over to this instance).
  virtual void BringToFront();

  // Child frames. The default places them as tabs of one tab widget in the centre; a
  // frame with another document area overrides Place/Remove/ActivateChildFrame and calls
  // SetActiveChildFrame when its active tab changes.
  void AddChildFrame(ZkChildFrame* frame);
  void RemoveChildFrame(ZkChildFrame* frame);
  virtual void ActivateChildFrame(ZkChildFrame* frame);
  ZkChildFrame* GetActiveChildFrame() const;
  std::vector<ZkChildFrame*> GetChildFrames() const;
  void SetActiveChildFrame(ZkChildFrame* frame);
  ZkView* GetActiveView() const;
  ZkDocument* GetActiveDocument() const;
  // Caption: the frame title, followed by the active document's title.
  virtual void UpdateFrameTitle();

  // Commands: the route is active view, its document, its child frame, this frame, the application.
  std::vector<ZkCommandTarget*> GetCommandRoute() const;
  // Runs the command's handler along the route; false when none handles it.
  bool SendCommand(unsigned id);
  ZkCmdUI QueryCommand(unsigned id) const;
  // An action bound to a command id (made once per id): triggering it sends the command,
  // and UpdateCommandUI sets its enabled, checked and text state.
  QAction* CommandAction(unsigned id, const QString& text = QString());
  void UpdateCommandUI();

  // Services to documents and views; the application's main frame overrides them.
  virtual bool SetStatusText(const QString& text) { return true; }
  virtual bool SetCoordinateText(const QString& text) { return true; }
  virtual void ShowProgress(bool show) {}
  virtual void SetProgressPos(int pos) {}
  virtual void OutputCommandText(const QString& text) {}
  virtual void SetCommandPrompt(const QString& prompt) {}
  // Whether the frame fills the screen (document frames do not close then).
  virtual bool IsFullScreen() const { return false; }
  // Brings the ribbon category at index forward (frames without a ribbon ignore it).
  virtual void ActivateCategory(int index) {}
  // Rebuilds the list of document windows; views call it when they are set up.
  virtual void UpdateChildFrameList() {}
  // Hands a character typed in a document view to the command line; false when the key
  // is not one it takes.
  virtual bool ForwardKeyToCommandLine(const QKeyEvent* e) { return false; }

 signals:
  void activeChildFrameChanged(ZkChildFrame* frame);

 protected:
  virtual void PlaceChildFrame(ZkChildFrame* frame);
  virtual void UnplaceChildFrame(ZkChildFrame* frame);
  // Closing the frame closes every document first; while long work runs the close is put off.
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

  QString m_strTitle;

 private:
  QTabWidget* DefaultTabs();
  std::vector<QPointer<ZkChildFrame>> m_children;
  QPointer<ZkChildFrame> m_pActiveChild;
  QTabWidget* m_pTabs = nullptr;
  std::map<unsigned, QAction*> m_actions;
  QTimer* m_pIdleTimer = nullptr;
};
