#pragma once
// A view: a widget that shows its document inside a child frame.
#include <QWidget>

#include "ZkCommand.h"

class ZkDocument;
class ZkChildFrame;

class ZkView : public QWidget, public ZkCommandTarget {
  Q_OBJECT
 public:
  explicit ZkView(QWidget* parent = nullptr);
  ~ZkView() override;

  ZkDocument* GetDocument() const { return m_pDocument; }
  ZkChildFrame* GetParentFrame() const;

  // Once after the document was opened and the frame placed: the first display set-up.
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  virtual void OnUpdate(ZkView* sender, long hint, QObject* hintObject) { update(); }
  // The frame made this view active or inactive.
  virtual void OnActivateView(bool activate) {}

 protected:
  // Paints inside a ZkPaintScope, so nothing pumps events from inside a paint.
  bool event(QEvent* e) override;

 private:
  friend class ZkDocument;
  ZkDocument* m_pDocument = nullptr;
};
