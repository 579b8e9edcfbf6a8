#pragma once
// Full screen for a main window: bars and panes are hidden (the menu bar too, when asked)
// and come back as they were; a small floating button leaves full screen.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QMainWindow;
class QToolButton;

namespace zw {

class FullScreenManager : public QObject {
  Q_OBJECT
 public:
  explicit FullScreenManager(QMainWindow* frame);
  // The command that toggles full screen and the label of the button that leaves it.
  void enable(int command, const QString& leaveLabel, bool hideMenuBar);
  int command() const { return m_command; }
  bool isFullScreen() const { return m_on; }
  void toggle();
  // Further bars to hide in full screen (a caption bar above the document area).
  void addBar(QWidget* w) { m_extraBars.append(w); }
  // Runs when the floating button is pressed; default toggles.
  std::function<void()> leaveRequested;
  QToolButton* leaveButton() const { return m_leave; }

 private:
  QMainWindow* m_frame;
  int m_command = 0;
  bool m_hideMenuBar = true;
  bool m_on = false;
  Qt::WindowStates m_savedState;
  QByteArray m_savedLayout;
  QList<QPointer<QWidget>> m_hidden;
  QList<QPointer<QWidget>> m_extraBars;
  QToolButton* m_leave = nullptr;
};

}  // namespace zw
