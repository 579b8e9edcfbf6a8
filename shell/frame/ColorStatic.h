#pragma once
// A static text with a background and text colour of its own.
#include <QLabel>

class CColorStatic : public QLabel {
  Q_OBJECT
 public:
  explicit CColorStatic(QWidget* parent = nullptr);
  void SetWhiteBackground();
  void SetBackgroundColor(const QColor& colour);
  void SetTextColor(const QColor& colour);
  QColor backgroundColor() const { return m_crBackground; }
  QColor textColor() const { return m_crText; }

 private:
  void applyColours();
  QColor m_crBackground;
  QColor m_crText{Qt::black};
};
