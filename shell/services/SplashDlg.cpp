#include "SplashDlg.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "ResStrings.h"

namespace {
constexpr int kWidth = 600, kHeight = 398;
// Fills and copies run in bands this tall: Qt's raster engine hands a taller one to its
// thread pool and waits for it, which costs more than the work (the pixels are the same).
constexpr int kBand = 64;
}

CSplashDlg::CSplashDlg(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setFixedSize(kWidth, kHeight);
  if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

QPixmap CSplashDlg::Picture() {
  QPixmap pm(kWidth, kHeight);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, kWidth, kHeight);
  g.setColorAt(0, QColor(0x14, 0x3d, 0x73));
  g.setColorAt(1, QColor(0x5a, 0x9b, 0xd8));
  for (int top = 0; top < kHeight; top += kBand) p.fillRect(QRect(0, top, kWidth, std::min(kBand, kHeight - top)), g);
  // A drawing sheet with a few strokes of a plan.
  p.setPen(QPen(QColor(255, 255, 255, 200), 2));
  p.setBrush(QColor(255, 255, 255, 30));
  p.drawRect(QRectF(60, 150, 220, 160));
  p.drawLine(QPointF(80, 170), QPointF(260, 170));
  p.drawLine(QPointF(80, 170), QPointF(80, 290));
  p.drawLine(QPointF(170, 170), QPointF(170, 240));
  p.drawArc(QRectF(170, 220, 40, 40), 90 * 16, 90 * 16);
  p.setPen(Qt::white);
  QFont title = p.font();
  title.setPixelSize(44);
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRect(300, 150, 280, 70), Qt::AlignLeft | Qt::AlignVCenter, LoadResString(128).section(QLatin1Char('('), 0, 0));
  QFont sub = p.font();
  sub.setPixelSize(22);
  sub.setBold(false);
  p.setFont(sub);
  p.drawText(QRect(300, 220, 280, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Zarvik Plus"));
  sub.setPixelSize(15);
  p.setFont(sub);
  p.drawText(QRect(0, 60, kWidth, 20), Qt::AlignHCenter, QStringLiteral("V2.51 Build 100508"));
  return pm;
}

void CSplashDlg::paintEvent(QPaintEvent*) {
  if (m_picture.isNull()) m_picture = Picture();
  QPainter p(this);
  for (int top = 0; top < kHeight; top += kBand) {
    const QRect band(0, top, kWidth, std::min(kBand, kHeight - top));
    p.drawPixmap(band, m_picture, band);
  }
}
