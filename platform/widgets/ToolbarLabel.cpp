/*
 * A text-only, auto-raised tool button that keeps a command id and paints only its label, with the
 * enabled, unpressed look whatever state the button is really in.
 */
#include "ToolbarLabel.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

CToolbarLabel::CToolbarLabel(const QString& text, int commandId, QWidget* parent) : QToolButton(parent), m_nID(commandId) {
  setText(text);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setAutoRaise(true);
}

void CToolbarLabel::paintEvent(QPaintEvent*) {
  // drawn as plain enabled text: no highlight, no border, no greying
  QStylePainter p(this);
  QStyleOptionToolButton opt;
  initStyleOption(&opt);
  opt.state |= QStyle::State_Enabled;
  // Clearing hover, press, checked and raised stops the style drawing a highlight, and copying the
  // active text colours into the disabled group stops the label greying.
  opt.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On | QStyle::State_Raised);
  opt.palette.setCurrentColorGroup(QPalette::Active);
  opt.palette.setColor(QPalette::Disabled, QPalette::ButtonText, opt.palette.color(QPalette::Active, QPalette::ButtonText));
  opt.palette.setColor(QPalette::Disabled, QPalette::WindowText, opt.palette.color(QPalette::Active, QPalette::WindowText));
  p.drawControl(QStyle::CE_ToolButtonLabel, opt);
}
