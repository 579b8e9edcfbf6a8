/*
 * Ties a widget to its document and frame: the document sets and clears m_pDocument, the
 * destructor detaches from it, and paints run inside a scope.
 */
#include "ZkView.h"

#include <QEvent>

#include "ZkBusy.h"
#include "ZkChildFrame.h"
#include "ZkDocument.h"

ZkView::ZkView(QWidget* parent) : QWidget(parent) {}

ZkView::~ZkView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

ZkChildFrame* ZkView::GetParentFrame() const {
  // The nearest ZkChildFrame among all ancestors, not only the direct parent; null when none.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* f = qobject_cast<ZkChildFrame*>(w)) return f;
  return nullptr;
}

bool ZkView::event(QEvent* e) {
  if (e->type() == QEvent::Paint) {
    ZkPaintScope scope;
    return QWidget::event(e);
  }
  return QWidget::event(e);
}
