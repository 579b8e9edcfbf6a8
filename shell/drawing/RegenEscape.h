#pragma once
// Esc during a long regeneration: the regeneration runs inside a paint on the interface
// thread and asks now and then whether to stop. Asking lets pending events through for a
// moment; an Esc press among them says stop. Other input waits for no one and is dropped
// (the program is busy), and repaint requests are handed back once the paint is over.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <utility>
#include <vector>

class CRegenEscape : public QObject {
 public:
  // A paint that may regenerate begins.
  void Begin();
  // The paint is over: repaint requests held back are sent again.
  void End();
  // True once Esc was pressed since Begin. Looks at pending events at most every 100 ms.
  bool Pressed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QElapsedTimer m_lastLook;
  bool m_pressed = false;
  bool m_looking = false;
  std::vector<QPointer<QObject>> m_heldUpdates;
  std::vector<std::pair<QPointer<QObject>, QRegion>> m_heldExposes;
};
