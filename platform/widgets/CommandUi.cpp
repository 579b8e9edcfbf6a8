/*
 * Parses resource labels and keeps bound widgets in step with a CommandTarget. parseLabel cuts a
 * label at its first newline (keytip), then at its first tab (accelerator), and strips mnemonic
 * ampersands. CommandBinder records each bound action, button or custom updater. An activation
 * goes through run(), which checks state() before running, and update() writes the target's
 * answers back into each entry whose widget still exists. Entries hold their widgets through
 * QPointer, so destroyed widgets are dropped on the next update().
 */
#include "CommandUi.h"

#include <QRegularExpression>

#include <QAbstractButton>
#include <QAction>
#include <QWidget>

namespace zw {

QString ParsedLabel::tipText() const {
  // The loop removes repeated endings, so "Save......" and "Save…" both become "Save".
  QString t = plainText.trimmed();
  while (t.endsWith(QStringLiteral("...")) || t.endsWith(QChar(0x2026))) t.chop(t.endsWith(QChar(0x2026)) ? 1 : 3);
  // "打开(O)" and "关联打开(N)": a bracketed letter at the end is the mnemonic, not the name.
  static const QRegularExpression mnemonicGroup(QStringLiteral("\\s*[(（][A-Za-z0-9][)）]$"));
  // Only a single ASCII letter or digit in ASCII or full-width brackets at the very end is
  // removed: "关联打开(N)" becomes "关联打开".
  t.remove(mnemonicGroup);
  return t.trimmed();
}

ParsedLabel parseLabel(const QString& label) {
  ParsedLabel out;
  QString body = label;
  // The newline is split first, so a tab after it stays in the keytip; "粘贴\nV" gives keytip "V"
  // and text "粘贴".
  const qsizetype nl = body.indexOf(QLatin1Char('\n'));
  if (nl >= 0) {
    out.keytip = body.mid(nl + 1).toUpper();
    body = body.left(nl);
  }
  const qsizetype tab = body.indexOf(QLatin1Char('\t'));
  if (tab >= 0) {
    out.accelerator = body.mid(tab + 1);
    body = body.left(tab);
  }
  out.text = body;
  // "&&" becomes a literal "&", and "&x" keeps x; "Save && &Close" gives plainText "Save & Close"
  // with mnemonic 'C'.
  for (qsizetype i = 0; i < body.size(); ++i) {
    const QChar c = body.at(i);
    if (c == QLatin1Char('&')) {
      if (i + 1 < body.size() && body.at(i + 1) == QLatin1Char('&')) {
        out.plainText += QLatin1Char('&');
        ++i;
      } else if (i + 1 < body.size()) {
        // Only the first single "&" sets the mnemonic; later ones are still removed from
        // plainText.
        if (out.mnemonic.isNull()) out.mnemonic = body.at(i + 1).toUpper();
      }
      continue;
    }
    out.plainText += c;
  }
  return out;
}

void CommandBinder::bindAction(QAction* action, int id) {
  m_entries.push_back({id, action, nullptr, nullptr, {}});
  // The action is the connection's context, so the connection dies with the action; the lambda
  // uses this, so the binder must outlive the action.
  QObject::connect(action, &QAction::triggered, action, [this, id, action] {
    run(id);
    // a checkable action flips itself; the rule decides
    if (action->isCheckable()) update();
  });
}

void CommandBinder::bindButton(QAbstractButton* button, int id) {
  m_entries.push_back({id, nullptr, button, nullptr, {}});
  QObject::connect(button, &QAbstractButton::clicked, button, [this, id, button] {
    run(id);
    if (button->isCheckable()) update();
  });
}

// No signal is connected; apply is called only from update(), and only while owner still exists.
void CommandBinder::bindCustom(QWidget* owner, int id, std::function<void(const CommandUiState&)> apply) {
  m_entries.push_back({id, nullptr, nullptr, owner, std::move(apply)});
}

CommandUiState CommandBinder::state(int id) const {
  CommandUiState st;
  // With no target, or when nothing handles the id, the result is the default state forced to
  // disabled, with handled false.
  if (!m_target || !m_target->queryCommand(id, st)) {
    st = CommandUiState{};
    st.enabled = false;
  }
  return st;
}

// A command is run only when state() reports it enabled, so a disabled command never runs even
// when its action fires.
bool CommandBinder::run(int id) const {
  if (!m_target) return false;
  CommandUiState st = state(id);
  if (!st.enabled) return false;
  return m_target->runCommand(id);
}

void CommandBinder::update() {
  // entries whose widgets are gone are dropped
  std::erase_if(m_entries, [](const Entry& e) { return !e.action && !e.button && !e.owner; });
  for (const Entry& e : m_entries) {
    const CommandUiState st = state(e.id);
    if (e.action) {
      e.action->setEnabled(st.enabled);
      // Once a checked state is reported, the action becomes checkable and stays so in later
      // updates.
      if (e.action->isCheckable() || st.checked) {
        e.action->setCheckable(true);
        e.action->setChecked(st.checked);
      }
    } else if (e.button) {
      e.button->setEnabled(st.enabled);
      // a ribbon button shows a check mark as a pressed look
      if (st.checked && !e.button->isCheckable()) e.button->setCheckable(true);
      if (e.button->isCheckable()) e.button->setChecked(st.checked);
    } else if (e.owner && e.apply) {
      e.apply(st);
    }
  }
}

}  // namespace zw
