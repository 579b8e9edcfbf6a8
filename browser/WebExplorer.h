#pragma once
// The web view of the network pane. The view and the web engine under it come from a module
// loaded when the view is first made. Creating it can fail (no web engine in the build, the
// module missing, or a test that makes it fail); Navigate and Refresh then do nothing.
#include <QUrl>
#include <QWidget>
#include <functional>

class CWebExplorer : public QWidget {
  Q_OBJECT
 public:
  explicit CWebExplorer(QWidget* parent = nullptr);
  // Creates the web view inside this window; false when it can not be made.
  bool Create();
  bool IsCreated() const { return m_pView != nullptr; }
  void Navigate(const QUrl& url);
  void Refresh();
  QString Title() const;
  // The view, for tests (null when not created).
  QWidget* View() const { return m_pView; }

  // Test seam: when set and returning false, Create fails.
  static std::function<bool()> s_createHook;

 signals:
  void loadFinished(bool ok);

 private:
  QWidget* m_pView = nullptr;
};
