#include "ColorEdit.h"

#include <QApplication>

CColorEdit::CColorEdit(QWidget* parent) : QLineEdit(parent) {
  // the button-face colour of the system
  m_crBackground = QApplication::palette().color(QPalette::Button);
  applyColours();
}

void CColorEdit::applyColours() {
  QPalette pal = palette();
  // every colour group, so a read-only or inactive edit keeps our colours
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(group, QPalette::Base, m_crBackground);
    pal.setColor(group, QPalette::Window, m_crBackground);
    pal.setColor(group, QPalette::Text, m_crText);
  }
  setPalette(pal);
  setAutoFillBackground(true);
  update();
}

void CColorEdit::SetBackgroundColor(const QColor& colour) {
  m_crBackground = colour;
  applyColours();
}

void CColorEdit::SetTextColor(const QColor& colour) {
  m_crText = colour;
  applyColours();
}

void CColorEdit::MakeReadOnly() {
  applyColours();
  setReadOnly(true);
}
