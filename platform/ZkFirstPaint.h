#pragma once
// Work the first picture of a window does not need, held until the window has been painted
// once: it then runs on the next pass of the event loop, in the order it was handed in.
// A window that is not painted within a second (started minimised, say) lets it go then.
// Work whose context object is gone by then is dropped, and so is all of it when a quit
// was asked for first (a start-up that ends at once does none of it).
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QWidget;

class ZkFirstPaint : public QObject {
  Q_OBJECT
 public:
  static constexpr int kLongestWaitMs = 1000;
  // Watches window (and is owned by it).
  explicit ZkFirstPaint(QWidget* window);
  // Whether the first paint is still to come.
  bool Pending() const { return !m_bPainted; }
  // Holds fn until after the first paint (while Pending()).
  void Defer(QObject* context, std::function<void()> fn);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The first paint, or the second that passed without one.
  void Painted();
  void RunHeld();

  bool m_bPainted = false;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_held;
};
