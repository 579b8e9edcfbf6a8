/*
 * The filter catches the window's paint events. The first paint, or the timer started in the
 * constructor, runs Painted once, which drops the filter and queues RunHeld. RunHeld takes the
 * held work out of m_held before it checks for a quit, so the list is empty afterwards either way.
 */
#include "ZkFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "ZkBusy.h"

ZkFirstPaint::ZkFirstPaint(QWidget* window) : QObject(window) {
  window->installEventFilter(this);
  QTimer::singleShot(kLongestWaitMs, this, &ZkFirstPaint::Painted);
}

void ZkFirstPaint::Defer(QObject* context, std::function<void()> fn) {
  m_held.emplace_back(context, std::move(fn));
}

bool ZkFirstPaint::eventFilter(QObject* watched, QEvent* event) {
  if (!m_bPainted && watched == parent() && event->type() == QEvent::Paint) Painted();
  return QObject::eventFilter(watched, event);
}

void ZkFirstPaint::Painted() {
  if (m_bPainted) return;
  m_bPainted = true;
  parent()->removeEventFilter(this);
  // after this paint, once the events it leaves are done
  QTimer::singleShot(0, this, &ZkFirstPaint::RunHeld);
}

void ZkFirstPaint::RunHeld() {
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> held;
  held.swap(m_held);
  if (ZkQuitRequested()) return;
  for (auto& [context, fn] : held)
    if (context) fn();
}
