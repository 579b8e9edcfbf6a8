#pragma once
// The About box: the program's picture, its version text and an OK button.
#include <QDialog>

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  // The picture of the box, drawn here in place of a stored bitmap.
  static QPixmap Picture(const QSize& size);
};
