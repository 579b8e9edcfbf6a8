/*
 * Holds the broadcast that views forward their own input to, gated on the application's sync
 * switch and main window, and maps Qt buttons and modifiers to key flags. ZkWheelSteps turns wheel
 * deltas into whole steps of 120.
 */
#include "ISyncedView.h"

#include <QWheelEvent>
#include <cstdlib>

#include "ZkApplication.h"

ISyncedView::SyncViewsFn ISyncedView::s_syncViews;

unsigned ZkKeyFlags(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
  unsigned f = 0;
  if (b & Qt::LeftButton) f |= ZK_MK_LBUTTON;
  if (b & Qt::RightButton) f |= ZK_MK_RBUTTON;
  if (b & Qt::MiddleButton) f |= ZK_MK_MBUTTON;
  if (m & Qt::ShiftModifier) f |= ZK_MK_SHIFT;
  if (m & Qt::ControlModifier) f |= ZK_MK_CONTROL;
  return f;
}

void ISyncedView::Forward(QWidget* source, bool liveInput, unsigned msg, unsigned flags, int x, int y, int delta) {
  if (!liveInput || !s_syncViews) return;
  ZkApplication* app = ZkGetApp();
  if (!app || !app->m_bSyncBrowsing || !app->GetMainWnd()) return;
  s_syncViews(source, msg, flags, x, y, delta);
}

int ZkWheelSteps::Take(const QWheelEvent* e) {
  const int dy = e->angleDelta().y();
  if (dy == 0) return 0;
  if (std::abs(dy) >= 120) {
    m_nRest = 0;
    return dy;
  }
  // A delta in the other direction drops what was gathered; deltas of 40, 40, 40 give 0, 0, 120,
  // leaving nothing over.
  if ((m_nRest > 0) != (dy > 0)) m_nRest = 0;
  m_nRest += dy;
  if (std::abs(m_nRest) < 120) return 0;
  const int step = m_nRest > 0 ? 120 : -120;
  m_nRest -= step;
  return step;
}
