/*
 * Shows a dialog holding a drawn picture, a fixed version label and an OK button that closes it
 * through accept.
 */
#include "AboutDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "ResStrings.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(LoadResString(57344));
  auto* layout = new QVBoxLayout(this);
  auto* picture = new QLabel(this);
  picture->setPixmap(Picture(QSize(360, 120)));
  layout->addWidget(picture);
  layout->addWidget(new QLabel(QStringLiteral("V2.51 Build 100508"), this));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

// Paints a diagonal blue gradient with string 128 centred in white bold, the font a fifth of the
// picture's height: 24 pixels for the 120-pixel box above.
QPixmap CAboutDlg::Picture(const QSize& size) {
  QPixmap pm(size);
  QPainter p(&pm);
  QLinearGradient g(0, 0, size.width(), size.height());
  g.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
  g.setColorAt(1, QColor(0x6c, 0xa6, 0xe0));
  p.fillRect(pm.rect(), g);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(size.height() / 5);
  f.setBold(true);
  p.setFont(f);
  p.drawText(pm.rect(), Qt::AlignCenter, LoadResString(128));
  return pm;
}
