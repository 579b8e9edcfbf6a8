/*
 * Builds a settings page for one plot style table and keeps its table-wide settings and the table
 * in step both ways. The constructor creates the widgets and connects their signals last. SetTable
 * and SetFileName must be called before OnInitDialog, which copies the table's description, scale
 * factor, style count and kind into the controls while m_updating is set. After that, each handler
 * writes an edit to the description, the checkbox or the scale field straight into the table, and
 * every handler does nothing while no table is set.
 */
#include "PsTbEditGeneralPage.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "PsPathText.h"
#include "PsNumbers.h"
#include "ZkFileDialog.h"
#include "ZkString.h"

namespace {

// The path is shown compacted to this width, with an ellipsis in the middle.
constexpr int kPathWidth = 630;

}  // namespace

// The icon starts as the colour-dependent one and the scale field starts disabled; OnInitDialog
// replaces both from the table.
CPsTbEditGeneralPage::CPsTbEditGeneralPage(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QString::fromUtf8("基本"));
  auto* page = new QVBoxLayout(this);

  auto* top = new QGridLayout;
  m_icon = new QLabel(this);
  m_icon->setPixmap(TableIcon(true));
  top->addWidget(m_icon, 0, 0, 2, 1, Qt::AlignTop);
  top->addWidget(new QLabel(QString::fromUtf8("打印样式文件名:"), this), 0, 1);
  m_fileName = new QLabel(QStringLiteral("File name"), this);
  top->addWidget(m_fileName, 1, 1);
  top->setColumnStretch(1, 1);
  page->addLayout(top);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  page->addWidget(line);

  auto* desc = new QHBoxLayout;
  auto* descLabel = new QLabel(QString::fromUtf8("说明："), this);
  desc->addWidget(descLabel, 0, Qt::AlignTop);
  m_description = new QLineEdit(this);
  descLabel->setBuddy(m_description);
  desc->addWidget(m_description, 1);
  page->addLayout(desc);

  auto* info = new QGroupBox(QString::fromUtf8("文件信息"), this);
  auto* infoGrid = new QGridLayout(info);
  m_count = new QLabel(QString::fromUtf8("样式数量: 0"), info);
  infoGrid->addWidget(m_count, 0, 0, 1, 2);
  infoGrid->addWidget(new QLabel(QString::fromUtf8("路径:"), info), 1, 0);
  m_pathLabel = new QLabel(info);
  m_pathLabel->setWordWrap(false);
  m_pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  infoGrid->addWidget(m_pathLabel, 1, 1);
  infoGrid->addWidget(new QLabel(QString::fromUtf8("版本: 1.0"), info), 2, 0, 1, 2);
  m_legacy = new QLabel(QString::fromUtf8("传统"), info);
  infoGrid->addWidget(m_legacy, 3, 0, 1, 2);
  infoGrid->setColumnStretch(1, 1);
  page->addWidget(info);

  m_applyFactor = new QCheckBox(QString::fromUtf8("向非ISO线型应用全局比例因子"), this);
  page->addWidget(m_applyFactor);
  auto* scaleRow = new QHBoxLayout;
  m_scale = new QLineEdit(this);
  m_scale->setEnabled(false);
  // Just wide enough for a value such as "0000.00" plus 12 pixels of margin.
  m_scale->setMaximumWidth(m_scale->fontMetrics().horizontalAdvance(QStringLiteral("0000.00")) + 12);
  scaleRow->addWidget(m_scale);
  scaleRow->addWidget(new QLabel(QString::fromUtf8("比例因子"), this));
  scaleRow->addStretch(1);
  page->addLayout(scaleRow);
  page->addStretch(1);

  // The signals are connected only after every widget exists, so the texts set above while
  // building the page start no handler.
  connect(m_description, &QLineEdit::textChanged, this, [this] { OnChangeDescription(); });
  connect(m_applyFactor, &QCheckBox::clicked, this, [this] { OnApplyFactor(); });
  connect(m_scale, &QLineEdit::textChanged, this, [this] { OnChangeScale(); });
}

QPixmap CPsTbEditGeneralPage::TableIcon(bool colorDependent) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(0x40, 0x40, 0x40));
  p.setBrush(Qt::white);
  p.drawRect(3, 2, 25, 28);
  if (colorDependent) {
    const QColor cells[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta};
    for (int i = 0; i < 6; ++i) p.fillRect(7 + (i % 2) * 9, 6 + (i / 2) * 8, 7, 6, cells[i]);
  } else {
    for (int i = 0; i < 5; ++i) p.drawLine(7, 7 + i * 5, 24, 7 + i * 5);
  }
  return pm;
}

bool CPsTbEditGeneralPage::OnInitDialog() {
  if (!m_table) return false;
  // Showing the table must not change it: the handlers stay quiet while it loads.
  m_updating = true;
  m_description->setText(toQString(m_table->getDescription()));
  m_applyFactor->setChecked(m_table->isApplyFactor());
  m_scale->setEnabled(m_table->isApplyFactor());
  // Shown with one decimal, so 1 becomes "1.0"; because m_updating is set, this text is not
  // written back to the table.
  m_scale->setText(QString::asprintf("%.1f", m_table->getScaleFactor()));
  m_count->setText(QString::fromUtf8("样式数量: %1").arg(m_table->plotStyleCount()));
  const QString shortPath = PsShortenPath(m_path);
  // The path is first shortened by PsShortenPath, then cut in the middle to fit kPathWidth pixels;
  // the tooltip keeps the full path.
  m_pathLabel->setText(m_pathLabel->fontMetrics().elidedText(shortPath, Qt::ElideMiddle, kPathWidth));
  m_pathLabel->setToolTip(m_path);
  m_fileName->setText(ZkFileNamePart(m_path));
  // The legacy label changes only when the table reports an ACI table; otherwise it keeps the text
  // given in the constructor.
  m_colorIcon = m_table->isAciTableAvailable();
  if (m_colorIcon) m_legacy->setText(QStringLiteral("Legacy (can be used to import old DWGs)"));
  m_icon->setPixmap(TableIcon(m_colorIcon));
  m_updating = false;
  return true;
}

void CPsTbEditGeneralPage::OnChangeDescription() {
  if (m_updating || !m_table) return;
  m_table->setDescription(toOdString(m_description->text()));
}

// Reads the box itself, not the signal's argument, and enables the scale field exactly when the
// factor applies. No m_updating check is needed, because setChecked in OnInitDialog does not emit
// clicked.
void CPsTbEditGeneralPage::OnApplyFactor() {
  if (!m_table) return;
  m_table->setApplyFactor(m_applyFactor->isChecked());
  m_scale->setEnabled(m_applyFactor->isChecked());
}

void CPsTbEditGeneralPage::OnChangeScale() {
  if (m_updating || !m_table) return;
  double value = 0;
  // Accepted values are above 0 and at most 10. "2.5" is stored, while "0", "-1", "12" or text
  // that does not parse is replaced.
  if (!PsReadDouble(m_scale->text(), value) || value <= 0.0 || value > 10.0) {
    // The replacement text comes back here as a change and is stored then.
    m_scale->setText(QStringLiteral("0.01"));
    return;
  }
  m_table->setScaleFactor(value);
}
