/*
 * Draws page tabs labelled 1 to count without a widget per tab. A tab's left edge comes from
 * TabStart, which adds up runs of labels with equal digit counts, and tabAt finds the tab under a
 * point by binary search over those edges. m_nScroll shifts the tabs left, and ScrollTo clamps it.
 * UpdateButtons shows the two arrow buttons at the right end only when the total width exceeds the
 * strip. setCurrentIndex, reached from clicks or callers, scrolls a tab into view and emits
 * currentChanged when the current tab changes.
 */
#include "PageTabStrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

namespace {
constexpr int kPadding = 16;     // beside a label's digits
constexpr int kButtonWidth = 18;  // each scroll arrow
}  // namespace

CPageTabStrip::CPageTabStrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PageTabs"));
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  m_left = new QToolButton(this);
  m_right = new QToolButton(this);
  m_left->setArrowType(Qt::LeftArrow);
  m_right->setArrowType(Qt::RightArrow);
  for (QToolButton* b : {m_left, m_right}) {
    b->setAutoRaise(true);
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
  }
  connect(m_left, &QToolButton::clicked, this, [this] { ScrollBy(-1); });
  connect(m_right, &QToolButton::clicked, this, [this] { ScrollBy(1); });
  UpdateButtons();
}

void CPageTabStrip::SetCount(int count) {
  m_nCount = std::max(count, 0);
  m_nScroll = 0;
  // An empty strip has no current tab (-1), and nothing is emitted here.
  m_nCurrent = m_nCount > 0 ? 0 : -1;
  UpdateButtons();
  update();
}

QString CPageTabStrip::tabText(int index) const {
  return index >= 0 && index < m_nCount ? QString::number(index + 1) : QString();
}

// Example: index 41 has the label "42", so its width is the advance of "00" plus kPadding.
int CPageTabStrip::TabWidth(int index) const {
  // Labels of as many digits are as wide: digits share one advance in the interface fonts.
  return fontMetrics().horizontalAdvance(QString(QString::number(index + 1).size(), u'0')) + kPadding;
}

qint64 CPageTabStrip::TabStart(int index) const {
  // Tabs 1-9, 10-99, 100-999 ... each a run of equal widths.
  qint64 x = 0;
  qint64 first = 1;  // the first label of the run
  // The loop runs once per digit count, not once per tab. Example, index 12: the first run gives 9
  // one-digit tabs, then min(13, 100) - 10 = 3 two-digit tabs, so the tab labelled 13 starts after
  // 9 narrow tabs and 3 wide ones.
  for (int digits = 1; first <= index; ++digits, first *= 10) {
    const qint64 inRun = std::min<qint64>(index + 1, first * 10) - first;
    x += inRun * TabWidth(int(first - 1));
  }
  return x;
}

int CPageTabStrip::TabsWidth() const { return Scrolls() ? std::max(0, width() - 2 * kButtonWidth) : width(); }

bool CPageTabStrip::Scrolls() const { return TabStart(m_nCount) > width(); }

QRect CPageTabStrip::tabRect(int index) const {
  if (index < 0 || index >= m_nCount) return {};
  return QRect(int(TabStart(index) - m_nScroll), 0, TabWidth(index), height());
}

int CPageTabStrip::tabAt(QPoint p) const {
  // Points over the arrows or outside the strip hit no tab.
  if (p.x() < 0 || p.x() >= TabsWidth() || p.y() < 0 || p.y() >= height()) return -1;
  const qint64 x = p.x() + m_nScroll;
  // The last tab starting at or before x.
  int lo = 0, hi = m_nCount - 1, found = -1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (TabStart(mid) <= x) found = mid, lo = mid + 1;
    else hi = mid - 1;
  }
  return found >= 0 && x < TabStart(found) + TabWidth(found) ? found : -1;
}

void CPageTabStrip::setCurrentIndex(int index) {
  if (index < 0 || index >= m_nCount) return;
  // Into sight: whole, at the nearer edge.
  const qint64 start = TabStart(index), end = start + TabWidth(index);
  // Example: a tab spanning 300..330, with 200 pixels of room and m_nScroll 0, ends past 200, so
  // the scroll becomes 130 and the tab sits at the right edge.
  if (start < m_nScroll) ScrollTo(start);
  else if (end > m_nScroll + TabsWidth()) ScrollTo(end - TabsWidth());
  // Scrolling happens even when the tab is already current; only a change of tab repaints and
  // emits.
  if (index == m_nCurrent) return;
  m_nCurrent = index;
  update();
  emit currentChanged(index);
}

void CPageTabStrip::ScrollTo(qint64 offset) {
  // The largest offset puts the last tab's right edge at the end of the room.
  const qint64 most = std::max<qint64>(0, TabStart(m_nCount) - TabsWidth());
  offset = std::clamp<qint64>(offset, 0, most);
  if (offset == m_nScroll) return;
  m_nScroll = offset;
  UpdateButtons();
  update();
}

void CPageTabStrip::ScrollBy(int tabs) {
  // To the edge of the next tab beyond the first (or last) one in sight.
  const int first = tabAt(QPoint(0, 0));
  // Example: with tab 5 first in sight and tabs = 1, the target is tab 6, kept between 0 and the
  // last tab.
  int target = std::clamp((first < 0 ? 0 : first) + tabs, 0, std::max(0, m_nCount - 1));
  if (tabs < 0 && first >= 0 && TabStart(first) < m_nScroll) target = first;  // the part-hidden one first
  ScrollTo(TabStart(target));
}

void CPageTabStrip::UpdateButtons() {
  const bool scrolls = Scrolls();
  m_left->setVisible(scrolls);
  m_right->setVisible(scrolls);
  // When every tab fits, the scroll is reset so that no tab stays hidden at the left.
  if (!scrolls) {
    m_nScroll = 0;
    return;
  }
  m_left->setGeometry(width() - 2 * kButtonWidth, 0, kButtonWidth, height());
  m_right->setGeometry(width() - kButtonWidth, 0, kButtonWidth, height());
  m_left->setEnabled(m_nScroll > 0);
  m_right->setEnabled(m_nScroll < TabStart(m_nCount) - TabsWidth());
}

void CPageTabStrip::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  UpdateButtons();
  // A new width changes the room, so the offset is clamped again.
  ScrollTo(m_nScroll);
}

void CPageTabStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(rect(), pal.window());
  p.setClipRect(0, 0, TabsWidth(), height());
  const int first = std::max(0, tabAt(QPoint(0, 0)));
  for (int i = first; i < m_nCount; ++i) {
    const QRect r = tabRect(i);
    if (r.left() >= TabsWidth()) break;
    const bool current = i == m_nCurrent;
    // Tabs hang from the view's bottom edge; the current one joins the view.
    const QRect body = current ? r.adjusted(0, 0, -1, -1) : r.adjusted(1, 0, -2, -3);
    p.fillRect(body, current ? pal.base() : pal.button());
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(body.bottomLeft(), body.bottomRight());
    p.drawLine(body.topLeft(), body.bottomLeft());
    p.drawLine(body.topRight(), body.bottomRight());
    p.setPen(pal.color(QPalette::ButtonText));
    p.drawText(body, Qt::AlignCenter, tabText(i));
  }
}

void CPageTabStrip::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int i = tabAt(e->position().toPoint());
  if (i >= 0) setCurrentIndex(i);
}

void CPageTabStrip::wheelEvent(QWheelEvent* e) {
  const QPoint d = e->angleDelta();
  // One wheel notch is 120, and vertical movement is negated so that turning the wheel down
  // scrolls right. Example: a y delta of -240 gives 2 tabs; a delta under 120 does nothing.
  const int steps = (d.y() != 0 ? -d.y() : d.x()) / 120;
  if (steps != 0) ScrollBy(steps);
  e->accept();
}
