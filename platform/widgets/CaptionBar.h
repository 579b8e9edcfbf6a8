#pragma once
// A caption bar in message-bar style: an optional button, an image and a text, each on
// the left or the right, with an optional close box.
#include <QFrame>
#include <QPixmap>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace zw {

class CaptionBar : public QFrame {
  Q_OBJECT
 public:
  explicit CaptionBar(QWidget* parent = nullptr, int id = 0);

  void setButton(const QString& label, int command, bool onLeft, bool closeBox);
  void setButtonToolTip(const QString& tip);
  void setText(const QString& text, Qt::Alignment align = Qt::AlignLeft);
  QString text() const;
  Qt::Alignment textAlignment() const;
  void setImage(const QPixmap& image, bool onLeft);
  void setImageToolTip(const QString& tip, const QString& description);

  QToolButton* button() const { return m_button; }

 signals:
  void buttonClicked(int command);
  void closeClicked();

 private:
  int m_id;
  int m_command = 0;
  QHBoxLayout* m_layout;
  QToolButton* m_button;
  QLabel* m_image;
  QLabel* m_text;
  QToolButton* m_close;
};

}  // namespace zw
