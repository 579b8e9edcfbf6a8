#pragma once
// Synchronised browsing, the views' side: the events a view forwards to the main frame's
// broadcast, and the replay that a view which follows other views implements.
#include <Qt>
#include <functional>

class QWheelEvent;
class QWidget;

// Window messages and key flags of forwarded input.
enum : unsigned {
  ZK_WM_MOUSEMOVE = 0x200, ZK_WM_LBUTTONDOWN = 0x201, ZK_WM_LBUTTONUP = 0x202, ZK_WM_RBUTTONDOWN = 0x204,
  ZK_WM_RBUTTONUP = 0x205, ZK_WM_RBUTTONDBLCLK = 0x206, ZK_WM_MBUTTONDOWN = 0x207, ZK_WM_MBUTTONUP = 0x208,
  ZK_WM_MOUSEWHEEL = 0x20A
};
enum : unsigned { ZK_MK_LBUTTON = 1, ZK_MK_RBUTTON = 2, ZK_MK_SHIFT = 4, ZK_MK_CONTROL = 8, ZK_MK_MBUTTON = 0x10 };

// The key-state flags of a mouse event.
unsigned ZkKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

// A view that the broadcast replays other views' input into. A view that only sends (the
// Photoshop view) does not implement it, and the broadcast skips it.
class ISyncedView {
 public:
  // The broadcast (source view, message or command id, flags, x, y, wheel delta), set by
  // the main frame. Empty: nothing is forwarded.
  using SyncViewsFn = std::function<void(QWidget* source, unsigned msg, unsigned flags, int x, int y, int delta)>;
  static SyncViewsFn s_syncViews;

  // Sends one event of a view's own input to the broadcast, before the view handles it:
  // only while the view's input is live (not a replay), the application's switch is on and
  // the application has a main window.
  static void Forward(QWidget* source, bool liveInput, unsigned msg, unsigned flags, int x, int y, int delta);

  virtual ~ISyncedView() = default;
  // Handles a forwarded event as if the view had received it, sending nothing on. Commands
  // carry 0 for the four numbers; positions are the source's client coordinates.
  virtual void ReplaySyncedInput(unsigned msg, unsigned flags, int x, int y, int delta) = 0;
};

// Wheel turns as whole steps of 120: touchpads send small deltas, which gather until they
// make a step; horizontal wheels and tilts give none.
class ZkWheelSteps {
 public:
  // The step this event completes (120 or -120, or a mouse's own multiple), 0 for none.
  int Take(const QWheelEvent* e);

 private:
  int m_nRest = 0;
};
