#pragma once
// An edit control with a background and text colour of its own, kept when read-only.
#include <QLineEdit>

class CColorEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit CColorEdit(QWidget* parent = nullptr);
  void SetBackgroundColor(const QColor& colour);
  void SetTextColor(const QColor& colour);
  void MakeReadOnly();
  QColor backgroundColor() const { return m_crBackground; }
  QColor textColor() const { return m_crText; }

 private:
  void applyColours();
  QColor m_crBackground;
  QColor m_crText{Qt::black};
};
