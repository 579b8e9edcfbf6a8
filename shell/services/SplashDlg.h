#pragma once
// The splash: a picture of our own with the version, shown while the frame starts.
#include <QPixmap>
#include <QWidget>

class CSplashDlg : public QWidget {
  Q_OBJECT
 public:
  explicit CSplashDlg(QWidget* parent = nullptr);
  static QPixmap Picture();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QPixmap m_picture;  // drawn on the first paint
};
