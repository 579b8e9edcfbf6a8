/*
 * A message box request is packed into a ZkMessageBoxCall and goes first to the installed hook.
 * Without a hook, a headless or non-widget application writes it to stderr and answers with the
 * button set's first answer; only otherwise is a QMessageBox shown. ZkMessageBoxRecorder is the
 * hook for its lifetime and puts the previous one back when it is destroyed.
 */
#include "ZkMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

#include "ResStrings.h"
#include "ZkApplication.h"

namespace {
// Function-local static, made on first use.
ZkMessageBoxHook& hook() {
  static ZkMessageBoxHook h;
  return h;
}

bool headless() {
  // A core application without widgets counts as headless, as do the offscreen and minimal
  // platforms.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
  const QString p = QGuiApplication::platformName();
  return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}
}  // namespace

ZkMessageBoxHook ZkSetMessageBoxHook(ZkMessageBoxHook h) {
  ZkMessageBoxHook old = std::move(hook());
  hook() = std::move(h);
  return old;
}

int ZkDefaultAnswer(unsigned type) {
  switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
  }
}

int ZkMessageBox(const QString& text, unsigned type, unsigned id) {
  ZkMessageBoxCall call;
  call.id = id;
  call.text = text;
  call.type = type;
  ZkApplication* app = ZkGetApp();
  // Without an application object the caption comes from the string table.
  call.caption = app ? app->m_pszAppName : LoadResString(57344);
  if (hook()) return hook()(call);
  if (headless()) {
    std::fprintf(stderr, "message %u: %s\n", id, text.toUtf8().constData());
    return ZkDefaultAnswer(type);
  }

  QMessageBox box;
  box.setWindowTitle(call.caption);
  box.setText(text);
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    // With no icon bits, a plain OK box shows a warning icon and a box that offers a choice shows
    // a question.
    default: box.setIcon((type & MB_TYPEMASK) == MB_OK ? QMessageBox::Warning : QMessageBox::Question); break;
  }
  // Each button with its label from the string table: Qt's own labels are English.
  struct B { QMessageBox::StandardButton b; int id; unsigned label; };
  const B ok{QMessageBox::Ok, IDOK, 61480}, cancel{QMessageBox::Cancel, IDCANCEL, 41462}, yes{QMessageBox::Yes, IDYES, 41463},
      no{QMessageBox::No, IDNO, 41464}, abort{QMessageBox::Abort, IDABORT, 41465}, retry{QMessageBox::Retry, IDRETRY, 41466},
      ignore{QMessageBox::Ignore, IDIGNORE, 41467};
  std::vector<B> buttons;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {ok, cancel}; break;
    case MB_ABORTRETRYIGNORE: buttons = {abort, retry, ignore}; break;
    case MB_YESNOCANCEL: buttons = {yes, no, cancel}; break;
    case MB_YESNO: buttons = {yes, no}; break;
    case MB_RETRYCANCEL: buttons = {retry, cancel}; break;
    default: buttons = {ok}; break;
  }
  QMessageBox::StandardButtons set;
  for (const B& b : buttons) set |= b.b;
  box.setStandardButtons(set);
  for (const B& b : buttons) box.button(b.b)->setText(LoadResString(b.label));
  // The first button of each set is the default, matching ZkDefaultAnswer.
  box.setDefaultButton(buttons.front().b);
  const int r = box.exec();
  // exec returns the standard button that was pressed, which is mapped back to its ID answer.
  for (const B& b : buttons)
    if (r == b.b) return b.id;
  // Closed without a button: Cancel where there is one, else the default.
  for (const B& b : buttons)
    if (b.id == IDCANCEL) return IDCANCEL;
  return buttons.front().id;
}

int ZkMessageBoxId(unsigned stringId, unsigned type) { return ZkMessageBox(LoadResString(stringId), type, stringId); }

ZkMessageBoxRecorder::ZkMessageBoxRecorder(int answer) : m_answer(answer) {
  // The hook captures this and reads m_answer at each call, so the recorder has to outlive every
  // message box it answers.
  m_previous = ZkSetMessageBoxHook([this](const ZkMessageBoxCall& c) {
    m_calls.push_back(c);
    return m_answer;
  });
}

// Puts back the hook that was active at construction, so recorders have to end in reverse order of
// creation.
ZkMessageBoxRecorder::~ZkMessageBoxRecorder() { ZkSetMessageBoxHook(std::move(m_previous)); }

std::vector<unsigned> ZkMessageBoxRecorder::Ids() const {
  std::vector<unsigned> ids;
  for (const auto& c : m_calls) ids.push_back(c.id);
  return ids;
}
