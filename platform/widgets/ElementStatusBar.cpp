/*
 * Keeps status bar widgets in a hash by caller-chosen id so they can be changed or removed later,
 * and runs frame animations with one timer per pane. Adding places a widget in QStatusBar's normal
 * section (Main) or its permanent section (Extended). Text and icon panes are QLabels, so
 * setPaneText and setPaneIcon find them with qobject_cast and ignore other kinds. An animation's
 * entry and timer stay in m_anims until the pane gets a new icon or a new animation, or is
 * removed.
 */
#include "ElementStatusBar.h"

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QTimer>

namespace zw {

ElementStatusBar::ElementStatusBar(QWidget* parent, int id) : QStatusBar(parent), m_id(id) {
  setSizeGripEnabled(false);
}

// A width above 0 fixes the pane's width. stretch gives stretch factor 1 and a minimum width of
// 20, the value freeWidth uses to recognise a stretching pane.
QLabel* ElementStatusBar::addTextPane(int id, const QString& text, Area area, int width, bool stretch) {
  auto* l = new QLabel(text, this);
  l->setTextFormat(Qt::PlainText);
  l->setContentsMargins(4, 0, 4, 0);
  if (width > 0) l->setFixedWidth(width);
  if (stretch) l->setMinimumWidth(20);
  if (area == Main) addWidget(l, stretch ? 1 : 0);
  else addPermanentWidget(l, stretch ? 1 : 0);
  m_elements.insert(id, l);
  return l;
}

QLabel* ElementStatusBar::addIconPane(int id, const QPixmap& icon, Area area) {
  auto* l = new QLabel(this);
  l->setPixmap(icon);
  // The icon size, raised to at least 12x12, plus 4 px of width: a 16x16 icon gives 20x16, and an
  // 8x8 icon gives 16x12.
  l->setFixedSize(icon.size().expandedTo(QSize(12, 12)) + QSize(4, 0));
  l->setAlignment(Qt::AlignCenter);
  if (area == Main) addWidget(l);
  else addPermanentWidget(l);
  m_elements.insert(id, l);
  return l;
}

QProgressBar* ElementStatusBar::addProgress(int id, int width, int height, Area area) {
  auto* p = new QProgressBar(this);
  // The range is fixed at 0 to 100, so callers set percentages.
  p->setRange(0, 100);
  p->setValue(0);
  p->setTextVisible(false);
  p->setFixedSize(width, height);
  if (area == Main) addWidget(p);
  else addPermanentWidget(p);
  m_elements.insert(id, p);
  return p;
}

bool ElementStatusBar::removeElement(int id) {
  QWidget* w = m_elements.take(id);
  if (!w) return false;
  // Any running animation's timer is disposed of before the widget goes, so no tick touches a
  // deleted label.
  if (m_anims.contains(id)) m_anims.take(id).timer->deleteLater();
  removeWidget(w);
  w->deleteLater();
  return true;
}

QProgressBar* ElementStatusBar::progress(int id) const { return qobject_cast<QProgressBar*>(m_elements.value(id)); }

bool ElementStatusBar::setPaneText(int id, const QString& text) {
  auto* l = qobject_cast<QLabel*>(m_elements.value(id));
  if (!l) return false;
  l->setText(text);
  return true;
}

QString ElementStatusBar::paneText(int id) const {
  auto* l = qobject_cast<QLabel*>(m_elements.value(id));
  return l ? l->text() : QString();
}

void ElementStatusBar::setPaneIcon(int id, const QPixmap& icon) {
  // Setting an icon ends any animation, so the new picture is not overwritten by the next frame.
  if (m_anims.contains(id)) m_anims.take(id).timer->deleteLater();
  if (auto* l = qobject_cast<QLabel*>(m_elements.value(id))) l->setPixmap(icon);
}

void ElementStatusBar::playAnimation(int id, const QList<QPixmap>& frames, int ms) {
  auto* l = qobject_cast<QLabel*>(m_elements.value(id));
  if (!l || frames.isEmpty()) return;
  if (m_anims.contains(id)) m_anims.take(id).timer->deleteLater();
  auto* t = new QTimer(this);
  m_anims.insert(id, {t, frames, 0});
  connect(t, &QTimer::timeout, this, [this, id, l] {
    auto it = m_anims.find(id);
    if (it == m_anims.end()) return;
    // Each tick shows the stored next frame, then advances next and wraps it around the frame
    // count.
    l->setPixmap(it->frames[it->next]);
    it->next = (it->next + 1) % int(it->frames.size());
  });
  l->setPixmap(frames.first());
  // The first frame is shown at once, so with 3 frames the ticks show frames 1, 2, 0, 1 and so on.
  m_anims[id].next = frames.size() > 1 ? 1 : 0;
  t->start(ms);
}

bool ElementStatusBar::isAnimating(int id) const { return m_anims.contains(id); }

int ElementStatusBar::freeWidth() const {
  // every element at the width it asks for; a stretching pane at its minimum
  int used = 0;
  for (QWidget* w : m_elements) {
    // A stretching pane is recognised as a QLabel whose minimum width is exactly 20 and whose
    // maximum is unbounded.
    const bool stretches = w->minimumWidth() > 0 && w->maximumWidth() > 10000 && qobject_cast<QLabel*>(w) &&
                           w->minimumWidth() == 20;
    // Each element also costs 6 px of spacing. With a width of 500, two fixed 100 px panes and a
    // stretching pane: used = 106 + 106 + 26 = 238, and the result is 500 - 238 - 12 = 250.
    used += (stretches ? w->minimumWidth() : std::max(w->minimumWidth(), w->sizeHint().width())) + 6;
  }
  return std::max(0, width() - used - 12);
}

}  // namespace zw
