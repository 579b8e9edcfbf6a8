#pragma once
// The strip of numbered page tabs along the bottom of an image view. Any number of pages
// is set in one step: tabs are not objects but positions worked out from their labels, so
// a file of thousands of pages costs no more to show than one of two.
#include <QWidget>

class QToolButton;

class CPageTabStrip : public QWidget {
  Q_OBJECT
 public:
  explicit CPageTabStrip(QWidget* parent = nullptr);

  // Tabs labelled 1 to count; the first becomes current.
  void SetCount(int count);
  int count() const { return m_nCount; }
  QString tabText(int index) const;
  int currentIndex() const { return m_nCurrent; }
  // Makes a tab current and scrolls it into sight; emits currentChanged when it changes.
  void setCurrentIndex(int index);
  // The tab's place in the strip's coordinates (scrolled); empty when out of range.
  QRect tabRect(int index) const;
  // The tab under a point of the strip; -1 for none.
  int tabAt(QPoint p) const;
  // Whether the scroll arrows are shown (the tabs do not fit).
  bool Scrolls() const;
  QToolButton* ScrollButton(bool right) const { return right ? m_right : m_left; }

 signals:
  void currentChanged(int index);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // Left edge of a tab from the strip's start, unscrolled; count gives the total width.
  qint64 TabStart(int index) const;
  int TabWidth(int index) const;
  int TabsWidth() const;  // the room the tabs have beside the arrows
  void ScrollTo(qint64 offset);
  void ScrollBy(int tabs);
  void UpdateButtons();

  int m_nCount = 0;
  int m_nCurrent = -1;
  qint64 m_nScroll = 0;  // pixels of tabs scrolled out at the left
  QToolButton* m_left;
  QToolButton* m_right;
};
