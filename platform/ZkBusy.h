#pragma once
// Long work on the one user-interface thread keeps the window alive by dispatching
// pending events (PumpPendingMessages). While it runs, the documents and windows it uses
// are marked busy: closing them is put off until the work ends. Painting never pumps.
#include <QObject>
#include <QPointer>
#include <functional>
#include <initializer_list>
#include <vector>

// Marks objects busy for its lifetime (nesting allowed). When the last guard on an object
// ends, the closes put off meanwhile run.
class ZkBusyGuard {
 public:
  ZkBusyGuard(std::initializer_list<QObject*> objects);
  explicit ZkBusyGuard(const std::vector<QObject*>& objects);
  ~ZkBusyGuard();
  ZkBusyGuard(const ZkBusyGuard&) = delete;
  ZkBusyGuard& operator=(const ZkBusyGuard&) = delete;

 private:
  std::vector<const QObject*> m_objects;  // keys: an object destroyed under the guard is still released
};

bool ZkIsBusy(const QObject* object);
// Whether any long work is running.
bool ZkAnyBusy();
// Runs action when none of the objects is busy: at once when nothing is busy, else once
// the work ends (dropped when an object is destroyed meanwhile). Returns true when it ran at once.
bool ZkWhenNotBusy(std::initializer_list<QObject*> objects, std::function<void()> action);
bool ZkWhenNotBusy(const std::vector<QObject*>& objects, std::function<void()> action);

// Runs action once no long work at all is running (at once when none is).
bool ZkWhenNothingBusy(std::function<void()> action);

// Held while a widget paints; pumping is refused inside it.
class ZkPaintScope {
 public:
  ZkPaintScope();
  ~ZkPaintScope();
};
bool ZkInPaint();

// Dispatches the pending events without waiting. Mouse moves and left and right button
// presses, releases and left double-clicks are dropped, everything else is dispatched.
// Returns false when the application has been asked to quit (the request stays in force).
// Inside a paint or another pump it dispatches nothing.
bool PumpPendingMessages();

// Asking the application to quit: remembered, and the main loop ends once control returns to it.
void ZkPostQuitMessage(int exitCode);
bool ZkQuitRequested();
int ZkQuitExitCode();
// Forgets a quit request and cancels its pending end of the loop; the application
// object does this when it goes, so a quit asked by one run never ends the next.
void ZkResetQuitRequest();
