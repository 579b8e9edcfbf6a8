#pragma once
// A banner line of a dialog: bold text on the menu-label background, 5 pixels in.
#include <QLabel>

class CDlgBanner : public QLabel {
  Q_OBJECT
 public:
  explicit CDlgBanner(QWidget* parent = nullptr) : QLabel(parent) {}

 protected:
  void paintEvent(QPaintEvent* e) override;
};
