#pragma once
// Command ids reach the widgets through a target that runs a command and answers its
// update state; a binder keeps every placed button, action and check box in step.
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QAbstractButton;
class QWidget;

namespace zw {

// The state an update rule gives a command. A command without any handler or rule is
// reported with handled == false and shows disabled.
struct CommandUiState {
  bool handled = false;
  bool enabled = true;
  bool checked = false;
  bool radio = false;  // radio mark instead of a check mark
};

class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  // Fills the state of the command; returns false when nothing handles it.
  virtual bool queryCommand(int id, CommandUiState& state) = 0;
  // Runs the command; returns false when nothing handled it.
  virtual bool runCommand(int id) = 0;
};

// A label as written in the resources: "打开(&O)...\tCtrl+O", "粘贴\nV", "\na".
struct ParsedLabel {
  QString text;        // with "&" kept ("打开(&O)...")
  QString plainText;   // "&" removed, "&&" becomes "&" ("打开(O)...")
  QChar mnemonic;      // letter after a single "&", upper case; null when none
  QString keytip;      // text after "\n", upper case; empty when none
  QString accelerator; // text after "\t" ("Ctrl+O"); empty when none
  QKeySequence shortcut() const { return QKeySequence::fromString(accelerator); }
  // The text of a tooltip: without the mnemonic's "(O)" and without a trailing "...".
  QString tipText() const;
  // Keytip shown for an element: the explicit one, else the mnemonic.
  QString effectiveKeytip() const { return keytip.isEmpty() && !mnemonic.isNull() ? QString(mnemonic) : keytip; }
};
ParsedLabel parseLabel(const QString& label);

// Keeps actions and buttons bound to command ids in step with a target.
class CommandBinder {
 public:
  explicit CommandBinder(CommandTarget* target = nullptr) : m_target(target) {}
  void setTarget(CommandTarget* target) { m_target = target; }
  CommandTarget* target() const { return m_target; }

  // Triggering the action or clicking the button runs the command.
  void bindAction(QAction* action, int id);
  void bindButton(QAbstractButton* button, int id);
  // A custom updater (for elements that are neither actions nor buttons).
  void bindCustom(QWidget* owner, int id, std::function<void(const CommandUiState&)> apply);

  // Asks the target for every bound id and applies the answers.
  void update();
  CommandUiState state(int id) const;
  bool run(int id) const;

 private:
  struct Entry {
    int id;
    QPointer<QAction> action;
    QPointer<QAbstractButton> button;
    QPointer<QWidget> owner;
    std::function<void(const CommandUiState&)> apply;
  };
  CommandTarget* m_target;
  std::vector<Entry> m_entries;
};

}  // namespace zw
