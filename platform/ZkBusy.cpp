/*
 * Process-wide busy bookkeeping for the single UI thread. Guards count how often each object is
 * marked busy. Actions that found their objects busy wait in a pending list, which is rescanned
 * whenever a guard ends. The same static state tracks paint nesting and pumping, so dispatch is
 * refused while painting or already pumping. It also holds the quit request that pumps and the
 * main loop check.
 */
#include "ZkBusy.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <map>

namespace {
struct BusyState {
  std::map<const QObject*, int> counts;
  struct Pending {
    std::vector<QPointer<QObject>> objects;  // empty: waits until nothing at all is busy
    std::function<void()> action;
  };
  std::vector<Pending> pending;
  int paintDepth = 0;
  bool pumping = false;
  bool quitRequested = false;
  int quitCode = 0;
};
// A function-local static, built on first use.
BusyState& st() {
  static BusyState s;
  return s;
}

bool anyBusy(const std::vector<QPointer<QObject>>& objects) {
  for (const auto& o : objects)
    if (o && ZkIsBusy(o)) return true;
  return false;
}

void runReadyActions() {
  auto& pending = st().pending;
  // Scans by index because running an action can add to or erase from the vector.
  for (size_t i = 0; i < pending.size();) {
    auto& p = pending[i];
    bool lost = false;
    for (const auto& o : p.objects)
      if (!o) lost = true;
    // An entry with any destroyed object is dropped without running.
    if (lost) {
      pending.erase(pending.begin() + long(i));
      continue;
    }
    if (p.objects.empty() ? ZkAnyBusy() : anyBusy(p.objects)) { ++i; continue; }
    // The action is moved out before the erase, because the erase invalidates p.
    auto action = std::move(p.action);
    pending.erase(pending.begin() + long(i));
    action();  // may add or run others; restart the scan
    i = 0;
  }
}

class InputDropper : public QObject {
 protected:
  // Returning true swallows the event; keyboard, wheel and middle-button events pass through.
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseMove: return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease: {
        auto b = static_cast<QMouseEvent*>(e)->button();
        return b == Qt::LeftButton || b == Qt::RightButton;
      }
      case QEvent::MouseButtonDblClick: return static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
      default: return false;
    }
  }
};
}  // namespace

ZkBusyGuard::ZkBusyGuard(std::initializer_list<QObject*> objects) : ZkBusyGuard(std::vector<QObject*>(objects)) {}

ZkBusyGuard::ZkBusyGuard(const std::vector<QObject*>& objects) {
  for (QObject* o : objects)
    if (o) {
      m_objects.push_back(o);
      // Null objects are skipped; the same object held by two guards counts 2 and stays busy until
      // both end.
      ++st().counts[o];
    }
}

ZkBusyGuard::~ZkBusyGuard() {
  for (const QObject* key : m_objects) {
    auto it = st().counts.find(key);
    if (it != st().counts.end() && --it->second <= 0) st().counts.erase(it);
  }
  // Runs on every guard end, even while other objects are still busy; entries still blocked stay
  // queued.
  runReadyActions();
}

bool ZkIsBusy(const QObject* object) { return object && st().counts.count(object) != 0; }
bool ZkAnyBusy() { return !st().counts.empty(); }

bool ZkWhenNotBusy(std::initializer_list<QObject*> objects, std::function<void()> action) {
  return ZkWhenNotBusy(std::vector<QObject*>(objects), std::move(action));
}

bool ZkWhenNotBusy(const std::vector<QObject*>& objects, std::function<void()> action) {
  std::vector<QPointer<QObject>> ptrs;
  bool busy = false;
  for (QObject* o : objects) {
    if (!o) continue;
    ptrs.emplace_back(o);
    busy = busy || ZkIsBusy(o);
  }
  // With no non-null object, or none of them busy, the action runs now.
  if (!busy) {
    action();
    return true;
  }
  st().pending.push_back({std::move(ptrs), std::move(action)});
  return false;
}

bool ZkWhenNothingBusy(std::function<void()> action) {
  if (!ZkAnyBusy()) {
    action();
    return true;
  }
  st().pending.push_back({{}, std::move(action)});
  return false;
}

ZkPaintScope::ZkPaintScope() { ++st().paintDepth; }
ZkPaintScope::~ZkPaintScope() { --st().paintDepth; }
bool ZkInPaint() { return st().paintDepth > 0; }

bool PumpPendingMessages() {
  BusyState& s = st();
  // A refused pump still reports the quit state, so callers stop the same way.
  if (s.paintDepth > 0 || s.pumping || !QCoreApplication::instance()) return !s.quitRequested;
  s.pumping = true;
  InputDropper dropper;
  // The filter is installed only for this pass, so dropped input is limited to pumped events.
  QCoreApplication::instance()->installEventFilter(&dropper);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::instance()->removeEventFilter(&dropper);
  s.pumping = false;
  return !s.quitRequested;
}

void ZkPostQuitMessage(int exitCode) {
  // Recorded before queueing, so a pump already running sees the request at once.
  st().quitRequested = true;
  st().quitCode = exitCode;
  if (QCoreApplication::instance())
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [exitCode] {
          // A request forgotten meanwhile (the application object that asked is gone) ends nothing.
          if (st().quitRequested) QCoreApplication::exit(exitCode);
        },
        Qt::QueuedConnection);
}

bool ZkQuitRequested() { return st().quitRequested; }
int ZkQuitExitCode() { return st().quitCode; }
void ZkResetQuitRequest() {
  st().quitRequested = false;
  st().quitCode = 0;
}
