/*
 * Switches a main window into and out of full screen, hiding its bars while it is on. On entry
 * toggle() saves the window state and the dock and toolbar layout, then hides only the bars that
 * were visible. On leaving it shows those same widgets and restores the layout. The leave button
 * exists only after enable() has been called.
 */
#include "FullScreen.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "CommandUi.h"

namespace zw {

FullScreenManager::FullScreenManager(QMainWindow* frame) : QObject(frame), m_frame(frame) {}

void FullScreenManager::enable(int command, const QString& leaveLabel, bool hideMenuBar) {
  m_command = command;
  m_hideMenuBar = hideMenuBar;
  // The button is created once; later calls only change its label and command settings.
  if (!m_leave) {
    m_leave = new QToolButton(m_frame);
    m_leave->setObjectName(QStringLiteral("fullScreenLeave"));
    m_leave->hide();
    // If leaveRequested is set it takes over leaving; otherwise the button toggles directly.
    connect(m_leave, &QToolButton::clicked, this, [this] {
      if (leaveRequested) leaveRequested();
      else toggle();
    });
  }
  m_leave->setText(parseLabel(leaveLabel).plainText);
  m_leave->adjustSize();
}

void FullScreenManager::toggle() {
  if (!m_on) {
    m_on = true;
    // The previous state, for example maximized, is restored on leaving by clearing only the
    // full-screen flag.
    m_savedState = m_frame->windowState();
    // docks and toolbars come back exactly as they stood, tabs included
    m_savedLayout = m_frame->saveState();
    m_hidden.clear();
    QList<QWidget*> bars;
    for (QToolBar* t : m_frame->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) bars << t;
    for (QDockWidget* d : m_frame->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) bars << d;
    if (QStatusBar* sb = m_frame->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) bars << sb;
    for (const QPointer<QWidget>& w : m_extraBars)
      if (w) bars << w;
    if (m_hideMenuBar && m_frame->menuWidget()) bars << m_frame->menuWidget();
    for (QWidget* w : bars) {
      // Only bars that were visible are recorded, so bars that were already hidden stay hidden
      // afterwards.
      if (w->isVisible()) {
        m_hidden.append(w);
        w->hide();
      }
    }
    m_frame->setWindowState(m_savedState | Qt::WindowFullScreen);
    if (m_leave) {
      // Places the leave button 8 px from the frame's top-right corner.
      m_leave->move(m_frame->width() - m_leave->width() - 8, 8);
      m_leave->show();
      m_leave->raise();
    }
  } else {
    m_on = false;
    m_frame->setWindowState(m_savedState & ~Qt::WindowFullScreen);
    for (const QPointer<QWidget>& w : m_hidden)
      if (w) w->show();
    m_hidden.clear();
    // Runs after the shows, so the saved layout has the last word on where docks and toolbars
    // stand and whether they show.
    m_frame->restoreState(m_savedLayout);
    if (m_leave) m_leave->hide();
  }
}

}  // namespace zw
