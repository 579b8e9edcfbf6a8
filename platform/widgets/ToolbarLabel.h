#pragma once
// A toolbar button that shows a text label and always looks enabled, whatever the
// update state of its command.
#include <QToolButton>

class CToolbarLabel : public QToolButton {
  Q_OBJECT
 public:
  CToolbarLabel(const QString& text, int commandId, QWidget* parent = nullptr);
  // Dynamic creation: a label with no text and command id 0.
  static CToolbarLabel* CreateObject() { return new CToolbarLabel(QString(), 0); }
  int commandId() const { return m_nID; }
  int imageIndex() const { return -1; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int m_nID;
};
