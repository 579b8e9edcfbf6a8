#pragma once
// An edit with an up-down control tied to it: the arrows step a position within a range
// and write it into the edit; the edit's text is the owner's to read and rewrite.
#include <QLineEdit>
#include <QWidget>

class QToolButton;

class CPsSpinEdit : public QWidget {
  Q_OBJECT
 public:
  CPsSpinEdit(int lower, int upper, QWidget* parent = nullptr);

  QLineEdit* edit() const { return m_edit; }
  int position() const { return m_pos; }
  int upper() const { return m_upper; }
  // Sets the position (clamped to the range) without touching the text.
  void setPosition(int pos);
  QString text() const { return m_edit->text(); }
  void setText(const QString& text) { m_edit->setText(text); }

 signals:
  void textChanged(const QString& text);

 private:
  void step(int delta);

  QLineEdit* m_edit;
  QToolButton* m_up;
  QToolButton* m_down;
  int m_lower, m_upper, m_pos = 0;
};
