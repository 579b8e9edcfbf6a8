/*
 * Builds a message-bar frame laid out in one row: button, image, text (which takes the spare
 * width) and close box. The button, image and close box start hidden. setButton and setImage show
 * them and move them within the layout. The close box hides the bar itself before emitting
 * closeClicked.
 */
#include "CaptionBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include "CommandUi.h"

namespace zw {

CaptionBar::CaptionBar(QWidget* parent, int id) : QFrame(parent), m_id(id) {
  setObjectName(QStringLiteral("captionBar"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(255, 250, 220));
  setPalette(pal);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  m_layout = new QHBoxLayout(this);
  m_layout->setContentsMargins(4, 2, 4, 2);
  m_layout->setSpacing(6);
  m_button = new QToolButton(this);
  m_button->hide();
  m_image = new QLabel(this);
  m_image->hide();
  m_text = new QLabel(this);
  // With plain text, any markup in a caption shows exactly as typed.
  m_text->setTextFormat(Qt::PlainText);
  m_close = new QToolButton(this);
  m_close->setAutoRaise(true);
  m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  m_close->hide();
  m_layout->addWidget(m_button);
  m_layout->addWidget(m_image);
  m_layout->addWidget(m_text, 1);
  m_layout->addWidget(m_close);
  // The command is read at click time, so a later setButton changes what is sent.
  connect(m_button, &QToolButton::clicked, this, [this] { emit buttonClicked(m_command); });
  connect(m_close, &QToolButton::clicked, this, [this] {
    hide();
    emit closeClicked();
  });
}

void CaptionBar::setButton(const QString& label, int command, bool onLeft, bool closeBox) {
  m_command = command;
  // Only the text part of the parsed label is shown.
  m_button->setText(parseLabel(label).text);
  m_button->setVisible(true);
  m_layout->removeWidget(m_button);
  // The button is removed first, so indexOf counts without it. Example: with image, text and close
  // left, indexOf(m_close) is 2, which puts the button just before the close box.
  m_layout->insertWidget(onLeft ? 0 : m_layout->indexOf(m_close), m_button);
  m_close->setVisible(closeBox);
}

void CaptionBar::setButtonToolTip(const QString& tip) { m_button->setToolTip(tip); }

void CaptionBar::setText(const QString& text, Qt::Alignment align) {
  m_text->setText(text);
  m_text->setAlignment(align | Qt::AlignVCenter);
}

QString CaptionBar::text() const { return m_text->text(); }

Qt::Alignment CaptionBar::textAlignment() const { return m_text->alignment() & Qt::AlignHorizontal_Mask; }

void CaptionBar::setImage(const QPixmap& image, bool onLeft) {
  m_image->setPixmap(image);
  m_image->setVisible(!image.isNull());
  m_layout->removeWidget(m_image);
  // On the left, the image goes just before the text (after a left-hand button). On the right, it
  // goes just before the close box.
  m_layout->insertWidget(onLeft ? m_layout->indexOf(m_text) : m_layout->indexOf(m_close), m_image);
}

void CaptionBar::setImageToolTip(const QString& tip, const QString& description) {
  // With a description, the tip shows in bold above it, both HTML-escaped so that a "<" shows
  // literally. With no description, the tip is used as given.
  m_image->setToolTip(description.isEmpty() ? tip : QStringLiteral("<b>%1</b><br>%2").arg(tip.toHtmlEscaped(), description.toHtmlEscaped()));
}

}  // namespace zw
