/*
 * Builds a line edit with two stacked, auto-repeating arrow buttons. The arrows call step, which
 * clamps the position to the range and writes it into the edit. The edit's own textChanged is
 * passed on as this widget's signal, so the owner sees arrow steps and typing the same way.
 */
#include "PsSpinEdit.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

CPsSpinEdit::CPsSpinEdit(int lower, int upper, QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_up(new QToolButton(this)), m_down(new QToolButton(this)),
      m_lower(lower), m_upper(upper), m_pos(lower) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(m_edit, 1);
  auto* arrows = new QVBoxLayout;
  arrows->setContentsMargins(0, 0, 0, 0);
  arrows->setSpacing(0);
  m_up->setArrowType(Qt::UpArrow);
  m_down->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {m_up, m_down}) {
    b->setAutoRepeat(true);
    b->setFixedSize(16, 11);
    // Without focus, clicking an arrow leaves the keyboard focus in the edit.
    b->setFocusPolicy(Qt::NoFocus);
    arrows->addWidget(b);
  }
  row->addLayout(arrows);
  connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
  connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
  connect(m_edit, &QLineEdit::textChanged, this, &CPsSpinEdit::textChanged);
}

// std::clamp needs lower <= upper, as the constructor arguments give it.
void CPsSpinEdit::setPosition(int pos) { m_pos = std::clamp(pos, m_lower, m_upper); }

void CPsSpinEdit::step(int delta) {
  // Example: with range 0..32 at 32, an up click asks for 33, is clamped to 32 and rewrites "32".
  // The setText fires textChanged, so the owner reads the new value.
  setPosition(m_pos + delta);
  m_edit->setText(QString::number(m_pos));
}
