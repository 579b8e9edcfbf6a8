/*
 * Gives a label its own background and text colours. Each setter stores its colour, and
 * applyColours writes both into all three palette groups. The background is auto-filled so that
 * the Window colour is really painted.
 */
#include "ColorStatic.h"

#include <QApplication>

CColorStatic::CColorStatic(QWidget* parent) : QLabel(parent) {
  // Starts on the system button colour; the text starts black.
  m_crBackground = QApplication::palette().color(QPalette::Button);
  applyColours();
}

void CColorStatic::applyColours() {
  QPalette pal = palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(group, QPalette::Window, m_crBackground);
    pal.setColor(group, QPalette::WindowText, m_crText);
  }
  setPalette(pal);
  setAutoFillBackground(true);
  update();
}

void CColorStatic::SetWhiteBackground() { SetBackgroundColor(QColor(0xFF, 0xFF, 0xFF)); }

void CColorStatic::SetBackgroundColor(const QColor& colour) {
  m_crBackground = colour;
  applyColours();
}

void CColorStatic::SetTextColor(const QColor& colour) {
  m_crText = colour;
  applyColours();
}
