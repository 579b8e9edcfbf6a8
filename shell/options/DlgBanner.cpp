#include "DlgBanner.h"

#include <QPainter>

#include "ZkApplication.h"

void CDlgBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // the framework's bold interface font
  QFont bold(QStringLiteral("Arial"));
  bold.setPixelSize(14);
  bold.setWeight(QFont::Bold);
  if (ZkApplication* app = ZkGetApp(); app && !app->BoldFont().family().isEmpty()) bold = app->BoldFont();
  p.setFont(bold);
  // the menu-label look: a band of the frame's light blue with dark text
  p.fillRect(rect(), QColor(221, 231, 238));
  p.setPen(QColor(21, 66, 139));
  p.drawText(rect().adjusted(5, 0, -5, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}
