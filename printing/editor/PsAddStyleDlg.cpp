/*
 * Lays out a name field, two hidden warning labels and OK/Cancel, proposes "Style N" where N is
 * the table's current style count, and rechecks the name on every edit, so OK is enabled only for
 * a non-empty name that no style of the table holds, compared without case.
 */
#include "PsAddStyleDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ZkString.h"

CPsAddStyleDlg::CPsAddStyleDlg(const OdPsPlotStyleTable* table, QWidget* parent) : QDialog(parent), m_table(table) {
  setWindowTitle(QString::fromUtf8("新增打印样式"));
  auto* box = new QVBoxLayout(this);
  box->addWidget(new QLabel(QString::fromUtf8("打印样式名称:"), this));
  m_name = new QLineEdit(this);
  m_name->setMaxLength(99);
  m_name->setMinimumWidth(260);
  box->addWidget(m_name);
  m_message = new QLabel(this);
  m_hint = new QLabel(QString::fromUtf8("请输入样式名称."), this);
  m_message->hide();
  m_hint->hide();
  box->addWidget(m_message);
  box->addWidget(m_hint);
  auto* buttons = new QDialogButtonBox(this);
  m_ok = buttons->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole);
  m_ok->setDefault(true);
  buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
  box->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_name, &QLineEdit::textChanged, this, [this] { OnChangeName(); });
  // The proposed name counts styles, so it can already be taken, e.g. "Style 2" in a table of two
  // styles; setText fires textChanged, and the check then disables OK at once.
  m_name->setText(QStringLiteral("Style %1").arg(m_table ? m_table->plotStyleCount() : 0));
  m_name->selectAll();
  OnChangeName();
}

QString CPsAddStyleDlg::styleName() const { return m_name->text().left(99); }

void CPsAddStyleDlg::OnChangeName() {
  const QString text = m_name->text();
  // An empty name disables OK but shows no warning; a duplicate, e.g. "thick" against "Thick",
  // shows both labels, and the loop stops at the first match.
  bool ok = !text.isEmpty();
  for (unsigned i = 0; ok && m_table && i < m_table->plotStyleCount(); ++i) {
    if (toQString(m_table->plotStyleByIndex(i)->getName()).toLower() != text.toLower()) continue;
    m_message->setText(QStringLiteral("A style named <%1> already exists.").arg(text));
    ok = false;
  }
  m_message->setVisible(!ok && !text.isEmpty());
  m_hint->setVisible(!ok && !text.isEmpty());
  m_ok->setEnabled(ok);
}
