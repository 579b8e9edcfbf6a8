#pragma once
// A status bar of elements addressed by id: text panes, an icon pane that can play an
// animation, and progress elements, in a main (left) and an extended (right) area.
#include <QHash>
#include <QPixmap>
#include <QStatusBar>

class QLabel;
class QProgressBar;
class QTimer;

namespace zw {

class ElementStatusBar : public QStatusBar {
  Q_OBJECT
 public:
  enum Area { Main, Extended };
  explicit ElementStatusBar(QWidget* parent = nullptr, int id = 0);

  // width 0: as wide as the text; stretch: takes the free room
  QLabel* addTextPane(int id, const QString& text, Area area, int width = 0, bool stretch = false);
  QLabel* addIconPane(int id, const QPixmap& icon, Area area);
  QProgressBar* addProgress(int id, int width, int height, Area area);
  bool removeElement(int id);
  bool hasElement(int id) const { return m_elements.contains(id); }
  QWidget* element(int id) const { return m_elements.value(id); }
  QProgressBar* progress(int id) const;

  bool setPaneText(int id, const QString& text);
  QString paneText(int id) const;
  void setPaneIcon(int id, const QPixmap& icon);
  // Plays the frames in the pane, one every `ms`; an icon set afterwards stops it.
  void playAnimation(int id, const QList<QPixmap>& frames, int ms);
  bool isAnimating(int id) const;

  // Room left for new elements (the stretching pane counts as free down to its minimum).
  int freeWidth() const;

 private:
  int m_id;
  QHash<int, QWidget*> m_elements;
  struct Anim {
    QTimer* timer;
    QList<QPixmap> frames;
    int next = 0;
  };
  QHash<int, Anim> m_anims;
};

}  // namespace zw
