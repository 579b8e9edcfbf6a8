/*
 * Adds a status label, a hidden progress bar and a read-only command pane once the base frame has
 * loaded, and implements the frame's status, progress and command services on them. Every service
 * checks its widget pointer, so calls made before LoadFrame succeeds do nothing, though command
 * text is still recorded in m_history.
 */
#include "MainFrame.h"

#include <QDockWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>

#include "ProfileValues.h"
#include "ResStrings.h"
#include "ZarvikApp.h"

CMainFrame::CMainFrame(QWidget* parent) : ZkFrameWnd(parent) {
  setObjectName(QStringLiteral("ZarvikViewerClass"));
  // The look read from the profile is stored on the application before the frame builds anything.
  if (CZarvikApp* app = ZarvikApp()) app->m_nApplicationLook = ZkProfileValues::ReadApplicationLook(app->Profile());
}

bool CMainFrame::LoadFrame(unsigned resourceId) {
  // If the base load fails no widgets are created and every widget pointer stays null.
  if (!ZkFrameWnd::LoadFrame(resourceId)) return false;
  m_pStatus = new QLabel(LoadResString(122), this);
  statusBar()->addWidget(m_pStatus, 1);
  m_pProgress = new QProgressBar(this);
  m_pProgress->setRange(0, 100);
  m_pProgress->setMaximumWidth(150);
  m_pProgress->setVisible(false);
  statusBar()->addPermanentWidget(m_pProgress);
  auto* dock = new QDockWidget(LoadResString(157), this);
  dock->setObjectName(QStringLiteral("CommandPane"));
  m_pCommandPane = new QPlainTextEdit(dock);
  m_pCommandPane->setReadOnly(true);
  dock->setWidget(m_pCommandPane);
  addDockWidget(Qt::BottomDockWidgetArea, dock);
  resize(1024, 700);
  return true;
}

bool CMainFrame::SetStatusText(const QString& text) {
  // Empty text brings back the default text of string 122.
  if (m_pStatus) m_pStatus->setText(text.isEmpty() ? LoadResString(122) : text);
  return true;
}

bool CMainFrame::SetCoordinateText(const QString& text) {
  // Coordinates share the status label, so they overwrite whatever status text was shown.
  if (m_pStatus) m_pStatus->setText(text);
  return true;
}

void CMainFrame::ShowProgress(bool show) {
  if (m_pProgress) m_pProgress->setVisible(show);
}

void CMainFrame::SetProgressPos(int pos) {
  // Clamped to the bar's range; 130 shows as 100 and -5 as 0.
  if (m_pProgress) m_pProgress->setValue(std::clamp(pos, 0, 100));
}

void CMainFrame::OutputCommandText(const QString& text) {
  m_history << text;
  if (m_pCommandPane) m_pCommandPane->appendPlainText(text);
}

void CMainFrame::SetCommandPrompt(const QString& prompt) {}

QString CMainFrame::StatusText() const { return m_pStatus ? m_pStatus->text() : QString(); }
// isHidden follows ShowProgress even while the frame itself is not yet shown, where isVisible
// would report false.
bool CMainFrame::ProgressVisible() const { return m_pProgress && !m_pProgress->isHidden(); }
int CMainFrame::ProgressPos() const { return m_pProgress ? m_pProgress->value() : 0; }
