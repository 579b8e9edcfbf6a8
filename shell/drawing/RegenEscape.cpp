/*
 * Lets a long paint watch for Esc. Pressed briefly installs the object as an application-wide
 * event filter and processes pending events: an Esc press sets the flag, other input is swallowed,
 * and update and expose requests are set aside. End posts the held requests again to those objects
 * that still exist. Begin clears the flag and restarts the timer, so the first look comes 100 ms
 * after it.
 */
#include "RegenEscape.h"

#include <QCoreApplication>
#include <QExposeEvent>
#include <QKeyEvent>

void CRegenEscape::Begin() {
  m_pressed = false;
  m_lastLook.start();
}

void CRegenEscape::End() {
  // Swapping empties the member lists before anything is posted, so the next Begin starts with
  // nothing held.
  std::vector<QPointer<QObject>> held;
  held.swap(m_heldUpdates);
  for (const QPointer<QObject>& o : held)
    if (o) QCoreApplication::postEvent(o, new QEvent(QEvent::UpdateRequest));
  std::vector<std::pair<QPointer<QObject>, QRegion>> exposes;
  exposes.swap(m_heldExposes);
  for (const auto& [o, region] : exposes)
    if (o) QCoreApplication::postEvent(o, new QExposeEvent(region));
}

bool CRegenEscape::Pressed() {
  // A call made from inside the processEvents below returns the current flag rather than nesting.
  // Once Esc is seen, the flag stays true until Begin.
  if (m_pressed || m_looking || !QCoreApplication::instance()) return m_pressed;
  if (m_lastLook.isValid() && m_lastLook.elapsed() < 100) return false;
  m_looking = true;
  // At application level the filter sees events for every object before they are delivered.
  QCoreApplication::instance()->installEventFilter(this);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::instance()->removeEventFilter(this);
  m_looking = false;
  m_lastLook.start();
  return m_pressed;
}

bool CRegenEscape::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) m_pressed = true;
      return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close:
    case QEvent::Drop:
      return true;
    case QEvent::Expose:
      // Posted again, with the region it carried, when the regeneration is over; Qt keeps
      // the region's accessor only as a deprecated one.
      QT_WARNING_PUSH
      QT_WARNING_DISABLE_DEPRECATED
      m_heldExposes.emplace_back(watched, static_cast<QExposeEvent*>(event)->region());
      QT_WARNING_POP
      return true;
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Paint:
      // No painting inside a paint: asked again when this one is over.
      if (event->type() != QEvent::Paint) m_heldUpdates.emplace_back(watched);
      return true;
    default:
      return false;
  }
}
