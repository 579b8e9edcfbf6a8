#pragma once
// STAND-IN main frame: a plain main window with a status bar, a progress bar and a
// command-history pane, until the full main frame (ribbon or classic bars, panes, tab
// groups) replaces it. It carries the services documents and views call.
#include <QStringList>

#include "ZkFrameWnd.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;

class CMainFrame : public ZkFrameWnd {
  Q_OBJECT
 public:
  explicit CMainFrame(QWidget* parent = nullptr);

  bool LoadFrame(unsigned resourceId) override;

  bool SetStatusText(const QString& text) override;
  bool SetCoordinateText(const QString& text) override;
  void ShowProgress(bool show) override;
  void SetProgressPos(int pos) override;
  void OutputCommandText(const QString& text) override;
  void SetCommandPrompt(const QString& prompt) override;

  // What the services showed (read by tests).
  const QStringList& CommandHistory() const { return m_history; }
  QString StatusText() const;
  bool ProgressVisible() const;
  int ProgressPos() const;

 private:
  QLabel* m_pStatus = nullptr;
  QProgressBar* m_pProgress = nullptr;
  QPlainTextEdit* m_pCommandPane = nullptr;
  QStringList m_history;
};
